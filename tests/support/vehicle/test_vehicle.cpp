/*
 * Assembles the shared test car from the demo car's building steps and registers it as a named
 * template. Registration stores a recipe that fills a root object with the chosen parts and then
 * runs the suite's own step, and spawning asks the demo car for an instance by that name. A
 * template therefore has to be registered before it is spawned.
 */
#include "tests/support/vehicle/test_vehicle.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/demo/VEXA_DemoCarTilt.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/runtime/runtime.h"

namespace vehicle_test {

using namespace QuorvaneGames;
using platform::GameObject;

namespace {

template <class T>
T* Module(GameObject& parent, const char* name) {
  return GameObject::Create(name, &parent.transform())->AddComponent<T>();
}

void Build(GameObject& root, const TestVehicleOptions& options, const std::string& name) {
  VEXA_DemoCarOptions car;
  car.customization = options.customization;
  car.saveName = name;
  car.mass = options.mass;
  car.bodySize = options.bodySize;
  car.useGravity = options.useGravity;
  car.wireTorqueChain = options.wireTorqueChain;
  car.makeWheel = options.makeWheel;
  car.audio = options.audio;
  car.lamps = options.lamps;
  car.tires = options.tires;
  VEXA_DemoCar::Build(root, car);

  if (options.damage) {
    // The visible body is added together with the damage module, so turning damage off leaves out
    // both.
    Module<VEXA_Damage>(root, "Damage");
    VEXA_DemoCarBody::AddBody(root, car);
  }
  if (options.particles) Module<VEXA_Particles>(root, "Particles");
  // Tilt and hood are set only now, so the Build and AddBody calls above see their defaults; Dress
  // is the step that receives them.
  car.bodyTilt = options.bodyTilt;
  car.hood = options.hood;
  VEXA_DemoCarTilt::Dress(root, car);
}

}  // namespace

void RegisterTestVehicle(const std::string& name, TestVehicleOptions options,
                         std::function<void(GameObject& root)> extra) {
  // The recipe captures copies, so it does not depend on the caller's arguments staying alive.
  platform::Runtime::Current().RegisterTemplate(name, [name, options, extra](GameObject& root) {
    Build(root, options, name);
    if (extra) extra(root);
  });
}

VEXA_CarController* SpawnTestVehicle(const std::string& name, platform::Vector3 position,
                                     platform::Quaternion rotation) {
  return VEXA_DemoCar::Spawn(name, position, rotation);
}

}  // namespace vehicle_test
