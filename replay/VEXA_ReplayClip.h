#pragma once
// VEXA_ReplayClip: a self-contained replay clip in memory, as read from or
// written to a clip file: the recorded vehicles' frames and wheels, the props,
// the impacts and the names by which another scene finds the vehicles and
// props again. Record arrays are flat: vehicle frames F x V (frame x V +
// vehicle), wheel frames F x V x 8, prop frames F x P.

#include <cstdint>
#include <string>
#include <vector>

#include "vexa/replay/VEXA_ReplayFrames.h"

namespace QuorvaneGames {

class VEXA_ReplayClip {
 public:
  static constexpr std::uint16_t FormatVersion = 2;  // newest version read
  static constexpr std::uint16_t WriteVersion = 1;   // version written
  static constexpr std::int32_t WheelsPerVehicle = 8;
  // Set in an event's filterFlags when the impact had a damage snapshot.
  static constexpr std::int32_t ImpactFlagDamaging = 4;

  VEXA_ReplayClip() = default;

  std::string name;
  std::string sceneName;
  std::int64_t createdUtcTicks = 0;  // 100 ns ticks since 0001-01-01 00:00 UTC
  float fixedDeltaTime = 0.0f;       // seconds per frame
  std::int32_t frameCount = 0;
  std::vector<std::string> vehicleNames;
  std::vector<std::int32_t> vehicleWheelCounts;
  std::vector<std::int32_t> vehicleFirstFrame;
  std::vector<std::int32_t> vehicleLastFrame;
  std::vector<std::string> propPaths;
  std::vector<VEXA_ReplayVehicleFrame> vehicleFrames;
  std::vector<VEXA_ReplayWheelFrame> wheelFrames;
  std::vector<VEXA_ReplayPropFrame> propFrames;
  std::vector<VEXA_ReplayEvent> events;

  std::int32_t VehicleCount() const { return static_cast<std::int32_t>(vehicleNames.size()); }
  std::int32_t PropCount() const { return static_cast<std::int32_t>(propPaths.size()); }
  // The clip's length: fixedDeltaTime x (frameCount - 1); 0 below 2 frames.
  float Seconds() const { return frameCount < 2 ? 0.0f : fixedDeltaTime * static_cast<float>(frameCount - 1); }
};

}  // namespace QuorvaneGames
