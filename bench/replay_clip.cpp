// Replay clip files at their default full size: 60 s at 0.02 s (3001 frames)
// of 8 vehicles with 8 wheels and 32 props. Loading (parse, validate and the
// ring buffer built from the clip) and saving (the bytes written as a new
// file) should each stay well under 50 ms on one core, and so should a clip
// built from a full ring buffer window (FromBuffer).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "tests/replay/replay_clip_support.h"

namespace {

using QuorvaneGames::VEXA_ReplayClip;
using QuorvaneGames::VEXA_ReplayClipIO;

// The function-local static is built on the first call and shared by later ones, so the load and
// save benchmarks work on identical data.
const VEXA_ReplayClip& FullClip() {
  static const VEXA_ReplayClip clip = replay_test::MakeClip(3001, 8, 32, 8);
  return clip;
}

void BM_LoadValidateToBuffer(benchmark::State& state) {
  // Encoded once before the loop, so the iterations time decoding alone and all read the same
  // bytes.
  const std::vector<std::uint8_t> bytes = VEXA_ReplayClipIO::ToBytes(FullClip());
  for (auto _ : state) {
    // The clip and the buffer are locals of the loop body, so freeing them counts in each
    // iteration's time too.
    std::unique_ptr<VEXA_ReplayClip> clip;
    std::string error;
    // A rejected clip ends the process, so a load that gave up early can't pass for a fast one.
    if (!VEXA_ReplayClipIO::FromBytes(bytes, "bench.vexareplay", "bench.vexareplay", clip, error)) std::abort();
    std::unique_ptr<QuorvaneGames::VEXA_ReplayBuffer> buffer = VEXA_ReplayClipIO::ToBuffer(*clip);
    benchmark::DoNotOptimize(buffer.get());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadValidateToBuffer)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "vexa-bench-clip-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the string must be writable and holds the
  // real folder name only after this call.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  const std::filesystem::path folder = pattern;
  int n = 0;
  for (auto _ : state) {
    const std::vector<std::uint8_t> bytes = VEXA_ReplayClipIO::ToBytes(FullClip());
    const std::filesystem::path path = folder / ("clip" + std::to_string(n++) + ".vexareplay");
    if (!platform::Files::WriteNewFile(path, bytes).ok()) std::abort();
    // Deleting the file is kept out of the measured time, and doing it every iteration stops clips
    // from piling up on disk.
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  // With an error code the clean-up doesn't throw on a file system error, so a leftover folder
  // can't fail a finished run.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

// Locals are destroyed in reverse order: the capture goes before the buffer it points to, and both
// go before the runtime that hosts the cars and props.
void BM_FromBuffer(benchmark::State& state) {
  platform::Runtime runtime;
  platform::Time::SetFixedDeltaTime(0.02f);
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.useGravity = false;
  QuorvaneGames::VEXA_DemoCar::Register("BenchCar", options);
  std::vector<QuorvaneGames::VEXA_CarController*> cars;
  for (int i = 0; i < 8; ++i) cars.push_back(QuorvaneGames::VEXA_DemoCar::Spawn("BenchCar", {8.0f * i, 20.0f, 0.0f}));
  std::vector<platform::Rigidbody*> props;
  for (int i = 0; i < 32; ++i) {
    platform::GameObject* g = platform::GameObject::Create("Prop");
    g->transform().SetPosition({2.0f * i, 20.0f, 6.0f});
    g->AddComponent<platform::BoxCollider>();
    props.push_back(g->AddComponent<platform::Rigidbody>());
  }
  runtime.RunFrames(3);
  // The capacity equals the number of frames written below, so the window is full: 3001 frames
  // span 3000 steps of 0.02 s, which is 60 s.
  QuorvaneGames::VEXA_ReplayBuffer buffer(3001, 8, 8, 32, 64, 0.02f);
  QuorvaneGames::VEXA_ReplayCapture capture(nullptr, &buffer);
  capture.OverrideSlots(cars);
  capture.OverrideProps(props);
  // Frames are filled by hand instead of sampled from the scene; only the presence marks and a
  // valid unit rotation are set.
  for (int f = 0; f < 3001; ++f) {
    const std::int64_t frame = buffer.BeginFrame();
    for (int v = 0; v < 8; ++v) {
      QuorvaneGames::VEXA_ReplayVehicleFrame& r = buffer.Vehicle(frame, v);
      r.flags = static_cast<std::uint16_t>(QuorvaneGames::VEXA_ReplayVehicleFlags::Present);
      r.rotation = platform::Quaternion::identity();
    }
    // Props are written on even frames only, so about half of the 3001 frames carry prop records.
    if (frame % 2 == 0)
      for (int p = 0; p < 32; ++p) {
        QuorvaneGames::VEXA_ReplayPropFrame& r = buffer.Prop(frame, p);
        r.present = 1;
        r.rotation = platform::Quaternion::identity();
      }
  }
  for (auto _ : state) {
    std::unique_ptr<VEXA_ReplayClip> clip =
        VEXA_ReplayClipIO::FromBuffer(&buffer, &capture, buffer.OldestFrame(), buffer.NewestFrame(), "bench");
    if (!clip) std::abort();
    benchmark::DoNotOptimize(clip.get());
  }
  // Called while the buffer, cars and props it was given still exist.
  capture.Dispose();
}
BENCHMARK(BM_FromBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
