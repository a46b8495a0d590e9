#pragma once
// The police variant of the demo car: the demo car (without sound or lamp
// set) in dark
// blue with white doors and a cabin, carrying a light bar on its roof: two
// red and two blue bulbs (emissive lenses of shared materials, lit through
// property blocks) with a point light each, driven by VEXA_PoliceLights on
// "LightBar". Parked as authored: the player's input never reaches it, it
// holds its handbrake with the engine off, and the scene manager never makes
// it the player's vehicle.

#include <string>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

class VEXA_CarController;

struct VEXA_DemoPoliceCar {
  static constexpr const char* TemplateName = "VEXA_DemoPoliceCar";
  static constexpr float BarHeight = 1.36f;  // m above the root, the bulbs' centre

  // Registers (or re-registers) the template; `barOn` authors the bar
  // switched on, so it starts flashing when the car is enabled.
  static void Register(bool barOn = true, const std::string& name = TemplateName);
  static VEXA_CarController* Spawn(platform::Vector3 position, platform::Quaternion rotation,
                                   const std::string& name = TemplateName);
};

}  // namespace QuorvaneGames
