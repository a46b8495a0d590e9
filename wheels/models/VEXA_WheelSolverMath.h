#pragma once
// The wheel computations the solver shares with the stability assists, the
// input stage and the AI driver: per-wheel solver constants, the teleport test,
// the steering limits, ABS and TCS modulation, the AI's grip and speed
// formulas, peak-unit and older-scale slip readouts, the closest point on a
// wheel and spin-angle wrapping. Static, stateless, allocation-free. Angles are
// radians unless a name says degrees; speeds m/s.

#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelConversion.h"
#include "vexa/wheels/models/VEXA_WheelNumerics.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace QuorvaneGames {

struct VEXA_WheelSolverMath : VEXA_WheelSolverMathConstants {
  // Body-frame geometry and scalar constants of one wheel.
  static VEXA_WheelSolverConstants ComputeConstants(const VEXA_ConvertedWheel& converted,
                                                    const platform::Vector3& bodyPosition,
                                                    const platform::Quaternion& bodyRotation,
                                                    const platform::Vector3& wheelPosition,
                                                    const platform::Quaternion& wheelRotation,
                                                    const platform::Vector3& center, float lossyScaleY,
                                                    float sprungMass, float antiRoll);
  // The override when it is positive and finite, else the solved mass.
  static float SprungMassOrOverride(float solved, float overrideKg);
  // The body moved more than 0.5 m plus half a step's travel away from where
  // both its old and its new velocity would have carried it.
  static bool IsTeleport(const platform::Vector3& lastPosition, const platform::Vector3& lastVelocity,
                         const platform::Vector3& position, const platform::Vector3& velocity, float deltaTime);
  // Steering reduced towards the wheel's peak slip angle above 4 m/s (fully from 8 m/s);
  // never reversed or enlarged.
  static float LimitSteerToPeakSlip(float requestedRad, float vForward, float vRight, float peakSlipTan,
                                    float limitScale, float multiplier);
  // Radians into [0, 2π).
  static float WrapSpin(float radians);
  // The largest float below a positive distance.
  static float BeforeHitDistance(float distance);
  // Steer angle at which a bicycle model reaches the grip's lateral acceleration, degrees (+∞ when unbounded).
  static float GripSteerLimitDeg(float wheelbase, float mu, float speed, float gravity, float marginDeg);

  // ABS (slips in peak units, h the step length in s).
  static float AbsCombinedSlip(float lon, float lat);
  static float AbsBrakeFraction(float fraction, float lon, float brakeInput, bool grounded, float h);
  static float AbsModulatedCut(float fraction, float scaledIntensity);
  static bool AbsRelease(float lon, float brakeInput, bool grounded);
  static float AbsCutRequest(float absIntensity, float handbrakeInput);

  // TCS.
  static float TcsDriveFraction(float fraction, float drive, float throttleInput, bool grounded, float h);
  static float TcsModulatedCut(float fraction, float scaledIntensity);

  // Peak units and the older model's slip scale.
  static float LateralPeakUnits(float slipAngleDeg, float peakSlipTan);
  static float LegacyForwardSlip(float slipRatio, float peakSlipRatio);
  static float LegacySidewaysSlip(float slipLateral, float peakSlipLateral);

  // AI driver.
  static float AiSlideBrakeScale(float lateralPeakUnits);
  static float AiGripOrFallback(bool hasGroundedWheel, float minGrip, float fallback);
  static float AiStoppingLookAhead(float speed, float mu, float minimum);
  static float AiCornerSpeed(float muLateral, float radius, float margin);
  static float AiApproachSpeed(float cornerSpeed, float distance, float muLongitudinal, float margin);
  static float AiThrottleScale(float forwardSpeed, float drivenCombinedPeakUnits);

  // The point of a wheel's cylinder nearest to position; a point inside is returned unchanged.
  static platform::Vector3 ClosestPointOnWheelBounds(const platform::Vector3& position, const platform::Vector3& hub,
                                                     const platform::Quaternion& wheelRotation, float steerDeg,
                                                     float radius, float width);
};

// Float wrappers over the standard maths, for tools and scripts. Min and Max
// drop a NaN operand; Sign is 0 for 0 and NaN.
struct VEXA_Math {
  static constexpr float PI = platform::Mathf::PI;
  static float Abs(float v) { return std::fabs(v); }
  static float Max(float a, float b) { return wheelmath::Max(a, b); }
  static float Min(float a, float b) { return wheelmath::Min(a, b); }
  static float Sign(float v) { return wheelmath::Sign(v); }
  static float Sqrt(float v) { return std::sqrt(v); }
  static float Exp(float v) { return std::exp(v); }
  static float Pow(float a, float b) { return std::pow(a, b); }
  static float Sin(float v) { return std::sin(v); }
  static float Cos(float v) { return std::cos(v); }
  static float Atan(float v) { return std::atan(v); }
  static float Acos(float v) { return std::acos(v); }
  static float Ceiling(float v) { return std::ceil(v); }
};

}  // namespace QuorvaneGames
