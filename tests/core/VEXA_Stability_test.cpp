// The stability assists on the demo car with its body state pinned before
// each step: ESP's speed window, thresholds, hold, spin detection, modes and
// brake choice; TCS and ABS fractions; the handling helpers and the drift
// assistance; and no allocation per step with both components on.
#include <cmath>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/runtime/time.h"
#include "tests/core/assist_test_support.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {
namespace {

using assisttest::AssistTest;
using platform::Mathf;
using platform::Vector3;

constexpr float kDeg = Mathf::Deg2Rad;
constexpr float kStep = 0.02f;

class StabilityTest : public AssistTest {
 protected:
  // Straight ahead at `speed` m/s, turning at `yawDegS` deg/s, wheels straight.
  void Drive(float speed, float yawDegS) { Pin({0.0f, 0.0f, speed}, yawDegS * kDeg); }
  // Holds the rear wheels' filtered slips for this frame.
  void HoldRearSlips(float forward, float sideways) {
    for (int i : {2, 3}) {
      VEXA_WheelCollider& w = wheel(i);
      w._filteredForwardSlip = forward;
      w._filteredSidewaysSlip = sideways;
      w._forwardSlipLastFrame = w._sidewaysSlipLastFrame = static_cast<int>(platform::Time::frameCount());
    }
  }
};

// ESP, each row a body state held for `steps` steps from rest (ESP state clear).
TEST_F(StabilityTest, EspActsOnlyForwardAboveFourteenKmhAndFromTwelveDegreesPerSecond) {
  struct Case {
    const char* name;
    Vector3 velocity;  // m/s; the car faces +z
    float yawDegS;
    bool engaged;
  };
  const Case cases[] = {
      {"slow", {0.0f, 0.0f, 3.9f}, 40.0f, false},
      {"backwards", {0.0f, 0.0f, -10.0f}, 40.0f, false},
      {"below the on threshold", {0.0f, 0.0f, 20.0f}, 11.8f, false},
      {"at the on threshold", {0.0f, 0.0f, 20.0f}, 12.2f, true},
  };
  Spawn();
  Steps(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stability().Reload();
    stability()._filteredYawRef = 0.0f;
    stability()._espPersistentlyEngaged = false;
    Pin(c.velocity, c.yawDegS * kDeg);
    Steps(1);
    EXPECT_EQ(stability().ESPEngaged, c.engaged);
    if (!c.engaged) {
      EXPECT_EQ(stability().debugActiveWheelIndex, -1);
      EXPECT_EQ(stability().smoothedESPFrontLeftBrake + stability().smoothedESPRearRightBrake, 0.0f);
    }
  }
  // Out of the window the lagged reference decays toward 0 at 5 per second.
  stability()._filteredYawRef = 0.5f;
  Pin({0.0f, 0.0f, 3.0f}, 0.0f);
  Steps(1);
  EXPECT_FLOAT_EQ(stability()._filteredYawRef, 0.5f * (1.0f - 5.0f * kStep));
  EXPECT_EQ(stability().debugYawRefDegS, 0.0f);
}

// Engaged at 13 deg/s, ESP stays on while the error is above the off
// threshold (5 deg/s) and releases once it has been below it for 0.055 s in
// total since the engagement: three steps below, not necessarily in a row.
TEST_F(StabilityTest, EspReleasesAfterItsHoldTimeBelowTheOffThresholdAddsUp) {
  Spawn();
  Steps(2);
  struct Phase {
    float yawDegS;
    bool engaged;
  };
  const Phase phases[] = {{13.0f, true}, {8.0f, true}, {8.0f, true}, {4.5f, true},  {4.5f, true},
                          {8.0f, true},  {4.5f, true}, {4.5f, false}, {8.0f, false}, {13.0f, true}};
  int i = 0;
  for (const Phase& p : phases) {
    SCOPED_TRACE(i++);
    Drive(20.0f, p.yawDegS);
    Steps(1);
    EXPECT_EQ(stability().ESPEngaged, p.engaged);
  }
}

// A sideslip beyond 10 degrees engages ESP with no yaw error and forces the
// oversteer decision at once, even while a decision is being held.
TEST_F(StabilityTest, ALargeSideslipEngagesEspAndForcesOversteer) {
  Spawn();
  Steps(2);
  const float beta = 12.0f * kDeg;
  Pin({20.0f * std::sin(beta), 0.0f, 20.0f * std::cos(beta)}, 0.0f);
  afterAxles_->action = [&] {
    stability()._sideslipAngle = stability()._prevSideslipAngle = beta;  // no sideslip rate
    stability()._filteredYawRef = 0.0f;
    stability()._espPersistentlyEngaged = false;
    stability()._prevIsOversteer = false;
    stability()._modeCommitTimer = 0.2f;
  };
  Steps(1);
  EXPECT_TRUE(stability().ESPEngaged);
  EXPECT_TRUE(stability().debugIsOversteer);
  EXPECT_NEAR(stability().debugSideslipAngleDeg, 12.0f, 1e-3f);
  EXPECT_LT(std::fabs(stability().debugSideslipRateDegS), 1e-3f);
}

// With a large yaw error to the right (oversteer on a straight) ESP brakes
// the outer front wheel (front left), cuts drive only in Normal mode, gets
// no torque onto a wheel in the air, and gives back no push while the driver
// brakes fully.
TEST_F(StabilityTest, EspBrakesTheOuterFrontWheelAndCutsDriveOnlyInNormalMode) {
  struct Case {
    const char* name;
    VEXA_Stability::ESPMode mode;
    bool frontLeftAirborne;
    bool cut;
    int wheel;
  };
  const Case cases[] = {
      {"Normal", VEXA_Stability::ESPMode::Normal, false, true, 0},
      {"Sport", VEXA_Stability::ESPMode::Sport, false, false, 0},
      {"braked wheel in the air", VEXA_Stability::ESPMode::Sport, true, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spawn();
    Steps(2);
    stability().espMode = c.mode;
    Drive(20.0f, 40.0f);
    before_->action = [&, inner = before_->action] {
      inner();
      if (c.frontLeftAirborne) wheel(0).published.grounded = false;
    };
    float cut = 0.0f;
    afterAssists_->action = [&] { cut = std::max(wheel(2).cutTractionESP, wheel(3).cutTractionESP); };
    Steps(5);
    EXPECT_TRUE(stability().ESPEngaged);
    EXPECT_TRUE(stability().debugIsOversteer);
    EXPECT_EQ(stability().debugActiveWheelIndex, c.wheel);
    EXPECT_EQ(cut > 0.0f, c.cut);
    if (c.wheel == 0) {
      EXPECT_GT(stability().smoothedESPFrontLeftBrake, 250.0f);
      EXPECT_TRUE(stability().ESPIndicatorEngaged);
    } else {
      EXPECT_EQ(stability().smoothedESPFrontLeftBrake, 0.0f);
    }
    EXPECT_EQ(stability().smoothedESPFrontRightBrake, 0.0f);
    EXPECT_EQ(stability().smoothedESPRearLeftBrake + stability().smoothedESPRearRightBrake, 0.0f);
    Remove();
  }
}

// The speed-preserving push: three cars in the same ESP intervention; full
// driver brake (set for the assists only) gives the same motion as no push
// at all, while without the brake the car is pushed forward.
TEST_F(StabilityTest, FullDriverBrakeLeavesNoSpeedPreservingPush) {
  float vz[3];
  for (int k = 0; k < 3; ++k) {
    Spawn(false, {static_cast<float>(k) * 10.0f, 0.0f, 0.0f});
    Steps(2);
    if (k == 2) stability().preserveSpeedFactor = 0.0f;
    Drive(20.0f, 40.0f);
    afterAxles_->action = [&, k] { car_->brakeInput_P = k == 1 ? 1.0f : 0.0f; };
    afterAssists_->action = [&] { car_->brakeInput_P = 0.0f; };  // the axles never see it
    Steps(4);
    vz[k] = body().velocity().z;
    EXPECT_GT(stability().smoothedESPFrontLeftBrake, 0.0f);
    Remove();
  }
  EXPECT_NEAR(vz[1], vz[2], 1e-4f) << "braking: no push";
  EXPECT_GT(vz[0] - vz[2], 0.01f) << "not braking: pushed forward";
}

// Handbrake fully applied: the stability factor is 0, so ESP, TCS and ABS
// request nothing although each would act.
TEST_F(StabilityTest, AFullHandbrakeZeroesEveryAssist) {
  Spawn();
  Steps(2);
  stability().espMode = VEXA_Stability::ESPMode::Normal;
  Drive(20.0f, 40.0f);
  float requests = 0.0f;
  afterAxles_->action = [&] {
    car_->handbrakeInput_V = 1.0f;
    for (int i = 0; i < 4; ++i) {
      wheel(i).absBrakeFraction = 0.2f;
      wheel(i).tcsDriveFraction = 0.2f;
    }
  };
  afterAssists_->action = [&] {
    for (int i = 0; i < 4; ++i) requests += wheel(i).cutTractionESP + wheel(i).cutTractionTCS + wheel(i).cutBrakeABS;
  };
  Steps(3);
  EXPECT_EQ(stability().currentStabilityFactor, 0.0f);
  EXPECT_TRUE(stability().ESPEngaged);
  EXPECT_EQ(requests, 0.0f);
  EXPECT_EQ(stability().smoothedESPFrontLeftBrake, 0.0f);
  EXPECT_FALSE(stability().TCSEngaged);
  EXPECT_FALSE(stability().ABSEngaged);
  EXPECT_FLOAT_EQ(stability().groundedFactor, 0.35f);
}

// TCS and ABS: a wheel that leaves the ground drops its cut at once; the
// onset threshold scales the slip signal (0.175 doubles it: a slip of 0.6
// peak units cuts drive like 1.2 does at 0.35).
TEST_F(StabilityTest, TcsAndAbsFractionsResetInTheAirAndTheThresholdScalesTheSignal) {
  Spawn();
  Steps(2);
  Drive(10.0f, 0.0f);
  afterAxles_->action = [&] {
    wheel(2).published.grounded = false;
    wheel(0).published.grounded = false;
    wheel(2).tcsDriveFraction = 0.3f;
    wheel(0).absBrakeFraction = 0.3f;
  };
  Steps(1);
  EXPECT_EQ(wheel(2).tcsDriveFraction, 1.0f);
  EXPECT_EQ(wheel(0).absBrakeFraction, 1.0f);

  struct Case {
    float threshold;
    bool engaged;
  };
  for (const Case c : {Case{0.35f, false}, Case{0.175f, true}}) {
    SCOPED_TRACE(c.threshold);
    stability().engageTCSThreshold = c.threshold;
    afterAxles_->action = [&] {
      for (int i : {2, 3}) {
        wheel(i).published.normalizedSlip = 0.6f;
        wheel(i).tcsDriveFraction = 1.0f;
      }
      HoldRearSlips(0.1f, 0.0f);  // spinning forward: the driving slip signal
      car_->RearAxle()->throttleInput = 1.0f;
    };
    float cut = -1.0f;
    afterAssists_->action = [&] { cut = wheel(3).cutTractionTCS; };
    Steps(1);
    const float expected = VEXA_WheelSolverMath::TcsDriveFraction(1.0f, 0.35f / c.threshold * 0.6f, 1.0f, true, kStep);
    EXPECT_FLOAT_EQ(wheel(3).tcsDriveFraction, expected);
    EXPECT_EQ(stability().TCSEngaged, c.engaged);
    EXPECT_FLOAT_EQ(cut, VEXA_WheelSolverMath::TcsModulatedCut(expected, 1.0f));
  }
}

// ---- Handling helpers ----

TEST_F(StabilityTest, AirborneTheWheelForceFactorFallsAndTheSteeringHelperStops) {
  Spawn(true);
  Steps(2);
  stability().wheelForceFactor = 0.8f;
  Pin({0.0f, 0.0f, 20.0f}, 0.5f);
  Steps(1);
  const float expected = 0.8f - 0.8f * 5.5f * kStep - 12.0f * kStep;
  EXPECT_NEAR(stability().wheelForceFactor, expected, 1e-6f);
  float yaw = 0.0f;
  afterAssists_->action = [&] { yaw = body().angularVelocity().y; };
  Steps(3);
  EXPECT_EQ(stability().wheelForceFactor, 0.0f);
  EXPECT_EQ(yaw, 0.5f) << "no yaw damping";
}

// The grounded scaling moves at most 0.15 per step, also when wheels land or lift.
TEST_F(StabilityTest, TheGroundedScalingMovesAtMostFifteenHundredthsPerStep) {
  struct Case {
    const char* name;
    float previous;
    int previousCount;
    int airborne;  // wheels lifted this step
  };
  const Case cases[] = {
      {"from 0, all down", 0.0f, 4, 0},
      {"from 0, wheels land", 0.0f, 1, 0},
      {"from 1, two lift", 1.0f, 4, 2},
      {"from 1, three lift", 1.0f, 4, 3},
  };
  Spawn();
  Steps(10);
  Drive(100.0f / 3.6f, 0.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    afterAxles_->action = [&] {
      stability().previousGroundedScaling = c.previous;
      stability().previousGroundedWheelCount = c.previousCount;
      stability().wheelForceFactor = 1.0f;
      for (int i = 0; i < c.airborne; ++i) wheel(i).published.grounded = false;
    };
    Steps(1);
    EXPECT_LE(std::fabs(stability().previousGroundedScaling - c.previous), 0.15f + 1e-6f);
    EXPECT_GT(std::fabs(stability().previousGroundedScaling - c.previous), 0.0f);
    EXPECT_EQ(stability().previousGroundedWheelCount, 4 - c.airborne);
  }
}

// The steering assist pushes only above 10 km/h and from 1 degree of steering.
TEST_F(StabilityTest, TheSteeringAssistNeedsSpeedAndSteering) {
  struct Case {
    const char* name;
    float kmh;
    float steerDeg;
    bool force;
  };
  const Case cases[] = {
      {"10 km/h", 9.9999f, 10.0f, false},  // just at 10 km/h after rounding through m/s
      {"0.9 degrees", 40.0f, 0.9f, false},
      {"40 km/h, 10 degrees", 40.0f, 10.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spawn();
    Steps(5);
    Drive(c.kmh / 3.6f, 0.0f);
    afterAxles_->action = [&] {
      car_->steerAngle = c.steerDeg;
      stability().wheelForceFactor = 1.0f;
    };
    Steps(3);
    float largest = 0.0f;
    for (const auto& [w, force] : *stability().smoothedSteerForces) largest = std::max(largest, force.magnitude());
    EXPECT_EQ(largest > 0.0f, c.force) << largest;
    Remove();
  }
}

TEST_F(StabilityTest, TractionHelperOffRecoversTheFrontGripAtFourPerSecond) {
  Spawn();
  Steps(2);
  stability().tractionHelper = false;
  stability().smoothedTractionStiffness = 0.5f;
  Steps(1);
  EXPECT_FLOAT_EQ(car_->FrontAxle()->tractionHelpedSidewaysStiffness, 0.5f + 4.0f * kStep);
  Steps(20);
  EXPECT_EQ(car_->FrontAxle()->tractionHelpedSidewaysStiffness, 1.0f);
}

// Sliding toward the side being steered lowers the front grip; a disabled
// component leaves the grip at 1.
TEST_F(StabilityTest, TractionHelperLowersFrontGripInASlideTowardTheSteering) {
  Spawn();
  Steps(2);
  stability().tractionHelperStrength = 1.0f;
  Pin({3.0f, 0.0f, 15.0f}, 1.0f);  // sliding to the right, turning right
  afterAxles_->action = [&] { car_->FrontAxle()->steerAngle = 10.0f; };
  Steps(5);
  EXPECT_LT(car_->FrontAxle()->tractionHelpedSidewaysStiffness, 0.9f);
  stability().SetEnabled(false);
  EXPECT_EQ(car_->FrontAxle()->tractionHelpedSidewaysStiffness, 1.0f);
}

TEST_F(StabilityTest, AngularDragHelperAimsAtFifteenHundredthsAtTwoHundredKmh) {
  Spawn();
  Steps(2);
  stability().angularDragHelper = true;
  Drive(200.0f / 3.6f, 0.0f);
  body().SetAngularDrag(0.5f);
  Steps(1);
  const float kmh = car_->absoluteSpeed();
  ASSERT_NEAR(kmh, 200.0f, 0.5f);
  const float target = kmh * 0.075f / 1000.0f * 10.0f;
  EXPECT_NEAR(body().angularDrag(), 0.5f + (target - 0.5f) * 2.0f * kStep, 1e-5f);
  Steps(150);  // 167 m, still on the ground
  EXPECT_NEAR(body().angularDrag(), 0.15f, 0.002f);
}

// ---- Drift assistance, under a drift preset ----

class DriftTest : public StabilityTest {
 protected:
  DriftTest() {
    WriteResource("VEXA_Settings", R"({"type": "QuorvaneGames.VEXA_Settings", "fields": {"overrideBehavior": true,
        "behaviorSelectedIndex": 0, "behaviorTypes": [{"behaviorName": "Drift", "driftMode": true}]}})");
  }
};

TEST_F(DriftTest, RearWheelsInTheAirResetTheMultipliersAndAWeakGroundingChangesNothing) {
  struct Case {
    const char* name;
    float groundedFactor;
    bool rearInTheAir;
    float expected;
  };
  const Case cases[] = {
      {"rear wheels in the air", 0.5f, true, 1.0f},
      {"grounded factor below 0.1", 0.0f, false, 0.6f},
  };
  Spawn();
  Steps(5);
  ASSERT_TRUE(car_->GetVehicleBehaviorType()->driftMode);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    afterAxles_->action = [&] {
      stability().groundedFactor = c.groundedFactor;
      for (int i = 0; i < 4; ++i) wheel(i).driftForwardStiffnessMultiplier = wheel(i).driftSidewaysStiffnessMultiplier = 0.6f;
      if (c.rearInTheAir) wheel(2).published.suspensionForce = wheel(3).published.suspensionForce = 0.0f;
    };
    float multipliers[8] = {};
    afterAssists_->action = [&] {
      for (int i = 0; i < 4; ++i) {
        multipliers[2 * i] = wheel(i).driftForwardStiffnessMultiplier;
        multipliers[2 * i + 1] = wheel(i).driftSidewaysStiffnessMultiplier;
      }
    };
    Steps(1);
    for (float m : multipliers) EXPECT_EQ(m, c.expected);
  }
}

// Counter-steering in a slide: the steering yaw uses the boost and the
// sideways push 0.4 of its strength, against steering into the slide.
TEST_F(DriftTest, CounterSteeringBoostsTheYawAndSoftensTheSidewaysPush) {
  Vector3 torque[2], side[2];
  for (int k = 0; k < 2; ++k) {
    Spawn(false, {static_cast<float>(k) * 10.0f, 0.0f, 0.0f});
    Steps(5);
    Drive(60.0f / 3.6f, 0.0f);
    const float steer = k == 0 ? -1.0f : 1.0f;  // the slide goes right (positive sideways slip)
    afterAxles_->action = [&, steer] {
      car_->steerInput_P = steer;
      car_->throttleInput_P = 0.0f;
      stability().groundedFactor = 1.0f;
      stability().smoothedDriftTorque = stability().smoothedDriftSidewaysForce = Vector3::zero();
      HoldRearSlips(0.2f, 0.3f);
    };
    Steps(1);
    torque[k] = stability().smoothedDriftTorque;
    side[k] = stability().smoothedDriftSidewaysForce;
    Remove();
  }
  ASSERT_GT(std::fabs(torque[1].y), 0.0f);
  EXPECT_NEAR(torque[0].y / torque[1].y, -2.0f, 1e-4f) << "boost 2, the other way";
  ASSERT_GT(side[1].magnitude(), 0.0f);
  EXPECT_NEAR(side[0].magnitude() / side[1].magnitude(), 0.4f, 1e-4f);
}

TEST_F(DriftTest, AZeroYawCapLeavesTheYawRateAlone) {
  struct Case {
    float cap;
    bool capped;
  };
  for (const Case c : {Case{65.0f, true}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.cap);
    Spawn();
    Steps(5);
    stability().steeringHelper = false;
    stability().driftMaxAngularVelocity = c.cap;
    Drive(60.0f / 3.6f, 3.0f / kDeg);
    afterAxles_->action = [&] {
      stability().groundedFactor = 1.0f;
      HoldRearSlips(0.0f, 0.1f);
    };
    float yaw = 0.0f;
    afterAssists_->action = [&] { yaw = body().angularVelocity().y; };
    Steps(1);
    if (c.capped)
      EXPECT_NEAR(yaw, 3.0f + (65.0f * kDeg - 3.0f) * 5.0f * kStep, 1e-5f);
    else
      EXPECT_EQ(yaw, 3.0f);
    Remove();
  }
}

// ---- Allocation ----

// Both components on the demo car driving a weave with throttle and brake
// pulses and ESP in Normal mode: nothing is allocated from the aerodynamics'
// step to the end of the assists' after the first steps.
TEST_F(StabilityTest, AerodynamicsAndAssistsAllocateNothingPerStep) {
  Spawn();
  stability().espMode = VEXA_Stability::ESPMode::Normal;
  stability().angularDragHelper = true;
  stability().driftAngleLimiter = true;
  aero().ignoreBodyDragOnAccelerate = true;
  auto driver = std::make_shared<VEXA_Inputs>();
  car_->Inputs()->OverrideInputs(driver);
  int step = 0;
  before_->action = [&] {
    const float t = static_cast<float>(step++) * kStep;
    if (step == 20) body().SetVelocity({0.0f, 0.0f, 20.0f});
    driver->throttleInput = std::fmod(t, 2.0f) < 1.5f ? 1.0f : 0.0f;
    driver->brakeInput = std::fmod(t, 2.0f) < 1.5f ? 0.0f : 1.0f;
    driver->steerInput = std::sin(3.0f * t);
  };
  platform::AllocationScope scope;
  std::uint64_t count = 0;
  beforeAero_->action = [&] { scope.Restart(); };
  afterAssists_->action = [&] { count += scope.count(); };
  Steps(30);
  count = 0;
  bool engaged = false;
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    engaged = engaged || stability().ESPEngaged || stability().ABSEngaged || stability().TCSEngaged;
  }
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(engaged) << "the assists did work";
}

}  // namespace
}  // namespace QuorvaneGames
