/*
 * Each refresh first decides whether the beam shows, then compares the light's colour and scaled
 * intensity with the last values written, and touches the property block only on a difference.
 * Enabling, validation and the late update all go through that same path; disabling hides the
 * renderer directly.
 */
#include "vexa/demo/world/LindmoorLightBeam.h"

#include "vexa/platform/render/light.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

// Compared with a squared distance, so this is a colour difference of about 0.00001.
constexpr float kBeamColorEpsilonSq = 1e-10f;

float BeamColorDistanceSq(const platform::Color& a, const platform::Color& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  return dr * dr + dg * dg + db * db + da * da;
}

}  // namespace

void LindmoorLightBeam::OnDisable() {
  if (platform::MeshRenderer* r = beam.get(); r != nullptr && r->enabled()) r->SetEnabled(false);
}

void LindmoorLightBeam::Refresh() {
  if (beam.get() == nullptr) beam = platform::Ref<platform::MeshRenderer>(GetComponent<platform::MeshRenderer>());
  platform::MeshRenderer* renderer = beam.get();
  if (renderer == nullptr) return;
  const platform::Light* light = source.get();
  const bool visible = isActiveAndEnabled() && light != nullptr && light->isActiveAndEnabled() &&
                       light->intensity() > 0.0f && density > 0.0f;
  if (renderer->enabled() != visible) renderer->SetEnabled(visible);
  // A hidden beam keeps its previous values, so showing it again unchanged needs no new write.
  if (!visible) return;
  const platform::Color color = light->FilteredColor();
  const float intensity = light->intensity() * density;
  // A visible beam has a positive intensity, so the initial -1 in previousIntensity_ forces the
  // first write.
  if (BeamColorDistanceSq(color, previousColor_) < kBeamColorEpsilonSq && intensity == previousIntensity_) return;
  static const int tintId = platform::Shader::PropertyToID("_TintColor");
  static const int intensityId = platform::Shader::PropertyToID("_Intensity");
  properties_->SetColor(tintId, color);
  properties_->SetFloat(intensityId, intensity);
  renderer->SetPropertyBlock(*properties_);
  previousColor_ = color;
  previousIntensity_ = intensity;
}

}  // namespace QuorvaneGames
