#pragma once
// Shared set-up of the engine, clutch and gearbox suites: the floating test
// vehicle on scripted wheels, and a hook that runs after the vehicle root has
// copied its inputs and before the limiter and the engine, so a test can set
// what the stages read in that step.

#include <cstdint>
#include <functional>
#include <string>

#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/transform.h"
#include "tests/core/vehicle_test_support.h"

namespace drivetrain_test {

class StepHook : public platform::Behaviour {
  PLATFORM_TYPE(StepHook, platform::Behaviour, "Tests.DrivetrainStepHook", -9)
 public:
  std::function<void()> onStep;
  void FixedUpdate() override {
    if (onStep) onStep();
  }
};

// A scripted wheel that sums the engine braking asked of it.
class BrakeRecordingWheel : public core_test::ScriptedWheel {
  PLATFORM_TYPE(BrakeRecordingWheel, core_test::ScriptedWheel, "Tests.BrakeRecordingWheel", 0)
 public:
  float engineBrake = 0.0f;  // N·m asked since the test last cleared it
  void AddEngineBrakeTorque(float nmAtWheel) override { engineBrake += nmAtWheel; }
};

class DrivetrainTest : public core_test::VehicleTest {
 protected:
  // A floating test vehicle on recording wheels (radius 0.35 m, at rest).
  // `extra` runs on the template's root before the copy wakes.
  QuorvaneGames::VEXA_CarController* Spawn(std::function<void(platform::GameObject&)> extra = {}) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.makeWheel = [](platform::GameObject& g) { return g.AddComponent<BrakeRecordingWheel>(); };
    vehicle_test::RegisterTestVehicle("Drivetrain", options, std::move(extra));
    car_ = vehicle_test::SpawnTestVehicle("Drivetrain");
    hook_ = car_->gameObject().AddComponent<StepHook>();
    return car_;
  }

  QuorvaneGames::VEXA_Engine& engine() { return *car_->Engine(); }
  QuorvaneGames::VEXA_Clutch& clutch() { return *car_->Clutch(); }
  QuorvaneGames::VEXA_Gearbox& gearbox() { return *car_->Gearbox(); }
  QuorvaneGames::VEXA_Differential& differential() { return *car_->Differentials().front(); }
  BrakeRecordingWheel& wheel(int i) {
    return *car_->transform().Find(vehicle_test::kWheelNames[i])->gameObject().GetComponent<BrakeRecordingWheel>();
  }
  // What the hook does in every following step.
  void EachStep(std::function<void()> action) { hook_->onStep = std::move(action); }
  // Sets the rear (driven) wheels' speed.
  void DrivenWheelRPM(float rpm) { wheel(2).rpm = wheel(3).rpm = rpm; }
  // Body speed along the vehicle's forward axis, km/h.
  void BodySpeed(float kmh) { car_->Rigid()->SetVelocity({0.0f, 0.0f, kmh / 3.6f}); }

  QuorvaneGames::VEXA_CarController* car_ = nullptr;
  StepHook* hook_ = nullptr;
};

// Allocations counted between two behaviours that bracket the steps under test.
struct AllocationTally {
  platform::AllocationScope scope;
  std::uint64_t count = 0;
};

}  // namespace drivetrain_test
