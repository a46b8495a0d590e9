/*
 * Flies a rigid body from six commands: throttle, brakes, pitch, roll, yaw and flaps. Each physics
 * step derives the airflow from the body's velocity relative to the wind, applies lift, drag, side
 * force and thrust, adds control torque, then sets the wheels and the engine speed. Each frame's
 * late update only moves the visible parts, using the commands, wheel states and engine speed.
 * Rest rotations are captured on waking, so the part lists must be filled before then.
 */
#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"

#include <cmath>
#include <algorithm>
#include <cstddef>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames::Aircraft {

using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;

namespace {

// The local rotations of `parts` (identity for a missing one).
void AircraftStoreRest(const std::vector<platform::Ref<platform::Transform>>& parts, std::vector<Quaternion>& rest) {
  rest.assign(parts.size(), Quaternion::identity());
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (parts[i]) rest[i] = parts[i]->localRotation();
}

// Turns each present part by its rest rotation × `angle` degrees about `axis`
// (the first part's angle times `firstSign`).
void AircraftHinge(const std::vector<platform::Ref<platform::Transform>>& parts, const std::vector<Quaternion>& rest,
                   Vector3 axis, float angle, float firstSign) {
  for (std::size_t i = 0; i < parts.size() && i < rest.size(); ++i) {
    if (!parts[i]) continue;
    const float a = i == 0 ? angle * firstSign : angle;
    // The angle is always applied to the stored rest rotation, not to the current one, so repeated
    // calls do not add up.
    parts[i]->SetLocalRotation(rest[i] * Quaternion::AngleAxis(a, axis));
  }
}

}  // namespace

float QVG_AircraftPhysics::Height() const { return body_ ? body_->position().y : 0.0f; }

QVG_Airflow QVG_AircraftPhysics::Aerodynamics(const Vector3& airVelocity, const Quaternion& rotation) const {
  QVG_Airflow out;
  const Vector3 local = Quaternion::Inverse(rotation) * airVelocity;
  out.airspeed = airVelocity.magnitude();
  // Sinking relative to the nose gives a positive angle: a local velocity of (0, -5, 50) yields
  // about 5.7 degrees. The floor of 0.1 on forward speed keeps the result within ±90 degrees at
  // rest or when moving backwards.
  out.angleOfAttack = std::atan2(-local.y, std::fmax(local.z, 0.1f)) * Mathf::Rad2Deg;
  const float excess = std::fmax(std::fabs(out.angleOfAttack) - stallAngle, 0.0f);
  // Past the stall, lift fades over 20 degrees to 18 percent of its value: 10 degrees beyond gives
  // 1 - 0.82 × 0.5 = 0.59.
  const float cut = 1.0f - 0.82f * std::fmin(excess / 20.0f, 1.0f);
  out.liftCoefficient =
      Mathf::Clamp((0.32f + 5.0f * out.angleOfAttack * Mathf::Deg2Rad + 0.65f * flaps) * cut, -1.5f, 1.9f);
  const float q = 0.5f * airDensity * out.airspeed * out.airspeed;
  // Lift fades in with forward speed, half at 4 m/s and full from 8, and is zero when moving
  // backwards.
  out.lift = Mathf::Clamp01(local.z * 0.125f) * out.liftCoefficient * q * wingArea;

  const Vector3 flow = out.airspeed > 0.00001f ? airVelocity / out.airspeed : Vector3::zero();
  const Vector3 up = rotation * Vector3::up();
  // Removing the part of up that lies along the flow keeps lift at right angles to the motion, so
  // slowing the aircraft is left to drag.
  Vector3 liftDirection = up - flow * Vector3::Dot(up, flow);
  const float length = liftDirection.magnitude();
  liftDirection = length > 0.00001f ? liftDirection / length : Vector3::zero();
  out.liftForce = liftDirection * out.lift;

  const float cl = out.liftCoefficient;
  out.dragCoefficient = 0.005f * excess + 0.055f * cl * cl + 0.035f + 0.065f * flaps;
  out.dragForce = -flow * (out.dragCoefficient * q * wingArea);
  out.sideForce = (rotation * Vector3::right()) * (local.x * out.airspeed * -2.8f);
  out.thrust = (rotation * Vector3::forward()) *
               (maximumThrust * Mathf::Clamp01(throttle) * Mathf::Clamp01(1.0f - out.airspeed / 105.0f));
  return out;
}

Vector3 QVG_AircraftPhysics::ControlAcceleration(float airspeed, const Vector3& w) const {
  // Control grows with the square of airspeed: none at rest, 1 at 25 m/s, capped at 2.2 from about
  // 37. The damping is scaled alike, so full pitch settles at 1.8 / 2.5 = 0.72 rad/s whatever the
  // speed, if nothing else turns the body.
  const float authority = std::fmin(airspeed * airspeed / 625.0f, 2.2f);
  return {authority * (-1.8f * pitch - 2.5f * w.x), authority * (0.85f * yaw - 2.0f * w.y),
          authority * (-2.2f * roll - 3.0f * w.z)};
}

float QVG_AircraftPhysics::NoseWheelSteer(float airspeed) const {
  // Full yaw steers 28 degrees at rest, 17.5 at 12.5 m/s and 7 from 25 m/s up, so the nose wheel
  // turns less sharply at speed.
  return yaw * (28.0f - 21.0f * Mathf::Clamp01(airspeed / 25.0f));
}

void QVG_AircraftPhysics::Awake() {
  platform::Rigidbody* body = GetComponent<platform::Rigidbody>();
  if (body == nullptr) body = gameObject().AddComponent<platform::Rigidbody>();
  body_ = platform::Ref<platform::Rigidbody>(body);
  body->SetMaxAngularVelocity(kMaxAngularSpeed);
  AircraftStoreRest(wheelVisuals, wheelRest_);
  AircraftStoreRest(ailerons, aileronRest_);
  AircraftStoreRest(elevators, elevatorRest_);
  AircraftStoreRest(flapSurfaces, flapRest_);
  rudderRest_ = rudder ? rudder->localRotation() : Quaternion::identity();
  propellerRest_ = propeller ? propeller->localRotation() : Quaternion::identity();
  wheelAngles_.assign(wheelVisuals.size(), 0.0f);
}

void QVG_AircraftPhysics::FixedUpdate() {
  platform::Rigidbody* body = body_.get();
  if (body == nullptr) return;
  const Quaternion rotation = body->rotation();
  const QVG_Airflow air = Aerodynamics(body->velocity() - wind, rotation);
  airspeed_ = air.airspeed;
  angleOfAttack_ = air.angleOfAttack;
  liftNewtons_ = air.lift;
  body->AddForce(air.liftForce);
  body->AddForce(air.dragForce);
  body->AddForce(air.sideForce);
  body->AddForce(air.thrust);

  const Vector3 localSpin = Quaternion::Inverse(rotation) * body->angularVelocity();
  // Applied as an acceleration, so the response does not depend on the body's inertia.
  body->AddRelativeTorque(ControlAcceleration(airspeed_, localSpin), platform::ForceMode::Acceleration);

  // Runs after airspeed_ is refreshed, because the nose wheel's steering reads it.
  StepWheels();
  // The engine speed trails the throttle at a limited rate, whereas thrust follows the throttle at
  // once.
  const float target = kIdleRpm + kRpmPerThrottle * Mathf::Clamp01(throttle);
  engineRpm_ = Mathf::MoveTowards(engineRpm_, target, kRpmRate * platform::Time::fixedDeltaTime());
}

void QVG_AircraftPhysics::StepWheels() {
  int grounded = 0;
  const float brake = Mathf::Clamp01(brakes);
  // Drive torque needs the throttle above 0.1 and the brakes below 0.1, so the wheels are not
  // driven against their brakes.
  const float motor = brakes < 0.1f && throttle > 0.1f ? kCreepTorque : 0.0f;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    platform::WheelCollider* wheel = wheels[i].get();
    if (wheel == nullptr) continue;
    if (wheel->isGrounded()) ++grounded;
    wheel->SetBrakeTorque((i < 2 ? kMainBrakeTorque : kNoseBrakeTorque) * brake);
    wheel->SetSteerAngle(i == 2 ? NoseWheelSteer(airspeed_) : 0.0f);
    wheel->SetMotorTorque(motor);
  }
  groundedWheels_ = grounded;
}

void QVG_AircraftPhysics::LateUpdate() {
  const float dt = platform::Time::deltaTime();
  // One RPM is 360 / 60 = 6 degrees a second; wrapping keeps the angle small and precise over a
  // long run.
  propellerAngle_ = Mathf::Repeat(propellerAngle_ + engineRpm_ * 6.0f * dt, 360.0f);
  if (propeller) propeller->SetLocalRotation(propellerRest_ * Quaternion::AngleAxis(propellerAngle_, Vector3::forward()));

  const std::size_t count = std::min(wheelVisuals.size(), wheels.size());
  for (std::size_t i = 0; i < count && i < wheelAngles_.size(); ++i) {
    platform::Transform* visual = wheelVisuals[i].get();
    platform::WheelCollider* wheel = wheels[i].get();
    if (visual == nullptr || wheel == nullptr) continue;
    Vector3 position;
    Quaternion pose;
    wheel->GetWorldPose(position, pose);
    visual->SetPosition(position);
    wheelAngles_[i] = Mathf::Repeat(wheelAngles_[i] + wheel->rpm() * 6.0f * dt, 360.0f);
    // Read from right to left: rest pose, then spin about the axle, then steering, so the axle
    // itself turns with the steering angle.
    visual->SetLocalRotation(Quaternion::AngleAxis(wheel->steerAngle(), Vector3::up()) *
                             Quaternion::AngleAxis(wheelAngles_[i], Vector3::right()) * wheelRest_[i]);
  }
  AnimateSurfaces();
}

void QVG_AircraftPhysics::AnimateSurfaces() {
  // A positive roll turns the left aileron by -18 degrees and the right by +18 at full command, so
  // they move in opposite directions.
  AircraftHinge(ailerons, aileronRest_, Vector3::right(), roll * 18.0f, -1.0f);
  AircraftHinge(elevators, elevatorRest_, Vector3::right(), pitch * 22.0f, 1.0f);
  if (rudder) rudder->SetLocalRotation(rudderRest_ * Quaternion::AngleAxis(yaw * -23.0f, Vector3::up()));
  AircraftHinge(flapSurfaces, flapRest_, Vector3::right(), flaps * -30.0f, 1.0f);
}

}  // namespace QuorvaneGames::Aircraft
