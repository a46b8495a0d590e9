#pragma once
// VEXA_Axle: one axle line with its left and right wheel. Once per frame it
// copies the driver's requests from the vehicle; once per physics step it
// slews the steering angle, works out brake and handbrake torques and sends
// motor, steering, brake and handbrake requests to its two wheels.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_WheelCollider;

class VEXA_Axle : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Axle, VEXA_Component, "QuorvaneGames.VEXA_Axle", -2)

 public:
  // Its physics step reads and writes only its own vehicle: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Axle> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_Axle() = default;
  VEXA_Axle(const VEXA_Axle&) = default;

  platform::Ref<platform::GameObject> leftWheelModel;    // the visible left wheel model
  platform::Ref<platform::GameObject> rightWheelModel;   // the visible right wheel model
  platform::Ref<VEXA_WheelCollider> leftWheelCollider;   // the left wheel
  platform::Ref<VEXA_WheelCollider> rightWheelCollider;  // the right wheel
  float antirollForce = 500.0f;  // >= 0, anti-roll stiffness of this axle (read by the wheel solver)
  bool isPower = false;          // a differential drives this axle (set by the differential)
  bool isSteer = false;          // the wheels steer
  bool isBrake = false;          // the brake acts on the wheels
  bool isHandbrake = false;      // the handbrake acts on the wheels

  float powerMultiplier = 1.0f;      // -1..1, share of drive torque reaching the wheels (negative reverses)
  float steerMultiplier = 1.0f;      // -1..1, scale of the steering angle (negative steers the other way)
  float brakeMultiplier = 1.0f;      // 0..1, scale of brake torque
  float handbrakeMultiplier = 1.0f;  // 0..1, handbrake torque as a share of maxBrakeTorque

  float throttleInput = 0.0f;   // 0..1, driver requests copied from the vehicle each frame
  float brakeInput = 0.0f;      // 0..1
  float steerInput = 0.0f;      // -1..1
  float handbrakeInput = 0.0f;  // 0..1

  float steerAngle = 0.0f;       // degrees, current steering angle of the axle
  float steerSpeed = 1.0f;       // 0.01..5, steering slew speed (1 = 150 degrees per second)
  bool isGrounded = false;       // at least one live wheel touches the ground
  float maxBrakeTorque = 5000.0f;  // N·m >= 0, total brake torque of the axle at full brake
  float maxSteerAngle = 40.0f;     // degrees 0..50, steering angle at full steering input
  float tractionHelpedSidewaysStiffness = 1.0f;  // sideways grip factor of the wheels, written by the traction helper

  float producedMotorTorqueNM_Left = 0.0f;   // N·m, left wheel motor torque after powerMultiplier
  float producedMotorTorqueNM_Right = 0.0f;  // N·m, right wheel motor torque after powerMultiplier
  float producedBrakeTorqueNM = 0.0f;        // N·m >= 0, total brake torque of the axle
  float producedHandbrakeTorqueNM = 0.0f;    // N·m >= 0, total handbrake torque of the axle
  bool motorInputPending = false;            // a differential handed torque since the last step

  // Called by the differential: the two wheel torques (N·m) for the coming step.
  void ReceiveOutput(float left, float right);

  // Inputs, steering angle and produced torques back to 0, grip factor 1,
  // nothing pending (on enable and disable).
  void Reload();

  // Authoring: replaces every wheel under the axle by two new child wheels
  // "WheelCollider_L" and "WheelCollider_R" assigned as left and right wheel.
  void Reset();

 protected:
  void Update() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // True when the vehicle's D/N/R/P gearbox has its selector on Park.
  bool ParkSelected();
};

}  // namespace QuorvaneGames
