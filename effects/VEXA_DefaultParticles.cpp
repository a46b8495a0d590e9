/*
 * Registers builders for the effect templates under fixed names. Each builder fills a plain
 * settings record, mostly from a shared spark, burst or smoke preset, and AddSystem turns that
 * record into a particle system and its renderer on the template's object. Materials are requested
 * only when a builder runs, not at registration.
 */
#include "vexa/effects/VEXA_DefaultParticles.h"

#include <string>

#include "vexa/effects/VEXA_ParticleMaterials.h"
#include "vexa/effects/VEXA_WheelSlipParticles.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

using platform::Color;
using platform::GameObject;
using platform::MinMaxCurve;
using platform::MinMaxGradient;
using platform::ParticleSystem;

namespace {

// The defaults describe a looping white puff, so a preset or builder sets only what differs. The
// two colours are the ends of the range from which a particle's start colour is taken.
struct Look {
  bool loop = true;
  float duration = 1.0f;        // s of one cycle
  MinMaxCurve lifetime{1.0f};   // s
  MinMaxCurve speed{1.0f};      // m/s
  MinMaxCurve size{0.1f};       // m
  Color colorA = Color::white();
  Color colorB = Color::white();
  float gravity = 0.0f;         // times the world's gravity (negative rises)
  float rate = 10.0f;           // particles/s before the code's multiplier
  float burst = 0.0f;           // particles at the start of a cycle
  float radius = 0.05f;         // m, the emitting sphere
  int maxParticles = 300;
  bool fade = true;             // alpha falls to 0 over the lifetime
  // How a particle draws: a lit soft puff (smoke, dust, bits), or a streak
  // or a flame that adds light.
  enum class Sprite { Puff, Spark, Flame } sprite = Sprite::Puff;
};

// Puff leaves the switch and shares the final return, so a sprite kind added without its own case
// would draw as smoke.
platform::Material* LookMaterial(Look::Sprite sprite) {
  switch (sprite) {
    case Look::Sprite::Spark:
      return VEXA_ParticleMaterials::Sparks();
    case Look::Sprite::Flame:
      return VEXA_ParticleMaterials::Flame();
    case Look::Sprite::Puff:
      break;
  }
  return VEXA_ParticleMaterials::Smoke();
}

// Adds both components to `object`, which owns them; the returned reference is valid only as long
// as the system stays on it.
ParticleSystem& AddSystem(GameObject& object, const Look& look) {
  auto* system = object.AddComponent<ParticleSystem>();
  system->main.loop = look.loop;
  system->main.duration = look.duration;
  // The system does not start with its object, so whoever uses the template has to play it.
  system->main.playOnAwake = false;
  system->main.startLifetime = look.lifetime;
  system->main.startSpeed = look.speed;
  system->main.startSize = look.size;
  MinMaxGradient color;
  color.mode = MinMaxGradient::Mode::TwoColors;
  color.colorMin = look.colorA;
  color.colorMax = look.colorB;
  system->main.startColor = color;
  system->main.gravityModifier = look.gravity;
  // In world space, particles already emitted stay behind when the vehicle moves on, instead of
  // being dragged along with the emitter.
  system->main.simulationSpace = platform::ParticleSystemSimulationSpace::World;
  system->main.maxParticles = look.maxParticles;
  system->emission.rateOverTime = look.rate;
  if (look.burst > 0.0f) system->emission.bursts.push_back({0.0f, MinMaxCurve(look.burst)});
  system->shape.shapeType = platform::ParticleSystemShapeType::Sphere;
  system->shape.radius = look.radius;
  if (look.fade) {
    platform::Gradient fade;
    // Colour keys stay white so that the start colour shows unchanged. Alpha holds at 1 until 60 %
    // of the lifetime and then falls to 0: a particle that lives 2 s starts to fade at 1.2 s.
    fade.SetKeys({{Color::white(), 0.0f}, {Color::white(), 1.0f}}, {{1.0f, 0.0f}, {1.0f, 0.6f}, {0.0f, 1.0f}});
    system->colorOverLifetime.enabled = true;
    system->colorOverLifetime.color.mode = MinMaxGradient::Mode::Gradient;
    system->colorOverLifetime.color.gradientMax = fade;
  }
  object.AddComponent<platform::ParticleSystemRenderer>()->SetSharedMaterial(LookMaterial(look.sprite));
  return *system;
}

Look Sparks() {
  Look look;
  look.lifetime = MinMaxCurve(0.2f, 0.45f);
  look.speed = MinMaxCurve(2.5f, 7.0f);
  look.size = MinMaxCurve(0.05f, 0.1f);
  look.colorA = Color(1.0f, 0.85f, 0.4f, 1.0f);
  look.colorB = Color(1.0f, 0.55f, 0.15f, 1.0f);
  look.gravity = 1.0f;
  // Sparks keep full alpha until they die; with lifetimes of at most 0.45 s they simply vanish.
  look.fade = false;
  look.sprite = Look::Sprite::Spark;
  return look;
}

// A single spray: with no rate and no loop, all `count` particles leave at time 0. They live for
// up to 1.1 s, longer than the 0.5 s cycle, so the effect is still visible after its cycle has
// ended. A `count` above 100 would be cut by the particle limit.
Look Burst(Color a, Color b, float count, float gravity, MinMaxCurve size) {
  Look look;
  look.loop = false;
  look.duration = 0.5f;
  look.lifetime = MinMaxCurve(0.5f, 1.1f);
  look.speed = MinMaxCurve(1.5f, 4.5f);
  look.size = size;
  look.colorA = a;
  look.colorB = b;
  look.gravity = gravity;
  look.rate = 0.0f;
  look.burst = count;
  look.radius = 0.15f;
  look.maxParticles = 100;
  return look;
}

// The slightly negative gravity makes the smoke drift upwards. The rate stays at the default of 10
// unless the builder sets its own, which gives at most about 10 * 2.2 = 22 live particles, well
// below the limit of 200.
Look Smoke(Color a, Color b) {
  Look look;
  look.lifetime = MinMaxCurve(1.2f, 2.2f);
  look.speed = MinMaxCurve(0.4f, 1.2f);
  look.size = MinMaxCurve(0.45f, 0.9f);
  look.colorA = a;
  look.colorB = b;
  look.gravity = -0.04f;
  look.radius = 0.2f;
  look.maxParticles = 200;
  return look;
}

// A template that already has this name is kept, so one registered earlier takes precedence and
// repeated calls change nothing.
void Register(std::string_view name, std::function<void(GameObject& root)> builder) {
  platform::Runtime& runtime = platform::Runtime::Current();
  if (!runtime.HasTemplate(name)) runtime.RegisterTemplate(std::string(name), std::move(builder));
}

}  // namespace

// May be called repeatedly, as only names still without a template are added. The builders capture
// nothing, so they can run long after this call has returned.
void VEXA_DefaultParticles::EnsureRegistered() {
  // Impact sparks end by themselves: one short cycle, the rate scaled by the impact.
  Register(ContactSparks, [](GameObject& root) {
    Look look = Sparks();
    look.loop = false;
    look.duration = 0.25f;
    // At this rate one cycle gives about 12 * 0.25 = 3 sparks; the limit of 400 leaves room for a
    // strongly scaled rate.
    look.rate = 12.0f;
    look.maxParticles = 400;
    AddSystem(root, look);
  });
  Register(ScratchSparks, [](GameObject& root) {
    Look look = Sparks();
    look.rate = 40.0f;
    look.maxParticles = 600;
    AddSystem(root, look);
  });
  Register(WheelSparks, [](GameObject& root) {
    Look look = Sparks();
    look.rate = 60.0f;
    AddSystem(root, look);
  });
  Register(DamageSmoke, [](GameObject& root) {
    Look look = Smoke(Color(0.6f, 0.6f, 0.6f, 0.5f), Color(0.4f, 0.4f, 0.4f, 0.5f));
    // Two puffs per second that live 1.2 to 2.2 s leave only about two to four in the air, a thin
    // trail.
    look.rate = 2.0f;
    AddSystem(root, look);
  });
  Register(DamageFire, [](GameObject& root) {
    Look look;
    look.lifetime = MinMaxCurve(0.3f, 0.6f);
    look.speed = MinMaxCurve(0.5f, 1.5f);
    look.size = MinMaxCurve(0.2f, 0.4f);
    look.colorA = Color(1.0f, 0.75f, 0.2f, 0.9f);
    look.colorB = Color(1.0f, 0.3f, 0.05f, 0.9f);
    // Rises much faster than the smoke presets, whose gravity is -0.04.
    look.gravity = -0.3f;
    look.rate = 40.0f;
    look.radius = 0.25f;
    look.sprite = Look::Sprite::Flame;
    AddSystem(root, look);
  });
  Register(BlowoutBurst, [](GameObject& root) {
    // Almost weightless, so the puff hangs in the air, whereas the debris and glass bursts below
    // use full gravity and drop.
    AddSystem(root, Burst(Color(0.3f, 0.3f, 0.3f, 0.8f), Color(0.55f, 0.55f, 0.55f, 0.6f), 30.0f, -0.05f,
                          MinMaxCurve(0.2f, 0.5f)));
  });
  Register(DetachDebris, [](GameObject& root) {
    AddSystem(root, Burst(Color(0.15f, 0.15f, 0.15f, 1.0f), Color(0.5f, 0.45f, 0.4f, 1.0f), 25.0f, 1.0f,
                          MinMaxCurve(0.04f, 0.1f)));
  });
  Register(GlassShards, [](GameObject& root) {
    AddSystem(root, Burst(Color(0.85f, 0.95f, 1.0f, 0.9f), Color(0.6f, 0.8f, 1.0f, 0.7f), 20.0f, 1.0f,
                          MinMaxCurve(0.02f, 0.05f)));
  });
  // Tire smoke: a wide plume and a dense puff at the contact patch.
  Register(TireSmoke, [](GameObject& root) {
    AddSystem(root, Smoke(Color(0.92f, 0.92f, 0.92f, 0.55f), Color(0.75f, 0.75f, 0.75f, 0.35f)));
    // The dense puff needs an object of its own, because the wide plume's system and renderer
    // already sit on the root.
    GameObject* patch = GameObject::Create("ContactPatch", &root.transform());
    Look dense = Smoke(Color(0.95f, 0.95f, 0.95f, 0.6f), Color(0.85f, 0.85f, 0.85f, 0.45f));
    dense.lifetime = MinMaxCurve(0.4f, 0.8f);
    dense.size = MinMaxCurve(0.25f, 0.5f);
    dense.speed = MinMaxCurve(0.2f, 0.6f);
    dense.maxParticles = 200;
    ParticleSystem& contact = AddSystem(*patch, dense);
    auto* slip = root.AddComponent<VEXA_WheelSlipParticles>();
    // The slip component gets a direct pointer to the child's system, so that system has to be
    // built first and must stay in place as long as the component uses it.
    slip->contactPatchParticles = &contact;
  });
}

}  // namespace QuorvaneGames
