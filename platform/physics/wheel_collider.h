#pragma once
// WheelCollider: the host's own raycast wheel, as data for now (its
// simulation comes later). It has no shape in the physics world, is never hit
// by queries and touches nothing. Code that gathers colliders skips it with
// IsWheelCollider().

#include "platform/math/vector3.h"
#include "platform/physics/collider.h"

namespace platform {

// Suspension spring of a wheel.
struct JointSpring {
  float spring = 35000.0f;        // N/m
  float damper = 4500.0f;         // N·s/m
  float targetPosition = 0.5f;    // rest point along the travel, 0 (fully extended) .. 1 (compressed)
};

// Tire friction curve: rises from (0, 0) to the extremum, falls to the
// asymptote, then stays flat; scaled by stiffness.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;      // slip at the peak
  float extremumValue = 1.0f;     // force factor at the peak
  float asymptoteSlip = 0.8f;     // slip where the curve flattens
  float asymptoteValue = 0.5f;    // force factor beyond it
  float stiffness = 1.0f;         // multiplier, >= 0

  static WheelFrictionCurve Forward() { return {}; }
  static WheelFrictionCurve Sideways() { return {0.2f, 1.0f, 0.5f, 0.75f, 1.0f}; }
};

class WheelCollider final : public Collider {
  PLATFORM_TYPE(WheelCollider, Collider, "platform.WheelCollider", 0)

 public:
  WheelCollider() = default;
  WheelCollider(const WheelCollider&) = default;

  bool hasShape() const override { return false; }

  Vector3 center() const { return center_; }                   // local, m
  void SetCenter(const Vector3& c) { center_ = c; }
  float radius() const { return radius_; }                     // m, >= 0
  void SetRadius(float r) { radius_ = r < 0.0f ? 0.0f : r; }
  float mass() const { return mass_; }                         // kg, > 0
  void SetMass(float m) { mass_ = m < 0.0001f ? 0.0001f : m; }
  float suspensionDistance() const { return suspensionDistance_; }  // m of travel, >= 0
  void SetSuspensionDistance(float d) { suspensionDistance_ = d < 0.0f ? 0.0f : d; }
  JointSpring suspensionSpring() const { return suspensionSpring_; }
  void SetSuspensionSpring(const JointSpring& s) { suspensionSpring_ = s; }
  // Where the wheel's forces act, m below the suspension's rest point.
  float forceAppPointDistance() const { return forceAppPointDistance_; }
  void SetForceAppPointDistance(float d) { forceAppPointDistance_ = d; }
  float wheelDampingRate() const { return wheelDampingRate_; }  // N·m·s/rad, >= 0
  void SetWheelDampingRate(float r) { wheelDampingRate_ = r < 0.0f ? 0.0f : r; }
  float steerAngle() const { return steerAngle_; }              // degrees about the local up axis
  void SetSteerAngle(float degrees) { steerAngle_ = degrees; }
  float motorTorque() const { return motorTorque_; }            // N·m, signed
  void SetMotorTorque(float t) { motorTorque_ = t; }
  float brakeTorque() const { return brakeTorque_; }            // N·m, >= 0
  void SetBrakeTorque(float t) { brakeTorque_ = t < 0.0f ? 0.0f : t; }
  WheelFrictionCurve forwardFriction() const { return forwardFriction_; }
  void SetForwardFriction(const WheelFrictionCurve& c) { forwardFriction_ = c; }
  WheelFrictionCurve sidewaysFriction() const { return sidewaysFriction_; }
  void SetSidewaysFriction(const WheelFrictionCurve& c) { sidewaysFriction_ = c; }

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float mass_ = 20.0f;
  float suspensionDistance_ = 0.3f;
  JointSpring suspensionSpring_;
  float forceAppPointDistance_ = 0.0f;
  float wheelDampingRate_ = 0.25f;
  float steerAngle_ = 0.0f;
  float motorTorque_ = 0.0f;
  float brakeTorque_ = 0.0f;
  WheelFrictionCurve forwardFriction_ = WheelFrictionCurve::Forward();
  WheelFrictionCurve sidewaysFriction_ = WheelFrictionCurve::Sideways();
};

// True for a WheelCollider (of any kind derived from it).
bool IsWheelCollider(const Component* component);

}  // namespace platform
