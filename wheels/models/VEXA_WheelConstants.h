#pragma once
// Every tuning constant of the wheel models, in one place. Each model type
// inherits its constant block, so the values read as VEXA_Suspension::MinTravel,
// VEXA_Tire::MaxSlideGrip and so on. Units are SI unless a name says degrees.

#include <cstdint>

#include "vexa/platform/math/mathf.h"

namespace QuorvaneGames {

// Stored wheel data versions.
struct VEXA_WheelVersionConstants {
  static constexpr int CurrentWheelDataVersion = 1;  // wheelDataVersion of authored data
  static constexpr int CurrentWheelSettingsVersion = 1;  // wheelSettingsVersion of own settings
};

// Defaults of a new wheel's geometry, suspension and older friction curves.
struct VEXA_WheelSettingsDefaults {
  static constexpr float Radius = 0.5f;                 // m
  static constexpr float Mass = 20.0f;                  // kg
  static constexpr float SuspensionDistance = 0.2f;     // m
  static constexpr float Spring = 50000.0f;             // N/m
  static constexpr float Damper = 3500.0f;              // N·s/m
  static constexpr float TargetPosition = 0.4f;         // fraction of travel
  static constexpr float ForceAppPointDistance = 0.1f;  // m
  static constexpr float WheelDampingRate = 0.25f;      // older model only
  static constexpr float SteerAngle = 0.0f;             // degrees

  static constexpr float ForwardExtremumSlip = 0.4f;
  static constexpr float ForwardExtremumValue = 1.0f;
  static constexpr float ForwardAsymptoteSlip = 0.8f;
  static constexpr float ForwardAsymptoteValue = 0.5f;
  static constexpr float ForwardStiffness = 1.0f;

  static constexpr float SidewaysExtremumSlip = 0.35f;
  static constexpr float SidewaysExtremumValue = 1.0f;
  static constexpr float SidewaysAsymptoteSlip = 0.5f;
  static constexpr float SidewaysAsymptoteValue = 0.75f;
  static constexpr float SidewaysStiffness = 1.0f;
};

// The road-car tire preset; also the fallbacks of the tire bake.
struct VEXA_RoadCarTire {
  static constexpr float PeakGripLongitudinal = 1.05f;
  static constexpr float PeakGripLateral = 0.95f;
  static constexpr float PeakSlipRatio = 0.105f;
  static constexpr float PeakSlipAngleDeg = 9.0f;
  static constexpr float SlideGripLongitudinal = 0.55f;
  static constexpr float SlideGripLateral = 0.89f;
  static constexpr float SharpnessLongitudinal = 0.95f;
  static constexpr float SharpnessLateral = 0.6f;
  static constexpr float LoadSensitivity = 0.1f;
  static constexpr float RelaxationLengthLateral = 0.5f;      // m
  static constexpr float RelaxationRatioLongitudinal = 0.5f;
  static constexpr float TreadDampingRatio = 0.7f;
  static constexpr float RollingResistance = 0.012f;
  static constexpr float BreakawayResistance = 0.07f;
  static constexpr float RollingResistanceSpeed = 0.000005f;  // s²/m²
  // A non-finite breakaway value bakes as "off", not as the preset.
  static constexpr float BreakawayResistanceFallback = 0.0f;
};

// Settings cache of the contact probes.
struct VEXA_WheelSettingsCacheConstants {
  static constexpr float MinTravel = 0.001f;        // m
  static constexpr float WallReleaseDeg = 5.0f;     // latched walls need this much flatter ground
};

struct VEXA_SuspensionConstants {
  static constexpr float RoadRateCutoffHz = 4.0f;
  static constexpr float MinTravel = 0.001f;    // m
  static constexpr float MinZone = 0.0001f;     // m
  static constexpr float MinMass = 0.001f;      // kg
  static constexpr float MinStep = 0.00001f;    // s
  static constexpr float MinBlendVelocity = 0.0001f;  // m/s
  static constexpr float PositiveFiniteFloor = 0.000001f;
  // Explicit-step stability: the eigenvalue bound of a damped spring stepped
  // semi-implicitly is 4; 3 keeps a margin.
  static constexpr float StabilityBound = 3.0f;
  static constexpr float StopStiffnessBudgetShare = 0.5f;  // of the budget, as stiffness
  static constexpr float StopDampingBudgetShare = 0.25f;   // of the budget, as damping
  static constexpr float DroopStopExponent = 3.0f;
  static constexpr float StopZoneTravelShare = 0.5f;       // zones take at most half their side
  static constexpr float AngularEpsilon = 0.000001f;

  // Values of VEXA_SuspensionSettings::Create and of converted wheels.
  static constexpr float DefaultSpringProgression = 0.0f;
  static constexpr float DefaultDamperReboundRatio = 1.0f;
  static constexpr float DefaultDamperBlendVelocity = 0.05f;  // m/s
  static constexpr float DefaultDamperRoadBlend = 0.3f;
  static constexpr float DefaultBumpStopZone = 0.03f;         // m
  static constexpr float DefaultBumpStopRateMultiplier = 6.0f;
  static constexpr float DefaultBumpStopDampingMultiplier = 3.0f;
  static constexpr float DefaultBumpStopExponent = 3.0f;
  static constexpr float DefaultBumpStopMaxG = 6.0f;
  static constexpr float DefaultDroopStopZone = 0.02f;        // m
  static constexpr float DefaultDroopStopRateMultiplier = 4.0f;
  static constexpr float DefaultDroopStopDampingMultiplier = 2.0f;
};

struct VEXA_SprungMassConstants {
  static constexpr double SingularityTolerance = 1e-9;  // relative determinant threshold
  static constexpr double SingularityFloor = 1e-12;
};

struct VEXA_TireConstants {
  static constexpr float MinSlideGrip = 0.25f;
  static constexpr float MaxSlideGrip = 0.99f;
  static constexpr float MinSharpness = 0.0f;
  static constexpr float MaxSharpness = 0.95f;
  static constexpr float MinRelaxationLength = 0.02f;  // m
  static constexpr float MaxLoadSensitivity = 0.35f;
  static constexpr float MaxTreadDampingRatio = 1.4f;
  static constexpr float MaxBreakawayResistance = 0.3f;

  static constexpr float MinPeakSlipRatio = 0.0001f;
  static constexpr double MinPeakSlipAngleDeg = 0.1;
  static constexpr double MaxPeakSlipAngleDeg = 89.0;
  static constexpr double MinPeakSlip = 0.000001;
  static constexpr double SharpnessScale = 3.8;   // E = sharpness × 3.8 − 3
  static constexpr double SharpnessOffset = 3.0;
  static constexpr double NewtonTolerance = 1e-13;
  static constexpr int NewtonIterations = 60;
  static constexpr float MinCombinedSlip = 0.0001f;  // below it a combined slip gives no force
};

struct VEXA_TireRelaxationConstants {
  static constexpr float StoredSlipCapSpeed = 2.0f;         // m/s
  static constexpr float StoredSlipKinematicFloor = 0.1f;   // m/s
  static constexpr float StateLimit = 4.0f;
  static constexpr float AirborneTimeConstant = 0.19f;      // s
  static constexpr float SeriesThreshold = 0.01f;
  static constexpr float ExponentCap = 88.0f;
  static constexpr float MinSigma = 0.0001f;                // m
  static constexpr float NonFiniteExponent = 2.0f * ExponentCap;
  static constexpr float TreadDampingFade = 4.0f;  // fades out at 2σ·ω_n / 4
};

struct VEXA_WheelContactConstants {
  static constexpr float CosMin = 0.258819f;  // cos 75°
  static constexpr float PhiCapDeg = 75.0f;
  static constexpr float PhiCapRadians = 1.3089969f;
  static constexpr float WallReleaseDeg = 5.0f;
  static constexpr int MaxSamples = 9;
  static constexpr float Deg2Rad = platform::Mathf::Deg2Rad;
  static constexpr float MaxStepShareOfRadius = 0.9f;
  static constexpr float MinRadius = 0.001f;         // m
  static constexpr float MinSphereRadius = 0.005f;   // m
  static constexpr float MinTravel = 0.001f;         // m
  static constexpr float UnitEpsilon = 1e-12f;
  static constexpr float SlerpLinearAngle = 1e-4f;           // radians
  static constexpr float SlerpOppositeAngle = 3.1414928f;    // radians
  static constexpr float ConeAxisEpsilon = 1e-5f;
  static constexpr float HitNormalEpsilon = 1e-5f;
  static constexpr float MinBlendBand = 1e-5f;       // m
  static constexpr float BlendSumEpsilon = 1e-6f;
  static constexpr float FilterMinNormalLength = 0.5f;
  static constexpr float FilterMinSmoothTime = 1e-4f;  // s
  static constexpr float FilterMinAngle = 1e-5f;       // radians
  static constexpr float MinTireDirection = 0.1f;

  // Values of VEXA_ContactSettings::Create and of converted wheels.
  static constexpr float DefaultMaxStepHeight = 0.15f;      // m
  static constexpr float DefaultContactPatchWidth = 0.2f;   // m
  static constexpr float DefaultContactMargin = 0.005f;     // m
  static constexpr float DefaultStartMargin = 0.05f;        // m
  static constexpr int DefaultSamples = 7;
  static constexpr float DefaultWallSlopeDeg = 75.0f;
  static constexpr float DefaultMaxDrivableSlopeDeg = 70.0f;
  static constexpr float DefaultOffAxisWeight = 0.4f;
  static constexpr float DefaultNormalSmoothTime = 0.03f;   // s
  static constexpr float DefaultNormalMaxRate = 10.0f;      // rad/s
};

struct VEXA_WheelAlignmentConstants {
  static constexpr float Deg2Rad = platform::Mathf::Deg2Rad;
  static constexpr float MaxToeDeg = 10.0f;
  static constexpr float MaxCasterDeg = 15.0f;
  static constexpr float MaxCamberDeg = 30.0f;
  static constexpr float MaxCamberGain = 100.0f;     // degrees per m
  static constexpr float MaxCamberStiffness = 5.0f;
  static constexpr float AxisEpsilon = 1e-5f;
  static constexpr float MinDirectionSqr = 0.01f;
  static constexpr float CamberFadeSpeed = 1.0f;     // m/s of half camber thrust
};

struct VEXA_WheelConversionConstants {
  static constexpr float ReferenceForwardSlip = 0.4f;
  static constexpr float ReferenceSidewaysSlip = 0.35f;
  static constexpr float LongitudinalGripScale = 0.98f;
  static constexpr float LateralGripScale = 0.69f;
  static constexpr float LongitudinalPeakSlipScale = 2.0f;
  static constexpr float LateralPeakSlipScale = 1.4f;
  static constexpr float MinPeakSlipFactor = 0.5f;
  static constexpr float MaxPeakSlipFactor = 2.0f;
  static constexpr float MinSlideGrip = 0.25f;
  static constexpr float MaxSlideGrip = 0.99f;
  static constexpr float SharpnessPerSlipRatio = 0.1f;
  static constexpr float NeutralSlipRatio = 2.0f;   // asymptote ÷ extremum slip that keeps the preset sharpness
  static constexpr float MaxSharpness = 0.95f;
  static constexpr float LoadSensitivity = 0.25f;
  static constexpr float InertiaFactor = 0.5f;      // solid disc

  // Suspension and contact data given to converted wheels.
  static constexpr float SpringProgression = 0.0f;
  static constexpr float DamperReboundRatio = 1.0f;
  static constexpr float BumpStopZone = 0.03f;
  static constexpr float DroopStopZone = 0.02f;
  static constexpr float SprungMassOverride = 0.0f;
  static constexpr float ContactPatchWidth = 0.2f;
  static constexpr float MaxStepHeight = 0.15f;
};

struct VEXA_WheelSolverMathConstants {
  static constexpr float SteerLimitSpeedOff = 4.0f;     // m/s
  static constexpr float SteerLimitSpeedFull = 8.0f;    // m/s
  static constexpr float SteerSlipLimitScale = 1.0f;
  static constexpr float GripSteerMinSpeed = 1.0f;      // m/s
  static constexpr float LegacyForwardPeakReadout = 0.4f;
  static constexpr float LegacySidewaysPeakReadout = 0.249f;
  static constexpr float AbsReleasePeakUnits = 1.1f;
  static constexpr float AbsReapplyPeakUnits = 1.0f;
  static constexpr float AbsDumpPerStep50Hz = 0.8f;
  static constexpr float AbsRisePerSecond = 12.0f;
  static constexpr float TcsCutPeakUnits = 1.1f;
  static constexpr float TcsRestorePeakUnits = 1.0f;
  static constexpr float TcsDumpPerStep50Hz = 0.6f;
  static constexpr float TcsRisePerSecond = 4.0f;
  static constexpr float TcsFullAuthorityIntensity = 0.25f;
  static constexpr float AiSlideBrakeReleasePeakUnits = 2.0f;
  static constexpr float AiCornerGripMargin = 1.0f;
  static constexpr float AiBrakeGripMargin = 0.9f;
  static constexpr float AiThrottleEngageSpeed = 3.0f;  // m/s
  static constexpr float AiThrottleSlipStart = 1.0f;
  static constexpr float AiThrottleSlipFull = 2.0f;
  static constexpr float AiThrottleFloor = 0.2f;

  static constexpr float AssistInputThreshold = 0.01f;  // pedal below this: assist idle
  static constexpr float AssistReferenceStep = 0.02f;   // s, the step the per-step rates are given for
  static constexpr float AbsCombinedFloor = 0.25f;
  static constexpr float TcsSnapDistance = 0.0001f;
  static constexpr float TeleportTolerance = 0.5f;      // m
  static constexpr float TeleportStepShare = 0.5f;      // of one step's travel
  static constexpr float AiGravity = 9.81f;             // m/s²
  static constexpr float AiLookAheadExtra = 10.0f;      // m
  static constexpr float AiMinCornerRadius = 1.0f;      // m
  static constexpr float PI = platform::Mathf::PI;
  static constexpr float Deg2Rad = platform::Mathf::Deg2Rad;
  static constexpr float Rad2Deg = 57.29578f;
};

struct VEXA_WheelIntegratorConstants {
  static constexpr int MaxWheels = 8;
  static constexpr int MinSubsteps = 2;
  static constexpr int MaxSubsteps = 16;
  static constexpr float SubstepTarget = 0.85f;
  static constexpr float DesignLoadFactor = 2.0f;
  static constexpr float MinRadius = 0.001f;
  static constexpr float MinInertia = 0.001f;
  static constexpr float MinMass = 0.001f;
  static constexpr float MinDeltaTime = 1e-6f;           // s
  static constexpr float MinPrincipalInertia = 1e-4f;    // kg·m²
  static constexpr float MinDesignSigma = 0.02f;         // m
  static constexpr float MinDampingScale = 0.001f;
  static constexpr float BreakawaySpeed = 0.05f;         // m/s of ground speed
  static constexpr float BreakawayRimSpeed = 0.25f;      // m/s of tread speed
  static constexpr float TreadDampingGain = 2.0f;        // on the authored tread damping ratio
};

struct VEXA_WheelSpinConstants {
  static constexpr float LockEpsilon = 0.001f;
  static constexpr float MinInertia = 0.001f;
  static constexpr float MinRadius = 0.001f;
  static constexpr float MinSubstep = 1e-6f;
};

}  // namespace QuorvaneGames
