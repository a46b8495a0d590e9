// The deformation solver's physics step per vehicle, on floating demo cars
// whose soft-body islands are built and kept awake by a crash every 20
// steps. "us_per_vehicle" is one physics step of every solver with the
// scene-wide pass completed (solve and mesh writes), per car;
// "best_us_per_vehicle" the same for the fastest step of the run (on a loaded
// machine the one least disturbed by other processes); "us_per_awake_particle"
// the mean per awake particle, "bytes_per_step" what the main thread allocated, "speedup" the 1-worker time over this
// run's; "cpu_us_per_awake_particle" (one worker) counts only the processor
// time of the stepping thread. "constraints", "slabs" and "vertices" describe
// the first car's island. BM_SleepingSolver is the step of a car whose
// islands all sleep; BM_AlternatingWorkers the 4-against-1 speedup measured
// with both worker counts side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_DeformationSolver;

// Calls a solver's physics step directly.
struct StepAccess : VEXA_DeformationSolver {
  static void Step(VEXA_DeformationSolver& solver) { (solver.*(&StepAccess::FixedUpdate))(); }
};

// One physics step of every solver, then the scene-wide pass completed, as
// the runtime loop does after the behaviours' physics step.
void StepAll(const std::vector<VEXA_DeformationSolver*>& solvers) {
  for (VEXA_DeformationSolver* solver : solvers) StepAccess::Step(*solver);
  VEXA_DeformationSolver::CompleteSceneSolves();
}

struct CrashedCars {
  std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>();
  std::vector<VEXA_CarController*> cars;
  std::vector<VEXA_DeformationSolver*> solvers;
  int steps = 0;

  explicit CrashedCars(int count) {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    if (QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_Settings::Instance()) {
      settings->deformationBuildBudget = 0;
      settings->verboseLog = false;
    }
    QuorvaneGames::VEXA_DemoCarOptions options;
    options.useGravity = false;
    options.audio = false;
    options.lamps = false;
    // The demo's body and damage module, with an authored solver below it.
    QuorvaneGames::VEXA_DemoCar::Register("BenchCar", options, [options](platform::GameObject& root) {
      QuorvaneGames::VEXA_DemoCarBody::AddBody(root, options);
      QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(*QuorvaneGames::VEXA_DemoCarBody::AddDamage(root), true);
    });
    for (int i = 0; i < count; ++i) {
      VEXA_CarController* car =
          QuorvaneGames::VEXA_DemoCar::Spawn("BenchCar", {12.0f * static_cast<float>(i), 0.0f, 0.0f});
      cars.push_back(car);
      solvers.push_back(car->DeformationSolver().get());
    }
    runtime->RunFrames(3);
    // One crash and a few steps first, so that buffers that grow once (the
    // damage component's normal buffer, the islands' spatial hashes) exist.
    Kick();
    for (int n = 0; n < 3; ++n) StepAll(solvers);
  }

  // A crash at the front of every car now and then keeps the islands awake.
  void Kick() {
    if (steps++ % 20 != 0) return;
    for (VEXA_CarController* car : cars)
      car->Damage()->ApplyImpact(car->transform().TransformPoint({0.0f, 0.6f, 2.1f}), Vector3::back(), 40000.0f, true,
                                 0);
  }

  int AwakeParticles() const {
    int total = 0;
    for (const VEXA_DeformationSolver* solver : solvers) total += solver->AwakeParticleCount();
    return total;
  }
};

// This thread's processor time: on a loaded machine the wall time also counts
// the time the thread waited for a processor.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::map<int, double> g_oneWorkerSeconds;  // car count -> seconds per step on 1 worker

void BM_CrashedSolver(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  CrashedCars scene(count);
  platform::Jobs::SetWorkerCount(workers);
  // One untimed step: the worker pool for this count is made on first use.
  StepAll(scene.solvers);
  double seconds = 0.0, threadSeconds = 0.0, fastest = 1e30;
  std::uint64_t bytes = 0;
  std::int64_t particles = 0, iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    scene.Kick();
    particles += scene.AwakeParticles();
    state.ResumeTiming();
    platform::AllocationScope scope;
    const auto start = std::chrono::steady_clock::now();
    const double threadStart = ThreadSeconds();
    StepAll(scene.solvers);
    threadSeconds += ThreadSeconds() - threadStart;
    const double step = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds += step;
    fastest = std::min(fastest, step);
    bytes += scope.bytes();
    ++iterations;
  }
  const double perStep = seconds / static_cast<double>(std::max<std::int64_t>(iterations, 1));
  if (workers == 1) g_oneWorkerSeconds[count] = perStep;
  state.counters["us_per_vehicle"] = perStep * 1e6 / count;
  state.counters["best_us_per_vehicle"] = iterations > 0 ? fastest * 1e6 / count : 0.0;
  state.counters["us_per_awake_particle"] =
      particles > 0 ? seconds * 1e6 / static_cast<double>(particles) : 0.0;
  // On one worker the whole step runs on this thread.
  if (workers == 1 && particles > 0)
    state.counters["cpu_us_per_awake_particle"] = threadSeconds * 1e6 / static_cast<double>(particles);
  state.counters["awake_particles"] = static_cast<double>(particles) / static_cast<double>(std::max<std::int64_t>(iterations, 1));
  state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(std::max<std::int64_t>(iterations, 1));
  if (g_oneWorkerSeconds.count(count) != 0 && perStep > 0.0) state.counters["speedup"] = g_oneWorkerSeconds[count] / perStep;
  if (const QuorvaneGames::VEXA_DeformationIsland* island = scene.solvers.front()->GetIsland(0)) {
    state.counters["constraints"] = island->ConstraintCount();
    state.counters["batches"] = island->BatchCount();
    state.counters["vertices"] = island->VertexCount();
    state.counters["slabs"] = island->SlabCount();
  }
  platform::Jobs::SetWorkerCount(0);
}
BENCHMARK(BM_CrashedSolver)
    ->ArgsProduct({{1, 4, 16}, {1, 4}})
    ->ArgNames({"cars", "workers"})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

// The same crashed cars stepped in blocks of ten steps on 1 and on 4 workers
// in turn, so that both counts see the same machine: on a shared machine
// whose speed drifts from second to second, runs one after the other do not.
// "us_per_vehicle_1" and "us_per_vehicle_4" are the medians of each count's
// steps, "speedup" their ratio; "fast_speedup" compares the fastest tenth.
void BM_AlternatingWorkers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CrashedCars scene(count);
  std::vector<double> steps[2];
  for (std::vector<double>& list : steps) list.reserve(static_cast<std::size_t>(state.max_iterations) * 10);
  for (auto _ : state) {
    for (int k = 0; k < 2; ++k) {
      state.PauseTiming();
      platform::Jobs::SetWorkerCount(k == 0 ? 1 : 4);
      StepAll(scene.solvers);  // the pool for this count is made on first use
      state.ResumeTiming();
      for (int n = 0; n < 10; ++n) {
        state.PauseTiming();
        scene.Kick();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        StepAll(scene.solvers);
        steps[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      }
    }
  }
  for (std::vector<double>& list : steps) std::sort(list.begin(), list.end());
  // The step at `share` of the way from the fastest to the slowest.
  const auto at = [](const std::vector<double>& list, double share) {
    return list.empty() ? 0.0 : list[static_cast<std::size_t>(static_cast<double>(list.size()) * share)];
  };
  const double one = at(steps[0], 0.5), four = at(steps[1], 0.5);
  state.counters["us_per_vehicle_1"] = one * 1e6 / count;
  state.counters["us_per_vehicle_4"] = four * 1e6 / count;
  state.counters["speedup"] = four > 0.0 ? one / four : 0.0;
  const double fastOne = at(steps[0], 0.1), fastFour = at(steps[1], 0.1);
  state.counters["fast_speedup"] = fastFour > 0.0 ? fastOne / fastFour : 0.0;
  platform::Jobs::SetWorkerCount(0);
}
BENCHMARK(BM_AlternatingWorkers)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->ArgName("cars")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

void BM_SleepingSolver(benchmark::State& state) {
  CrashedCars scene(1);
  VEXA_DeformationSolver& solver = *scene.solvers.front();
  // Until the islands have settled (at the latest after the awake timeout).
  for (int n = 0; n < 1000 && solver.AwakeIslandCount() > 0; ++n) StepAll(scene.solvers);
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    platform::AllocationScope scope;
    StepAll(scene.solvers);
    bytes += scope.bytes();
  }
  state.counters["islands"] = solver.IslandCount();
  state.counters["awake_islands"] = solver.AwakeIslandCount();
  state.counters["bytes_per_step"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SleepingSolver)->Unit(benchmark::kMicrosecond);

}  // namespace
