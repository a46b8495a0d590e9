#pragma once
// Shared set-up of the aerodynamics and stability suites: the wheel-solver
// fixture (flat ground, the demo car with both components) plus hooks that
// run a test's action at fixed points of a physics step, so a test can pin
// the body's state before the vehicle reads it, or look at the wheels'
// requests after the assists wrote them and before the wheels consume them.

#include <functional>
#include <string>

#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/platform/storage/files.h"
#include "tests/wheels/solver_test_support.h"

namespace QuorvaneGames::assisttest {

#define VEXA_ASSIST_TEST_HOOK(Name, Priority)                                  \
  class Name : public platform::Behaviour {                                    \
    PLATFORM_TYPE(Name, platform::Behaviour, "Tests." #Name, Priority)         \
                                                                               \
   public:                                                                     \
    std::function<void()> action;                                              \
    void FixedUpdate() override {                                              \
      if (action) action();                                                    \
    }                                                                          \
  };

VEXA_ASSIST_TEST_HOOK(BeforeVehicle, -20)  // before the vehicle root copies inputs and telemetry
VEXA_ASSIST_TEST_HOOK(BeforeAero, -4)      // after the differentials, before the aerodynamics (added after the car)
VEXA_ASSIST_TEST_HOOK(AfterAxles, -2)      // after the axles, before the assists (added after the car)
VEXA_ASSIST_TEST_HOOK(AfterAssists, -1)    // after the assists, before the wheels (added after the car)
#undef VEXA_ASSIST_TEST_HOOK

class AssistTest : public solvertest::SolverTest {
 protected:
  // The demo car on the ground at rest height (or floating without gravity
  // and ground), with the hooks on its root.
  VEXA_CarController* Spawn(bool floating = false, platform::Vector3 at = {},
                            platform::Quaternion rotation = platform::Quaternion::identity()) {
    if (floating) {
      VEXA_DemoCarOptions options;
      options.useGravity = false;
      VEXA_DemoCar::Register("FloatingCar", options);
      car_ = VEXA_DemoCar::Spawn("FloatingCar", at, rotation);
    } else {
      if (!ground_) Ground();
      ground_ = true;
      car_ = Car(at + platform::Vector3{0.0f, solvertest::RestHeight(), 0.0f}, rotation);
    }
    platform::GameObject& root = car_->gameObject();
    before_ = root.AddComponent<BeforeVehicle>();
    beforeAero_ = root.AddComponent<BeforeAero>();
    afterAxles_ = root.AddComponent<AfterAxles>();
    afterAssists_ = root.AddComponent<AfterAssists>();
    return car_;
  }
  // Takes the car out of the scene (its hooks go with it).
  void Remove() {
    platform::Destroy(&car_->gameObject());
    Steps(1);
  }
  // Writes a resource file into the fixture's resource folder before anything loads it.
  void WriteResource(const std::string& name, const std::string& json) {
    platform::Files::WriteAllText(resources_.path() / (name + ".json"), json);
  }
  VEXA_Stability& stability() { return *car_->Stability(); }
  VEXA_AeroDynamics& aero() { return *car_->AeroDynamics(); }
  platform::Rigidbody& body() { return *car_->Rigid(); }
  VEXA_WheelCollider& wheel(int i) { return *Wheel(car_, i); }
  // Pins the body's velocity (m/s, in the car's own axes) and yaw rate
  // (rad/s) before every step.
  void Pin(platform::Vector3 velocity, float yawRate) {
    before_->action = [this, velocity, yawRate] {
      body().SetVelocity(body().rotation() * velocity);
      body().SetAngularVelocity({0.0f, yawRate, 0.0f});
    };
  }

  VEXA_CarController* car_ = nullptr;
  BeforeVehicle* before_ = nullptr;
  BeforeAero* beforeAero_ = nullptr;
  AfterAxles* afterAxles_ = nullptr;
  AfterAssists* afterAssists_ = nullptr;
  bool ground_ = false;
};

}  // namespace QuorvaneGames::assisttest
