// VEXA_Damage: the wheel, panel and lamp targets of an impact, the wheel
// poses the push applies, and the set-up of skinned dents.

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/damage/VEXA_SkinnedVertexDamage.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;

namespace {

constexpr float kUnusableRotationSqr = 1e-4f;  // a stored rotation this short is "all zeros"
// Limits the total bend of a wheel against its original rotation, not the bend of a single impact.
constexpr float kMaximumBendDegrees = 20.0f;
// Turns push into degrees: a push of 0.2 fully along one local axis bends the wheel by 6 degrees.
constexpr float kBendDegreesPerMetre = 30.0f;
constexpr float kWobbleShareOfBend = 0.35f;

// Is 1 for a unit rotation and 0 for one that was never filled in, which is how the code below
// tells them apart.
float SqrLength(Quaternion q) { return Quaternion::Dot(q, q); }

// The amount a target at squared distance `sqr` receives of `full`: all of it
// at the contact, half at the edge of the reach `radius`.
float Falloff(float full, float sqr, float radius) {
  // The loss grows with the squared distance: at half the reach the target still gets 1 - 0.5 *
  // 0.25 = 0.875 of `full`. The min keeps the share from dropping below one half beyond the edge.
  return full * (1.0f - 0.5f * std::min(sqr / (radius * radius), 1.0f));
}

}  // namespace

// ---------------------------------------------------------------------------
// Wheels

void VEXA_Damage::DamageWheel(float impulse) {
  // Updates the stored damaged pose of every active wheel within reach of contactPointWorld. No
  // transform is touched here; ApplyWheelPose carries the stored pose over to the wheel.
  VEXA_CarController* car = CarController();
  if (car == nullptr || !initialized) return;
  if (originalWheelData.size() == 0) CheckWheelData();
  platform::Transform& root = car->transform();
  // Points from the car's origin to the contact, so moving a wheel by -dir takes it inward. A
  // contact at the origin gives zero, which means neither shift nor bend.
  Vector3 dir = contactPointWorld - root.position();
  dir = dir.magnitude() > 1e-5f ? dir.normalized() : Vector3::zero();
  const float radius = wheelDamageRadius;
  const std::vector<platform::Ref<VEXA_WheelCollider>>& all = car->AllWheelColliders();
  for (const platform::Ref<VEXA_WheelCollider>& ref : wheels) {
    VEXA_WheelCollider* wheel = ref.get();
    if (wheel == nullptr || !wheel->gameObject().activeSelf()) continue;
    // The pose arrays follow the order of the car's full wheel list, which may differ from the
    // order of `wheels`. The index must therefore be looked up; a wheel missing from the car's
    // list has no pose and is skipped.
    const auto found = std::find(all.begin(), all.end(), ref);
    if (found == all.end()) continue;
    const std::size_t k = static_cast<std::size_t>(found - all.begin());
    if (k >= originalWheelData.size() || k >= damagedWheelData.size()) continue;

    const Vector3 closest = wheel->ClosestPointOnWheelBounds(contactPointWorld);
    const float sqr = (closest - contactPointWorld).sqrMagnitude();
    // Written as a negated "less than" so that a NaN distance is skipped too, as is every wheel
    // when the radius is zero.
    if (!(sqr < radius * radius)) continue;
    const float push = Falloff(wheelDamageMultiplier * impulse / 30.0f, sqr, radius);

    OriginalWheelPos& damaged = damagedWheelData[k];
    const Vector3 moved = root.InverseTransformPoint(root.TransformPoint(damaged.wheelPosition) - dir * push);
    // Detachment depends on the new total offset, so several light hits can add up to it. The
    // grace period after spawning holds it back, and a maximumDamage of zero or less rules it out.
    // DetachWheel may still decline, and the moved position is stored either way.
    if (maximumDamage > 0.0f &&
        (moved - originalWheelData[k].wheelPosition).sqrMagnitude() > maximumDamage * maximumDamage &&
        wheelDetachment && wheel->gameObject().activeSelf() &&
        platform::Time::time() - _spawnTime > spawnDetachGrace)
      DetachWheel(wheel);
    damaged.wheelPosition = moved;

    const Quaternion original = GetOriginalWheelRotation(static_cast<int>(k));
    // An all-zero stored rotation means that no bend has been recorded yet, so the bend starts
    // from the original rotation.
    const Quaternion previous = SqrLength(damaged.wheelRotation) < kUnusableRotationSqr ? original : damaged.wheelRotation;
    // The hit direction is taken into the parent's axes and then into the axes of the unbent
    // wheel. Using the original rotation and not the bent one keeps those axes the same from hit
    // to hit.
    Vector3 hit = -dir;
    if (const platform::Transform* parent = wheel->transform().parent()) hit = parent->InverseTransformDirection(hit);
    const Vector3 local = Quaternion::Inverse(original) * hit;
    // Mirrors the turn between the sides of the car: with push 0.2 and local.z 1, a wheel at
    // negative x turns by +6 degrees about its up axis, one at positive x by -6.
    const float side = originalWheelData[k].wheelPosition.x < 0.0f ? local.z : -local.z;
    const Quaternion delta = Quaternion::AngleAxis(side * push * kBendDegreesPerMetre, Vector3::up()) *
                             Quaternion::AngleAxis(local.x * push * kBendDegreesPerMetre, Vector3::forward());
    // Earlier bend relative to the original, followed by the new one; damage adds up this way and
    // can be limited as one angle.
    const Quaternion bend = (Quaternion::Inverse(original) * previous) * delta;
    float angle = 0.0f;
    Vector3 axis;
    bend.ToAngleAxis(angle, axis);
    // Brings the angle into -180 to 180 before the clamp. A bend of 350 degrees is really -10;
    // without this step it would be clamped to +20, in the wrong direction.
    if (angle > 180.0f) angle -= 360.0f;
    angle = platform::Mathf::Clamp(angle, -kMaximumBendDegrees, kMaximumBendDegrees);
    const Quaternion result = original * Quaternion::AngleAxis(angle, axis);
    damaged.wheelRotation = SqrLength(result) > 0.0f ? result.normalized() : Quaternion::identity();
  }
}

// Does nothing in VisualOnly mode. The event is raised only if this call took the wheel from live
// to not live, so a second call for the same wheel raises no second event.
void VEXA_Damage::DetachWheel(VEXA_WheelCollider* wheel) {
  VEXA_CarController* car = CarController();
  if (car == nullptr || !initialized || wheel == nullptr || !wheel->enabled()) return;
  if (wheelDamageMode == WheelDamageMode::VisualOnly) return;
  const bool wasLive = wheel->IsLive();
  wheel->DetachWheel();
  if (wasLive && !wheel->IsLive())
    detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXAWheelDetached(car, wheel); });
}

// Falls back step by step: the stored rotation if usable, then the wheel's present local rotation,
// then identity. An index out of range ends at identity.
Quaternion VEXA_Damage::GetOriginalWheelRotation(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < originalWheelData.size()) {
    const Quaternion stored = originalWheelData[static_cast<std::size_t>(index)].wheelRotation;
    if (SqrLength(stored) > kUnusableRotationSqr) return stored;
  }
  VEXA_CarController* car = CarController();
  if (car != nullptr && index >= 0 && static_cast<std::size_t>(index) < car->AllWheelColliders().size())
    if (const VEXA_WheelCollider* wheel = car->AllWheelColliders()[static_cast<std::size_t>(index)].get())
      return wheel->transform().localRotation();
  return Quaternion::identity();
}

void VEXA_Damage::ApplyWheelPose(int index) {
  VEXA_CarController* car = CarController();
  if (car == nullptr || index < 0) return;
  const std::size_t k = static_cast<std::size_t>(index);
  const std::vector<platform::Ref<VEXA_WheelCollider>>& all = car->AllWheelColliders();
  // A wheel added after the set-up has no stored pose and keeps its own.
  if (k >= all.size() || k >= originalWheelData.size() || k >= damagedWheelData.size()) return;
  VEXA_WheelCollider* wheel = all[k].get();
  if (wheel == nullptr) return;
  const Quaternion original = GetOriginalWheelRotation(index);
  const OriginalWheelPos& damaged = damagedWheelData[k];
  const Quaternion rotation = SqrLength(damaged.wheelRotation) < kUnusableRotationSqr ? original : damaged.wheelRotation;
  // In Mechanical mode the collider itself moves, and the visual offsets are cleared so that the
  // damage is not shown twice. In the other modes the collider stays at its original pose and only
  // the visual offset and rotation carry the damage.
  if (wheelDamageMode == WheelDamageMode::Mechanical) {
    wheel->transform().SetLocalPositionAndRotation(damaged.wheelPosition, rotation);
    wheel->visualDamageOffset = Vector3::zero();
    wheel->visualDamageRotation = Quaternion::identity();
  } else {
    wheel->transform().SetLocalPositionAndRotation(originalWheelData[k].wheelPosition, original);
    wheel->visualDamageOffset = damaged.wheelPosition - originalWheelData[k].wheelPosition;
    // The difference is placed on the left: multiplied onto the original rotation it gives the
    // damaged one again.
    wheel->visualDamageRotation = rotation * Quaternion::Inverse(original);
  }
  // q and -q are the same rotation, hence the absolute value, and rounding above 1 would make acos
  // return NaN. Angles under about 0.16 degrees count as straight. A bend of 10 degrees gives a
  // wobble of 3.5, and the 20 degree limit gives 7.
  const float a = std::min(std::fabs(Quaternion::Dot(original, rotation)), 1.0f);
  wheel->damageWobble = a > 0.999999f ? 0.0f : 2.0f * std::acos(a) * platform::Mathf::Rad2Deg * kWobbleShareOfBend;
}

// Distance between the stored damaged and original positions, whichever damage mode is set; 0 for
// a wheel without stored poses.
float VEXA_Damage::GetWheelDamageOffset(int index) const {
  if (index < 0) return 0.0f;
  const std::size_t k = static_cast<std::size_t>(index);
  if (k >= originalWheelData.size() || k >= damagedWheelData.size()) return 0.0f;
  return (damagedWheelData[k].wheelPosition - originalWheelData[k].wheelPosition).magnitude();
}

// ---------------------------------------------------------------------------
// Panels and lamps

void VEXA_Damage::DamagePart(float impulse) {
  if (CarController() == nullptr || !initialized || parts.empty()) return;
  const float radius = partDamageRadius;
  const float full = partDamageMultiplier * impulse;
  for (const platform::Ref<VEXA_DetachablePart>& ref : parts) {
    VEXA_DetachablePart* part = ref.get();
    if (part == nullptr || !part->gameObject().activeInHierarchy()) continue;
    // Reach is measured to the bounds of the first collider only; a panel without one, or whose
    // first entry is null, is measured from its own position.
    const platform::Collider* first = part->partColliders.empty() ? nullptr : part->partColliders.front().get();
    const Vector3 nearest = first != nullptr ? first->ClosestPointOnBounds(contactPointWorld) : part->transform().position();
    const float sqr = (nearest - contactPointWorld).sqrMagnitude();
    if (sqr <= radius * radius) part->OnCollision(Falloff(full, sqr, radius));
  }
}

// Works like DamagePart, but measures to the lamp's own position, and a lamp exactly at the edge
// of the radius is not hit.
void VEXA_Damage::DamageLight(float impulse) {
  if (CarController() == nullptr || !initialized || lights.empty()) return;
  const float radius = lightDamageRadius;
  const float full = lightDamageMultiplier * impulse;
  for (const platform::Ref<VEXA_Light>& ref : lights) {
    VEXA_Light* lamp = ref.get();
    if (lamp == nullptr || !lamp->gameObject().activeInHierarchy()) continue;
    const float sqr = (lamp->transform().position() - contactPointWorld).sqrMagnitude();
    if (sqr < radius * radius) lamp->OnCollision(Falloff(full, sqr, radius));
  }
}

// ---------------------------------------------------------------------------
// Skinned dents

bool VEXA_Damage::SupportsSkinnedVertexDamage(const platform::SkinnedMeshRenderer* renderer) {
  // The mesh must be readable so that its vertices can be reached, and must have neither bones nor
  // bind poses, so that no skeleton moves the vertices as well.
  if (renderer == nullptr) return false;
  const platform::Mesh* mesh = renderer->sharedMesh();
  return mesh != nullptr && mesh->isReadable() && renderer->bones.empty() && mesh->bindposes().empty();
}

std::vector<platform::Ref<platform::SkinnedMeshRenderer>> VEXA_Damage::CollectSkinnedMeshRenderers() {
  std::vector<platform::Ref<platform::SkinnedMeshRenderer>> result;
  VEXA_CarController* car = CarController();
  if (car == nullptr) return result;
  std::vector<VEXA_WheelCollider*> wheelComponents;
  // Inactive wheels are always included here, so that their models are excluded below even when
  // processInactiveGameobjects lets inactive renderers in.
  car->gameObject().GetComponentsInChildren(wheelComponents, true);
  std::vector<platform::SkinnedMeshRenderer*> found;
  car->gameObject().GetComponentsInChildren(found, processInactiveGameobjects);
  for (platform::SkinnedMeshRenderer* renderer : found) {
    if (!SupportsSkinnedVertexDamage(renderer)) continue;
    const bool onWheel = std::any_of(wheelComponents.begin(), wheelComponents.end(), [renderer](VEXA_WheelCollider* w) {
      return w != nullptr && w->wheelModel && renderer->transform().IsChildOf(*w->wheelModel);
    });
    if (!onWheel) result.emplace_back(renderer);
  }
  return result;
}

void VEXA_Damage::ConfigureSkinnedVertexDamage(
    const std::vector<platform::Ref<platform::SkinnedMeshRenderer>>& renderers) {
  // Tested before anything is released, so a call outside play mode leaves the existing dents
  // alone.
  if (!platform::Application::isPlaying())
    throw std::logic_error("Configure vertex damage only on a runtime vehicle.");
  // Old dents are disposed before new ones are made, since both may concern the same renderer. An
  // empty list therefore simply removes skinned damage.
  for (std::unique_ptr<VEXA_SkinnedVertexDamage>& dent : *skinnedVertexDamage)
    if (dent != nullptr) dent->Dispose();
  skinnedVertexDamage->clear();
  if (renderers.empty()) return;
  std::vector<std::unique_ptr<VEXA_SkinnedVertexDamage>> created;
  std::vector<const platform::SkinnedMeshRenderer*> seen;
  try {
    for (const platform::Ref<platform::SkinnedMeshRenderer>& ref : renderers) {
      platform::SkinnedMeshRenderer* renderer = ref.get();
      if (!SupportsSkinnedVertexDamage(renderer)) continue;
      // A renderer listed twice gets one dent only, so two objects never work on the same mesh
      // renderer.
      if (std::find(seen.begin(), seen.end(), renderer) != seen.end()) continue;
      seen.push_back(renderer);
      created.push_back(std::make_unique<VEXA_SkinnedVertexDamage>(renderer));
    }
  } catch (...) {
    // If one dent cannot be made, those already created are disposed and the exception goes on to
    // the caller. The component is then left with no skinned dents, because the old ones are
    // already gone.
    for (std::unique_ptr<VEXA_SkinnedVertexDamage>& dent : created)
      if (dent != nullptr) dent->Dispose();
    throw;
  }
  *skinnedVertexDamage = std::move(created);
}

}  // namespace QuorvaneGames
