#pragma once
// LindmoorLooseLitter: a settled pile of litter on the ground, with a sphere
// sensor. The first vehicle body driving through it fast enough scatters its
// pieces once, thrown along the vehicle's direction (faster for faster
// vehicles) and up, as mesh particles; the pile mesh is hidden and the
// sensor switched off, so it stays gone until the scene loads again.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Collider;
class ParticleSystem;
class Renderer;
class SphereCollider;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorLooseLitter : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorLooseLitter, platform::Behaviour, "QuorvaneGames.LindmoorLooseLitter", 0)

 public:
  static constexpr const char* MissingPartsMessage = "Loose litter needs a settled mesh and a particle system.";
  static constexpr int MaxPieces = 64;
  static constexpr float FullThrowSpeedKph = 90.0f;  // and above: the fastest throw
  static constexpr float SlowThrow = 2.5f;           // m/s forward at the threshold
  static constexpr float FastThrow = 6.0f;           // m/s forward from 90 km/h

  LindmoorLooseLitter() = default;
  LindmoorLooseLitter(const LindmoorLooseLitter&) = default;

  platform::Ref<platform::Renderer> settledPile;             // hidden when the pieces scatter
  platform::Ref<platform::ParticleSystem> scatterParticles;  // world-space mesh particles, no continuous emission
  float minimumSpeedKph = 25.0f;                             // at least 1
  int pieceCount = 32;                                       // 1..64
  float spreadRadius = 0.65f;                                // m around the centre (at least 0.05)

  bool HasScattered() const { return *scattered_; }
  float TriggerSpeedKph() const { return *triggerSpeed_; }
  int EmittedCount() const { return *emitted_; }

 protected:
  void Awake() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;

 private:
  void Contact(platform::Collider& other);
  void Scatter(const platform::Vector3& velocity, float speed);

  platform::Transient<platform::Ref<platform::SphereCollider>> sensor_;
  platform::Transient<bool> scattered_;
  platform::Transient<float> triggerSpeed_;
  platform::Transient<int> emitted_;
};

}  // namespace QuorvaneGames
