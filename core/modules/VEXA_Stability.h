#pragma once
// VEXA_Stability: the stability assists: ABS, ESP, TCS, steering, traction and
// angular-drag helpers and drift assistance.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Stability : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Stability, VEXA_Component, "QuorvaneGames.VEXA_Stability", -1)

 public:
  VEXA_Stability() = default;
  VEXA_Stability(const VEXA_Stability&) = default;

  bool ABS = true;  // anti-lock braking on
  bool ESP = true;  // stability control on
  bool TCS = true;  // traction control on

  // Handling helpers and drift assistance.
  bool steeringHelper = true;
  bool tractionHelper = true;
  bool angularDragHelper = false;
  bool driftAngleLimiter = false;
  float maxDriftAngle = 30.0f;                 // degrees 0..90, angle beyond which the limiter damps rotation
  float driftAngleCorrectionFactor = 2.0f;     // 0..10, limiter strength
  float steerHelperStrength = 0.025f;          // 0..1
  float tractionHelperStrength = 0.05f;        // 0..1
  float angularDragHelperStrength = 0.075f;    // 0..1
  float driftForceSmoothing = 8.0f;            // 1..20, rate of drift force and intensity changes
  float driftYawTorqueMultiplier = 0.7f;       // yaw-torque strength
  float driftForwardForceMultiplier = 1500.0f; // forward push strength
  float driftSidewaysForceMultiplier = 1750.0f;// sideways push strength
  float driftMinSpeed = 20.0f;                 // km/h, drift forces start
  float driftFullForceSpeed = 80.0f;           // km/h, drift forces reach full strength
  float driftThrottleYawFactor = 0.55f;        // 0..1, yaw from throttle alone
  float driftRearSidewaysStiffnessMin = 0.5f;  // 0.1..1, rear sideways stiffness at full drift
  float driftRearForwardStiffnessMin = 0.9f;   // 0.5..1, rear forward stiffness at full drift
  float driftFrontSidewaysStiffnessMin = 0.7f; // 0.5..1.2, front sideways stiffness target
  float driftFrictionResponseSpeed = 12.0f;    // stiffness change rate while drifting
  float driftFrictionRecoverySpeed = 10.0f;    // stiffness change rate otherwise
  float driftMaxAngularVelocity = 65.0f;       // deg/s yaw-rate cap while drifting (0 = none)
  float driftCounterSteerRecoveryBoost = 2.0f; // steering yaw boost while counter-steering
  float driftMomentumMaintenanceForce = 800.0f;// N, extra forward push under throttle

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
