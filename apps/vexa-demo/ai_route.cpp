/*
 * Builds the AI car's part of the scene: a navigation mesh, a rectangular waypoint route, a
 * braking zone, the car itself and its logging. AddAIRoute first creates what the driver relies
 * on, then registers the car template, spawns a car from it and hands that car the route. The
 * baker does its work later, when it wakes, while the lap logger follows the driver's waypoint
 * index in each physics step. The crate comes last because its logger needs the spawned car.
 */
#include "apps/vexa-demo/ai_route.h"

#include <string>
#include <vector>

#include "apps/vexa-demo/ai_obstacle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoAICar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/VEXA_AIBrakeZone.h"
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/time.h"

namespace demo_app {

// Bakes the navigation mesh from the scene's static colliders as the scene
// wakes, before any AI driver takes its first step.
class NavMeshBaker : public platform::Behaviour {
  PLATFORM_TYPE(NavMeshBaker, platform::Behaviour, "Demo.NavMeshBaker", -100)

 public:
  NavMeshBaker() = default;
  NavMeshBaker(const NavMeshBaker&) = default;

 protected:
  void Awake() override {
    platform::NavMeshSourceGeometry geometry;
    // The geometry is gathered on waking rather than in AddAIRoute, so colliders added to the
    // scene after that call can still be included.
    const int colliders = geometry.AddStaticColliders();
    platform::NavMeshBuildSettings settings;
    settings.agentRadius = 1.0f;
    settings.cellSize = 0.5f;
    if (platform::NavMesh::Bake(geometry, settings))
      platform::Debug::Log("Navigation mesh baked from " + std::to_string(colliders) + " static colliders.");
    else
      platform::Debug::LogWarning("The navigation mesh could not be baked: the scene has no walkable ground.", this);
  }
};

// Logs every lap of an AI car: its waypoint index wrapping back to 0.
class AILapLog : public platform::Behaviour {
  PLATFORM_TYPE(AILapLog, platform::Behaviour, "Demo.AILapLog", 0)

 public:
  AILapLog() = default;
  AILapLog(const AILapLog&) = default;

  platform::Ref<QuorvaneGames::VEXA_AI> driver;

 protected:
  void FixedUpdate() override {
    QuorvaneGames::VEXA_AI* ai = driver.get();
    if (ai == nullptr) return;
    const int index = ai->currentWaypointIndex;
    // Indices 0, 1, 2, 3, 0 count one lap, at the step from 3 to 0. Starting at 0 does not count
    // because lastIndex_ begins at -1, and staying at 0 does not count again because lastIndex_ is
    // then 0.
    if (index == 0 && lastIndex_ > 0) {
      ++laps_;
      const float now = platform::Time::time();
      platform::Debug::Log("AI lap " + std::to_string(laps_) + ": '" + ai->CarController()->gameObject().name() +
                           "' back at waypoint 0 after " + platform::Format(now - lapStart_, "F1") + " s");
      // The next lap is timed from here. The first is timed from 0, so it also includes the
      // approach from the spawn point.
      lapStart_ = now;
    }
    lastIndex_ = index;
  }

 private:
  int lastIndex_ = -1;
  int laps_ = 0;
  float lapStart_ = 0.0f;
};

namespace {

using platform::GameObject;
using platform::Vector3;

// The loop, clockwise seen from above, clear of the crates, ramps and wall.
const std::vector<Vector3> kRoute = {{60.0f, 0.5f, -50.0f}, {60.0f, 0.5f, 50.0f}, {130.0f, 0.5f, 50.0f},
                                     {130.0f, 0.5f, -50.0f}};

// Bodywork of the AI car: the demo car's body, painted blue.
void DressAICar(DemoContent& content, GameObject& root) {
  QuorvaneGames::VEXA_DemoCarBody::AddBody(root, {}, content.Paint({0.12f, 0.30f, 0.85f}));
}

}  // namespace

// The template's builder keeps a reference to `content`, so `content` must outlive any use of that
// builder.
void AddAIRoute(DemoContent& content) {
  GameObject::Create("NavMeshBaker")->AddComponent<NavMeshBaker>();

  QuorvaneGames::VEXA_AIWaypointsContainer* route = QuorvaneGames::VEXA_DemoAICar::CreateRoute("AI Route", kRoute);

  // Before the bend at the end of the second leg, capped at 40 km/h.
  GameObject* zones = GameObject::Create("AI Brake Zones");
  GameObject* zone = GameObject::Create("Brake Zone", &zones->transform());
  // With the size below, the zone covers x from 105 to 125 and z from 43 to 57. It ends 5 m before
  // the corner at x = 130 and reaches 7 m to either side of the leg.
  zone->transform().SetPosition({115.0f, 1.0f, 50.0f});
  auto* box = zone->AddComponent<platform::BoxCollider>();
  // As a trigger it detects the car without blocking it.
  box->SetIsTrigger(true);
  box->SetSize({20.0f, 4.0f, 14.0f});
  zone->AddComponent<QuorvaneGames::VEXA_AIBrakeZone>()->targetSpeed = 40.0f;
  zones->AddComponent<QuorvaneGames::VEXA_AIBrakeZonesContainer>();

  // The template must be registered before Spawn asks for it by name. Paint and avoidance settings
  // are applied to the template root, so they are not repeated for the spawned car.
  QuorvaneGames::VEXA_DemoAICar::Register(QuorvaneGames::VEXA_DemoAICar::TemplateName, {},
                                          [&content](GameObject& root) {
                                            DressAICar(content, root);
                                            SetUpAIAvoidance(root);
                                          });
  // The car starts 20 m behind the first waypoint on the line of the first leg, already facing
  // along it toward +z.
  QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_DemoCar::Spawn(
      QuorvaneGames::VEXA_DemoAICar::TemplateName, {60.0f, 0.5f, -70.0f}, platform::Quaternion::identity());
  // Without a car the mesh, route and brake zone remain, but there is no lap log and no crate.
  if (car == nullptr) return;
  QuorvaneGames::VEXA_AI* ai = QuorvaneGames::VEXA_DemoAICar::AI(*car);
  // The route is an object of this scene, so it is given to the spawned car and not to the
  // template.
  ai->waypointsContainer = platform::Ref<QuorvaneGames::VEXA_AIWaypointsContainer>(route);
  GameObject::Create("AI Lap Log")->AddComponent<AILapLog>()->driver = platform::Ref<QuorvaneGames::VEXA_AI>(ai);
  ParkAICrate(content, *car);
}

}  // namespace demo_app
