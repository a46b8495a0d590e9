#include "vexa/wheels/models/VEXA_Tire.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <xsimd/xsimd.hpp>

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

// The x86-64 baseline's four float lanes, named rather than left to the
// compiler's flags, so no build picks other instructions (and other roundings)
// for the tyre and no machine dispatches to them at run time.
using TireLanes = xsimd::batch<float, xsimd::sse2>;
using TireLaneMask = TireLanes::batch_bool_type;
static_assert(TireLanes::size == VEXA_TireLanes::Width);

constexpr float LaneInfinity = std::numeric_limits<float>::infinity();
constexpr float LanePi = std::numbers::pi_v<float>;
// π in two parts: whole turns times the first part are exact below 2^16 turns.
constexpr float LanePiHigh = 3.140625f;
constexpr float LanePiLow = static_cast<float>(std::numbers::pi - 3.140625);

// Lanes that are not a number: a compare for equality is quiet, where the
// ordered compares raise the invalid flag (and trap where it traps).
TireLaneMask LaneIsNaN(const TireLanes& v) { return v != v; }

// The arc tangent. The library's divides by |v| and compares with ordered
// predicates, so 0 and NaN lanes go in as 1 and ±∞ as the largest float, and
// 0 and NaN take back their own value.
[[gnu::always_inline]] inline TireLanes LaneAtan(const TireLanes& v) {
  const TireLaneMask keep = LaneIsNaN(v) | (v == TireLanes(0.0f));
  const TireLanes bounded =
      xsimd::select(xsimd::abs(v) == TireLanes(LaneInfinity), xsimd::copysign(TireLanes(LargestFloat), v), v);
  return xsimd::select(keep, v, xsimd::atan(xsimd::select(keep, TireLanes(1.0f), bounded)));
}

struct SinCosLanes {
  TireLanes sin;
  TireLanes cos;
};

// Sine and cosine. The angle is first brought within ±π/2 by whole turns of π
// here, the same way in every lane: the library chooses its own reduction by
// the largest lane, which would let a lane's bits depend on its neighbours.
// Inside ±π/2 its choices agree lane by lane.
[[gnu::always_inline]] inline SinCosLanes LaneSinCos(const TireLanes& angle) {
  const TireLaneMask invalid = LaneIsNaN(angle) | (xsimd::abs(angle) == TireLanes(LaneInfinity));
  const TireLanes a = xsimd::select(invalid, TireLanes(0.0f), angle);
  const TireLanes turns = xsimd::nearbyint(a * TireLanes(1.0f / LanePi));
  TireLanes r = (a - turns * TireLanes(LanePiHigh)) - turns * TireLanes(LanePiLow);
  r = xsimd::min(xsimd::max(r, TireLanes(-0.5f * LanePi)), TireLanes(0.5f * LanePi));
  // Each odd turn flips both signs.
  const TireLanes half = turns * TireLanes(0.5f);
  const TireLanes sign = xsimd::select(xsimd::floor(half) != half, TireLanes(-1.0f), TireLanes(1.0f));
  const auto [sine, cosine] = xsimd::sincos(r);
  const TireLanes nan(std::numeric_limits<float>::quiet_NaN());
  return {xsimd::select(invalid, nan, sine * sign), xsimd::select(invalid, nan, cosine * sign)};
}

struct CurveLanes {
  TireLanes value;
  TireLanes slope;  // d value / d s
};

// The normalised curve and its slope at slip s, four axes at once; an unused
// lane (all zeros) reads 0 and the slope B·C = 0.
[[gnu::always_inline]] inline CurveLanes LaneCurve(const TireLanes& s, const TireLanes& B, const TireLanes& C,
                                                   const TireLanes& E) {
  const TireLanes one(1.0f);
  const TireLanes x = B * s;
  const TireLanes phi = x - E * (x - LaneAtan(x));
  const SinCosLanes angle = LaneSinCos(C * LaneAtan(phi));
  // x² ÷ (x² + 1) without an ∞ ÷ ∞ for huge x.
  const TireLanes x2 = x * x;
  const TireLaneMask huge = LaneIsNaN(x2) | (x2 == TireLanes(LaneInfinity));
  const TireLanes x2Finite = xsimd::select(huge, TireLanes(0.0f), x2);
  const TireLanes squareRatio = xsimd::select(huge, one, x2Finite / (x2Finite + one));
  return {angle.sin, B * C * angle.cos * (one - E * squareRatio) / (phi * phi + one)};
}

// One axis of the curve in four lanes, filled lane by lane.
struct CurveInput {
  alignas(16) float s[VEXA_TireLanes::Width] = {};
  alignas(16) float B[VEXA_TireLanes::Width] = {};
  alignas(16) float C[VEXA_TireLanes::Width] = {};
  alignas(16) float E[VEXA_TireLanes::Width] = {};

  void Set(int lane, float slip, const VEXA_TireAxis& axis) {
    s[lane] = slip;
    B[lane] = axis.B;
    C[lane] = axis.C;
    E[lane] = axis.E;
  }
};

struct CurveOutput {
  alignas(16) float value[VEXA_TireLanes::Width] = {};
  alignas(16) float slope[VEXA_TireLanes::Width] = {};
};

[[gnu::always_inline]] inline CurveOutput EvaluateCurveInline(const CurveInput& in) {
  const CurveLanes curve = LaneCurve(TireLanes::load_aligned(in.s), TireLanes::load_aligned(in.B),
                                     TireLanes::load_aligned(in.C), TireLanes::load_aligned(in.E));
  CurveOutput out;
  curve.value.store_aligned(out.value);
  curve.slope.store_aligned(out.slope);
  return out;
}

CurveOutput EvaluateCurve(const CurveInput& in) { return EvaluateCurveInline(in); }

// Both axes in one body, so their independent chains of arithmetic overlap.
void EvaluateCurves(const CurveInput& lonIn, const CurveInput& latIn, CurveOutput& lonOut, CurveOutput& latOut) {
  lonOut = EvaluateCurveInline(lonIn);
  latOut = EvaluateCurveInline(latIn);
}

CurveOutput EvaluateCurve(float s, const VEXA_TireAxis& axis) {
  CurveInput in;
  in.Set(0, s, axis);
  return EvaluateCurve(in);
}

// A divisor for slips: baked peak slips are ≥ 1e-6; an unbaked zero must not divide.
float SlipDivisor(const VEXA_TireAxis& axis) {
  return Max(axis.peakSlip, static_cast<float>(VEXA_TireConstants::MinPeakSlip));
}

}  // namespace

float VEXA_Tire::Curve(float s, const VEXA_TireAxis& axis) { return EvaluateCurve(s, axis).value[0]; }

float VEXA_Tire::CurveSlope(float s, const VEXA_TireAxis& axis) { return EvaluateCurve(s, axis).slope[0]; }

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

// How a lane's curve values become forces.
enum class TireLaneCase : unsigned char {
  Idle,      // unused or unloaded: no force
  Pure,      // no lateral slip: the longitudinal curve at κ
  Small,     // combined slip too small to share out: only the slope at zero
  Combined,  // both curves at the normalised slip ρ
};

// Each lane's own scalar arithmetic around one four-wide pass per curve axis;
// nothing in a lane reads another lane.
template <bool WithSlope>
void EvaluateTireLanes(const VEXA_TireLanes& in, VEXA_TireForce (&out)[VEXA_TireLanes::Width]) {
  constexpr int W = VEXA_TireLanes::Width;
  TireLaneCase cases[W];
  float Dx[W], Dy[W], pk[W], sx[W], sy[W], rho[W];
  CurveInput lonIn;
  CurveInput latIn;
  bool anyCombined = false;

  for (int i = 0; i < W; ++i) {
    out[i] = VEXA_TireForce{};
    cases[i] = TireLaneCase::Idle;
    const VEXA_TireParams* p = in.params[i];
    const float fz = in.fz[i];
    if (p == nullptr || !Greater(fz, 0.0f)) continue;

    const VEXA_TireAxis& lon = p->longitudinal;
    const VEXA_TireAxis& lat = p->lateral;
    const float lambda = VEXA_Tire::LoadFactor(fz, in.referenceLoad[i], p->loadSensitivity);
    Dx[i] = lambda * lon.peakGrip * Max(0.0f, in.muScaleLongitudinal[i]);
    Dy[i] = lambda * lat.peakGrip * Max(0.0f, in.muScaleLateral[i]);
    pk[i] = SlipDivisor(lon);
    const float pa = SlipDivisor(lat);
    sx[i] = in.slipRatio[i] / pk[i];
    sy[i] = in.slipLateral[i] / pa;
    rho[i] = std::sqrt(sx[i] * sx[i] + sy[i] * sy[i]);
    out[i].normalizedSlip = rho[i];

    if (sy[i] == 0.0f) {
      cases[i] = TireLaneCase::Pure;
      lonIn.Set(i, in.slipRatio[i], lon);
    } else if (!GreaterEqual(rho[i], VEXA_TireConstants::MinCombinedSlip)) {
      cases[i] = TireLaneCase::Small;
    } else {
      // Both axes see the same normalised slip ρ, each in its own direction share.
      cases[i] = TireLaneCase::Combined;
      lonIn.Set(i, rho[i] * pk[i], lon);
      latIn.Set(i, rho[i] * pa, lat);
      anyCombined = true;
    }
  }

  CurveOutput lonCurve;
  CurveOutput latCurve;
  if (anyCombined) {
    EvaluateCurves(lonIn, latIn, lonCurve, latCurve);
  } else {
    lonCurve = EvaluateCurve(lonIn);
  }

  for (int i = 0; i < W; ++i) {
    VEXA_TireForce& f = out[i];
    const float fz = in.fz[i];
    switch (cases[i]) {
      case TireLaneCase::Idle:
        break;
      case TireLaneCase::Pure:
        f.longitudinal = Dx[i] * lonCurve.value[i] * fz;
        if constexpr (WithSlope) f.longitudinalSlope = Dx[i] * lonCurve.slope[i] * fz;
        break;
      case TireLaneCase::Small:
        if constexpr (WithSlope) {
          const VEXA_TireAxis& lon = in.params[i]->longitudinal;
          f.longitudinalSlope = Dx[i] * lon.B * lon.C * fz;
        }
        break;
      case TireLaneCase::Combined: {
        const float curveLon = lonCurve.value[i];
        const float r = rho[i];
        f.longitudinal = Dx[i] * (sx[i] / r) * curveLon * fz;
        f.lateral = Dy[i] * (sy[i] / r) * latCurve.value[i] * fz;
        if constexpr (WithSlope) {
          f.longitudinalSlope = Dx[i] * fz / pk[i] *
                                (sy[i] * sy[i] / (r * r * r) * curveLon + sx[i] * sx[i] / (r * r) * pk[i] * lonCurve.slope[i]);
        }
        break;
      }
    }
  }
}

template <bool WithSlope>
VEXA_TireForce EvaluateTire(const VEXA_TireParams& p, float kappa, float alpha, float fz, float referenceLoad,
                            float muScaleLongitudinal, float muScaleLateral) {
  VEXA_TireLanes lanes;
  lanes.params[0] = &p;
  lanes.slipRatio[0] = kappa;
  lanes.slipLateral[0] = alpha;
  lanes.fz[0] = fz;
  lanes.referenceLoad[0] = referenceLoad;
  lanes.muScaleLongitudinal[0] = muScaleLongitudinal;
  lanes.muScaleLateral[0] = muScaleLateral;
  VEXA_TireForce out[VEXA_TireLanes::Width];
  EvaluateTireLanes<WithSlope>(lanes, out);
  return out[0];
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

void VEXA_Tire::Evaluate(const VEXA_TireLanes& lanes, VEXA_TireForce (&forces)[VEXA_TireLanes::Width]) {
  EvaluateTireLanes<true>(lanes, forces);
}

void VEXA_Tire::EvaluateForces(const VEXA_TireLanes& lanes, VEXA_TireForce (&forces)[VEXA_TireLanes::Width]) {
  EvaluateTireLanes<false>(lanes, forces);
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
