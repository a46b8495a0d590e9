/*
 * Sets the brightness and colour of each source's flare anew for every camera about to cull, so
 * two cameras at different distances each get their own values. Enabling pairs sources with flares
 * by index and subscribes to the camera event; disabling unsubscribes before darkening, so no
 * later camera lights them again.
 */
#include "vexa/demo/world/LindmoorLensFlares.h"

#include <algorithm>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void LindmoorLensFlares::OnEnable() {
  flares_->clear();
  flares_->reserve(sources.size());
  for (const auto& source : sources) {
    platform::Light* light = source.get();
    platform::LensFlare* flare = nullptr;
    // The search includes inactive parents, so a lamp on a switched-off vehicle is excluded too.
    if (light != nullptr && light->GetComponentInParent<VEXA_CarController>(true) == nullptr)
      flare = light->GetComponent<platform::LensFlare>();
    // An empty entry is stored as well, because flares_ and sources must share indices.
    flares_->emplace_back(flare);
  }
  platform::Camera::onPreCull().Subscribe(this, &LindmoorLensFlares::BeforeCameraCulls);
}

void LindmoorLensFlares::OnDisable() {
  platform::Camera::onPreCull().Unsubscribe(this, &LindmoorLensFlares::BeforeCameraCulls);
  for (const auto& flare : *flares_)
    if (platform::LensFlare* f = flare.get()) f->brightness = 0.0f;
}

float LindmoorLensFlares::BrightnessFor(const platform::Light& light, const platform::Vector3& cameraPosition) const {
  if (!light.isActiveAndEnabled() || light.intensity() <= 0.0f) return 0.0f;
  const float nearM = std::max(nearDistance, 0.01f);
  const float farM = std::max(farDistance, nearM + 0.01f);
  const float d = platform::Vector3::Distance(cameraPosition, light.transform().position());
  const float t = platform::Mathf::Clamp01((d - nearM) / (farM - nearM));
  const float smooth = t * t * (3.0f - 2.0f * t);
  // With the defaults and the camera at 90 m, t and smooth are both 0.5, giving 20 / 90 × 0.5,
  // about 0.11 of the light's intensity.
  return std::min(1.0f, nearM / std::max(d, 0.01f)) * light.intensity() * (1.0f - smooth);
}

void LindmoorLensFlares::BeforeCameraCulls(const platform::Camera& camera) {
  const platform::Vector3 at = camera.transform().position();
  // The public source list can change length after enabling, so only indices present in both lists
  // are used.
  const std::size_t count = std::min(sources.size(), flares_->size());
  for (std::size_t i = 0; i < count; ++i) {
    platform::LensFlare* flare = (*flares_)[i].get();
    const platform::Light* light = sources[i].get();
    if (flare == nullptr) continue;
    if (light == nullptr) {
      flare->brightness = 0.0f;
      continue;
    }
    flare->brightness = BrightnessFor(*light, at);
    flare->color = light->FilteredColor();
  }
}

}  // namespace QuorvaneGames
