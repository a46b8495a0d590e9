// The traffic car's drivetrain: idle and rev cut, the automatic clutch, the
// gear speeds and the gearbox with its cool-down, the wheel requests and the
// torque curve, and the wheels' substeps.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/traffic/traffic_scene.h"

namespace {

using namespace QuorvaneGames;
using platform::Ref;
using platform::Vector3;

class MvtCarDrivetrainTest : public traffic_test::TrafficTest {
 protected:
  void SetUp() override {
    lane_ = StraightLane(0.0f);
    Registry();
    car_ = Car(Vector3(1, 0, 1), true);
  }
  // Runs frames with the car held at `kmh` where it stands, the engine held at
  // `rpm` when that is not negative.
  void Hold(int frames, float kmh, float rpm = -1.0f) {
    const Vector3 at = car_->transform().position();
    for (int i = 0; i < frames; ++i) {
      car_->transform().SetPosition(at);
      SetSpeed(*car_, kmh);
      if (rpm >= 0.0f) car_->currentEngineRPM = car_->wantedEngineRPMRaw = rpm;
      Steps(1);
    }
  }
  MVT_Lane* lane_ = nullptr;
  MVT_CarController* car_ = nullptr;
};

TEST_F(MvtCarDrivetrainTest, AStandingCarIdlesAndWithTheEngineOffNothingTurns) {
  car_->currentWaypoint = Ref<MVT_Waypoint>();  // stands with full brake
  Steps(200);
  // Idle fuel balances the drag: 0.15 of it, so 0.85 of 1.2 x the idle speed.
  EXPECT_NEAR(car_->currentEngineRPM, 0.85f * 1.2f * car_->minEngineRPM, 5.0f);
  EXPECT_NEAR(car_->idleInput, 0.15f, 0.01f);

  car_->engineRunning = false;
  car_->SetWaypoint(lane_->waypoints[2].get());
  car_->transform().SetPosition(Vector3(1, 0, 1));
  SetSpeed(*car_, 30.0f);
  // No fuel and no torque: the car only coasts (the wheels still turn the
  // engine through the clutch), and brakes to a halt at the lane's end.
  float last = 30.0f;
  for (int i = 0; i < 1000; ++i) {
    Steps(1);
    ASSERT_EQ(car_->fuelInput, 0.0f);
    for (const auto& wheel : car_->wheels) ASSERT_EQ(wheel.wheelCollider->motorTorque(), 0.0f);
    ASSERT_LE(car_->currentSpeed, last + 0.05f) << i;
    last = car_->currentSpeed;
  }
  EXPECT_LT(car_->currentSpeed, 0.5f);
}

TEST_F(MvtCarDrivetrainTest, FuelIsCutAtTheRevLimitAndTheClutchFollowsSpeedAndEngine) {
  Steps(1);
  car_->ignoreInputs = true;  // applied inputs as set here
  struct Row {
    const char* name;
    float kmh, rpm, throttle;
    float fuel;       // expected, -1 to skip
    float clutchRaw;  // expected, -1 to skip
  };
  const Row rows[] = {
      {"rev limit", 30, 7000, 1, 0, -1},
      {"below the clutch speed", 5, 500, 1, -1, 1},
      {"from 20 km/h", 20, 3000, 1, -1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    car_->throttleInput = row.throttle;
    car_->brakeInput = 0.0f;
    car_->currentEngineRPM = car_->wantedEngineRPMRaw = row.rpm;
    SetSpeed(*car_, row.kmh);
    car_->FixedUpdate();
    if (row.fuel >= 0.0f) {
      EXPECT_EQ(car_->fuelInput, row.fuel);
    }
    if (row.clutchRaw >= 0.0f) {
      EXPECT_EQ(car_->clutchInputRaw, row.clutchRaw);
    }
  }
  // Held below the clutch speed, the clutch opens fully and no torque reaches the wheels.
  car_->throttleInput = 1.0f;
  Hold(60, 5.0f, 500.0f);
  EXPECT_NEAR(car_->clutchInput, 1.0f, 1e-3f);
  car_->currentEngineRPM = car_->wantedEngineRPMRaw = 500.0f;
  car_->clutchInput = 1.0f;
  car_->FixedUpdate();
  for (const auto& wheel : car_->wheels) EXPECT_EQ(wheel.wheelCollider->motorTorque(), 0.0f);
}

TEST_F(MvtCarDrivetrainTest, GearSpeedsAndTheEligibleGear) {
  car_->maximumSpeed = 100.0f;
  car_->gearRatios = {3.0f, 2.0f, 1.4f, 1.0f};
  car_->gearShiftThreshold = 0.8f;
  const std::vector<float> speeds = car_->FindTargetSpeed();
  ASSERT_EQ(speeds.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(speeds[i], 20.0f * static_cast<float>(i + 1), 1e-4f);
  for (const auto& [kmh, gear] : std::vector<std::pair<float, int>>{{50, 2}, {85, 0}, {0, 0}, {20, 1}}) {
    car_->currentSpeed = kmh;
    EXPECT_EQ(car_->FindEligibleGear(), gear) << kmh;
  }
}

TEST_F(MvtCarDrivetrainTest, FasterThanTheTopGearAtLowRevsShiftsToTheFirstGear) {
  car_->maximumSpeed = 100.0f;
  car_->gearRatios = {3.0f, 2.0f, 1.4f, 1.0f};
  car_->currentGear = 3;
  bool started = false;
  for (int i = 0; i < 20 && car_->currentGear != 0; ++i) {
    Hold(1, 85.0f, 3000.0f);
    started = started || car_->gearShiftingNow;
  }
  EXPECT_TRUE(started);
  EXPECT_EQ(car_->currentGear, 0);
}

TEST_F(MvtCarDrivetrainTest, GearsChangeAboutOnceASecondUnlessTheCoolDownIsOff) {
  car_->maximumSpeed = 100.0f;
  car_->gearRatios = {3.0f, 2.0f, 1.4f, 1.0f};
  for (const bool coolDown : {true, false}) {
    SCOPED_TRACE(coolDown);
    car_->dontGearShiftTimer = coolDown;
    car_->lastTimeShifted = 0.0f;
    int starts = 0;
    bool was = false;
    for (int i = 0; i < 150; ++i) {  // 3 s, wanting a downshift all along
      if (!car_->gearShiftingNow && car_->currentGear == 0) car_->currentGear = 3;
      Hold(1, 85.0f, 3000.0f);
      if (car_->gearShiftingNow && !was) ++starts;
      was = car_->gearShiftingNow;
    }
    if (coolDown) {
      EXPECT_GE(starts, 2);
      EXPECT_LE(starts, 3);
    } else {
      EXPECT_GE(starts, 10);  // each one right after the last (0.2 s shifts)
    }
  }
}

TEST_F(MvtCarDrivetrainTest, ShiftRequestsStayInsideTheGearbox) {
  const int top = static_cast<int>(car_->gearRatios.size()) - 1;
  struct Row {
    int from;
    int request;  // -2: ShiftUp
    int gear;
  };
  for (const Row& row : {Row{top, -2, top}, Row{0, 99, top}, Row{3, -1, 0}, Row{1, -2, 2}}) {
    SCOPED_TRACE(row.request);
    car_->currentGear = row.from;
    car_->lastTimeShifted = 10.0f;  // the gearbox's own shifts wait
    if (row.request == -2)
      car_->ShiftUp();
    else
      car_->ShiftToGear(row.request);
    for (int i = 0; i < 15; ++i) {
      Steps(1);
      if (!car_->gearShiftingNow) break;
    }
    EXPECT_FALSE(car_->gearShiftingNow);
    EXPECT_EQ(car_->currentGear, row.gear);
  }
}

TEST_F(MvtCarDrivetrainTest, NoTorqueWhileTheDrivenWheelsOutrunTheEngine) {
  // Lifted off the ground at full throttle: the driven wheels spin up freely.
  car_->Rigid()->SetIsKinematic(true);
  car_->transform().SetPosition(Vector3(1, 3, 1));
  car_->ignoreInputs = true;
  int pulling = 0;
  int cut = 0;
  for (int i = 0; i < 200; ++i) {
    car_->throttleInput = 1.0f;
    car_->brakeInput = 0.0f;
    Steps(1);
    const float torque = car_->wheels[0].wheelCollider->motorTorque();
    if (car_->targetWheelSpeedForCurrentGear > car_->wheelRPM2Speed * 0.5f) {
      pulling += torque != 0.0f ? 1 : 0;
    } else {
      EXPECT_EQ(torque, 0.0f) << i;
      ++cut;
    }
  }
  EXPECT_GT(pulling, 0);
  EXPECT_GT(cut, 0);
}

// The step reaches the wheel colliders the car lists when it runs: two
// wheels' colliders swapped in the list take each other's requests from the
// next step, and one destroyed drops out of it.
TEST_F(MvtCarDrivetrainTest, TheStepDrivesTheWheelCollidersTheCarListsNow) {
  ASSERT_GE(car_->wheels.size(), 3u);
  ASSERT_TRUE(car_->wheels[0].isSteering);
  ASSERT_FALSE(car_->wheels[2].isSteering);
  car_->ignoreInputs = true;
  auto step = [this](float steer) {
    car_->throttleInput = 0.5f;
    car_->brakeInput = 0.0f;
    car_->steerInput = steer;
    Steps(1);
  };
  step(0.5f);
  platform::WheelCollider* front = car_->wheels[0].wheelCollider.get();
  platform::WheelCollider* rear = car_->wheels[2].wheelCollider.get();
  EXPECT_EQ(front->steerAngle(), 0.5f * car_->steerAngle);
  std::swap(car_->wheels[0].wheelCollider, car_->wheels[2].wheelCollider);
  step(-0.5f);
  EXPECT_EQ(rear->steerAngle(), -0.5f * car_->steerAngle);
  EXPECT_EQ(front->steerAngle(), 0.0f);

  platform::DestroyImmediate(front);
  EXPECT_EQ(car_->wheels[2].wheelCollider.get(), nullptr);
  step(0.25f);
  EXPECT_EQ(rear->steerAngle(), 0.25f * car_->steerAngle);
}

TEST_F(MvtCarDrivetrainTest, TheTorqueCurvePassesThroughItsKeysAndHoldsItsEnds) {
  car_->CreateEngineTorqueCurve();
  struct Row {
    float rpm, torque;
  };
  for (const Row& row : {Row{800, 100}, Row{4000, 200}, Row{7000, 200.0f / 1.5f}, Row{100, 100}, Row{9000, 200.0f / 1.5f}}) {
    EXPECT_NEAR(car_->engineTorqueCurve.Evaluate(row.rpm), row.torque, 1e-3f) << row.rpm;
  }
  EXPECT_GT(car_->engineTorqueCurve.Evaluate(2400), 100.0f);
  EXPECT_LT(car_->engineTorqueCurve.Evaluate(2400), 200.0f);
}

TEST_F(MvtCarDrivetrainTest, EveryWheelSubstepsNineTimesBelowFiveMetresASecondAndSixAbove) {
  std::vector<platform::WheelCollider*> wheels;
  car_->gameObject().GetComponentsInChildren<platform::WheelCollider>(wheels, true);
  ASSERT_EQ(wheels.size(), car_->wheels.size());
  ASSERT_FALSE(wheels.empty());
  for (const platform::WheelCollider* wheel : wheels) {
    EXPECT_FLOAT_EQ(wheel->substepSpeedThreshold(), 5.0f) << wheel->name();
    EXPECT_EQ(wheel->substepsBelowThreshold(), 9) << wheel->name();
    EXPECT_EQ(wheel->substepsAboveThreshold(), 6) << wheel->name();
  }
}

}  // namespace
