/*
 * Checks the tire model by comparing its results with closed formulas, finite differences and
 * hand-computed numbers. Authored values are baked into per-axis curve constants; the force tests
 * feed those constants with slips, a load and grip scales, and the relaxation tests cover the
 * stored slip that builds up over time. Most tests share one baked road tire and compare within a
 * tolerance, while limits and fallbacks are often compared exactly. The lane test goes further and
 * demands identical bits from the four-wide and the single evaluation.
 */
#include "vexa/wheels/models/VEXA_Tire.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/wheels/wheel_test_support.h"

namespace QuorvaneGames {
namespace {

using wheeltest::kInf;
using wheeltest::kNaN;

// Baked on first use and kept for the whole run, so tests may hold references and pointers to its
// axes. It is shared and const: a test that needs other constants copies it, as the lane test does
// with its wild tire.
const VEXA_TireParams& RoadTire() {
  static const VEXA_TireParams p = VEXA_Tire::Bake(VEXA_TireAuthoring::RoadCar());
  return p;
}

// ---------------------------------------------------------------------------
// Baking and the curve

TEST(TireBake, RoadCarCurveConstants) {
  const VEXA_TireParams& p = RoadTire();
  const float pi = std::numbers::pi_v<float>;
  // C is chosen so that the curve ends at the slide grip. For 0.55, asin is 0.5824, C is 2 −
  // 0.3707 = 1.6293, and sin(C·π/2) = sin(π − 0.5824) = 0.55 again.
  EXPECT_NEAR(p.longitudinal.C, 2.0f - (2.0f / pi) * std::asin(0.55f), 1e-6f);
  EXPECT_NEAR(p.longitudinal.C, 1.629f, 1e-3f);
  EXPECT_NEAR(p.longitudinal.E, 0.61f, 1e-6f);
  EXPECT_FLOAT_EQ(p.longitudinal.peakGrip, 1.05f);
  EXPECT_FLOAT_EQ(p.longitudinal.peakSlip, 0.105f);
  // The angle is authored in degrees but stored as its tangent, so lateral slips passed to the
  // model are tangents too: 9° becomes 0.1584.
  EXPECT_NEAR(p.lateral.peakSlip, std::tan(9.0f * pi / 180.0f), 1e-6f);
  EXPECT_NEAR(p.lateral.peakSlip, 0.1584f, 1e-4f);
  // E is linear in the sharpness: 3.8 · 0.6 − 3 = −0.72. The same line gives the longitudinal 0.61
  // at a sharpness of 0.95.
  EXPECT_NEAR(p.lateral.E, 0.6f * 3.8f - 3.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.sigmaLateral, 0.5f);
  EXPECT_FLOAT_EQ(p.sigmaLongitudinal, 0.25f);
  EXPECT_FLOAT_EQ(p.breakawayResistance, 0.07f);
}

TEST(TireBake, CurvePeaksAtThePeakSlipAndTendsToTheSlideGrip) {
  for (const VEXA_TireAxis* axis : {&RoadTire().longitudinal, &RoadTire().lateral}) {
    const float peak = axis->peakSlip;
    // The curve is normalised: it reaches 1 at the peak slip, and the friction level is multiplied
    // in later through peakGrip. Being below 1 at both 0.8 and 1.2 times the peak slip shows a
    // maximum there and not just a crossing.
    EXPECT_NEAR(VEXA_Tire::Curve(peak, *axis), 1.0f, 1e-5f);
    EXPECT_NEAR(VEXA_Tire::CurveSlope(peak, *axis), 0.0f, 1e-2f);
    EXPECT_LT(VEXA_Tire::Curve(peak * 0.8f, *axis), 1.0f);
    EXPECT_LT(VEXA_Tire::Curve(peak * 1.2f, *axis), 1.0f);
    EXPECT_NEAR(VEXA_Tire::Curve(-peak, *axis), -1.0f, 1e-5f);  // odd
  }
  // At a slip of 1e5 the arctangent is practically π/2, so what remains is sin(C·π/2), the slide
  // grip of the axis as a fraction of its peak.
  EXPECT_NEAR(VEXA_Tire::Curve(1e5f, RoadTire().longitudinal), 0.55f, 1e-3f);
  EXPECT_NEAR(VEXA_Tire::Curve(1e5f, RoadTire().lateral), 0.89f, 1e-3f);
}

TEST(TireBake, SlopeMatchesTheCurve) {
  const VEXA_TireAxis& axis = RoadTire().longitudinal;
  for (float s : {0.0f, 0.03f, 0.2f, 0.5f, -0.4f}) {
    const float h = 1e-3f;
    // A central difference, whose error shrinks with h². At s = 0 the two samples lie on either
    // side of the origin, so a kink between the positive and negative branch would show.
    const float numeric = (VEXA_Tire::Curve(s + h, axis) - VEXA_Tire::Curve(s - h, axis)) / (2 * h);
    EXPECT_NEAR(VEXA_Tire::CurveSlope(s, axis), numeric, 2e-2f) << "s " << s;
  }
  // At zero slip the cosine and both inner factors are 1, leaving B·C. SlipStiffness is that slope
  // times the peak grip of 1.05, because the curve itself peaks at 1.
  EXPECT_NEAR(VEXA_Tire::CurveSlope(0.0f, axis), axis.B * axis.C, 1e-4f);
  EXPECT_FLOAT_EQ(VEXA_Tire::SlipStiffness(axis), axis.B * axis.C * 1.05f);
  // The square of 1e30 does not fit in a float, so a ratio such as x²/(x² + 1) would become
  // infinity over infinity, which is NaN. The slope has to stay finite even there.
  EXPECT_TRUE(std::isfinite(VEXA_Tire::CurveSlope(1e30f, axis)));
}

// The curve against the same formula in double precision, including axes whose
// angle C·atan(φ) passes ±π/2 and ±π, where the sine and cosine change sign.
TEST(TireBake, CurveAndSlopeAgreeWithDoublePrecision) {
  const VEXA_TireAxis steep{1.0f, 0.1f, 12.0f, 3.0f, -1.0f};  // C = 3: angles up to 3π/2
  for (const VEXA_TireAxis* axis : {&RoadTire().longitudinal, &RoadTire().lateral, &steep}) {
    for (float s : {0.0f, 1e-6f, 0.004f, 0.05f, 0.105f, 0.3f, 1.0f, 4.0f, 1e5f}) {
      for (float sign : {1.0f, -1.0f}) {
        // The product B·s is rounded in float first and only then widened, so both sides start
        // from the same argument. Otherwise that rounding would count against the 1e-6 tolerance.
        const double x = static_cast<double>(axis->B * (sign * s));
        const double B = axis->B, C = axis->C, E = axis->E;
        const double phi = x - E * (x - std::atan(x));
        const double value = std::sin(C * std::atan(phi));
        // The chain rule on sin(C·atan(φ(x))): the derivative of φ is 1 − E·x²/(x² + 1), that of
        // atan(φ) is 1/(φ² + 1), and B comes from x = B·s.
        const double slope = B * C * std::cos(C * std::atan(phi)) * (1.0 - E * x * x / (x * x + 1.0)) / (phi * phi + 1.0);
        EXPECT_NEAR(VEXA_Tire::Curve(sign * s, *axis), value, 1e-6) << "C " << C << " s " << sign * s;
        // The tolerance scales with B·C, the slope at zero slip, so steep and flat axes are held
        // to the same relative precision.
        EXPECT_NEAR(VEXA_Tire::CurveSlope(sign * s, *axis), slope, 2e-6 * std::fabs(B * C)) << "C " << C << " s " << sign * s;
      }
    }
  }
}

// The expected fields are inputs as well: the shape values that the authored ones should be
// clamped to. The accepted ranges are 0.25 to 0.99 for the slide grip and 0 to 0.95 for the
// sharpness.
struct AxisClampCase {
  const char* name;
  float slideGrip, sharpness;
  float expectedSlide, expectedSharpness;
};

class TireAxisClamps : public ::testing::TestWithParam<AxisClampCase> {};

// Bakes the out-of-range shape and its limit and compares the constants, so the test needs no copy
// of the formula for B. Both bakes share peak grip and peak slip, which leaves the shape as the
// one difference.
TEST_P(TireAxisClamps, OutOfRangeShapesBakeAsTheirLimits) {
  const AxisClampCase& c = GetParam();
  const VEXA_TireAxis got = VEXA_Tire::BakeAxis(1.0f, 0.1, c.slideGrip, c.sharpness);
  const VEXA_TireAxis want = VEXA_Tire::BakeAxis(1.0f, 0.1, c.expectedSlide, c.expectedSharpness);
  EXPECT_FLOAT_EQ(got.C, want.C);
  EXPECT_FLOAT_EQ(got.E, want.E);
  EXPECT_FLOAT_EQ(got.B, want.B);
  // Clamping the shape must not move the peak: the curve still reaches 1 at the requested slip of
  // 0.1.
  EXPECT_NEAR(VEXA_Tire::Curve(0.1f, got), 1.0f, 1e-5f);
}

// Each case pushes one value out of range and keeps the other valid. The upper slide limit matters
// for the shape: a slide grip of 1 would give C = 2 − 1 = 1, a curve that approaches its peak
// without passing it, while 0.99 gives C = 1.09 and a real maximum.
INSTANTIATE_TEST_SUITE_P(Wheels, TireAxisClamps,
                         ::testing::Values(AxisClampCase{"SlideGripLow", 0.2f, 0.5f, 0.25f, 0.5f},
                                           AxisClampCase{"SlideGripHigh", 1.0f, 0.5f, 0.99f, 0.5f},
                                           AxisClampCase{"SharpnessHigh", 0.7f, 1.0f, 0.7f, 0.95f},
                                           AxisClampCase{"SharpnessNegative", 0.7f, -1.0f, 0.7f, 0.0f}),
                         wheeltest::CaseName());

// Finite values outside their range go to the nearest limit, whereas NaN and infinity are replaced
// by the road car's value, except for the breakaway resistance, which becomes 0.
TEST(TireBake, AuthoredValuesAreClampedAndNonFiniteOnesFallBack) {
  VEXA_TireAuthoring a = VEXA_TireAuthoring::RoadCar();
  a.peakSlipAngleDeg = 95.0f;
  a.loadSensitivity = 2.0f;
  a.relaxationLengthLateral = 0.0f;
  a.treadDampingRatio = 3.0f;
  a.rollingResistance = -1.0f;
  a.breakawayResistance = 1.0f;
  a.peakGripLongitudinal = -2.0f;
  VEXA_TireParams p = VEXA_Tire::Bake(a);
  // Past 90° the tangent turns negative (tan 95° is about −11.4), so the angle stops at 89°, where
  // the tangent is 57.29. The wide tolerance allows for how steep the tangent is there.
  EXPECT_NEAR(p.lateral.peakSlip, std::tan(89.0 * std::numbers::pi / 180.0), 1e-2);
  EXPECT_FLOAT_EQ(p.loadSensitivity, 0.35f);
  EXPECT_FLOAT_EQ(p.sigmaLateral, 0.02f);
  // The longitudinal length has a floor of its own: half the clamped lateral length, the road
  // car's proportion, would be 0.01, yet the result is 0.02.
  EXPECT_FLOAT_EQ(p.sigmaLongitudinal, 0.02f);
  EXPECT_FLOAT_EQ(p.treadDampingRatio, 1.4f);
  EXPECT_EQ(p.rollingResistance, 0.0f);
  EXPECT_FLOAT_EQ(p.breakawayResistance, 0.3f);
  EXPECT_EQ(p.longitudinal.peakGrip, 0.0f);

  // Every authored value broken, alternately NaN and infinite.
  constexpr float VEXA_TireAuthoring::*kFields[] = {
      &VEXA_TireAuthoring::peakGripLongitudinal,  &VEXA_TireAuthoring::peakGripLateral,
      &VEXA_TireAuthoring::peakSlipRatio,         &VEXA_TireAuthoring::peakSlipAngleDeg,
      &VEXA_TireAuthoring::slideGripLongitudinal, &VEXA_TireAuthoring::slideGripLateral,
      &VEXA_TireAuthoring::sharpnessLongitudinal, &VEXA_TireAuthoring::sharpnessLateral,
      &VEXA_TireAuthoring::loadSensitivity,       &VEXA_TireAuthoring::relaxationLengthLateral,
      &VEXA_TireAuthoring::relaxationRatioLongitudinal,
      &VEXA_TireAuthoring::treadDampingRatio,     &VEXA_TireAuthoring::rollingResistance,
      &VEXA_TireAuthoring::breakawayResistance,   &VEXA_TireAuthoring::rollingResistanceSpeed};
  // The sizes match only while the struct holds nothing but the 15 floats listed above, so an
  // added field stops the build until it is put in the list and gets broken too.
  static_assert(sizeof(VEXA_TireAuthoring) == std::size(kFields) * sizeof(float),
                "a new authored tire value belongs in this list");
  VEXA_TireAuthoring bad;
  // Even entries become NaN and odd ones infinite. The breakaway resistance is entry 13, hence
  // infinite, and must end at 0 and not at the 0.3 that the finite 1.0 was clamped to above.
  for (std::size_t i = 0; i < std::size(kFields); ++i) bad.*kFields[i] = (i % 2 == 0) ? kNaN : kInf;
  p = VEXA_Tire::Bake(bad);
  VEXA_TireAuthoring fallback = VEXA_TireAuthoring::RoadCar();
  fallback.breakawayResistance = 0.0f;  // a broken breakaway value turns the hold off
  const VEXA_TireParams expected = VEXA_Tire::Bake(fallback);
  // Exact comparison is possible because both bakes work on the same numbers once the broken
  // inputs are replaced.
  EXPECT_EQ(p.longitudinal.B, expected.longitudinal.B);
  EXPECT_EQ(p.lateral.peakSlip, expected.lateral.peakSlip);
  EXPECT_EQ(p.sigmaLongitudinal, expected.sigmaLongitudinal);
  EXPECT_EQ(p.rollingResistanceSpeed, expected.rollingResistanceSpeed);
  EXPECT_EQ(p.breakawayResistance, 0.0f);
}

// ---------------------------------------------------------------------------
// Load and forces

struct LoadCase {
  const char* name;
  // The factor is 1 / (1 + sensitivity · (fz/reference − 1)): twice the reference load at 0.1
  // gives 1/1.1, no load gives 1/0.9. It scales the grip per unit of load, so the force itself
  // still grows with load.
  float fz, reference, sensitivity, factor;
};

class TireLoadFactor : public ::testing::TestWithParam<LoadCase> {};

TEST_P(TireLoadFactor, GripPerUnitLoadFallsWithLoad) {
  const LoadCase& c = GetParam();
  EXPECT_NEAR(VEXA_Tire::LoadFactor(c.fz, c.reference, c.sensitivity), c.factor, 1e-6f);
}

// NoReference returns 1, since there is no load to form a ratio with. BeyondBakedRange shows the
// sensitivity being limited to 0.35 here as well as in Bake: with the full 1.0 the denominator at
// zero load would be 1 − 1 = 0.
INSTANTIATE_TEST_SUITE_P(Wheels, TireLoadFactor,
                         ::testing::Values(LoadCase{"AtReference", 3000, 3000, 0.1f, 1.0f},
                                           LoadCase{"TwiceReference", 6000, 3000, 0.1f, 1.0f / 1.1f},
                                           LoadCase{"NoLoad", 0, 3000, 0.1f, 1.0f / 0.9f},
                                           LoadCase{"NoReference", 6000, 0, 0.1f, 1.0f},
                                           LoadCase{"Insensitive", 6000, 3000, 0.0f, 1.0f},
                                           LoadCase{"BeyondBakedRange", 0, 3000, 1.0f, 1.0f / 0.65f}),
                         wheeltest::CaseName());

TEST(TireForces, NoLoadNoForce) {
  // NaN has to count as no load. Comparisons with NaN are false, so a plain check for fz <= 0
  // would let it through into the forces.
  for (float fz : {0.0f, -100.0f, kNaN}) {
    const VEXA_TireForce f = VEXA_Tire::Evaluate(RoadTire(), 0.1f, 0.05f, fz, 3000, 1, 1);
    EXPECT_EQ(f.longitudinal, 0.0f);
    EXPECT_EQ(f.lateral, 0.0f);
    EXPECT_EQ(f.longitudinalSlope, 0.0f);
    EXPECT_EQ(f.normalizedSlip, 0.0f);
  }
}

// A pure slip and one with a negligible lateral part must agree, so that the force does not jump
// when a wheel starts to slip sideways. The pure case gives a lateral force of exactly 0.
TEST(TireForces, PureAndNearlyPureLongitudinalAgree) {
  const VEXA_TireParams& p = RoadTire();
  const VEXA_TireForce pure = VEXA_Tire::Evaluate(p, 0.05f, 0.0f, 3000, 3000, 1, 1);
  const VEXA_TireForce tiny = VEXA_Tire::Evaluate(p, 0.05f, 1e-7f, 3000, 3000, 1, 1);
  EXPECT_NEAR(pure.longitudinal, tiny.longitudinal, 1e-2f);
  EXPECT_EQ(pure.lateral, 0.0f);
  EXPECT_NEAR(pure.longitudinalSlope, tiny.longitudinalSlope, 1.0f);
  // Load equals reference load and the grip scales are 1, so the force reduces to peak grip ·
  // curve · load.
  EXPECT_NEAR(pure.longitudinal, 1.05f * VEXA_Tire::Curve(0.05f, p.longitudinal) * 3000, 1e-2f);
}

TEST(TireForces, CombinedSlipAtThePeakInA45DegreeDirection) {
  const VEXA_TireParams& p = RoadTire();
  // Each slip is 0.7071 of its own peak slip, so the combined normalised slip is √(0.5 + 0.5) = 1
  // and the curve is at its peak. Each axis then gets the share r of its own peak force: 0.84 ·
  // 4000 · 0.7071 = 2376 along the wheel and 0.95 · 4000 · 0.7071 = 2687 across it.
  const float r = 1.0f / std::sqrt(2.0f);
  const float fz = 4000;
  const VEXA_TireForce f =
      VEXA_Tire::Evaluate(p, r * p.longitudinal.peakSlip, r * p.lateral.peakSlip, fz, fz, 0.8f, 1.0f);
  // The longitudinal grip scale of 0.8 lowers that force but leaves the normalised slip untouched.
  EXPECT_NEAR(f.normalizedSlip, 1.0f, 1e-5f);
  EXPECT_NEAR(f.longitudinal, 0.8f * 1.05f * fz * r, 0.05f);
  EXPECT_NEAR(f.lateral, 0.95f * fz * r, 0.05f);
}

TEST(TireForces, SlopeIsTheDerivativeOfTheLongitudinalForce) {
  const VEXA_TireParams& p = RoadTire();
  for (float alpha : {0.0f, 0.02f, 0.2f}) {
    for (float kappa : {-0.2f, 0.01f, 0.08f, 0.3f}) {
      const float h = 1e-3f;
      // The slope is the derivative with respect to kappa at a fixed alpha, so only kappa is
      // shifted.
      const float up = VEXA_Tire::EvaluateForces(p, kappa + h, alpha, 3000, 3000, 1, 1).longitudinal;
      const float down = VEXA_Tire::EvaluateForces(p, kappa - h, alpha, 3000, 3000, 1, 1).longitudinal;
      const VEXA_TireForce f = VEXA_Tire::Evaluate(p, kappa, alpha, 3000, 3000, 1, 1);
      // The absolute part of the tolerance is for points near the peak, where the slope is close
      // to 0 and a relative bound alone would leave almost no room for the difference quotient's
      // error.
      EXPECT_NEAR(f.longitudinalSlope, (up - down) / (2 * h), 0.01f * std::fabs(f.longitudinalSlope) + 60.0f)
          << "kappa " << kappa << " alpha " << alpha;
      // EvaluateForces leaves the slope at 0, so a caller that needs the derivative has to use
      // Evaluate.
      EXPECT_EQ(VEXA_Tire::EvaluateForces(p, kappa, alpha, 3000, 3000, 1, 1).longitudinalSlope, 0.0f);
    }
  }
}

TEST(TireForces, TinyCombinedSlipGivesNoForceButTheLinearSlope) {
  const VEXA_TireParams& p = RoadTire();
  const VEXA_TireForce f = VEXA_Tire::Evaluate(p, 1e-8f, 1e-8f, 3000, 3000, 1, 1);
  EXPECT_EQ(f.longitudinal, 0.0f);
  EXPECT_EQ(f.lateral, 0.0f);
  // Although both forces are cut to 0 here, the slope keeps its value at zero slip. Code that
  // relies on the slope would otherwise see a tire without any stiffness at rest.
  EXPECT_FLOAT_EQ(f.longitudinalSlope, 1.05f * p.longitudinal.B * p.longitudinal.C * 3000);
}

// Four tyres evaluate in one pass; each lane must get the bits its tyre gets
// alone, wherever it sits and whatever its neighbours hold: other tyres,
// nothing, loads and slips that are 0, huge or not a number, and a
// curve whose angles reach far past π (which would steer a reduction shared by
// the lanes).
TEST(TireLanes, EachLaneGetsTheBitsOfItsTyreAlone) {
  const VEXA_TireParams& road = RoadTire();
  VEXA_TireAuthoring grippy = VEXA_TireAuthoring::RoadCar();
  grippy.peakGripLateral = 1.4f;
  grippy.slideGripLateral = 0.3f;
  grippy.sharpnessLongitudinal = 0.1f;
  static const VEXA_TireParams other = VEXA_Tire::Bake(grippy);
  VEXA_TireParams wild = road;
  // Within the slide-grip limits the bake formula yields C between about 1.09 and 1.84, so such a
  // value has to be written in after baking. With C = 100 the angle can approach 157 radians.
  wild.longitudinal.C = 100.0f;
  wild.lateral.C = 100.0f;

  struct Wheel {
    const VEXA_TireParams* params;
    float kappa, alpha, fz, referenceLoad, muX, muY;
  };
  const Wheel wheels[] = {
      {&road, 0.0f, 0.0f, 3000, 3000, 1, 1},          // at rest
      {&road, 0.05f, 0.0f, 3000, 3000, 1, 1},         // pure longitudinal
      {&road, -0.3f, 0.0f, 5200, 3000, 0.8f, 1},      // braking past the peak
      {&road, 0.02f, -0.12f, 4100, 3000, 1, 0.9f},    // combined
      {&road, 1e-8f, 1e-8f, 3000, 3000, 1, 1},        // combined slip too small to share
      {&other, -4.0f, 4.0f, 2500, 3000, 1, 1},        // the largest stored slips
      {&other, 0.7f, 0.3f, 3000, 0, 0.5f, 0.4f},      // no reference load
      {&road, 0.1f, 0.05f, 0.0f, 3000, 1, 1},         // unloaded
      {&wild, 0.08f, 0.04f, 3000, 3000, 1, 1},        // angles far past π
  };
  // A null parameter pointer marks an empty lane. The lanes store pointers and not copies, so the
  // parameter sets must outlive each evaluation.
  const Wheel neighbours[] = {
      {nullptr, 0, 0, 0, 0, 0, 0},
      {&other, 0.3f, -0.2f, 6000, 3000, 1.2f, 1.1f},
      {&wild, 0.9f, -0.7f, 3000, 3000, 1, 1},
      {&road, kNaN, 0.1f, 3000, 3000, 1, 1},
      {&road, 0.1f, kNaN, 3000, 3000, 1, 1},
      {&road, 1e30f, 0.0f, 3000, 3000, 1, 1},
      {&road, 0.1f, 0.1f, kNaN, kNaN, kInf, kNaN},
  };
  auto put = [](VEXA_TireLanes& lanes, int i, const Wheel& w) {
    lanes.params[i] = w.params;
    lanes.slipRatio[i] = w.kappa;
    lanes.slipLateral[i] = w.alpha;
    lanes.fz[i] = w.fz;
    lanes.referenceLoad[i] = w.referenceLoad;
    lanes.muScaleLongitudinal[i] = w.muX;
    lanes.muScaleLateral[i] = w.muY;
  };
  // Compares bits and not values: == would treat 0 and −0 as equal and would never match two NaNs.
  auto same = [](const VEXA_TireForce& a, const VEXA_TireForce& b) {
    return std::bit_cast<std::uint32_t>(a.longitudinal) == std::bit_cast<std::uint32_t>(b.longitudinal) &&
           std::bit_cast<std::uint32_t>(a.lateral) == std::bit_cast<std::uint32_t>(b.lateral) &&
           std::bit_cast<std::uint32_t>(a.longitudinalSlope) == std::bit_cast<std::uint32_t>(b.longitudinalSlope) &&
           std::bit_cast<std::uint32_t>(a.normalizedSlip) == std::bit_cast<std::uint32_t>(b.normalizedSlip);
  };

  for (std::size_t wi = 0; wi < std::size(wheels); ++wi) {
    const Wheel& w = wheels[wi];
    const VEXA_TireForce alone =
        VEXA_Tire::Evaluate(*w.params, w.kappa, w.alpha, w.fz, w.referenceLoad, w.muX, w.muY);
    const VEXA_TireForce aloneForces =
        VEXA_Tire::EvaluateForces(*w.params, w.kappa, w.alpha, w.fz, w.referenceLoad, w.muX, w.muY);
    // Without this, two equal NaN patterns would pass the bit comparison and the wheel would prove
    // nothing.
    ASSERT_TRUE(std::isfinite(alone.longitudinal) && std::isfinite(alone.lateral)) << "wheel " << wi;
    for (int lane = 0; lane < VEXA_TireLanes::Width; ++lane) {
      for (std::size_t ni = 0; ni < std::size(neighbours); ++ni) {
        VEXA_TireLanes lanes;
        for (int j = 0; j < VEXA_TireLanes::Width; ++j) {
          // The neighbour list is rotated through the other lanes. With the wheel in lane 1 and ni
          // = 5, lane 0 gets entry 5, lane 2 entry 7 % 7 = 0 and lane 3 entry 1, so over all ni
          // each neighbour visits each other lane.
          put(lanes, j, j == lane ? w : neighbours[(ni + static_cast<std::size_t>(j)) % std::size(neighbours)]);
        }
        VEXA_TireForce forces[VEXA_TireLanes::Width];
        VEXA_Tire::Evaluate(lanes, forces);
        EXPECT_TRUE(same(forces[lane], alone)) << "wheel " << wi << " lane " << lane << " neighbours " << ni;
        VEXA_Tire::EvaluateForces(lanes, forces);
        EXPECT_TRUE(same(forces[lane], aloneForces)) << "wheel " << wi << " lane " << lane << " neighbours " << ni;
      }
    }
  }
}

TEST(TireForces, RollingResistanceGrowsWithSpeedSquared) {
  EXPECT_FLOAT_EQ(VEXA_Tire::RollingResistanceCoefficient(RoadTire(), 0.0f), 0.012f);
  // 0.012 + 0.000005 · 40² = 0.02.
  EXPECT_FLOAT_EQ(VEXA_Tire::RollingResistanceCoefficient(RoadTire(), 40.0f), 0.012f + 0.000005f * 1600.0f);
}

// ---------------------------------------------------------------------------
// Relaxation

struct CoefficientCase {
  const char* name;
  float speed, substep, sigma;
  // With x = |speed| · substep / sigma, decay is e^−x, the share of the old slip that survives the
  // step, and phi is (1 − e^−x)/x, the factor on what the slip velocity adds.
  float decay, phi;
};

class RelaxationCoefficients : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P(RelaxationCoefficients, ExactDiscretisation) {
  const CoefficientCase& c = GetParam();
  // Neither result can be negative, so an output that is left unwritten fails the comparison.
  float decay = -1, phi = -1;
  VEXA_TireRelaxation::Coefficients(c.speed, c.substep, c.sigma, decay, phi);
  EXPECT_NEAR(decay, c.decay, 1e-6f);
  EXPECT_NEAR(phi, c.phi, 1e-6f);
}

// A zero step gives 1 and 1, the limits for x → 0, even when infinite speed times zero would be
// NaN. A NaN speed gives what x = 176 would give: the old slip is forgotten entirely, as at very
// high speed.
INSTANTIATE_TEST_SUITE_P(
    Wheels, RelaxationCoefficients,
    ::testing::Values(
        // x = 0.005: the series of (1 − e^−x)/x, free of the float cancellation.
        CoefficientCase{"Series", 0.5f, 0.005f, 0.5f, std::exp(-0.005f), 0.99750417f},
        CoefficientCase{"Middle", 10.0f, 0.01f, 0.5f, std::exp(-0.2f), (1.0f - std::exp(-0.2f)) / 0.2f},
        CoefficientCase{"Large", 100.0f, 0.5f, 0.5f, 0.0f, 0.01f},
        CoefficientCase{"ZeroStep", 30.0f, 0.0f, 0.5f, 1.0f, 1.0f},
        CoefficientCase{"NegativeSpeedUsesMagnitude", -10.0f, 0.01f, 0.5f, std::exp(-0.2f),
                        (1.0f - std::exp(-0.2f)) / 0.2f},
        CoefficientCase{"NotANumber", kNaN, 0.01f, 0.5f, 0.0f, 1.0f / 176.0f},
        CoefficientCase{"InfiniteSpeedZeroStep", kInf, 0.0f, 0.5f, 1.0f, 1.0f}),
    wheeltest::CaseName());

TEST(TireRelaxation, SeriesJoinsTheClosedFormSmoothly) {
  float d1, p1, d2, p2;
  // The two steps put x just below and just above 0.01. The true values differ by about 1e-7
  // across that gap, so a difference of 1e-5 would mean a jump between the two formulas.
  VEXA_TireRelaxation::Coefficients(1.0f, 0.0099999f, 1.0f, d1, p1);
  VEXA_TireRelaxation::Coefficients(1.0f, 0.0100001f, 1.0f, d2, p2);
  EXPECT_NEAR(p1, p2, 1e-5f);
  EXPECT_NEAR(d1, d2, 1e-5f);
}

TEST(TireRelaxation, StepGainAndLimits) {
  EXPECT_EQ(VEXA_TireRelaxation::Gain(0.0f, 0.5f, 1.0f), 0.0f);
  // Gain is substep · phi / sigma: 0.01 · 0.9 / 0.5 = 0.018.
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::Gain(0.01f, 0.5f, 0.9f), 0.018f);
  // Standstill: the state integrates the slip velocity.
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::Step(0.1f, 1.0f, 1.0f, 0.01f, 0.5f, 2.0f), 0.1f + 0.04f);
  // The stored slip is held within ±4. With decay 1 and no slip velocity nothing else would bring
  // the 10 down.
  EXPECT_EQ(VEXA_TireRelaxation::Step(10.0f, 1.0f, 1.0f, 0.01f, 0.5f, 0.0f), 4.0f);
  EXPECT_EQ(VEXA_TireRelaxation::Step(-10.0f, 1.0f, 1.0f, 0.01f, 0.5f, 0.0f), -4.0f);
  // A NaN state restarts at exactly 0, without the 0.02 this step would add. Carried on, it would
  // spoil each later step as well.
  EXPECT_EQ(VEXA_TireRelaxation::Step(kNaN, 0.5f, 1.0f, 0.01f, 0.5f, 1.0f), 0.0f);
  EXPECT_EQ(VEXA_TireRelaxation::ClampState(kNaN), 0.0f);
  EXPECT_EQ(VEXA_TireRelaxation::ClampState(-kInf), -4.0f);
}

TEST(TireRelaxation, RelaxedStateFollowsTheExactSolution) {
  // ds/dt = (v_slip − v·s)/σ with constant velocities: s → v_slip/v with length σ.
  const float v = 20.0f, sigma = 0.5f, vSlip = 2.0f, h = 0.004f;
  float decay, phi;
  VEXA_TireRelaxation::Coefficients(v, h, sigma, decay, phi);
  float s = 0.0f;
  // Since the coefficients solve the equation exactly for constant speeds, ten steps of e^−0.16
  // equal one of e^−1.6, and s ends near 0.1 · (1 − 0.202) = 0.0798 without a step-size error.
  for (int i = 0; i < 10; ++i) s = VEXA_TireRelaxation::Step(s, decay, phi, h, sigma, vSlip);
  const float t = 10 * h;
  EXPECT_NEAR(s, vSlip / v * (1.0f - std::exp(-v * t / sigma)), 1e-5f);
}

// At low speed the limit is the larger of the linear range 1/(B·C) and |slip velocity| / speed,
// with the speed taken as at least 0.1: here 1/15, then 0.3 / 1, then 0.02 / 0.1 = 0.2. The sign
// of the stored slip is kept, and at 3 m/s it passes unchanged.
TEST(TireRelaxation, StoredSlipIsLimitedOnlyAtWalkingSpeed) {
  const float B = 10.0f, C = 1.5f;  // linear range 1/15
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::LimitStoredSlip(0.5f, 3.0f, 0.0f, B, C), 0.5f);
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::LimitStoredSlip(0.5f, 1.0f, 0.0f, B, C), 1.0f / 15.0f);
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::LimitStoredSlip(-0.5f, 1.0f, 0.3f, B, C), -0.3f);
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::LimitStoredSlip(0.5f, 0.0f, 0.02f, B, C), 0.2f);  // floor 0.1 m/s
  // A NaN slip velocity or a B of 0 gives no usable limit, so the stored slip is returned as it
  // is.
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::LimitStoredSlip(0.5f, 1.0f, kNaN, B, C), 0.5f);
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::LimitStoredSlip(0.5f, 1.0f, 0.0f, 0.0f, C), 0.5f);
}

TEST(TireRelaxation, TreadDampingFadesWithRollingSpeed) {
  const float sigma = 0.25f, k = 40000.0f, m = 100.0f;  // 2σ·√(k/m) = 10 m/s; zero at 2.5 m/s
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::TreadDampingRatio(0.7f, 0.0f, sigma, k, m), 0.7f);
  // Halfway to the fade-out speed half the ratio is left: 0.7 · (1 − 1.25/2.5) = 0.35. Beyond that
  // speed it stays at 0 and does not turn negative.
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::TreadDampingRatio(0.7f, 1.25f, sigma, k, m), 0.35f);
  EXPECT_EQ(VEXA_TireRelaxation::TreadDampingRatio(0.7f, 2.5f, sigma, k, m), 0.0f);
  EXPECT_EQ(VEXA_TireRelaxation::TreadDampingRatio(0.7f, 30.0f, sigma, k, m), 0.0f);
  // Without stiffness the fade-out speed would itself be 0, so the ratio is returned unfaded even
  // at 30 m/s.
  EXPECT_EQ(VEXA_TireRelaxation::TreadDampingRatio(0.7f, 30.0f, sigma, 0.0f, m), 0.7f);
}

TEST(TireRelaxation, AirborneBleed) {
  EXPECT_FLOAT_EQ(VEXA_TireRelaxation::Bleed(0.4f, 0.19f), 0.4f * std::exp(-1.0f));
  // A negative time must not act: the exponential would otherwise grow the slip, here by a factor
  // of e^(1/0.19), nearly 200.
  EXPECT_EQ(VEXA_TireRelaxation::Bleed(0.4f, -1.0f), 0.4f);
}

}  // namespace
}  // namespace QuorvaneGames
