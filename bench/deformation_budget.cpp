// The deformation budget on floating demo cars whose soft-body islands are
// kept awake by a crash every 20 steps.
//
// BM_BudgetRecompute: one recompute with 32 registered solvers of awake
// islands; "bytes_per_recompute" is what it allocated.
// BM_BudgetPileup: a 16-car pile-up, car 0 the player. Each step moves the
// physics time on and steps every solver (the first recomputes); the summed solve time of the 15
// other cars is compared with 1.25 x EffectiveBudgetMs once the cost model
// has had 100 steps of samples. "p95_other_ms" is the 95th percentile of that
// sum, "within_share" the share of steps at or under the limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_DeformationBudget;
using QuorvaneGames::VEXA_DeformationSolver;

// Calls a solver's physics step directly.
struct StepAccess : VEXA_DeformationSolver {
  static void Step(VEXA_DeformationSolver& solver) { (solver.*(&StepAccess::FixedUpdate))(); }
};

constexpr int kVariants = 4;
std::string VariantName(int variant) { return "BudgetBenchCar" + std::to_string(variant); }

struct SoftCars {
  std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>();
  std::vector<std::unique_ptr<platform::Mesh>> plates;
  std::vector<VEXA_CarController*> cars;
  std::vector<VEXA_DeformationSolver*> solvers;
  int steps = 0;

  // `withPlayer`: a scene manager whose player is car 0, made before the
  // cars so that the budget's first search finds it.
  SoftCars(int count, bool withPlayer) {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    if (QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_Settings::Instance()) {
      settings->deformationBuildBudget = 0;
      settings->deformationBudgetEnabled = true;
      settings->verboseLog = false;
    }
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.useGravity = false;
    options.audio = false;
    options.lamps = false;
    // Four variants, each with a bonnet plate of its own resolution, so that
    // the cars' awake particle counts differ and the cost fit sees a spread.
    for (int variant = 0; variant < kVariants; ++variant) {
      plates.push_back(platform::ProceduralMesh::Plane({1.2f, 1.2f}, 6 + 6 * variant));
      platform::Mesh* plate = plates.back().get();
      QuorvaneGames::VEXA_DemoCar::Register(VariantName(variant), options, [options, plate](platform::GameObject& root) {
        QuorvaneGames::VEXA_DemoCarBody::AddBody(root, options);
        platform::GameObject* bonnet = platform::GameObject::Create("Bonnet", &root.transform());
        bonnet->transform().SetLocalPosition({0.0f, 0.9f, 1.6f});
        bonnet->AddComponent<platform::MeshFilter>()->SetSharedMesh(plate);
        bonnet->AddComponent<platform::MeshRenderer>();
        QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(*QuorvaneGames::VEXA_DemoCarBody::AddDamage(root), true);
      });
    }
    QuorvaneGames::VEXA_SceneManager* manager = nullptr;
    if (withPlayer) {
      manager = QuorvaneGames::VEXA_SceneManager::Instance();
      manager->registerLastVehicleAsPlayer = false;
    }
    for (int i = 0; i < count; ++i) {
      VEXA_CarController* car =
          QuorvaneGames::VEXA_DemoCar::Spawn(VariantName(i % kVariants), {12.0f * static_cast<float>(i), 0.0f, 0.0f});
      cars.push_back(car);
      solvers.push_back(car->DeformationSolver().get());
    }
    if (manager != nullptr) manager->activePlayerVehicle = cars.front();
    runtime->RunFrames(3);
    Kick();
  }

  // The physics time moves on by one step, so that the first solver to step
  // recomputes the tiers and dwell times elapse.
  void AdvancePhysicsTime() { runtime->time().fixedTimeTicks += runtime->time().fixedStepTicks; }

  // A crash now and then keeps the islands awake: every car every 20 steps,
  // staggered, at the front or (every third car) the rear, so that the
  // awake particle counts differ and the cost fit sees a spread.
  void Kick(bool all = false) {
    const int now = steps++;
    for (std::size_t i = 0; i < cars.size(); ++i) {
      if (!all && (now + static_cast<int>(i)) % 20 != 0) continue;
      const bool rear = i % 3 == 2;
      VEXA_CarController* car = cars[i];
      car->Damage()->ApplyImpact(car->transform().TransformPoint({0.0f, 0.6f, rear ? -2.1f : 2.1f}),
                                 rear ? Vector3::forward() : Vector3::back(), 40000.0f, true, 0);
      if (!rear)  // the bonnet too
        car->Damage()->ApplyImpact(car->transform().TransformPoint({0.0f, 0.9f, 1.6f}), Vector3::down(), 40000.0f,
                                   true, 0);
    }
  }
};

void BM_BudgetRecompute(benchmark::State& state) {
  SoftCars scene(32, false);
  scene.Kick(true);  // every car awake (their islands stay so for the whole run: time stands still)
  // Warm: the tier states exist and the work arrays have their size.
  for (int n = 0; n < 3; ++n) VEXA_DeformationBudget::RecomputeNow();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    platform::AllocationScope scope;
    VEXA_DeformationBudget::RecomputeNow();
    bytes += scope.bytes();
  }
  state.counters["registered"] = VEXA_DeformationBudget::RegisteredCount();
  state.counters["awake_particles"] = VEXA_DeformationBudget::AwakeParticleCount();
  state.counters["bytes_per_recompute"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BudgetRecompute)->Unit(benchmark::kMicrosecond);

void BM_BudgetPileup(benchmark::State& state) {
  SoftCars scene(16, true);
  constexpr int kLearningSteps = 100;
  std::vector<double> others;
  others.reserve(4096);
  int step = 0;
  for (auto _ : state) {
    scene.Kick();
    scene.AdvancePhysicsTime();
    double otherMs = 0.0;
    for (std::size_t i = 0; i < scene.solvers.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      StepAccess::Step(*scene.solvers[i]);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (i > 0) otherMs += ms;
    }
    if (++step > kLearningSteps) others.push_back(otherMs);
  }
  const double limit = 1.25 * static_cast<double>(VEXA_DeformationBudget::EffectiveBudgetMs());
  std::sort(others.begin(), others.end());
  const std::size_t within =
      static_cast<std::size_t>(std::upper_bound(others.begin(), others.end(), limit) - others.begin());
  state.counters["budget_ms"] = VEXA_DeformationBudget::EffectiveBudgetMs();
  state.counters["limit_ms"] = limit;
  if (!others.empty()) {
    state.counters["p95_other_ms"] = others[std::min(others.size() - 1, others.size() * 95 / 100)];
    state.counters["within_share"] = static_cast<double>(within) / static_cast<double>(others.size());
  }
  state.counters["fixed_ms"] = VEXA_DeformationBudget::FixedOverheadMs();
  state.counters["per_particle_us"] = static_cast<double>(VEXA_DeformationBudget::MarginalCostPerParticleMs()) * 1000.0;
  state.counters["full"] = VEXA_DeformationBudget::TierCount(QuorvaneGames::VEXA_DeformationTier::Full);
  state.counters["softened"] = VEXA_DeformationBudget::TierCount(QuorvaneGames::VEXA_DeformationTier::Softened);
  state.counters["legacy"] = VEXA_DeformationBudget::TierCount(QuorvaneGames::VEXA_DeformationTier::Legacy);
  state.counters["player_full"] =
      VEXA_DeformationBudget::GetTier(scene.solvers.front()) == QuorvaneGames::VEXA_DeformationTier::Full ? 1 : 0;
}
BENCHMARK(BM_BudgetPileup)->Unit(benchmark::kMillisecond)->Iterations(600);

}  // namespace
