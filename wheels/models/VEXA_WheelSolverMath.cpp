/*
 * Turns raw wheel, body and driver values into the numbers used by wheel simulation, driving
 * assists and an AI driver. Nothing is remembered here: the ABS and TCS fractions are state that
 * the caller passes in and gets back each step, with 1 meaning no intervention and 0 full release.
 * AbsModulatedCut and TcsModulatedCut then turn such a fraction into the share of torque to
 * remove. Slips given in peak units equal 1 at the tire's grip peak, so the same thresholds fit
 * different tires. Many functions check for non-finite input first and answer with a neutral value
 * chosen for that case.
 */
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

#include <cmath>
#include <numbers>

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;
using namespace wheelmath;

namespace {
bool AllFinite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }
}  // namespace

VEXA_WheelSolverConstants VEXA_WheelSolverMath::ComputeConstants(const VEXA_ConvertedWheel& converted,
                                                                 const Vector3& bodyPosition,
                                                                 const Quaternion& bodyRotation,
                                                                 const Vector3& wheelPosition,
                                                                 const Quaternion& wheelRotation, const Vector3& center,
                                                                 float lossyScaleY, float sprungMass, float antiRoll) {
  // Everything below is expressed in the body's frame, so the results stay valid while the body
  // moves and turns.
  const Quaternion toBody = Quaternion::Inverse(bodyRotation);
  VEXA_WheelSolverConstants c;
  c.localWheelPosition = toBody * (wheelPosition - bodyPosition);
  // One scale factor is applied to all three components of the centre offset: an offset of 0.1 m
  // at scale 2 puts the anchor 0.2 m from the wheel position.
  c.localAnchor = toBody * (wheelPosition + wheelRotation * (center * lossyScaleY) - bodyPosition);
  const Quaternion wheelInBody = toBody * wheelRotation;
  c.localAxis = wheelInBody * Vector3::up();
  c.localForward = wheelInBody * Vector3::forward();
  c.radius = converted.contact.radius;
  c.travel = converted.contact.travel;
  c.forceAppPointDistance = converted.forceAppPointDistance;
  c.inertia = converted.inertia;
  c.sprungMass = sprungMass;
  c.antiRoll = antiRoll;
  return c;
}

float VEXA_WheelSolverMath::SprungMassOrOverride(float solved, float overrideKg) {
  return (std::isfinite(overrideKg) && overrideKg > 0.0f) ? overrideKg : solved;
}

bool VEXA_WheelSolverMath::IsTeleport(const Vector3& lastPosition, const Vector3& lastVelocity, const Vector3& position,
                                      const Vector3& velocity, float deltaTime) {
  const Vector3 d = position - lastPosition;
  // Both errors must exceed their tolerance. A collision changes velocity abruptly, but the
  // position still fits the old or the new velocity, so it doesn't count as a teleport. At 20 m/s
  // and a 0.02 s step, the allowance is 0.5 + 0.2 = 0.7 m around the predicted position.
  const float e1 = (d - lastVelocity * deltaTime).magnitude();
  const float e2 = (d - velocity * deltaTime).magnitude();
  return Greater(e1, lastVelocity.magnitude() * TeleportStepShare * deltaTime + TeleportTolerance) &&
         Greater(e2, velocity.magnitude() * TeleportStepShare * deltaTime + TeleportTolerance);
}

float VEXA_WheelSolverMath::LimitSteerToPeakSlip(float requestedRad, float vForward, float vRight, float peakSlipTan,
                                                 float limitScale, float multiplier) {
  // Bad input leaves the request as it is, so a non-finite request is also passed through.
  if (!AllFinite(requestedRad, vForward) || !AllFinite(vRight, peakSlipTan) || !std::isfinite(limitScale) ||
      !std::isfinite(multiplier)) {
    return requestedRad;
  }
  // Reversing falls under this exit too, because vForward is signed.
  if (vForward <= SteerLimitSpeedOff || limitScale <= 0.0f || peakSlipTan <= 0.0f) return requestedRad;

  // Keep the wheel within the peak slip angle of the direction it travels in.
  const float beta = std::atan2(vRight, vForward);
  const float alphaPeak = std::atan(peakSlipTan) * limitScale;
  float c = Clamp(requestedRad, beta - alphaPeak, beta + alphaPeak);
  // The slip window can lie wholly beyond the request or across zero, so the result is held
  // between 0 and the request. Request 0.1 with window 0.25..0.55 gives 0.25, pulled back to 0.1;
  // window -0.45..-0.15 gives -0.15, raised to 0.
  c = Max(Min(0.0f, requestedRad), Min(Max(0.0f, requestedRad), c));
  // Fades the limit in with speed to avoid a jump in steering: halfway between the two speeds,
  // half of the reduction applies.
  const float w = Clamp01((vForward - SteerLimitSpeedOff) / (SteerLimitSpeedFull - SteerLimitSpeedOff));
  const float m = Clamp01(multiplier);
  return requestedRad + (c - requestedRad) * w * m;
}

float VEXA_WheelSolverMath::WrapSpin(float radians) {
  constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
  if (!std::isfinite(radians)) return 0.0f;
  float r = std::fmod(radians, twoPi);
  if (r < 0.0f) r += twoPi;
  // Adding 2π to a tiny negative remainder can round to exactly 2π, which would break the
  // half-open range, so that case becomes 0.
  return r < twoPi ? r : 0.0f;
}

float VEXA_WheelSolverMath::BeforeHitDistance(float distance) {
  return Greater(distance, 0.0f) ? std::nextafter(distance, 0.0f) : distance;
}

float VEXA_WheelSolverMath::GripSteerLimitDeg(float wheelbase, float mu, float speed, float gravity, float marginDeg) {
  const bool bounded = std::isfinite(speed) && speed > GripSteerMinSpeed && std::isfinite(wheelbase) &&
                       wheelbase > 0.0f && std::isfinite(mu) && mu > 0.0f && std::isfinite(gravity) &&
                       gravity > 0.0f;
  // Infinity means no limit, so unusable input never locks the steering.
  if (!bounded) return PositiveInfinity;
  const float margin = std::isfinite(marginDeg) ? Max(0.0f, marginDeg) : 0.0f;
  // Lateral acceleration v²·tan(δ)/L is set equal to mu·g and solved for δ. With a 2.5 m
  // wheelbase, mu 1, g 9.81 and 20 m/s, the angle is atan(0.0613), about 3.5°, plus the margin.
  return margin + std::atan(wheelbase * mu * gravity / (speed * speed)) * Rad2Deg;
}

// ---------------------------------------------------------------------------
// ABS and TCS

float VEXA_WheelSolverMath::AbsCombinedSlip(float lon, float lat) {
  // The longitudinal signal grows as lateral slip uses up grip, at most doubled.
  return lon / std::sqrt(Max(1.0f - lat * lat, AbsCombinedFloor));
}

float VEXA_WheelSolverMath::AbsBrakeFraction(float fraction, float lon, float brakeInput, bool grounded, float h) {
  // Leaving the brake or the ground discards the reduction, so the next braking starts from full
  // pressure.
  if (LessEqual(brakeInput, AssistInputThreshold) || !grounded) return 1.0f;
  if (GreaterEqual(lon, AbsReleasePeakUnits)) {
    // The exponent makes the release independent of step length: two half-length steps multiply to
    // the same factor as one full step. Between the two slip thresholds neither branch runs and
    // the fraction holds.
    fraction *= std::pow(AbsDumpPerStep50Hz, h / AssistReferenceStep);
  } else if (Less(lon, AbsReapplyPeakUnits)) {
    fraction += AbsRisePerSecond * h;
  }
  return Clamp(fraction, 0.0f, 1.0f);
}

float VEXA_WheelSolverMath::AbsModulatedCut(float fraction, float scaledIntensity) {
  // An intensity above 1 deepens the cut: fraction 0.7 at intensity 2 removes 0.6 instead of 0.3.
  return Clamp01((1.0f - fraction) * scaledIntensity);
}

bool VEXA_WheelSolverMath::AbsRelease(float lon, float brakeInput, bool grounded) {
  // Uses the same tests as the pressure-dropping branch of AbsBrakeFraction; keep the two in step.
  return GreaterEqual(lon, AbsReleasePeakUnits) && Greater(brakeInput, AssistInputThreshold) && grounded;
}

float VEXA_WheelSolverMath::AbsCutRequest(float absIntensity, float handbrakeInput) {
  // The handbrake fades ABS out, and a fully pulled one can lock the wheel without interference.
  return Clamp01(1.0f - handbrakeInput) * absIntensity;
}

float VEXA_WheelSolverMath::TcsDriveFraction(float fraction, float drive, float throttleInput, bool grounded,
                                             float h) {
  if (!AllFinite(fraction, drive) || !AllFinite(throttleInput, h)) return 1.0f;
  if (throttleInput <= AssistInputThreshold || !grounded) return 1.0f;
  float a = Clamp01(fraction);
  const float hh = Max(0.0f, h);
  if (drive >= TcsCutPeakUnits) {
    // The target falls linearly with slip: 1 at the cut threshold, 0.5 at one and a half times it,
    // 0 from twice it.
    const float target = Max(0.0f, 2.0f - drive / TcsCutPeakUnits);
    // Exponential approach to the target, scaled by step length as in AbsBrakeFraction. It also
    // raises a fraction that lies below the target.
    a += (target - a) * (1.0f - std::pow(TcsDumpPerStep50Hz, hh / AssistReferenceStep));
    // An exponential approach never quite arrives, so the last bit is snapped. The hh test keeps a
    // zero-length step from changing the fraction.
    if (hh > 0.0f && std::fabs(target - a) < TcsSnapDistance) a = target;
  } else if (drive < TcsRestorePeakUnits) {
    a += TcsRisePerSecond * hh;
  }
  return Clamp01(a);
}

float VEXA_WheelSolverMath::TcsModulatedCut(float fraction, float scaledIntensity) {
  // Intensity is normalised and capped at 1, so unlike the ABS cut this one never exceeds 1 -
  // fraction.
  return Clamp01((1.0f - fraction) * Clamp01(Max(0.0f, scaledIntensity) / TcsFullAuthorityIntensity));
}

// ---------------------------------------------------------------------------
// Readouts

float VEXA_WheelSolverMath::LateralPeakUnits(float slipAngleDeg, float peakSlipTan) {
  if (!(std::isfinite(peakSlipTan) && peakSlipTan > 0.0f && std::isfinite(slipAngleDeg))) return 0.0f;
  // The peak is stored as a tangent, so the angle is converted before dividing. Min caps a
  // quotient that overflows when the peak is tiny.
  return Min(LargestFloat, std::fabs(std::tan(slipAngleDeg * Deg2Rad)) / peakSlipTan);
}

float VEXA_WheelSolverMath::LegacyForwardSlip(float slipRatio, float peakSlipRatio) {
  return peakSlipRatio == 0.0f ? 0.0f : slipRatio * LegacyForwardPeakReadout / peakSlipRatio;
}

float VEXA_WheelSolverMath::LegacySidewaysSlip(float slipLateral, float peakSlipLateral) {
  // The older scale has the opposite sign for lateral slip, hence the negated readout.
  return peakSlipLateral == 0.0f ? 0.0f : slipLateral * -LegacySidewaysPeakReadout / peakSlipLateral;
}

// ---------------------------------------------------------------------------
// AI driver

float VEXA_WheelSolverMath::AiSlideBrakeScale(float u) {
  if (!Greater(u, 1.0f)) return 1.0f;
  if (u >= AiSlideBrakeReleasePeakUnits) return 0.0f;
  // Linear fade from full braking at the peak to none at the release point, continuous with both
  // exits above.
  return (AiSlideBrakeReleasePeakUnits - u) / (AiSlideBrakeReleasePeakUnits - 1.0f);
}

float VEXA_WheelSolverMath::AiGripOrFallback(bool hasGroundedWheel, float minGrip, float fallback) {
  // A measured grip of exactly 0 is valid and is returned; the fallback is not used for it.
  if (hasGroundedWheel && std::isfinite(minGrip) && minGrip >= 0.0f) return minGrip;
  if (std::isfinite(fallback) && fallback >= 0.0f) return fallback;
  return 0.0f;
}

float VEXA_WheelSolverMath::AiStoppingLookAhead(float speed, float mu, float minimum) {
  // With unknown or zero grip no stopping distance can be computed, so the look-ahead becomes as
  // long as possible.
  if (!(std::isfinite(mu) && mu > 0.0f) || !std::isfinite(speed)) return LargestFloat;
  if (!(std::isfinite(minimum) && minimum >= 0.0f)) minimum = 0.0f;
  const float braking = speed * speed / (2.0f * mu * AiBrakeGripMargin * AiGravity);
  // The minimum is a floor for the total, not an addition to it.
  return Min(LargestFloat, Max(minimum, braking + AiLookAheadExtra));
}

float VEXA_WheelSolverMath::AiCornerSpeed(float muLateral, float radius, float margin) {
  if (!AllFinite(muLateral, radius) || !std::isfinite(margin)) return 0.0f;
  // From v² = mu·g·r, four times the radius allows twice the speed. The radius floor keeps a zero
  // or negative radius from yielding 0.
  return std::sqrt(Max(0.0f, muLateral * margin) * AiGravity * Max(radius, AiMinCornerRadius));
}

float VEXA_WheelSolverMath::AiApproachSpeed(float cornerSpeed, float distance, float muLongitudinal, float margin) {
  if (!std::isfinite(cornerSpeed)) return 0.0f;
  // Without a usable distance or grip, no braking room is assumed and the corner speed itself is
  // the limit.
  if (!AllFinite(distance, muLongitudinal) || !std::isfinite(margin)) return Max(0.0f, cornerSpeed);
  // From v² = vc² + 2·a·d: a corner speed of 10 m/s and a braking term of 300 allow 20 m/s now. A
  // negative distance counts as 0.
  return std::sqrt(cornerSpeed * cornerSpeed +
                   2.0f * AiGravity * Max(0.0f, muLongitudinal * margin) * Max(0.0f, distance));
}

float VEXA_WheelSolverMath::AiThrottleScale(float forwardSpeed, float drivenCombinedPeakUnits) {
  // Near standstill in either direction the throttle isn't reduced, so the car can pull away.
  if (!AllFinite(forwardSpeed, drivenCombinedPeakUnits) || std::fabs(forwardSpeed) < AiThrottleEngageSpeed) {
    return 1.0f;
  }
  const float fallPerUnit = (1.0f - AiThrottleFloor) / (AiThrottleSlipFull - AiThrottleSlipStart);
  return Clamp(1.0f - fallPerUnit * (drivenCombinedPeakUnits - AiThrottleSlipStart), AiThrottleFloor, 1.0f);
}

// ---------------------------------------------------------------------------
// Wheel bounds

Vector3 VEXA_WheelSolverMath::ClosestPointOnWheelBounds(const Vector3& position, const Vector3& hub,
                                                        const Quaternion& wheelRotation, float steerDeg, float radius,
                                                        float width) {
  // The wheel's right axis turned by the steering about its up axis.
  const float delta = steerDeg * Deg2Rad;
  const Vector3 axle = wheelRotation * Vector3(std::cos(delta), 0.0f, -std::sin(delta));
  const Vector3 v = position - hub;
  const float t = Vector3::Dot(v, axle);
  const float tc = Clamp(t, -width * 0.5f, width * 0.5f);
  // Uses the unclamped t; with tc, a point beside the wheel would leak its sideways offset into
  // the radial part.
  Vector3 radial = v - axle * t;
  // Division happens only outside the radius, so a point on the axle can't divide by zero. With
  // radius 0.3 and width 0.2, a point 0.5 along the axle and 0.4 out lands at 0.1 and 0.3.
  if (radial.sqrMagnitude() > radius * radius) radial = radial / radial.magnitude() * radius;
  return hub + axle * tc + radial;
}

}  // namespace QuorvaneGames
