#pragma once
// Scenes for the traffic car tests: a ground, straight or closed lanes, the
// registry and cars of the code-built template.

#include <memory>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficCar.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"
#include "tests/platform/physics_scene.h"
#include "tests/support/log_capture.h"

namespace traffic_test {

struct LogCaptureScope {
  platform_test::LogCapture capture;
};

class TrafficTest : public platform_test::PhysicsTest {
 protected:
  TrafficTest() { Ground(); }
  // A flat ground 400 m square centred on the origin, its top at y = 0.
  static void Ground() {
    platform::GameObject* g = platform::GameObject::Create("Ground");
    g->AddComponent<platform::BoxCollider>()->SetSize({400, 1, 400});
    g->transform().SetPosition({0, -0.5f, 0});
  }
  // The cars name their layers in the process-wide table.
  ~TrafficTest() override { platform::LayerMask::ResetLayerNames(); }

  // Waypoints every 20 m along +z at x = `x`, from z = 0 to 80, 50 km/h.
  static QuorvaneGames::MVT_Lane* StraightLane(float x, float speed = 50.0f) {
    std::vector<platform::Vector3> points;
    for (int i = 0; i <= 4; ++i) points.push_back({x, 0.0f, 20.0f * static_cast<float>(i)});
    return QuorvaneGames::MVT::CreateNewLaneWithWaypoints(points, 1.5f, speed);
  }
  // The registry, listing the lanes made so far (made on the first call).
  static QuorvaneGames::MVT_SceneManager* Registry() { return QuorvaneGames::MVT_SceneManager::Instance(); }
  // A sedan of the template facing +z.
  static QuorvaneGames::MVT_CarController* Car(const platform::Vector3& at, bool enable,
                                               const platform::Quaternion& rotation = platform::Quaternion::identity()) {
    return QuorvaneGames::MVT_TrafficCar::Build(QuorvaneGames::MVT_TrafficCar::Classes()[0], at, rotation, enable);
  }
  // Sets the car's body speed (km/h) along its heading, as the next physics step reads it.
  static void SetSpeed(QuorvaneGames::MVT_CarController& car, float kmh) {
    car.Rigid()->SetVelocity(car.transform().forward() * (kmh / 3.6f));
  }
};

}  // namespace traffic_test
