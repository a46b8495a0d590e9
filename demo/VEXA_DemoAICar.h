#pragma once
// The AI demo car: the demo car with an add-on container whose AI driver
// (agent created, Curvature corner model) drives it, with the obstacle
// avoidance beside the driver; and the set-up of a route for it: a waypoint
// container built from points. Tests, benchmarks and the demo use both.

#include <functional>
#include <string>
#include <vector>

#include "vexa/demo/VEXA_DemoCar.h"

namespace QuorvaneGames {

class VEXA_AI;
class VEXA_AIWaypointsContainer;

struct VEXA_DemoAICar {
  static constexpr const char* TemplateName = "VEXA_DemoAICar";

  // Builds the car on a (dormant) template root.
  static void Build(platform::GameObject& root, const VEXA_DemoCarOptions& options = {});
  // Registers (or re-registers) the template `name`; `extra` runs last on its root.
  static void Register(const std::string& name = TemplateName, VEXA_DemoCarOptions options = {},
                       std::function<void(platform::GameObject& root)> extra = {});
  // The AI driver of a car built here (or any vehicle with one), else nullptr.
  static VEXA_AI* AI(VEXA_CarController& car);
  // A new scene object `name` with a waypoint container and one waypoint
  // object per point, in order; speeds[i] (km/h) becomes waypoint i's target
  // speed where given.
  static VEXA_AIWaypointsContainer* CreateRoute(const std::string& name, const std::vector<platform::Vector3>& points,
                                                const std::vector<float>& speeds = {});
};

}  // namespace QuorvaneGames
