#pragma once
// Time: the engine-style clock facade over the current runtime. Clocks are kept
// as 64-bit integer ticks (nanoseconds), so a frame time that is a whole
// multiple of the fixed step gives the same number of steps in every frame.
// Inside FixedUpdate, deltaTime reads the fixed step and time reads fixedTime.

#include <cstdint>

namespace platform {

inline constexpr std::int64_t kTicksPerSecond = 1'000'000'000;

// Whole microseconds, expressed in ticks; saturates at the int64 range, NaN
// gives 0.
std::int64_t SecondsToTicks(double seconds);

// The bounds the clock facade holds its settings to (a value outside is
// clamped with a warning, a non-finite one refused).
inline constexpr float kMinFixedDeltaTime = 0.0001f;  // s; also the shortest maximum frame time and capture step
inline constexpr float kMaxFixedDeltaTime = 10.0f;    // s; also the longest maximum frame time and capture step
inline constexpr float kMaxTimeScale = 100.0f;
inline constexpr int kMaxTargetFrameRate = 1000;      // frames/s; a 1 ms frame
inline double TicksToSeconds(std::int64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }

// The clock state a runtime owns.
struct TimeState {
  float timeScale = 1.0f;                // 0..kMaxTimeScale
  float fixedDeltaTime = 0.02f;          // s, kMinFixedDeltaTime..kMaxFixedDeltaTime, as set; applied from the next step
  float maximumDeltaTime = 1.0f / 3.0f;  // s, caps the unscaled frame time before the scale applies
  float captureDeltaTime = 0.0f;         // s; > 0 replaces the measured frame time
  int targetFrameRate = -1;              // frames/s, 1..kMaxTargetFrameRate; <= 0 means not set
  int vSyncCount = 0;

  std::int64_t timeTicks = 0;            // scaled game time
  std::int64_t deltaTicks = 0;           // scaled frame delta
  std::int64_t unscaledTimeTicks = 0;
  std::int64_t unscaledDeltaTicks = 0;
  std::int64_t fixedTimeTicks = 0;
  std::int64_t fixedStepTicks = 20'000'000;    // the step in force
  std::int64_t realtimeTicks = 0;        // real time since start (virtual in headless runs)
  std::uint64_t frameCount = 0;
  std::uint64_t renderedFrameCount = 0;
  std::uint64_t fixedStepCount = 0;
  bool inFixedTimeStep = false;
};

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float fixedUnscaledDeltaTime();
  static float time();
  static double timeAsDouble();
  static float unscaledTime();
  static double unscaledTimeAsDouble();
  static float fixedTime();
  static double fixedTimeAsDouble();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static float captureDeltaTime();
  static void SetCaptureDeltaTime(float seconds);
  static int captureFramerate();
  static void SetCaptureFramerate(int fps);
  static std::uint64_t frameCount();
  static std::uint64_t renderedFrameCount();
  static bool inFixedTimeStep();
  static float smoothDeltaTime() { return deltaTime(); }
};

// Frame pacing requests (the windowed demo honours them; headless runs use the
// target frame rate as their fixed frame time).
class FrameRate {
 public:
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static int vSyncCount();
  static void SetVSyncCount(int count);
};

}  // namespace platform
