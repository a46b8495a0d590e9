#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/time.h"
#include "tests/core/drivetrain_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using Gearbox = VEXA_Gearbox;

class EngineTest : public drivetrain_test::DrivetrainTest {
 protected:
  // A manual gearbox held in first gear with the clutch released, so the
  // engine is coupled to the driven wheels.
  void InFirstGear() {
    gearbox().transmissionType = Gearbox::TransmissionType::Manual;
    clutch().OverrideInput(0.0f);
  }
};

// The idle controller adds full throttle at 0.9 x idle, none from 1.1 x idle.
TEST_F(EngineTest, IdleInputRampsBetweenNinetyAndHundredTenPercentOfIdle) {
  Spawn();
  const struct {
    float share, idle;
  } cases[] = {{0.5f, 1.0f}, {0.9f, 1.0f}, {1.0f, 0.5f}, {1.1f, 0.0f}, {1.5f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    EachStep([&] {
      engine().engineRPM = c.share * engine().minEngineRPM;
      car_->throttleInput_P = 0.0f;
    });
    Steps(1);
    EXPECT_NEAR(engine().idleInput, c.idle, 1e-5f);
    EXPECT_NEAR(engine().fuelInput, c.idle, 1e-5f);
  }
}

// Held at the redline with full throttle, the limiter cuts the fuel for the
// first 30 % of every period of 1 / 15 s.
TEST_F(EngineTest, RevLimiterCutsOnItsCadence) {
  const float dt = 0.015f;  // keeps every step clear of a window edge
  platform::Time::SetFixedDeltaTime(dt);
  platform::Time::SetCaptureDeltaTime(dt);
  Spawn();
  EachStep([&] {
    engine().engineRPM = engine().maxEngineRPM;
    car_->throttleInput_P = 1.0f;
  });
  Steps(1);  // the first step of the copy may fall on the old step length
  const double startTimer = engine().revLimiterTimer;
  for (int k = 1; k <= 30; ++k) {
    Steps(1);
    const double atLimit = startTimer + k * static_cast<double>(dt);
    const double phase = atLimit * 15.0 - std::floor(atLimit * 15.0);
    const bool cut = phase < 0.3;
    EXPECT_EQ(engine().cutFuel, cut) << k;
    EXPECT_EQ(engine().fuelInput, cut ? 0.0f : 1.0f) << k;
  }
}

// With the wheels driving the engine past the redline in gear, the cut is
// continuous and its timer stays at zero.
TEST_F(EngineTest, WheelsBeyondTheRedlineCutFuelContinuously) {
  Spawn();
  InFirstGear();
  Steps(1);
  DrivenWheelRPM(1.05f * engine().maxEngineRPM / (4.35f * differential().finalDriveRatio));
  EachStep([&] { car_->throttleInput_P = 1.0f; });
  for (int i = 0; i < 20; ++i) {
    Steps(1);
    EXPECT_TRUE(engine().cutFuel) << i;
    EXPECT_EQ(engine().fuelInput, 0.0f) << i;
    EXPECT_EQ(engine().revLimiterTimer, 0.0f) << i;
  }
}

// One-step factors: Multiply counts for one torque calculation only; the
// lowest fuel cap of a step wins and the next step is uncapped.
TEST_F(EngineTest, MultiplierAndFuelCapLastOneStep) {
  Spawn();
  engine().replayOverrideKeepsInputs = true;  // fuel is still computed while the RPM is pinned
  engine().OverrideRPM(3000.0f);
  int step = 0;
  EachStep([&] {
    car_->throttleInput_P = step < 3 ? 0.5f : 1.0f;
    if (step == 1) {
      engine().Multiply(2.5f);
      engine().Multiply(1.0f);
    }
    if (step == 3) {
      engine().LimitFuel(0.3f);
      engine().LimitFuel(0.5f);
    }
    ++step;
  });
  std::vector<float> torque, fuel;
  for (int i = 0; i < 5; ++i) {
    Steps(1);
    torque.push_back(engine().producedTorqueAsNM);
    fuel.push_back(engine().fuelInput);
  }
  ASSERT_GT(torque[0], 0.0f);
  EXPECT_FLOAT_EQ(torque[1], 2.5f * torque[0]);
  EXPECT_FLOAT_EQ(torque[2], torque[0]);
  EXPECT_FLOAT_EQ(engine().multiplier, 1.0f);
  EXPECT_FLOAT_EQ(fuel[3], 0.3f);
  EXPECT_FLOAT_EQ(fuel[4], 1.0f);
  EXPECT_FLOAT_EQ(engine().fuelLimit, 1.0f);
}

// Whatever turbo, valve timing and multipliers give, the torque stays within
// 1.8 x the peak torque.
TEST_F(EngineTest, TorqueStaysWithinItsBound) {
  Spawn();
  VEXA_Engine& e = engine();
  e.turboCharged = true;
  e.turboChargerCoEfficient = 2.0f;
  e.enableVVT = true;
  e.vvtTorqueMultiplier = 1.3f;
  e.replayOverrideKeepsInputs = true;
  e.OverrideRPM(4000.0f);
  const struct {
    float multiplier, expected;
  } cases[] = {{10.0f, 1.8f}, {-10.0f, -1.8f}, {1.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.multiplier);
    EachStep([&] {
      car_->throttleInput_P = 1.0f;
      e.SetTorqueMultiplier(c.multiplier);
    });
    Steps(30);
    EXPECT_LE(std::fabs(e.producedTorqueAsNM), 1.8f * e.maximumTorqueAsNM + 1e-3f);
    if (c.expected != 0.0f) {
      EXPECT_FLOAT_EQ(e.producedTorqueAsNM, c.expected * e.maximumTorqueAsNM);
    }
  }
}

// Starting takes exactly one second of game time; a second start during it
// changes nothing, and a stop during it leaves the engine stopped.
TEST_F(EngineTest, StartTakesOneSecondAndAStopCancelsIt) {
  Spawn();
  VEXA_Engine& e = engine();
  e.StopEngine();
  Steps(1);
  const float begin = platform::Time::time();
  e.StartEngine();
  EXPECT_TRUE(e.engineStarting);
  EXPECT_FALSE(e.engineRunning);
  float end = -1.0f;
  for (int i = 0; i < 80 && end < 0.0f; ++i) {
    Steps(1);
    if (i == 20) e.StartEngine();
    if (!e.engineStarting) end = platform::Time::time();
  }
  EXPECT_NEAR(end - begin, 1.0f, 1e-4f);
  EXPECT_TRUE(e.engineRunning);

  e.StopEngine();
  e.StartEngine();
  Steps(25);
  e.StopEngine();
  Steps(60);
  EXPECT_FALSE(e.engineRunning);
  EXPECT_FALSE(e.engineStarting);
}

// A stopped engine takes no fuel, makes no torque and no engine braking, and
// its speed decays to zero.
TEST_F(EngineTest, AStoppedEngineIsInert) {
  Spawn();
  InFirstGear();
  engine().StopEngine();
  EachStep([&] {
    car_->throttleInput_P = 1.0f;
    wheel(2).engineBrake = wheel(3).engineBrake = 0.0f;
  });
  Steps(100);
  EXPECT_EQ(engine().fuelInput, 0.0f);
  EXPECT_EQ(engine().idleInput, 0.0f);
  EXPECT_EQ(engine().producedTorqueAsNM, 0.0f);
  EXPECT_EQ(wheel(2).engineBrake, 0.0f);
  EXPECT_NEAR(engine().engineRPM, 0.0f, 1e-3f);
}

// Engine braking at 5000 RPM in first gear: (5000 - 1050) / (7000 - 1050) of
// 0.15 x 200 N·m, times the gear and the final drive, shared by the two
// driven wheels; nothing with the clutch at 0.9, in neutral, at the throttle
// cutoff or below the start RPM; the full over-rev factor when the wheels ask
// 1.8 x the redline.
TEST_F(EngineTest, EngineBrakingGoesStraightToThePoweredWheels) {
  Spawn();
  InFirstGear();
  const float finalDrive = differential().finalDriveRatio;
  const float base = 4.35f * (3950.0f / 5950.0f) * 0.15f * 200.0f / 2.0f * finalDrive;
  const float overRevWheelRPM = 1.8f * 7000.0f / (4.35f * finalDrive);
  const struct {
    const char* name;
    float clutch, throttle, rpm, wheelRPM;
    bool neutral;
    float expected;
  } cases[] = {
      {"coupled", 0.0f, 0.0f, 5000.0f, 0.0f, false, base},
      {"half cutoff", 0.0f, 0.025f, 5000.0f, 0.0f, false, 0.5f * base},
      {"over-rev", 0.0f, 0.0f, 5000.0f, overRevWheelRPM, false, 2.5f * base},
      {"clutch 0.9", 0.9f, 0.0f, 5000.0f, 0.0f, false, 0.0f},
      {"at cutoff", 0.0f, 0.05f, 5000.0f, 0.0f, false, 0.0f},
      {"below start", 0.0f, 0.0f, 1000.0f, 0.0f, false, 0.0f},
      {"neutral", 0.0f, 0.0f, 5000.0f, 0.0f, true, 0.0f},  // last: neutral stays after the flag
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clutch().OverrideInput(c.clutch);
    gearbox().forceToNGear = c.neutral;
    DrivenWheelRPM(c.wheelRPM);
    engine().OverrideRPM(c.rpm);
    EachStep([&] {
      car_->throttleInput_P = c.throttle;
      wheel(2).engineBrake = wheel(3).engineBrake = 0.0f;
    });
    Steps(2);  // the gearbox's state of the first step is read in the second
    EXPECT_NEAR(wheel(2).engineBrake, c.expected, 1e-4f * c.expected + 1e-3f);
    EXPECT_NEAR(wheel(3).engineBrake, c.expected, 1e-4f * c.expected + 1e-3f);
    EXPECT_EQ(wheel(0).engineBrake, 0.0f);
  }
}

// The final drive follows the wanted top speed: set at wake, changed in the
// next frame after a change, logged once per engine.
TEST_F(EngineTest, FinalDriveFollowsTheWantedTopSpeed) {
  WriteSettings(R"("verboseLog": true)");
  platform_test::LogCapture log;
  Spawn();
  const float circumference = 2.0f * 3.14159265f * 0.35f;
  const auto expected = [&](float topSpeed) { return circumference * (7000.0f / 0.85f) * 0.06f / topSpeed; };
  EXPECT_NEAR(differential().finalDriveRatio, expected(240.0f), 1e-3f);

  engine().maximumSpeed = 200.0f;
  Steps(1);
  EXPECT_NEAR(differential().finalDriveRatio, expected(200.0f), 1e-3f);
  engine().maximumSpeed = 300.0f;
  Steps(1);
  EXPECT_NEAR(differential().finalDriveRatio, expected(300.0f), 1e-3f);
  EXPECT_EQ(log.Count(platform::LogKind::Log, "[VEXA] autoCalculateDifferentialRatio on '"), 1u);
  // The one line, word for word: the demo car's 4.27 (for its own 0.33 m
  // wheels) replaced at wake.
  EXPECT_EQ(log.Count(platform::LogKind::Log,
                      "[VEXA] autoCalculateDifferentialRatio on 'Drivetrain(Clone)': finalDriveRatio 4.27→" +
                          platform::Format(expected(240.0f), "0.00") +
                          " (maximumSpeed=240). Disable the flag on VEXA_Engine to author finalDriveRatio "
                          "manually."),
            1u);

  engine().RetrieveMaximumSpeed();
  EXPECT_NEAR(engine().maximumSpeed, 300.0f, 1e-2f);
}

// Launch control holds its RPM at a standstill with the cut cadence of the
// rev limiter; it needs the throttle, a standstill and a launch RPM reached.
TEST_F(EngineTest, LaunchControlCutsAtItsRPMAtAStandstill) {
  Spawn();
  engine().launchControlEnabled = true;
  engine().revLimiterCutFrequency = 12.0f;  // a period of 4 1/6 steps: cut in the first, not the second
  const struct {
    float rpm, kmh;
    bool active, firstCut;
  } cases[] = {{4600.0f, 0.0f, true, true}, {4400.0f, 0.0f, true, false}, {4600.0f, 10.0f, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rpm << " " << c.kmh);
    EachStep([&] {
      engine().engineRPM = c.rpm;
      car_->speed = c.kmh;
      car_->throttleInput_P = 1.0f;
    });
    Steps(1);
    EXPECT_EQ(engine().launchControlActive, c.active);
    EXPECT_EQ(engine().cutFuel, c.firstCut);
    EXPECT_EQ(engine().fuelInput, c.firstCut ? 0.0f : 1.0f);
    Steps(1);
    EXPECT_FALSE(engine().cutFuel);
    if (!c.firstCut) {
      EXPECT_EQ(engine().launchControlTimer, 0.0f);
    }
    engine().launchControlTimer = 0.0f;
  }
}

// Rolling backwards in a forward gear fades the drive torque out between 50
// and 500 wheel RPM.
TEST_F(EngineTest, RollingBackwardsInGearFadesTheTorque) {
  Spawn();
  InFirstGear();
  engine().engineRevLimiter = false;
  engine().replayOverrideKeepsInputs = true;
  engine().OverrideRPM(2000.0f);
  EachStep([&] { car_->throttleInput_P = 1.0f; });
  Steps(2);
  DrivenWheelRPM(1e-3f);
  Steps(1);
  const float full = engine().producedTorqueAsNM;
  ASSERT_GT(full, 0.0f);
  // At -40 RPM only the over-speed fade acts: the engine runs faster than 1.2
  // x the speed the wheels impose.
  const float slowImposed = 40.0f * 4.35f * differential().finalDriveRatio;
  const struct {
    float wheelRPM, share;
  } cases[] = {{-40.0f, 1.0f - 0.5f * (2000.0f - slowImposed) / 2000.0f},
               {-250.0f, 0.5f},
               {-500.0f, 0.0f},
               {-800.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wheelRPM);
    DrivenWheelRPM(c.wheelRPM);
    Steps(1);
    EXPECT_NEAR(engine().producedTorqueAsNM, c.share * full, 1e-3f * full);
  }
}

// In gear with the clutch released the wheels hold the engine near the speed
// they impose; with the clutch pressed it falls back to idle.
TEST_F(EngineTest, EngagedWheelsPullTheEngineSpeed) {
  Spawn();
  InFirstGear();
  Steps(1);
  const float imposed = 200.0f * 4.35f * differential().finalDriveRatio;
  const struct {
    float clutch, expected;
  } cases[] = {{0.0f, imposed}, {1.0f, 800.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clutch);
    clutch().OverrideInput(c.clutch);
    DrivenWheelRPM(200.0f);
    Steps(500);
    EXPECT_NEAR(engine().engineRPM, c.expected, 100.0f);
  }
}

// The turbo builds boost with fuel and RPM; lifting the throttle with boost
// above the blow-off pressure blows off for one step.
TEST_F(EngineTest, TurboBuildsBoostAndBlowsOffOnALift) {
  Spawn();
  VEXA_Engine& e = engine();
  e.turboCharged = true;
  e.replayOverrideKeepsInputs = true;
  e.OverrideRPM(5000.0f);
  float throttle = 1.0f;
  EachStep([&] { car_->throttleInput_P = throttle; });
  Steps(100);
  const float r = (5000.0f - 1.5f * 750.0f) / (0.8f * 7000.0f - 1.5f * 750.0f);
  EXPECT_NEAR(e.turboChargePsi, std::pow(r, 1.5f) * 12.0f, 1e-3f);
  EXPECT_FALSE(e.turboBlowOut);
  throttle = 0.0f;
  Steps(1);
  EXPECT_TRUE(e.turboBlowOut);
  Steps(1);
  EXPECT_FALSE(e.turboBlowOut);
}

// A reload during the start delay ends it: the engine stays stopped.
TEST_F(EngineTest, AReloadDuringTheStartDelayLeavesTheEngineStopped) {
  Spawn();
  VEXA_Engine& e = engine();
  e.StopEngine();
  e.StartEngine();
  Steps(10);
  e.SetEnabled(false);
  e.SetEnabled(true);
  Steps(100);
  EXPECT_FALSE(e.engineStarting);
  EXPECT_FALSE(e.engineRunning);
  e.StartEngine();
  Steps(51);
  EXPECT_TRUE(e.engineRunning);
}

// At start the torque curve is rebuilt through five keys from idle, peak and
// maximum RPM, and holds its end values outside them; an authored curve
// stays when the rebuild is off.
TEST_F(EngineTest, TorqueCurveIsBuiltFromIdlePeakAndMaximumRPM) {
  Spawn();
  Steps(1);
  const platform::AnimationCurve& curve = engine().NMCurve;
  ASSERT_EQ(curve.length(), 5);
  const struct {
    float rpm, fraction;
  } points[] = {{750.0f, 0.38f}, {2537.5f, 0.82f}, {4000.0f, 1.0f}, {5350.0f, 0.82f},
                {7000.0f, 0.5f}, {0.0f, 0.38f},    {9000.0f, 0.5f}};
  for (const auto& p : points) EXPECT_NEAR(curve.Evaluate(p.rpm), p.fraction, 1e-5f) << p.rpm;
  for (int i = 0; i < curve.length(); ++i) EXPECT_EQ(curve[i].inTangent, curve[i].outTangent) << i;

  Spawn();  // not started yet
  engine().autoCreateNMCurve = false;
  engine().NMCurve = platform::AnimationCurve{{0.0f, 0.5f}, {8000.0f, 0.5f}};
  Steps(1);
  EXPECT_EQ(engine().NMCurve.length(), 2);
  EXPECT_FLOAT_EQ(engine().NMCurve.Evaluate(4000.0f), 0.5f);
}

// The engine wakes before its wheels join the solver: the final drive is
// derived from their authored size all the same.
TEST_F(EngineTest, FinalDriveIsDerivedBeforeTheWheelsAreLive) {
  Spawn([](platform::GameObject& root) {
    for (const char* name : vehicle_test::kWheelNames)
      root.transform().Find(name)->gameObject().GetComponent<drivetrain_test::BrakeRecordingWheel>()->live = false;
  });
  EXPECT_NEAR(differential().finalDriveRatio, 2.0f * 3.14159265f * 0.35f * (7000.0f / 0.85f) * 0.06f / 240.0f, 1e-3f);
}

}  // namespace
