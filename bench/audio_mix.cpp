// The software mixer: one 512-frame block with 32 real 3D voices (resampled,
// a low-pass filter on half of them) and 200 virtual ones, on the null output.
// The mixing itself must allocate nothing: the "bytes_per_block" counter shows it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/allocation_check.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/audio.h"

namespace {

void BM_MixBlock(benchmark::State& state) {
  platform::Runtime runtime;
  platform::AudioEngine& engine = platform::AudioEngine::Current();
  platform::GameObject::Create("Listener")->AddComponent<platform::AudioListener>();
  platform::AudioClip clip;
  clip.frequency = 44100;  // resampled to 48 kHz
  clip.samples.resize(44100);
  for (std::size_t i = 0; i < clip.samples.size(); ++i)
    clip.samples[i] = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * static_cast<float>(i) / 44100.0f);
  const int voices = 232;
  for (int i = 0; i < voices; ++i) {
    platform::GameObject* g = platform::GameObject::Create("Voice");
    g->transform().SetPosition({static_cast<float>(i % 16) - 8.0f, 0.0f, static_cast<float>(i / 16) + 2.0f});
    auto* s = g->AddComponent<platform::AudioSource>();
    s->clip = &clip;
    s->loop = true;
    s->spatialBlend = 1.0f;
    s->pitch = 0.7f + 0.003f * static_cast<float>(i);
    s->priority = i < 32 ? 0 : 200;  // the first 32 are the real ones
    if (i < 32 && i % 2 == 0) g->AddComponent<platform::AudioLowPassFilter>()->SetCutoffFrequency(1500.0f);
  }
  engine.SyncScene();
  engine.Mix(platform::AudioEngine::kBlockFrames);
  platform::AllocationScope allocations;
  for (auto _ : state) engine.Mix(platform::AudioEngine::kBlockFrames);
  const double bytes = static_cast<double>(allocations.bytes());  // before the counters below allocate
  state.SetItemsProcessed(state.iterations() * platform::AudioEngine::kBlockFrames);
  bench::RequireZero(state, "bytes_per_block",
                     bytes / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)));
}
BENCHMARK(BM_MixBlock)->Unit(benchmark::kMicrosecond);

// The main thread's share: reading 232 sources and handing them over.
void BM_SyncScene(benchmark::State& state) {
  platform::Runtime runtime;
  platform::AudioEngine& engine = platform::AudioEngine::Current();
  platform::GameObject::Create("Listener")->AddComponent<platform::AudioListener>();
  platform::AudioClip clip;
  clip.samples.assign(48000, 0.1f);
  for (int i = 0; i < 232; ++i) {
    platform::GameObject* g = platform::GameObject::Create("Voice");
    g->transform().SetPosition({static_cast<float>(i), 0.0f, 3.0f});
    auto* s = g->AddComponent<platform::AudioSource>();
    s->clip = &clip;
    s->loop = true;
    s->spatialBlend = 1.0f;
  }
  for (auto _ : state) engine.SyncScene();
}
BENCHMARK(BM_SyncScene)->Unit(benchmark::kMicrosecond);

}  // namespace
