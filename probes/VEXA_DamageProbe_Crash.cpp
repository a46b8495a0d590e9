// The damage probe's crash lane and wall, its launches, and the first judging
// section: one crash, then repair, stored damage and a flat tire through a
// save and a load.

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

// The downward ray starts above the queried point so that a point resting on the ground, or
// slightly below it, still finds the surface beneath.
constexpr float kCrashLaneProbeHeight = 3.0f;     // m above a point the ground ray starts
constexpr float kCrashLaneRayLength = 500.0f;     // m
constexpr float kCrashLaneMidpoint = 6.0f;        // m ahead of the lane start, the middle ground sample
// The wall cube is scaled to 4 m high, so half of it is 2 m. With its centre 1.75 m above the
// ground its lower edge sits 0.25 m below the surface, which leaves no gap under it on slightly
// uneven ground.
constexpr float kCrashWallHalfHeightAbove = 1.75f;  // m from the ground to the wall's centre
constexpr float kCrashSettleSpeed = 0.2f;         // m/s below which a frame is quiet
constexpr int kCrashSettleFrames = 10;            // quiet frames in a row that end the settle
// Measured to the centre of the wall, not its face. The wall is 1 m thick, so on a straight run
// along the lane the holding ends 3.5 m from the near face.
constexpr float kCrashHoldDistance = 4.0f;        // m, horizontal, from the wall's centre where holding ends
constexpr float kCrashStopSpeed = 2.0f;           // m/s at which a launch has stopped
// For this span of 4 s the unscaled deadline works out at 4 x 4 + 5 = 21 s.
constexpr float kCrashLaunchGameSeconds = 4.0f;   // s of game time a launch lasts at most
constexpr int kCrashLaunchTailFrames = 10;

// A wait on game time also ends after 4 x its span + 5 unscaled seconds, so
// a frozen clock cannot hold it forever.
constexpr float CrashUnscaledDeadline(float gameSeconds) { return 4.0f * gameSeconds + 5.0f; }

// Appended to both skip messages. The names must match the checks that are held back when
// crashConnected is false, so a check newly gated on that flag belongs in this list too.
const char* const kCrashSkipTail =
    " \u2014 skipped, not failed: front-zone-drops, rear-zone-intact, deformed-latched, zone-event-fired, "
    "damaged-event-fired, overall-ratio-positive, part-strength-drops (when parts exist), repaired-event-fired, "
    "load-restores-deform";

// Puts the vehicle's body at the pose at rest, its children with it, and
// hands the pose to the physics world at once.
void CrashPlaceBody(VEXA_CarController& vehicle, Vector3 position, platform::Quaternion rotation) {
  vehicle.transform().SetPositionAndRotation(position, rotation);
  // A vehicle without a body is still moved; there is just no motion to clear.
  if (platform::Rigidbody* body = vehicle.Rigid().get()) {
    body->SetVelocity(Vector3::zero());
    body->SetAngularVelocity(Vector3::zero());
  }
  platform::Physics::SyncTransforms();
}

}  // namespace

// ---------------------------------------------------------------------------
// Staging

bool VEXA_DamageProbe::GroundYAt(Vector3 point, float& groundY) {
  // Stays 0 when no ground is found, so callers must test the return value before using the
  // height.
  groundY = 0.0f;
  const platform::Ray ray(point + Vector3::up() * kCrashLaneProbeHeight, Vector3::down());
  // Takes every hit instead of the first, because the first may be the vehicle or the wall, which
  // are filtered out below. Trigger volumes are not ground and are ignored.
  const std::vector<platform::RaycastHit> hits = platform::Physics::RaycastAll(
      ray, kCrashLaneRayLength, ~0, platform::QueryTriggerInteraction::Ignore);
  const VEXA_CarController* vehicle = car.get();
  const platform::GameObject* wallObject = wall.get();
  bool found = false;
  float nearest = 0.0f;
  for (const platform::RaycastHit& hit : hits) {
    const platform::Collider* collider = hit.collider();
    if (collider == nullptr) continue;
    if (vehicle != nullptr && collider->transform().IsChildOf(vehicle->transform())) continue;
    if (wallObject != nullptr && &collider->gameObject() == wallObject) continue;
    // The hits come in no guaranteed order, so the nearest accepted one is tracked by distance.
    if (!found || hit.distance < nearest) {
      nearest = hit.distance;
      groundY = hit.point.y;
      found = true;
    }
  }
  return found;
}

// Accepts a lane at a sideways offset from the vehicle if ground exists at its start, its middle
// sample and the wall position, and the three heights differ by no more than MaxLaneSpan. On
// failure lanePos stays zero.
bool VEXA_DamageProbe::TryPlaceLane(float xOffset, Vector3& lanePos) {
  lanePos = Vector3::zero();
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) return false;
  const Vector3 p = vehicle->transform().position();
  float gCar = 0.0f;
  if (!GroundYAt(p, gCar)) return false;
  const Vector3 s = p + Vector3(xOffset, 0.0f, 0.0f);
  float g0 = 0.0f, g6 = 0.0f, g12 = 0.0f;
  if (!GroundYAt(s, g0) || !GroundYAt(s + Vector3::forward() * kCrashLaneMidpoint, g6) ||
      !GroundYAt(s + Vector3::forward() * WallDistance, g12))
    return false;
  if (std::max({g0, g6, g12}) - std::min({g0, g6, g12}) > MaxLaneSpan) return false;
  // Keeps the vehicle's present height over its ground. With p.y = 1.2, gCar = 0.2 and g0 = 0.5
  // the lane position gets y = 1.5, so the car neither drops nor starts inside the surface.
  lanePos = Vector3(s.x, p.y - gCar + g0, s.z);
  return true;
}

// Where no ground lies under the wall position, the centre falls back to 1 m above the height of
// the lane position.
Vector3 VEXA_DamageProbe::WallAnchor(Vector3 lanePos) {
  const Vector3 q = lanePos + Vector3::forward() * WallDistance;
  float groundY = 0.0f;
  if (GroundYAt(q, groundY)) return {q.x, groundY + kCrashWallHalfHeightAbove, q.z};
  return q + Vector3::up();
}

platform::Coroutine VEXA_DamageProbe::StageCrash() {
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) co_return;
  Vector3 lanePos;
  // The positive side is tried first, and the negative side only if that fails. The result decides
  // later whether CrashRepairSection launches at all.
  crashEnvironmentSupported = TryPlaceLane(LaneXOffset, lanePos) || TryPlaceLane(-LaneXOffset, lanePos);
  // With no usable lane the car and wall are still placed, at the vehicle's own height, so the
  // repair and save checks have a staged scene to run in.
  if (!crashEnvironmentSupported) lanePos = vehicle->transform().position() + Vector3(LaneXOffset, 0.0f, 0.0f);
  // ParkAtLaneStart returns the car to this spot, so staging has to come before any relaunch.
  launchLanePos = lanePos;
  CrashPlaceBody(*vehicle, lanePos, platform::Quaternion::identity());

  platform::GameObject* made = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  made->SetName(WallName);
  made->transform().SetLocalScale({6.0f, 4.0f, 1.0f});
  // Must be set before WallAnchor runs: GroundYAt skips the object held here, and otherwise the
  // new cube itself could be taken for ground.
  wall = made;
  made->transform().SetPositionAndRotation(WallAnchor(lanePos), platform::Quaternion::identity());
  platform::Physics::SyncTransforms();
  co_await SettleAtRest(3.0f);
}

// Waits until the car has been quiet for ten frames in a row, or until bound seconds of unscaled
// time have passed. Unscaled time lets the wait end even if game time stands still. It reports
// nothing, so a caller can't tell which of the two happened.
platform::Coroutine VEXA_DamageProbe::SettleAtRest(float bound) {
  float elapsed = 0.0f;
  int quiet = 0;
  while (elapsed < bound && quiet < kCrashSettleFrames) {
    elapsed += platform::Time::unscaledDeltaTime();
    bool still = false;
    if (VEXA_CarController* vehicle = car.get()) {
      bool grounded = false;
      // One grounded wheel is enough. Speed alone would not do, since a car in the air can also be
      // slow for a moment.
      for (const auto& wheel : vehicle->AllWheelColliders())
        if (const VEXA_WheelCollider* w = wheel.get(); w != nullptr && w->isGrounded) grounded = true;
      const platform::Rigidbody* body = vehicle->Rigid().get();
      still = grounded && body != nullptr && body->velocity().magnitude() < kCrashSettleSpeed;
    }
    // A single moving frame restarts the count, so nine quiet frames followed by a bump count for
    // nothing.
    quiet = still ? quiet + 1 : 0;
    co_await platform::NextFrame{};
  }
}

// Turns the car toward the wall, sets its speed and renews it every frame until the car is close,
// then lets it run into the wall freely. Ends when the car has slowed to the stop speed or either
// time limit is reached.
platform::Coroutine VEXA_DamageProbe::Launch(float speed) {
  VEXA_CarController* vehicle = car.get();
  platform::GameObject* target = wall.get();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (body == nullptr) co_return;
  // A body was found, so vehicle is not null from here on. Height is dropped to keep the launch
  // level even though the wall's centre is higher or lower than the body.
  Vector3 d = target != nullptr ? VEXA_DamageProbeExtensions::WithY(target->transform().position() - body->position(), 0.0f)
                                : Vector3::zero();
  // Without a wall, or directly above or below its centre, there is no direction to normalize; the
  // zero vector then selects the identity rotation and the car launches along its forward axis.
  d = d.magnitude() > 1e-5f ? d.normalized() : Vector3::zero();
  const platform::Quaternion facing =
      d == Vector3::zero() ? platform::Quaternion::identity() : platform::Quaternion::LookRotation(d, Vector3::up());
  vehicle->transform().SetRotation(facing);
  platform::Physics::SyncTransforms();
  const Vector3 launchDirection = vehicle->transform().forward();
  body->SetVelocity(launchDirection * speed);
  body->SetAngularVelocity(Vector3::zero());

  float gameSeconds = 0.0f;
  float realSeconds = 0.0f;
  while (true) {
    // Fetched again on each pass because the car or its body may have gone away while the
    // coroutine was suspended.
    vehicle = car.get();
    body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
    if (body == nullptr || body->velocity().magnitude() <= kCrashStopSpeed) break;
    if (const platform::GameObject* w = wall.get()) {
      const Vector3 gap = VEXA_DamageProbeExtensions::WithY(w->transform().position() - body->position(), 0.0f);
      // Rewrites the whole velocity, so drag and bumps can't slow the approach. Inside the hold
      // distance this stops, otherwise the car would be pushed on into the wall and never register
      // as stopped.
      if (gap.magnitude() > kCrashHoldDistance) body->SetVelocity(launchDirection * speed);
    }
    if (onLaunchFrame) {
      onLaunchFrame();
      if (!enabled()) co_await platform::NextFrame{};  // disabled from the hook: the stop ends it here
    }
    gameSeconds += platform::Time::deltaTime();
    realSeconds += platform::Time::unscaledDeltaTime();
    co_await platform::NextFrame{};
    if (gameSeconds >= kCrashLaunchGameSeconds || realSeconds >= CrashUnscaledDeadline(kCrashLaunchGameSeconds)) break;
  }
  // Leaves some frames after the impact before the caller reads the damage results.
  co_await WaitFrames(kCrashLaunchTailFrames);
}

platform::Coroutine VEXA_DamageProbe::ParkAtLaneStart() {
  if (VEXA_CarController* vehicle = car.get())
    CrashPlaceBody(*vehicle, launchLanePos, platform::Quaternion::identity());
  co_await WaitFrames(3);
  co_await SettleAtRest(3.0f);
}

platform::Coroutine VEXA_DamageProbe::Relaunch(float speed) {
  co_await ParkAtLaneStart();
  co_await Launch(speed);
}

// Keeps the strongest hit on the wall, scaled by ImpulseScale; contacts with anything else are
// ignored. Scaled hits of 0.2, 0.9 and 0.4 leave 0.9.
void VEXA_DamageProbe::OnCarCollision(VEXA_CarController* c, const platform::Collision& col) {
  const platform::GameObject* w = wall.get();
  if (c == nullptr || c != car.get() || w == nullptr || col.gameObject() != w) return;
  crashMaxScaledImpulse = std::max(crashMaxScaledImpulse, col.impulse().magnitude() / ImpulseScale);
}

// ---------------------------------------------------------------------------
// The crash, repair and stored-damage section

platform::Coroutine VEXA_DamageProbe::CrashRepairSection() {
  VEXA_Damage* damage = CarDamage();
  if (damage == nullptr) co_return;
  // Read before the launch, since the front-zone check compares against it.
  const float frontBefore = damage->GetZoneHealth(VEXA_DamageZone::Front);
  crashMaxScaledImpulse = 0.0f;
  if (crashEnvironmentSupported) {
    // The peak impulse is cleared just before this, so an earlier contact with the wall can't
    // qualify this crash.
    co_await Launch(CrashSpeed);
    RecordCrashChecks(frontBefore);
  } else {
    crashConnected = false;
    Check("crash-section-skipped", true,
          "no usable crash lane (no consistent ground for a " + platform::FormatFloat(WallDistance) +
              " m runway at +/-" + platform::FormatFloat(LaneXOffset) + " m of the vehicle)" + kCrashSkipTail);
  }
  // Runs after crashConnected has been settled on either branch above, because it relies on that
  // flag.
  RecordPartChecks();

  // The damage component is looked up again after each wait, as an older pointer may no longer be
  // valid.
  if ((damage = CarDamage()) == nullptr) co_return;
  const float savedFront = damage->GetZoneHealth(VEXA_DamageZone::Front);
  // The save must come before the repair: it stores the crashed state that Load later has to bring
  // back over the repaired one.
  SaveCarDamage();
  damage->repairNow = true;
  co_await WaitForRepair(5);
  RecordRepairChecks();

  if ((damage = CarDamage()) == nullptr) co_return;
  damage->Load();
  co_await WaitFrames(5);
  RecordLoadChecks(savedFront);

  VEXA_CarController* vehicle = car.get();
  if ((damage = CarDamage()) == nullptr || vehicle == nullptr) co_return;
  const auto& wheels = vehicle->AllWheelColliders();
  // One wheel stands for all. A vehicle with no wheels leaves this empty, and the deflation check
  // then fails.
  platform::Ref<VEXA_WheelCollider> wheel = wheels.empty() ? platform::Ref<VEXA_WheelCollider>() : wheels.front();
  if (VEXA_WheelCollider* first = wheel.get()) first->Deflate();
  SaveCarDamage();
  // Inflating after the save makes the check meaningful: a wheel found flat afterwards can only
  // owe that to the load, not to the earlier Deflate.
  if (VEXA_WheelCollider* first = wheel.get()) first->Inflate();
  damage->Load();
  co_await WaitFrames(3);
  RecordDeflationCheck(wheel.get());
}

void VEXA_DamageProbe::RecordCrashChecks(float frontBefore) {
  // Decides whether the crash counts. The part, repair and load checks read this flag later, so
  // this method has to run before them.
  crashConnected = crashMaxScaledImpulse >= ProcessingFloor;
  if (!crashConnected) {
    Check("crash-section-skipped", true,
          "the wall crash never delivered a qualifying impulse (max scaled impulse " +
              platform::Format(crashMaxScaledImpulse, "F3") + " vs the 0.5 processing floor)" + kCrashSkipTail);
    return;
  }
  const VEXA_Damage* damage = CarDamage();
  // A missing damage component reads as full health and not deformed, so the deformed check below
  // short-circuits before it dereferences the pointer.
  const float front = damage != nullptr ? damage->GetZoneHealth(VEXA_DamageZone::Front) : 1.0f;
  const float rear = damage != nullptr ? damage->GetZoneHealth(VEXA_DamageZone::Rear) : 1.0f;
  const bool deformed = damage != nullptr && damage->deformed;
  const float overall = damage != nullptr ? damage->GetOverallDamageRatio() : 0.0f;
  Check("front-zone-drops", front < frontBefore, "front=" + platform::FormatFloat(front));
  Check("rear-zone-intact", platform::Mathf::Approximately(1.0f, rear), "rear=" + platform::FormatFloat(rear));
  Check("deformed-latched", deformed && !damage->repaired, "deformed=" + platform::FormatBool(deformed));
  Check("zone-event-fired", zoneEvents > 0, "zoneEvents=" + std::to_string(zoneEvents));
  Check("damaged-event-fired", damagedEvents > 0, "damagedEvents=" + std::to_string(damagedEvents));
  Check("overall-ratio-positive", overall > 0.0f, "overall=" + platform::FormatFloat(overall));
}

void VEXA_DamageProbe::RecordPartChecks() {
  const VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr || !crashConnected) return;
  std::vector<VEXA_DetachablePart*> panels;
  vehicle->GetComponentsInChildren(panels, true);
  // No panels means no check is recorded, neither passed nor failed.
  if (panels.empty()) return;
  bool weakened = false;
  // One panel below 100 is enough; the others may be untouched.
  for (const VEXA_DetachablePart* panel : panels) weakened = weakened || panel->strength < 100.0f;
  Check("part-strength-drops", weakened, "parts=" + std::to_string(panels.size()));
}

void VEXA_DamageProbe::RecordRepairChecks() {
  const VEXA_Damage* damage = CarDamage();
  const bool repaired = damage != nullptr && damage->repaired;
  // Here a missing component reads as 0, so the check fails instead of passing on a default of
  // full health.
  const float front = damage != nullptr ? damage->GetZoneHealth(VEXA_DamageZone::Front) : 0.0f;
  Check("repair-restores", repaired && platform::Mathf::Approximately(1.0f, front),
        "repaired=" + platform::FormatBool(repaired) + " front=" + platform::FormatFloat(front));
  if (crashConnected)
    Check("repaired-event-fired", repairedEvents > 0, "repairedEvents=" + std::to_string(repairedEvents));
}

void VEXA_DamageProbe::RecordLoadChecks(float savedFront) {
  const VEXA_Damage* damage = CarDamage();
  const float front = damage != nullptr ? damage->GetZoneHealth(VEXA_DamageZone::Front) : 0.0f;
  // The tolerance absorbs small rounding in the stored value: a saved 0.600 passes with 0.605 but
  // not with 0.620.
  Check("load-restores-zones", std::fabs(front - savedFront) < 0.01f,
        "front=" + platform::FormatFloat(front) + " saved=" + platform::FormatFloat(savedFront));
  if (crashConnected) {
    const bool deformed = damage != nullptr && damage->deformed;
    Check("load-restores-deform", deformed, "deformed=" + platform::FormatBool(deformed));
  }
}

void VEXA_DamageProbe::RecordDeflationCheck(VEXA_WheelCollider* wheel) {
  const bool deflated = wheel != nullptr && wheel->deflated;
  Check("deflation-persists", deflated, "deflated=" + platform::FormatBool(deflated));
}

}  // namespace QuorvaneGames
