#pragma once
// WheelCollider: the host's own ray-cast wheel on the nearest Rigidbody of its
// object or a parent. It has no shape in the physics world, is never hit by
// queries and touches nothing; code that gathers colliders skips it with
// IsWheelCollider().
//
// Geometry: `center` (in the wheel object's local frame) is the wheel's
// centre with the suspension fully compressed; the suspension extends along
// the object's down axis by up to suspensionDistance. Each fixed step a ray
// from the centre down to suspensionDistance + radius finds the ground
// (colliders of other bodies and static ones the wheel object's layer
// collides with; no triggers).
//
// Suspension: compression c runs from 0 (fully extended) to
// suspensionDistance; the spring pushes with
//   sprungMass * |g| + spring * (c - targetPosition * suspensionDistance) + damper * dc/dt
// (never pulling), so a car rests with every wheel at its target. The sprung
// masses share the body's mass among its wheels so that they balance about
// its centre of mass. Spring and damper are held to what the step integrates
// stably for the wheel's sprung mass.
//
// Tire: the wheel spins with its own inertia (mass * radius² / 2) under motor
// torque, brake torque, wheelDampingRate and the road. Forward slip is the
// slip ratio (wheel surface speed - road speed) / |road speed|, sideways slip
// the slip angle atan(sideways speed / |forward speed|) in radians (positive
// when the contact slides to the wheel's right); both use 0.5 m/s in place of
// slower forward speeds. The forward and sideways friction curves give the
// grip at those slips, times the suspension force, within a friction ellipse
// of the two peaks; below walking pace the grip rises to the peak, so a
// braked car holds on a slope. No step's tire force is more than the one that
// stops the contact sliding within the step, so slow wheels do not jitter.
// ConfigureVehicleSubsteps splits the wheel's spin and tire over substeps.
//
// Forces act on the body at the wheel's base (forceAppPointDistance above
// it), the opposite ones on a dynamic body under the wheel. Motor and brake
// torque, steer angle and the sleeping body: a wheel with motor torque wakes
// its body.

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

namespace detail {
struct WheelRec;
class WheelSet;
}  // namespace detail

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

  // The force factor at |slip| (stiffness included).
  float Evaluate(float slip) const;
};

// The ground contact of a wheel in the last step.
struct WheelHit {
  Vector3 point;             // world contact point, m
  Vector3 normal;            // unit ground normal
  Vector3 forwardDir;        // unit rolling direction along the ground
  Vector3 sidewaysDir;       // unit direction to the wheel's right along the ground
  float force = 0.0f;        // suspension force, N, >= 0
  float forwardSlip = 0.0f;  // slip ratio, signed (positive: spinning faster than the road)
  float sidewaysSlip = 0.0f; // slip angle, rad, signed (positive: sliding to the right)

  // The collider under the wheel, or nullptr (also once it is freed).
  Collider* collider() const { return collider_.get(); }
  Ref<Collider> collider_;
};

class WheelCollider final : public Collider {
  PLATFORM_TYPE(WheelCollider, Collider, "platform.WheelCollider", 0)

 public:
  WheelCollider() = default;
  WheelCollider(const WheelCollider&) = default;
  ~WheelCollider() override;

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
  // Where the wheel's forces act, m above the wheel's base.
  float forceAppPointDistance() const { return forceAppPointDistance_; }
  void SetForceAppPointDistance(float d) { forceAppPointDistance_ = d; }
  float wheelDampingRate() const { return wheelDampingRate_; }  // N·m·s/rad, >= 0
  void SetWheelDampingRate(float r) { wheelDampingRate_ = r < 0.0f ? 0.0f : r; }
  float steerAngle() const { return steerAngle_; }              // degrees about the local up axis, positive to the right
  void SetSteerAngle(float degrees) { steerAngle_ = degrees; }
  float motorTorque() const { return motorTorque_; }            // N·m, signed (positive drives forward)
  void SetMotorTorque(float t);
  float brakeTorque() const { return brakeTorque_; }            // N·m, >= 0
  void SetBrakeTorque(float t) { brakeTorque_ = t < 0.0f ? 0.0f : t; }
  WheelFrictionCurve forwardFriction() const { return forwardFriction_; }
  void SetForwardFriction(const WheelFrictionCurve& c) { forwardFriction_ = c; }
  WheelFrictionCurve sidewaysFriction() const { return sidewaysFriction_; }
  void SetSidewaysFriction(const WheelFrictionCurve& c) { sidewaysFriction_ = c; }

  // Simulated state after the last step.
  bool isGrounded() const;
  float rpm() const;         // wheel spin, revolutions per minute, signed
  float sprungMass() const;  // kg the suspension carries
  // The wheel's centre at its current compression and its rotation (steer,
  // then spin about its axle).
  void GetWorldPose(Vector3& position, Quaternion& rotation) const;
  // The last ground contact; false (hit untouched) while airborne.
  bool GetGroundHit(WheelHit& hit) const;
  // Asks the memory for the simulated state the readers above use (a
  // behaviour's prefetch hook, ahead of its turn); changes nothing.
  void PrefetchSimulated() const noexcept;

  // Substeps of the spin and tire for every wheel on this wheel's body:
  // `stepsBelowThreshold` while the body is slower than speedThreshold (m/s),
  // else `stepsAboveThreshold` (each at least 1).
  void ConfigureVehicleSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);
  // The substep set-up in force for this wheel.
  float substepSpeedThreshold() const { return substepThreshold_; }
  int substepsBelowThreshold() const { return substepsBelow_; }
  int substepsAboveThreshold() const { return substepsAbove_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::WheelSet;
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
  float substepThreshold_ = 5.0f;  // m/s
  int substepsBelow_ = 4;
  int substepsAbove_ = 2;
  Transient<detail::WheelRec*> rec_;
};

// True for a WheelCollider (of any kind derived from it).
bool IsWheelCollider(const Component* component);

}  // namespace platform
