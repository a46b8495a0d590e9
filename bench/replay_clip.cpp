// Replay clip files at their default full size: 60 s at 0.02 s (3001 frames)
// of 8 vehicles with 8 wheels and 32 props. Loading (parse, validate and the
// ring buffer built from the clip) and saving (the bytes written as a new
// file) should each stay well under 50 ms on one core.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/storage/files.h"
#include "replay/VEXA_ReplayBuffer.h"
#include "replay/VEXA_ReplayClipIO.h"
#include "tests/replay/replay_clip_support.h"

namespace {

using QuorvaneGames::VEXA_ReplayClip;
using QuorvaneGames::VEXA_ReplayClipIO;

const VEXA_ReplayClip& FullClip() {
  static const VEXA_ReplayClip clip = replay_test::MakeClip(3001, 8, 32, 8);
  return clip;
}

void BM_LoadValidateToBuffer(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = VEXA_ReplayClipIO::ToBytes(FullClip());
  for (auto _ : state) {
    std::unique_ptr<VEXA_ReplayClip> clip;
    std::string error;
    if (!VEXA_ReplayClipIO::FromBytes(bytes, "bench.vexareplay", "bench.vexareplay", clip, error)) std::abort();
    std::unique_ptr<QuorvaneGames::VEXA_ReplayBuffer> buffer = VEXA_ReplayClipIO::ToBuffer(*clip);
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadValidateToBuffer)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexa-bench-clip-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  const std::filesystem::path folder = pattern;
  int n = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> bytes = VEXA_ReplayClipIO::ToBytes(FullClip());
    const std::filesystem::path path = folder / ("clip" + std::to_string(n++) + ".vexareplay");
    if (!platform::Files::WriteNewFile(path, bytes).ok()) std::abort();
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace
