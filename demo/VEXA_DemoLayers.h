#pragma once
// The demo's project layer table: the user layers the settings name for the
// system to assign (vehicles, wheel colliders, props, detachable parts and
// obstacles) and the traffic package's two layers, each named once in the
// first free user slot from 8 on, so the scenes, the demo cars, the AI's
// obstacles and the traffic find them by name instead of naming them one by
// one.

#include <string>

namespace QuorvaneGames {

struct VEXA_DemoLayers {
  static constexpr int kFirstUserLayer = 8;
  // The traffic cars' and the traffic lights' layers, which the traffic
  // package's settings name.
  static constexpr const char* kTrafficLayers[] = {"MVT_TrafficVehicle", "MVT_TrafficLight"};

  // Names the settings' VEXALayer, VEXAWheelColliderLayer, VEXAPropLayer,
  // VEXADetachablePartLayer and VEXAObstacleLayer (none without settings),
  // then the traffic layers, in that order, where the table lacks them; a
  // name already there keeps its slot.
  static void Apply();
  // The layer named `name` after Apply, or -1.
  static int Layer(const std::string& name);
};

}  // namespace QuorvaneGames
