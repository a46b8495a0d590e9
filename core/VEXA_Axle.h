#pragma once
// VEXA_Axle: one axle line with its left and right wheel; turns the driver's
// requests into per-wheel motor, steering, brake and handbrake requests.

#include "core/VEXA_Component.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_WheelCollider;

class VEXA_Axle : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Axle, VEXA_Component, "QuorvaneGames.VEXA_Axle", -2)

 public:
  VEXA_Axle() = default;
  VEXA_Axle(const VEXA_Axle&) = default;

  platform::Ref<VEXA_WheelCollider> leftWheelCollider;   // the left wheel
  platform::Ref<VEXA_WheelCollider> rightWheelCollider;  // the right wheel
  bool isPower = false;      // a differential drives this axle
  bool isSteer = false;      // the wheels steer
  bool isBrake = false;      // the brake acts on the wheels
  bool isHandbrake = false;  // the handbrake acts on the wheels

  float antirollForce = 500.0f;        // >= 0, anti-roll stiffness of this axle
  float handbrakeMultiplier = 1.0f;    // 0..1, handbrake torque as a share of maxBrakeTorque
  float throttleInput = 0.0f;          // 0..1, driver requests copied from the vehicle
  float brakeInput = 0.0f;             // 0..1
  float handbrakeInput = 0.0f;         // 0..1
  float steerAngle = 0.0f;             // degrees, current steering angle of the axle
  float steerSpeed = 1.0f;             // 0.01..5, steering slew speed (1 = 150 degrees per second)
  bool isGrounded = false;             // at least one live wheel touches the ground
  float maxBrakeTorque = 5000.0f;      // N·m >= 0, total brake torque of the axle at full brake
  float steerMultiplier = 1.0f;        // -1..1, scale of the steering angle (negative steers the other way)
  float maxSteerAngle = 40.0f;         // degrees 0..50, steering angle at full steering input
  float producedBrakeTorqueNM = 0.0f;  // N·m >= 0, total brake torque of the axle
  float tractionHelpedSidewaysStiffness = 1.0f;  // sideways grip factor of the wheels, written by the traction helper

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
