// The replay's recording cost: one recorded frame (the buffer opening the
// frame, the early and the late sample) of 8 and 16 recorded demo cars with
// 8 wheels each and 32 loose props near them, measured through the capture's
// own operations so the figure holds the recording alone.
//
// "us/vehicle-frame" is the time of one recorded frame divided by the cars
// (props included pro rata: they are sampled on every second frame, as in
// play); the goal is under 2 us. "bytes/step" is what the main thread
// allocated per recorded frame; it must be 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "bench/allocation_check.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_DemoCar;
using QuorvaneGames::VEXA_ReplayDirector;

constexpr float kStep = 0.02f;
constexpr int kProps = 32;

void BM_RecordFrame(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  Runtime runtime;
  Time::SetFixedDeltaTime(kStep);
  Time::SetCaptureDeltaTime(kStep);
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.useGravity = false;
  // Four more wheels behind the rear axle: 8 wheel records per car. Each has
  // a model (a wheel without one switches itself off); the models hold no
  // tyre and stay where they are, so the tyre deformation leaves them out.
  VEXA_DemoCar::Register("EightWheeler", options, [](GameObject& root) {
    for (int i = 0; i < 4; ++i) {
      GameObject* wheel = GameObject::Create("Wheel_Extra" + std::to_string(i), &root.transform());
      wheel->transform().SetLocalPosition({i % 2 == 0 ? -0.78f : 0.78f, 0.0f, i < 2 ? -2.0f : -2.6f});
      GameObject* model = GameObject::Create("Model", &wheel->transform());
      auto* collider = wheel->AddComponent<QuorvaneGames::VEXA_WheelCollider>();
      collider->wheelModel = &model->transform();
      collider->alignWheels = false;
    }
  });
  std::vector<VEXA_CarController*> spawned;
  for (int i = 0; i < cars; ++i) spawned.push_back(VEXA_DemoCar::Spawn("EightWheeler", {8.0f * i, 20.0f, 0.0f}));
  for (int i = 0; i < kProps; ++i) {
    GameObject* g = GameObject::Create("Prop");
    g->transform().SetPosition({4.0f * (i % 16), 20.0f, 6.0f + 2.0f * static_cast<float>(i / 16)});
    g->AddComponent<BoxCollider>();
    g->AddComponent<Rigidbody>()->SetUseGravity(false);
  }
  QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle = Ref<VEXA_CarController>(spawned[0]);
  GameObject* holder = GameObject::Create("Replay Director");
  holder->SetActive(false);
  VEXA_ReplayDirector* director = holder->AddComponent<VEXA_ReplayDirector>();
  director->maxVehicles = 16;
  director->maxProps = kProps;
  holder->SetActive(true);
  runtime.RunFrames(3);
  director->Refresh();

  QuorvaneGames::VEXA_ReplayBuffer& buffer = *director->Buffer();
  QuorvaneGames::VEXA_ReplayCapture& capture = *director->Capture();
  int recorded = 0, props = 0;
  for (const auto& slot : capture.Slots()) recorded += slot.get() != nullptr ? 1 : 0;
  for (const auto& prop : capture.Props()) props += prop.get() != nullptr ? 1 : 0;

  std::uint64_t bytes = 0, frames = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    AllocationScope scope;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 64; ++i) {  // an even count: props sampled in half of them
      const std::int64_t f = buffer.BeginFrame();
      capture.SampleEarly(f);
      capture.SampleLate(f);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bytes += scope.bytes();
    frames += 64;
  }
  state.counters["cars"] = recorded;
  state.counters["props"] = props;
  state.counters["us/vehicle-frame"] = frames > 0 ? seconds * 1e6 / static_cast<double>(frames * static_cast<std::uint64_t>(cars)) : 0.0;
  bench::RequireZero(state, "bytes/step", frames > 0 ? static_cast<double>(bytes) / static_cast<double>(frames) : 0.0);
}
BENCHMARK(BM_RecordFrame)->Arg(8)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
