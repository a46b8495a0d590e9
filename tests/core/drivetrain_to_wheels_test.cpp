// The whole torque chain down to the wheels' requests: engine, clutch,
// gearbox, differentials and axles on the test car, with wheels whose speed
// the test sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/platform/app/allocation.h"
#include "tests/core/drivetrain_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using core_test::RecordingWheel;
using platform::GameObject;

using drivetrain_test::AllocationTally;

// Brackets the differential and axle steps: the first runs after the
// gearbox, the second after the axles (same priorities, added later).
class AfterGearbox : public platform::Behaviour {
  PLATFORM_TYPE(AfterGearbox, platform::Behaviour, "Tests.AfterGearbox", -5)
 public:
  AllocationTally* tally = nullptr;
  void FixedUpdate() override { tally->scope.Restart(); }
};
class AfterAxles : public platform::Behaviour {
  PLATFORM_TYPE(AfterAxles, platform::Behaviour, "Tests.AfterAxles", -2)
 public:
  AllocationTally* tally = nullptr;
  void FixedUpdate() override { tally->count += tally->scope.count(); }
};

class DrivetrainToWheelsTest : public core_test::VehicleTest {
 protected:
  // The floating test car on recording wheels; with `frontDifferential` a
  // second differential, wired to the gearbox, drives the front axle.
  VEXA_CarController* Spawn(bool frontDifferential = false) {
    const std::string name = frontDifferential ? "ChainCar4x4" : "ChainCar";
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.makeWheel = [](GameObject& g) { return g.AddComponent<RecordingWheel>(); };
    vehicle_test::RegisterTestVehicle(name, options, [frontDifferential](GameObject& root) {
      if (frontDifferential) AddDifferential(root, "FrontDifferential", 0);
    });
    car_ = vehicle_test::SpawnTestVehicle(name);
    hook_ = car_->gameObject().AddComponent<drivetrain_test::StepHook>();
    return car_;
  }
  // A differential on the template connected to axle `axle` (0 front, 1
  // rear; -1 none) and listening to the gearbox.
  static VEXA_Differential* AddDifferential(GameObject& root, const char* name, int axle) {
    auto* gearbox = root.transform().Find("Gearbox")->gameObject().GetComponent<VEXA_Gearbox>();
    auto* axles = root.transform().Find("Axles")->gameObject().GetComponent<VEXA_Axles>();
    auto* differential = GameObject::Create(name, &root.transform())->AddComponent<VEXA_Differential>();
    if (axle >= 0) differential->connectedAxle = axles->Axles[static_cast<std::size_t>(axle)];
    gearbox->outputEvent.AddPersistentListener<&VEXA_Differential::ReceiveOutput>(differential, "ReceiveOutput");
    return differential;
  }
  RecordingWheel& wheel(int i) {
    return *car_->transform().Find(vehicle_test::kWheelNames[i])->gameObject().GetComponent<RecordingWheel>();
  }
  VEXA_Engine& engine() { return *car_->Engine(); }
  VEXA_Clutch& clutch() { return *car_->Clutch(); }
  VEXA_Gearbox& gearbox() { return *car_->Gearbox(); }
  // Runs after the root copied the driver's requests and before the engine.
  void EachStep(std::function<void()> action) { hook_->onStep = std::move(action); }

  VEXA_CarController* car_ = nullptr;
  drivetrain_test::StepHook* hook_ = nullptr;
};

// With all wheels at one speed each driven wheel gets half of its
// differential's share: engine torque x (1 - clutch) x first-gear ratio x
// final drive / 2 with one differential, a quarter with two (the gearbox
// splits evenly among the active ones). The undriven axle gets nothing.
TEST_F(DrivetrainToWheelsTest, EachDrivenWheelGetsItsShareOfTheEngineTorque) {
  const struct {
    bool frontDifferential;
    float clutch;
  } cases[] = {{false, 0.0f}, {false, 0.25f}, {true, 0.0f}, {true, 0.4f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frontDifferential << " " << c.clutch);
    Spawn(c.frontDifferential);
    gearbox().transmissionType = VEXA_Gearbox::TransmissionType::Manual;
    clutch().OverrideInput(c.clutch);
    for (int i = 0; i < 4; ++i) wheel(i).rpm = 150.0f;
    EachStep([&] {
      car_->throttleInput_P = 1.0f;
      for (int i = 0; i < 4; ++i) wheel(i).ClearRequests();
    });
    const float differentials = c.frontDifferential ? 2.0f : 1.0f;
    for (int step = 0; step < 10; ++step) {
      Steps(1);
      ASSERT_GT(engine().producedTorqueAsNM, 0.0f);
      const float finalDrive = car_->Differentials().front()->finalDriveRatio;
      const float expected = 0.5f * engine().producedTorqueAsNM * (1.0f - c.clutch) * 4.35f * finalDrive / differentials;
      for (int i : {2, 3}) EXPECT_NEAR(wheel(i).motor, expected, 1e-4f * expected) << "wheel " << i;
      for (int i : {0, 1}) EXPECT_NEAR(wheel(i).motor, c.frontDifferential ? expected : 0.0f, 1e-4f * expected);
    }
    platform::DestroyImmediate(&car_->gameObject());
  }
}

// The car's own wheels, standing still, take the same share as their drive
// for the solver in the same step.
TEST_F(DrivetrainToWheelsTest, StandingWheelsTakeTheirShareAsSolverDrive) {
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  vehicle_test::RegisterTestVehicle("RealWheels", options);
  car_ = vehicle_test::SpawnTestVehicle("RealWheels");
  hook_ = car_->gameObject().AddComponent<drivetrain_test::StepHook>();
  gearbox().transmissionType = VEXA_Gearbox::TransmissionType::Manual;
  clutch().OverrideInput(0.25f);
  EachStep([&] { car_->throttleInput_P = 1.0f; });
  const auto drive = [&](int i) {
    const char* name = vehicle_test::kWheelNames[i];
    return car_->transform().Find(name)->gameObject().GetComponent<VEXA_WheelCollider>()->solverDrive;
  };
  Steps(1);
  ASSERT_GT(engine().producedTorqueAsNM, 0.0f);
  const float finalDrive = car_->Differentials().front()->finalDriveRatio;
  const float expected = 0.5f * engine().producedTorqueAsNM * 0.75f * 4.35f * finalDrive;
  EXPECT_NEAR(drive(2), expected, 1e-4f * expected);
  EXPECT_NEAR(drive(3), expected, 1e-4f * expected);
  EXPECT_EQ(drive(0), 0.0f);
  EXPECT_EQ(drive(1), 0.0f);
}

// Changing the wanted top speed at run time re-derives, in the next frame,
// the final drive of every differential on an active object with a
// connected axle; each engine logs its line once.
TEST_F(DrivetrainToWheelsTest, TopSpeedChangesTheFinalDriveOfEveryConnectedDifferential) {
  WriteSettings(R"("verboseLog": true)");
  platform_test::LogCapture log;
  VEXA_Differential* front = nullptr;
  VEXA_Differential* unconnected = nullptr;
  VEXA_Differential* inactive = nullptr;
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  options.makeWheel = [](GameObject& g) { return g.AddComponent<RecordingWheel>(); };
  vehicle_test::RegisterTestVehicle("Car A", options, [&](GameObject& root) {
    front = AddDifferential(root, "FrontDifferential", 0);
    unconnected = AddDifferential(root, "Unconnected", -1);
    inactive = AddDifferential(root, "Inactive", 1);
    inactive->gameObject().SetActive(false);
  });
  car_ = vehicle_test::SpawnTestVehicle("Car A");
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("Car A");
  other->gameObject().SetName("Car B");
  const auto find = [&](VEXA_CarController* car, const char* name) {
    return car->transform().Find(name)->gameObject().GetComponent<VEXA_Differential>();
  };
  const float circumference = 2.0f * 3.14159265f * wheel(2).Radius();
  const auto expected = [&](float topSpeed) { return circumference * (7000.0f / 0.85f) * 0.06f / topSpeed; };

  for (const float topSpeed : {200.0f, 180.0f}) {
    for (VEXA_CarController* car : {car_, other}) car->Engine()->maximumSpeed = topSpeed;
    Steps(1);
    for (VEXA_CarController* car : {car_, other}) {
      EXPECT_NEAR(find(car, "Differential")->finalDriveRatio, expected(topSpeed), 1e-3f);
      EXPECT_NEAR(find(car, "FrontDifferential")->finalDriveRatio, expected(topSpeed), 1e-3f);
      EXPECT_FLOAT_EQ(find(car, "Unconnected")->finalDriveRatio, 3.73f);
      EXPECT_FLOAT_EQ(find(car, "Inactive")->finalDriveRatio, 3.73f);
    }
  }
  EXPECT_EQ(log.Count(platform::LogKind::Log, "[VEXA] autoCalculateDifferentialRatio on '"), 2u);
  EXPECT_EQ(log.Count(platform::LogKind::Log, "Disable the flag on VEXA_Engine to author finalDriveRatio manually."),
            2u);
}

// The automatic gearbox shifts up from first gear only when the wheels hold
// the engine at the upshift RPM and both the wheels' and the body's speed
// reach 0.8 of first gear's target speed; the wheels drive all three here.
TEST_F(DrivetrainToWheelsTest, AutomaticUpshiftFromWheelAndBodySpeed) {
  const struct {
    float wheelKmh, bodyKmh, shiftUpRPM;
    bool shifts;
  } cases[] = {{42.0f, 42.0f, 5500.0f, true},
               {42.0f, 20.0f, 5500.0f, false},
               {20.0f, 42.0f, 5500.0f, false},
               {42.0f, 42.0f, 6900.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wheelKmh << " " << c.bodyKmh << " " << c.shiftUpRPM);
    Spawn();
    gearbox().shiftUpRPM = c.shiftUpRPM;
    const float rpm = c.wheelKmh / (wheel(2).Radius() * 2.0f * 3.14159265f * 0.06f);
    for (int i = 0; i < 4; ++i) wheel(i).rpm = rpm;
    EachStep([&] {
      car_->throttleInput_P = 1.0f;
      car_->Rigid()->SetVelocity({0.0f, 0.0f, c.bodyKmh / 3.6f});
    });
    bool shifted = false;
    for (int step = 0; step < 100 && !shifted; ++step) {
      Steps(1);
      shifted = gearbox().shiftingNow || gearbox().currentGear > 0;
    }
    EXPECT_EQ(shifted, c.shifts);
    if (c.shifts) {
      EXPECT_EQ(gearbox().TargetGear(), 1);
    }
    platform::DestroyImmediate(&car_->gameObject());
  }
}

// Driving with an open differential on wheels at different speeds, the
// differentials and axles allocate nothing per step.
TEST_F(DrivetrainToWheelsTest, DifferentialsAndAxlesAllocateNothingPerStep) {
  Spawn(true);
  gearbox().transmissionType = VEXA_Gearbox::TransmissionType::Manual;
  clutch().OverrideInput(0.0f);
  for (const auto& ref : car_->Differentials()) ref->differentialType = VEXA_Differential::DifferentialType::Open;
  for (int i = 0; i < 4; ++i) wheel(i).rpm = 100.0f + 40.0f * static_cast<float>(i);
  EachStep([&] {
    car_->throttleInput_P = 1.0f;
    car_->steerInput_P = 0.5f;
    car_->brakeInput_P = 0.2f;
    car_->handbrakeInput_P = 0.3f;
  });
  AllocationTally tally;
  car_->gameObject().AddComponent<AfterGearbox>()->tally = &tally;
  car_->gameObject().AddComponent<AfterAxles>()->tally = &tally;
  Steps(5);
  tally.count = 0;
  Steps(50);
  EXPECT_GT(wheel(2).motor, 0.0f);
  EXPECT_GT(wheel(0).steer, 0.0f);
  EXPECT_EQ(tally.count, 0u);
}

}  // namespace
