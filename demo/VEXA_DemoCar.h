#pragma once
// The demo car: a 1200 kg rear-driven car built as a vehicle template. Its
// root carries the rigid body, a box collider and the vehicle root; below it
// sit the engine, clutch and gearbox wired to a rear differential, the axle
// manager with a steered front and a driven rear axle with front-biased
// brakes, the input stage, the stability assists, the aerodynamics with its
// centre-of-mass marker, four wheels, each with its model, the lamp set with
// its lamps (demo/VEXA_DemoCarLamps.h), generated tyres with the tire
// deformation (demo/VEXA_DemoCarTires.h), the vehicle sound with the settings'
// default engine layers, the add-on container with a nitrous boost and a
// trailer hitch at the rear, and the customizer with its upgrade and cosmetic
// managers (demo/VEXA_DemoCarCustomizer.h). Tests, benchmarks and the demo
// spawn it.

#include <functional>
#include <string>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_WheelCollider;

struct VEXA_DemoCarOptions {
  float mass = 1200.0f;                          // kg
  platform::Vector3 bodySize{1.8f, 0.7f, 4.2f};    // m, the box collider
  platform::Vector3 bodyCenter{0.0f, 0.5f, 0.0f};  // m, box centre above the root, clear of the wheel probes
  float wheelRadius = 0.33f;                     // m
  float wheelMass = 20.0f;                       // kg
  float wheelbase = 2.6f;                        // m between the axles
  float track = 1.55f;                           // m between left and right wheels
  float wheelHeight = 0.0f;                      // m, height of the wheel mounts above the root
  float frontBrakeTorque = 2800.0f;              // N·m at full brake, whole front axle
  float rearBrakeTorque = 1350.0f;               // N·m at full brake, whole rear axle
  bool useGravity = true;
  bool wireTorqueChain = true;                   // engine → clutch → gearbox → differential
  bool audio = true;                             // the vehicle sound, as a new component is set up
  bool lamps = true;                             // the lamp set and its lamps
  bool tires = true;                             // tyre meshes on the wheel models and the tire deformation
  // Adds the wheel component to each wheel object (a VEXA_WheelCollider when empty).
  std::function<VEXA_WheelCollider*(platform::GameObject& wheel)> makeWheel;
  // Leaning body and hood panel (demo/VEXA_DemoCarTilt.h), added by Register
  // after the template's own dressing.
  bool bodyTilt = false;  // a body tilt over "Body"
  bool hood = false;      // a jointed, detachable hood on the body's front
  // Brake calipers on the wheels and a driver figure fed by a character
  // controller (demo/VEXA_DemoCarMechanics.h).
  bool mechanics = false;
  // Wheel blur, level of detail and the in-car dashboard
  // (demo/VEXA_DemoCarPresentation.h).
  bool presentation = false;
  // The customizer and its managers (demo/VEXA_DemoCarCustomizer.h), its
  // loadout stored under `saveName` (empty: the template's name).
  bool customization = true;
  std::string saveName;
};

struct VEXA_DemoCar {
  static constexpr const char* TemplateName = "VEXA_DemoCar";
  // Names of the wheel objects below the root: front left, front right, rear left, rear right.
  static constexpr const char* WheelNames[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};

  // Builds the car on a (dormant) template root.
  static void Build(platform::GameObject& root, const VEXA_DemoCarOptions& options = {});
  // Registers (or re-registers) the template `name` with the current runtime;
  // `extra` runs last on the template's root.
  static void Register(const std::string& name = TemplateName, VEXA_DemoCarOptions options = {},
                       std::function<void(platform::GameObject& root)> extra = {});
  // A woken copy of the template `name` at the pose, or nullptr without the template.
  static VEXA_CarController* Spawn(const std::string& name = TemplateName, platform::Vector3 position = {},
                                   platform::Quaternion rotation = platform::Quaternion::identity());
};

}  // namespace QuorvaneGames
