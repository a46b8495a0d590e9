/*
 * Overrides the global shadow distance for the span of one camera's rendering through a pair of
 * camera callbacks. The pre-cull one saves the value in force under the camera's instance id, then
 * raises it; the post-render one finds that id, writes the value back and drops the entry. Both
 * are subscribed only while the component is enabled, and disabling undoes an override still
 * pending.
 */
#include "vexa/demo/world/LindmoorStreamsPresentation.h"

#include <algorithm>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// Enough for every camera of a scene at once; more only grows the list.
constexpr std::size_t kStreamsSavedReserve = 8;

float StreamsSmoothStep(float t) { return t * t * (3.0f - 2.0f * t); }

}  // namespace

float LindmoorStreamsPresentation::EstimatedGroundHeight(float worldZ) {
  using platform::Mathf;
  // At z = -70 the first step is halfway, (-70 + 220) / 300 = 0.5, which smooths to 0.5 and gives
  // 6 m, while the second is still clamped to 0.
  return 12.0f * StreamsSmoothStep(Mathf::Clamp01((worldZ + 220.0f) / 300.0f)) +
         16.0f * StreamsSmoothStep(Mathf::Clamp01((worldZ - 140.0f) / 300.0f));
}

void LindmoorStreamsPresentation::OnEnable() {
  previous_->reserve(kStreamsSavedReserve);
  platform::Camera::onPreCull().Subscribe(this, &LindmoorStreamsPresentation::BeforeCameraCulls);
  platform::Camera::onPostRender().Subscribe(this, &LindmoorStreamsPresentation::AfterCameraRenders);
}

void LindmoorStreamsPresentation::OnDisable() {
  platform::Camera::onPreCull().Unsubscribe(this, &LindmoorStreamsPresentation::BeforeCameraCulls);
  platform::Camera::onPostRender().Unsubscribe(this, &LindmoorStreamsPresentation::AfterCameraRenders);
  // The oldest entry holds the value from before the pending overrides; later ones may have saved
  // an already raised value.
  if (!previous_->empty()) platform::QualitySettings::SetShadowDistance(previous_->front().shadowDistance);
  previous_->clear();
}

void LindmoorStreamsPresentation::BeforeCameraCulls(const platform::Camera& camera) {
  if (!isActiveAndEnabled() || camera.gameObject().scene() != gameObject().scene()) return;
  const std::uint64_t id = camera.GetInstanceID();
  // Saving again before the render would record the raised value as the one to restore.
  for (const SavedDistance& saved : *previous_)
    if (saved.camera == id) return;
  const float current = platform::QualitySettings::shadowDistance();
  previous_->push_back({id, current});
  const platform::Vector3 at = camera.transform().position();
  const bool aerial = at.y - EstimatedGroundHeight(at.z) > AerialHeight;
  const float wanted = std::max(aerial ? aerialShadowDistance : drivingShadowDistance, 1.0f);
  platform::QualitySettings::SetShadowDistance(std::max(current, wanted));
}

void LindmoorStreamsPresentation::AfterCameraRenders(const platform::Camera& camera) {
  const std::uint64_t id = camera.GetInstanceID();
  for (auto it = previous_->begin(); it != previous_->end(); ++it) {
    if (it->camera != id) continue;
    platform::QualitySettings::SetShadowDistance(it->shadowDistance);
    previous_->erase(it);
    return;
  }
}

}  // namespace QuorvaneGames
