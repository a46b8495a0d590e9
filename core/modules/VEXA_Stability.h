#pragma once
// VEXA_Stability: the vehicle's driver assists, stepped once per physics step
// after the axles have sent their requests and before the wheels turn them
// into solver inputs. In order: ESP (yaw-rate control that brakes one wheel
// and, in Normal mode, cuts drive), TCS (cuts drive on spinning driven
// wheels), ABS (cuts brake on locking wheels), then the handling helpers
// (steering helper, traction helper, angular-drag helper, drift-angle limiter)
// and, under a drift preset, the drift assistance. Everything acts through
// the wheels' per-step requests and cut fractions, the front axle's sideways
// grip factor, and forces on the body.

#include <utility>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Rigidbody;
}

namespace QuorvaneGames {

class VEXA_Axle;
class VEXA_Axles;
class VEXA_WheelCollider;

class VEXA_Stability : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Stability, VEXA_Component, "QuorvaneGames.VEXA_Stability", -1)

 public:
  // Its physics step reads and writes only its own vehicle (its wheels'
  // requests, its axles and its body): it runs in the vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Stability> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_Stability() = default;
  VEXA_Stability(const VEXA_Stability&) = default;

  enum class ESPMode { Normal = 0, Sport = 1 };  // Normal brakes a wheel and cuts drive; Sport only brakes

  static constexpr float DefaultEngageABSThreshold = 0.5f;
  static constexpr float SideslipErrorRate = 4.0f;  // 1/rad, sideslip boost of the yaw moment

  // A smoothed force per wheel, one entry per wheel made on first use.
  using WheelForceMap = std::vector<std::pair<platform::Ref<VEXA_WheelCollider>, platform::Vector3>>;

  // Axle references taken when the component starts.
  platform::Ref<VEXA_Axles> AxleManager;
  platform::Ref<VEXA_Axle> frontAxle;
  platform::Ref<VEXA_Axle> rearAxle;
  platform::Transient<std::vector<platform::Ref<VEXA_Axle>>> poweredAxles;
  platform::Transient<std::vector<platform::Ref<VEXA_Axle>>> steeringAxles;
  platform::Transient<std::vector<platform::Ref<VEXA_Axle>>> brakedAxles;

  // ---- Assist switches and tuning ----
  bool ABS = true;  // anti-lock braking on
  bool ESP = true;  // stability control on
  bool TCS = true;  // traction control on
  float engageABSThreshold = 0.5f;        // 0.01..0.5, ABS onset; the slip signal is scaled by 0.5 / threshold
  float espDeadband = 6.0f;               // deg/s 0.5..10, ESP on threshold (used doubled)
  ESPMode espMode = ESPMode::Sport;       // correction style
  float preserveSpeedFactor = 0.5f;       // 0..1, share of ESP brake force given back as a forward push
  float espDeactivationDeadband = 2.5f;   // deg/s 0.1..5, ESP off threshold (used doubled)
  float espMinInterventionTime = 0.055f;  // s 0..0.5, time ESP keeps acting below the off threshold
  float espMinNoticeableBrakeTorque = 250.0f;  // N·m 0..500, ESP brake torque that lights the indicator
  float espUIMinHoldTime = 0.1f;          // s 0..1, indicator hold after the torque drops
  float understeerGradient = 0.002f;      // s²/m 0..0.01, understeer gradient of the yaw reference
  float estimatedMu = 1.0f;               // 0.1..1.2, road friction assumed for the yaw-rate cap
  float espPGain = 4.0f;                  // 0.5..10, proportional gain (times the body mass)
  float espDGain = 0.3f;                  // 0..2, derivative gain (times the body mass)
  float yawRateTimeConstant = 0.25f;      // s 0.05..0.3, lag of the yaw reference
  float espModeCommitTime = 0.2f;         // s 0..0.5, minimum time between oversteer/understeer decisions
  float sideslipMaxAngle = 10.0f;         // degrees 3..20, sideslip that counts as the start of a spin
  float sideslipMaxRate = 15.0f;          // deg/s 5..30, sideslip rate that counts as the start of a spin
  float engageTCSThreshold = 0.35f;       // 0.01..0.5, TCS onset; the slip signal is scaled by 0.35 / threshold
  float ABSIntensity = 1.0f;              // 0..1
  float ESPIntensity = 1.0f;              // 0..1
  float TCSIntensity = 1.0f;              // 0..1
  float espBrakeSmoothing = 10.0f;        // 1..20, rate of ESP brake-torque changes

  // ---- Assist state ----
  bool ABSEngaged = false;            // the assist acted this step
  bool ESPEngaged = false;
  bool TCSEngaged = false;
  bool ESPIndicatorEngaged = false;   // ESP corrects strongly enough for the dashboard light
  float debugYawActualDegS = 0.0f;    // deg/s, yaw rate
  float debugYawRefDegS = 0.0f;       // deg/s, its reference
  float debugYawErrorDegS = 0.0f;     // deg/s, their difference
  float debugSideslipAngleDeg = 0.0f;  // degrees, filtered sideslip
  float debugSideslipRateDegS = 0.0f;  // deg/s, its rate
  int debugActiveWheelIndex = -1;     // wheel ESP brakes: 0 FL, 1 FR, 2 RL, 3 RR, -1 none
  bool debugIsOversteer = false;      // ESP's current decision
  float groundedFactor = 0.0f;        // 0..1, rises 0 -> 1 in 2 s while grounded
  float currentStabilityFactor = 1.0f;  // 0..1, 1 - applied handbrake; scales every assist and helper
  float smoothedESPFrontLeftBrake = 0.0f;   // N·m, ESP brake torque per wheel after smoothing
  float smoothedESPFrontRightBrake = 0.0f;
  float smoothedESPRearLeftBrake = 0.0f;
  float smoothedESPRearRightBrake = 0.0f;
  bool _espPersistentlyEngaged = false;  // ESP is in an intervention
  float _espEngagementTimer = 0.0f;      // s, remaining hold time
  float _espUIHoldTimer = 0.0f;          // s, remaining indicator hold
  float _prevYawError = 0.0f;            // rad/s
  float _filteredYawRef = 0.0f;          // rad/s, lagged yaw reference
  float _sideslipAngle = 0.0f;           // rad, filtered sideslip
  float _prevSideslipAngle = 0.0f;       // rad
  float _sideslipRate = 0.0f;            // rad/s
  bool _prevIsOversteer = false;         // last decision
  float _modeCommitTimer = 0.0f;         // s, remaining decision hold
  float espWheelbase = 0.0f;             // m, cached geometry
  float espFrontTrackWidth = 0.0f;       // m
  float espRearTrackWidth = 0.0f;        // m
  float espFrontWheelRadius = 0.0f;      // m
  float espRearWheelRadius = 0.0f;       // m
  bool espGeometryCached = false;        // the geometry above is valid

  // ---- Handling helpers and drift assistance ----
  bool steeringHelper = true;
  bool tractionHelper = true;
  bool angularDragHelper = false;
  bool driftAngleLimiter = false;
  float maxDriftAngle = 30.0f;                 // degrees 0..90, angle beyond which the limiter damps rotation
  float driftAngleCorrectionFactor = 2.0f;     // 0..10, limiter strength
  float steerHelperStrength = 0.025f;          // 0..1
  float tractionHelperStrength = 0.05f;        // 0..1
  float angularDragHelperStrength = 0.075f;    // 0..1
  float minSpeedHelperStrength = 0.2f;         // 0..1, share of the steering helper at 0 km/h
  float maxSpeedHelperStrength = 1.0f;         // 0..1, share at fullHelperSpeed
  float fullHelperSpeed = 80.0f;               // km/h 0..200, speed of full helper share
  float minSteerAngleForAssist = 1.0f;         // degrees 0.1..5, steering below which the steering assist is off
  float steerAssistMinSpeed = 10.0f;           // km/h 5..30, the steering assist starts
  float steerAssistMaxSpeed = 60.0f;           // km/h 30..120, the steering assist is full
  float highSpeedThreshold = 60.0f;            // km/h 40..100, above it the helper fades with a wheel airborne
  float highSpeedSafetyRange = 80.0f;          // km/h 50..150, speed range of that fade (down to 40 %)
  float driftForceSmoothing = 8.0f;            // 1..20, rate of drift force and intensity changes
  float steerHelperForceSmoothing = 15.0f;     // 1..20, rate of steering-helper force changes
  float previousGroundedScaling = 1.0f;        // smoothed grounded scaling of the steering helper
  int previousGroundedWheelCount = 4;          // grounded wheels in the previous step
  float driftIntensity = 0.0f;                 // 0..1, how much the vehicle drifts
  float smoothedDriftIntensity = 0.0f;         // 0..1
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
  platform::Vector3 smoothedDriftTorque;        // rad/s², smoothed drift yaw (body frame)
  platform::Vector3 smoothedDriftForwardForce;  // N
  platform::Vector3 smoothedDriftSidewaysForce; // N
  platform::Transient<WheelForceMap> smoothedLateralForces;  // N per wheel, steering helper
  platform::Transient<WheelForceMap> smoothedSteerForces;    // N per wheel, steering assist
  float wheelForceFactor = 0.0f;               // 0..1, smoothed share of the weight on grounded wheels
  float smoothedTractionStiffness = 1.0f;      // smoothed front sideways grip factor

  // ---- Operations ----
  // Wheelbase, track widths and wheel radii from the front and rear axle.
  void CacheESPGeometry();
  // |forward · (front centre - rear centre)|, 0 when a centre is missing.
  static float Wheelbase(const VEXA_Axle* front, const VEXA_Axle* rear, platform::Vector3 forward);
  // |right · (left wheel - right wheel)|, 0 without both wheels.
  static float TrackWidth(const VEXA_Axle* axle, platform::Vector3 right);
  // Midpoint of the axle's wheels, or its one wheel; false without wheels.
  static bool AxleCenter(const VEXA_Axle* axle, platform::Vector3& center);
  // Degrees: the front axle's steering angle, else the vehicle's.
  float GetESPReferenceSteerAngle();
  // ESP's smoothed brake on that wheel of the front or rear axle exceeds 1 N·m.
  bool EspBrakes(const VEXA_Axle* axle, bool left) const;
  // max(axle brake input, 1 while ESP brakes the wheel).
  float SolverAbsDemand(const VEXA_Axle* axle, bool left) const;
  void FadeESPBrakes();
  void ResetESPTelemetry();

  // Sum of the grounded wheels' contact forces over the vehicle's weight, 0..1.
  float GetWheelForceFactor();
  // Adds the wheel's contact force and counts it when it touches the ground.
  static void AddWheelGroundForce(VEXA_WheelCollider& wc, float& totalForce, int& wheelCount);
  // The steering helper's lateral and steering-assist forces on one wheel.
  void ApplyWheelSteerHelper(VEXA_WheelCollider& wc, platform::Vector3 localVel, float totalForce,
                             float groundedScaling);
  // Drift intensities 0; every wheel's drift stiffness multipliers 1.
  void ResetDriftFriction();
  // Moves every wheel's drift stiffness multipliers toward their targets.
  void ApplyDriftFriction();

  // On enable and disable: flags, telemetry, smoothing and maps back to rest.
  void Reload();

 protected:
  void Start() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  struct Step;  // what one physics step reads once

  // Fills the step's readings; false without a vehicle.
  bool MakeStep(Step& s);
  void WheelSteerHelper(const Step& s, VEXA_WheelCollider& wc, platform::Vector3 localVel, float totalForce,
                        float groundedScaling);
  void Esp(const Step& s);
  void Tcs(const Step& s);
  void Abs(const Step& s);
  void SteeringHelper(const Step& s);
  void TractionHelper(const Step& s);
  void AngularDragHelper(const Step& s);
  void DriftAngleLimiter(const Step& s);
  void DriftAssistance(const Step& s);
  // The reference angle of the steering assist and the traction helper, degrees.
  float SteerReferenceAngle(const VEXA_CarController& vehicle) const;
  // Writes the smoothed traction stiffness to the front axle.
  void WriteTractionStiffness();
  // The smoothed ESP brakes of the front or rear axle.
  float& EspBrake(bool front, bool left);
};

}  // namespace QuorvaneGames
