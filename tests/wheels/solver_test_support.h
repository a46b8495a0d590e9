#pragma once
// Shared set-up of the wheel solver suites: a fresh runtime with one physics
// step of 0.02 s per frame, resources from an empty temporary folder (every
// asset at its in-code defaults), flat static ground and the demo car.

#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames::solvertest {

constexpr float kGravity = 9.81f;  // m/s², the physics default

// The demo car's rest height of the root above flat ground: mount to hub at
// the target compression plus the radius.
inline float RestHeight(const VEXA_DemoCarOptions& car = {}) {
  const float travel = VEXA_WheelSettingsDefaults::SuspensionDistance;
  return -car.wheelHeight + travel * (1.0f - VEXA_WheelSettingsDefaults::TargetPosition) + car.wheelRadius;
}

class SolverTest : public platform_test::RuntimeTest {
 public:
  static VEXA_WheelCollider* Wheel(VEXA_CarController* car, int i) {
    return car->transform().Find(VEXA_DemoCar::WheelNames[i])->gameObject().GetComponent<VEXA_WheelCollider>();
  }
  static VEXA_WheelSolver* Solver(VEXA_CarController* car) { return car->WheelSolver().get(); }

 protected:
  SolverTest() {
    platform::ResourceStore::Current()->SetRoot(resources_.path());
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
  }

  // Runs n frames, one physics step each.
  void Steps(int n) { rt().RunFrames(n); }

  // A static box whose top face is the plane y = top, `size` metres square.
  platform::BoxCollider* Ground(float size = 400.0f, float top = 0.0f) {
    platform::GameObject* g = platform::GameObject::Create("Ground");
    g->transform().SetPosition({0.0f, top - 0.5f, 0.0f});
    auto* box = g->AddComponent<platform::BoxCollider>();
    box->SetSize({size, 1.0f, size});
    return box;
  }

  // Registers the demo car template once and spawns a copy at the pose.
  VEXA_CarController* Car(platform::Vector3 at = {}, platform::Quaternion rotation = platform::Quaternion::identity()) {
    if (!registered_) VEXA_DemoCar::Register();
    registered_ = true;
    return VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, at, rotation);
  }

  platform_test::TempFolder resources_;
  bool registered_ = false;
};

}  // namespace QuorvaneGames::solvertest
