// The host loop's own costs: a frame over many behaviours, and routines that
// wait one frame each.
#include <benchmark/benchmark.h>

#include "vexa/platform/runtime/runtime.h"

namespace {

// Each hook does a single increment, so what a frame costs is nearly all the loop's own dispatch.
// A frame with one fixed step adds 3 to the counter.
class Ticker : public platform::Behaviour {
  PLATFORM_TYPE(Ticker, platform::Behaviour, "Bench.Ticker", 0)
 public:
  int ticks = 0;
  void FixedUpdate() override { ++ticks; }
  void Update() override { ++ticks; }
  void LateUpdate() override { ++ticks; }
};

void BM_FrameWithBehaviours(benchmark::State& state) {
  platform::Runtime runtime;
  platform::Time::SetCaptureDeltaTime(0.02f);  // one fixed step per frame
  for (int i = 0; i < state.range(0); ++i) platform::GameObject::Create("T")->AddComponent<Ticker>();
  // One frame runs before timing starts, so first-frame work stays out of the figures.
  runtime.Frame();
  for (auto _ : state) runtime.Frame();
  // Counts one item per behaviour per frame: 10 frames over 1000 behaviours give 10000 items.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithBehaviours)->Arg(100)->Arg(1000)->Arg(10000);

platform::Coroutine WaitForever() {
  // Never finishes: each resume suspends again at once, so the number of waiting routines stays
  // constant.
  for (;;) co_await platform::NextFrame{};
}

void BM_FrameWithRoutines(benchmark::State& state) {
  platform::Runtime runtime;
  auto* host = platform::GameObject::Create("H")->AddComponent<Ticker>();
  for (int i = 0; i < state.range(0); ++i) host->StartCoroutine(WaitForever());
  runtime.Frame();
  for (auto _ : state) runtime.Frame();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameWithRoutines)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace
