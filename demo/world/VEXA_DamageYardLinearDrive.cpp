/*
 * Pushes a rigidbody back and forth along one axis with a spring-and-damper acceleration that
 * chases a timed profile. Awake fixes the origin and world axis once; FixedUpdate advances the
 * clock, asks TargetAt for the wanted position and speed and pushes the body; LateUpdate only
 * poses the visual rod. CycleSeconds and TargetAt share one clamping helper, so the wrap length
 * and the phase limits agree.
 */
#include "vexa/demo/world/VEXA_DamageYardLinearDrive.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {

struct LinearDriveTimes {
  float wait, extend, hold, retract;
};

// The 0.05 s floors matter because TargetAt divides by the extend and retract times, and they also
// keep the cycle length, the fmod divisor, above zero.
LinearDriveTimes LinearDriveClampedTimes(const VEXA_DamageYardLinearDrive& d) {
  return {std::max(d.waitSeconds, 0.0f), std::max(d.extendSeconds, 0.05f), std::max(d.holdSeconds, 0.0f),
          std::max(d.retractSeconds, 0.05f)};
}

}  // namespace

float VEXA_DamageYardLinearDrive::CycleSeconds() const {
  const LinearDriveTimes t = LinearDriveClampedTimes(*this);
  return t.wait + t.extend + t.hold + t.retract;
}

// With the defaults the cycle is 3.95 s. At 1.7 s, t is 0.2, so the target is 2.05 * 0.2 / 0.4 =
// 1.025 m at 5.125 m/s; at 3.05 s the retraction is half done, which gives 1.025 m again at about
// -1.14 m/s.
VEXA_DamageYardLinearDrive::Target VEXA_DamageYardLinearDrive::TargetAt(float cycleTime) const {
  const LinearDriveTimes times = LinearDriveClampedTimes(*this);
  const float t = std::fmod(std::max(cycleTime, 0.0f), CycleSeconds()) - times.wait;
  const float s = std::max(stroke, 0.01f);
  if (t < 0.0f) return {0.0f, 0.0f};
  if (t < times.extend) return {s * t / times.extend, s / times.extend};
  if (t < times.extend + times.hold) return {s, 0.0f};
  return {s * (1.0f - (t - times.extend - times.hold) / times.retract), -s / times.retract};
}

void VEXA_DamageYardLinearDrive::Awake() {
  body = platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
  if (localAxis.sqrMagnitude() < 0.0001f) {
    platform::Debug::LogError("A damage-yard actuator needs a nonzero local axis.",
                              platform::Ref<const platform::Object>(this));
    SetEnabled(false);
    return;
  }
  // The pose at wake becomes the zero of the stroke, and the axis is frozen in world space, so
  // turning the object later does not turn the stroke.
  if (body != nullptr) openPosition = body->position();
  worldAxis = transform().TransformDirection(localAxis.normalized()).normalized();
}

void VEXA_DamageYardLinearDrive::FixedUpdate() {
  platform::Rigidbody* b = body.get();
  // Returning before the clock update also pauses the cycle while the body is kinematic.
  if (b == nullptr || b->isKinematic()) return;
  const float cycle = CycleSeconds();
  elapsed = std::fmod(elapsed + platform::Time::fixedDeltaTime(), cycle);
  const Target target = TargetAt(elapsed);
  const float x = Vector3::Dot(b->position() - openPosition, worldAxis);
  const float v = Vector3::Dot(b->velocity(), worldAxis);
  // A 0.1 m error at matching speed asks for 14 m/s²; a 1 m error asks for 140 and is cut to 80.
  // The limit must not be negative, since std::clamp needs ordered bounds.
  const float a = std::clamp((target.position - x) * stiffness + (target.speed - v) * damping,
                             -maximumAcceleration, maximumAcceleration);
  b->AddForce(worldAxis * a, platform::ForceMode::Acceleration);
}

void VEXA_DamageYardLinearDrive::LateUpdate() {
  platform::Transform* rod = pistonRod.get();
  const platform::Transform* anchor = rodAnchor.get();
  if (rod == nullptr || anchor == nullptr) return;
  const Vector3 moving = transform().TransformPoint(rodAttachment);
  const Vector3 fixed = anchor->position();
  const Vector3 span = moving - fixed;
  const float distance = span.magnitude();
  // A span this short has no usable direction, so the rod keeps its last pose.
  if (distance < 0.0001f) return;
  rod->SetPositionAndRotation((moving + fixed) * 0.5f, platform::Quaternion::FromToRotation(Vector3::up(), span));
  // The factors fit a cylinder mesh 2 units tall and 1 unit across: a 3 m span gives a height
  // scale of 1.5.
  rod->SetLocalScale({2.0f * rodRadius, distance * 0.5f, 2.0f * rodRadius});
}

}  // namespace QuorvaneGames
