#pragma once
// The shared test vehicle: the demo car (VEXA_DemoCar: body, engine, clutch,
// gearbox and differential in a torque chain, front and rear axle, input
// stage, stability, aerodynamics, four wheels with their models, the lamp set
// and its lamps, the vehicle sound, and the add-on container with nitrous and
// a trailer hitch) plus damage and particles, registered by name.
// Suites of later folders extend it through the options and the `extra` step.

#include <functional>
#include <string>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {
class VEXA_CarController;
class VEXA_WheelCollider;
}

namespace vehicle_test {

struct TestVehicleOptions {
  float mass = 1200.0f;                        // kg
  platform::Vector3 bodySize{1.8f, 0.7f, 4.2f}; // m, the box collider
  bool useGravity = true;
  bool wireTorqueChain = true;                 // engine → clutch → gearbox → differential
  // Modules left out, so a suite can add its own kind in `extra`.
  bool damage = true;
  bool particles = true;
  bool audio = true;
  bool lamps = true;
  bool tires = false;  // the demo car's tyre meshes and tire deformation
  // Adds the wheel component to each wheel object (a VEXA_WheelCollider when empty).
  std::function<QuorvaneGames::VEXA_WheelCollider*(platform::GameObject& wheel)> makeWheel;
  // The demo car's body tilt over "Body" (with damage on) and its jointed,
  // detachable hood (demo/VEXA_DemoCarTilt.h).
  bool bodyTilt = false;
  bool hood = false;
  // The demo car's customizer and managers, saved under the template's name.
  bool customization = true;
};

// Registers (or re-registers) the template `name` with the current runtime.
// `extra` runs last on the template's root.
void RegisterTestVehicle(const std::string& name = "TestVehicle", TestVehicleOptions options = {},
                         std::function<void(platform::GameObject& root)> extra = {});

// A woken copy of the template at the pose.
QuorvaneGames::VEXA_CarController* SpawnTestVehicle(const std::string& name = "TestVehicle",
                                                    platform::Vector3 position = {},
                                                    platform::Quaternion rotation = platform::Quaternion::identity());

// Names of the parts below the root.
inline constexpr const char* kWheelNames[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};  // as VEXA_DemoCar

}  // namespace vehicle_test
