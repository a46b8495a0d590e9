/*
 * Checks the suspension arithmetic as pure functions, with no scene or physics body. The sprung
 * mass solver shares a body's mass among its wheels. Derive then turns the settings, the time step
 * and gravity into stop rates, stop zones and a force cap that the step can carry, and Evaluate
 * uses settings and derived values together to give one wheel's force for one step. Evaluate also
 * reads and writes a small memory, so the order of its calls matters. Anti-roll transfer and the
 * angular effective mass are tested separately. Most expected values are worked out by hand from
 * one road car setup.
 */
#include "vexa/wheels/models/VEXA_Suspension.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wheels/wheel_test_support.h"

namespace QuorvaneGames {
namespace {

using wheeltest::kNaN;

// ---------------------------------------------------------------------------
// Sprung mass

struct SprungCase {
  const char* name;
  // Wheel positions measured from the centre of mass, x to the side and z forward. Both lists and
  // the expected shares need the same length, as one index runs through all three.
  std::vector<float> x, z;
  float total;
  bool ok;
  // These are checked even when ok is false: the solver then still writes a usable equal split.
  std::vector<float> expected;
};

class SprungMassTable : public ::testing::TestWithParam<SprungCase> {};

TEST_P(SprungMassTable, SharesAndBalance) {
  const SprungCase& c = GetParam();
  const int n = static_cast<int>(c.x.size());
  // No valid share is negative, so a wheel the solver skipped would show up as -1.
  std::vector<float> m(c.x.size(), -1.0f);
  EXPECT_EQ(VEXA_SprungMass::Solve(c.x.data(), c.z.data(), n, c.total, m.data()), c.ok);
  // The sums are kept in double, so that rounding in the test itself doesn't use up the tolerance
  // of 0.001 on totals above a thousand.
  double sum = 0, momentX = 0, momentZ = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(m[i], c.expected[i], 1e-3f) << "wheel " << i;
    sum += static_cast<double>(m[i]);
    momentX += static_cast<double>(m[i]) * static_cast<double>(c.x[i]);
    momentZ += static_cast<double>(m[i]) * static_cast<double>(c.z[i]);
  }
  EXPECT_NEAR(sum, static_cast<double>(c.total), 1e-3);
  // A single wheel carries everything wherever it stands, so it can't balance: 250 at x = 0.3
  // leaves a moment of 75. The equal split of a refused case need not balance either.
  if (c.ok && n > 1) {  // balanced about the centre of mass
    EXPECT_NEAR(momentX, 0.0, 1e-3);
    EXPECT_NEAR(momentZ, 0.0, 1e-3);
  }
}

// ForwardCentre balances because 2·360·1.04 and 2·240·1.56 are both 748.8. WouldBeNegative has
// both wheels ahead of the centre: balance would take 2000 on the first and -1000 on the second,
// so the solver refuses and splits equally. Wheels in line along z are solved, but a single axle
// is refused even where the equal split happens to balance.
INSTANTIATE_TEST_SUITE_P(
    Wheels, SprungMassTable,
    ::testing::Values(
        SprungCase{"Symmetric", {-0.8f, 0.8f, -0.8f, 0.8f}, {1.3f, 1.3f, -1.3f, -1.3f}, 1200, true, {300, 300, 300, 300}},
        SprungCase{"ForwardCentre", {-0.8f, 0.8f, -0.8f, 0.8f}, {1.04f, 1.04f, -1.56f, -1.56f}, 1200, true,
                   {360, 360, 240, 240}},
        SprungCase{"OffsetSideways", {-0.6f, 1.0f, -0.6f, 1.0f}, {1.3f, 1.3f, -1.3f, -1.3f}, 1600, true,
                   {500, 300, 500, 300}},
        SprungCase{"CentreLineInLine", {0.0f, 0.0f}, {1.0f, -1.5f}, 1000, true, {600, 400}},
        SprungCase{"SingleAxle", {-0.8f, 0.8f}, {0.0f, 0.0f}, 1000, false, {500, 500}},
        SprungCase{"SingleAxleOffCentre", {-0.8f, 0.8f}, {0.7f, 0.7f}, 1000, false, {500, 500}},
        SprungCase{"WouldBeNegative", {0.0f, 0.0f}, {1.0f, 2.0f}, 1000, false, {500, 500}},
        SprungCase{"OneWheel", {0.3f}, {0.2f}, 250, true, {250}}),
    wheeltest::CaseName());

// Unlike a refused layout, a wheel count of zero or a null array leaves nothing to split, so the
// function must return before it writes. The -7 entries prove that it did.
TEST(SprungMass, BadArgumentsLeaveTheResultUntouched) {
  const float x[] = {0.0f, 1.0f};
  float m[] = {-7.0f, -7.0f};
  EXPECT_FALSE(VEXA_SprungMass::Solve(x, x, 0, 1000, m));
  EXPECT_FALSE(VEXA_SprungMass::Solve(nullptr, x, 2, 1000, m));
  EXPECT_EQ(m[0], -7.0f);
  EXPECT_EQ(m[1], -7.0f);
}

// ---------------------------------------------------------------------------
// Derivation of limited rates

VEXA_SuspensionSettings Road(float sprungMass = 300.0f) {
  // Travel 0.2 m with the rest point at 0.4 of it, so the wheel rests at 0.08 m of compression,
  // with 0.12 m left towards the bump stop and 0.08 m towards droop.
  return VEXA_SuspensionSettings::Create(0.2f, 0.4f, 50000.0f, 3500.0f, sprungMass);
}

TEST(SuspensionDerive, StopRatesTakeTheirBudgetLimits) {
  // dt 0.02, B = 2.4667: damping limit m·B·0.25/dt = 9250, stiffness limits
  // m·B·0.5/(dt²·3) = 308333 for both stops.
  const VEXA_SuspensionDerived d = VEXA_Suspension::Derive(Road(), 0.02f, 9.81f);
  // The authored stop rates are multiples of the spring and damper. 6·50000 = 300000 stays just
  // under its limit, while the bump damping of 3·3500 = 10500 is over 9250 and is cut. Both droop
  // rates fit.
  EXPECT_FLOAT_EQ(d.bumpStiffness, 300000.0f);
  EXPECT_NEAR(d.bumpDamping, 9250.0f, 0.1f);
  EXPECT_FLOAT_EQ(d.droopStiffness, 200000.0f);
  EXPECT_FLOAT_EQ(d.droopDamping, 7000.0f);

  // A longer step leaves a smaller budget: B = 3 − 0.4167 − 1.1667 = 1.4167, so q is 212.5 and
  // both stiffnesses drop to about 28333, far below their authored values.
  const VEXA_SuspensionDerived longStep = VEXA_Suspension::Derive(Road(), 0.05f, 9.81f);
  const float q = 300.0f * longStep.stabilityBudget * 0.5f;
  EXPECT_NEAR(longStep.bumpStiffness, q / (0.0025f * 3.0f), 1.0f);
  EXPECT_NEAR(longStep.droopStiffness, q / (0.0025f * 3.0f), 1.0f);
  EXPECT_TRUE(longStep.stopRatesClamped);
}

TEST(SuspensionDerive, StopZonesAreLimitedToHalfTheirSideOfTheTravel) {
  VEXA_SuspensionSettings s = Road();
  VEXA_SuspensionDerived d = VEXA_Suspension::Derive(s, 0.02f, 9.81f);
  // The default zones are below half of their side, 0.06 m for bump and 0.04 m for droop, so they
  // pass unchanged and unflagged.
  EXPECT_FLOAT_EQ(d.bumpZone, 0.03f);
  EXPECT_FLOAT_EQ(d.droopZone, 0.02f);
  EXPECT_FALSE(d.bumpZoneClamped);
  EXPECT_FALSE(d.droopZoneClamped);

  s.bumpStopZone = 0.1f;
  s.droopStopZone = 0.08f;
  d = VEXA_Suspension::Derive(s, 0.02f, 9.81f);
  // Half of the 0.12 m between rest and full compression, and half of the 0.08 m between rest and
  // full droop. The limit keeps both stops clear of the rest point.
  EXPECT_FLOAT_EQ(d.bumpZone, 0.06f);
  EXPECT_FLOAT_EQ(d.droopZone, 0.04f);
  EXPECT_TRUE(d.bumpZoneClamped);
  EXPECT_TRUE(d.droopZoneClamped);
}

struct DeriveCase {
  const char* name;
  // An angularMass of 0 leaves the roll and pitch mode out, so only the vertical budget counts in
  // those rows.
  float dt, spring, damper, sprungMass, angularMass;
  float budget;          // expected stability budget
  float damperScale;     // expected
  // unstable means the spring alone is too stiff for the step, which no damper scaling can cure.
  // stopsClamped covers the stop rates only.
  bool unstable, stopsClamped;
};

class SuspensionDeriveTable : public ::testing::TestWithParam<DeriveCase> {};

TEST_P(SuspensionDeriveTable, BudgetScalingAndFlags) {
  const DeriveCase& c = GetParam();
  VEXA_SuspensionSettings s = VEXA_SuspensionSettings::Create(0.2f, 0.4f, c.spring, c.damper, c.sprungMass);
  s.angularMass = c.angularMass;
  const VEXA_SuspensionDerived d = VEXA_Suspension::Derive(s, c.dt, 9.81f);
  EXPECT_NEAR(d.stabilityBudget, c.budget, 1e-3f);
  EXPECT_NEAR(d.damperScale, c.damperScale, 1e-4f);
  // The damper flag and the scale must agree: it is raised exactly when the scale is below 1.
  EXPECT_EQ(d.damperClamped != 0, c.damperScale < 1.0f);
  EXPECT_EQ(d.authoredRatesUnstable, c.unstable);
  EXPECT_EQ(d.stopRatesClamped, c.stopsClamped);
  // The cap is six times the static load on the wheel, 17658 N for 300 kg, and doesn't depend on
  // the budget.
  EXPECT_FLOAT_EQ(d.stopForceCap, c.sprungMass * 6.0f * 9.81f);
  // With no budget left, all four stop rates must be exactly zero. A negative budget carried into
  // the limits would give stops that pull the wheel the wrong way.
  if (d.stabilityBudget <= 0.0f) {
    EXPECT_EQ(d.bumpStiffness, 0.0f);
    EXPECT_EQ(d.bumpDamping, 0.0f);
    EXPECT_EQ(d.droopStiffness, 0.0f);
    EXPECT_EQ(d.droopDamping, 0.0f);
  } else if (!c.stopsClamped) {
    // The plain multiples hold only where nothing was cut, so clamped rows are left to the flag
    // here and to the test of the limits above.
    EXPECT_FLOAT_EQ(d.bumpStiffness, 6.0f * c.spring);
    EXPECT_FLOAT_EQ(d.bumpDamping, 3.0f * c.damper);
    EXPECT_FLOAT_EQ(d.droopStiffness, 4.0f * c.spring);
    EXPECT_FLOAT_EQ(d.droopDamping, 2.0f * c.damper);
  }
}

// The budget is B = 3 − k·dt²/m − 2·c·dt/m. The angular rows use a = 3 − k·dt²/M and b = c·dt/M,
// with M the angular mass, and scale the damper by 0.5·a/b once b exceeds half of a. For M = 50
// that is 1.3/1.4. With a negative a the scale stays 1 and the row is flagged unstable instead.
// VeryStiffSpring has its stop rates zeroed, yet they don't count as clamped.
INSTANTIATE_TEST_SUITE_P(
    Wheels, SuspensionDeriveTable,
    ::testing::Values(
        // B = 3 − 0.0667 − 0.2667; every authored stop rate fits the budget.
        DeriveCase{"SoftDamperNothingClamped", 0.02f, 50000, 2000, 300, 0, 2.6667f, 1.0f, false, false},
        // B = 3 − 0.0667 − 0.4667; the bump-stop damping 10500 exceeds m·B·0.25/dt = 9250.
        DeriveCase{"RoadCar", 0.02f, 50000, 3500, 300, 0, 2.4667f, 1.0f, false, true},
        // The roll mode of a light body needs less damping: a = 2.6, b = 1.4, scale 2.6·0.5/1.4.
        DeriveCase{"AngularModeScaled", 0.02f, 50000, 3500, 300, 50, 2.4667f, 0.928571f, false, true},
        // a = 2.667, b = 1.167: stable, no scaling.
        DeriveCase{"AngularModeStable", 0.02f, 50000, 3500, 300, 60, 2.4667f, 1.0f, false, true},
        // a = 3 − 4 < 0: the spring alone is too stiff for the roll mode.
        DeriveCase{"AngularSpringTooStiff", 0.02f, 50000, 3500, 300, 5, 2.4667f, 1.0f, true, true},
        // B ≤ 0: no stop rates at all.
        DeriveCase{"VeryStiffSpring", 0.02f, 5000000, 3500, 300, 0, -4.1333f, 1.0f, true, false}),
    wheeltest::CaseName());

// ---------------------------------------------------------------------------
// Force evaluation

struct SuspensionEval : ::testing::Test {
  VEXA_SuspensionSettings s = Road();
  // Derived from s, so s has to be declared first. A test that changes s afterwards keeps these
  // values unless it derives again.
  VEXA_SuspensionDerived d = VEXA_Suspension::Derive(s, 0.02f, 9.81f);
  // Carries over from one Eval to the next within a test. Assigning {} makes the next call a fresh
  // touchdown.
  VEXA_SuspensionMemory memory;

  VEXA_SuspensionForce Eval(float compression, float bodyRate, float axisRate = kNaN) {
    VEXA_SuspensionInput in;
    in.grounded = true;
    in.compression = compression;
    in.bodyRate = bodyRate;
    // NaN stands for an axis rate that wasn't given, since 0 is a valid rate. The wheel then moves
    // along the axis just as the body does.
    in.axisRate = std::isnan(axisRate) ? bodyRate : axisRate;
    in.gravityAlongAxis = 9.81f;
    in.deltaTime = 0.02f;
    return VEXA_Suspension::Evaluate(s, d, in, memory);
  }
};

TEST_F(SuspensionEval, AtRestThePreloadAloneCarriesTheWeightExactly) {
  // Written as the product of travel and target, not as 0.08, because the checks are exact and the
  // spring is zero only if both sides round alike.
  const VEXA_SuspensionForce f = Eval(0.2f * 0.4f, 0.0f);
  EXPECT_EQ(f.spring, 0.0f);
  EXPECT_EQ(f.damper, 0.0f);
  EXPECT_EQ(f.total, 300.0f * 9.81f);
}

TEST_F(SuspensionEval, AirborneGivesNothingAndForgetsTheRoad) {
  // A grounded step first, so that the memory holds something the airborne step has to clear.
  Eval(0.1f, 0.3f);
  VEXA_SuspensionInput in;
  in.grounded = false;
  // A compression is passed although the wheel is off the ground, to show that it produces no
  // force and isn't remembered.
  in.compression = 0.1f;
  in.deltaTime = 0.02f;
  const VEXA_SuspensionForce f = VEXA_Suspension::Evaluate(s, d, in, memory);
  EXPECT_EQ(f.total, 0.0f);
  EXPECT_EQ(f.preload, 0.0f);
  EXPECT_EQ(memory.lastCompression, 0.0f);
  EXPECT_EQ(memory.roadRate, 0.0f);
  EXPECT_FALSE(memory.wasGrounded);
}

TEST_F(SuspensionEval, TouchdownStartsTheRoadRateFromTheBodyThenFilters) {
  // On first contact there is no earlier compression to compare with, so the body's rate is taken
  // over unfiltered. A difference from 0 would read as 0.08/0.02 = 4 m/s and kick the damper.
  Eval(0.08f, 0.5f);
  EXPECT_EQ(memory.roadRate, 0.5f);
  EXPECT_EQ(memory.lastCompression, 0.08f);
  EXPECT_TRUE(memory.wasGrounded);

  Eval(0.09f, 0.5f);  // the compression rose at 0.5 m/s
  // The smoothing factor of a 4 Hz low-pass over a 0.02 s step, about 0.395. The last call below
  // therefore brings the rate from 0.5 down to about 0.302, not straight to 0.
  const float alpha = 1.0f - std::exp(-2.0f * 3.14159265f * 4.0f * 0.02f);
  EXPECT_NEAR(memory.roadRate, 0.5f + alpha * (0.5f - 0.5f), 1e-4f);
  Eval(0.09f, 0.5f);  // no change of compression: the road rate falls towards 0
  EXPECT_NEAR(memory.roadRate, 0.5f - alpha * 0.5f, 1e-4f);
}

TEST_F(SuspensionEval, DamperUsesReboundWhenExtendingAndBumpWhenCompressing) {
  // The two rates still average to the authored damper. d isn't derived again, so Evaluate has to
  // read this ratio from the settings.
  s.damperReboundRatio = 3.0f;  // cR = 1.5c, cB = 0.5c
  const float c = 3500.0f;
  // Each case starts as a touchdown, so the road rate equals the body rate and no filtered
  // remainder of the previous case mixes in. The forces are then 1750 N and -5250 N.
  memory = {};
  const VEXA_SuspensionForce compressing = Eval(0.08f, 1.0f);
  EXPECT_NEAR(compressing.damper, 1.0f * 0.5f * c, 1e-2f);
  memory = {};
  const VEXA_SuspensionForce extending = Eval(0.08f, -1.0f);
  EXPECT_NEAR(extending.damper, -1.0f * 1.5f * c, 1e-2f);
  memory = {};
  const VEXA_SuspensionForce slow = Eval(0.08f, 0.0f);
  EXPECT_EQ(slow.damper, 0.0f);
}

TEST_F(SuspensionEval, DamperVelocityAgainstTheAxisMotionIsDropped) {
  // The body rate says compressing and the axis rate says extending. With opposite signs the rate
  // is taken as zero; using the body rate alone would give 0.4·3500 = 1400 N.
  const VEXA_SuspensionForce f = Eval(0.08f, 0.4f, -0.1f);
  EXPECT_EQ(f.compressionRate, 0.0f);
  EXPECT_EQ(f.damper, 0.0f);
}

TEST_F(SuspensionEval, StopsActInsideTheirZones) {
  // 0.01 m into the 0.03 m bump zone, at rest: o = 1/3, p = o³.
  const VEXA_SuspensionForce bump = Eval(0.18f, 0.0f);
  const float o = (0.18f - (0.2f - 0.03f)) / 0.03f;
  // The cube makes the stop come in softly: a third of the zone gives 1/27 of 300000·0.03, about
  // 333 N. Its slope at full depth is three times the stiffness, which is where the 3 in the
  // stiffness limit comes from.
  EXPECT_NEAR(bump.bumpStop, o * o * o * d.bumpStiffness * 0.03f, 1e-2f);
  EXPECT_EQ(bump.droopStop, 0.0f);

  memory = {};
  const VEXA_SuspensionForce droop = Eval(0.005f, 0.0f);
  const float od = (0.02f - 0.005f) / 0.02f;
  // The droop stop pulls the other way, hence the minus sign: 0.75 cubed, times 0.02·200000, is
  // about 1688 N.
  EXPECT_NEAR(droop.droopStop, -(od * od * od * 0.02f * d.droopStiffness), 1e-2f);
  EXPECT_LT(droop.droopStop, 0.0f);
  EXPECT_EQ(droop.bumpStop, 0.0f);

  // Beyond the travel the compression is held at the travel and the stop is capped.
  memory = {};
  // The budget still holds the stiffness to about 308333, which over 0.03 m gives only 9250 N. It
  // takes the 3 m/s of compression as well to reach the cap of 17658 N.
  s.bumpStopRateMultiplier = 1e6f;
  // The stop stiffness lives in the derived values, so changing the multiplier has no effect until
  // they are computed again.
  d = VEXA_Suspension::Derive(s, 0.02f, 9.81f);
  const VEXA_SuspensionForce capped = Eval(0.5f, 3.0f);
  EXPECT_FLOAT_EQ(capped.bumpStop, d.stopForceCap);
}

TEST_F(SuspensionEval, ProgressiveSpringStiffensTowardsFullCompression) {
  s.springProgression = 2.0f;
  const float T = 0.2f, x0 = 0.08f, x = 0.15f;
  const VEXA_SuspensionForce f = Eval(x, 0.0f);
  // The rate grows as k·(1 + 2·(x/T)²), and the force is its integral from the rest point x0 to x.
  // Here that is about 5886 N against 3500 N for the linear spring, and it is still zero at rest.
  EXPECT_NEAR(f.spring, (x - x0 + (x * x * x - x0 * x0 * x0) * 2.0f / (3.0f * T * T)) * 50000.0f, 0.05f);
  EXPECT_GT(f.spring, (x - x0) * 50000.0f);
}

// ---------------------------------------------------------------------------
// Anti-roll

struct AntiRollCase {
  const char* name;
  // Compressions and wheel loads before the bar acts, left and right. The loads after it and the
  // force it moved across are the expected results.
  float stiffness, cL, cR, preL, preR;
  bool gL, gR;
  float left, right, bar;
};

class AntiRollTable : public ::testing::TestWithParam<AntiRollCase> {};

TEST_P(AntiRollTable, TransfersWithinTheLighterWheel) {
  const AntiRollCase& c = GetParam();
  // Starting at -1 shows that all three outputs are written in each row, including those where the
  // bar does nothing.
  float left = -1, right = -1, bar = -1;
  VEXA_Suspension::ApplyAntiRoll(c.stiffness, c.cL, c.cR, c.preL, c.preR, c.gL, c.gR, left, right, bar);
  EXPECT_FLOAT_EQ(left, c.left);
  EXPECT_FLOAT_EQ(right, c.right);
  EXPECT_FLOAT_EQ(bar, c.bar);
}

// LeftCompressed moves 20000·0.04 = 800 N from right to left. CappedByLighterWheel would move
// 20000 N, but the right wheel has only 1000 to give and may not go below zero. With a wheel in
// the air nothing is moved, and negative loads come out as 0. An infinite stiffness times a zero
// difference is NaN, which must count as no transfer.
INSTANTIATE_TEST_SUITE_P(
    Wheels, AntiRollTable,
    ::testing::Values(AntiRollCase{"Level", 20000, 0.1f, 0.1f, 3000, 3000, true, true, 3000, 3000, 0},
                      AntiRollCase{"LeftCompressed", 20000, 0.12f, 0.08f, 3500, 2500, true, true, 4300, 1700, 800},
                      AntiRollCase{"CappedByLighterWheel", 200000, 0.15f, 0.05f, 4000, 1000, true, true, 5000, 0,
                                   1000},
                      AntiRollCase{"LeftAirborne", 20000, 0.0f, 0.1f, 0, 3000, false, true, 0, 3000, 0},
                      AntiRollCase{"RightAirborneNegativePush", 20000, 0.1f, 0.0f, -50, -20, true, false, 0, 0, 0},
                      AntiRollCase{"NotANumber", 20000, kNaN, 0.1f, 3000, 3000, true, true, 3000, 3000, 0},
                      AntiRollCase{"InfiniteStiffnessLevel", wheeltest::kInf, 0.1f, 0.1f,
                                   3000, 3000, true, true, 3000, 3000, 0}),
    wheeltest::CaseName());

// ---------------------------------------------------------------------------
// Angular effective mass

TEST(AngularEffectiveMass, SmallerOfRollAndPitchForAlignedAxes) {
  const float x[] = {-0.8f, 0.8f, -0.8f, 0.8f};
  const float z[] = {1.3f, 1.3f, -1.3f, -1.3f};
  // Principal axes along the body: roll about z (500), pitch about x (2000).
  const platform::Vector3 inertia{2000.0f, 2200.0f, 500.0f};
  // Sums of the squared lever arms over four wheels. Roll gives 500/2.56, about 195, and pitch
  // 2000/6.76, about 296, so roll is the smaller.
  const float sxx = 4 * 0.64f, szz = 4 * 1.69f;
  const float expected = std::fmin(500.0f / sxx, 2000.0f / szz);
  EXPECT_NEAR(VEXA_Suspension::AngularEffectiveMass(inertia, platform::Quaternion::identity(), x, z), expected,
              1e-2f);

  // The same body with its principal frame turned 90° about y (x and z swap);
  // the rotation need not be normalised.
  const float h = 0.70710678f * 2.0f;
  // Each of the two components is 1.414 and the length is 2, so the function has to normalise the
  // rotation itself to reach the same result.
  const platform::Quaternion turned{0.0f, h, 0.0f, h};
  const platform::Vector3 swapped{500.0f, 2200.0f, 2000.0f};
  EXPECT_NEAR(VEXA_Suspension::AngularEffectiveMass(swapped, turned, x, z), expected, 1e-2f);
}

TEST(AngularEffectiveMass, DegenerateInputsGiveZero) {
  const float x[] = {-0.8f, 0.8f, -0.8f, 0.8f};
  const float z[] = {1.3f, 1.3f, -1.3f, -1.3f};
  const float zLine[] = {0.0f, 0.0f, 0.0f, 0.0f};
  const platform::Vector3 inertia{2000.0f, 2200.0f, 500.0f};
  const auto id = platform::Quaternion::identity();
  // The two position lists differ in length, so there is no matching z for the last wheel.
  EXPECT_EQ(VEXA_Suspension::AngularEffectiveMass(inertia, id, std::span(x, 4), std::span(z, 3)), 0.0f);
  EXPECT_EQ(VEXA_Suspension::AngularEffectiveMass({0.0f, 1.0f, 1.0f}, id, x, z), 0.0f);
  EXPECT_EQ(VEXA_Suspension::AngularEffectiveMass({kNaN, 1.0f, 1.0f}, id, x, z), 0.0f);
  // A zero quaternion has no length to normalise by and so describes no frame.
  EXPECT_EQ(VEXA_Suspension::AngularEffectiveMass(inertia, platform::Quaternion{0, 0, 0, 0}, x, z), 0.0f);
  EXPECT_EQ(VEXA_Suspension::AngularEffectiveMass(inertia, id, x, zLine), 0.0f);  // no pitch lever
}

TEST(SuspensionHelpers, PositiveFinite) {
  EXPECT_TRUE(VEXA_Suspension::PositiveFinite(1.0f));
  // The threshold is 1e-6 and is itself refused, so tiny values count as zero before anything is
  // divided by them.
  EXPECT_TRUE(VEXA_Suspension::PositiveFinite(0.0000011f));
  EXPECT_FALSE(VEXA_Suspension::PositiveFinite(0.000001f));
  EXPECT_FALSE(VEXA_Suspension::PositiveFinite(0.0f));
  EXPECT_FALSE(VEXA_Suspension::PositiveFinite(-5.0f));
  EXPECT_FALSE(VEXA_Suspension::PositiveFinite(kNaN));
  EXPECT_FALSE(VEXA_Suspension::PositiveFinite(wheeltest::kInf));
}

}  // namespace
}  // namespace QuorvaneGames
