/*
 * Tests a planned arrival pose without moving the vehicle. IsClear brings the physics poses up to
 * date, then runs BodyClear for the vehicle and, with a trailer hitched, again for the pose the
 * trailer would take. BodyClear boxes the solid colliders, looks for foreign colliders in that box
 * and then probes the ground below it. Both runs share the member buffers, so results of the first
 * are gone once the second starts. The refusal text is written before each check, so a plain
 * return false already carries it.
 */
#include "vexa/demo/city/LindmoorTravelSafety.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames::Lindmoor {

using platform::Bounds;
using platform::Collider;
using platform::Physics;
using platform::Quaternion;
using platform::Vector3;

LindmoorTravelSafety::LindmoorTravelSafety() = default;

bool LindmoorTravelSafety::Finite(float value) { return std::isfinite(value); }

bool LindmoorTravelSafety::Finite(Vector3 value) { return Finite(value.x) && Finite(value.y) && Finite(value.z); }

bool LindmoorTravelSafety::Finite(Quaternion value) {
  if (!Finite(value.x) || !Finite(value.y) || !Finite(value.z) || !Finite(value.w)) return false;
  // A rotation has a squared length of 1, so the threshold lets rounding through and refuses an
  // all-zero quaternion, which describes no rotation.
  return value.x * value.x + value.y * value.y + value.z * value.z + value.w * value.w > 0.5f;
}

bool LindmoorTravelSafety::OwnBody(const Collider* collider, VEXA_CarController* car) {
  // With no car nothing counts as own, so a caller treats what it hit as foreign.
  if (collider == nullptr || car == nullptr) return false;
  const platform::Transform& where = collider->transform();
  if (where.IsChildOf(car->transform())) return true;
  VEXA_TrailerController* trailer = car->ConnectedTrailer();
  return trailer != nullptr && where.IsChildOf(trailer->transform());
}

Bounds LindmoorTravelSafety::LocalBounds(const Collider& collider) {
  if (const auto* box = dynamic_cast<const platform::BoxCollider*>(&collider)) return Bounds(box->center(), box->size());
  if (const auto* mesh = dynamic_cast<const platform::MeshCollider*>(&collider)) {
    // A mesh collider without a mesh skips the other branches and ends at the unit box below;
    // BodyClear refuses such a collider before asking for its box.
    if (mesh->sharedMesh() != nullptr) return mesh->sharedMesh()->bounds();
  } else if (const auto* sphere = dynamic_cast<const platform::SphereCollider*>(&collider)) {
    return Bounds(sphere->center(), Vector3::one() * (2.0f * sphere->radius()));
  } else if (const auto* capsule = dynamic_cast<const platform::CapsuleCollider*>(&collider)) {
    Vector3 size = Vector3::one() * (2.0f * capsule->radius());
    // The length never falls below the diameter: radius 0.5 with height 0.6 gives 1.0, so the box
    // still holds both round ends.
    const float length = std::max(capsule->height(), 2.0f * capsule->radius());
    switch (capsule->direction()) {
      case 0: size.x = length; break;
      case 2: size.z = length; break;
      default: size.y = length; break;
    }
    return Bounds(capsule->center(), size);
  }
  return Bounds(Vector3::zero(), Vector3::one());
}

bool LindmoorTravelSafety::IsClear(VEXA_CarController* car, Vector3 position, Quaternion rotation,
                                   std::string& reason) {
  reason = kNoVehicle;
  if (car == nullptr || !car->Rigid() || !Finite(position) || !Finite(rotation)) return false;

  // The queries must see the poses of everything moved since the last step.
  Physics::SyncTransforms();

  // The vehicle's own colliders still stand at the old pose during these queries, which is why
  // BodyClear gets the car and skips what belongs to it, even when it tests the trailer.
  if (!BodyClear(car->transform(), car, position, rotation, reason)) return false;

  if (VEXA_TrailerController* trailer = car->ConnectedTrailer()) {
    if (trailer->Rigid() == nullptr) {
      reason = kTrailerNoBody;
      return false;
    }
    // The pose the transport leaves the trailer in: its offset from the
    // vehicle turned with the vehicle.
    const platform::Transform& carPose = car->transform();
    // Delta is the turn from the present heading to the arrival heading. For a half turn about the
    // vertical, a trailer 6 m behind at offset (0, 0, -6) is tested at (0, 0, 6) from the arrival
    // position.
    const Quaternion delta = rotation * Quaternion::Inverse(carPose.rotation());
    const platform::Transform& trailerPose = trailer->transform();
    const Vector3 trailerPosition = position + delta * (trailerPose.position() - carPose.position());
    if (!BodyClear(trailer->transform(), car, trailerPosition, delta * trailerPose.rotation(), reason)) return false;
  }
  reason.clear();
  return true;
}

bool LindmoorTravelSafety::BodyClear(platform::Transform& root, VEXA_CarController* car, Vector3 position,
                                     Quaternion rotation, std::string& reason) {
  // This text stands for each refusal up to the ground verdict, including a collider that cannot
  // be measured and a full query buffer.
  reason = kBlocked;

  // The box around every collider of the body, in the root's local space.
  root.gameObject().GetComponentsInChildren(colliders_);
  const platform::Matrix4x4 toRoot = root.worldToLocalMatrix();
  bool any = false;
  Vector3 lo, hi;
  for (Collider* collider : colliders_) {
    if (!collider->enabled() || collider->isTrigger() || dynamic_cast<platform::WheelCollider*>(collider) != nullptr)
      continue;
    const bool primitive = dynamic_cast<platform::BoxCollider*>(collider) != nullptr ||
                           dynamic_cast<platform::SphereCollider*>(collider) != nullptr ||
                           dynamic_cast<platform::CapsuleCollider*>(collider) != nullptr;
    const auto* mesh = dynamic_cast<platform::MeshCollider*>(collider);
    // A collider kind whose extent is unknown here refuses the pose, since a box that leaves it
    // out would be too small.
    if (!primitive && (mesh == nullptr || mesh->sharedMesh() == nullptr)) return false;
    const Bounds local = LocalBounds(*collider);
    // Going from the collider through the world into the root's space cancels the present pose, so
    // the same box can be laid at the arrival pose.
    const platform::Matrix4x4 toRootOfCollider = toRoot * collider->transform().localToWorldMatrix();
    for (int corner = 0; corner < 8; ++corner) {
      const Vector3 e = local.extents();
      // The three bits of the corner number choose the signs: corner 5 is binary 101 and gives +x,
      // -y, +z.
      const Vector3 c = local.center() + Vector3((corner & 1) ? e.x : -e.x, (corner & 2) ? e.y : -e.y,
                                                 (corner & 4) ? e.z : -e.z);
      const Vector3 p = toRootOfCollider.MultiplyPoint3x4(c);
      // The first corner seeds both limits; starting from zero would pull the root's origin into
      // the box.
      if (!any) {
        lo = hi = p;
        any = true;
      } else {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
      }
    }
  }
  if (!any) return false;

  const Vector3 scale = root.lossyScale();
  const Vector3 localCenter = (lo + hi) * 0.5f;
  // The root's scale was divided out by toRoot and is put back here, since the query takes world
  // sizes: a local half width of 0.5 at scale 2 becomes 1.0.
  const Vector3 halfExtents = Vector3::Scale(scale, (hi - lo) * 0.5f);
  const Vector3 centerOffset = rotation * Vector3::Scale(scale, localCenter);

  // Nothing but the vehicle and its trailer inside the box.
  const Vector3 margin = Vector3::one() * kBoxMargin;
  const int found = Physics::OverlapBoxNonAlloc(position + centerOffset, halfExtents + margin, std::span(overlaps_),
                                                rotation, Physics::kAllLayers,
                                                platform::QueryTriggerInteraction::Ignore);
  if (found >= kOverlapSlots) return false;
  for (int i = 0; i < found; ++i)
    if (!OwnBody(overlaps_[static_cast<std::size_t>(i)], car)) return false;

  // Five rays straight down, over the centre and the four corners.
  for (int k = 0; k < 5; ++k) {
    Vector3 corner;
    // Ray 0 keeps the centre. Rays 1 to 4 give (+x, -z), (-x, +z), (+x, +z) and (-x, -z).
    if (k > 0) corner = Vector3((k & 1) ? halfExtents.x : -halfExtents.x, 0.0f, (k & 2) ? halfExtents.z : -halfExtents.z);
    Vector3 start = position + centerOffset + rotation * corner;
    // The start height comes from the arrival position and not from the box, so each ray covers
    // 0.2 m above it down to 4.8 m below it.
    start.y = position.y + kRayLift;
    const int hits = Physics::RaycastNonAlloc(platform::Ray(start, Vector3::down()), std::span(groundHits_), kRayLength,
                                              Physics::kAllLayers, platform::QueryTriggerInteraction::Ignore);
    if (hits >= kGroundHitSlots) return false;
    const platform::RaycastHit* nearest = nullptr;
    for (int i = 0; i < hits; ++i) {
      const platform::RaycastHit& hit = groundHits_[static_cast<std::size_t>(i)];
      if (OwnBody(hit.collider(), car)) continue;
      // The nearest foreign hit is searched for, so the order in which the query returns its hits
      // does not matter.
      if (nearest == nullptr || hit.distance < nearest->distance) nearest = &hit;
    }
    // Ground carried by a rigidbody is refused because it could move. The 0.8 limit on the normal
    // allows slopes up to about 37 degrees.
    if (nearest == nullptr || nearest->rigidbody() != nullptr || nearest->normal.y < kMinGroundUp) {
      reason = kNotLevel;
      return false;
    }
  }
  return true;
}

}  // namespace QuorvaneGames::Lindmoor
