/*
 * Builds a synthetic replay clip in memory. The per-vehicle lists and prop paths come first, then
 * the flat frame arrays are sized once and filled by index, and the impacts are appended last.
 * Frame data is stored frame by frame: the entry of vehicle v in frame f is f * V + v, and props
 * follow the same pattern with P.
 */
#pragma once
// Small valid replay clips for the clip suites, the fuzz corpus writer and the
// clip benchmark.

#include <cstdint>
#include <string>

#include "vexa/replay/VEXA_ReplayClip.h"

namespace replay_test {

// A clip of `frames` frames at 0.02 s, `vehicles` vehicles present in every
// frame with `wheels` wheels, `props` props present on every frame and one
// damaging impact per vehicle.
inline QuorvaneGames::VEXA_ReplayClip MakeClip(int frames = 60, int vehicles = 1, int props = 1, int wheels = 4) {
  using namespace QuorvaneGames;
  VEXA_ReplayClip clip;
  clip.name = "Test clip";
  clip.sceneName = "Test scene";
  clip.createdUtcTicks = 638700000000000000;
  clip.fixedDeltaTime = 0.02f;
  clip.frameCount = frames;
  for (int v = 0; v < vehicles; ++v) {
    clip.vehicleNames.push_back("Car " + std::to_string(v) + "(Clone)");
    clip.vehicleWheelCounts.push_back(wheels);
    clip.vehicleFirstFrame.push_back(0);
    // The last frame is inclusive, so 60 frames give 59.
    clip.vehicleLastFrame.push_back(frames - 1);
  }
  for (int p = 0; p < props; ++p) clip.propPaths.push_back("Props/Crate " + std::to_string(p));
  // Widened to 64 bits so the size and index products below are not computed in int.
  const std::int64_t F = frames, V = vehicles, P = props;
  clip.vehicleFrames.resize(static_cast<std::size_t>(F * V));
  // Each vehicle has 8 wheel slots per frame whatever `wheels` is, so `wheels` must not exceed 8.
  // Slots past `wheels` keep their default values.
  clip.wheelFrames.resize(static_cast<std::size_t>(F * V * 8));
  clip.propFrames.resize(static_cast<std::size_t>(F * P));
  for (std::int64_t f = 0; f < F; ++f) {
    for (std::int64_t v = 0; v < V; ++v) {
      VEXA_ReplayVehicleFrame& r = clip.vehicleFrames[static_cast<std::size_t>(f * V + v)];
      // Half a metre per 0.02 s frame is 25 m/s, which agrees with the velocity written below.
      r.position = {static_cast<float>(f) * 0.5f, 0.5f, static_cast<float>(v) * 4.0f};
      r.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      r.velocity = {25.0f, 0.0f, 0.0f};
      r.throttleP = 1.0f;
      r.gear = 2;
      r.gearState = 3;
      r.engineRPM = 3000.0f + static_cast<float>(f);
      r.flags = VEXA_ReplayVehicleFlags::Present | VEXA_ReplayVehicleFlags::EngineRunning;
      for (int w = 0; w < wheels; ++w) {
        // With two vehicles, wheel 2 of vehicle 1 in frame 3 is at (3 * 2 + 1) * 8 + 2 = 58.
        VEXA_ReplayWheelFrame& wf = clip.wheelFrames[static_cast<std::size_t>((f * V + v) * 8 + w)];
        wf.rpm = 400.0f + static_cast<float>(w);
        wf.temperature = 30.0f;
        wf.flags = VEXA_ReplayWheelFrame::FlagGrounded;
      }
    }
    for (std::int64_t p = 0; p < P; ++p) {
      VEXA_ReplayPropFrame& pf = clip.propFrames[static_cast<std::size_t>(f * P + p)];
      pf.position = {10.0f, 0.5f, static_cast<float>(p)};
      pf.rotation = {0.0f, 0.0f, 0.0f, 1.0f};
      pf.present = 1;
    }
  }
  for (int v = 0; v < vehicles; ++v) {
    VEXA_ReplayEvent e;
    // Integer division keeps the impact inside the clip: 60 frames give frame 30, a single frame
    // gives frame 0.
    e.frame = frames / 2;
    e.slot = v;
    e.localPoint = {0.0f, 0.2f, 2.0f};
    e.localNormal = {0.0f, 0.0f, -1.0f};
    e.localImpulse = {0.0f, 0.0f, -9000.0f};
    e.relativeVelocity = 12.0f;
    e.filterFlags = VEXA_ReplayEvent::FilterDamage | VEXA_ReplayClip::ImpactFlagDamaging;
    clip.events.push_back(e);
  }
  return clip;
}

}  // namespace replay_test
