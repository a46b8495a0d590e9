#pragma once
// The demo car's presentation modules: a wheel blur add-on over its four
// wheels, a level of detail, and an in-car dashboard in view of the hood
// camera mount (above the bonnet, 1.25 m up and 0.4 m ahead of the root): a
// dash panel with a steering-wheel model on the left and an RPM and a speed
// gauge with needles (drawn only while the player camera takes this car's
// hood view), and a cabin light that glows while the low beams are on.
// VEXA_DemoCar::Build adds them when its options ask for it.

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

struct VEXA_DemoCarPresentation {
  static constexpr float RpmNeedleDegreesPerRpm = 0.03f;     // 7000 RPM turns the needle 210°
  static constexpr float SpeedNeedleDegreesPerKmh = 1.2f;    // 200 km/h turns it 240°

  // Adds the three to the (dormant) template root; the add-ons go into
  // `addOns` (the add-on container's object).
  static void Build(platform::GameObject& root, platform::GameObject& addOns);
};

}  // namespace QuorvaneGames
