// The AI driver's step against the rest of the vehicle step: N AI demo cars
// on a flat ground whose navigation mesh is baked from the scene, each on its
// own closed square route, stepped at 0.02 s (one fixed step per frame), for
// 100 and 500 cars on all workers (second argument 0) and on one worker.
//
// "ai_us/veh" is the AI drivers' fixed update per car: destination, the
// agent's update from the car's position (a path query), the look-ahead,
// the speed planning and the control law. It is bracketed by two probes of
// the driver's priority, one made before the cars and one after them (ties
// run in creation order). "solver_us/veh" is the wheel solver stage per car,
// "physics_us/veh" the wheel solver plus the physics world's step, and
// "step_us/veh" the whole frame per car. "ai/solver" is the ratio of the
// first two. "ai_allocs/step" counts the main thread's heap allocations
// inside the bracket per step, "allocs/step" those of the whole frame.
// "advancing" is how many cars moved on to another waypoint while measured,
// "moving" how many drive faster than 10 km/h at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/vehicle/VEXA_CarController.h"
#include "demo/VEXA_DemoAICar.h"
#include "drivers/VEXA_AI.h"
#include "drivers/VEXA_AIWaypointsContainer.h"
#include "platform/app/allocation.h"
#include "platform/jobs/jobs.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"
#include "wheels/VEXA_WheelSolverWorld.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_AI;
using QuorvaneGames::VEXA_DemoAICar;

constexpr float kStep = 0.02f;
constexpr float kSlot = 36.0f;   // m between the centres of two routes
constexpr float kRoute = 24.0f;  // m, side of each square route
constexpr int kSettleSteps = 100;  // the corner buffers grow, the cars get going
constexpr int kMeasuredSteps = 200;

double g_aiUs = 0.0;
std::uint64_t g_aiAllocations = 0;

// Marks the start or the end of the AI drivers' pass.
class AIBracket : public Behaviour {
  PLATFORM_TYPE(AIBracket, Behaviour, "Bench.AIBracket", -11)

 public:
  AIBracket() = default;
  explicit AIBracket(bool opens) : opens_(opens) {}
  AIBracket(const AIBracket&) = default;

 protected:
  void FixedUpdate() override {
    static std::chrono::steady_clock::time_point start;
    static std::uint64_t allocations = 0;
    if (opens_) {
      allocations = AllocationCounter::ThreadCount();
      start = std::chrono::steady_clock::now();
      return;
    }
    g_aiUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    g_aiAllocations += AllocationCounter::ThreadCount() - allocations;
  }

 private:
  bool opens_ = false;
};

struct AIScene {
  explicit AIScene(int n) : runtime(std::make_unique<Runtime>()) {
    Time::SetFixedDeltaTime(kStep);
    Time::SetCaptureDeltaTime(kStep);
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    const float extent = static_cast<float>(side) * kSlot + 40.0f;
    auto* ground = GameObject::Create("Ground")->AddComponent<BoxCollider>();
    ground->SetSize({extent, 1.0f, extent});
    ground->SetCenter({0.0f, -0.5f, 0.0f});
    NavMeshSourceGeometry geometry;
    geometry.AddStaticColliders();
    NavMeshBuildSettings settings;
    settings.agentRadius = 1.0f;
    settings.cellSize = 1.0f;
    NavMesh::Bake(geometry, settings);

    VEXA_DemoAICar::Register();
    GameObject::Create("AI start")->AddComponent<AIBracket>(true);
    const float h = kRoute * 0.5f;
    for (int i = 0; i < n; ++i) {
      const float cx = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1)) * kSlot;
      const float cz = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1)) * kSlot;
      auto* route = VEXA_DemoAICar::CreateRoute(
          "Route", {{cx - h, 0.5f, cz - h}, {cx - h, 0.5f, cz + h}, {cx + h, 0.5f, cz + h}, {cx + h, 0.5f, cz - h}});
      auto* car = QuorvaneGames::VEXA_DemoCar::Spawn(VEXA_DemoAICar::TemplateName, {cx - h, 0.5f, cz - h - 6.0f});
      VEXA_AI* ai = VEXA_DemoAICar::AI(*car);
      ai->waypointsContainer = Ref<QuorvaneGames::VEXA_AIWaypointsContainer>(route);
      ai->waypointReachThreshold = 8.0f;
      drivers.push_back(ai);
    }
    GameObject::Create("AI end")->AddComponent<AIBracket>(false);
    runtime->RunFrames(kSettleSteps);
  }
  std::unique_ptr<Runtime> runtime;
  std::vector<VEXA_AI*> drivers;
};

// One scene at a time, left to the process's end (a runtime must not be torn
// down by static destructors after the host's own statics are gone).
AIScene* g_scene = nullptr;

void BM_AIStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  delete g_scene;
  g_scene = new AIScene(n);
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  const PhysicsWorld& world = PhysicsWorld::Current();
  std::vector<int> firstIndex;
  for (const VEXA_AI* ai : g_scene->drivers) firstIndex.push_back(ai->currentWaypointIndex);
  double step = 0.0, physics = 0.0, solver = 0.0;
  std::uint64_t allocations = 0;
  g_aiUs = 0.0;
  g_aiAllocations = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    g_scene->runtime->RunFrames(1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(us * 1e-6);
    step += us;
    solver += QuorvaneGames::VEXA_WheelSolverWorld::LastStepMilliseconds * 1000.0;
    physics += (QuorvaneGames::VEXA_WheelSolverWorld::LastStepMilliseconds + world.lastStepMilliseconds()) * 1000.0;
    allocations += AllocationCounter::LastFrameCount();
  }
  int advancing = 0, moving = 0;
  for (std::size_t i = 0; i < g_scene->drivers.size(); ++i) {
    VEXA_AI* ai = g_scene->drivers[i];
    if (ai->currentWaypointIndex != firstIndex[i]) ++advancing;
    if (ai->CarController()->absoluteSpeed() > 10.0f) ++moving;
  }
  const double steps = static_cast<double>(state.iterations());
  const double vehicleSteps = steps * n;
  state.counters["ai_us/veh"] = g_aiUs / vehicleSteps;
  state.counters["solver_us/veh"] = solver / vehicleSteps;
  state.counters["physics_us/veh"] = physics / vehicleSteps;
  state.counters["step_us/veh"] = step / vehicleSteps;
  state.counters["ai/solver"] = solver > 0.0 ? g_aiUs / solver : 0.0;
  state.counters["ai_allocs/step"] = static_cast<double>(g_aiAllocations) / steps;
  state.counters["allocs/step"] = static_cast<double>(allocations) / steps;
  state.counters["cars"] = n;
  state.counters["advancing"] = advancing;
  state.counters["moving"] = moving;
  state.counters["workers"] = Jobs::workerCount();
}

BENCHMARK(BM_AIStep)
    ->Args({100, 0})
    ->Args({500, 0})
    ->Args({100, 1})
    ->Iterations(kMeasuredSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
