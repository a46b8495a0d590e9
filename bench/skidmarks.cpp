// Skid marks: filling the six mesh buffers from a full ring of 1024 linked
// sections and handing them to the mesh, the whole rebuild on the main thread
// (the path taken without worker threads and after a worker failure). The
// budget is 100 µs per rebuild; "allocations_per_rebuild" must read 0.
#include <benchmark/benchmark.h>

#include <memory>

#include "vexa/effects/VEXA_Skidmarks.h"
#include "bench/allocation_check.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace {

void BM_FillAndApplyFullRing(benchmark::State& state) {
  platform::Runtime runtime;
  platform::GameObject* object = platform::GameObject::Create("Marks");
  object->SetActive(false);
  auto* mesh = static_cast<platform::Mesh*>(runtime.OwnRunTimeObject(std::make_unique<platform::Mesh>("Skid")));
  object->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
  auto* marks = object->AddComponent<QuorvaneGames::VEXA_Skidmarks>();
  marks->maxMarks = 1024;
  object->SetActive(true);
  // Strips of 64 sections 0.5 m apart, side by side, filling the ring.
  for (int strip = 0; strip < 16; ++strip) {
    int last = -1;
    for (int i = 0; i < 64; ++i)
      last = marks->AddSkidMark({static_cast<float>(strip), 0.0f, 1.0f + 0.5f * static_cast<float>(i)},
                                platform::Vector3::up(), 0.8f, 0.3f, last);
  }
  marks->DrawRaw();  // sizes the buffers and the mesh once
  platform::AllocationScope allocations;
  for (auto _ : state) {
    marks->DrawRaw();
    benchmark::DoNotOptimize(marks->mesh()->vertexCount());
  }
  const double perRebuild = static_cast<double>(allocations.count()) /
                            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["segments"] = static_cast<double>(marks->mesh()->vertexCount() / 4);
  bench::RequireZero(state, "allocations_per_rebuild", perRebuild);
}
BENCHMARK(BM_FillAndApplyFullRing)->Unit(benchmark::kMicrosecond);

}  // namespace
