#pragma once
// Shared set-up of the replay suites: the vehicle test world (one 0.02 s
// physics step per frame), a ground box, loose boxes, test cars and a replay
// director configured before it wakes, plus the director's two phases for
// tests that step them by hand.

#include <functional>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/support/replay_director_access.h"

namespace replay_test {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayDirector;

class ReplayTest : public core_test::VehicleTest {
 protected:
  ReplayTest() { vehicle_test::RegisterTestVehicle(); }

  void Ground(float size = 400.0f) {
    platform::GameObject* g = platform::GameObject::Create("Ground");
    g->transform().SetPosition({0.0f, -0.5f, 0.0f});
    g->AddComponent<platform::BoxCollider>()->SetSize({size, 1.0f, size});
  }

  // A loose 1 m box body at the position.
  static platform::Rigidbody* Box(platform::Vector3 at, float mass = 50.0f, bool gravity = true) {
    platform::GameObject* g = platform::GameObject::Create("Box");
    g->transform().SetPosition(at);
    g->AddComponent<platform::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
    auto* body = g->AddComponent<platform::Rigidbody>();
    body->SetMass(mass);
    body->SetUseGravity(gravity);
    return body;
  }

  // A director whose settings `configure` writes before it wakes.
  static VEXA_ReplayDirector* Director(std::function<void(VEXA_ReplayDirector&)> configure = {}) {
    platform::GameObject* g = platform::GameObject::Create("Replay Director");
    g->SetActive(false);
    auto* director = g->AddComponent<VEXA_ReplayDirector>();
    if (configure) configure(*director);
    g->SetActive(true);
    return director;
  }

  static QuorvaneGames::VEXA_SceneManager* Manager() { return QuorvaneGames::VEXA_SceneManager::Instance(); }

  // A floating test car (no gravity) that does not become the player.
  static VEXA_CarController* FloatingCar(const std::string& name, platform::Vector3 at) {
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle(name, at);
    return car;
  }
};

}  // namespace replay_test
