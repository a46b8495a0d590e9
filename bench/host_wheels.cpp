// The host's wheel colliders: 100 four-wheel box cars driving circles on a
// flat ground, each step's whole physics frame (wheel casts, suspension, the
// tire solve and the world's step) per car.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace {

using namespace platform;

struct CarsScene {
  explicit CarsScene(int count) {
    runtime = std::make_unique<Runtime>();
    Time::SetFixedDeltaTime(0.02f);
    Time::SetCaptureDeltaTime(0.02f);
    GameObject* ground = GameObject::Create("Ground");
    ground->AddComponent<BoxCollider>()->SetSize({2000, 1, 2000});
    ground->transform().SetPosition({0, -0.5f, 0});
    const Vector3 places[4] = {{-0.8f, -0.1f, 1.3f}, {0.8f, -0.1f, 1.3f}, {-0.8f, -0.1f, -1.3f}, {0.8f, -0.1f, -1.3f}};
    for (int c = 0; c < count; ++c) {
      GameObject* g = GameObject::Create("Car");
      g->transform().SetPosition({static_cast<float>(c % 10) * 30.0f, 0.62f, static_cast<float>(c / 10) * 30.0f});
      g->AddComponent<BoxCollider>()->SetSize({1.8f, 0.6f, 4.0f});
      Rigidbody* body = g->AddComponent<Rigidbody>();
      body->SetMass(1500.0f);
      bodies.push_back(body);
      for (int i = 0; i < 4; ++i) {
        GameObject* w = GameObject::Create("Wheel");
        w->transform().SetParent(&g->transform(), false);
        w->transform().SetLocalPosition(places[i]);
        WheelCollider* wheel = w->AddComponent<WheelCollider>();
        wheel->SetRadius(0.35f);
        wheel->SetSuspensionDistance(0.3f);
        wheel->SetSuspensionSpring({35000.0f, 4500.0f, 0.5f});
        if (i < 2) wheel->SetSteerAngle(10.0f);
        else wheel->SetMotorTorque(150.0f);
      }
    }
    runtime->RunFrames(100);  // settled and under way
  }
  std::unique_ptr<Runtime> runtime;
  std::vector<Rigidbody*> bodies;
};

void BM_HostWheelCarsStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CarsScene scene(count);
  for (auto _ : state) {
    for (Rigidbody* b : scene.bodies) b->WakeUp();
    scene.runtime->RunFrames(1);
  }
  float speed = 0.0f;
  for (Rigidbody* b : scene.bodies) speed += b->velocity().magnitude() / static_cast<float>(count);
  state.SetItemsProcessed(state.iterations() * count);  // car steps
  state.counters["mean_speed"] = speed;
}
BENCHMARK(BM_HostWheelCarsStep)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
