// The assists on the demo car driven under the wheel solver: ESP through a
// quick lane change on a low-grip surface, ABS in full braking, TCS in a
// full-throttle start, and an ABS stop on dry ground against the distance
// the tire's peak grip allows. Steering and brake requests are written
// straight into the vehicle after it copied its input stage, so they reach
// the axles unshaped.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "tests/core/assist_test_support.h"

namespace QuorvaneGames {
namespace {

using assisttest::AssistTest;
using platform::Vector3;

constexpr float kGravity = 9.81f;

struct DriveRecord {
  float peakSideslipDeg = 0.0f;   // largest |sideslip| while faster than 5 m/s
  bool espEngaged = false;
  int outerFrontSteps = 0;        // steps ESP braked the front wheel on the outside of the yaw
  int otherFrontSteps = 0;        // steps it braked the inside front wheel
  bool absEngaged = false;
  float lowestAbsFraction = 1.0f;
  int lockedSteps = 0;            // steps with a front wheel turning under 10 % of the road speed above 5 m/s
  int allLockedSteps = 0;         // steps with all four wheels doing so
  int firstLockedStep = -1;       // the first step with a front wheel locked
  int firstAllLockedStep = -1;    // the first step with all four locked
  bool tcsEngaged = false;
  bool tcsCutOnDrivenWheels = false;
};

class StabilityDriveTest : public AssistTest {
 protected:
  // Every surface grips `grip` of the dry road.
  void Surface(float grip) {
    WriteResource("VEXA_GroundMaterials", R"({"type": "QuorvaneGames.VEXA_GroundMaterials", "fields": {"frictions": [)"
                                          R"({"forwardStiffness": )" + std::to_string(grip) +
                                              R"(, "sidewaysStiffness": )" + std::to_string(grip) + "}]}}");
  }
  // The car rolling straight at `kmh` with its wheels spun up.
  void Rolling(float kmh) {
    Spawn();
    Steps(25);
    body().SetVelocity({0.0f, 0.0f, kmh / 3.6f});
    Steps(10);
  }
  // Runs `steps` steps with the driver's requests from `drive(t)` and records the assists.
  template <class F>
  DriveRecord Run(int steps, F drive) {
    DriveRecord r;
    int step = 0;
    beforeAero_->action = [&] {
      const float t = static_cast<float>(step) * 0.02f;
      drive(t, *car_);
    };
    afterAssists_->action = [&] {
      const VEXA_Stability& s = stability();
      r.espEngaged = r.espEngaged || s.ESPEngaged;
      if (s.ESPEngaged && (s.debugActiveWheelIndex == 0 || s.debugActiveWheelIndex == 1)) {
        const int outer = body().angularVelocity().y > 0.0f ? 0 : 1;
        (s.debugActiveWheelIndex == outer ? r.outerFrontSteps : r.otherFrontSteps)++;
      }
      r.absEngaged = r.absEngaged || s.ABSEngaged;
      r.tcsEngaged = r.tcsEngaged || s.TCSEngaged;
      r.tcsCutOnDrivenWheels = r.tcsCutOnDrivenWheels || wheel(2).cutTractionTCS > 0.0f || wheel(3).cutTractionTCS > 0.0f;
      for (int i = 0; i < 4; ++i) r.lowestAbsFraction = std::min(r.lowestAbsFraction, wheel(i).absBrakeFraction);
    };
    for (; step < steps; ++step) {
      Steps(1);
      const Vector3 local = car_->transform().InverseTransformDirection(body().velocity());
      if (local.z > 5.0f) {
        r.peakSideslipDeg = std::max(r.peakSideslipDeg, std::fabs(std::atan2(local.x, local.z)) * platform::Mathf::Rad2Deg);
        bool locked[4];
        for (int i = 0; i < 4; ++i) locked[i] = std::fabs(wheel(i).published.omega) * wheel(i).Radius() < 0.1f * local.z;
        if (locked[0] || locked[1]) {
          if (r.lockedSteps++ == 0) r.firstLockedStep = step;
        }
        if (locked[0] && locked[1] && locked[2] && locked[3]) {
          if (r.allLockedSteps++ == 0) r.firstAllLockedStep = step;
        }
      }
    }
    beforeAero_->action = {};
    afterAssists_->action = {};
    return r;
  }
};

// A quick lane change at 80 km/h on a 0.5-grip surface.
TEST_F(StabilityDriveTest, EspKeepsTheSideslipOfALaneChangeSmaller) {
  Surface(0.5f);
  const auto laneChange = [](float t, VEXA_CarController& car) {
    car.throttleInput_P = 0.0f;
    car.brakeInput_P = 0.0f;
    car.steerInput_P = t < 0.4f ? 0.7f : t < 1.0f ? -0.7f : t < 1.4f ? 0.4f : 0.0f;
  };
  DriveRecord off, on;
  for (const bool esp : {false, true}) {
    Rolling(80.0f);
    stability().ESP = esp;
    stability().espMode = VEXA_Stability::ESPMode::Normal;
    (esp ? on : off) = Run(200, laneChange);
    Remove();
  }
  EXPECT_GT(off.peakSideslipDeg, 10.0f) << "the manoeuvre slides the car without ESP";
  EXPECT_FALSE(off.espEngaged);
  EXPECT_LT(on.peakSideslipDeg, off.peakSideslipDeg);
  EXPECT_TRUE(on.espEngaged);
  EXPECT_GT(on.outerFrontSteps, 0) << "it brakes the outer front wheel while it corrects";
  EXPECT_GT(on.outerFrontSteps, on.otherFrontSteps);
}

// Full braking from 100 km/h on a 0.5-grip surface: ABS modulates and the
// front wheels keep turning; without it they lock.
TEST_F(StabilityDriveTest, AbsKeepsTheWheelsTurningUnderFullBraking) {
  Surface(0.5f);
  const auto brake = [](float, VEXA_CarController& car) {
    car.throttleInput_P = 0.0f;
    car.brakeInput_P = 1.0f;
    car.steerInput_P = 0.0f;
  };
  DriveRecord with, without;
  for (const bool abs : {true, false}) {
    Rolling(100.0f);
    stability().ABS = abs;
    (abs ? with : without) = Run(150, brake);
    Remove();
  }
  EXPECT_TRUE(with.absEngaged);
  EXPECT_LT(with.lowestAbsFraction, 1.0f);
  EXPECT_LT(with.lockedSteps, 10) << "the wheels keep turning";
  EXPECT_FALSE(without.absEngaged);
  EXPECT_GT(without.lockedSteps, 50) << "they lock without ABS";
}

TEST_F(StabilityDriveTest, TcsCutsTheDrivenWheelsInAFullThrottleStartOnLowGrip) {
  Surface(0.3f);
  Spawn();
  Steps(50);
  // The throttle goes through the input stage: the engine reads it before the hook runs.
  auto driver = std::make_shared<VEXA_Inputs>();
  driver->throttleInput = 1.0f;
  car_->Inputs()->OverrideInputs(driver);
  const DriveRecord r = Run(150, [](float, VEXA_CarController&) {});
  EXPECT_TRUE(r.tcsEngaged);
  EXPECT_TRUE(r.tcsCutOnDrivenWheels);
}

// The demo car's road-car brakes: the front axle has about twice the rear's
// torque (a little more, as braking loads the front), and on dry ground
// without ABS full braking from 100 km/h reaches the grip, the front wheels
// locking before the rear ones (the rear brake is strong enough to hold the
// parked car on the handbrake, so the rear wheels lock too as the load moves
// forward).
TEST_F(StabilityDriveTest, TheDemoCarsBrakesReachTheGripAtTheFrontWheelsFirst) {
  Rolling(100.0f);
  const float bias = car_->FrontAxle()->maxBrakeTorque / car_->RearAxle()->maxBrakeTorque;
  EXPECT_GT(bias, 1.9f);
  EXPECT_LT(bias, 2.5f);
  stability().ABS = false;
  const DriveRecord r = Run(100, [](float, VEXA_CarController& car) {
    car.throttleInput_P = 0.0f;
    car.brakeInput_P = 1.0f;
    car.steerInput_P = 0.0f;
  });
  EXPECT_GT(r.lockedSteps, 0) << "strong enough to reach the tires' grip";
  EXPECT_GE(r.firstLockedStep, 0);
  EXPECT_TRUE(r.firstAllLockedStep < 0 || r.firstAllLockedStep > r.firstLockedStep)
      << "the front wheels lock first: front " << r.firstLockedStep << ", all four " << r.firstAllLockedStep;
}

// With ABS, a full stop from 100 km/h on dry ground comes within 25 % of
// v² / (2 μ g), μ being the tire's published peak longitudinal grip.
TEST_F(StabilityDriveTest, AnAbsStopOnDryGroundComesNearThePeakGripDistance) {
  Rolling(100.0f);
  ASSERT_TRUE(stability().ABS);
  const float mu = wheel(0).publishedPeakGripLongitudinal;
  ASSERT_GT(mu, 0.5f);
  const float v0 = Vector3::Dot(body().velocity(), car_->transform().forward());
  const float z0 = body().position().z;
  int step = 0;
  beforeAero_->action = [&] {
    car_->throttleInput_P = 0.0f;
    car_->brakeInput_P = 1.0f;
  };
  for (; step < 1000 && Vector3::Dot(body().velocity(), car_->transform().forward()) > 0.05f; ++step) Steps(1);
  ASSERT_LT(step, 1000) << "the car stops";
  const float distance = body().position().z - z0;
  const float ideal = v0 * v0 / (2.0f * mu * kGravity);
  EXPECT_NEAR(distance, ideal, 0.25f * ideal) << "mu " << mu;
}

}  // namespace
}  // namespace QuorvaneGames
