/*
 * Builds three looping particle systems and a water sound, then drives them all from one strength
 * value that Update derives from the age. Initialize must run first, because Update does nothing
 * while the duration is zero. Past the duration the systems and sound are stopped once, and the
 * object waits a little longer before it destroys itself.
 */
#include "vexa/demo/world/LindmoorHydrantSpray.h"

#include <algorithm>

#include "vexa/demo/world/LindmoorPropEffects.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/gradient.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// Settings for one particle system. The min and max pairs are ranges from which each particle
// draws its own start value.
struct HydrantSystemLook {
  const char* name;
  float speedMin, speedMax;
  float lifeMin, lifeMax;
  float sizeMin, sizeMax;
  float coneAngle, coneRadius;
  float gravity;
  float alpha;
  bool stretched;
};

// The order is a contract: Initialize stores these systems by index, and Update pairs the same
// index with Rates.
constexpr HydrantSystemLook kHydrantLooks[3] = {
    {"Jet", 7.0f, 11.0f, 1.2f, 1.65f, 0.05f, 0.11f, 5.0f, 0.07f, 1.0f, 0.75f, true},
    {"Mist", 2.0f, 4.0f, 1.2f, 2.0f, 0.25f, 0.55f, 28.0f, 0.07f, 0.1f, 0.16f, false},
    {"Splash", 2.0f, 4.0f, 0.4f, 0.7f, 0.05f, 0.12f, 78.0f, 0.2f, 1.0f, 0.55f, false},
};

// Leaves headroom for the densest system: the jet's 160 particles per second living at most 1.65 s
// make about 264 at once.
constexpr int kHydrantMaxParticles = 500;
constexpr float kHydrantJetVelocityScale = 0.08f;
constexpr float kHydrantJetLengthScale = 3.0f;
constexpr float kHydrantLoopStartShare = 0.9f;  // the loop starts somewhere in its first 90 %

platform::ParticleSystem* MakeHydrantSystem(platform::GameObject& owner, const HydrantSystemLook& look,
                                            platform::Material* material) {
  platform::GameObject* object = platform::GameObject::Create(look.name, &owner.transform());
  object->SetLayer(owner.layer());
  // The cone emits along its local forward axis: turned to point straight up.
  object->transform().SetLocalRotation(platform::Quaternion::Euler(-90.0f, 0.0f, 0.0f));
  auto* system = object->AddComponent<platform::ParticleSystem>();
  // Stopped and emptied before it is configured, so no particle is born with default settings.
  system->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
  system->main.playOnAwake = false;
  system->main.loop = true;
  // World space leaves particles already in the air where they are if the object moves.
  system->main.simulationSpace = platform::ParticleSystemSimulationSpace::World;
  system->main.maxParticles = kHydrantMaxParticles;
  system->main.startSpeed = platform::MinMaxCurve(look.speedMin, look.speedMax);
  system->main.startLifetime = platform::MinMaxCurve(look.lifeMin, look.lifeMax);
  system->main.startSize = platform::MinMaxCurve(look.sizeMin, look.sizeMax);
  system->main.gravityModifier = look.gravity;
  system->main.startColor = platform::Color(0.78f, 0.9f, 1.0f, look.alpha);
  system->shape.enabled = true;
  system->shape.shapeType = platform::ParticleSystemShapeType::Cone;
  system->shape.angle = look.coneAngle;
  system->shape.radius = look.coneRadius;
  system->colorOverLifetime.enabled = true;
  system->colorOverLifetime.color.mode = platform::MinMaxGradient::Mode::Gradient;
  // The alpha keys scale the start colour's alpha: a jet particle starts at 0.75, is at 0.6
  // halfway through its life and ends at 0.
  system->colorOverLifetime.color.gradientMax.SetKeys(
      {{platform::Color::white(), 0.0f}, {platform::Color::white(), 1.0f}}, {{1.0f, 0.0f}, {0.8f, 0.5f}, {0.0f, 1.0f}});
  system->emission.enabled = true;
  // The system plays from the start but emits nothing until Update raises the rate.
  system->emission.rateOverTime = 0.0f;
  auto* renderer = object->AddComponent<platform::ParticleSystemRenderer>();
  renderer->SetSharedMaterial(material);
  renderer->shadowCastingMode = platform::ShadowCastingMode::Off;
  renderer->receiveShadows = false;
  if (look.stretched) {
    renderer->renderMode = platform::ParticleSystemRenderMode::Stretch;
    renderer->velocityScale = kHydrantJetVelocityScale;
    renderer->lengthScale = kHydrantJetLengthScale;
  }
  system->Play();
  return system;
}

}  // namespace

platform::AudioSource* LindmoorHydrantSpray::WaterSource() const { return waterSource_->get(); }

// Gives null for an index outside 0 to 2, and also before Initialize has filled the slots.
platform::ParticleSystem* LindmoorHydrantSpray::System(int index) const {
  return index >= 0 && index < 3 ? (*systems_)[static_cast<std::size_t>(index)].get() : nullptr;
}

// Call once: a second call would add another set of systems beside the first. The minimum duration
// of 4 s keeps the 0.25 s rise and the 3 s fade from overlapping.
void LindmoorHydrantSpray::Initialize(platform::AudioClip* loop, platform::AudioMixerGroup* output,
                                      platform::Material* material, float duration) {
  *duration_ = std::max(duration, MinDuration);
  for (std::size_t i = 0; i < 3; ++i)
    (*systems_)[i] = platform::Ref<platform::ParticleSystem>(MakeHydrantSystem(gameObject(), kHydrantLooks[i], material));
  platform::AudioSource* source = LindmoorPropEffects::AddPropSound(gameObject(), loop, output, 0.0f,
                                                                    LindmoorPropEffects::Variation(0.97f, 1.03f), true);
  *waterSource_ = platform::Ref<platform::AudioSource>(source);
  if (loop != nullptr) {
    source->Play();
    // The random start keeps several hydrants from looping in step; a 10 s clip begins somewhere
    // in its first 9 s.
    source->SetTime(LindmoorPropEffects::Variation(0.0f, kHydrantLoopStartShare) * loop->length());
  }
}

void LindmoorHydrantSpray::Update() {
  if (*duration_ <= 0.0f) return;  // not initialised
  *age_ += platform::Time::deltaTime();
  const float age = *age_;
  // Rise and fade are multiplied. With a duration of 10 s, strength is 0.5 at age 0.125 (rising)
  // and again at 8.5 (fading), where the jet emits 80 particles per second and the volume is 0.25.
  const float strength =
      platform::Mathf::Clamp01(RiseRate * age) * platform::Mathf::Clamp01((*duration_ - age) / FadeSeconds);
  if (platform::AudioSource* water = waterSource_->get()) water->volume = WaterVolume * strength;
  for (std::size_t i = 0; i < 3; ++i)
    if (platform::ParticleSystem* system = (*systems_)[i].get()) system->emission.rateOverTime = strength * Rates[i];
  // The flag limits the stop to one frame, since Update keeps running through the linger time.
  if (!*stopped_ && age >= *duration_) {
    *stopped_ = true;
    if (platform::AudioSource* water = waterSource_->get()) water->Stop();
    for (const platform::Ref<platform::ParticleSystem>& system : *systems_)
      if (platform::ParticleSystem* s = system.get()) s->Stop(false);
  }
  // The longest-lived particles, the mist's, last up to 2 s, so the 2.1 s wait lets the last of
  // them fade before the object goes.
  if (age >= *duration_ + LingerSeconds) platform::Destroy(&gameObject());
}

}  // namespace QuorvaneGames
