/*
 * Runs particle effects on the CPU: the live particles sit packed at the front of one array, Spawn
 * writes a new one just past them, and Simulate ages, moves and removes them before it emits more.
 * Update feeds Simulate the scaled frame time, then hands the result to a renderer on the same
 * object. Play, Stop and Pause steer this through flags in the shared run state, which Simulate
 * reads. Finish ends a run once emission has stopped and no particle is left. Spawn does not grow
 * the array, so its callers run EnsureCapacity first.
 */
#include "vexa/platform/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/particles/particle_billboards.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

namespace {
// Shared by all systems and read afresh in each Simulate call, so a change takes effect from the
// next step.
Vector3 g_gravity{0.0f, -9.81f, 0.0f};
}  // namespace

// `lerp` matters only in the two-value modes: constants 2 and 6 with a pick of 0.25 give 3, and
// the default pick of 1 gives the upper value. The multiplier scales the curve modes, not the
// constants.
float MinMaxCurve::Evaluate(float t, float lerp) const {
  switch (mode) {
    case Mode::Constant: return constantMax;
    case Mode::TwoConstants: return constantMin + (constantMax - constantMin) * lerp;
    case Mode::Curve: return curveMax.Evaluate(t) * curveMultiplier;
    case Mode::TwoCurves: {
      const float a = curveMin.Evaluate(t), b = curveMax.Evaluate(t);
      return (a + (b - a) * lerp) * curveMultiplier;
    }
  }
  return constantMax;
}

float MinMaxCurve::Maximum() const {
  switch (mode) {
    case Mode::Constant: return constantMax;
    case Mode::TwoConstants: return std::max(constantMin, constantMax);
    case Mode::Curve:
    case Mode::TwoCurves: {
      // Curves are sampled at 33 points, 1/32 apart with both ends included. The search starts at
      // 0, so a curve that stays negative yields 0.
      float best = 0.0f;
      for (int i = 0; i <= 32; ++i) {
        const float t = static_cast<float>(i) / 32.0f;
        best = std::max(best, curveMax.Evaluate(t));
        if (mode == Mode::TwoCurves) best = std::max(best, curveMin.Evaluate(t));
      }
      return best * curveMultiplier;
    }
  }
  return constantMax;
}

MinMaxGradient& MinMaxGradient::operator=(const Color& c) {
  SetTwoColors(Color::white(), c);
  // Has to follow SetTwoColors, which sets the mode to TwoColors itself.
  mode = Mode::Color;
  return *this;
}

void MinMaxGradient::SetTwoColors(const Color& min, const Color& max) {
  mode = Mode::TwoColors;
  colorMin = min;
  colorMax = max;
  gradientMin.Reset();
  gradientMax.Reset();
}

Color MinMaxGradient::Evaluate(float t, float lerp) const {
  switch (mode) {
    case Mode::Color: return colorMax;
    case Mode::TwoColors: return Color::Lerp(colorMin, colorMax, lerp);
    case Mode::Gradient: return gradientMax.Evaluate(t);
    case Mode::TwoGradients: return Color::Lerp(gradientMin.Evaluate(t), gradientMax.Evaluate(t), lerp);
    // Here the random pick, not the time, is the place on the gradient, so the colour does not
    // depend on `t`.
    case Mode::RandomColor: return gradientMax.Evaluate(lerp);
  }
  return colorMax;
}

void ParticleSystem::SetGravity(const Vector3& g) { g_gravity = g; }

namespace {
// Walks the whole subtree, not just direct children, and does not test whether an object is
// active. Returns 0 when there is no system below.
float LargestStartLifetimeBelow(const GameObject& object) {
  float longest = 0.0f;
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    const GameObject& child = *object.child(i);
    for (std::size_t c = 0; c < child.componentCount(); ++c)
      if (const auto* system = dynamic_cast<const ParticleSystem*>(child.GetComponentAtIndex(c)))
        longest = std::max(longest, system->main.startLifetime.Maximum());
    longest = std::max(longest, LargestStartLifetimeBelow(child));
  }
  return longest;
}
}  // namespace

float ParticleSystem::LargestStartLifetime() const {
  return std::max(main.startLifetime.Maximum(), LargestStartLifetimeBelow(gameObject()));
}

void ParticleSystem::EnsureCapacity() {
  const std::size_t wanted = static_cast<std::size_t>(std::max(0, main.maxParticles));
  // Follows a maxParticles changed at run time. Shrinking drops the live particles past the new
  // end, and a resize can move the array, so a pointer from particles() must not be kept across
  // it.
  if (run_->particles.size() != wanted) {
    run_->particles.resize(wanted);
    run_->alive = std::min(run_->alive, static_cast<int>(wanted));
  }
}

template <class Op>
void ParticleSystem::ForEachChildSystem(GameObject& object, Op op) {
  // Visits descendants only, not the starting object. Since the recursion already reaches each
  // level, `op` must act on its one system alone; the callers pass withChildren as false for that
  // reason.
  for (std::size_t i = 0; i < object.childCount(); ++i) {
    GameObject& child = *object.child(i);
    for (std::size_t c = 0; c < child.componentCount(); ++c)
      if (auto* system = dynamic_cast<ParticleSystem*>(child.GetComponentAtIndex(c))) op(*system);
    ForEachChildSystem(child, op);
  }
}

void ParticleSystem::Play(bool withChildren) {
  EnsureCapacity();
  if (!run_->playing || !run_->emitting) {
    // A paused system keeps its time, burst position and carry, so Play resumes it where it stood.
    // A stopped one starts a new cycle with a fresh delay, while particles still alive from before
    // stay.
    if (!run_->paused) {
      run_->time = 0.0f;
      run_->nextBurst = 0;
      run_->emitCarry = 0.0f;
      run_->delayLeft = std::max(0.0f, main.startDelay.Evaluate(0.0f, run_->random.value()));
    }
    run_->playing = true;
    run_->emitting = true;
  }
  run_->paused = false;
  if (withChildren) ForEachChildSystem(gameObject(), [](ParticleSystem& s) { s.Play(false); });
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  run_->emitting = false;
  run_->paused = false;
  if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) run_->alive = 0;
  // With particles left, the system stays in the playing state, and Simulate calls Finish when the
  // last one dies.
  if (run_->alive == 0) Finish();
  if (withChildren) ForEachChildSystem(gameObject(), [behavior](ParticleSystem& s) { s.Stop(false, behavior); });
}

void ParticleSystem::Pause(bool withChildren) {
  if (run_->playing) run_->paused = true;
  if (withChildren) ForEachChildSystem(gameObject(), [](ParticleSystem& s) { s.Pause(false); });
}

void ParticleSystem::Clear(bool withChildren) {
  run_->alive = 0;
  if (withChildren) ForEachChildSystem(gameObject(), [](ParticleSystem& s) { s.Clear(false); });
}

void ParticleSystem::Emit(int count) {
  EnsureCapacity();
  for (int i = 0; i < count; ++i) Spawn(nullptr);
}

void ParticleSystem::Emit(const EmitParams& params, int count) {
  EnsureCapacity();
  for (int i = 0; i < count; ++i) Spawn(&params);
}

void ParticleSystem::Spawn(const EmitParams* params) {
  if (run_->alive >= static_cast<int>(run_->particles.size())) return;  // full: the particle is not born
  // Position in the emission cycle, 0 to 1, at which the start curves are read; a duration of zero
  // or less reads them at 0.
  const float cycle = main.duration > 0.0f ? Mathf::Clamp01(run_->time / main.duration) : 0.0f;
  Particle& p = run_->particles[static_cast<std::size_t>(run_->alive)];
  p = Particle{};
  p.randomSeed = run_->random.NextUInt();

  // Position and direction from the shape, in the system's local frame.
  Vector3 local = Vector3::zero();
  // The box shape and a disabled shape keep this direction: local forward.
  Vector3 dir = Vector3::forward();
  if (shape.enabled) {
    switch (shape.shapeType) {
      case ParticleSystemShapeType::Cone: {
        const Vector2 disc = run_->random.insideUnitCircle();
        local = Vector3(disc.x * shape.radius, disc.y * shape.radius, 0.0f);
        // The disc sample sets both the start point and the tilt. At 25 degrees the spread is
        // about 0.466, so a rim sample leaves at 25 degrees, one halfway out at about 13, and the
        // centre goes straight ahead. The clamp to 89 keeps the tangent finite. Using the sample
        // rather than the scaled position lets a cone of radius 0 still fan out.
        const float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
        dir = Vector3(disc.x * spread, disc.y * spread, 1.0f).normalized();
        break;
      }
      case ParticleSystemShapeType::Sphere: {
        const Vector3 s = run_->random.insideUnitSphere();
        local = s * shape.radius;
        // A sample exactly at the centre has no direction to normalise, so it goes up.
        dir = s.sqrMagnitude() > 0.0f ? s.normalized() : Vector3::up();
        break;
      }
      case ParticleSystemShapeType::Box:
        local = Vector3((run_->random.value() - 0.5f) * shape.scale.x, (run_->random.value() - 0.5f) * shape.scale.y,
                        (run_->random.value() - 0.5f) * shape.scale.z);
        break;
    }
  }
  // Drawn even when the params bring their own velocity; a given lifetime, size or colour does
  // skip its draw. Which fields are set therefore shifts the later random values of a seeded
  // system.
  const float speed = main.startSpeed.Evaluate(cycle, run_->random.value());
  Vector3 velocity = dir * speed;
  Vector3 position = local;
  if (params != nullptr) {
    if (params->hasPosition) position = params->applyShapeToPosition ? params->position + local : params->position;
    if (params->hasVelocity) velocity = params->velocity;
  }
  const bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
  const bool givenInWorld = params != nullptr && params->hasPosition && world;
  if (world) {
    // A position from the params counts as a world position already; one taken from the shape is
    // local and must be transformed.
    if (!givenInWorld) position = transform().TransformPoint(position);
    if (params == nullptr || !params->hasVelocity) velocity = transform().TransformDirection(velocity);
  }
  p.position = position;
  p.velocity = velocity;
  // The floor keeps the lifetime above zero, because Simulate divides by it to get the age.
  p.startLifetime = std::max(0.0001f, params != nullptr && params->hasStartLifetime
                                          ? params->startLifetime
                                          : main.startLifetime.Evaluate(cycle, run_->random.value()));
  p.remainingLifetime = p.startLifetime;
  p.startSize = params != nullptr && params->hasStartSize ? params->startSize
                                                          : main.startSize.Evaluate(cycle, run_->random.value());
  p.startColor = params != nullptr && params->hasStartColor ? params->startColor
                                                            : main.startColor.Evaluate(cycle, run_->random.value());
  p.color = p.startColor;
  if (params != nullptr && params->hasRotation3D) p.rotation3D = params->rotation3D;
  if (params != nullptr && params->hasAngularVelocity3D) p.angularVelocity3D = params->angularVelocity3D;
  ++run_->alive;
}

void ParticleSystem::Simulate(float seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative steps.
  if (!(seconds > 0.0f)) return;
  EnsureCapacity();
  const float cycle = main.duration > 0.0f ? Mathf::Clamp01(run_->time / main.duration) : 0.0f;
  // The fixed pick of 0.5 takes the midpoint of a two-value modifier, so gravity does not jitter
  // from step to step.
  const Vector3 gravity = g_gravity * main.gravityModifier.Evaluate(cycle, 0.5f);
  for (int i = 0; i < run_->alive; ++i) {
    Particle& p = run_->particles[static_cast<std::size_t>(i)];
    p.remainingLifetime -= seconds;
    if (p.remainingLifetime <= 0.0f) {
      p = run_->particles[static_cast<std::size_t>(run_->alive - 1)];  // keep the live ones packed
      --run_->alive;
      // The particle moved into this slot has not been stepped yet, so the index goes back to
      // visit it. Removal this way changes the particles' order.
      --i;
      continue;
    }
    // Velocity is updated before position, so the new velocity moves the particle: from rest, 0.1
    // s at -9.81 gives -0.981 m/s and a move of -0.0981 m.
    p.velocity += gravity * seconds;
    p.position += p.velocity * seconds;
    p.rotation3D += p.angularVelocity3D * seconds;
    if (colorOverLifetime.enabled) {
      const float age = 1.0f - p.remainingLifetime / p.startLifetime;
      // Starts from startColor each time, as multiplying the current colour would compound the
      // tint every step. With a lifetime of 5 s and 2 s remaining, the age is 0.6.
      p.color = p.startColor * colorOverLifetime.color.Evaluate(age, 0.5f);
    }
  }

  // Emission follows the movement loop, so particles born in this call keep their full lifetime
  // until the next one.
  if (run_->playing && run_->emitting && !run_->paused) {
    float emitTime = seconds;
    if (run_->delayLeft > 0.0f) {
      run_->delayLeft -= seconds;
      // Only the time past the end of the delay emits: 0.02 s of delay and a 0.05 s step leave
      // 0.03 s.
      emitTime = run_->delayLeft < 0.0f ? -run_->delayLeft : 0.0f;
      if (run_->delayLeft < 0.0f) run_->delayLeft = 0.0f;
    }
    while (emitTime > 0.0f && run_->emitting) {
      // The floor makes each pass use up time; with a duration of 0 a looping system would take
      // steps of 0 and never leave the loop.
      const float duration = std::max(0.0001f, main.duration);
      // A step ends at the cycle boundary at the latest. With a duration of 5, a time of 4.9 and
      // 0.3 s to emit, the passes are 0.1 s, a wrap, then 0.2 s.
      const float step = std::min(emitTime, duration - run_->time);
      if (emission.enabled) {
        const float rate = std::max(0.0f, emission.rateOverTime.Evaluate(run_->time / duration, run_->random.value()) *
                                              emission.rateOverTimeMultiplier);
        // The carry keeps low rates exact: 10 per second at 0.016 s adds 0.16 a step, so the
        // seventh step reaches 1.12, spawns one and keeps 0.12.
        run_->emitCarry += rate * step;
        const int count = static_cast<int>(run_->emitCarry);
        run_->emitCarry -= static_cast<float>(count);
        for (int i = 0; i < count; ++i) Spawn(nullptr);
      }
      run_->time += step;
      emitTime -= step;
      // The cursor stops at the first burst that is not yet due, so bursts must be sorted by time.
      // Each fires once per cycle.
      while (emission.enabled && run_->nextBurst < emission.bursts.size() && emission.bursts[run_->nextBurst].time <= run_->time) {
        const int count = static_cast<int>(std::lround(
            emission.bursts[run_->nextBurst].count.Evaluate(run_->time / duration, run_->random.value())));
        for (int i = 0; i < count; ++i) Spawn(nullptr);
        ++run_->nextBurst;
      }
      if (run_->time >= duration) {
        if (main.loop) {
          run_->time = 0.0f;
          run_->nextBurst = 0;
        } else {
          run_->emitting = false;
        }
      }
    }
  }
  if (!run_->emitting && run_->alive == 0) Finish();
}

void ParticleSystem::Finish() {
  // Lets the stop action run once per run, however often Stop is called.
  if (!run_->playing) return;
  // Cleared before the action, so that an object disabled here can start again through OnEnable,
  // which skips systems still marked as playing.
  run_->playing = false;
  run_->paused = false;
  switch (main.stopAction) {
    case ParticleSystemStopAction::Disable: gameObject().SetActive(false); break;
    case ParticleSystemStopAction::Destroy: Destroy(&gameObject()); break;
    case ParticleSystemStopAction::None:
    case ParticleSystemStopAction::Callback: break;
  }
}

void ParticleSystem::OnEnable() {
  EnsureCapacity();
  // Leaves the children out: each system below decides by its own playOnAwake.
  if (main.playOnAwake && !run_->playing) Play(false);
}

// A paused or finished system is not stepped but still writes its billboards, so the renderer also
// gets the empty set after the last particle dies.
void ParticleSystem::Update() {
  if (run_->playing && !run_->paused) Simulate(Time::deltaTime() * main.simulationSpeed);
  // A renderer beside the system draws its live particles.
  if (auto* renderer = renderer_->Get(gameObject())) WriteParticleBillboards(*this, *renderer);
}

}  // namespace platform
