#include "vexa/wheels/models/VEXA_Tire.h"

#include <cmath>
#include <numbers>

#include "vexa/wheels/models/VEXA_WheelNumerics.h"

namespace QuorvaneGames {

using namespace wheelmath;

double VEXA_Tire::Finite(double value, double fallback) { return FiniteOr(value, fallback); }

double VEXA_Tire::Clamp(double v, double lo, double hi) { return wheelmath::Clamp(v, lo, hi); }

// ---------------------------------------------------------------------------
// Baking

VEXA_TireAxis VEXA_Tire::BakeAxis(float peakGrip, double peakSlip, float slideGrip, float sharpness) {
  constexpr double pi = std::numbers::pi;
  // sin(C·π/2) = slide grip: the curve tends to the slide grip at large slip.
  const double C = 2.0 - (2.0 / pi) * std::asin(Clamp(slideGrip, MinSlideGrip, MaxSlideGrip));
  const double E = Clamp(sharpness, MinSharpness, MaxSharpness) * SharpnessScale - SharpnessOffset;

  // The peak sits where C·atan(φ(u)) = π/2, i.e. φ(u) = u − E(u − atan u) = tan(π/(2C)).
  // With E ≤ 0.61 the derivative 1 − E·u²/(u² + 1) stays ≥ 0.39.
  const double target = std::tan(pi / (2.0 * C));
  double u = target;
  for (int i = 0; i < NewtonIterations; ++i) {
    const double u2 = u * u;
    const double d = (u - E * (u - std::atan(u)) - target) / (1.0 - E * u2 / (u2 + 1.0));
    u -= d;
    if (std::fabs(d) < Max(1.0, std::fabs(u)) * NewtonTolerance) break;
  }

  const double slip = Max(MinPeakSlip, peakSlip);
  VEXA_TireAxis axis;
  axis.peakGrip = wheelmath::Max(0.0f, peakGrip);
  axis.peakSlip = static_cast<float>(slip);
  axis.B = static_cast<float>(u / slip);
  axis.C = static_cast<float>(C);
  axis.E = static_cast<float>(E);
  return axis;
}

VEXA_TireParams VEXA_Tire::Bake(const VEXA_TireAuthoring& a) {
  using R = VEXA_RoadCarTire;
  auto finite = [](float v, float fallback) { return FiniteOr(v, fallback); };
  const float peakGripLongitudinal = finite(a.peakGripLongitudinal, R::PeakGripLongitudinal);
  const float peakGripLateral = finite(a.peakGripLateral, R::PeakGripLateral);
  const float peakSlipRatio = finite(a.peakSlipRatio, R::PeakSlipRatio);
  const float peakSlipAngleDeg = finite(a.peakSlipAngleDeg, R::PeakSlipAngleDeg);
  const float slideGripLongitudinal = finite(a.slideGripLongitudinal, R::SlideGripLongitudinal);
  const float slideGripLateral = finite(a.slideGripLateral, R::SlideGripLateral);
  const float sharpnessLongitudinal = finite(a.sharpnessLongitudinal, R::SharpnessLongitudinal);
  const float sharpnessLateral = finite(a.sharpnessLateral, R::SharpnessLateral);
  const float loadSensitivity = finite(a.loadSensitivity, R::LoadSensitivity);
  const float relaxationLengthLateral = finite(a.relaxationLengthLateral, R::RelaxationLengthLateral);
  const float relaxationRatioLongitudinal = finite(a.relaxationRatioLongitudinal, R::RelaxationRatioLongitudinal);
  const float treadDampingRatio = finite(a.treadDampingRatio, R::TreadDampingRatio);
  const float rollingResistance = finite(a.rollingResistance, R::RollingResistance);
  const float rollingResistanceSpeed = finite(a.rollingResistanceSpeed, R::RollingResistanceSpeed);
  const float breakawayResistance = finite(a.breakawayResistance, R::BreakawayResistanceFallback);

  VEXA_TireParams p;
  p.longitudinal = BakeAxis(peakGripLongitudinal, wheelmath::Max(MinPeakSlipRatio, peakSlipRatio),
                            slideGripLongitudinal, sharpnessLongitudinal);
  const double angle = Clamp(peakSlipAngleDeg, MinPeakSlipAngleDeg, MaxPeakSlipAngleDeg) * (std::numbers::pi / 180.0);
  p.lateral = BakeAxis(peakGripLateral, std::tan(angle), slideGripLateral, sharpnessLateral);
  p.loadSensitivity = wheelmath::Clamp(loadSensitivity, 0.0f, MaxLoadSensitivity);
  p.sigmaLateral = wheelmath::Max(MinRelaxationLength, relaxationLengthLateral);
  p.sigmaLongitudinal = wheelmath::Max(MinRelaxationLength, relaxationLengthLateral * relaxationRatioLongitudinal);
  p.treadDampingRatio = wheelmath::Clamp(treadDampingRatio, 0.0f, MaxTreadDampingRatio);
  p.rollingResistance = wheelmath::Max(0.0f, rollingResistance);
  p.rollingResistanceSpeed = wheelmath::Max(0.0f, rollingResistanceSpeed);
  p.breakawayResistance = wheelmath::Clamp(breakawayResistance, 0.0f, MaxBreakawayResistance);
  return p;
}

// ---------------------------------------------------------------------------
// Curve

namespace {

// x² ÷ (x² + 1) without an ∞ ÷ ∞ for huge x.
float SquareRatio(float x) {
  const float x2 = x * x;
  return std::isfinite(x2) ? x2 / (x2 + 1.0f) : 1.0f;
}

// A divisor for slips: baked peak slips are ≥ 1e-6; an unbaked zero must not divide.
float SlipDivisor(const VEXA_TireAxis& axis) {
  return Max(axis.peakSlip, static_cast<float>(VEXA_TireConstants::MinPeakSlip));
}

}  // namespace

float VEXA_Tire::Curve(float s, const VEXA_TireAxis& axis) {
  const float x = axis.B * s;
  return std::sin(axis.C * std::atan(x - axis.E * (x - std::atan(x))));
}

float VEXA_Tire::CurveSlope(float s, const VEXA_TireAxis& axis) {
  const float x = axis.B * s;
  const float phi = x - axis.E * (x - std::atan(x));
  return axis.B * axis.C * std::cos(axis.C * std::atan(phi)) * (1.0f - axis.E * SquareRatio(x)) / (phi * phi + 1.0f);
}

float VEXA_Tire::LoadFactor(float fz, float referenceLoad, float loadSensitivity) {
  if (!Greater(referenceLoad, 0.0f) || !Greater(loadSensitivity, 0.0f)) return 1.0f;
  // Sensitivities beyond the baked range could make the denominator vanish at low load.
  const float k = Min(loadSensitivity, MaxLoadSensitivity);
  return 1.0f / ((Max(0.0f, fz) / referenceLoad - 1.0f) * k + 1.0f);
}

float VEXA_Tire::SlipStiffness(const VEXA_TireAxis& axis) { return axis.B * axis.C * axis.peakGrip; }

float VEXA_Tire::RollingResistanceCoefficient(const VEXA_TireParams& params, float speed) {
  return params.rollingResistance + params.rollingResistanceSpeed * speed * speed;
}

// ---------------------------------------------------------------------------
// Forces

namespace {

// The curve and its slope at one slip, the arc tangents computed once: the
// same bits as Curve and CurveSlope.
struct CurvePoint {
  float value;
  float slope;
};

CurvePoint CurveWithSlope(float s, const VEXA_TireAxis& axis) {
  const float x = axis.B * s;
  const float phi = x - axis.E * (x - std::atan(x));
  const float angle = axis.C * std::atan(phi);
  return {std::sin(angle), axis.B * axis.C * std::cos(angle) * (1.0f - axis.E * SquareRatio(x)) / (phi * phi + 1.0f)};
}

template <bool WithSlope>
VEXA_TireForce EvaluateTire(const VEXA_TireParams& p, float kappa, float alpha, float fz, float referenceLoad,
                            float muScaleLongitudinal, float muScaleLateral) {
  VEXA_TireForce f;
  if (!Greater(fz, 0.0f)) return f;

  const VEXA_TireAxis& lon = p.longitudinal;
  const VEXA_TireAxis& lat = p.lateral;
  const float lambda = VEXA_Tire::LoadFactor(fz, referenceLoad, p.loadSensitivity);
  const float Dx = lambda * lon.peakGrip * Max(0.0f, muScaleLongitudinal);
  const float Dy = lambda * lat.peakGrip * Max(0.0f, muScaleLateral);

  const float pk = SlipDivisor(lon);
  const float pa = SlipDivisor(lat);
  const float sx = kappa / pk;
  const float sy = alpha / pa;
  const float rho = std::sqrt(sx * sx + sy * sy);
  f.normalizedSlip = rho;

  if (sy == 0.0f) {
    if constexpr (WithSlope) {
      const CurvePoint point = CurveWithSlope(kappa, lon);
      f.longitudinal = Dx * point.value * fz;
      f.longitudinalSlope = Dx * point.slope * fz;
    } else {
      f.longitudinal = Dx * VEXA_Tire::Curve(kappa, lon) * fz;
    }
    return f;
  }
  if (!GreaterEqual(rho, VEXA_TireConstants::MinCombinedSlip)) {
    if constexpr (WithSlope) f.longitudinalSlope = Dx * lon.B * lon.C * fz;
    return f;
  }

  // Both axes see the same normalised slip ρ, each in its own direction share.
  const CurvePoint pointLon =
      WithSlope ? CurveWithSlope(rho * pk, lon) : CurvePoint{VEXA_Tire::Curve(rho * pk, lon), 0.0f};
  const float curveLon = pointLon.value;
  f.longitudinal = Dx * (sx / rho) * curveLon * fz;
  f.lateral = Dy * (sy / rho) * VEXA_Tire::Curve(rho * pa, lat) * fz;
  if constexpr (WithSlope) {
    f.longitudinalSlope =
        Dx * fz / pk * (sy * sy / (rho * rho * rho) * curveLon + sx * sx / (rho * rho) * pk * pointLon.slope);
  }
  return f;
}

}  // namespace

VEXA_TireForce VEXA_Tire::Evaluate(const VEXA_TireParams& params, float slipRatio, float slipLateral, float fz,
                                   float referenceLoad, float muScaleLongitudinal, float muScaleLateral) {
  return EvaluateTire<true>(params, slipRatio, slipLateral, fz, referenceLoad, muScaleLongitudinal, muScaleLateral);
}

VEXA_TireForce VEXA_Tire::EvaluateForces(const VEXA_TireParams& params, float slipRatio, float slipLateral, float fz,
                                         float referenceLoad, float muScaleLongitudinal, float muScaleLateral) {
  return EvaluateTire<false>(params, slipRatio, slipLateral, fz, referenceLoad, muScaleLongitudinal, muScaleLateral);
}

// ---------------------------------------------------------------------------
// Relaxation

void VEXA_TireRelaxation::Coefficients(float absLongitudinalSpeed, float substep, float sigma, float& decay,
                                       float& phi) {
  float x = MulZeroSafe(Abs(absLongitudinalSpeed), Max(0.0f, substep)) / Max(sigma, MinSigma);
  if (!std::isfinite(x)) x = NonFiniteExponent;
  if (x < SeriesThreshold) {
    decay = std::exp(-x);
    phi = 1.0f - x * (0.5f - x * (1.0f / 6.0f - x / 24.0f));  // (1 − e^−x) ÷ x near 0
  } else if (x >= ExponentCap) {
    decay = 0.0f;
    phi = 1.0f / x;
  } else {
    decay = std::exp(-x);
    phi = (1.0f - decay) / x;
  }
}

float VEXA_TireRelaxation::Gain(float substep, float sigma, float phi) {
  return Max(0.0f, substep) / Max(sigma, MinSigma) * phi;
}

float VEXA_TireRelaxation::ClampState(float state) {
  if (std::isnan(state)) return 0.0f;
  return wheelmath::Clamp(state, -StateLimit, StateLimit);
}

float VEXA_TireRelaxation::Step(float state, float decay, float phi, float substep, float sigma, float slipVelocity) {
  return ClampState(MulZeroSafe(state, decay) + MulZeroSafe(Gain(substep, sigma, phi), slipVelocity));
}

float VEXA_TireRelaxation::LimitStoredSlip(float state, float absVx, float absVy, float B, float C) {
  if (!(std::isfinite(state) && std::isfinite(absVx) && std::isfinite(absVy) && std::isfinite(B) &&
        std::isfinite(C))) {
    return state;
  }
  if (!(absVx < StoredSlipCapSpeed) || !(B * C > 0.0f)) return state;
  const float limit = Max(1.0f / (B * C), absVy / Max(absVx, StoredSlipKinematicFloor));
  return wheelmath::Clamp(state, -limit, limit);
}

float VEXA_TireRelaxation::TreadDampingRatio(float authoredRatio, float absVx, float sigma, float stiffness,
                                             float mass) {
  if (!(Greater(sigma, 0.0f) && Greater(stiffness, 0.0f) && Greater(mass, 0.0f))) return authoredRatio;
  const float fadeSpeed = 2.0f * sigma * std::sqrt(stiffness / mass);
  return authoredRatio * Max(0.0f, 1.0f - TreadDampingFade * absVx / fadeSpeed);
}

float VEXA_TireRelaxation::Bleed(float state, float deltaTime) {
  return state * std::exp(-Max(0.0f, deltaTime) / AirborneTimeConstant);
}

}  // namespace QuorvaneGames
