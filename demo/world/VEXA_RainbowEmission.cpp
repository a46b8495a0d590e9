/*
 * Start finds the target object by name and keeps a reference to its renderer's material; Update
 * then advances a hue and writes it there as the emission colour. Update does nothing while that
 * reference is null.
 */
#include "vexa/demo/world/VEXA_RainbowEmission.h"

#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void VEXA_RainbowEmission::Start() {
  platform::GameObject* target = platform::GameObject::Find(targetName);
  if (target == nullptr) {
    platform::Debug::LogWarning("VEXA_RainbowEmission: no object named '" + targetName + "' was found in the scene.",
                                this);
    SetEnabled(false);
    return;
  }
  platform::Renderer* renderer = target->GetComponent<platform::Renderer>();
  if (renderer == nullptr) {
    platform::Debug::LogWarning("VEXA_RainbowEmission: '" + targetName + "' has no Renderer component.", this);
    SetEnabled(false);
    return;
  }
  platform::Material* own = renderer->material();
  targetMaterial_ = platform::Ref<platform::Material>(own);
  // The shader ignores the emission colour unless this keyword is on.
  if (own != nullptr) own->EnableKeyword("_EMISSION");
}

void VEXA_RainbowEmission::Update() {
  platform::Material* material = targetMaterial_.get();
  if (material == nullptr) return;
  const float next = hue_ + cycleSpeed * platform::Time::deltaTime();
  // Subtracting the floor wraps the hue both ways: 1.01 becomes 0.01, and with a negative
  // cycleSpeed -0.1 becomes 0.9.
  hue_ = platform::Mathf::Clamp01(next - std::floor(next));
  platform::Color c = platform::Color::HSVToRGB(hue_, 1.0f, 1.0f) * intensity;
  // The multiplication by intensity scaled alpha too, so it is put back to 1.
  c.a = 1.0f;
  // The property name is looked up once and the id is shared by all instances.
  static const int emissionId = platform::Shader::PropertyToID("_EmissionColor");
  material->SetColor(emissionId, c);
}

}  // namespace QuorvaneGames
