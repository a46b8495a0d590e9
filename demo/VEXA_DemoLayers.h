#pragma once
// The demo's project layer table: the user layers the settings name for the
// system to assign (vehicles, wheel colliders, props, detachable parts and
// obstacles), each named once in the first free user slot from 8 on, so the
// scenes, the demo cars and the AI's obstacles find them by name instead of
// naming them one by one.

#include <string>

namespace QuorvaneGames {

struct VEXA_DemoLayers {
  static constexpr int kFirstUserLayer = 8;

  // Names the settings' VEXALayer, VEXAWheelColliderLayer, VEXAPropLayer,
  // VEXADetachablePartLayer and VEXAObstacleLayer, in that order, where the
  // table lacks them; a name already there keeps its slot. Nothing without
  // settings.
  static void Apply();
  // The layer named `name` after Apply, or -1.
  static int Layer(const std::string& name);
};

}  // namespace QuorvaneGames
