#pragma once
// The demo car's exhaust and event-sound set-up: two exhaust tips under the
// rear bumper (smoke, a flame with its light, a flare) below the add-on
// container's exhaust container, the pipes shaken by the engine's vibration,
// and the sound slots the settings do not fill (the limiter stutter).

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

struct VEXA_DemoCarExhausts {
  // Builds on the car's (dormant) template root, whose add-on container is
  // `addOns`; bodyCenter and bodySize are the car's box (m).
  static void Build(platform::GameObject& root, platform::GameObject& addOns, platform::Vector3 bodyCenter,
                    platform::Vector3 bodySize);
};

}  // namespace QuorvaneGames
