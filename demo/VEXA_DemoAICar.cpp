/*
 * Adds an AI driver to the plain demo car and lays out waypoint routes. Register stores a builder
 * that runs Build on the template root; AI later finds the driver through a finished car's add-on
 * manager. CreateRoute stands apart: it makes its own scene object and returns the container
 * without assigning it to a driver.
 */
#include "vexa/demo/VEXA_DemoAICar.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/VEXA_AIDynamicObstacleAvoidance.h"
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"
#include "vexa/platform/runtime/runtime.h"

namespace QuorvaneGames {

using platform::GameObject;

void VEXA_DemoAICar::Build(GameObject& root, const VEXA_DemoCarOptions& options) {
  // Must come first: it creates the add-on container that is looked up and dereferenced just
  // below.
  VEXA_DemoCar::Build(root, options);
  // The driver joins the add-on container the demo car brings.
  VEXA_OtherAddons* addOns = root.GetComponentInChildren<VEXA_OtherAddons>(true);
  GameObject* driver = GameObject::Create("AI", &addOns->transform());
  driver->AddComponent<VEXA_AI>()->Reset();
  driver->AddComponent<VEXA_AIDynamicObstacleAvoidance>();
}

void VEXA_DemoAICar::Register(const std::string& name, VEXA_DemoCarOptions options,
                              std::function<void(GameObject& root)> extra) {
  // Filled in before the lambda copies the options; left empty, Build would fall back to the plain
  // demo car's TemplateName for the customizer.
  if (options.saveName.empty()) options.saveName = name;
  platform::Runtime::Current().RegisterTemplate(name, [options, extra](GameObject& root) {
    Build(root, options);
    if (extra) extra(root);
  });
}

VEXA_AI* VEXA_DemoAICar::AI(VEXA_CarController& car) {
  VEXA_OtherAddons* addOns = car.OtherAddonsManager().get();
  return addOns != nullptr ? addOns->AI().get() : nullptr;
}

VEXA_AIWaypointsContainer* VEXA_DemoAICar::CreateRoute(const std::string& name,
                                                       const std::vector<platform::Vector3>& points,
                                                       const std::vector<float>& speeds) {
  GameObject* root = GameObject::Create(name);
  for (std::size_t i = 0; i < points.size(); ++i) {
    GameObject* point = GameObject::Create("Waypoint " + std::to_string(i), &root->transform());
    point->transform().SetPosition(points[i]);
    // The speeds list may be shorter than the points: with three points and speeds {60, 40},
    // waypoint 2 gets 0.
    point->AddComponent<VEXA_Waypoint>()->targetSpeed = i < speeds.size() ? speeds[i] : 0.0f;
  }
  // Added last, so it gathers the waypoints when it wakes.
  auto* container = root->AddComponent<VEXA_AIWaypointsContainer>();
  container->GetAllWaypoints();
  return container;
}

}  // namespace QuorvaneGames
