// The replay camera director's costs over a ground like the demo's Drive
// scene (a 400 m box with banks along its edge, a wall, two ramps and loose
// crates): one demo car recorded for a full 60 s window at 0.02 s (3000
// frames) on a 150 m circle at 50 m/s.
//
// BM_PlanSlot plans that car's trackside segments from scratch (the plan
// sized again, then the slot planned), which happens inside one frame on the
// slot's first focus: the goal is under 20 ms on one core. BM_TvTick and
// BM_ImpactTick time one directed tick of the TV and the Impact shot while
// the replay is paused: the goal is under 20 us each; "bytes/tick" is what a
// tick allocated and must be 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "bench/allocation_check.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayFrames.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayCameraDirector;
using QuorvaneGames::VEXA_ReplayDirector;
using Shot = VEXA_ReplayDirector::ReplayShot;

constexpr float kStep = 0.02f;
constexpr int kFrames = 3000;
constexpr float kRadius = 150.0f;  // m
constexpr float kSpeed = 50.0f;    // m/s

GameObject* StaticBox(const char* name, Vector3 centre, Vector3 euler, Vector3 size) {
  GameObject* g = GameObject::Create(name);
  g->transform().SetPositionAndRotation(centre, Quaternion::Euler(euler));
  g->AddComponent<BoxCollider>()->SetSize(size);
  return g;
}

void DriveGround() {
  StaticBox("Ground", {0.0f, -0.5f, 0.0f}, {}, {400.0f, 1.0f, 400.0f});
  StaticBox("Bank (north)", {0.0f, 2.0f, 198.0f}, {}, {400.0f, 4.0f, 4.0f});
  StaticBox("Bank (south)", {0.0f, 2.0f, -198.0f}, {}, {400.0f, 4.0f, 4.0f});
  StaticBox("Bank (east)", {198.0f, 2.0f, 0.0f}, {}, {4.0f, 4.0f, 400.0f});
  StaticBox("Bank (west)", {-198.0f, 2.0f, 0.0f}, {}, {4.0f, 4.0f, 400.0f});
  StaticBox("Wall", {25.0f, 1.0f, 20.0f}, {0.0f, 90.0f, 0.0f}, {12.0f, 2.0f, 1.0f});
  StaticBox("Ramp", {0.0f, 0.6f, 90.0f}, {-10.0f, 0.0f, 0.0f}, {6.0f, 0.4f, 10.0f});
  StaticBox("Ramp (1)", {-30.0f, 1.0f, 40.0f}, {-18.0f, 0.0f, 0.0f}, {5.0f, 0.4f, 8.0f});
  // Crates beside the circle, some of them close enough to stand in a column.
  for (int i = 0; i < 12; ++i) {
    const float a = static_cast<float>(i) * 0.5236f;
    GameObject* crate = StaticBox("Crate", {(kRadius + 8.0f) * std::sin(a), 0.5f, (kRadius + 8.0f) * std::cos(a)}, {},
                                  {1.0f, 1.0f, 1.0f});
    crate->AddComponent<Rigidbody>()->SetMass(40.0f);
  }
}

// The scene, recorded and replaying, built once for all three benchmarks.
struct Scene {
  Runtime runtime;
  VEXA_ReplayDirector* director = nullptr;
  VEXA_CarController* car = nullptr;
  int slot = -1;

  Scene() {
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    DriveGround();
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.useGravity = false;
    QuorvaneGames::VEXA_DemoCar::Register("BenchCar", options);
    car = QuorvaneGames::VEXA_DemoCar::Spawn("BenchCar", {0.0f, 0.5f, kRadius});
    QuorvaneGames::VEXA_SceneManager* manager = QuorvaneGames::VEXA_SceneManager::Instance();
    manager->activePlayerVehicle = Ref<VEXA_CarController>(car);
    GameObject* rig = GameObject::Create("Player Camera");
    GameObject::Create("Render Camera", &rig->transform())->AddComponent<Camera>();
    auto* camera = rig->AddComponent<QuorvaneGames::VEXA_Camera>();
    manager->activePlayerCamera = Ref<QuorvaneGames::VEXA_Camera>(camera);
    camera->SetTarget(car);
    GameObject* holder = GameObject::Create("Replay Director");
    holder->SetActive(false);
    director = holder->AddComponent<VEXA_ReplayDirector>();
    holder->SetActive(true);
    runtime.RunFrames(2);
    director->Refresh();

    // The recorded frames are written straight from the path: the car goes
    // clockwise round the circle, facing along it.
    QuorvaneGames::VEXA_ReplayBuffer& buffer = *director->Buffer();
    QuorvaneGames::VEXA_ReplayCapture& capture = *director->Capture();
    slot = capture.SlotOf(car);
    if (slot < 0) std::abort();
    Rigidbody& body = *car->Rigid();
    for (int i = 0; i < kFrames; ++i) {
      const float angle = kSpeed * kStep * static_cast<float>(i) / kRadius;
      const Vector3 at(kRadius * std::sin(angle), 0.5f, kRadius * std::cos(angle));
      const Vector3 along(std::cos(angle), 0.0f, -std::sin(angle));
      body.SetPosition(at);
      body.SetRotation(Quaternion::LookRotation(along, Vector3::up()));
      body.SetVelocity(along * kSpeed);
      const std::int64_t f = buffer.BeginFrame();
      capture.SampleEarly(f);
      capture.SampleLate(f);
    }
    // An impact in the middle of the window, on the car's right flank.
    QuorvaneGames::VEXA_ReplayEvent impact;
    impact.frame = buffer.NewestFrame() - kFrames / 2;
    impact.slot = slot;
    impact.localPoint = {0.9f, 0.5f, 0.0f};
    impact.localNormal = {1.0f, 0.0f, 0.0f};
    impact.localImpulse = {2.0f * QuorvaneGames::VEXA_ReplayPlayback::TIMELINE_IMPULSE, 0.0f, 0.0f};
    buffer.AddEvent(impact);
    if (director->StartReplay() != QuorvaneGames::VEXA_ReplayStartResult::Started) std::abort();
    director->Seek(static_cast<float>(kFrames / 2 - 25) * kStep);  // half a second before the impact
  }

  VEXA_ReplayCameraDirector& Cam() { return *director->CameraDirector(); }
};

Scene& TheScene() {
  static Scene* scene = new Scene();  // kept to the end: the runtime outlives every benchmark
  return *scene;
}

void BM_PlanSlot(benchmark::State& state) {
  Scene& scene = TheScene();
  VEXA_ReplayCameraDirector& cam = scene.Cam();
  for (auto _ : state) {
    cam.AllocatePlan();
    cam.PlanSlot(scene.slot);
  }
  state.counters["segments"] = cam.DebugTvPlannedSegments();
  state.counters["valid"] = cam.DebugTvSegmentCount();
  state.counters["candidates"] = cam.DebugTvCandidatesEvaluated;
  state.counters["sightlines"] = cam.DebugTvSightlinesTested;
}
BENCHMARK(BM_PlanSlot)->Unit(benchmark::kMillisecond);

void Tick(benchmark::State& state, Shot shot) {
  Scene& scene = TheScene();
  VEXA_ReplayCameraDirector& cam = scene.Cam();
  scene.director->SelectShot(shot);
  if (cam.ActiveShot() != shot) std::abort();
  std::uint64_t bytes = 0, ticks = 0;
  for (auto _ : state) {
    AllocationScope scope;
    cam.Tick(0.016f);
    bytes += scope.bytes();
    ++ticks;
  }
  bench::RequireZero(state, "bytes/tick", ticks > 0 ? static_cast<double>(bytes) / static_cast<double>(ticks) : 0.0);
}

void BM_TvTick(benchmark::State& state) { Tick(state, Shot::TV); }
BENCHMARK(BM_TvTick)->Unit(benchmark::kMicrosecond);

void BM_ImpactTick(benchmark::State& state) { Tick(state, Shot::Impact); }
BENCHMARK(BM_ImpactTick)->Unit(benchmark::kMicrosecond);

}  // namespace
