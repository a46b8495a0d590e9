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
// inside the bracket per step, "allocs/step" those of all threads in the
// whole frame; both must be 0 once the cars have settled, and a run where
// either is not fails.
// "advancing" is how many cars moved on to another waypoint while measured,
// "moving" how many drive faster than 10 km/h at the end. The cars are the
// AI demo car without its sound.
//
// BM_AIAvoidanceStep runs the same cars with their obstacle avoidance on and
// crates lining both sides of every route, about 10 of them within each car's
// detection radius. "avoid_us/veh" is the avoidance modules' fixed update
// per car-step, averaged over their update cadence (one update every tenth
// step), bracketed like the drivers' pass at the avoidance's priority;
// "rays/update" the rays one update casts on average; "avoid_allocs/step"
// the main thread's allocations inside that bracket per step (must be 0);
// "avoid/solver" the avoidance cost over the wheel solver's per-vehicle step.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoAICar.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/VEXA_AIDynamicObstacleAvoidance.h"
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"
#include "bench/allocation_check.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/wheels/VEXA_WheelSolverWorld.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_AI;
using QuorvaneGames::VEXA_DemoAICar;

constexpr float kStep = 0.02f;
constexpr float kSlot = 36.0f;   // m between the centres of two routes
constexpr float kRoute = 24.0f;  // m, side of each square route
constexpr int kSettleSteps = 100;  // the corner buffers grow, the cars get going
constexpr int kMeasuredSteps = 200;

constexpr int kObstacleLayer = 12;
constexpr float kCrateOffset = 3.5f;   // m from the route's line to a crate's centre
constexpr float kCrateSpacing = 3.0f;  // m between two crates along a leg
constexpr int kCornerGap = 2;          // crate places left free at each end of a leg

double g_aiUs = 0.0;
std::uint64_t g_aiAllocations = 0;
double g_avoidUs = 0.0;
std::uint64_t g_avoidAllocations = 0;

// Opens or closes a time and allocation count around one pass.
struct PassClock {
  std::chrono::steady_clock::time_point start;
  std::uint64_t allocations = 0;
  void Open() {
    allocations = AllocationCounter::ThreadCount();
    start = std::chrono::steady_clock::now();
  }
  void Close(double& us, std::uint64_t& allocated) const {
    us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    allocated += AllocationCounter::ThreadCount() - allocations;
  }
};

PassClock g_aiClock;
PassClock g_avoidClock;

// Opens (or closes) the count of one pass: made before (or after) the cars,
// at the priority of the modules it brackets (ties run in creation order).
class PassBracket : public Behaviour {
  PLATFORM_TYPE(PassBracket, Behaviour, "Bench.PassBracket", 0)

 public:
  PassBracket() = default;
  PassBracket(PassClock* clock, double* us, std::uint64_t* allocated) : clock_(clock), us_(us), allocated_(allocated) {}
  PassBracket(const PassBracket&) = default;

 protected:
  void FixedUpdate() override {
    if (us_ == nullptr)
      clock_->Open();
    else
      clock_->Close(*us_, *allocated_);
  }

 private:
  PassClock* clock_ = nullptr;
  double* us_ = nullptr;  // none: this one opens
  std::uint64_t* allocated_ = nullptr;
};

class AIBracket : public PassBracket {
  PLATFORM_TYPE(AIBracket, PassBracket, "Bench.AIBracket", -11)
 public:
  using PassBracket::PassBracket;
};

class AvoidanceBracket : public PassBracket {
  PLATFORM_TYPE(AvoidanceBracket, PassBracket, "Bench.AvoidanceBracket", -12)
 public:
  using PassBracket::PassBracket;
};

// Crates on both sides of the leg from a to b, on the obstacle layer, none
// near the corners (where the car cuts across).
void LineWithCrates(Vector3 a, Vector3 b) {
  const Vector3 along = (b - a).normalized();
  const Vector3 side(along.z, 0.0f, -along.x);
  const int count = static_cast<int>(Vector3::Distance(a, b) / kCrateSpacing);
  for (int i = kCornerGap; i <= count - kCornerGap; ++i)
    for (float sign : {-1.0f, 1.0f}) {
      GameObject* crate = GameObject::Create("Crate");
      crate->SetLayer(kObstacleLayer);
      crate->transform().SetPosition(a + along * (static_cast<float>(i) * kCrateSpacing) + side * (sign * kCrateOffset) +
                                     Vector3(0.0f, 0.5f, 0.0f));
      crate->AddComponent<BoxCollider>();
    }
}

struct AIScene {
  AIScene(int n, bool avoid) : runtime(std::make_unique<Runtime>()) {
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

    // The cars carry no sound: nobody listens, and a hundred cars' sources
    // already pass what the mixer plays. The avoidance looks at the crates'
    // layer in both benchmarks: without crates it finds nothing there, and no
    // car warns that it looks at no layer.
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.audio = false;
    VEXA_DemoAICar::Register(VEXA_DemoAICar::TemplateName, options, [](GameObject& root) {
      root.GetComponentInChildren<QuorvaneGames::VEXA_AIDynamicObstacleAvoidance>(true)->dynamicObstacleLayers =
          LayerMask(std::int32_t{1} << kObstacleLayer);
    });
    GameObject::Create("AI start")->AddComponent<AIBracket>(&g_aiClock, nullptr, nullptr);
    GameObject::Create("Avoidance start")->AddComponent<AvoidanceBracket>(&g_avoidClock, nullptr, nullptr);
    const float h = kRoute * 0.5f;
    for (int i = 0; i < n; ++i) {
      const float cx = (static_cast<float>(i % side) - 0.5f * static_cast<float>(side - 1)) * kSlot;
      const float cz = (static_cast<float>(i / side) - 0.5f * static_cast<float>(side - 1)) * kSlot;
      const std::vector<Vector3> corners = {
          {cx - h, 0.5f, cz - h}, {cx - h, 0.5f, cz + h}, {cx + h, 0.5f, cz + h}, {cx + h, 0.5f, cz - h}};
      auto* route = VEXA_DemoAICar::CreateRoute("Route", corners);
      if (avoid)
        for (std::size_t c = 0; c < corners.size(); ++c) LineWithCrates(corners[c], corners[(c + 1) % corners.size()]);
      auto* car = QuorvaneGames::VEXA_DemoCar::Spawn(VEXA_DemoAICar::TemplateName, {cx - h, 0.5f, cz - h - 6.0f});
      VEXA_AI* ai = VEXA_DemoAICar::AI(*car);
      ai->waypointsContainer = Ref<QuorvaneGames::VEXA_AIWaypointsContainer>(route);
      ai->waypointReachThreshold = 8.0f;
      drivers.push_back(ai);
      avoidances.push_back(car->GetComponentInChildren<QuorvaneGames::VEXA_AIDynamicObstacleAvoidance>(true));
    }
    GameObject::Create("AI end")->AddComponent<AIBracket>(&g_aiClock, &g_aiUs, &g_aiAllocations);
    GameObject::Create("Avoidance end")->AddComponent<AvoidanceBracket>(&g_avoidClock, &g_avoidUs, &g_avoidAllocations);
    runtime->RunFrames(kSettleSteps);
  }
  std::unique_ptr<Runtime> runtime;
  std::vector<VEXA_AI*> drivers;
  std::vector<QuorvaneGames::VEXA_AIDynamicObstacleAvoidance*> avoidances;
};

// One scene at a time, left to the process's end (a runtime must not be torn
// down by static destructors after the host's own statics are gone).
AIScene* g_scene = nullptr;

void BM_AIStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  delete g_scene;
  g_scene = new AIScene(n, false);
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  const PhysicsWorld& world = PhysicsWorld::Current();
  std::vector<int> firstIndex;
  for (const VEXA_AI* ai : g_scene->drivers) firstIndex.push_back(ai->currentWaypointIndex);
  double step = 0.0, physics = 0.0, solver = 0.0;
  std::uint64_t allocations = 0;
  g_aiUs = 0.0;
  g_aiAllocations = 0;
  for (auto _ : state) {
    const std::uint64_t allocated = AllocationCounter::ProcessCount();
    const auto start = std::chrono::steady_clock::now();
    g_scene->runtime->RunFrames(1);
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    allocations += AllocationCounter::ProcessCount() - allocated;
    state.SetIterationTime(us * 1e-6);
    step += us;
    solver += QuorvaneGames::VEXA_WheelSolverWorld::LastStepMilliseconds * 1000.0;
    physics += (QuorvaneGames::VEXA_WheelSolverWorld::LastStepMilliseconds + world.lastStepMilliseconds()) * 1000.0;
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
  state.counters["cars"] = n;
  state.counters["advancing"] = advancing;
  state.counters["moving"] = moving;
  state.counters["workers"] = Jobs::workerCount();
  if (bench::RequireZero(state, "ai_allocs/step", static_cast<double>(g_aiAllocations) / steps))
    bench::RequireZero(state, "allocs/step", static_cast<double>(allocations) / steps);
}

void BM_AIAvoidanceStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  delete g_scene;
  g_scene = new AIScene(n, true);
  Jobs::SetWorkerCount(static_cast<int>(state.range(1)));
  double solver = 0.0;
  double rays = 0.0, updates = 0.0, obstacles = 0.0;
  g_avoidUs = 0.0;
  g_avoidAllocations = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    g_scene->runtime->RunFrames(1);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    solver += QuorvaneGames::VEXA_WheelSolverWorld::LastStepMilliseconds * 1000.0;
    for (const auto* avoidance : g_scene->avoidances)
      if (avoidance->updateTimer == 0.0f) {  // updated in this step
        rays += avoidance->raysCast;
        obstacles += static_cast<double>(avoidance->possibleObstacles.size());
        updates += 1.0;
      }
  }
  // Obstacles within each car's detection radius at the end (its own colliders
  // are on another layer).
  double inRange = 0.0;
  int moving = 0;
  for (auto* avoidance : g_scene->avoidances) {
    inRange += static_cast<double>(Physics::OverlapSphere(avoidance->CarController()->transform().position(),
                                                          avoidance->detectionRadius,
                                                          avoidance->dynamicObstacleLayers.value)
                                       .size());
  }
  for (VEXA_AI* ai : g_scene->drivers)
    if (ai->CarController()->absoluteSpeed() > 10.0f) ++moving;
  const double steps = static_cast<double>(state.iterations());
  const double vehicleSteps = steps * n;
  state.counters["in_range"] = inRange / n;
  state.counters["moving"] = moving;
  state.counters["avoid_us/veh"] = g_avoidUs / vehicleSteps;
  state.counters["solver_us/veh"] = solver / vehicleSteps;
  state.counters["avoid/solver"] = solver > 0.0 ? g_avoidUs / solver : 0.0;
  state.counters["rays/update"] = updates > 0.0 ? rays / updates : 0.0;
  state.counters["listed/update"] = updates > 0.0 ? obstacles / updates : 0.0;
  state.counters["cars"] = n;
  state.counters["workers"] = Jobs::workerCount();
  bench::RequireZero(state, "avoid_allocs/step", static_cast<double>(g_avoidAllocations) / steps);
}

BENCHMARK(BM_AIAvoidanceStep)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Iterations(kMeasuredSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AIStep)
    ->Args({100, 0})
    ->Args({500, 0})
    ->Args({100, 1})
    ->Iterations(kMeasuredSteps)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
