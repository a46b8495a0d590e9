/*
 * Checks the wheel solver's stateless formulas against known numbers. Scalar functions share one
 * table: each row holds a small lambda that calls the formula, and a single parameterised test
 * runs it and compares the result. Functions that work on vectors, fill a whole record or need
 * several related checks have tests of their own below. Many rows feed NaN, infinity, zero or
 * negative input, to fix the fallback value that callers get instead of a non-finite result.
 */
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "tests/wheels/wheel_test_support.h"

namespace QuorvaneGames {
namespace {

using M = VEXA_WheelSolverMath;
using platform::Quaternion;
using platform::Vector3;
using wheeltest::kInf;
using wheeltest::kNaN;

// Peak slip is handed over as a tangent while some readouts take degrees: LateralPeakUnits(-9,
// kPeak9) gives tan 9° / tan 9° = 1, the sign dropped. The steering limit turns it back into an
// angle, 9° = 0.15708 rad.
constexpr float kPeak9 = 0.15838444f;  // tan 9°
// Wrapped spin lies in [0, 2π): -0.1 becomes 2π - 0.1, and a full turn gives exactly 0, not 2π.
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// Largest finite float, expected where a distance has no bound but must stay finite, such as the
// stopping look-ahead without grip.
constexpr float kLargest = std::numeric_limits<float>::max();

struct MathCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table can't capture anything. The formula runs
  // inside the test, not while the table is built.
  float (*value)();
  float expected;
  // Zero demands an exact match; it suits fallbacks and values passed through unchanged, not
  // results of rounding arithmetic.
  float tolerance;
};

class SolverMathTable : public ::testing::TestWithParam<MathCase> {};

TEST_P(SolverMathTable, Value) {
  const MathCase& c = GetParam();
  const float got = c.value();
  // An expected infinity needs direct equality: infinity minus infinity is NaN, which EXPECT_NEAR
  // would reject. When the expected value is finite, a NaN or infinite result still fails in the
  // other branch.
  if (std::isinf(c.expected)) {
    EXPECT_EQ(got, c.expected);
  } else {
    EXPECT_NEAR(got, c.expected, c.tolerance);
  }
}

// Turns a predicate into 1 or 0 so that it fits the table's float column.
float B(bool b) { return b ? 1.0f : 0.0f; }

// Worked rows: GripSteerAt20 is atan(2.6 · 9.81 / 20²) = atan(0.0638) = 3.649°. SteerLimitHalfAt6
// is halfway between 4 and 8 m/s, so half the cut from 0.3 to 0.15708 applies. AbsDump multiplies
// by 0.8 per 0.02 s, hence √0.8 for half that time: the result doesn't depend on the step length.
// Between the dump and reapply thresholds the ABS and TCS fractions hold, which avoids chatter. At
// 30 m/s a body covers 0.6 m in 0.02 s, so that jump is no teleport, even if just one of the two
// velocities explains it.
INSTANTIATE_TEST_SUITE_P(
    Wheels, SolverMathTable,
    ::testing::Values(
        // Grip steering limit of the input stage.
        MathCase{"GripSteerAt20", [] { return M::GripSteerLimitDeg(2.6f, 1.0f, 20.0f, 9.81f, 0.0f); }, 3.649f, 2e-3f},
        MathCase{"GripSteerMargin", [] { return M::GripSteerLimitDeg(2.6f, 1.0f, 20.0f, 9.81f, 2.0f); }, 5.649f, 2e-3f},
        MathCase{"GripSteerNegativeMargin", [] { return M::GripSteerLimitDeg(2.6f, 1.0f, 20.0f, 9.81f, -3.0f); },
                 3.649f, 2e-3f},
        MathCase{"GripSteerAtWalkingSpeed", [] { return M::GripSteerLimitDeg(2.6f, 1.0f, 1.0f, 9.81f, 0.0f); }, kInf, 0},
        MathCase{"GripSteerNoGrip", [] { return M::GripSteerLimitDeg(2.6f, kNaN, 20.0f, 9.81f, 0.0f); }, kInf, 0},
        // The solver's steering limit, blended in from 4 to 8 m/s.
        MathCase{"SteerLimitOffAt4", [] { return M::LimitSteerToPeakSlip(0.3f, 4.0f, 0.0f, kPeak9, 1.0f, 1.0f); }, 0.3f,
                 0},
        MathCase{"SteerLimitHalfAt6",
                 [] { return M::LimitSteerToPeakSlip(0.3f, 6.0f, 0.0f, kPeak9, 1.0f, 1.0f); }, 0.3f + (0.15708f - 0.3f) * 0.5f,
                 1e-4f},
        MathCase{"SteerLimitFullAt10", [] { return M::LimitSteerToPeakSlip(0.3f, 10.0f, 0.0f, kPeak9, 1.0f, 1.0f); },
                 0.15708f, 1e-4f},
        MathCase{"SteerLimitMultiplierHalf",
                 [] { return M::LimitSteerToPeakSlip(0.3f, 10.0f, 0.0f, kPeak9, 1.0f, 0.5f); }, 0.22854f, 1e-4f},
        MathCase{"SteerLimitNeverReverses",
                 [] { return M::LimitSteerToPeakSlip(-0.05f, 10.0f, 3.0f, kPeak9, 1.0f, 1.0f); }, 0.0f, 1e-6f},
        MathCase{"SteerLimitNeverEnlarges",
                 [] { return M::LimitSteerToPeakSlip(0.1f, 10.0f, 5.0f, kPeak9, 1.0f, 1.0f); }, 0.1f, 1e-6f},
        MathCase{"SteerLimitNonFinite", [] { return M::LimitSteerToPeakSlip(0.3f, kNaN, 0.0f, kPeak9, 1.0f, 1.0f); },
                 0.3f, 0},
        // ABS, one 0.02 s step.
        MathCase{"AbsDumpAbovePeak", [] { return M::AbsBrakeFraction(1.0f, 1.2f, 1.0f, true, 0.02f); }, 0.8f, 1e-6f},
        MathCase{"AbsDumpHalfStep", [] { return M::AbsBrakeFraction(1.0f, 1.2f, 1.0f, true, 0.01f); },
                 std::sqrt(0.8f), 1e-6f},
        MathCase{"AbsReapplyBelowPeak", [] { return M::AbsBrakeFraction(0.5f, 0.5f, 1.0f, true, 0.02f); }, 0.74f,
                 1e-6f},
        MathCase{"AbsHoldBetween", [] { return M::AbsBrakeFraction(0.6f, 1.05f, 1.0f, true, 0.02f); }, 0.6f, 0},
        MathCase{"AbsIdleWithoutBrake", [] { return M::AbsBrakeFraction(0.3f, 1.5f, 0.005f, true, 0.02f); }, 1.0f, 0},
        MathCase{"AbsIdleAirborne", [] { return M::AbsBrakeFraction(0.3f, 1.5f, 1.0f, false, 0.02f); }, 1.0f, 0},
        MathCase{"AbsCombinedFloor", [] { return M::AbsCombinedSlip(1.0f, 0.9f); }, 2.0f, 1e-6f},
        MathCase{"AbsCombinedPure", [] { return M::AbsCombinedSlip(0.7f, 0.0f); }, 0.7f, 1e-6f},
        MathCase{"AbsModulatedCut", [] { return M::AbsModulatedCut(0.25f, 0.8f); }, 0.6f, 1e-6f},
        MathCase{"AbsRelease", [] { return B(M::AbsRelease(1.1f, 0.5f, true)); }, 1.0f, 0},
        MathCase{"AbsNoReleaseAirborne", [] { return B(M::AbsRelease(1.5f, 0.5f, false)); }, 0.0f, 0},
        MathCase{"AbsCutRequest", [] { return M::AbsCutRequest(0.8f, 0.5f); }, 0.4f, 1e-6f},
        // TCS, one 0.02 s step.
        MathCase{"TcsTargetZero", [] { return M::TcsDriveFraction(1.0f, 2.2f, 1.0f, true, 0.02f); }, 0.6f, 1e-6f},
        MathCase{"TcsTargetHalf", [] { return M::TcsDriveFraction(1.0f, 1.65f, 1.0f, true, 0.02f); }, 0.8f, 1e-6f},
        MathCase{"TcsRestore", [] { return M::TcsDriveFraction(0.5f, 0.5f, 1.0f, true, 0.02f); }, 0.58f, 1e-6f},
        MathCase{"TcsHoldBetween", [] { return M::TcsDriveFraction(0.5f, 1.05f, 1.0f, true, 0.02f); }, 0.5f, 0},
        MathCase{"TcsIdleWithoutThrottle", [] { return M::TcsDriveFraction(0.5f, 3.0f, 0.0f, true, 0.02f); }, 1.0f, 0},
        MathCase{"TcsIdleNonFinite", [] { return M::TcsDriveFraction(0.5f, kNaN, 1.0f, true, 0.02f); }, 1.0f, 0},
        MathCase{"TcsCutLowIntensity", [] { return M::TcsModulatedCut(0.5f, 0.1f); }, 0.2f, 1e-6f},
        MathCase{"TcsCutFullAuthority", [] { return M::TcsModulatedCut(0.5f, 0.3f); }, 0.5f, 1e-6f},
        // Spin wrapping.
        MathCase{"WrapNegative", [] { return M::WrapSpin(-0.1f); }, kTwoPi - 0.1f, 1e-6f},
        MathCase{"WrapFullTurn", [] { return M::WrapSpin(kTwoPi); }, 0.0f, 0},
        MathCase{"WrapSeveralTurns", [] { return M::WrapSpin(3.0f * kTwoPi + 1.0f); }, 1.0f, 1e-5f},
        MathCase{"WrapNonFinite", [] { return M::WrapSpin(kInf); }, 0.0f, 0},
        // Teleport test.
        MathCase{"TeleportWhileStanding",
                 [] { return B(M::IsTeleport({}, {}, {0.6f, 0.0f, 0.0f}, {}, 0.02f)); }, 1.0f, 0},
        MathCase{"NoTeleportAtSpeed",
                 [] { return B(M::IsTeleport({}, {30, 0, 0}, {0.6f, 0.0f, 0.0f}, {30, 0, 0}, 0.02f)); }, 0.0f, 0},
        MathCase{"NoTeleportWhenOneVelocityExplains",
                 [] { return B(M::IsTeleport({}, {}, {0.6f, 0.0f, 0.0f}, {30, 0, 0}, 0.02f)); }, 0.0f, 0},
        MathCase{"NoTeleportSmallJump", [] { return B(M::IsTeleport({}, {}, {0.4f, 0.0f, 0.0f}, {}, 0.02f)); }, 0.0f,
                 0},
        // AI formulas.
        MathCase{"AiLookAhead", [] { return M::AiStoppingLookAhead(20.0f, 1.0f, 0.0f); }, 400.0f / 17.658f + 10.0f,
                 1e-3f},
        MathCase{"AiLookAheadMinimum", [] { return M::AiStoppingLookAhead(1.0f, 1.0f, 50.0f); }, 50.0f, 0},
        MathCase{"AiLookAheadNoGrip", [] { return M::AiStoppingLookAhead(20.0f, 0.0f, 5.0f); }, kLargest, 0},
        MathCase{"AiLookAheadBadMinimum", [] { return M::AiStoppingLookAhead(0.0f, 1.0f, -4.0f); }, 10.0f, 0},
        MathCase{"AiCornerSpeed", [] { return M::AiCornerSpeed(1.0f, 50.0f, 1.0f); }, std::sqrt(9.81f * 50.0f), 1e-4f},
        MathCase{"AiCornerTightRadius", [] { return M::AiCornerSpeed(1.0f, 0.2f, 1.0f); }, std::sqrt(9.81f), 1e-5f},
        MathCase{"AiCornerNonFinite", [] { return M::AiCornerSpeed(kNaN, 50.0f, 1.0f); }, 0.0f, 0},
        MathCase{"AiApproach", [] { return M::AiApproachSpeed(10.0f, 20.0f, 1.0f, 0.9f); },
                 std::sqrt(100.0f + 2.0f * 9.81f * 0.9f * 20.0f), 1e-4f},
        MathCase{"AiApproachNoDistance", [] { return M::AiApproachSpeed(10.0f, kNaN, 1.0f, 0.9f); }, 10.0f, 0},
        MathCase{"AiThrottleSlipping", [] { return M::AiThrottleScale(10.0f, 1.5f); }, 0.6f, 1e-6f},
        MathCase{"AiThrottleFloor", [] { return M::AiThrottleScale(10.0f, 3.0f); }, 0.2f, 1e-6f},
        MathCase{"AiThrottleSlow", [] { return M::AiThrottleScale(-2.0f, 3.0f); }, 1.0f, 0},
        MathCase{"AiSlideBrakeGrip", [] { return M::AiSlideBrakeScale(0.5f); }, 1.0f, 0},
        MathCase{"AiSlideBrakeSliding", [] { return M::AiSlideBrakeScale(1.5f); }, 0.5f, 1e-6f},
        MathCase{"AiSlideBrakeReleased", [] { return M::AiSlideBrakeScale(2.0f); }, 0.0f, 0},
        MathCase{"AiGripGrounded", [] { return M::AiGripOrFallback(true, 0.8f, 1.0f); }, 0.8f, 0},
        MathCase{"AiGripAirborne", [] { return M::AiGripOrFallback(false, 0.8f, 1.0f); }, 1.0f, 0},
        MathCase{"AiGripNothingValid", [] { return M::AiGripOrFallback(true, kNaN, -1.0f); }, 0.0f, 0},
        // Readouts.
        MathCase{"LateralPeakUnits", [] { return M::LateralPeakUnits(-9.0f, kPeak9); }, 1.0f, 1e-5f},
        MathCase{"LateralPeakUnitsNoPeak", [] { return M::LateralPeakUnits(9.0f, 0.0f); }, 0.0f, 0},
        MathCase{"LegacyForwardAtPeak", [] { return M::LegacyForwardSlip(0.105f, 0.105f); }, 0.4f, 1e-6f},
        MathCase{"LegacyForwardSign", [] { return M::LegacyForwardSlip(-0.21f, 0.105f); }, -0.8f, 1e-6f},
        MathCase{"LegacySidewaysOppositeSign", [] { return M::LegacySidewaysSlip(0.1f, 0.1f); }, -0.249f, 1e-6f},
        MathCase{"LegacySidewaysNoPeak", [] { return M::LegacySidewaysSlip(0.1f, 0.0f); }, 0.0f, 0},
        MathCase{"SprungMassOverride", [] { return M::SprungMassOrOverride(300.0f, 420.0f); }, 420.0f, 0},
        MathCase{"SprungMassAutomatic", [] { return M::SprungMassOrOverride(300.0f, 0.0f); }, 300.0f, 0},
        MathCase{"SprungMassBadOverride", [] { return M::SprungMassOrOverride(300.0f, kInf); }, 300.0f, 0}),
    wheeltest::CaseName());

TEST(SolverMath, BeforeHitDistanceIsTheNextFloatDown) {
  const float d = 1.5f;
  const float before = M::BeforeHitDistance(d);
  EXPECT_LT(before, d);
  // One step up from the result lands on d again, so no float lies between them; near 1.5 that gap
  // is about 1.2e-7.
  EXPECT_EQ(std::nextafter(before, 2.0f), d);
  // The same rule at the top of the range: the float just below infinity is the largest finite
  // one, so the result stays usable as a distance.
  EXPECT_EQ(M::BeforeHitDistance(kInf), kLargest);
}

TEST(SolverMath, ClosestPointOnWheelBounds) {
  // In the calls below the last three arguments are the steer angle in degrees, the radius 0.35
  // and the full width 0.2. The wheel therefore reaches 0.1 to each side of the hub along its
  // axle.
  const Vector3 hub{0.0f, 0.35f, 0.0f};
  const Quaternion id = Quaternion::identity();
  // A point 1 m beyond the tread, in front: onto the tread surface.
  Vector3 p = M::ClosestPointOnWheelBounds({0.05f, 0.35f, 1.35f}, hub, id, 0.0f, 0.35f, 0.2f);
  EXPECT_NEAR(p.x, 0.05f, 1e-6f);
  // Putting p.x into the reference point removes the offset along the axle, leaving the radial
  // distance. The 0.05 offset itself is within ±0.1 and must survive the move onto the tread.
  EXPECT_NEAR((p - Vector3{p.x, hub.y, hub.z}).magnitude(), 0.35f, 1e-5f);
  EXPECT_NEAR(p.z, 0.35f, 1e-5f);
  // Beyond the side wall: held within ±width/2 along the axle.
  p = M::ClosestPointOnWheelBounds({1.0f, 0.35f, 0.0f}, hub, id, 0.0f, 0.35f, 0.2f);
  EXPECT_NEAR(p.x, 0.1f, 1e-6f);
  // Inside: unchanged.
  const Vector3 inside{0.02f, 0.4f, 0.1f};
  // The 30° steer shifts the point's offset along the axle from 0.02 to about -0.033, still within
  // ±0.1, and its radial distance stays far below 0.35. Neither bound applies, so the way into the
  // wheel's frame and back must cancel out.
  EXPECT_LT((M::ClosestPointOnWheelBounds(inside, hub, id, 30.0f, 0.35f, 0.2f) - inside).magnitude(), 1e-6f);
  // Steered 90°: the axle lies along the forward axis.
  p = M::ClosestPointOnWheelBounds({0.0f, 0.35f, 1.0f}, hub, id, 90.0f, 0.35f, 0.2f);
  // Without steer this point would stop on the tread at z = 0.35; here z runs along the axle, so
  // half the width bounds it instead.
  EXPECT_NEAR(p.z, 0.1f, 1e-5f);
}

TEST(SolverMath, ComputeConstantsInTheBodyFrame) {
  VEXA_ConvertedWheel converted;
  converted.contact.radius = 0.35f;
  converted.contact.travel = 0.2f;
  converted.inertia = 1.2f;
  converted.forceAppPointDistance = 0.1f;
  // The body turned 90° about up: its forward is the world's right.
  const Quaternion body = Quaternion::AngleAxis(90.0f, Vector3::up());
  const Vector3 bodyPosition{10.0f, 0.0f, 0.0f};
  // Built from a known local offset, which the function has to recover. In the world this is
  // (11.3, 0.3, 0.8), so forgetting either the body's position or its rotation shows up in the
  // checks.
  const Vector3 wheelPosition = bodyPosition + body * Vector3{-0.8f, 0.3f, 1.3f};
  const Quaternion wheel = body * Quaternion::AngleAxis(5.0f, Vector3::up());  // toed 5° in the body
  const VEXA_WheelSolverConstants c = M::ComputeConstants(converted, bodyPosition, body, wheelPosition, wheel,
                                                          {0.0f, 0.1f, 0.0f}, -2.0f, 310.0f, 12000.0f);
  // Rotating into the body frame and back rounds, so vectors are compared by distance rather than
  // exactly.
  auto near = [](const Vector3& a, const Vector3& b) { return (a - b).magnitude() < 1e-5f; };
  EXPECT_TRUE(near(c.localWheelPosition, {-0.8f, 0.3f, 1.3f}));
  // Height 0.3 + 0.1 · (-2) = 0.1. The scale keeps its sign, so a negative one moves the anchor
  // down; an absolute value would give 0.5.
  EXPECT_TRUE(near(c.localAnchor, {-0.8f, 0.1f, 1.3f}));  // centre offset × signed scale −2
  EXPECT_TRUE(near(c.localAxis, Vector3::up()));
  // Only the 5° of toe remains, about (0.087, 0, 0.996); the body's own 90° turn must be gone.
  EXPECT_TRUE(near(c.localForward, Quaternion::AngleAxis(5.0f, Vector3::up()) * Vector3::forward()));
  // From here on the values are passed through without arithmetic, hence the exact comparisons.
  // The first four come from the converted wheel, sprung mass and anti-roll from the last two
  // arguments.
  EXPECT_EQ(c.radius, 0.35f);
  EXPECT_EQ(c.travel, 0.2f);
  EXPECT_EQ(c.inertia, 1.2f);
  EXPECT_EQ(c.forceAppPointDistance, 0.1f);
  EXPECT_EQ(c.sprungMass, 310.0f);
  EXPECT_EQ(c.antiRoll, 12000.0f);
}

TEST(SolverMath, FloatWrappers) {
  // A NaN in second place is ignored. Written as a > b ? a : b this would return the NaN, because
  // every ordered comparison with NaN is false.
  EXPECT_EQ(VEXA_Math::Max(1.0f, kNaN), 1.0f);
  EXPECT_EQ(VEXA_Math::Sign(-3.0f), -1.0f);
  EXPECT_EQ(VEXA_Math::Ceiling(1.2f), 2.0f);
  EXPECT_FLOAT_EQ(VEXA_Math::PI, std::numbers::pi_v<float>);
}

}  // namespace
}  // namespace QuorvaneGames
