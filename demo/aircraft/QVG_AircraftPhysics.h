#pragma once
// QVG_AircraftPhysics: the flight model of the demo's small propeller
// aircraft. It sits on the aircraft's rigid body, reads five pilot commands
// (throttle, pitch, roll, yaw, flaps) and a brake command, and every physics
// step turns them into lift, drag, side force, thrust and control torques on
// the body and into the brake, steering and motor settings of the host's
// wheel colliders (its landing gear). Once per frame, after the frame's other
// work, it animates the propeller, the wheels and the control surfaces.
//
// The aircraft stands alone: it uses no toolkit type and nothing else calls it.

#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
class WheelCollider;
}  // namespace platform

namespace QuorvaneGames::Aircraft {

// The aerodynamic result of one airflow, in world axes (forces in N).
struct QVG_Airflow {
  float airspeed = 0.0f;          // m/s, relative to the air
  float angleOfAttack = 0.0f;     // degrees
  float liftCoefficient = 0.0f;   // after the stall cut and the clamp
  float dragCoefficient = 0.0f;   // per unit of q × wing area
  float lift = 0.0f;              // N, signed
  platform::Vector3 liftForce;
  platform::Vector3 dragForce;
  platform::Vector3 sideForce;
  platform::Vector3 thrust;
};

class QVG_AircraftPhysics : public platform::Behaviour {
  PLATFORM_TYPE(QVG_AircraftPhysics, platform::Behaviour, "QuorvaneGames.Aircraft.QVG_AircraftPhysics", 0)

 public:
  QVG_AircraftPhysics() = default;
  QVG_AircraftPhysics(const QVG_AircraftPhysics&) = default;

  float wingArea = 17.0f;         // m²
  float maximumThrust = 3600.0f;  // N, static
  float airDensity = 1.225f;      // kg/m³
  float stallAngle = 17.0f;       // degrees
  platform::Vector3 wind;         // world wind velocity, m/s
  platform::Ref<platform::Transform> propeller;  // spins about its local forward axis
  std::vector<platform::Ref<platform::WheelCollider>> wheels;  // left main, right main, nose
  std::vector<platform::Ref<platform::Transform>> wheelVisuals;  // in the same order
  std::vector<platform::Ref<platform::Transform>> ailerons;      // left, right
  std::vector<platform::Ref<platform::Transform>> elevators;     // left, right
  platform::Ref<platform::Transform> rudder;
  std::vector<platform::Ref<platform::Transform>> flapSurfaces;  // left, right

  // The pilot's commands, written by the autopilot before this step.
  float throttle = 0.0f;  // 0..1
  float pitch = 0.0f;     // -1..1, positive pulls the nose up
  float roll = 0.0f;      // -1..1, positive banks right
  float yaw = 0.0f;       // -1..1, positive yaws right
  float flaps = 0.0f;     // 0..1
  float brakes = 1.0f;    // 0..1, main-wheel braking

  platform::Rigidbody* Body() const { return body_.get(); }
  float Airspeed() const { return airspeed_; }
  float AngleOfAttack() const { return angleOfAttack_; }
  float LiftNewtons() const { return liftNewtons_; }
  bool Grounded() const { return groundedWheels_ > 0; }
  int GroundedWheels() const { return groundedWheels_; }
  float EngineRpm() const { return engineRpm_; }
  // The body's world height (y), m; 0 without a body.
  float Height() const;
  float propellerAngle() const { return propellerAngle_; }

  // Lift, drag, side force and thrust for `airVelocity` (world, the body's
  // velocity less the wind) on an aircraft turned by `rotation`, with the
  // current flaps and throttle.
  QVG_Airflow Aerodynamics(const platform::Vector3& airVelocity, const platform::Quaternion& rotation) const;
  // The control torque in local axes, an angular acceleration (rad/s²), for
  // `localAngularVelocity` at `airspeed`.
  platform::Vector3 ControlAcceleration(float airspeed, const platform::Vector3& localAngularVelocity) const;
  // The nose wheel's steering angle, degrees, for the yaw command at `airspeed`.
  float NoseWheelSteer(float airspeed) const;

  static constexpr float kMaxAngularSpeed = 3.0f;      // rad/s
  static constexpr float kIdleRpm = 650.0f;
  static constexpr float kRpmPerThrottle = 1750.0f;
  static constexpr float kRpmRate = 900.0f;            // RPM per second
  static constexpr float kMainBrakeTorque = 1150.0f;   // N·m
  static constexpr float kNoseBrakeTorque = 150.0f;    // N·m
  static constexpr float kCreepTorque = 0.01f;         // N·m, keeps released wheels awake

  // The physics step and the per-frame visuals (public so that a test can
  // run one on its own).
  void FixedUpdate() override;
  void LateUpdate() override;

 protected:
  void Awake() override;

 private:
  void StepWheels();
  void AnimateSurfaces();

  platform::Ref<platform::Rigidbody> body_;
  float airspeed_ = 0.0f;
  float angleOfAttack_ = 0.0f;
  float liftNewtons_ = 0.0f;
  int groundedWheels_ = 0;
  float engineRpm_ = 0.0f;
  std::vector<platform::Quaternion> wheelRest_, aileronRest_, elevatorRest_, flapRest_;
  platform::Quaternion rudderRest_ = platform::Quaternion::identity();
  platform::Quaternion propellerRest_ = platform::Quaternion::identity();
  float propellerAngle_ = 0.0f;
  std::vector<float> wheelAngles_;
};

}  // namespace QuorvaneGames::Aircraft
