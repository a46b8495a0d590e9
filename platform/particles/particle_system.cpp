#include "platform/particles/particle_system.h"

#include <algorithm>
#include <cmath>

#include "platform/math/mathf.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"

namespace platform {

namespace {
Vector3 g_gravity{0.0f, -9.81f, 0.0f};
}  // namespace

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

Color MinMaxGradient::Evaluate(float t, float lerp) const {
  switch (mode) {
    case Mode::Color: return colorMax;
    case Mode::TwoColors: return Color::Lerp(colorMin, colorMax, lerp);
    case Mode::Gradient: return gradientMax.Evaluate(t);
    case Mode::TwoGradients: return Color::Lerp(gradientMin.Evaluate(t), gradientMax.Evaluate(t), lerp);
    case Mode::RandomColor: return gradientMax.Evaluate(lerp);
  }
  return colorMax;
}

// A copy keeps the authored modules; it starts with no particles.
ParticleSystem::ParticleSystem(const ParticleSystem& other)
    : Behaviour(other),
      main(other.main),
      emission(other.emission),
      shape(other.shape),
      colorOverLifetime(other.colorOverLifetime) {}

void ParticleSystem::SetGravity(const Vector3& g) { g_gravity = g; }

void ParticleSystem::EnsureCapacity() {
  const std::size_t wanted = static_cast<std::size_t>(std::max(0, main.maxParticles));
  if (particles_.size() != wanted) {
    particles_.resize(wanted);
    alive_ = std::min(alive_, static_cast<int>(wanted));
  }
}

void ParticleSystem::ForEachChild(void (ParticleSystem::*op)(bool), bool arg) {
  std::vector<ParticleSystem*> all = gameObject().GetComponentsInChildren<ParticleSystem>(true);
  for (ParticleSystem* s : all)
    if (s != this) (s->*op)(arg);
}

void ParticleSystem::Play(bool withChildren) {
  EnsureCapacity();
  if (!playing_ || !emitting_) {
    if (!paused_) {
      time_ = 0.0f;
      nextBurst_ = 0;
      emitCarry_ = 0.0f;
      delayLeft_ = std::max(0.0f, main.startDelay.Evaluate(0.0f, random_.value()));
    }
    playing_ = true;
    emitting_ = true;
  }
  paused_ = false;
  if (withChildren) ForEachChild(&ParticleSystem::Play, false);
}

void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
  emitting_ = false;
  paused_ = false;
  if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) alive_ = 0;
  if (alive_ == 0) Finish();
  if (withChildren) {
    std::vector<ParticleSystem*> all = gameObject().GetComponentsInChildren<ParticleSystem>(true);
    for (ParticleSystem* s : all)
      if (s != this) s->Stop(false, behavior);
  }
}

void ParticleSystem::Pause(bool withChildren) {
  if (playing_) paused_ = true;
  if (withChildren) ForEachChild(&ParticleSystem::Pause, false);
}

void ParticleSystem::Clear(bool withChildren) {
  alive_ = 0;
  if (withChildren) ForEachChild(&ParticleSystem::Clear, false);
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
  if (alive_ >= static_cast<int>(particles_.size())) return;  // full: the particle is not born
  const float cycle = main.duration > 0.0f ? Mathf::Clamp01(time_ / main.duration) : 0.0f;
  Particle& p = particles_[static_cast<std::size_t>(alive_)];
  p = Particle{};
  p.randomSeed = random_.NextUInt();

  // Position and direction from the shape, in the system's local frame.
  Vector3 local = Vector3::zero();
  Vector3 dir = Vector3::forward();
  if (shape.enabled) {
    switch (shape.shapeType) {
      case ParticleSystemShapeType::Cone: {
        const Vector2 disc = random_.insideUnitCircle();
        local = Vector3(disc.x * shape.radius, disc.y * shape.radius, 0.0f);
        const float spread = std::tan(Mathf::Clamp(shape.angle, 0.0f, 89.0f) * Mathf::Deg2Rad);
        dir = Vector3(disc.x * spread, disc.y * spread, 1.0f).normalized();
        break;
      }
      case ParticleSystemShapeType::Sphere: {
        const Vector3 s = random_.insideUnitSphere();
        local = s * shape.radius;
        dir = s.sqrMagnitude() > 0.0f ? s.normalized() : Vector3::up();
        break;
      }
      case ParticleSystemShapeType::Box:
        local = Vector3((random_.value() - 0.5f) * shape.scale.x, (random_.value() - 0.5f) * shape.scale.y,
                        (random_.value() - 0.5f) * shape.scale.z);
        break;
    }
  }
  const float speed = main.startSpeed.Evaluate(cycle, random_.value());
  Vector3 velocity = dir * speed;
  Vector3 position = local;
  if (params != nullptr) {
    if (params->hasPosition) position = params->applyShapeToPosition ? params->position + local : params->position;
    if (params->hasVelocity) velocity = params->velocity;
  }
  const bool world = main.simulationSpace == ParticleSystemSimulationSpace::World;
  const bool givenInWorld = params != nullptr && params->hasPosition && world;
  if (world) {
    if (!givenInWorld) position = transform().TransformPoint(position);
    if (params == nullptr || !params->hasVelocity) velocity = transform().TransformDirection(velocity);
  }
  p.position = position;
  p.velocity = velocity;
  p.startLifetime = std::max(0.0001f, params != nullptr && params->hasStartLifetime
                                          ? params->startLifetime
                                          : main.startLifetime.Evaluate(cycle, random_.value()));
  p.remainingLifetime = p.startLifetime;
  p.startSize = params != nullptr && params->hasStartSize ? params->startSize
                                                          : main.startSize.Evaluate(cycle, random_.value());
  p.startColor = params != nullptr && params->hasStartColor ? params->startColor
                                                            : main.startColor.Evaluate(cycle, random_.value());
  p.color = p.startColor;
  if (params != nullptr && params->hasRotation3D) p.rotation3D = params->rotation3D;
  if (params != nullptr && params->hasAngularVelocity3D) p.angularVelocity3D = params->angularVelocity3D;
  ++alive_;
}

void ParticleSystem::Simulate(float seconds) {
  if (!(seconds > 0.0f)) return;
  EnsureCapacity();
  const float cycle = main.duration > 0.0f ? Mathf::Clamp01(time_ / main.duration) : 0.0f;
  const Vector3 gravity = g_gravity * main.gravityModifier.Evaluate(cycle, 0.5f);
  for (int i = 0; i < alive_; ++i) {
    Particle& p = particles_[static_cast<std::size_t>(i)];
    p.remainingLifetime -= seconds;
    if (p.remainingLifetime <= 0.0f) {
      p = particles_[static_cast<std::size_t>(alive_ - 1)];  // keep the live ones packed
      --alive_;
      --i;
      continue;
    }
    p.velocity += gravity * seconds;
    p.position += p.velocity * seconds;
    p.rotation3D += p.angularVelocity3D * seconds;
    if (colorOverLifetime.enabled) {
      const float age = 1.0f - p.remainingLifetime / p.startLifetime;
      p.color = p.startColor * colorOverLifetime.color.Evaluate(age, 0.5f);
    }
  }

  if (playing_ && emitting_ && !paused_) {
    float emitTime = seconds;
    if (delayLeft_ > 0.0f) {
      delayLeft_ -= seconds;
      emitTime = delayLeft_ < 0.0f ? -delayLeft_ : 0.0f;
      if (delayLeft_ < 0.0f) delayLeft_ = 0.0f;
    }
    while (emitTime > 0.0f && emitting_) {
      const float duration = std::max(0.0001f, main.duration);
      const float step = std::min(emitTime, duration - time_);
      if (emission.enabled) {
        const float rate = std::max(0.0f, emission.rateOverTime.Evaluate(time_ / duration, random_.value()) *
                                              emission.rateOverTimeMultiplier);
        emitCarry_ += rate * step;
        const int count = static_cast<int>(emitCarry_);
        emitCarry_ -= static_cast<float>(count);
        for (int i = 0; i < count; ++i) Spawn(nullptr);
      }
      time_ += step;
      emitTime -= step;
      while (emission.enabled && nextBurst_ < emission.bursts.size() && emission.bursts[nextBurst_].time <= time_) {
        const int count = static_cast<int>(std::lround(
            emission.bursts[nextBurst_].count.Evaluate(time_ / duration, random_.value())));
        for (int i = 0; i < count; ++i) Spawn(nullptr);
        ++nextBurst_;
      }
      if (time_ >= duration) {
        if (main.loop) {
          time_ = 0.0f;
          nextBurst_ = 0;
        } else {
          emitting_ = false;
        }
      }
    }
  }
  if (!emitting_ && alive_ == 0) Finish();
}

void ParticleSystem::Finish() {
  if (!playing_) return;
  playing_ = false;
  paused_ = false;
  switch (main.stopAction) {
    case ParticleSystemStopAction::Disable: gameObject().SetActive(false); break;
    case ParticleSystemStopAction::Destroy: Destroy(&gameObject()); break;
    case ParticleSystemStopAction::None:
    case ParticleSystemStopAction::Callback: break;
  }
}

void ParticleSystem::OnEnable() {
  EnsureCapacity();
  if (main.playOnAwake && !playing_) Play(false);
}

void ParticleSystem::Update() {
  if (playing_ && !paused_) Simulate(Time::deltaTime() * main.simulationSpeed);
}

}  // namespace platform
