// The deformation island's step and write-back: one 6000-particle island (a
// grid whose cells have their own vertices, welded) with the solver's default
// parameters (6 iterations, 1 substep), and eight such islands stepped
// together on 1 and 4 workers. "us_per_particle" is the cost of one step plus
// write-back per particle, "bytes_per_step" what the main thread allocated,
// "speedup" the 1-worker time over this run's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "vexa/damage/VEXA_DeformationIsland.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace {

using platform::Jobs;
using platform::Vector3;
using QuorvaneGames::VEXA_DeformationIsland;

// 60 x 100 grid points, each cell with its own four vertices: 23364
// vertices welding into 6000 particles.
struct WeldedGrid {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;
  WeldedGrid() {
    const auto at = [](int x, int y) {
      return Vector3(0.02f * static_cast<float>(x), 0.02f * static_cast<float>(y), 0.0f);
    };
    for (int y = 0; y + 1 < 100; ++y)
      for (int x = 0; x + 1 < 60; ++x) {
        const int i = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1)});
        triangles.insert(triangles.end(), {i, i + 2, i + 3, i, i + 3, i + 1});
      }
  }
};

// The solver's defaults for one 50 Hz physics step.
VEXA_DeformationIsland::SolveParams DefaultParams() {
  VEXA_DeformationIsland::SolveParams p;
  p.deltaTime = 0.02f;
  p.substeps = 1;
  p.iterations = 6;
  p.velocityDamping = 0.94f;
  p.anchorCompliance = 0.002f;
  p.anchorComplianceScale = 1.0f;
  p.stretchCompliance = 0.000001f;
  p.bendCompliance = 0.0001f;
  p.plasticYield = 0.002f;
  p.plasticRate = 0.9f;
  p.maximumDamage = 0.5f;
  p.sleepVelocity = 0.001f;
  p.settleTime = 0.5f;
  p.maxAwakeTime = 3.0f;
  return p;
}

struct Islands {
  platform::Runtime runtime;
  WeldedGrid grid;
  platform::Mesh mesh{"Body"};
  std::vector<std::unique_ptr<VEXA_DeformationIsland>> islands;
  std::vector<std::vector<Vector3>> outputs;
  std::vector<platform::JobHandle> handles;
  int steps = 0;

  explicit Islands(int count) {
    mesh.SetVertices(grid.vertices);
    mesh.SetTriangles(grid.triangles);
    for (int n = 0; n < count; ++n) {
      auto* filter = platform::GameObject::Create("Body")->AddComponent<platform::MeshFilter>();
      filter->SetSharedMesh(&mesh);
      islands.push_back(VEXA_DeformationIsland::Build(filter, grid.vertices, grid.vertices, {}));
      outputs.emplace_back(grid.vertices.size());
    }
    handles.resize(islands.size());
  }

  int Particles() const {
    return islands.empty() ? 0 : islands.front()->ParticleCount() * static_cast<int>(islands.size());
  }

  // Kicks every island now and then, so that they stay awake and moving.
  void Kick() {
    if (steps++ % 20 != 0) return;
    for (auto& island : islands) island->InjectImpact({0.6f, 1.0f, 0.0f}, {0, 0, 1}, 0.3f, 8.0f, 0.02f);
  }

  // The solver's calling order for every awake island.
  void Step(const VEXA_DeformationIsland::SolveParams& params) {
    for (std::size_t n = 0; n < islands.size(); ++n) {
      platform::JobHandle step;
      handles[n] = islands[n]->ScheduleStep(params, step) ? islands[n]->ScheduleWriteBack(step) : platform::JobHandle{};
    }
    Jobs::ScheduleBatchedJobs();
    for (std::size_t n = 0; n < islands.size(); ++n) {
      handles[n].Complete();
      islands[n]->FinishStep(params);
      islands[n]->CopyWriteBackTo(outputs[n]);
    }
  }
};

std::map<int, double> g_oneWorkerSeconds;  // island count -> seconds per step on 1 worker

void BM_IslandStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int workers = static_cast<int>(state.range(1));
  Islands islands(count);  // a new runtime: the worker count after it
  Jobs::SetWorkerCount(workers);
  const VEXA_DeformationIsland::SolveParams params = DefaultParams();
  islands.Kick();
  islands.Step(params);
  std::uint64_t bytes = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    islands.Kick();
    const platform::AllocationScope allocations;
    const auto start = std::chrono::steady_clock::now();
    islands.Step(params);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes += allocations.bytes();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
  }
  const double steps = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["particles"] = islands.Particles();
  state.counters["us_per_particle"] = seconds / steps * 1e6 / islands.Particles();
  state.counters["bytes_per_step"] = static_cast<double>(bytes) / steps;
  state.counters["workers"] = Jobs::workerCount();
  if (workers == 1) g_oneWorkerSeconds[count] = seconds / steps;
  const auto one = g_oneWorkerSeconds.find(count);
  if (one != g_oneWorkerSeconds.end() && seconds > 0.0) state.counters["speedup"] = one->second / (seconds / steps);
}
BENCHMARK(BM_IslandStep)
    ->ArgNames({"islands", "workers"})
    ->Args({1, 1})
    ->Args({8, 1})
    ->Args({8, 4})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

}  // namespace
