/*
 * Checks the time stepping of wheel spin, tyre slip and the impulses passed to the body. The spin
 * step and the small helpers are tested alone first, with results that can be worked out by hand.
 * The step tests then run a single wheel through a fixture: inputs and body are set by the test,
 * wheel states carry over from run to run, and outputs and body impulses are read afterwards. Slip
 * depends on that carried state, so tests that compare runs have to reset it themselves.
 */
#include "vexa/wheels/models/VEXA_WheelIntegrator.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/wheels/wheel_test_support.h"
#include "vexa/wheels/models/VEXA_WheelAlignment.h"

namespace QuorvaneGames {
namespace {

using platform::Vector3;
using wheeltest::kNaN;

// ---------------------------------------------------------------------------
// Wheel spin

TEST(WheelSpin, FullBrakeOnASlowWheelLocksIt) {
  VEXA_SpinInput in;
  in.omega = 2.0f;
  in.inertia = 1.2f;
  in.radius = 0.33f;
  in.resistCapacity = 5000.0f;
  in.substep = 0.01f;
  const VEXA_SpinResult r = VEXA_WheelSpin::Step(in);
  EXPECT_TRUE(r.locked);
  EXPECT_EQ(r.omega, 0.0f);
  // Stopping the wheel within the substep takes 1.2 × 2 / 0.01 = 240 N·m. Only that much of the
  // available 5000 is applied, because more would turn the wheel backwards.
  EXPECT_NEAR(r.appliedResistTorque, 1.2f * 2.0f / 0.01f, 1e-3f);
  EXPECT_GT(r.lock01, 0.9999f);
  EXPECT_LE(r.lock01, 1.0f);
}

TEST(WheelSpin, ResistanceBelowTheStoppingTorqueSlowsTheWheel) {
  VEXA_SpinInput in;
  in.omega = 50.0f;
  in.inertia = 1.0f;
  in.radius = 0.3f;
  in.driveTorque = 100.0f;
  in.tireForce = 200.0f;  // 60 N·m back through the rim
  in.resistCapacity = 20.0f;
  in.substep = 0.01f;
  const VEXA_SpinResult r = VEXA_WheelSpin::Step(in);
  EXPECT_FALSE(r.locked);
  // Drive less the tyre's 60 N·m adds 0.4 rad/s and the resistance takes 0.2 away, so the result
  // is 50.2. Stopping the wheel would need thousands of N·m, so the full 20 is used and the wheel
  // keeps turning.
  EXPECT_NEAR(r.omega, 50.0f + 0.01f * (100.0f - 60.0f) - 20.0f * 0.01f, 1e-4f);
  EXPECT_EQ(r.appliedResistTorque, 20.0f);
  EXPECT_EQ(r.lock01, 0.0f);

  // Slip stiffness makes the wheel respond as if heavier.
  in.implicitSlipStiffness = 1000.0f;
  in.slipGain = 0.05f;
  const VEXA_SpinResult stiff = VEXA_WheelSpin::Step(in);
  // The added inertia is radius² × substep × slip gain × stiffness = 0.09 × 0.01 × 0.05 × 1000 =
  // 0.045. It grows with the substep, which damps the stiff link between spin and tyre force.
  EXPECT_NEAR(stiff.inertiaEffective, 1.0f + 0.3f * 0.01f * 0.3f * 0.05f * 1000.0f, 1e-6f);
}

TEST(WheelSpin, NonFiniteSpinBecomesZero) {
  VEXA_SpinInput in;
  // A NaN would pass from one step to the next through the stored spin, so it has to end here.
  in.omega = kNaN;
  in.inertia = 1.0f;
  in.radius = 0.3f;
  in.substep = 0.01f;
  const VEXA_SpinResult r = VEXA_WheelSpin::Step(in);
  EXPECT_EQ(r.omega, 0.0f);
  EXPECT_TRUE(r.locked);  // no resistance needed to hold a wheel at 0
}

// ---------------------------------------------------------------------------
// Substeps and small operations

struct SubstepCase {
  const char* name;
  // Listed in the order in which ResolveSubsteps takes them.
  float dt, mu, load, slipStiffness, radius, inertia, sigma;
  int expected;
};

class IntegratorSubsteps : public ::testing::TestWithParam<SubstepCase> {};

TEST_P(IntegratorSubsteps, ResolvedBetween2And16) {
  const SubstepCase& c = GetParam();
  EXPECT_EQ(VEXA_WheelIntegrator::ResolveSubsteps(c.dt, c.mu, c.load, c.slipStiffness, c.radius, c.inertia, c.sigma),
            c.expected);
}

// Road car: ω = √(2·1·2943·30·0.33²/(1.2·0.25)) ≈ 253 rad/s; 0.02 s → ceil(5.96) = 6.
INSTANTIATE_TEST_SUITE_P(
    Wheels, IntegratorSubsteps,
    ::testing::Values(SubstepCase{"RoadCar", 0.02f, 1.0f, 2943.0f, 30.0f, 0.33f, 1.2f, 0.25f, 6},
                      SubstepCase{"AtLeastTwo", 0.02f, 1.0f, 100.0f, 30.0f, 0.33f, 20.0f, 0.25f, 2},
                      SubstepCase{"NoStep", 0.0f, 1.0f, 2943.0f, 30.0f, 0.33f, 1.2f, 0.25f, 2},
                      SubstepCase{"AtMostSixteen", 0.02f, 1.0f, 2943.0f, 30.0f, 0.33f, 0.001f, 0.02f, 16},
                      SubstepCase{"NotANumber", 0.02f, kNaN, 2943.0f, 30.0f, 0.33f, 1.2f, 0.25f, 16},
                      SubstepCase{"NotANumberStep", kNaN, 1.0f, 2943.0f, 30.0f, 0.33f, 1.2f, 0.25f, 16}),
    wheeltest::CaseName());

TEST(IntegratorHelpers, ForcesOnTheFrictionEllipse) {
  float fx = 600.0f, fy = 800.0f;  // exactly on an ellipse of caps 1000 and 1000
  // Since 0.6² + 0.8² = 1, the pair lies on the limit and must come back without any change.
  VEXA_WheelIntegrator::ClampIntoCone(fx, fy, 1000.0f, 1000.0f);
  EXPECT_EQ(fx, 600.0f);
  EXPECT_EQ(fy, 800.0f);
  fx = 1200.0f, fy = 3200.0f;  // (1.2, 1.6) of caps 1000 and 2000: twice outside
  // The length of (1.2, 1.6) is 2, so both forces are halved. Scaling them together keeps the
  // direction measured in units of the caps.
  VEXA_WheelIntegrator::ClampIntoCone(fx, fy, 1000.0f, 2000.0f);
  EXPECT_FLOAT_EQ(fx, 600.0f);
  EXPECT_FLOAT_EQ(fy, 1600.0f);
  fx = 100.0f, fy = 100.0f;
  // A cap of 0 cannot be divided by. That force is set to 0 and the other is judged by its own
  // cap.
  VEXA_WheelIntegrator::ClampIntoCone(fx, fy, 0.0f, 1000.0f);
  EXPECT_EQ(fx, 0.0f);
  EXPECT_EQ(fy, 100.0f);

  const Vector3 v{3.0f, 4.0f, 0.0f};
  EXPECT_TRUE(VEXA_WheelIntegrator::ClampLength(v, 2.5f).Equals(Vector3{1.5f, 2.0f, 0.0f}));
  EXPECT_TRUE(VEXA_WheelIntegrator::ClampLength(v, 10.0f).Equals(v));
  // A zero vector has no length to divide by and must not turn into NaN.
  EXPECT_TRUE(VEXA_WheelIntegrator::ClampLength(Vector3::zero(), 0.0f).Equals(Vector3::zero()));
}

TEST(IntegratorHelpers, InverseInertiaInThePrincipalFrame) {
  VEXA_BodyState body;
  body.inertiaTensor = {100.0f, 200.0f, 400.0f};
  body.inertiaRotation = platform::Quaternion::AngleAxis(90.0f, Vector3::up());  // principal x along world -z
  // The torque is turned into the principal frame, divided by the tensor there and turned back.
  // Here 100 N·m meets the principal inertia of 100 and gives 1 rad/s². Dividing without the
  // rotation would use the 400 of the z axis.
  const Vector3 a = VEXA_WheelIntegrator::InverseInertia(body, {0.0f, 0.0f, 100.0f});
  EXPECT_NEAR(a.z, 1.0f, 1e-5f);  // world z is the principal x axis (100)
  EXPECT_NEAR(a.x, 0.0f, 1e-5f);
  body.inertiaTensor = Vector3::zero();
  // The floor of 1e-4 turns an empty tensor into the finite result 1 / 1e-4 = 1e4.
  EXPECT_NEAR(VEXA_WheelIntegrator::InverseInertia(body, {0.0f, 1.0f, 0.0f}).y, 1e4f, 1.0f);  // at least 1e-4
}

// ---------------------------------------------------------------------------
// Step

struct IntegratorFixture : ::testing::Test {
  VEXA_BodyState body;
  std::vector<VEXA_WheelStepInput> inputs = std::vector<VEXA_WheelStepInput>(1);
  std::vector<VEXA_TireParams> tires = std::vector<VEXA_TireParams>(1, VEXA_Tire::Bake(VEXA_TireAuthoring::RoadCar()));
  std::vector<VEXA_WheelState> states = std::vector<VEXA_WheelState>(1);
  std::vector<VEXA_WheelStepOutput> outputs = std::vector<VEXA_WheelStepOutput>(1);
  Vector3 linear, angular;

  void SetUp() override {
    // A quarter car: the wheel straight below the centre of mass carries its weight.
    body.mass = 3000.0f / 9.81f;
    body.inertiaTensor = {150.0f, 170.0f, 50.0f};
    body.gravity = {0.0f, -9.81f, 0.0f};
    VEXA_WheelStepInput& in = inputs[0];
    in.grounded = true;
    in.contactPoint = {0.0f, -0.5f, 0.0f};
    in.forcePoint = {0.0f, -0.4f, 0.0f};
    in.axis = Vector3::up();
    in.longitudinal = Vector3::forward();
    in.lateral = Vector3::right();
    // Equals the body's weight, so the vertical forces cancel and only what a test adds can
    // disturb the balance.
    in.suspensionForce = 3000.0f;
    in.normalLoad = 3000.0f;
    in.referenceLoad = 3000.0f;
    in.cornerMass = 300.0f;
    in.radius = 0.33f;
    in.inertia = 1.2f;
    in.muScaleLongitudinal = 1.0f;
    in.muScaleLateral = 1.0f;
    in.wheelForward = Vector3::forward();
    in.wheelRight = Vector3::right();
  }

  void Run(float dt, int substeps) {
    // The last two arguments come back as impulses and not as velocity changes: a force of 400 N
    // over 0.02 s gives 8 N·s whatever the mass.
    VEXA_WheelIntegrator::Step(body, inputs, tires, states, dt, outputs, 1, substeps, linear, angular);
  }
  void Rolling(float speed) {
    body.velocity = {0.0f, 0.0f, speed};
    // Spin that matches the ground speed gives no longitudinal slip at the start.
    states[0].omega = speed / inputs[0].radius;
    // Without this the first step would count as a touchdown and zero the slip states.
    states[0].tireGrounded = true;
  }
};

// Everything a step produces, compared bit for bit.
struct Snapshot {
  Vector3 linear, angular;
  VEXA_WheelState state;
  VEXA_WheelStepOutput output;
  // Uses exact equality without a tolerance, since a clamped substep count must lead to the very
  // same arithmetic.
  bool operator==(const Snapshot& o) const {
    return linear.Equals(o.linear) && angular.Equals(o.angular) && state.omega == o.state.omega &&
           state.slipRatio == o.state.slipRatio && state.slipLateral == o.state.slipLateral &&
           output.impulse.Equals(o.output.impulse) && output.longitudinalForce == o.output.longitudinalForce;
  }
};

TEST_F(IntegratorFixture, SubstepCountIsClampedTo1Through16) {
  auto run = [&](int substeps) {
    // A fresh state for each run leaves the substep count as the only difference. The fixture's
    // impulses are not cleared between runs, so equality also shows that Step overwrites them and
    // does not add to them.
    states[0] = VEXA_WheelState{};
    Rolling(10.0f);
    body.angularVelocity = {0.1f, 0.2f, 0.0f};
    inputs[0].driveTorque = 900.0f;
    Run(0.02f, substeps);
    return Snapshot{linear, angular, states[0], outputs[0]};
  };
  EXPECT_TRUE(run(0) == run(1));
  EXPECT_TRUE(run(-3) == run(1));
  EXPECT_FALSE(run(1) == run(2));
  EXPECT_TRUE(run(20) == run(16));
  // Shows that the limit is really 16 and that no lower count is already capped.
  EXPECT_FALSE(run(15) == run(16));
}

TEST_F(IntegratorFixture, ZeroNormalLoadCountsAsAirborne) {
  states[0].tireGrounded = true;
  states[0].slipLateral = 0.2f;
  // The wheel is still marked as grounded, but a tyre without load can give no grip, so it is
  // treated as airborne.
  inputs[0].normalLoad = 0.0f;
  inputs[0].suspensionForce = 150.0f;
  Run(0.02f, 4);
  EXPECT_FALSE(states[0].tireGrounded);
  // Without ground the lateral slip fades with a time constant of 0.19 s and is not cut at once:
  // 0.2 × e^(−0.105) is about 0.18.
  EXPECT_NEAR(states[0].slipLateral, 0.2f * std::exp(-0.02f / 0.19f), 1e-6f);
  EXPECT_EQ(outputs[0].longitudinalForce, 0.0f);
  EXPECT_NEAR(outputs[0].impulse.y, 150.0f * 0.02f, 1e-6f);
}

TEST_F(IntegratorFixture, AirborneWheelUnderDriveGainsTorqueOverInertiaTimesDt) {
  inputs[0].grounded = false;
  inputs[0].suspensionForce = 0.0f;
  inputs[0].driveTorque = 100.0f;
  Run(0.02f, 3);
  // No load means no tyre force or rolling resistance to subtract, so the spin is 100 / 1.2 × 0.02
  // = 1.67 rad/s, however many substeps are used.
  EXPECT_NEAR(states[0].omega, 100.0f / 1.2f * 0.02f, 1e-5f);
  EXPECT_FALSE(outputs[0].locked);
  EXPECT_TRUE(linear.Equals(Vector3::zero()));
}

TEST_F(IntegratorFixture, DroopStopPushOfAnAirborneWheelReachesTheBody) {
  inputs[0].grounded = false;
  inputs[0].suspensionForce = 400.0f;  // the droop stop still pushing at full extension
  Run(0.02f, 5);
  const Vector3 F{0.0f, 400.0f, 0.0f};
  EXPECT_TRUE(linear.Equals(F * 0.02f));
  // The push acts at the force point and not at the contact point, so its lever arm runs from the
  // centre of mass to there.
  const Vector3 expectedAngular = Vector3::Cross(inputs[0].forcePoint - body.centerOfMass, F) * 0.02f;
  EXPECT_LT((angular - expectedAngular).magnitude(), 1e-6f);
  EXPECT_TRUE(outputs[0].impulse.Equals(F * 0.02f));
}

TEST_F(IntegratorFixture, FullBrakeLocksASlowWheel) {
  Rolling(1.0f);
  inputs[0].brakeTorque = 5000.0f;
  // At about 3 rad/s a substep of 0.005 s needs some 730 N·m to stop the wheel, far below the 5000
  // available.
  Run(0.02f, 4);
  EXPECT_TRUE(outputs[0].locked);
  EXPECT_EQ(states[0].omega, 0.0f);
  EXPECT_GT(states[0].lock01, 0.5f);
  EXPECT_LT(outputs[0].longitudinalForce, 0.0f);  // the locked tyre pulls the body back
}

TEST_F(IntegratorFixture, BreakawayHoldsAStandingWheel) {
  // The hold is radius × load × breakaway = 0.33 × 3000 × 0.07 ≈ 69 N·m.
  inputs[0].driveTorque = 50.0f;
  states[0].tireGrounded = true;
  // Several steps in a row would reveal a wheel that creeps a little in each one.
  for (int i = 0; i < 5; ++i) Run(0.02f, 4);
  EXPECT_EQ(states[0].omega, 0.0f);
  EXPECT_TRUE(outputs[0].locked);

  inputs[0].driveTorque = 150.0f;  // more than the hold: the wheel turns
  Run(0.02f, 4);
  EXPECT_GT(states[0].omega, 0.0f);
}

TEST_F(IntegratorFixture, SpinningWheelStaysInsideTheFrictionEllipse) {
  // Full throttle: the slip runs through the peak into a slide.
  Rolling(5.0f);
  // At the rim this is 3000 / 0.33, about 9100 N, far more than the tyre can pass on, so the wheel
  // must spin up.
  inputs[0].driveTorque = 3000.0f;
  float largest = 0.0f;
  for (int i = 0; i < 10; ++i) {
    Run(0.02f, 4);
    EXPECT_LE(outputs[0].coneRatio, 1.0f + 1e-5f) << "step " << i;
    largest = std::fmax(largest, outputs[0].coneRatio);
  }
  // Proves that the limit was really approached. Without it the upper bound in the loop would also
  // hold for a tyre that hardly pushes.
  EXPECT_GT(largest, 0.97f);
  EXPECT_GT(outputs[0].normalizedSlip, 1.0f);
  EXPECT_GE(outputs[0].maxInertiaRatio, 1.0f);
  EXPECT_GT(outputs[0].longitudinalForce, 0.0f);
  EXPECT_LE(outputs[0].longitudinalForce, 1.05f * 3000.0f * 1.0001f);
}

TEST_F(IntegratorFixture, CamberAddsLateralSlip) {
  Rolling(20.0f);
  inputs[0].camberRadians = 0.05f;
  inputs[0].camberStiffness = 2.0f;
  Run(0.02f, 4);
  // The stored state has no camber in it; the tyre saw the camber slip on top.
  const float camberSlip = VEXA_WheelAlignment::CamberSlip(0.05f, 2.0f, 20.0f, tires[0]);
  EXPECT_GT(camberSlip, 0.0f);
  // The camber part is added only for the force calculation. If it were stored, it would build up
  // from step to step.
  EXPECT_NEAR(outputs[0].effectiveSlipLateral - outputs[0].slipLateral, camberSlip, 1e-4f);
  EXPECT_GT(outputs[0].lateralForce, 0.0f);
}

// A heavy body rolling at 30 m/s with a sideways drift of 1.5 m/s: kinematic
// lateral slip −0.05; one 0.02 s step rolls 0.6 m, beyond the 0.5 m relaxation length.
struct RelaxationFixture : IntegratorFixture {
  void SetUp() override {
    IntegratorFixture::SetUp();
    // A mass and inertia this large keep the velocity practically constant under the tyre forces,
    // so the slip has a fixed target.
    body.mass = 1e9f;
    body.inertiaTensor = {1e9f, 1e9f, 1e9f};
    body.gravity = Vector3::zero();
    body.velocity = {1.5f, 0.0f, 30.0f};
    states[0].omega = 30.0f / 0.33f;
    // The roll distances and times in these tests assume this length, so a different preset should
    // stop them here.
    ASSERT_FLOAT_EQ(tires[0].sigmaLateral, 0.5f);
  }
  static constexpr float kKinematic = -0.05f;
};

TEST_F(RelaxationFixture, LargeStepApproachesTheKinematicSlipWithoutOvershoot) {
  float previous = 0.0f;
  for (int i = 0; i < 10; ++i) {
    // Each step covers 0.6 / 0.5 = 1.2 relaxation lengths, so e^(−1.2), about 30 %, of the gap is
    // left after it. The first step ends near −0.035, and after ten the gap is far below the
    // tolerance.
    Run(0.02f, 2);
    const float alpha = states[0].slipLateral;
    EXPECT_LT(alpha, previous) << "step " << i;  // moving towards −0.05
    EXPECT_GE(alpha, kKinematic - 1e-6f) << "step " << i;
    previous = alpha;
  }
  EXPECT_NEAR(previous, kKinematic, 1e-4f);
}

TEST_F(RelaxationFixture, OneRelaxationLengthCoversOneMinusOneOverE) {
  // After one length 63 % of the way is covered: −0.05 × 0.632 = −0.0316.
  const float expected = kKinematic * (1.0f - std::exp(-1.0f));
  const float rollTime = 0.5f / 30.0f;
  struct Split {
    int steps, substeps;
  };
  // The splits divide the same rolled distance differently and must agree, which holds only if the
  // relaxation is solved exponentially and not by a plain linear step.
  for (const Split split : {Split{1, 1}, Split{1, 2}, Split{1, 7}, Split{3, 2}, Split{5, 16}}) {
    states[0].tireGrounded = false;  // touchdown zeroes the slip states
    states[0].omega = 30.0f / 0.33f;
    for (int i = 0; i < split.steps; ++i) Run(rollTime / static_cast<float>(split.steps), split.substeps);
    EXPECT_NEAR(states[0].slipLateral, expected, 2e-5f) << split.steps << " x " << split.substeps;
  }
}

TEST_F(IntegratorFixture, MoreThanEightWheelsAreIgnored) {
  inputs.assign(10, inputs[0]);
  tires.assign(10, tires[0]);
  states.assign(10, VEXA_WheelState{});
  outputs.assign(10, VEXA_WheelStepOutput{});
  for (auto& in : inputs) in.grounded = false;
  VEXA_WheelIntegrator::Step(body, inputs, tires, states, 0.02f, outputs, 10, 2, linear, angular);
  // Ten wheels are passed in but only eight push: 8 × 3000 × 0.02 = 480 N·s. They are airborne, so
  // no tyre force blurs the sum.
  EXPECT_NEAR(linear.y, 8 * 3000.0f * 0.02f, 1e-2f);
  // The entry of an ignored wheel keeps the value it had before the call.
  EXPECT_TRUE(outputs[9].impulse.Equals(Vector3::zero()));
}

}  // namespace
}  // namespace QuorvaneGames
