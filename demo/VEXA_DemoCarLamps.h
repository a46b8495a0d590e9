#pragma once
// The demo car's lamps: a lamp set on an object "Lights" below the root with
// two low-beam and two high-beam headlights (spot lights with glowing lenses
// and lens flares), two tail lights, two brake lights that also light a
// shared centre strip, two reverse lights glowing through one shared lens
// strip, and four indicators. The lens materials are shared assets of the
// resource store; each lamp makes its lens slot glow through a copy that the
// lamps of that slot share.

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

struct VEXA_DemoCarLamps {
  // Names of the lamp objects below "Lights".
  static constexpr const char* LowBeams[2] = {"HeadLight_L", "HeadLight_R"};
  static constexpr const char* HighBeams[2] = {"HighBeam_L", "HighBeam_R"};
  static constexpr const char* TailLights[2] = {"TailLight_L", "TailLight_R"};
  static constexpr const char* BrakeLights[2] = {"BrakeLight_L", "BrakeLight_R"};
  static constexpr const char* ReverseLights[2] = {"ReverseLight_L", "ReverseLight_R"};
  static constexpr const char* Indicators[4] = {"Indicator_FL", "Indicator_FR", "Indicator_RL", "Indicator_RR"};

  // Adds the lamp set and its lamps to a car of that body (centre and size,
  // m, in the root's space; the car faces +z).
  static void Build(platform::GameObject& root, platform::Vector3 bodyCenter, platform::Vector3 bodySize);
};

}  // namespace QuorvaneGames
