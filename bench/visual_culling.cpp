// What a camera costs: 100 of the Drive scene's dressed cars (the demo's own
// template: body, lamps, exhausts, sound, damage, jointed hood, calipers and
// driver, tyre deformation, wheel blur, level of detail, dashboard) driving
// over a 2 km square of flat ground, the scripted fleet of
// apps/vexa-demo/drive_fleet.h: each laps a circle of its own on a throttle,
// handbrake, coast and brake cycle, and the Drive scene's player camera rig
// follows car 0 (its audio listener rides on it). One fixed step per frame at
// 0.02 s; the cars drive for 1 s before the measured frames.
//
// lod:1 leaves each car's level of detail as the template has it: it goes by
// the distance to the main camera, so with a camera the far cars drop their
// wheel poses, blur, particles and (from level 2) sound, and without one
// every car stays at full detail. lod:0 holds every car at full detail
// (forceToFirstLevel), so the two runs differ by the camera alone.
//
// camera:0 keeps the rig and its listener but switches the render camera off
// before the first frame, so nothing is drawn; camera:1 leaves it on.
// "step_us/veh" is the whole frame per vehicle (every module, the wheel
// solver, the physics world, the frame and late passes, the sound), timed
// frame by frame; "camera/none" is the camera run's figure over the run
// without a camera just before it, for the same arguments; on one worker
// "cpu_us/veh" and "cpu camera/none" are the same from the main thread's CPU
// time, which a busy machine disturbs less. "drawn" is the mean number of
// cars a camera draws (VEXA_VehicleView: their picture-only work runs, the
// others' waits), "allocs/step" the heap allocations of all threads per
// frame, which must be 0.
// Workers: 1, and all (second argument 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <utility>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_fleet.h"
#include "bench/allocation_check.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_CarController;

constexpr int kCullingCars = 100;
constexpr float kCullingSpread = 2000.0f;  // m, the side of the square the fleet fills
constexpr float kCullingStep = 0.02f;
constexpr int kCullingWarmupFrames = 50;
constexpr int kCullingMeasuredFrames = 200;

struct CullingScene {
  CullingScene(bool camera, bool levelOfDetail, int workers) : runtime(std::make_unique<Runtime>()) {
    Jobs::SetWorkerCount(workers);  // after the runtime: making one resets it
    Time::SetFixedDeltaTime(kCullingStep);
    Time::SetCaptureDeltaTime(kCullingStep);
    auto* box = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    box->SetSize({kCullingSpread + 600.0f, 1.0f, kCullingSpread + 600.0f});
    box->SetCenter({0.0f, -0.5f, 0.0f});
    demo_app::FleetOptions options;
    options.cars = kCullingCars;
    options.spread = kCullingSpread;
    options.camera = camera;
    fleet = demo_app::SpawnFleet(content, options);
    Time::SetFixedDeltaTime(kCullingStep);  // whatever the scene settings asked for
    if (!levelOfDetail)
      for (VEXA_CarController* car : fleet.cars)
        if (auto* lod = car->GetComponentInChildren<QuorvaneGames::VEXA_Lod>(true)) lod->forceToFirstLevel = true;
    runtime->RunFrames(kCullingWarmupFrames);
  }
  // Cars a camera draws this frame, as their picture-only work found (the
  // answer of the frame just run: asking again does not work it out anew).
  int CarsDrawn() const {
    int drawn = 0;
    for (VEXA_CarController* car : fleet.cars) drawn += car->View().Drawn(*car) ? 1 : 0;
    return drawn;
  }
  std::unique_ptr<Runtime> runtime;
  demo_app::DemoContent content;  // freed before the runtime, as in the demo
  demo_app::Fleet fleet;
};

// The whole-step figures of the runs without a camera, by workers and
// level-of-detail arguments: wall time, and the main thread's CPU time.
std::map<std::pair<int, int>, double> g_noCameraUs;
std::map<std::pair<int, int>, double> g_noCameraCpuUs;

// The calling thread's CPU time, µs: on one worker the whole step runs on
// it, and unlike wall time it leaves out the time other programs on a busy
// machine take the core away.
double ThreadCpuMicroseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

void BM_CameraStep(benchmark::State& state) {
  const bool camera = state.range(0) != 0;
  auto scene = std::make_unique<CullingScene>(camera, state.range(2) != 0, static_cast<int>(state.range(1)));
  double step = 0.0;
  double cpu = 0.0;
  double drawn = 0.0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t allocated = AllocationCounter::ProcessCount();
    const double cpuStart = ThreadCpuMicroseconds();
    const auto start = std::chrono::steady_clock::now();
    scene->runtime->RunFrames(1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    cpu += ThreadCpuMicroseconds() - cpuStart;
    allocations += AllocationCounter::ProcessCount() - allocated;
    state.SetIterationTime(us * 1e-6);
    step += us;
    drawn += scene->CarsDrawn();
  }
  const double frames = static_cast<double>(state.iterations());
  const double perVehicle = step / (frames * kCullingCars);
  state.counters["step_us/veh"] = perVehicle;
  state.counters["drawn"] = drawn / frames;
  state.counters["cameras"] = Camera::allCamerasCount();
  state.counters["workers"] = Jobs::workerCount();
  const std::pair<int, int> key(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const bool oneWorker = Jobs::workerCount() == 1;
  const double cpuPerVehicle = cpu / (frames * kCullingCars);
  if (oneWorker) state.counters["cpu_us/veh"] = cpuPerVehicle;
  if (!camera) {
    g_noCameraUs[key] = perVehicle;
    g_noCameraCpuUs[key] = cpuPerVehicle;
  } else if (const auto none = g_noCameraUs.find(key); none != g_noCameraUs.end()) {
    state.counters["camera/none"] = perVehicle / none->second;
    if (oneWorker) state.counters["cpu camera/none"] = cpuPerVehicle / g_noCameraCpuUs[key];
  }
  bench::RequireZero(state, "allocs/step", static_cast<double>(allocations) / frames);
  scene.reset();
}

BENCHMARK(BM_CameraStep)
    ->ArgNames({"camera", "workers", "lod"})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Iterations(kCullingMeasuredFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
