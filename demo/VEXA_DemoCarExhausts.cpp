/*
 * Builds two rear exhaust tips below the add-on container, each with smoke, a flame, a point light
 * and a lens flare. The tips hang from one pipes object, so a single vibration component shakes
 * them together. Everything about the flame starts dark or not emitting, and the exhaust component
 * gets a reference to the flame's particle system. Build also gives the car's sound its limiter
 * clip.
 */
#include "vexa/demo/VEXA_DemoCarExhausts.h"

#include <string>

#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_EventSounds.h"
#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/effects/VEXA_ParticleMaterials.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

using platform::Color;
using platform::GameObject;
using platform::ParticleSystem;
using platform::Vector3;

namespace {

// Returns null when there is no current resource store, and the tip's flare then has no data. The
// builder is registered before the load that asks for its name, and both tips load the same name.
platform::LensFlareData* FlameFlare() {
  platform::ResourceStore* store = platform::ResourceStore::Current();
  if (store == nullptr) return nullptr;
  store->RegisterBuilder<platform::LensFlareData>("VEXA_DemoCar/FlameFlare", [](platform::LensFlareData& d) {
    d.elements = {{0.0f, 0.08f, Color(1.0f, 0.55f, 0.2f, 1.0f)}, {0.7f, 0.03f, Color(0.5f, 0.25f, 0.1f, 1.0f)}};
  });
  return store->Load<platform::LensFlareData>("VEXA_DemoCar/FlameFlare");
}

// Grey smoke drifting back from the tip, fading as it grows.
void SmokeTemplate(ParticleSystem& smoke) {
  smoke.main.startLifetime = platform::MinMaxCurve(1.6f);
  smoke.main.startColor = Color(0.6f, 0.6f, 0.6f, 0.25f);
  // World space leaves the puffs behind as the car drives on; in local space the whole trail would
  // move and turn with the tip.
  smoke.main.simulationSpace = platform::ParticleSystemSimulationSpace::World;
  // Negative gravity makes the smoke rise slowly.
  smoke.main.gravityModifier = platform::MinMaxCurve(-0.03f);
  smoke.main.maxParticles = 64;
  smoke.shape.angle = 12.0f;
  smoke.shape.radius = 0.03f;
  smoke.colorOverLifetime.enabled = true;
  platform::Gradient fade;
  // White colour keys leave the grey start colour alone, and the alpha keys scale its 0.25 down to
  // zero: halfway through its life a puff has an alpha of 0.125.
  fade.SetKeys({{Color::white(), 0.0f}, {Color::white(), 1.0f}}, {{1.0f, 0.0f}, {0.0f, 1.0f}});
  smoke.colorOverLifetime.color.mode = platform::MinMaxGradient::Mode::Gradient;
  smoke.colorOverLifetime.color.gradientMax = fade;
}

// A short, fast tongue of fire; emits only while the tip pops.
void FlameTemplate(ParticleSystem& flame) {
  // At 4 m/s a particle covers about 0.28 m in its 0.07 s. At 120 per second some 8 are alive at
  // once, well under the cap of 32.
  flame.main.startLifetime = platform::MinMaxCurve(0.07f);
  flame.main.startSpeed = platform::MinMaxCurve(4.0f);
  flame.main.startSize = platform::MinMaxCurve(0.22f);
  flame.main.playOnAwake = false;
  flame.main.maxParticles = 32;
  // The rate is set below although emission is off, so enabling emission is enough to produce the
  // flame.
  flame.emission.enabled = false;
  flame.emission.rateOverTime = platform::MinMaxCurve(120.0f);
  flame.shape.angle = 6.0f;
  flame.shape.radius = 0.02f;
}

}  // namespace

// The sound must already be below `root` for the limiter clip to be set at the end. Without the
// sound or the clip that step is skipped and the exhausts are still built.
void VEXA_DemoCarExhausts::Build(GameObject& root, GameObject& addOns, Vector3 bodyCenter, Vector3 bodySize) {
  GameObject* container = GameObject::Create("Exhausts", &addOns.transform());
  container->AddComponent<VEXA_Exhausts>();
  // The pipes shake as a group; the tips ride on them.
  GameObject* pipes = GameObject::Create("ExhaustPipes", &container->transform());
  // Places the tips 8 cm above the underside of the body box and 2 cm behind its rear face: with
  // the default body, 0.23 m high at z = -2.12 m.
  pipes->transform().SetLocalPosition({0.0f, bodyCenter.y - bodySize.y * 0.5f + 0.08f,
                                       bodyCenter.z - bodySize.z * 0.5f - 0.02f});
  pipes->AddComponent<VEXA_ExhaustVibration>()->amplitude = 0.004f;
  platform::Material* smokeMaterial = VEXA_ParticleMaterials::Smoke();
  platform::Material* flameMaterial = VEXA_ParticleMaterials::Flame();
  for (float x : {-0.45f, 0.45f}) {
    GameObject* tipObject = GameObject::Create(x < 0.0f ? "Exhaust_L" : "Exhaust_R", &pipes->transform());
    tipObject->transform().SetLocalPosition({x, 0.0f, 0.0f});
    // The flame and its light are children of the tip and inherit this turn, so their local +z
    // points behind the car.
    tipObject->transform().SetLocalRotation(platform::Quaternion::Euler(0.0f, 180.0f, 0.0f));  // facing back
    SmokeTemplate(*tipObject->AddComponent<ParticleSystem>());
    tipObject->AddComponent<platform::ParticleSystemRenderer>()->SetSharedMaterial(smokeMaterial);
    auto* tip = tipObject->AddComponent<VEXA_Exhaust>();
    // Car-sized puffs: the component's defaults are sized for trucks.
    tip->minSize = 0.35f;
    tip->maxSize = 1.2f;
    tip->flameOnCutOff = true;
    tip->useOverrunGate = true;
    tip->backfireChance = 0.6f;
    tip->flameColor = Color(1.0f, 0.45f, 0.1f, 1.0f);
    tip->boostFlameColor = Color(0.3f, 0.45f, 1.0f, 1.0f);
    GameObject* flameObject = GameObject::Create("Flame", &tipObject->transform());
    auto* flame = flameObject->AddComponent<ParticleSystem>();
    FlameTemplate(*flame);
    flameObject->AddComponent<platform::ParticleSystemRenderer>()->SetSharedMaterial(flameMaterial);
    tip->flame = platform::Ref<ParticleSystem>(flame);
    GameObject* lightObject = GameObject::Create("FlameLight", &flameObject->transform());
    // Ends up 15 cm behind the tip, within the flame's reach, because of the tip's half turn.
    lightObject->transform().SetLocalPosition({0.0f, 0.0f, 0.15f});
    auto* light = lightObject->AddComponent<platform::Light>();
    light->SetType(platform::LightType::Point);
    // Reads the tip's flame colour, so it has to come after that colour is set above.
    light->SetColor(tip->flameColor);
    // Light and flare both start at zero intensity, so an idle tip does not glow.
    light->SetIntensity(0.0f);
    auto* flare = tipObject->AddComponent<platform::LensFlareComponent>();
    flare->lensFlareData = FlameFlare();
    flare->intensity = 0.0f;
  }
  // The limiter's stutter is not among the settings' default clips.
  if (auto* audio = root.GetComponentInChildren<VEXA_Audio>(true))
    if (auto* stutter = platform::Resources::Load<platform::AudioClip>(std::string(VEXA_EventSounds::LimiterStutter)))
      audio->limiterSound.audioClips = {stutter};
}

}  // namespace QuorvaneGames
