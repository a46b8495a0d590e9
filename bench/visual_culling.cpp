// What a camera costs: 100 of the Drive scene's dressed cars (the demo's own
// template: body, lamps, exhausts, sound, damage, jointed hood, calipers and
// driver, tyre deformation, wheel blur, level of detail, dashboard) scattered
// over a 2 km square of flat ground, each driving its own scripted throttle
// and weave, with the Drive scene's player camera rig following car 0 (its
// audio listener rides on it). One fixed step per frame at 0.02 s.
//
// lod:1 leaves each car's level of detail as the template has it: it goes by
// the distance to the main camera, so with a camera the far cars drop their
// wheel poses, blur, particles and (from level 2) sound, and without one
// every car stays at full detail. lod:0 holds every car at full detail
// (forceToFirstLevel), so the two runs differ by the camera alone.
//
// BM_DressedStep/camera:0 keeps the rig and its listener but switches the
// camera off before the first frame, so nothing is drawn; camera:1 leaves it
// on. "step_us/veh" is the whole frame per vehicle (every module, the wheel
// solver, the physics world, the frame and late passes, the sound), timed
// frame by frame; "camera/none" is the camera run's figure over the run
// without a camera just before it, for the same arguments; on one worker
// "cpu_us/veh" and "cpu camera/none" are the same from the main thread's CPU
// time, which a busy machine disturbs less. "drawn" is the
// mean number of cars a camera draws (VEXA_VehicleView: their picture-only
// work runs, the others' waits), "allocs/step" the main thread's heap
// allocations per frame.
// Workers: 1, and all (second argument 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <utility>
#include <memory>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "core/scene/VEXA_SceneManager.h"
#include "core/vehicle/VEXA_CarController.h"
#include "demo/VEXA_DemoCar.h"
#include "drivers/input/VEXA_Input.h"
#include "effects/VEXA_Lod.h"
#include "drivers/input/VEXA_Inputs.h"
#include "platform/app/allocation.h"
#include "platform/jobs/jobs.h"
#include "platform/math/random.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/render/camera.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_DemoCar;
using QuorvaneGames::VEXA_Inputs;

constexpr int kCars = 100;
constexpr float kSpread = 2000.0f;  // m, the side of the square the cars start in
constexpr float kStep = 0.02f;
constexpr int kSettleFrames = 50;
constexpr int kMeasuredFrames = 200;

// Writes every car's driver record before the vehicles' own step: throttle
// that swells and eases and a weave, each car on its own phase, so wheels
// roll, load shifts and the tyres flex.
class ScriptedDrivers : public Behaviour {
  PLATFORM_TYPE(ScriptedDrivers, Behaviour, "Bench.ScriptedDrivers", -100)
 public:
  std::vector<std::shared_ptr<VEXA_Inputs>> records;
  std::vector<float> phases;
  int step = 0;
  void FixedUpdate() override {
    const float t = static_cast<float>(step++) * kStep;
    for (std::size_t i = 0; i < records.size(); ++i) {
      VEXA_Inputs& in = *records[i];
      in.throttleInput = 0.55f + 0.35f * std::sin(0.7f * t + phases[i]);
      in.steerInput = 0.5f * std::sin(0.4f * t + 2.0f * phases[i]);
    }
  }
};

struct DressedScene {
  DressedScene(bool camera, bool levelOfDetail) {
    runtime = std::make_unique<Runtime>();
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    GameObject* ground = GameObject::Create("Ground");
    auto* box = ground->AddComponent<BoxCollider>();
    box->SetSize({kSpread + 600.0f, 1.0f, kSpread + 600.0f});
    box->SetCenter({0.0f, -0.5f, 0.0f});
    GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
    demo_app::RegisterDriveCar(content);
    auto* drivers = GameObject::Create("Drivers")->AddComponent<ScriptedDrivers>();
    RandomSource random(68);
    for (int i = 0; i < kCars; ++i) {
      // Car 0 at the middle heading north; the rest anywhere in the square, any heading.
      const Vector3 at = i == 0 ? Vector3(0.0f, 0.5f, 0.0f)
                                : Vector3(random.Range(-0.5f, 0.5f) * kSpread, 0.5f, random.Range(-0.5f, 0.5f) * kSpread);
      const float heading = i == 0 ? 0.0f : random.Range(0.0f, 360.0f);
      VEXA_CarController* car = VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, at, Quaternion::Euler(0.0f, heading, 0.0f));
      if (!levelOfDetail) car->GetComponentInChildren<QuorvaneGames::VEXA_Lod>(true)->forceToFirstLevel = true;
      auto record = std::make_shared<VEXA_Inputs>();
      car->Inputs()->OverrideInputs(record);
      drivers->records.push_back(record);
      drivers->phases.push_back(random.Range(0.0f, 6.2832f));
      cars.push_back(car);
    }
    demo_app::AddPlayerCamera();
    if (!camera)
      for (Camera* c : std::vector<Camera*>(Camera::allCameras())) c->SetEnabled(false);
    runtime->RunFrames(kSettleFrames);
  }
  // Cars a camera draws this frame, as their picture-only work found (the
  // answer of the frame just run: asking again does not work it out anew).
  int CarsDrawn() const {
    int drawn = 0;
    for (VEXA_CarController* car : cars) drawn += car->View().Drawn(*car) ? 1 : 0;
    return drawn;
  }
  demo_app::DemoContent content;
  std::unique_ptr<Runtime> runtime;
  std::vector<VEXA_CarController*> cars;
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

void BM_DressedStep(benchmark::State& state) {
  const bool camera = state.range(0) != 0;
  auto scene = std::make_unique<DressedScene>(camera, state.range(2) != 0);
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));  // after the runtime: making one resets it
  double step = 0.0;
  double cpu = 0.0;
  double drawn = 0.0;
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const double cpuStart = ThreadCpuMicroseconds();
    const auto start = std::chrono::steady_clock::now();
    scene->runtime->RunFrames(1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    cpu += ThreadCpuMicroseconds() - cpuStart;
    state.SetIterationTime(us * 1e-6);
    step += us;
    allocations += AllocationCounter::LastFrameCount();
    drawn += scene->CarsDrawn();
  }
  const double frames = static_cast<double>(state.iterations());
  const double perVehicle = step / (frames * kCars);
  state.counters["step_us/veh"] = perVehicle;
  state.counters["drawn"] = drawn / frames;
  state.counters["cameras"] = Camera::allCamerasCount();
  state.counters["allocs/step"] = static_cast<double>(allocations) / frames;
  state.counters["workers"] = Jobs::workerCount();
  const std::pair<int, int> key(static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  const bool oneWorker = Jobs::workerCount() == 1;
  const double cpuPerVehicle = cpu / (frames * kCars);
  if (oneWorker) state.counters["cpu_us/veh"] = cpuPerVehicle;
  if (!camera) {
    g_noCameraUs[key] = perVehicle;
    g_noCameraCpuUs[key] = cpuPerVehicle;
  } else if (const auto none = g_noCameraUs.find(key); none != g_noCameraUs.end()) {
    state.counters["camera/none"] = perVehicle / none->second;
    if (oneWorker) state.counters["cpu camera/none"] = cpuPerVehicle / g_noCameraCpuUs[key];
  }
  scene.reset();
  Jobs::SetWorkerCount(0);
}

BENCHMARK(BM_DressedStep)
    ->ArgNames({"camera", "workers", "lod"})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Iterations(kMeasuredFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
