/*
 * Update works out from the switch, the clock and the presence of reflectors which groups should
 * be lit, and calls ApplyState only when that differs from the stored redActive_ and blueActive_,
 * so unchanged frames write no lights or materials. SetSiren(true) lights nothing itself, the next
 * Update does; SetSiren(false) darkens the bar directly.
 */
#include "vexa/effects/VEXA_PoliceLights.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Color;

int VEXA_PoliceLights::EmissionColorId() {
  static const int id = platform::Shader::PropertyToID("_EmissionColor");
  return id;
}

void VEXA_PoliceLights::FlashState(float cycleTime, bool& red, bool& blue) {
  const float a = platform::Mathf::Clamp01(cycleTime - std::floor(cycleTime));  // place in the 1 s cycle
  const float b = a - std::floor(2.0f * a) * 0.5f;                               // place in its half second
  const bool flash = b < 0.1f || (b >= 0.17f && b < 0.27f);
  red = flash && a < 0.5f;
  blue = flash && a >= 0.5f;
}

void VEXA_PoliceLights::SetSiren(bool state) {
  if (!state) {
    sirenMode = SirenMode::Off;
    ApplyState(false, false);
    return;
  }
  if (sirenMode != SirenMode::On) *startedAt_ = platform::Time::time();
  sirenMode = SirenMode::On;
}

void VEXA_PoliceLights::ApplyState(bool red, bool blue) {
  *redActive_ = red;
  *blueActive_ = blue;
  const bool rotators = HasRotators();
  const Color white(1.0f, 1.0f, 1.0f, 1.0f);
  ApplyGroup(redLights, redBulbs, rotators ? white : Color(1.0f, 0.0f, 0.0f, 1.0f), red);
  ApplyGroup(blueLights, blueBulbs, rotators ? white : Color(0.0f, 0.0f, 1.0f, 1.0f), blue);
  ApplyGroup(whiteLights, whiteBulbs, white, rotators && (red || blue));
}

void VEXA_PoliceLights::ApplyGroup(const std::vector<platform::Ref<platform::Light>>& lights,
                                   const std::vector<platform::Ref<platform::Renderer>>& bulbs, Color colour,
                                   bool on) {
  for (const auto& entry : lights)
    if (platform::Light* light = entry.get()) light->SetIntensity(on ? 1.0f : 0.0f);
  if (!*hasBlock_) return;
  // At the default 8, lit red becomes (8, 0, 0, 8), the alpha scaled with the rest.
  const float k = std::max(emissionIntensity, 0.0f);
  const Color glow = on ? Color(colour.r * k, colour.g * k, colour.b * k, colour.a * k) : Color(0.0f, 0.0f, 0.0f, 1.0f);
  platform::MaterialPropertyBlock& block = *emissionBlock_;
  for (const auto& entry : bulbs) {
    platform::Renderer* bulb = entry.get();
    if (bulb == nullptr) continue;
    // Reading the bulb's own block first keeps its other overrides when the shared block is
    // written back.
    bulb->GetPropertyBlock(block);
    block.SetColor(EmissionColorId(), glow);
    bulb->SetPropertyBlock(block);
  }
}

void VEXA_PoliceLights::OnEnable() {
  VEXA_Component::OnEnable();
  *hasBlock_ = true;
  *startedAt_ = platform::Time::time();
  // hasBlock_ must be set by now, or ApplyGroup would leave the bulbs as they were.
  ApplyState(false, false);
}

void VEXA_PoliceLights::OnDisable() {
  // sirenMode is left alone, so a bar switched on lights up again once enabled.
  ApplyState(false, false);
  VEXA_Component::OnDisable();
}

void VEXA_PoliceLights::Update() {
  const bool on = sirenMode == SirenMode::On;
  if (HasRotators()) {
    // The second test catches a lone lit group, such as red true and blue false when reflectors
    // are added mid-flash.
    if (*redActive_ != on || *redActive_ != *blueActive_) ApplyState(on, on);
    if (!on) return;
    const float angle = platform::Time::deltaTime() * std::max(rotationSpeed, 0.0f);
    for (const auto& entry : rotatingReflectors)
      if (platform::Transform* reflector = entry.get()) reflector->Rotate(platform::Vector3(0.0f, angle, 0.0f));
    return;
  }
  bool red = false, blue = false;
  if (on) FlashState(platform::Time::time() - *startedAt_, red, blue);
  if (red != *redActive_ || blue != *blueActive_) ApplyState(red, blue);
}

}  // namespace QuorvaneGames
