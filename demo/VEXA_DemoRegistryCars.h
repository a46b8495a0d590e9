#pragma once
// The three demo cars the demo-vehicle registry lists
// (resources/VEXA_DemoVehicles.json), each a variant of the demo car named
// after a known template so that menus show its display name: a sedan (the
// demo car as it is), a heavier, taller compact SUV with a lower top speed
// and a lighter, lower mid-engine coupe with more torque and a higher one.

#include <span>

#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/math/color.h"

namespace QuorvaneGames {

struct VEXA_DemoRegistryCar {
  const char* name;             // template name, as the registry lists it
  float mass;                   // kg
  float topSpeed;               // km/h, the engine's wanted top speed (sets the final drive)
  float peakTorque;             // N·m
  platform::Vector3 bodySize;   // m, the body box
  float bodyCenterHeight;       // m, the body box's centre above the root
  platform::Color paint;
};

// The registry's cars, in its order.
std::span<const VEXA_DemoRegistryCar> VEXA_DemoRegistryCars();
// `base` with the car's mass and body.
VEXA_DemoCarOptions VEXA_DemoRegistryCarOptions(const VEXA_DemoRegistryCar& car, VEXA_DemoCarOptions base);
// Sets the built template's engine torque and top speed, and the final drive
// that top speed needs, on its root.
void VEXA_DemoRegistryCarTune(const VEXA_DemoRegistryCar& car, platform::GameObject& root);

}  // namespace QuorvaneGames
