/*
 * Throws a burst of litter when a vehicle brushes the object fast enough. Trigger and collision
 * callbacks all lead to Contact, which checks the cooldown, the vehicle and the level speed before
 * it spawns a copy of the effect prefab. The copy is separate from this object and is destroyed on
 * its own timer.
 */
#include "vexa/demo/world/LindmoorImpactLitter.h"

#include <algorithm>

#include "vexa/demo/world/LindmoorVehicleContact.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

platform::ParticleSystem* LindmoorImpactLitter::LastEffect() const { return lastEffect_->get(); }

void LindmoorImpactLitter::OnTriggerEnter(platform::Collider& other) { Contact(other); }

void LindmoorImpactLitter::OnTriggerStay(platform::Collider& other) { Contact(other); }

void LindmoorImpactLitter::OnCollisionEnter(const platform::Collision& collision) {
  if (platform::Collider* other = collision.collider()) Contact(*other);
}

void LindmoorImpactLitter::Contact(platform::Collider& other) {
  const platform::ParticleSystem* prefab = effectPrefab.get();
  // One cooldown serves all contacts, so several vehicle colliders touching together cause a
  // single burst. Contacts rejected below do not start it.
  if (!isActiveAndEnabled() || prefab == nullptr || platform::Time::time() < *nextBurstTime_) return;
  const platform::Rigidbody* body = LindmoorVehicleBody(other, LindmoorVehicleRoot::OnTheBodyOrAbove);
  if (body == nullptr) return;
  platform::Vector3 velocity = LindmoorContactVelocity(*body, other, transform().position());
  velocity.y = 0.0f;  // brushing past counts, falling onto it does not
  // Converts m/s to km/h: 3 m/s becomes 10.8. The threshold is never below 1 km/h, even if the
  // field is 0.
  const float speed = velocity.magnitude() * 3.6f;
  if (speed < std::max(minimumSpeedKph, 1.0f)) return;
  *lastSpeed_ = speed;
  *nextBurstTime_ = platform::Time::time() + std::max(cooldown, 0.1f);

  platform::GameObject* copy = platform::Instantiate(prefab->gameObject(), transform().TransformPoint(localEmissionPoint),
                                                     platform::Quaternion::identity());
  copy->SetName(gameObject().name() + EffectSuffix);
  copy->SetActive(true);
  auto* effect = copy->GetComponent<platform::ParticleSystem>();
  if (effect == nullptr) return;
  // Clears whatever the copy began on activation, so the burst starts from an empty system.
  effect->Stop(true, platform::ParticleSystemStopBehavior::StopEmittingAndClear);
  effect->Play();
  // A pieceCount of 0 still emits one piece; the system's own particle limit has the last word.
  effect->Emit(std::min(std::clamp(pieceCount, 1, MaxPieces), effect->main.maxParticles));
  *lastEffect_ = platform::Ref<platform::ParticleSystem>(effect);
  ++*burstCount_;
  // The extra second lets the longest-lived piece finish first.
  platform::Destroy(copy, effect->LargestStartLifetime() + 1.0f);
}

}  // namespace QuorvaneGames
