// Traffic cars on a large closed lane network with no player: N cars, two to
// each closed square lane of eight waypoints (60 m a side, the lanes 80 m
// apart on a grid), stepped at 0.02 s with one fixed step per frame, for 100
// and 500 cars measured in one run.
//
// "car_step_us/car" is the cars' own physics-step work per car-step (the
// decisions, the drivetrain, the probe ray and the wheel requests), bracketed
// by two probes of the cars' priority made before and after the cars (ties
// run in creation order); "car_frame_us/car" their per-frame work per
// car-frame, bracketed the same way. "physics_us/car" is the physics world's
// step (host wheels and bodies) per car. "car/physics" is the ratio of the
// first to the third. "car_step_allocs/step" and "car_frame_allocs/step" count the
// main thread's heap allocations inside each bracket per step; both must be 0 once every car is
// driving (a run where it is not fails); "allocs/step" counts those of all
// threads in the whole frame, the host's own included (the physics world
// rebuilds the shape of each projector box a car resized, once per frame,
// before the cars' bracket opens). "moving" is how many cars drive faster than
// 10 km/h at the end, "passed" the waypoints they passed while measured.
//
// BM_TrafficLooks runs the same scenes with the main camera over the grid's
// middle and every car's detail level off (so each car does all of it): per
// frame it times the cars' looks (wheel models, lamps with a flare on each
// headlight, detail level, engine layers and horn) apart from the rest of the
// frame, each car's frame prefetch asked for ahead of its turn as the
// runtime's frame pass asks for it; "looks_us/car" is that per car-frame and "looks_allocs/frame" must be
// 0. A benchmark has no renderer, so it runs with no frame drawn
// (FrameDrawing::Never, said in its label): no camera draws a car, the
// picture-only part of the looks (placing the wheel models, writing the
// lamps' glasses, setting the flares) waits for a catch-up that never comes, and what is timed is what
// every car pays whether or not it is seen; "drawn" counts the cars a camera
// drew in the last frame (0).
//
// BM_TrafficSpawnerCheck is the spawner's check over a pool of 500 cars (100
// of each class, every one enabled once) on the demo city's lane network,
// with 12 of them active: "check_us" per check and "check_allocs/check",
// which must be 0.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/allocation_check.h"
#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficCar.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "apps/vexa-demo/city_traffic_lanes.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace {

using namespace platform;
using QuorvaneGames::MVT_CarController;

constexpr float kStep = 0.02f;
constexpr float kSquare = 60.0f;  // m, side of each closed lane
constexpr float kPitch = 80.0f;   // m between two lanes' corners
constexpr int kSettleSteps = 400;  // every car gets going and through its first shifts

// One pass's time and main-thread allocations, summed over the run.
struct TrafficPass {
  std::chrono::steady_clock::time_point start;
  std::uint64_t allocations = 0;
  double us = 0.0;
  std::uint64_t allocated = 0;
  void Open() {
    allocations = AllocationCounter::ThreadCount();
    start = std::chrono::steady_clock::now();
  }
  void Close() {
    us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    allocated += AllocationCounter::ThreadCount() - allocations;
  }
};

TrafficPass g_stepPass;
TrafficPass g_framePass;

// Opens (made before the cars) or closes (made after them) both passes.
class TrafficBracket : public Behaviour {
  PLATFORM_TYPE(TrafficBracket, Behaviour, "Bench.TrafficBracket", 0)

 public:
  TrafficBracket() = default;
  explicit TrafficBracket(bool closes) : closes_(closes) {}
  TrafficBracket(const TrafficBracket&) = default;

 protected:
  void FixedUpdate() override {
    if (closes_) {
      g_stepPass.Close();
    } else {
      // The world takes up the projector boxes the cars resized last frame
      // at the first query of the step; that is the host's work, done here
      // before the cars' bracket opens.
      Physics::SyncTransforms();
      g_stepPass.Open();
    }
  }
  void Update() override {
    if (closes_)
      g_framePass.Close();
    else
      g_framePass.Open();
  }

 private:
  bool closes_ = false;
};

struct TrafficScene {
  explicit TrafficScene(int n) : runtime(std::make_unique<Runtime>()) {
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    const int lanes = (n + 1) / 2;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(lanes))));
    const float extent = static_cast<float>(side) * kPitch + 60.0f;
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->SetSize({extent, 1.0f, extent});
    ground->SetCenter({extent * 0.5f - 40.0f, -0.5f, extent * 0.5f - 40.0f});
    const float h = kSquare * 0.5f;
    for (int l = 0; l < lanes; ++l) {
      const float x = static_cast<float>(l % side) * kPitch;
      const float z = static_cast<float>(l / side) * kPitch;
      QuorvaneGames::MVT_Lane* lane = QuorvaneGames::MVT::CreateNewLaneWithWaypoints(
          {{x, 0, z}, {x + h, 0, z}, {x + kSquare, 0, z}, {x + kSquare, 0, z + h}, {x + kSquare, 0, z + kSquare},
           {x + h, 0, z + kSquare}, {x, 0, z + kSquare}, {x, 0, z + h}},
          3.0f, 40.0f);
      QuorvaneGames::MVT::CloseCircuit(*lane);
    }
    QuorvaneGames::MVT_SceneManager::Instance();  // lists the lanes before the cars attach
    GameObject::Create("Traffic start")->AddComponent<TrafficBracket>(false);
    const auto& classes = QuorvaneGames::MVT_TrafficCar::Classes();
    for (int i = 0; i < n; ++i) {
      const int l = i / 2;
      const float x = static_cast<float>(l % side) * kPitch;
      const float z = static_cast<float>(l / side) * kPitch;
      // One car on the first side, one on the opposite side, each beside its lane.
      const bool first = i % 2 == 0;
      const Vector3 at = first ? Vector3(x + h - 4.0f, 0, z - 2.5f) : Vector3(x + h + 4.0f, 0, z + kSquare + 2.5f);
      const Quaternion heading = Quaternion::Euler(0, first ? 90.0f : 270.0f, 0);
      cars.push_back(QuorvaneGames::MVT_TrafficCar::Build(classes[static_cast<std::size_t>(i) % 3], at, heading, true));
    }
    GameObject::Create("Traffic end")->AddComponent<TrafficBracket>(true);
    runtime->RunFrames(kSettleSteps);
  }
  std::unique_ptr<Runtime> runtime;
  std::vector<MVT_CarController*> cars;
};

// One scene at a time, left to the process's end (a runtime must not be torn
// down by static destructors after the host's own statics are gone).
TrafficScene* g_trafficScene = nullptr;

void BM_TrafficStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  delete g_trafficScene;
  g_trafficScene = new TrafficScene(n);
  const PhysicsWorld& world = PhysicsWorld::Current();
  std::vector<const QuorvaneGames::MVT_Waypoint*> lastPast;
  for (const MVT_CarController* car : g_trafficScene->cars) lastPast.push_back(car->pastWaypoint.get());
  g_stepPass = {};
  g_framePass = {};
  double physics = 0.0;
  std::uint64_t allocations = 0;
  long long passed = 0;
  for (auto _ : state) {
    const std::uint64_t allocated = AllocationCounter::ProcessCount();
    const auto start = std::chrono::steady_clock::now();
    g_trafficScene->runtime->RunFrames(1);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    allocations += AllocationCounter::ProcessCount() - allocated;
    physics += world.lastStepMilliseconds() * 1000.0;
    state.PauseTiming();
    for (std::size_t i = 0; i < g_trafficScene->cars.size(); ++i) {
      const QuorvaneGames::MVT_Waypoint* past = g_trafficScene->cars[i]->pastWaypoint.get();
      if (past != lastPast[i]) ++passed;
      lastPast[i] = past;
    }
    state.ResumeTiming();
  }
  int moving = 0;
  for (const MVT_CarController* car : g_trafficScene->cars)
    if (car->currentSpeed > 10.0f) ++moving;
  const double steps = static_cast<double>(state.iterations());
  const double carSteps = steps * n;
  state.counters["car_step_us/car"] = g_stepPass.us / carSteps;
  state.counters["car_frame_us/car"] = g_framePass.us / carSteps;
  state.counters["physics_us/car"] = physics / carSteps;
  state.counters["car/physics"] = physics > 0.0 ? g_stepPass.us / physics : 0.0;
  state.counters["cars"] = n;
  state.counters["moving"] = moving;
  state.counters["passed"] = static_cast<double>(passed);
  state.counters["allocs/step"] = static_cast<double>(allocations) / steps;
  if (bench::RequireZero(state, "car_step_allocs/step", static_cast<double>(g_stepPass.allocated) / steps))
    bench::RequireZero(state, "car_frame_allocs/step", static_cast<double>(g_framePass.allocated) / steps);
}

void BM_TrafficLooks(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  delete g_trafficScene;
  g_trafficScene = new TrafficScene(n);
  float extent = 0.0f;
  for (const MVT_CarController* car : g_trafficScene->cars)
    extent = std::max(extent, std::max(car->transform().position().x, car->transform().position().z));
  GameObject* eye = GameObject::Create("Camera");
  eye->SetTag("MainCamera");
  eye->AddComponent<Camera>();
  eye->transform().SetPosition({extent * 0.5f, 30.0f, extent * 0.5f});
  for (MVT_CarController* car : g_trafficScene->cars) {
    car->optimization = false;
    for (const MVT_CarController::Lights& lamp : car->lights)
      if (lamp.lightType == MVT_CarController::LightType::Headlight)
        lamp.light->gameObject().AddComponent<LensFlareComponent>();
    car->isNight = true;
  }
  Visibility::SetFrameDrawing(FrameDrawing::Never);
  state.SetLabel("drawing: never");
  g_trafficScene->runtime->RunFrames(2);  // the flares found, the glasses' copies made
  double us = 0.0;
  std::uint64_t allocated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_trafficScene->runtime->RunFrames(1);
    state.ResumeTiming();
    const std::uint64_t before = AllocationCounter::ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    // Each car asks for what its frame reads ahead of its turn, at the
    // distances the runtime's frame pass uses.
    const std::vector<MVT_CarController*>& cars = g_trafficScene->cars;
    for (std::size_t i = 0; i < cars.size(); ++i) {
      for (int stage = 0; stage < TypeInfo::kPrefetchStages; ++stage)
        if (const std::size_t at = i + Runtime::PrefetchDistance(stage); at < cars.size())
          cars[at]->PrefetchAhead(TypeInfo::kUpdateHook, stage);
      MVT_CarController* car = cars[i];
      car->WheelAlign();
      car->Lamps();
      car->Optimization();
      car->Sounds();
    }
    const double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    allocated += AllocationCounter::ThreadCount() - before;
    us += took;
    state.SetIterationTime(took * 1e-6);
  }
  const double frames = static_cast<double>(state.iterations());
  int drawn = 0;
  for (MVT_CarController* car : g_trafficScene->cars) drawn += car->Drawn() ? 1 : 0;
  state.counters["looks_us/car"] = us / (frames * n);
  state.counters["cars"] = n;
  state.counters["drawn"] = drawn;
  bench::RequireZero(state, "looks_allocs/frame", static_cast<double>(allocated) / frames);
}

// The spawner's pool on the city's lanes, left to the process's end like the scenes above.
struct SpawnerScene {
  SpawnerScene() : runtime(std::make_unique<Runtime>()) {
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->SetSize({2000.0f, 1.0f, 2000.0f});
    ground->SetCenter({0.0f, -0.5f, 0.0f});
    demo_app::BuildCityTrafficLanes(QuorvaneGames::LindmoorCity::Default());
    QuorvaneGames::MVT_SceneManager::Instance();
    GameObject* holder = GameObject::Create("Spawner");
    holder->SetActive(false);
    spawner = holder->AddComponent<QuorvaneGames::MVT_TrafficSpawner>();
    spawner->followType = QuorvaneGames::MVT_TrafficSpawner::FollowType::Off;
    spawner->ignoreCloseRadiusOnEnable = false;
    spawner->maximumActiveVehicles = 12;
    spawner->radius = 250.0f;
    for (const auto& carClass : QuorvaneGames::MVT_TrafficCar::Classes()) {
      MVT_CarController* model = QuorvaneGames::MVT_TrafficCar::Build(carClass, {0, 0, -900}, Quaternion::identity(), false);
      spawner->trafficVehicles.push_back({Ref<MVT_CarController>(model), 100});
    }
    holder->SetActive(true);
    for (const auto& car : spawner->spawnedTrafficVehicles) {
      car->gameObject().SetActive(true);
      car->gameObject().SetActive(false);
    }
    runtime->RunFrames(1);
    spawner->SetEnabled(false);  // its own repeating check stays out of the figures
    for (int i = 0; i < 12; ++i) spawner->spawnedTrafficVehicles[static_cast<std::size_t>(i)]->gameObject().SetActive(true);
    spawner->SetEnabled(true);
  }
  std::unique_ptr<Runtime> runtime;
  QuorvaneGames::MVT_TrafficSpawner* spawner = nullptr;
};

SpawnerScene* g_spawnerScene = nullptr;

void BM_TrafficSpawnerCheck(benchmark::State& state) {
  delete g_trafficScene;
  g_trafficScene = nullptr;
  if (g_spawnerScene == nullptr) g_spawnerScene = new SpawnerScene();
  QuorvaneGames::MVT_TrafficSpawner& spawner = *g_spawnerScene->spawner;
  spawner.Check();  // the candidate list takes its size
  std::uint64_t allocated = 0;
  double us = 0.0;
  for (auto _ : state) {
    const std::uint64_t before = AllocationCounter::ThreadCount();
    const auto start = std::chrono::steady_clock::now();
    spawner.Check();
    const double took = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    allocated += AllocationCounter::ThreadCount() - before;
    us += took;
    state.SetIterationTime(took * 1e-6);
  }
  const double checks = static_cast<double>(state.iterations());
  state.counters["check_us"] = us / checks;
  state.counters["pool"] = static_cast<double>(spawner.spawnedTrafficVehicles.size());
  state.counters["candidates"] = static_cast<double>(spawner.waypointsInRadius.size());
  bench::RequireZero(state, "check_allocs/check", static_cast<double>(allocated) / checks);
}

}  // namespace

BENCHMARK(BM_TrafficLooks)->Arg(100)->Arg(500)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficSpawnerCheck)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrafficStep)->Arg(100)->Arg(500)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
