// The ESP bench's six single-run manoeuvres: each resets the car, sets the
// ESP mode, drives up to its entry speed, provokes a slide or a lane change
// under overridden inputs, samples every physics step of its window and
// judges the samples into one result. Every phase is awaited as a nested
// routine, so stopping the test ends them all.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"

namespace QuorvaneGames {

namespace {


// Drives the car through scripted inputs and grades the recorded motion against the stability
// module's own limits or fixed bars. Rows reach `samples` through SampleWindow or a test's own
// loop; the test then releases the inputs and hands the verdict of its matching Evaluate method to
// FinishTest. The buffer is emptied after the approach and after any disturbance, so a verdict
// sees only what follows. Verdicts first check that the provocation worked and fail with a message
// of their own if not. Module limits are read at the end, so they should stay unchanged during a
// run.
constexpr float kManoeuvreSettleSeconds = 0.5f;     // s after a reset before driving off
// About -86 deg/s, far beyond the 10 deg/s peak that the spin verdict needs to see after the
// injection ends.
constexpr float kManoeuvreInjectedYaw = -1.5f;      // rad/s about world up: a left turn at least this fast
constexpr float kManoeuvreMooseBetaCap = 20.0f;     // deg of |sideslip| a lane-change sample may reach
constexpr float kManoeuvreFallbackHigh = 9999.0f;   // km/h a lowest-speed search starts from
// s: a hold this much shorter than the bar still meets it. Sample times are
// game-clock floats, so an edge one tick before the bar can come out a few
// ulps short; a real violation is short by most of a physics step.
constexpr float kManoeuvreHoldTolerance = 1e-3f;

// The lane change's six segments: steer, duration (s), throttle.
struct ManoeuvreMooseStep {
  float steer, duration, throttle;
};
// Steers one way, the other way and partly back, with straight gaps of 0.25 s between; 2.55 s in
// all. The last segment runs straight at lighter throttle, and its final row supplies the end
// speed the verdict reads.
constexpr ManoeuvreMooseStep kMooseSteps[] = {{-0.45f, 0.55f, 0.5f}, {0.0f, 0.25f, 0.5f}, {0.45f, 0.55f, 0.5f},
                                     {0.0f, 0.25f, 0.5f},   {-0.35f, 0.45f, 0.5f}, {0.0f, 0.5f, 0.4f}};

// The bands the verdicts read: the module's when there is one, else its defaults.
struct ManoeuvreBands {
  // on and off are yaw errors in deg/s, minHold is in seconds and sideslipMax in degrees.
  float on, off, minHold, sideslipMax;
};
ManoeuvreBands ManoeuvreBandsOf(const VEXA_Stability* module) {
  // A default-constructed module supplies the fallback values, so they follow the class itself
  // instead of a second copy of the numbers here.
  const VEXA_Stability defaults;
  const VEXA_Stability& s = module != nullptr ? *module : defaults;
  return {s.espDeadband, s.espDeactivationDeadband, s.espMinInterventionTime, s.sideslipMaxAngle};
}

// The lowest and highest speed of `rows` (9999 and 0 when empty).
struct ManoeuvreSpeedRange {
  float low = kManoeuvreFallbackHigh, high = 0.0f;
};
ManoeuvreSpeedRange ManoeuvreSpeedRangeOf(const std::vector<VEXA_ESPDetailedTest::Sample>& rows) {
  ManoeuvreSpeedRange range;
  for (const auto& s : rows) {
    range.low = std::min(range.low, s.speed);
    range.high = std::max(range.high, s.speed);
  }
  return range;
}

VEXA_ESPDetailedTest::TestResult ManoeuvreResult(VEXA_ESPDetailedTest::DetailedTestType type, bool passed,
                                            std::string summary, std::string detail) {
  return {type, passed, std::move(summary), std::move(detail)};
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps

void VEXA_ESPDetailedTest::SetEspMode(VEXA_Stability::ESPMode mode) {
  // Without a vehicle or a stability module this does nothing and the caller is not told, so the
  // test carries on regardless.
  if (VEXA_Stability* stability = vehicle ? vehicle->Stability().get() : nullptr) stability->espMode = mode;
}

void VEXA_ESPDetailedTest::SetPreserveSpeedFactor(float factor) {
  if (VEXA_Stability* stability = vehicle ? vehicle->Stability().get() : nullptr)
    stability->preserveSpeedFactor = factor;
}

// The texts are taken by value so that they live in the coroutine frame. The second is used only
// after the settle wait, by which time a reference to a caller's temporary might dangle.
platform::Coroutine VEXA_ESPDetailedTest::ResetAndAccelerate(std::string resetText, std::string accelerateText,
                                                             float kmh, float timeoutSeconds) {
  testStatus = std::move(resetText);
  ResetVehicle();
  co_await platform::WaitForSeconds(kManoeuvreSettleSeconds);
  testStatus = std::move(accelerateText);
  co_await AccelerateTo(kmh, 1.0f, timeoutSeconds);
}

// The override is set once and not withdrawn on return, so the throttle stays applied until the
// next override or release. Nothing tells the caller whether the speed was reached or the time ran
// out.
platform::Coroutine VEXA_ESPDetailedTest::AccelerateTo(float kmh, float throttle, float timeoutSeconds) {
  OverrideInputs(throttle, 0.0f, 0.0f, 0.0f);
  const float deadline = platform::Time::time() + timeoutSeconds;
  // The deadline ends the wait for a car too slow to reach the target. The vehicle is tested first
  // because the speed is read through it, and again after each frame because it may vanish while
  // the routine is suspended.
  while (vehicle && vehicle->absoluteSpeed() < kmh && platform::Time::time() < deadline)
    co_await platform::NextFrame{};
}

// Appends without clearing, which lets the hysteresis and lane-change tests chain several windows
// into one record. `inputs` follows the order of OverrideInputs: throttle first, steer third.
platform::Coroutine VEXA_ESPDetailedTest::SampleWindow(float seconds, std::array<float, 4> inputs) {
  const float end = platform::Time::time() + seconds;
  while (platform::Time::time() < end) {
    OverrideInputs(inputs[0], inputs[1], inputs[2], inputs[3]);
    // Sampled before the wait, so the first row shows the car before these inputs have acted on a
    // physics step. Swapping the two would drop that starting row.
    samples.push_back(TakeSample());
    co_await platform::WaitForFixedUpdate{};
  }
}

// Reorders the arguments: the table lists steer, duration, throttle, while the window wants
// throttle first.
platform::Coroutine VEXA_ESPDetailedTest::MooseSegment(float steer, float duration, float throttle) {
  co_await SampleWindow(duration, {throttle, 0.0f, steer, 0.0f});
}

// Empties `samples` and makes room for `seconds` of steps, so the window
// itself allocates nothing.
static void ManoeuvreStartWindow(std::vector<VEXA_ESPDetailedTest::Sample>& samples, float seconds) {
  samples.clear();
  const float step = platform::Time::fixedDeltaTime();
  // One row per step plus four spare: 2.5 s at a 0.02 s step reserves 129. The guard avoids
  // dividing by a zero step; the vector then simply grows as rows arrive.
  if (step > 0.0f) samples.reserve(static_cast<std::size_t>(std::ceil(seconds / step)) + 4);
}

// Physics steps until `seconds` of game time have passed, unsampled.
static platform::Coroutine ManoeuvreWaitSteps(float seconds) {
  // Leaves the current override alone, so a pulse set just before the call lasts for this time.
  const float end = platform::Time::time() + seconds;
  while (platform::Time::time() < end) co_await platform::WaitForFixedUpdate{};
}

// ---------------------------------------------------------------------------
// The tests

platform::Coroutine VEXA_ESPDetailedTest::TestHysteresis() {
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  // Set explicitly so that a factor from an earlier Preserve Speed test does not carry over into
  // this one.
  SetPreserveSpeedFactor(0.0f);
  co_await ResetAndAccelerate("Hysteresis: Reset", "Hysteresis: Accelerate to 65 km/h", 65.0f, 15.0f);
  testStatus = "Hysteresis: Cycle corners";
  // Four cycles of 2.1 s, 8.4 s in all, go into one buffer. The verdict compares neighbouring
  // rows, so an ESP change that falls between two windows is still seen.
  ManoeuvreStartWindow(samples, 4.0f * (0.6f + 1.5f));
  for (int cycle = 0; cycle < 4; ++cycle) {
    // The steered phase is there to trip ESP and the straight, light-throttle phase to let it drop
    // out. The verdict needs three activations, so four cycles leave one to spare.
    co_await SampleWindow(0.6f, {0.6f, 0.0f, 0.55f, 0.0f});
    co_await SampleWindow(1.5f, {0.15f, 0.0f, 0.0f, 0.0f});
  }
  ReleaseInputs();
  FinishTest(EvaluateHysteresis(), "Hysteresis: Complete", "hysteresis");
}

platform::Coroutine VEXA_ESPDetailedTest::TestSideslipSpinRisk() {
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  co_await ResetAndAccelerate("Sideslip: Reset", "Sideslip: Accelerate to 80 km/h", 80.0f, 18.0f);
  testStatus = "Sideslip: Pulse";
  OverrideInputs(1.0f, 0.0f, 0.5f, 1.0f);
  co_await ManoeuvreWaitSteps(0.18f);
  // Emptied after the pulse, so its rows do not count: the sideslip and the ESP response must show
  // in the 2.5 s that follow.
  ManoeuvreStartWindow(samples, 2.5f);
  co_await SampleWindow(2.5f, {0.9f, 0.0f, 0.5f, 0.0f});
  ReleaseInputs();
  FinishTest(EvaluateSideslipSpinRisk(), "Sideslip: Complete", "sideslip_spin_risk");
}

platform::Coroutine VEXA_ESPDetailedTest::TestSpinRecovery() {
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  SetPreserveSpeedFactor(0.0f);
  co_await ResetAndAccelerate("SpinRecovery: Reset", "SpinRecovery: Accelerate to 60 km/h", 60.0f, 15.0f);
  testStatus = "SpinRecovery: Sustain left yaw";
  const float injectEnd = platform::Time::time() + 0.5f;
  // Repeated at each physics step because the simulation changes the spin in between; a single
  // push could die out before sampling starts.
  while (platform::Time::time() < injectEnd) {
    OverrideInputs(0.3f, 0.0f, 0.0f, 0.0f);
    // The body is fetched again on every pass, since the vehicle may disappear during the wait
    // below.
    if (platform::Rigidbody* body = vehicle ? vehicle->Rigid().get() : nullptr) {
      platform::Vector3 spin = body->angularVelocity();
      // min replaces anything slower than the wanted left turn and keeps a faster one: 0.2 becomes
      // -1.5, while -2.0 stays. The x and z parts go back unchanged, so pitch and roll are not
      // disturbed.
      spin.y = std::min(spin.y, kManoeuvreInjectedYaw);
      body->SetAngularVelocity(spin);
    }
    co_await platform::WaitForFixedUpdate{};
  }
  // Recording starts once the injection stops, so the peak yaw in the verdict is what the car
  // still carries, not what is being forced on it.
  ManoeuvreStartWindow(samples, 2.0f);
  co_await SampleWindow(2.0f, {0.3f, 0.0f, 0.0f, 0.0f});
  ReleaseInputs();
  FinishTest(EvaluateSpinRecovery(), "SpinRecovery: Complete", "spin_recovery");
}

platform::Coroutine VEXA_ESPDetailedTest::TestMoose() {
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  co_await ResetAndAccelerate("Moose: Reset", "Moose: Accelerate to 70 km/h", 70.0f, 15.0f);
  testStatus = "Moose: Execute lane change";
  float total = 0.0f;
  // Summed from the table, so an edited segment resizes the buffer without another change here.
  for (const ManoeuvreMooseStep& step : kMooseSteps) total += step.duration;
  ManoeuvreStartWindow(samples, total);
  for (const ManoeuvreMooseStep& step : kMooseSteps) co_await MooseSegment(step.steer, step.duration, step.throttle);
  ReleaseInputs();
  FinishTest(EvaluateMoose(), "Moose: Complete", "moose");
}

platform::Coroutine VEXA_ESPDetailedTest::TestSkidpad() {
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  co_await ResetAndAccelerate("Skidpad: Reset", "Skidpad: Straight-line accelerate to 85 km/h", 85.0f, 18.0f);
  ManoeuvreStartWindow(samples, 6.0f);
  testStatus = "Skidpad: Coast with constant steer";
  // With no throttle, speed bleeds off through the window. That is why the verdict can take the
  // first third of the rows as high speed and the last as low.
  co_await SampleWindow(6.0f, {0.0f, 0.0f, 0.7f, 0.0f});
  ReleaseInputs();
  FinishTest(EvaluateSkidpad(), "Skidpad: Complete", "skidpad");
}

platform::Coroutine VEXA_ESPDetailedTest::TestLiftOffOversteer() {
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  co_await ResetAndAccelerate("LiftOff: Reset", "LiftOff: Accelerate to 90 km/h", 90.0f, 20.0f);
  testStatus = "LiftOff: Enter corner";
  const float cornerEnd = platform::Time::time() + 1.2f;
  // Settles the car into the corner before the lift. These steps and the pulse after them are not
  // recorded.
  while (platform::Time::time() < cornerEnd) {
    OverrideInputs(0.8f, 0.0f, 0.5f, 0.0f);
    co_await platform::WaitForFixedUpdate{};
  }
  testStatus = "LiftOff: Pulse";
  OverrideInputs(0.0f, 0.0f, 0.5f, 0.5f);
  co_await ManoeuvreWaitSteps(0.15f);
  ManoeuvreStartWindow(samples, 2.5f);
  testStatus = "LiftOff: Release throttle";
  // Read after the pulse, so the engage time does not include its 0.15 s.
  const float liftOff = platform::Time::time();
  const float end = liftOff + 2.5f;
  bool seen = false;
  // Stays at -1 if ESP never engages; `seen` then stays false and sends the verdict to its failure
  // branch.
  float engageTime = -1.0f;
  // Does what SampleWindow does, with a loop of its own because it also notes when the first
  // engaged row arrives. Later engagements do not move that time.
  while (platform::Time::time() < end) {
    OverrideInputs(0.0f, 0.0f, 0.5f, 0.0f);
    const Sample sample = TakeSample();
    samples.push_back(sample);
    if (!seen && sample.espEngaged) {
      seen = true;
      engageTime = sample.time - liftOff;
    }
    co_await platform::WaitForFixedUpdate{};
  }
  ReleaseInputs();
  FinishTest(EvaluateLiftOff(seen, engageTime), "LiftOff: Complete", "liftoff_oversteer");
}

// ---------------------------------------------------------------------------
// Verdicts

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::EvaluateHysteresis() const {
  const ManoeuvreBands bands = ManoeuvreBandsOf(vehicle ? vehicle->Stability().get() : nullptr);
  int activations = 0, actViolations = 0, deactViolations = 0, holdViolations = 0;
  // If ESP is already on in the first row, its release is measured from -1 and so reads as a long
  // hold, not as a violation.
  float lastActivation = -1.0f;
  // Edges are found by comparing neighbours, so row 0 serves only as a predecessor. With no rows
  // or just one the loop is skipped and the verdict reports 0 activations.
  for (std::size_t i = 1; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    const bool before = samples[i - 1].espEngaged;
    const float e = std::fabs(s.yawErrorDegS);
    if (s.espEngaged && !before) {
      ++activations;
      lastActivation = s.time;
      // Allows 0.5 deg/s for the error having moved between ESP's decision and the sample. For a
      // band of 8, engaging at 7.6 is accepted and at 7.4 counted.
      if (e + 0.5f < bands.on) ++actViolations;
    } else if (!s.espEngaged && before) {
      // The 0.02 s allowance comes on top of the float tolerance. For a minimum hold of 0.30 s,
      // 0.28 s passes, as 0.30 is not below 0.299; 0.26 s reaches only 0.28 and is counted.
      if ((s.time - lastActivation) + 0.02f < bands.minHold - kManoeuvreHoldTolerance) ++holdViolations;
      // Here the slack works the other way, since release is expected at small errors: for a band
      // of 4, letting go at 4.4 is accepted and at 4.6 counted.
      if (e - 0.5f > bands.off) ++deactViolations;
    }
  }
  if (activations < 3)
    return ManoeuvreResult(DetailedTestType::Hysteresis, false,
                      fmt::format("Insufficient transitions ({} activations, need >=3)", activations),
                      fmt::format("Hysteresis band cannot be validated from {} activation(s). Need at least 3 clean "
                                  "on/off cycles to exercise the hysteresis zone. Activation band {:.1f} deg/s, "
                                  "deactivation {:.1f} deg/s.",
                                  activations, bands.on, bands.off));
  // The categories are judged separately, so one violation of each kind still passes while two of
  // the same kind fail.
  const bool passed = actViolations <= 1 && deactViolations <= 1 && holdViolations <= 1;
  return ManoeuvreResult(DetailedTestType::Hysteresis, passed,
                    fmt::format("{} ({} activations, {} act-viol, {} deact-viol, {} hold-viol)",
                                passed ? "Hysteresis respected" : "Hysteresis violated", activations, actViolations,
                                deactViolations, holdViolations),
                    fmt::format("Activation band {:.1f} deg/s, deactivation {:.1f} deg/s, min hold {:.2f}s. 1 "
                                "violation per category tolerated for sample aliasing.",
                                bands.on, bands.off, bands.minHold));
}

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::EvaluateSideslipSpinRisk() const {
  const float m = ManoeuvreBandsOf(vehicle ? vehicle->Stability().get() : nullptr).sideslipMax;
  float peak = 0.0f;
  int over = 0, espOn = 0;
  bool classified = false;
  for (const Sample& s : samples) {
    const float beta = std::fabs(s.sideslipDeg);
    // Updated ahead of the filter, so the failure message can show how close the car came to the
    // limit.
    peak = std::max(peak, beta);
    // Rows at or below the limit are ignored from here on, so ESP activity at small angles cannot
    // earn a pass.
    if (beta <= m) continue;
    ++over;
    if (s.espEngaged) ++espOn;
    // One oversteer row above the limit is enough, and it need not be a row in which ESP is
    // engaged.
    if (s.isOversteer) classified = true;
  }
  // Covers the whole window, including rows below the sideslip limit.
  const ManoeuvreSpeedRange range = ManoeuvreSpeedRangeOf(samples);
  if (over < 3)
    return ManoeuvreResult(DetailedTestType::SideslipSpinRisk, false,
                      fmt::format("Failed to exceed sideslipMaxAngle ({:.1f} deg)", m),
                      fmt::format("Peak |beta| {:.1f} deg. Forward speed range {:.0f}-{:.0f} km/h.", peak, range.low,
                                  range.high));
  const bool passed = espOn >= 3 && classified;
  return ManoeuvreResult(
      DetailedTestType::SideslipSpinRisk, passed,
      fmt::format("{} (peak beta {:.1f} deg, ESP-on {}/{})",
                  passed ? "ESP engaged on sideslip trigger" : "ESP bailed (forward-speed gate)", peak, espOn, over),
      fmt::format("sideslipMaxAngle = {:.1f} deg. Oversteer classified: {}. Forward speed range during slide: "
                  "{:.0f}-{:.0f} km/h (gate=14 km/h).",
                  m, classified ? "True" : "False", range.low, range.high));
}

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::EvaluateSpinRecovery() const {
  float peak = 0.0f;
  int esp = 0, oversteer = 0, frontRight = 0;
  for (const Sample& s : samples) {
    peak = std::max(peak, std::fabs(s.yawActualDegS));
    if (!s.espEngaged) continue;
    ++esp;
    if (s.isOversteer) ++oversteer;
    // Index 1 is the front right wheel, the outer front wheel in a left spin. Rows that brake
    // another wheel still raise `esp` and so lower the share tested below.
    if (s.activeWheelIndex == 1) ++frontRight;
  }
  // The gates run from cause to effect: yaw present, ESP engaged, right wheel braked. Testing the
  // wheel share first would blame the wheel choice for a spin that never took hold.
  if (peak < 10.0f)
    return ManoeuvreResult(DetailedTestType::SpinRecovery, false,
                      fmt::format("Yaw injection didn't persist (peak {:.1f} deg/s)", peak),
                      "Stabilizers damped injected yaw before ESP could react.");
  if (esp < 5)
    return ManoeuvreResult(DetailedTestType::SpinRecovery, false,
                      fmt::format("ESP did not engage (peak yaw {:.1f} deg/s, {} ESP samples)", peak, esp),
                      fmt::format("Despite injected yaw of {:.1f} deg/s, ESP did not intervene.", peak));
  const auto espCount = static_cast<float>(esp);
  // Both shares are strict. With 20 engaged rows, the front right wheel must be braked in at least
  // 6 and oversteer reported in at least 11.
  const bool passed = static_cast<float>(frontRight) > 0.25f * espCount && static_cast<float>(oversteer) > 0.5f * espCount;
  return ManoeuvreResult(DetailedTestType::SpinRecovery, passed,
                    fmt::format("{} (peak yaw {:.0f} deg/s, ESP {}, oversteer {}, FR brake {})",
                                passed ? "Spin recovery braked actual-outer front" : "Wrong wheel for spin direction",
                                peak, esp, oversteer, frontRight),
                    "Left spin with 0 steer -> yawRef=0 branch -> oversteer classification -> brake FR (index 1) as "
                    "outer of actual yaw.");
}

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::EvaluateMoose() const {
  // An empty record gives 0 here and a peak yaw of 0, so it ends in the "not registered" branch
  // below.
  const float endSpeed = samples.empty() ? 0.0f : samples.back().speed;
  float peakBeta = 0.0f, peakYaw = 0.0f;
  int overCap = 0;
  for (const Sample& s : samples) {
    peakBeta = std::max(peakBeta, std::fabs(s.sideslipDeg));
    peakYaw = std::max(peakYaw, std::fabs(s.yawActualDegS));
    if (std::fabs(s.sideslipDeg) > kManoeuvreMooseBetaCap) ++overCap;
  }
  if (peakYaw <= 10.0f)
    return ManoeuvreResult(DetailedTestType::MooseTest, false,
                      fmt::format("Moose maneuver not registered (peak yaw {:.1f} deg/s)", peakYaw),
                      fmt::format("Yaw rate stayed below 10 deg/s across {} samples. Lane change didn't execute.",
                                  samples.size()));
  // Up to four rows may exceed the sideslip cap, however far and whether or not they are adjacent.
  // The speed condition rejects a car that stayed in line only by nearly stopping.
  const bool passed = overCap < 5 && endSpeed > 15.0f;
  return ManoeuvreResult(DetailedTestType::MooseTest, passed,
                    fmt::format("{} (peak beta {:.1f} deg, peak yaw {:.1f} deg/s, end {:.0f} km/h)",
                                passed ? "Moose completed within envelope" : "Moose exceeded envelope", peakBeta,
                                peakYaw, endSpeed),
                    fmt::format("Beta > {:.0f} deg samples = {} (cap = 20 deg, real ISO 3888-2 fails at >15). Passing "
                                "requires < 5 over-cap and end speed > 15 km/h.",
                                kManoeuvreMooseBetaCap, overCap));
}

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::EvaluateSkidpad() const {
  const std::size_t n = samples.size();
  // Besides rejecting short runs, this guarantees at least 10 rows per third and makes the later
  // samples.back() valid.
  if (n < 30)
    return ManoeuvreResult(DetailedTestType::Skidpad, false, "Skidpad too short",
                      fmt::format("Only {} samples. Vehicle may be too slow.", n));
  // Integer division drops the remainder, which falls to the middle. 100 rows give t = 33: rows
  // 0-32 are high, 67-99 low, and the 34 between are skipped.
  const std::size_t t = n / 3;
  float highPeak = 0.0f, lowMin = kManoeuvreFallbackHigh, peakBeta = 0.0f;
  int highOver = 0, highUnder = 0, lowOver = 0, lowUnder = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool high = i < t;
    if (!high && i < n - t) continue;  // the middle third is not judged
    const Sample& s = samples[i];
    // Placed after the skip, so a sideslip peak in the middle third does not count against the
    // car.
    peakBeta = std::max(peakBeta, std::fabs(s.sideslipDeg));
    if (high) {
      highPeak = std::max(highPeak, s.speed);
    } else {
      lowMin = std::min(lowMin, s.speed);
    }
    if (!s.espEngaged) continue;
    // Binds a reference to one of the four counters, by class and by third. An engaged row not
    // flagged as oversteer is booked as understeer.
    int& count = s.isOversteer ? (high ? highOver : lowOver) : (high ? highUnder : lowUnder);
    ++count;
  }
  const float endSpeed = samples.back().speed;
  // The bound of 3 x understeer + 5 tolerates some oversteer even without understeer: 0 understeer
  // rows allow 5, and 2 allow 11. The low-speed counts are reported but do not affect the verdict.
  const bool passed = peakBeta < 20.0f && endSpeed > 10.0f && highOver <= 3 * highUnder + 5;
  return ManoeuvreResult(
      DetailedTestType::Skidpad, passed,
      fmt::format("{} (peak beta {:.1f} deg, end {:.0f} km/h)",
                  passed ? "Skidpad coast stable \u2014 car held the circle" : "Skidpad coast lost control", peakBeta,
                  endSpeed),
      fmt::format("Coast test: accel to 85 km/h, then 0 throttle + 0.7 steer for 6s. Speed: high-third peak {:.0f} "
                  "km/h, low-third min {:.0f} km/h. ESP engagement \u2014 high: {} under / {} over | low: {} under / "
                  "{} over. On dry mu=0.9, tires deliver the friction-capped yawRef so understeer rarely dominates; "
                  "lower estimatedMu to force it.",
                  highPeak, lowMin, highUnder, highOver, lowUnder, lowOver));
}

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::EvaluateLiftOff(bool espSeen, float engageTime) const {
  int esp = 0, oversteer = 0;
  for (const Sample& s : samples) {
    if (!s.espEngaged) continue;
    ++esp;
    if (s.isOversteer) ++oversteer;
  }
  const ManoeuvreSpeedRange range = ManoeuvreSpeedRangeOf(samples);
  // Kept apart from the late case, because the engage time of -1 has no meaning and would be
  // printed as -1000 ms.
  if (!espSeen)
    return ManoeuvreResult(DetailedTestType::LiftOffOversteer, false, "ESP did not engage on lift-off",
                      fmt::format("Lift-off transient was not detected. Forward speed range {:.0f}-{:.0f} km/h. If "
                                  "low, ESP's speed gate (14 km/h forward) may have bailed during heavy slide.",
                                  range.low, range.high));
  // ESP must first engage within 1 s of the lift, and more than 40% of engaged rows must report
  // oversteer: 9 or more out of 20. That share is taken over the whole window, not just around the
  // first engagement.
  const bool passed =
      engageTime >= 0.0f && engageTime <= 1.0f && static_cast<float>(oversteer) > 0.4f * static_cast<float>(esp);
  return ManoeuvreResult(DetailedTestType::LiftOffOversteer, passed,
                    fmt::format("{} (engage in {:.0f} ms, oversteer {}/{})",
                                passed ? "ESP caught lift-off transient" : "ESP caught lift-off (late or wrong class)",
                                engageTime * 1000.0f, oversteer, esp),
                    fmt::format("Forward speed {:.0f}-{:.0f} km/h. D-gain should respond within 500-1000 ms with "
                                "oversteer classification.",
                                range.low, range.high));
}

}  // namespace QuorvaneGames
