#pragma once
// LindmoorImpactLitter: a bin or tree that throws out a burst of paper or
// leaves when a vehicle body hits or brushes it fast enough (horizontal
// speed, so one falling onto it releases nothing), then not again until a
// cool-down has passed. Each burst is a copy of the template effect at the
// emission point, removed once its last particle can have died.

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Collider;
class Collision;
class ParticleSystem;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorImpactLitter : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorImpactLitter, platform::Behaviour, "QuorvaneGames.LindmoorImpactLitter", 0)

 public:
  static constexpr const char* EffectSuffix = " | impact litter";
  static constexpr int MaxPieces = 32;

  LindmoorImpactLitter() = default;
  LindmoorImpactLitter(const LindmoorImpactLitter&) = default;

  platform::Ref<platform::ParticleSystem> effectPrefab;  // paper or leaves; nothing exists until an impact
  platform::Vector3 localEmissionPoint;                  // bin opening, inside the canopy
  float minimumSpeedKph = 8.0f;                          // at least 1
  float cooldown = 5.0f;                                 // s between bursts (at least 0.1)
  int pieceCount = 24;                                   // per burst, 1..32

  int BurstCount() const { return *burstCount_; }
  float LastImpactSpeedKph() const { return *lastSpeed_; }
  platform::ParticleSystem* LastEffect() const;

 protected:
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerStay(platform::Collider& other) override;
  void OnCollisionEnter(const platform::Collision& collision) override;

 private:
  void Contact(platform::Collider& other);

  platform::Transient<int> burstCount_;
  platform::Transient<float> lastSpeed_;
  platform::Transient<float> nextBurstTime_;
  platform::Transient<platform::Ref<platform::ParticleSystem>> lastEffect_;
};

}  // namespace QuorvaneGames
