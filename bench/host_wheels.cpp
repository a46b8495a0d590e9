// The host's wheel colliders: 100 four-wheel box cars driving circles on a
// flat ground, each step's whole physics frame (wheel casts, suspension, the
// tire solve and the world's step) per car. And the host's locked joints:
// 100 compact boxes each fixed 2 m beside its centre, half to the world and
// half to a beam fixed to the world, each step's physics frame per joint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "vexa/platform/physics/fixed_joint.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace {

using namespace platform;

// The timed loop: one physics frame per iteration, every body kept awake.
void StepAwake(benchmark::State& state, Runtime& runtime, const std::vector<Rigidbody*>& bodies) {
  for (auto _ : state) {
    for (Rigidbody* b : bodies) b->WakeUp();
    runtime.RunFrames(1);
  }
}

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
  StepAwake(state, *scene.runtime, scene.bodies);
  float speed = 0.0f;
  for (Rigidbody* b : scene.bodies) speed += b->velocity().magnitude() / static_cast<float>(count);
  state.SetItemsProcessed(state.iterations() * count);  // car steps
  state.counters["mean_speed"] = speed;
}
BENCHMARK(BM_HostWheelCarsStep)->Arg(100)->Unit(benchmark::kMicrosecond);

// 0.2 m boxes of 1 kg on 2 m arms (mass x arm^2 / inertia = 600); every odd
// one hangs on the end of a 50 kg beam that is fixed to the world.
struct JointsScene {
  explicit JointsScene(int count) {
    runtime = std::make_unique<Runtime>();
    Time::SetFixedDeltaTime(0.02f);
    Time::SetCaptureDeltaTime(0.02f);
    for (int c = 0; c < count; ++c) {
      const Vector3 at{static_cast<float>(c % 10) * 10.0f, 0.0f, static_cast<float>(c / 10) * 10.0f};
      Rigidbody* beam = nullptr;
      if (c % 2 == 1) {
        GameObject* b = GameObject::Create("Beam");
        b->transform().SetPosition(at + Vector3(-3.0f, 0.0f, 0.0f));
        b->AddComponent<BoxCollider>()->SetSize({2.0f, 0.2f, 0.2f});
        beam = b->AddComponent<Rigidbody>();
        beam->SetMass(50.0f);
        b->AddComponent<FixedJoint>();
        bodies.push_back(beam);
      }
      GameObject* g = GameObject::Create("Box");
      g->transform().SetPosition(at);
      g->AddComponent<BoxCollider>()->SetSize({0.2f, 0.2f, 0.2f});
      Rigidbody* body = g->AddComponent<Rigidbody>();
      body->SetMass(1.0f);
      auto* joint = g->AddComponent<FixedJoint>();
      joint->SetAnchor({-2.0f, 0.0f, 0.0f});
      joint->SetConnectedBody(beam);
      boxes.push_back(body);
      places.push_back(at);
      bodies.push_back(body);
    }
    runtime->RunFrames(10);
  }
  std::unique_ptr<Runtime> runtime;
  std::vector<Rigidbody*> bodies;
  std::vector<Rigidbody*> boxes;
  std::vector<Vector3> places;
};

void BM_HostLockedJointsStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  JointsScene scene(count);
  StepAwake(state, *scene.runtime, scene.bodies);
  float sag = 0.0f;
  for (std::size_t i = 0; i < scene.boxes.size(); ++i)
    sag = std::max(sag, (scene.boxes[i]->position() - scene.places[i]).magnitude());
  state.SetItemsProcessed(state.iterations() * count);  // joint steps
  state.counters["worst_sag_mm"] = sag * 1000.0f;
}
BENCHMARK(BM_HostLockedJointsStep)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
