/*
 * Each physics step runs one chain: follow the current player vehicle, recover it if it has
 * fallen, otherwise time its stable contact and store a pose. The stored vehicle and trailer poses
 * are the shared state, written by `Sample` and read by `Recover`, which accepts a pose only after
 * `ClearGround` has tested it with the box measured when the vehicle was adopted. Changing vehicle
 * drops the stored pose, so one car is never put back where another one stood.
 */
#include "vexa/demo/world/LindmoorVehicleRecovery.h"

#include <span>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/city/LindmoorTravelSafety.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames::Lindmoor {

using platform::Quaternion;
using platform::Vector3;

namespace {

// Contact on a collider without a rigid body whose normal is level enough.
bool RecoveryStaticLevelContact(const platform::WheelHit& hit) {
  const platform::Collider* ground = hit.collider();
  // A collider with a rigid body might move away or be moved later, so standing on one does not
  // count as ground worth returning to.
  return ground != nullptr && ground->attachedRigidbody() == nullptr &&
         hit.normal.y >= LindmoorVehicleRecovery::MinUpDot;
}

}  // namespace

void LindmoorVehicleRecovery::FixedUpdate() {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  // This also runs when the player vehicle becomes null, which clears the watched vehicle and ends
  // the step at the next test.
  if (player != vehicle.get()) Adopt(player);
  if (vehicle == nullptr) return;
  platform::Rigidbody* body = vehicle->Rigid().get();
  if (body == nullptr || body->isKinematic()) return;

  // The fall test comes before the ground test and returns, so a fallen vehicle can neither build
  // up stable time nor overwrite its safe pose.
  if (vehicle->transform().position().y < fallHeight) {
    Recover();
    return;
  }
  warnedThisFall_ = false;  // back above the fall height: a later fall warns again
  if (!StableGround()) {
    // A single unstable step restarts the whole wait; contact has to be uninterrupted, not merely
    // add up to the required time.
    stableTime = 0.0f;
    return;
  }
  // With a 0.02 s physics step, for example, the 0.75 s threshold is passed on the 38th stable
  // step in a row (0.76 s).
  stableTime += platform::Time::fixedDeltaTime();
  if (stableTime < StableSeconds) return;
  if (platform::Time::time() < nextSample) return;
  Sample();
}

void LindmoorVehicleRecovery::Adopt(VEXA_CarController* player) {
  vehicle = platform::Ref<VEXA_CarController>(player);
  hasSafePosition = false;
  stableTime = 0.0f;
  nextSample = 0.0f;
  warnedThisFall_ = false;
  if (player != nullptr) ComputeBodyBounds();
}

void LindmoorVehicleRecovery::ComputeBodyBounds() {
  platform::Rigidbody* own = vehicle->Rigid().get();
  const platform::Transform& root = vehicle->transform();
  std::vector<platform::Collider*> colliders;  // once per adopted vehicle, not per step
  vehicle->gameObject().GetComponentsInChildren(colliders, false);
  bool started = false;
  platform::Bounds box;
  for (platform::Collider* c : colliders) {
    if (!c->enabled() || c->isTrigger() || dynamic_cast<platform::WheelCollider*>(c) != nullptr) continue;
    // Parts with a rigid body of their own can move relative to the vehicle, so they must not
    // enlarge its box.
    if (own == nullptr || c->attachedRigidbody() != own) continue;
    const platform::Bounds world = c->bounds();
    const Vector3 lo = world.min();
    const Vector3 hi = world.max();
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of `corner` pick low or high for x, y and z: corner 5 (binary 101) is high
      // x, low y, high z. All eight are needed because a box aligned to the world is generally
      // tilted in the vehicle's space, where two opposite corners would not span it.
      const Vector3 p{(corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z};
      const Vector3 local = root.InverseTransformPoint(p);
      if (!started) {
        // The first corner seeds the box, so the result does not depend on what a default-made box
        // contains.
        box = platform::Bounds(local, Vector3::zero());
        started = true;
      } else {
        box.Encapsulate(local);
      }
    }
  }
  if (started) bodyBounds = box;
}

bool LindmoorVehicleRecovery::StableGround() const {
  if (vehicle == nullptr) return false;
  // A dot product of 0.82 allows a tilt of about 35 degrees from upright.
  if (Vector3::Dot(vehicle->transform().up(), Vector3::up()) < MinUpDot) return false;
  platform::Rigidbody* body = vehicle->Rigid().get();
  if (body == nullptr || body->angularVelocity().magnitude() > MaxAngularSpeed) return false;
  const auto& wheels = vehicle->AllWheelColliders();
  // With no wheels the loop below would find nothing to object to and report stable ground, so an
  // empty list is refused first; the trailer's list gets the same treatment.
  if (wheels.empty()) return false;
  platform::WheelHit hit;
  for (const auto& wheel : wheels) {
    if (wheel == nullptr || !wheel->GetGroundHit(hit) || !RecoveryStaticLevelContact(hit)) return false;
  }
  VEXA_TrailerController* trailer = vehicle->ConnectedTrailer();
  if (trailer != nullptr) {
    if (trailer->trailerWheels.empty()) return false;
    for (const auto& entry : trailer->trailerWheels) {
      const platform::WheelCollider* collider = entry.wheelCollider.get();
      if (collider == nullptr || !collider->GetGroundHit(hit) || !RecoveryStaticLevelContact(hit)) return false;
    }
  }
  return true;
}

void LindmoorVehicleRecovery::Sample() {
  const platform::Transform& root = vehicle->transform();
  safePosition = root.position() + Vector3::up() * RaiseHeight;
  safeRotation = root.rotation();
  VEXA_TrailerController* trailer = vehicle->ConnectedTrailer();
  // The reference is stored even when there is no trailer, because `Recover` compares it with the
  // current hitch and null then has to match null.
  safeTrailer = platform::Ref<VEXA_TrailerController>(trailer);
  if (trailer != nullptr) {
    safeTrailerPosition = trailer->transform().position() + Vector3::up() * RaiseHeight;
    safeTrailerRotation = trailer->transform().rotation();
  }
  hasSafePosition = true;
  nextSample = platform::Time::time() + SampleInterval;
}

bool LindmoorVehicleRecovery::ClearGround(Vector3 position, Quaternion rotation) {
  if (vehicle == nullptr) return false;
  // The ray starts 1 m above the pose and is 5 m long, so it finds ground down to 4 m below it.
  const int hits = platform::Physics::RaycastNonAlloc(platform::Ray(position + Vector3::up(), Vector3::down()),
                                                      std::span<platform::RaycastHit>(groundHits_), 5.0f,
                                                      platform::Physics::kAllLayers,
                                                      platform::QueryTriggerInteraction::Ignore);
  // A full buffer may have dropped hits, so the nearest ground would be uncertain and the pose
  // counts as blocked. The overlap query below follows the same rule.
  if (hits >= GroundHitCapacity) return false;
  const platform::Collider* ground = nullptr;
  float nearest = 0.0f;
  for (int i = 0; i < hits; ++i) {
    const platform::RaycastHit& hit = groundHits_[static_cast<std::size_t>(i)];
    const platform::Collider* c = hit.collider();
    if (c == nullptr || c->attachedRigidbody() != nullptr || hit.normal.y < MinUpDot) continue;
    // The hits are not assumed to be sorted by distance, so the nearest suitable one is searched
    // for.
    if (ground == nullptr || hit.distance < nearest) {
      ground = c;
      nearest = hit.distance;
    }
  }
  if (ground == nullptr) return false;

  const Vector3 scale = vehicle->transform().lossyScale();
  // `bodyBounds` is in the vehicle's unscaled local space, so its centre and extents take the
  // vehicle's scale here before the centre is turned into the tested pose.
  const Vector3 center = position + rotation * Vector3::Scale(scale, bodyBounds.center());
  // The box is shrunk to 85 %, so a half-width of 1 m is tested as 0.85 m and light contact at the
  // edges does not reject the pose.
  const Vector3 half = Vector3::Scale(scale, bodyBounds.extents()) * 0.85f;
  const int found = platform::Physics::OverlapBoxNonAlloc(center, half, std::span<platform::Collider*>(overlaps_),
                                                          rotation, platform::Physics::kAllLayers,
                                                          platform::QueryTriggerInteraction::Ignore);
  if (found >= OverlapCapacity) return false;
  for (int i = 0; i < found; ++i) {
    const platform::Collider* c = overlaps_[static_cast<std::size_t>(i)];
    // The supporting ground may touch the box and is skipped, as are the vehicle's own colliders;
    // anything else found there blocks the pose.
    if (c == nullptr || c == ground) continue;
    if (!LindmoorTravelSafety::OwnBody(c, vehicle.get())) return false;
  }
  return true;
}

void LindmoorVehicleRecovery::Recover() {
  VEXA_TrailerController* trailer = vehicle->ConnectedTrailer();
  Vector3 position;
  Quaternion rotation;
  // The cheap tests come first, so the physics queries run only for a pose that was sampled with
  // the trailer hitched now, or with none if none is hitched.
  if (hasSafePosition && safeTrailer.get() == trailer && ClearGround(safePosition, safeRotation)) {
    position = safePosition;
    rotation = safeRotation;
  } else if (fallbackPoint != nullptr &&
             ClearGround(fallbackPoint->position(), fallbackPoint->rotation())) {
    position = fallbackPoint->position();
    rotation = fallbackPoint->rotation();
  } else {
    if (!warnedThisFall_) {
      warnedThisFall_ = true;
      platform::Debug::LogWarning("LindmoorVehicleRecovery: '" + vehicle->gameObject().name() +
                                      "' fell below the recovery height and no clear recovery pose was found; "
                                      "it is tried again every physics step.",
                                  platform::Ref<const platform::Object>(this));
    }
    return;
  }

  VEXA::Transport(vehicle, position, rotation, true);

  platform::Rigidbody* trailerBody = trailer != nullptr ? trailer->Rigid() : nullptr;
  if (trailerBody != nullptr) {
    Vector3 trailerPosition;
    Quaternion trailerRotation;
    if (trailer == safeTrailer.get()) {
      // `delta` is the turn from the sampled heading to the new one. On the safe pose it is the
      // identity and the trailer returns to its sampled pose; on the fallback point the sampled
      // offset is turned with the vehicle, which keeps the pair's relative placement.
      const Quaternion delta = rotation * Quaternion::Inverse(safeRotation);
      trailerPosition = position + delta * (safeTrailerPosition - safePosition);
      trailerRotation = delta * safeTrailerRotation;
    } else {
      platform::ConfigurableJoint* joint = trailer->Joint();
      const Vector3 connected = joint != nullptr ? joint->connectedAnchor() : Vector3::zero();
      const Vector3 own = joint != nullptr ? joint->anchor() : Vector3::zero();
      trailerRotation = rotation;
      // Lines the trailer up with the vehicle and makes both joint anchors meet. With unit scales,
      // no rotation, a connected anchor at z = -2 and the trailer's own at z = 3, the trailer's
      // root lands 5 m behind the vehicle's.
      trailerPosition = position + rotation * Vector3::Scale(connected, vehicle->transform().lossyScale()) -
                        rotation * Vector3::Scale(own, trailer->transform().lossyScale());
    }
    trailerBody->SetPosition(trailerPosition);
    trailerBody->SetRotation(trailerRotation);
    // The pose goes to the transform as well as the body, so code reading either one sees the
    // recovered position at once.
    trailer->transform().SetPositionAndRotation(trailerPosition, trailerRotation);
  }

  // The vehicle has to earn a new sample with fresh stable contact, while the stored safe pose
  // stays valid for another fall.
  stableTime = 0.0f;
  ++recoveryCount_;
  nextSample = platform::Time::time() + SampleInterval;
  warnedThisFall_ = false;
}

}  // namespace QuorvaneGames::Lindmoor
