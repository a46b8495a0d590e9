// The late pass of the light effects: the headlight beams with their ground
// pool (VEXA_LightCones) and the blob shadow (VEXA_FakeShadow) of 50 lit demo
// cars parked on a road around the camera, every one within reach of the
// camera and the budget raised to 64 so that all of them draw. Each iteration
// is one frame of 1/60 s of unscaled time: the road probes run at their
// 0.1 s interval (BM_LightEffectsLatePass) or in every frame
// (BM_LightEffectsLatePassProbingEveryFrame). Counters: the cost per vehicle
// and the bytes allocated per frame (must be 0).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/effects/VEXA_FakeShadow.h"
#include "vexa/effects/VEXA_LightConeBudget.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_Lights.h"
#include "bench/allocation_check.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace {

using namespace QuorvaneGames;

constexpr int kVehicles = 50;

void RunLatePasses(benchmark::State& state, float probeInterval) {
  platform::Runtime runtime;
  platform::Time::SetCaptureDeltaTime(1.0f / 60.0f);
  platform::GameObject* road = platform::GameObject::Create("Road");
  road->transform().SetPosition({0.0f, -0.5f, 0.0f});
  road->AddComponent<platform::BoxCollider>()->SetSize({400.0f, 1.0f, 400.0f});
  VEXA_DemoCarOptions options;
  options.audio = false;
  VEXA_DemoCar::Register("LightsCar", options,
                         [options](platform::GameObject& root) { VEXA_DemoCarBody::AddBody(root, options); });
  std::vector<VEXA_LightCones*> cones;
  std::vector<VEXA_FakeShadow*> shadows;
  for (int i = 0; i < kVehicles; ++i) {
    const float x = static_cast<float>(i % 10 - 5) * 6.0f;
    const float z = static_cast<float>(i / 10 - 2) * 9.0f;
    VEXA_CarController* car = VEXA_DemoCar::Spawn("LightsCar", {x, 0.45f, z});
    car->Lights()->lowBeamHeadlights = true;
    cones.push_back(car->GetComponentInChildren<VEXA_LightCones>());
    shadows.push_back(car->GetComponentInChildren<VEXA_FakeShadow>());
    cones.back()->groundRaycastIntervalSeconds = probeInterval;
    shadows.back()->groundRaycastIntervalSeconds = probeInterval;
  }
  platform::GameObject* eye = platform::GameObject::Create("Camera");
  eye->SetTag("MainCamera");
  eye->transform().SetPosition({0.0f, 3.0f, -30.0f});
  eye->AddComponent<platform::Camera>();
  eye->AddComponent<platform::CameraPipelineData>();  // as a scene's camera carries it
  VEXA_LightConeBudget::SetMaxVehicles(64);
  runtime.RunFrames(60);  // lamps lit, everything built

  // From here no frame runs: the late passes are driven by hand, one frame
  // of unscaled time per iteration.
  platform::TimeState& time = runtime.time();
  const std::int64_t frame = time.unscaledDeltaTicks;
  auto step = [&] {
    ++time.frameCount;
    time.unscaledTimeTicks += frame;
    for (int i = 0; i < kVehicles; ++i) {
      cones[static_cast<std::size_t>(i)]->LatePass();
      shadows[static_cast<std::size_t>(i)]->LatePass();
    }
  };
  for (int i = 0; i < 30; ++i) step();
  int drawn = 0;
  for (VEXA_LightCones* c : cones) drawn += c->ActiveConeCount();
  double seconds = 0.0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    platform::AllocationScope allocations;  // the late passes' own, not the harness's
    const auto start = std::chrono::steady_clock::now();
    step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes += allocations.bytes();
  }
  const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["us_per_vehicle"] = seconds * 1e6 / (frames * kVehicles);
  state.counters["beams_drawn"] = drawn;
  state.SetItemsProcessed(state.iterations() * kVehicles);
  bench::RequireZero(state, "bytes_per_frame", static_cast<double>(bytes) / frames);
}

void BM_LightEffectsLatePass(benchmark::State& state) { RunLatePasses(state, 0.1f); }
BENCHMARK(BM_LightEffectsLatePass)->Unit(benchmark::kMicrosecond);

void BM_LightEffectsLatePassProbingEveryFrame(benchmark::State& state) { RunLatePasses(state, 0.0f); }
BENCHMARK(BM_LightEffectsLatePassProbingEveryFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
