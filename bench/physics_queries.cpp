// Sphere casts per second on a 131k-triangle ground mesh: single casts on the
// main thread against batched casts on all cores (and on one worker); and
// single rays: down onto it (argument 0), as a wheel's ground ray casts them,
// and 40 m along it (1), as a driver's sensing rays do, crossing many of the
// mesh tree's leaves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "vexa/platform/app/application.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/cast_commands.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/runtime/runtime.h"

namespace {

using namespace platform;

constexpr int kCasts = 1024;
constexpr float kRadius = 0.35f;

// A runtime with a 256 x 256-quad (131,072-triangle) rolling ground of 512 m.
struct GroundScene {
  // The runtime is created before any object. The collider gets only a raw pointer to the mesh,
  // which the scene owns.
  GroundScene() {
    runtime = std::make_unique<Runtime>();
    mesh = std::make_unique<Mesh>("Ground");
    const int cells = 256;
    const float size = 512.0f;
    const float step = size / cells;
    std::vector<Vector3> v;
    std::vector<int> t;
    for (int z = 0; z <= cells; ++z)
      for (int x = 0; x <= cells; ++x) {
        const float px = static_cast<float>(x) * step - size * 0.5f;
        const float pz = static_cast<float>(z) * step - size * 0.5f;
        // The height stays within 3 m of zero, and the casts' start heights and lengths below
        // depend on that.
        v.push_back({px, std::sin(px * 0.05f) * std::cos(pz * 0.07f) * 3.0f, pz});
      }
    for (int z = 0; z < cells; ++z)
      for (int x = 0; x < cells; ++x) {
        // A row holds 257 vertices, so a + 257 is the next one along z. For x = 1, z = 2, a is 515
        // and the triangles are (515, 772, 516) and (516, 772, 773), both wound the same way.
        const int a = z * (cells + 1) + x;
        t.insert(t.end(), {a, a + cells + 1, a + 1, a + 1, a + cells + 1, a + cells + 2});
      }
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    GameObject::Create("Ground")->AddComponent<MeshCollider>()->SetSharedMesh(mesh.get());
    for (int i = 0; i < kCasts; ++i) {
      const float a = static_cast<float>(i) * 2.39996f;
      // The square root spreads the casts evenly by area over a 200 m disc: i = 256, a quarter of
      // them, lies at 100 m.
      const float r = 200.0f * std::sqrt(static_cast<float>(i) / kCasts);
      // Starting at 6 m clears the highest crest by 3 m, and 12 m of travel ends near -6 m, below
      // the deepest trough.
      commands.push_back({{r * std::cos(a), 6.0f, r * std::sin(a)}, kRadius, Vector3(0.02f, -1, 0.01f), 12.0f});
    }
    results.resize(commands.size());
    // No frame runs between building the ground and the first cast, so the collider's transform is
    // synced here.
    Physics::SyncTransforms();
  }
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Mesh> mesh;
  std::vector<SpherecastCommand> commands;
  std::vector<RaycastHit> results;
};

// Built on the first call and shared by all the benchmarks here. Each calls it before its timed
// loop, which keeps the building out of the measurement.
GroundScene& Scene() {
  static GroundScene scene;
  return scene;
}

void BM_SphereCastSingle(benchmark::State& state) {
  GroundScene& s = Scene();
  for (auto _ : state) {
    int hits = 0;
    for (const SpherecastCommand& c : s.commands) {
      RaycastHit hit;
      hits += Physics::SphereCast(c.origin, c.radius, c.direction, hit, c.distance) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kCasts);
}
BENCHMARK(BM_SphereCastSingle)->Unit(benchmark::kMicrosecond);

void BM_RayCastSingle(benchmark::State& state) {
  GroundScene& s = Scene();
  const bool along = state.range(0) != 0;
  const Vector3 sideways = Vector3(1.0f, -0.12f, 0.4f).normalized();
  // Unlike the sphere cast's count, this one runs on across iterations, because the counter below
  // divides by the casts of the whole run.
  int hits = 0;
  for (auto _ : state) {
    for (const SpherecastCommand& c : s.commands) {
      RaycastHit hit;
      // Lowering the origin to 3 m puts it level with the highest crests. Over 40 m the sideways
      // ray drops about 4.4 m, to -1.4 m, so it can miss where the ground lies lower.
      hits += (along ? Physics::Raycast(c.origin - Vector3(0, 3, 0), sideways, hit, 40.0f)
                     : Physics::Raycast(c.origin, c.direction, hit, c.distance))
                  ? 1
                  : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * kCasts);
  state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kCasts);
}
BENCHMARK(BM_RayCastSingle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SphereCastBatched(benchmark::State& state) {
  GroundScene& s = Scene();
  const int workers = static_cast<int>(state.range(0));
  // The count is set before timing starts and is not restored afterwards.
  Jobs::SetWorkerCount(workers > 0 ? workers : Application::processorCount());
  for (auto _ : state) {
    // Waiting inside the loop makes the time include scheduling and joining as well as the casts.
    // Every iteration reuses the same results storage.
    SpherecastCommand::ScheduleBatch(s.commands, s.results, 32).Complete();
    benchmark::DoNotOptimize(s.results.data());
  }
  state.SetItemsProcessed(state.iterations() * kCasts);
  // Reports the count in use, since argument 0 depends on the machine.
  state.counters["workers"] = Jobs::workerCount();
}
// 0: all cores.
BENCHMARK(BM_SphereCastBatched)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
