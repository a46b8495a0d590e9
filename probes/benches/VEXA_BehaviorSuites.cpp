// The behaviour bench's two suites: the Race manoeuvres (launch, braking,
// skidpad, slalom, throttle in a corner) and the Drift manoeuvres (initiate,
// sustain, counter-steer recovery, throttle modulation, S-transition). Each
// manoeuvre is a routine of the shared shape (VEXA_BehaviorTest.h); its
// per-step figures live in a small measure fed one sample at a time and its
// verdict in an evaluation that turns the figures into a result, so both can
// be checked without driving a car.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/probes/benches/VEXA_BehaviorTest.h"
#include "vexa/probes/benches/VEXA_StabilityTest.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Compared with the torque's absolute value, so a wheel under negative motor torque counts as
// powered too. Exactly 1 does not.
constexpr float kSuitesPoweredTorque = 1.0f;       // N·m of motor torque that makes a wheel powered
// Serves both as the bar each sample must meet to extend a run and as the least peak the verdict
// accepts. The failure text spells out 0.85 itself and has to be changed along with it.
constexpr float kSuitesSkidpadG = 0.85f;           // g the skidpad must reach and hold
// Both ends belong to the band. DriftSustain's summary text spells out [18, 55], so it must follow
// any change here.
constexpr float kSuitesSustainLow = 18.0f;         // deg, DriftSustain's band
constexpr float kSuitesSustainHigh = 55.0f;
// Keeps slip angles that flicker around zero from being taken for a change of drift side.
constexpr float kSuitesReversalBeta = 5.0f;        // deg past which a sign change counts

// The decimals index the table directly, so they must be 0, 1 or 2.
std::string SuitesFixed(float value, int decimals) {
  static constexpr const char* kPatterns[] = {"F0", "F1", "F2"};
  return platform::Format(value, kPatterns[decimals]);
}

// Strings and metrics are taken by value and moved on, so a caller that moves its metrics in must
// not read them afterwards.
VEXA_BehaviorTest::TestResult SuitesResult(VEXA_BehaviorTest::Suite suite, const char* name, bool passed, std::string summary, std::string detail,
                        std::vector<std::pair<std::string, float>> metrics) {
  VEXA_BehaviorTest::TestResult result;
  result.suite = suite;
  result.testName = name;
  result.passed = passed;
  result.summary = std::move(summary);
  result.detail = std::move(detail);
  result.metrics = std::move(metrics);
  return result;
}

float SuitesFixedStep() { return platform::Time::fixedDeltaTime(); }

}  // namespace

// ---------------------------------------------------------------------------
// Race measures and verdicts

bool VEXA_BehaviorTest::AccelMeasure::Step(const TestSample& s) {
  // Overwritten at each step, so after a run that times out it holds the final sample's speed. It
  // stays empty when no sample arrived.
  lastSpeed = s.speed;
  // One flag for all four wheels: a step in which two wheels spin still adds 1 to
  // sustainedSlipCount.
  bool overBar = false;
  for (std::size_t i = 0; i < 4; ++i) {
    float raw = 0.0f;
    // The filter runs for each wheel before the torque check, because filteredPeakUnits carries
    // over from step to step. Skipping unpowered wheels first would leave gaps in the filter's
    // history around gear changes or lifted throttle. The raw value is not used here.
    const bool valid = VEXA_StabilityTest::TryFilterTcsPeakUnits(s.solverDriven[i], s.slipRatio[i],
                                                                 s.peakSlipRatio[i], filteredPeakUnits[i], raw);
    if (std::fabs(s.motorTorque[i]) <= kSuitesPoweredTorque) continue;
    if (valid) {
      peakSlip = std::max(peakSlip, filteredPeakUnits[i]);
      if (!VEXA_StabilityTest::TcsPeakWithinBar(s.solverDriven[i], filteredPeakUnits[i], s.peakSlipRatio[i])) overBar = true;
    } else if (invalidMeasurement.empty()) {
      // The first bad reading of a powered wheel is kept and later ones are ignored. It is enough
      // to fail the test, since EvaluateAccel looks at it before anything else.
      invalidMeasurement = WheelNames[i];
      invalidMeasurement += s.solverDriven[i] ? " has an invalid tire peak or slip ratio" : " is not solver-driven";
    }
  }
  if (overBar) ++sustainedSlipCount;
  // Checked after the slip bookkeeping, so the step that reaches 100 km/h still counts towards
  // wheelspin. Returning true means finished; the caller negates it for the sampler.
  if (s.speed >= 100.0f) {
    reached100 = true;
    timeTo100 = s.time;
    return true;
  }
  return false;
}

// Expects one surface speed per wheel in m/s, in the same unit as the vehicle speed. A wheel
// without a value counts as not locked and ends its streak.
void VEXA_BehaviorTest::BrakeMeasure::Step(const std::array<std::optional<float>, 4>& wheelSurfaceSpeeds,
                                           float vehicleSpeedMs) {
  for (std::size_t i = 0; i < 4; ++i) {
    const bool locked =
        wheelSurfaceSpeeds[i].has_value() && VEXA_StabilityTest::IsWheelLocked(*wheelSurfaceSpeeds[i], vehicleSpeedMs);
    // Each wheel has its own streak and a single free step resets it. Locked for 6 steps, free for
    // 1 and locked for 7 gives a maximum of 7, not 13.
    streak[i] = locked ? streak[i] + 1 : 0;
    maxConsecutiveLock = std::max(maxConsecutiveLock, streak[i]);
  }
}

// Grip is judged by the size of the lateral g, so the turning direction does not matter for it;
// the yaw check below keeps the sign.
void VEXA_BehaviorTest::SkidpadMeasure::Step(const TestSample& s) {
  ++totalCount;
  const float g = std::fabs(s.lateralG);
  peakLatG = std::max(peakLatG, g);
  // Counts unbroken runs, so a single step under the bar starts again from 0. Only the longest run
  // is handed to the verdict.
  currentRun = g >= kSuitesSkidpadG ? currentRun + 1 : 0;
  longestRun = std::max(longestRun, currentRun);
  // The manoeuvre steers to the positive side, so a matching yaw rate is positive. Rates of 5
  // deg/s or less, negative ones included, count as not matching.
  if (s.yawRate > 5.0f) ++yawSignMatchCount;
}

// Tests the outcomes in order of weight: an invalid measurement first, because the slip figures
// mean nothing then, next wheelspin, then success, and last the timeout. The metrics are built
// before the first branch, so each outcome reports the same set.
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateAccel(const AccelMeasure& m) {
  const std::string peak = " (peak " + SuitesFixed(m.peakSlip, 2) + " longitudinal peak units)";
  const std::string count = std::to_string(m.sustainedSlipCount);
  // A time of 0 here means that 100 km/h was not reached; reached100 tells the two cases apart.
  std::vector<std::pair<std::string, float>> metrics{
      {"timeTo100_s", m.reached100 ? m.timeTo100 : 0.0f},
      {"peakSlip_peakUnits", m.peakSlip},
      {"slipMeasurementValid", m.invalidMeasurement.empty() ? 1.0f : 0.0f},
      {"sustainedSlipCount", static_cast<float>(m.sustainedSlipCount)},
      {"reached100", m.reached100 ? 1.0f : 0.0f}};
  if (!m.invalidMeasurement.empty())
    return SuitesResult(Suite::Race, "Accel_0_100", false,
                        "Invalid launch wheelspin measurement: " + m.invalidMeasurement + peak,
                        "Each powered wheel must use the solver and have a finite slip ratio and a finite, "
                        "positive tire peak.",
                        std::move(metrics));
  // Ten steps over the bar still pass, the eleventh fails. The steps need not be consecutive.
  if (m.reached100 && m.sustainedSlipCount > 10)
    return SuitesResult(Suite::Race, "Accel_0_100", false, "Excess wheelspin during launch" + peak,
                        "Reached 100 km/h in " + SuitesFixed(m.timeTo100, 2) +
                            " s but filtered slip exceeded 1.5 longitudinal peak units in " + count +
                            " physics steps (maximum 10).",
                        std::move(metrics));
  if (m.reached100)
    return SuitesResult(Suite::Race, "Accel_0_100", true, "0-100 in " + SuitesFixed(m.timeTo100, 2) + " s" + peak,
                        "Filtered slip exceeded 1.5 longitudinal peak units in " + count +
                            " physics steps (maximum 10).",
                        std::move(metrics));
  // Without a single sample there is no speed to show, so a question mark takes its place.
  const std::string speed = m.lastSpeed ? SuitesFixed(*m.lastSpeed, 0) : std::string("?");
  return SuitesResult(Suite::Race, "Accel_0_100", false, "Did not reach 100 km/h" + peak,
                      "Peak speed " + speed + " km/h within 12 s. Peak slip " + SuitesFixed(m.peakSlip, 2) +
                          " longitudinal peak units.",
                      std::move(metrics));
}

// The distance is judged before the lock, so a stop that misses both bars is reported by its
// distance. The lock threshold is only reported and decides nothing here.
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateBrake(float startSpeed, float stopDist,
                                                              int maxConsecutiveLock, float lockThreshold,
                                                              float stepSeconds) {
  // Turns steps into seconds: 12 locked steps of 0.02 s give 0.24 s. The verdict itself compares
  // the step count, so the time it tolerates changes with the step length.
  const float lock = stepSeconds * static_cast<float>(maxConsecutiveLock);
  std::vector<std::pair<std::string, float>> metrics{{"startSpeed_kmh", startSpeed},
                                                     {"stopDist_m", stopDist},
                                                     {"maxConsecutiveLockFrames", static_cast<float>(maxConsecutiveLock)},
                                                     {"maxLockDuration_s", lock},
                                                     {"lockThreshold", lockThreshold}};
  // A stop of exactly 60 m passes.
  if (stopDist > 60.0f)
    return SuitesResult(Suite::Race, "Brake_100_0", false, "Stop distance " + SuitesFixed(stopDist, 1) + " m",
                        "From " + SuitesFixed(startSpeed, 0) + " km/h, vehicle covered " + SuitesFixed(stopDist, 1) +
                            " m before stopping (target < 60 m). Max wheel lock " + SuitesFixed(lock, 2) + " s.",
                        std::move(metrics));
  if (maxConsecutiveLock > 10)
    return SuitesResult(Suite::Race, "Brake_100_0", false, "Wheel locked " + SuitesFixed(lock, 2) + " s",
                        "A wheel turned slower than 5 % of the vehicle speed for " +
                            std::to_string(maxConsecutiveLock) + " consecutive frames during " +
                            SuitesFixed(stopDist, 1) + " m stop.",
                        std::move(metrics));
  return SuitesResult(Suite::Race, "Brake_100_0", true, "Stopped in " + SuitesFixed(stopDist, 1) + " m",
                      "From " + SuitesFixed(startSpeed, 0) + " km/h. Max lock " + SuitesFixed(lock, 2) +
                          " s at threshold " + SuitesFixed(lockThreshold, 2) + ", well within ABS modulation.",
                      std::move(metrics));
}

// Checks direction, then peak, then duration, since a long run of high g says little if the car is
// not turning the way it is steered.
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateSkidpad(float peakLatG, float sustainedDuration,
                                                                int yawSignMatchCount, int totalCount) {
  // With no samples the share is 0, which ends in the yaw failure just below instead of a division
  // by zero. The metric keeps the fraction while the text shows percent: 150 of 200 is stored as
  // 0.75 and printed as 75.
  const float share =
      totalCount > 0 ? static_cast<float>(yawSignMatchCount) / static_cast<float>(totalCount) : 0.0f;
  const std::string pct = SuitesFixed(share * 100.0f, 0);
  std::vector<std::pair<std::string, float>> metrics{{"peakLatG", peakLatG},
                                                     {"sustainedDuration_s", sustainedDuration},
                                                     {"yawMatchPct", share},
                                                     {"totalSamples", static_cast<float>(totalCount)}};
  if (share < 0.7f)
    return SuitesResult(Suite::Race, "Skidpad", false, "Yaw direction inconsistent",
                        "Yaw rate matched steer direction only " + pct +
                            "% of samples. Vehicle may be sliding wide or spinning.",
                        std::move(metrics));
  if (peakLatG < kSuitesSkidpadG)
    return SuitesResult(Suite::Race, "Skidpad", false,
                        "Insufficient lateral grip (peak " + SuitesFixed(peakLatG, 2) + " g)",
                        "Vehicle did not reach 0.85 g sustained. Peak lateral G " + SuitesFixed(peakLatG, 2) +
                            ", sustained " + SuitesFixed(sustainedDuration, 2) + " s.",
                        std::move(metrics));
  // The duration is that of the longest unbroken run: 160 steps of 0.02 s make 3.2 s and pass,
  // while two runs of 100 steps make 2 s and fail.
  if (sustainedDuration < 3.0f)
    return SuitesResult(Suite::Race, "Skidpad", false, "Grip not sustained",
                        "Reached " + SuitesFixed(peakLatG, 2) + " g but only sustained for " +
                            SuitesFixed(sustainedDuration, 2) + " s (target >= 3 s).",
                        std::move(metrics));
  return SuitesResult(Suite::Race, "Skidpad", true,
                      "Peak " + SuitesFixed(peakLatG, 2) + " g, sustained " + SuitesFixed(sustainedDuration, 2) + " s",
                      "Yaw direction matched steer in " + pct + "% of samples.", std::move(metrics));
}

// endVx is signed, so a car rolling backwards at the end fails the first check. That check comes
// before the yaw one, so a spin that cost the speed is reported as lost momentum.
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateSlalom(float peakYaw, float endVx) {
  std::vector<std::pair<std::string, float>> metrics{{"peakYawRate_degps", peakYaw}, {"endLocalVx_mps", endVx}};
  if (endVx < 5.0f)
    return SuitesResult(Suite::Race, "Slalom", false, "Lost forward momentum",
                        "End-of-test forward velocity " + SuitesFixed(endVx, 1) +
                            " m/s (vehicle may have spun). Peak yaw rate " + SuitesFixed(peakYaw, 0) + " deg/s.",
                        std::move(metrics));
  if (peakYaw > 110.0f)
    return SuitesResult(Suite::Race, "Slalom", false, "Yaw spike " + SuitesFixed(peakYaw, 0) + " deg/s",
                        "Peak yaw rate exceeded 110 deg/s. Vehicle is unstable in transient input. End vx " +
                            SuitesFixed(endVx, 1) + " m/s.",
                        std::move(metrics));
  return SuitesResult(Suite::Race, "Slalom", true,
                      "Peak yaw " + SuitesFixed(peakYaw, 0) + " deg/s, end vx " + SuitesFixed(endVx, 1) + " m/s",
                      "Vehicle tracked the slalom without spinning. Stable transient response.", std::move(metrics));
}

// The corner is steered to the positive side, so a positive delta means the car turned in more
// once the throttle came on. From 20 deg/s before, 30 after is balanced (+10), 40 is oversteer
// (+20) and 2 is understeer (-18).
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateThrottleOnCorner(float preYawAvg, float postYawAvg) {
  const float delta = postYawAvg - preYawAvg;
  const char* tendency = std::fabs(delta) <= 15.0f ? "balanced" : delta < -15.0f ? "understeer" : "oversteer";
  // Understeer passes along with balanced; oversteer alone fails. The string_view makes this a
  // comparison of text, not of pointers.
  const bool passed = std::string_view(tendency) != "oversteer";
  return SuitesResult(Suite::Race, "ThrottleOnCorner", passed,
                      std::string(tendency) + " (\u0394yaw " + SuitesFixed(delta, 1) + " deg/s)",
                      "Pre-ramp yaw avg " + SuitesFixed(preYawAvg, 1) + " deg/s, post-ramp yaw avg " +
                          SuitesFixed(postYawAvg, 1) + " deg/s.",
                      {{"preYawAvg_degps", preYawAvg}, {"postYawAvg_degps", postYawAvg}, {"deltaYaw_degps", delta}});
}

// The approach aims at 100 km/h but the gate asks for 90, so a car that falls a little short is
// still tested. The speed for the message is read at this moment, and is 0 without a vehicle.
bool VEXA_BehaviorTest::PassesBrakeGate() {
  const VEXA_CarController* car = vehicle.get();
  const float speed = car != nullptr ? car->absoluteSpeed() : 0.0f;
  return PassesEntryGate(Suite::Race, "Brake_100_0", 90.0f, "100",
                         "Vehicle peaked at " + SuitesFixed(speed, 0) + " km/h within 12 s; brake test aborted.");
}

// ---------------------------------------------------------------------------
// Race manoeuvres

platform::Coroutine VEXA_BehaviorTest::TestAccel_0_100() {
  co_await BeginManoeuvre(Suite::Race, 1, "Accel 0-100");
  testStatus = "Race 1/5: Full throttle...";
  // The arguments run throttle, brake, steering, handbrake, as the other calls in this file show.
  OverrideInputs(1.0f, 0.0f, 0.0f, 0.0f);
  // The measure lives in the coroutine's frame, so the lambda's reference to it holds across the
  // suspensions of the window.
  AccelMeasure m;
  // The callback returns true to go on sampling, hence the negation: the window ends at 100 km/h
  // or after 12 s, whichever comes first.
  co_await SampleWindow(12.0f, {}, [&m](const TestSample& s) { return !m.Step(s); });
  ReleaseInputs();
  FinishManoeuvre(Suite::Race, 1, EvaluateAccel(m));
}

platform::Coroutine VEXA_BehaviorTest::TestBrake_100_0() {
  co_await BeginManoeuvre(Suite::Race, 2, "Brake 100-0");
  testStatus = "Race 2/5: Accelerating to 100...";
  co_await AccelerateTo(100.0f, 12.0f);
  if (!PassesBrakeGate()) co_return;
  testStatus = "Race 2/5: Full brake...";
  VEXA_CarController* car = vehicle.get();
  // Position and speed are taken before the brake goes on, so the measured distance covers the
  // whole stop.
  const platform::Vector3 startPosition = car->transform().position();
  const float startSpeed = car->absoluteSpeed();
  const VEXA_Stability* stability = car->Stability().get();
  // Without a stability module 0.5 is reported. The value goes into the metrics and the text of
  // the result.
  const float lockThreshold = stability != nullptr ? stability->engageABSThreshold : 0.5f;
  OverrideInputs(0.0f, 1.0f, 0.0f, 0.0f);
  BrakeMeasure m;
  // The vehicle is looked up again at each step instead of reusing car, since it may have gone
  // while the coroutine was suspended.
  co_await SampleWindow(6.0f, {}, [this, &m](const TestSample& s) {
    // Built anew at each step, so a missing wheel leaves an empty entry, not the speed of an
    // earlier step.
    std::array<std::optional<float>, 4> surface;
    VEXA_CarController* braking = vehicle.get();
    const auto wheels = VEXA_BenchFrame::StabilityWheels(braking != nullptr ? braking->Stability().get() : nullptr);
    for (std::size_t i = 0; i < wheels.size(); ++i)
      if (const VEXA_WheelCollider* wheel = wheels[i])
        surface[i] = VEXA_StabilityTest::WheelSurfaceSpeed(wheel->Rpm(), wheel->Radius(),
                                                           wheel->transform().lossyScale().y);
    // Samples carry km/h and the wheel surface speeds are in m/s: 90 km/h becomes 25 m/s.
    m.Step(surface, s.speed / 3.6f);
    // At 1 km/h or less the car counts as stopped, which ends the window before its 6 s are up.
    return s.speed > 1.0f;
  });
  const VEXA_CarController* stopped = vehicle.get();
  // If the car has gone, the last sampled position stands in for it, and without samples the start
  // position, which gives a distance of 0.
  const platform::Vector3 endPosition = stopped != nullptr ? stopped->transform().position()
                                        : samples.empty()  ? startPosition
                                                           : samples.back().position;
  // The straight line between the two points, so a car that swerves or turns is credited with less
  // than the path it drove.
  const float stopDist = platform::Vector3::Distance(startPosition, endPosition);
  ReleaseInputs();
  FinishManoeuvre(Suite::Race, 2, EvaluateBrake(startSpeed, stopDist, m.maxConsecutiveLock, lockThreshold,
                                                SuitesFixedStep()));
}

// Unlike the brake test there is no entry gate: the arc is driven at whatever speed the approach
// reached within 10 s.
platform::Coroutine VEXA_BehaviorTest::TestSkidpad() {
  co_await BeginManoeuvre(Suite::Race, 3, "Skidpad");
  testStatus = "Race 3/5: Reaching corner speed...";
  co_await AccelerateTo(60.0f, 10.0f);
  testStatus = "Race 3/5: Settling in arc...";
  // These inputs are held through the 1.5 s of settling and the 4 s window alike. The settling
  // goes unsampled, so the turn-in does not count against the yaw share or the run of steady grip.
  OverrideInputs(0.5f, 0.0f, 0.5f, 0.0f);
  co_await platform::WaitForSeconds(1.5f);
  testStatus = "Race 3/5: Sampling lateral grip...";
  SkidpadMeasure m;
  co_await SampleWindow(4.0f, {}, [&m](const TestSample& s) {
    m.Step(s);
    return true;
  });
  ReleaseInputs();
  // The run is counted in steps, so the fixed step length turns it into the seconds the verdict
  // expects.
  FinishManoeuvre(Suite::Race, 3,
                  EvaluateSkidpad(m.peakLatG, static_cast<float>(m.longestRun) * SuitesFixedStep(),
                                  m.yawSignMatchCount, m.totalCount));
}

platform::Coroutine VEXA_BehaviorTest::TestSlalom() {
  co_await BeginManoeuvre(Suite::Race, 4, "Slalom");
  testStatus = "Race 4/5: Reaching slalom speed...";
  co_await AccelerateTo(80.0f, 10.0f);
  testStatus = "Race 4/5: Sinusoidal weave...";
  float peakYaw = 0.0f;
  // 9.424778 rad/s is 3π, or 1.5 weaves per second, so the 4 s window holds six full left-right
  // cycles. The first callback renews the steering from the elapsed time; the second records the
  // peak of the yaw rate in either direction.
  co_await SampleWindow(
      4.0f, [this](float elapsed) { OverrideInputs(0.6f, 0.0f, 0.7f * std::sin(9.424778f * elapsed), 0.0f); },
      [&peakYaw](const TestSample& s) {
        peakYaw = std::max(peakYaw, std::fabs(s.yawRate));
        return true;
      });
  // Stays 0 when the vehicle or its body is missing, which the verdict then reports as lost
  // momentum.
  float endVx = 0.0f;
  // Read before the inputs are released, in the car's own axes. Only the forward part counts, so a
  // car sliding sideways at speed scores low.
  if (VEXA_CarController* car = vehicle.get())
    if (const platform::Rigidbody* body = car->Rigid().get())
      endVx = car->transform().InverseTransformDirection(body->velocity()).z;
  ReleaseInputs();
  FinishManoeuvre(Suite::Race, 4, EvaluateSlalom(peakYaw, endVx));
}

// Compares the mean yaw rate at light throttle with the mean at full throttle in the same corner.
// The steering stays at 0.5 from the settling to the end, so the throttle is the one input that
// changes.
platform::Coroutine VEXA_BehaviorTest::TestThrottleOnCorner() {
  co_await BeginManoeuvre(Suite::Race, 5, "ThrottleOnCorner");
  testStatus = "Race 5/5: Reaching corner speed...";
  co_await AccelerateTo(70.0f, 10.0f);
  testStatus = "Race 5/5: Settling in corner...";
  OverrideInputs(0.4f, 0.0f, 0.5f, 0.0f);
  co_await platform::WaitForSeconds(1.5f);
  samples.clear();
  const float fixedStep = SuitesFixedStep();
  // Room for the three phases together (0.5 + 0.5 + 3 s): at a step of 0.02 s that is 200 samples
  // and 4 to spare. The check avoids dividing by a step of 0.
  if (fixedStep > 0.0f) samples.reserve(static_cast<std::size_t>(std::ceil(4.0f / fixedStep)) + 4);
  // One start time is handed to all three phases, so their samples share the same origin.
  const float start = platform::Time::time();
  // Running sums in sample order give the same means as averaging the lists.
  float preSum = 0.0f, postSum = 0.0f;
  int preCount = 0, postCount = 0;
  // The baseline: 0.5 s at throttle 0.4 after the settling, still under the inputs set above.
  co_await SamplePhase(start, 0.5f, {}, [&](const TestSample& s) {
    preSum += s.yawRate;
    ++preCount;
    return true;
  });
  testStatus = "Race 5/5: Ramping throttle...";
  // Full throttle is reached after 0.5 s; at 0.25 s k is 0.5 and the throttle 0.7. No sample
  // callback is given, so the yaw rates of the ramp enter neither mean.
  co_await SamplePhase(start, 0.5f, [this](float elapsed) {
    const float k = std::clamp(elapsed * 2.0f, 0.0f, 1.0f);
    OverrideInputs(0.4f + 0.6f * k, 0.0f, 0.5f, 0.0f);
  });
  testStatus = "Race 5/5: Holding full throttle...";
  // Sets the end value outright, so the hold does not depend on how close to 0.5 s the last ramp
  // callback came.
  OverrideInputs(1.0f, 0.0f, 0.5f, 0.0f);
  co_await SamplePhase(start, 3.0f, {}, [&](const TestSample& s) {
    postSum += s.yawRate;
    ++postCount;
    return true;
  });
  // A phase without samples gets a mean of 0 instead of a division by zero.
  const float preYawAvg = preCount > 0 ? preSum / static_cast<float>(preCount) : 0.0f;
  const float postYawAvg = postCount > 0 ? postSum / static_cast<float>(postCount) : 0.0f;
  ReleaseInputs();
  FinishManoeuvre(Suite::Race, 5, EvaluateThrottleOnCorner(preYawAvg, postYawAvg));
}

// ---------------------------------------------------------------------------
// Drift measures and verdicts

void VEXA_BehaviorTest::InitiateMeasure::Step(const TestSample& s) {
  // The size of the angle counts, so a slide to either side can set the peak.
  const float a = std::fabs(s.slipAngle);
  // Strictly greater, so among equal peaks the time of the first one is kept.
  if (a > peakBeta) {
    peakBeta = a;
    timeToPeak = s.time;
  }
}

// Counts the samples inside the band and tracks the extremes over all samples, also those outside
// it, so the result can show how far the car strayed.
void VEXA_BehaviorTest::SustainMeasure::Step(const TestSample& s) {
  const float a = std::fabs(s.slipAngle);
  if (a >= kSuitesSustainLow && a <= kSuitesSustainHigh) ++inRange;
  maxBeta = std::max(maxBeta, a);
  // The first sample seeds the minimum, since a minimum starting at 0 could never rise. This
  // relies on total being raised after it, as the last step.
  minBeta = total == 0 ? a : std::min(minBeta, a);
  ++total;
}

// The peak covers the whole window, while the yaw rate is wanted at one moment. lastYaw is renewed
// at each step as a fallback for Finish.
void VEXA_BehaviorTest::RecoveryMeasure::Step(const TestSample& s) {
  peakBeta = std::max(peakBeta, std::fabs(s.slipAngle));
  lastYaw = std::fabs(s.yawRate);
  // Takes the first sample at or after 1.5 s, because no sample needs to fall exactly on it. The
  // flag stops later samples from replacing it.
  if (!capturedYaw && s.time >= 1.5f) {
    yawRate1_5 = std::fabs(s.yawRate);
    capturedYaw = true;
  }
}

void VEXA_BehaviorTest::RecoveryMeasure::Finish() {
  if (!capturedYaw && lastYaw) yawRate1_5 = *lastYaw;
}

// Has two stages: it waits for the slip angle to change side, then tracks the peak. leftBeta must
// be set before the first step, as it tells which side the drift started on.
void VEXA_BehaviorTest::TransitionMeasure::Step(const TestSample& s) {
  const float a = std::fabs(s.slipAngle);
  // After the reversal the sign is no longer looked at, so each later angle can raise the peak,
  // whichever side it is on.
  if (reversed) {
    peakNewSideBeta = std::max(peakNewSideBeta, a);
    return;
  }
  const bool betaPositive = s.slipAngle >= 0.0f;
  const bool leftPositive = leftBeta >= 0.0f;
  // With leftBeta at -20, a sample of +3 is too small to count, while +6 marks the reversal. A
  // leftBeta of exactly 0 names no side, so no reversal is found then.
  if (leftBeta != 0.0f && betaPositive != leftPositive && a > kSuitesReversalBeta) {
    reversalTime = s.time;
    reversed = true;
    peakNewSideBeta = std::max(peakNewSideBeta, a);
  }
}

// The time is that of the largest angle in the window, not of first passing 25 deg. A drift at 28
// deg after 0.6 s that grows to 30 deg at 1.3 s therefore fails as too slow.
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateDriftInitiate(float peakBeta, float timeToPeak) {
  std::vector<std::pair<std::string, float>> metrics{{"peakBeta_deg", peakBeta}, {"timeToPeak_s", timeToPeak}};
  if (peakBeta < 25.0f)
    return SuitesResult(Suite::Drift, "DriftInitiate", false,
                        "Initiation insufficient (peak |\u03B2| " + SuitesFixed(peakBeta, 1) + "\u00B0)",
                        "Handbrake flick produced peak slip angle " + SuitesFixed(peakBeta, 1) + " deg at t=" +
                            SuitesFixed(timeToPeak, 2) + " s. Target >= 25 deg.",
                        std::move(metrics));
  if (timeToPeak > 1.0f)
    return SuitesResult(Suite::Drift, "DriftInitiate", false,
                        "Initiation too slow (" + SuitesFixed(timeToPeak, 2) + " s)",
                        "Reached " + SuitesFixed(peakBeta, 1) + " deg peak but took " + SuitesFixed(timeToPeak, 2) +
                            " s. Target peak within 1.0 s.",
                        std::move(metrics));
  return SuitesResult(Suite::Drift, "DriftInitiate", true,
                      "Peak |\u03B2| " + SuitesFixed(peakBeta, 1) + "\u00B0 at t=" + SuitesFixed(timeToPeak, 2) + " s",
                      "Handbrake flick produced clean drift initiation.", std::move(metrics));
}

VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateDriftSustain(int inRange, int total, float minBeta,
                                                                     float maxBeta) {
  // 130 of 150 samples give 0.87, which passes the bar of 0.8. Without samples the share is 0 and
  // the test fails.
  const float share = total > 0 ? static_cast<float>(inRange) / static_cast<float>(total) : 0.0f;
  const std::string pct = SuitesFixed(share * 100.0f, 0);
  const bool passed = share >= 0.8f;
  std::string detail = "Range " + SuitesFixed(minBeta, 1) + " to " + SuitesFixed(maxBeta, 1) + " deg over " +
                       std::to_string(total) + " samples.";
  if (!passed) detail += " Vehicle either fell out of drift or spun.";
  return SuitesResult(Suite::Drift, "DriftSustain", passed,
                      passed ? "|\u03B2| stayed in band " + pct + "% of window"
                             : "|\u03B2| in [18, 55]\u00B0 only " + pct + "% of window",
                      std::move(detail),
                      {{"inRangeCount", static_cast<float>(inRange)},
                       {"totalSamples", static_cast<float>(total)},
                       {"inRangePct", share},
                       {"minBeta_deg", minBeta},
                       {"maxBeta_deg", maxBeta}});
}

// The spin is checked first: after a slip of more than 90 deg a low yaw rate no longer means a
// recovery. The limits themselves, 90 deg and 30 deg/s, still pass.
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateCounterSteerRecovery(float peakBeta, float yawRate1_5) {
  std::vector<std::pair<std::string, float>> metrics{{"peakBeta_deg", peakBeta}, {"yawRateAt1_5s_degps", yawRate1_5}};
  if (peakBeta > 90.0f)
    return SuitesResult(Suite::Drift, "CounterSteerRecovery", false,
                        "Spun out (|\u03B2| peaked " + SuitesFixed(peakBeta, 0) + "\u00B0)",
                        "Counter-steer failed to arrest yaw. Slip angle exceeded 90 deg.", std::move(metrics));
  if (yawRate1_5 > 30.0f)
    return SuitesResult(Suite::Drift, "CounterSteerRecovery", false,
                        "Yaw not stabilized (" + SuitesFixed(yawRate1_5, 1) + " deg/s at t=1.5 s)",
                        "After counter-steer, yaw rate at 1.5 s was " + SuitesFixed(yawRate1_5, 1) +
                            " deg/s (target <= 30). Peak |\u03B2| " + SuitesFixed(peakBeta, 1) + " deg.",
                        std::move(metrics));
  return SuitesResult(Suite::Drift, "CounterSteerRecovery", true,
                      "Yaw stabilized to " + SuitesFixed(yawRate1_5, 1) + " deg/s, peak |\u03B2| " +
                          SuitesFixed(peakBeta, 0) + "\u00B0",
                      "Counter-steer arrested oversteer cleanly without spin.", std::move(metrics));
}

VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateThrottleModulation(float peakBeta) {
  const std::string peak = " (peak |\u03B2| " + SuitesFixed(peakBeta, 0) + "\u00B0)";
  // The peak covers the ramp and the hold after it, so a single sample above 60 deg in either one
  // fails the test.
  if (peakBeta <= 60.0f)
    return SuitesResult(Suite::Drift, "ThrottleModulation", true, "Held drift on throttle" + peak,
                        "Throttle ramp 0.5 -> 0.9 maintained slip angle below 60 deg.", {{"peakBeta_deg", peakBeta}});
  return SuitesResult(Suite::Drift, "ThrottleModulation", false, "Spun on throttle" + peak,
                      "Ramping throttle from 0.5 to 0.9 caused slip angle to exceed 60 deg. Drift not modulable.",
                      {{"peakBeta_deg", peakBeta}});
}

// The time and the new-side peak mean something only once a reversal was seen, so that is checked
// first. Both are in the metrics even when it was not.
VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::EvaluateTransitionSDrift(bool reversed, float reversalTime,
                                                                         float peakNewSideBeta) {
  std::vector<std::pair<std::string, float>> metrics{{"reversed", reversed ? 1.0f : 0.0f},
                                                     {"reversalTime_s", reversalTime},
                                                     {"peakNewSideBeta_deg", peakNewSideBeta}};
  if (!reversed)
    return SuitesResult(Suite::Drift, "TransitionSDrift", false, "No sign reversal",
                        "Slip angle did not change sign within window. Vehicle stayed in original drift direction.",
                        std::move(metrics));
  if (reversalTime > 2.0f)
    return SuitesResult(Suite::Drift, "TransitionSDrift", false,
                        "Reversal too slow (" + SuitesFixed(reversalTime, 2) + " s)",
                        "Beta sign flipped at t=" + SuitesFixed(reversalTime, 2) +
                            " s, target <= 2 s. Peak new-side |\u03B2| " + SuitesFixed(peakNewSideBeta, 1) + " deg.",
                        std::move(metrics));
  // Reached only by a reversal within 2 s. It turns down a car that merely straightened out and
  // swung a little past zero; 20 deg itself passes.
  if (peakNewSideBeta < 20.0f)
    return SuitesResult(Suite::Drift, "TransitionSDrift", false,
                        "New-side drift weak (peak |\u03B2| " + SuitesFixed(peakNewSideBeta, 1) + "\u00B0)",
                        "Reversal occurred at t=" + SuitesFixed(reversalTime, 2) +
                            " s but new-side slip never reached 20 deg.",
                        std::move(metrics));
  return SuitesResult(Suite::Drift, "TransitionSDrift", true,
                      "Reversed at " + SuitesFixed(reversalTime, 2) + " s, new-side peak " +
                          SuitesFixed(peakNewSideBeta, 1) + "\u00B0",
                      "Clean S-drift transition with sustained slip on the new side.", std::move(metrics));
}

// The drift counterpart of PassesBrakeGate: the approach aims at 70 km/h and the gate asks for 60.
// The test name is passed in because all five drift manoeuvres share this gate.
bool VEXA_BehaviorTest::PassesDriftGate(std::string_view testName) {
  const VEXA_CarController* car = vehicle.get();
  const float speed = car != nullptr ? car->absoluteSpeed() : 0.0f;
  return PassesEntryGate(Suite::Drift, testName, 60.0f, "70", "Vehicle peaked at " + SuitesFixed(speed, 0) + " km/h.");
}

// ---------------------------------------------------------------------------
// Drift manoeuvres

namespace {

// The approach every drift manoeuvre shares: reset, full throttle to 70 km/h
// for at most 12 s, then the 60 km/h gate.
platform::Coroutine BehaviorDriftApproach(VEXA_BehaviorTest& bench, int number, std::string_view label,
                                  std::string_view testName, bool& passed) {
  co_await bench.BeginManoeuvre(VEXA_BehaviorTest::Suite::Drift, number, label);
  bench.testStatus = "Drift " + std::to_string(number) + "/5: Accelerating to 70...";
  co_await bench.AccelerateTo(70.0f, 12.0f);
  // Handed back through a reference, as the awaited coroutine yields no value here. It is written
  // at the very end, so callers start it at false.
  passed = bench.PassesDriftGate(testName);
}

// Handbrake on, steering 0.8 left, light throttle; and the hold after it.
void BehaviorDriftLeftFlick(VEXA_BehaviorTest& bench) { bench.OverrideInputs(0.3f, 0.0f, -0.8f, 1.0f); }
// Compared with the flick, the handbrake is off, the steering eases from -0.8 to -0.6 and the
// throttle rises from 0.3 to 0.5.
void BehaviorDriftLeftHold(VEXA_BehaviorTest& bench) { bench.OverrideInputs(0.5f, 0.0f, -0.6f, 0.0f); }

// Left flick, 0.5 s, the hold, and the wait for |β| to reach `thresholdDeg`.
platform::Coroutine BehaviorDriftInduce(VEXA_BehaviorTest& bench, float thresholdDeg, float boundSeconds,
                                float* lastBeta = nullptr) {
  // The hold inputs are still in force on return, so the caller's next phase carries on from them
  // until it sets its own. lastBeta is optional; the recovery test needs it to choose its steering
  // side.
  BehaviorDriftLeftFlick(bench);
  co_await platform::WaitForSeconds(0.5f);
  BehaviorDriftLeftHold(bench);
  co_await bench.WaitForSlipAngle(thresholdDeg, boundSeconds, nullptr, lastBeta);
}

}  // namespace

platform::Coroutine VEXA_BehaviorTest::TestDriftInitiate() {
  bool passed = false;
  co_await BehaviorDriftApproach(*this, 1, "Initiate", "DriftInitiate", passed);
  if (!passed) co_return;
  testStatus = "Drift 1/5: Handbrake flick (left)...";
  // Cleared once before the first phase, so that flick and hold end up in one list.
  samples.clear();
  const float start = platform::Time::time();
  InitiateMeasure m;
  // One measure and one callback serve both phases. With the shared start time, the time to the
  // peak counts from the flick even when the peak comes during the hold.
  const auto step = [&m](const TestSample& s) {
    m.Step(s);
    return true;
  };
  BehaviorDriftLeftFlick(*this);
  co_await SamplePhase(start, 0.5f, {}, step);
  BehaviorDriftLeftHold(*this);
  co_await SamplePhase(start, 1.5f, {}, step);
  ReleaseInputs();
  FinishManoeuvre(Suite::Drift, 1, EvaluateDriftInitiate(m.peakBeta, m.timeToPeak));
}

platform::Coroutine VEXA_BehaviorTest::TestDriftSustain() {
  bool passed = false;
  co_await BehaviorDriftApproach(*this, 2, "Sustain", "DriftSustain", passed);
  if (!passed) co_return;
  testStatus = "Drift 2/5: Flick + settle...";
  // The outcome of the wait is not looked at: sampling goes ahead even if 20 deg was not reached,
  // and a weak drift then shows up in the share of samples in band.
  co_await BehaviorDriftInduce(*this, 20.0f, 1.5f);
  testStatus = "Drift 2/5: Sustaining drift...";
  SustainMeasure m;
  // No inputs are set for this window; the car is still under the left hold from the induction.
  co_await SampleWindow(3.0f, {}, [&m](const TestSample& s) {
    m.Step(s);
    return true;
  });
  ReleaseInputs();
  FinishManoeuvre(Suite::Drift, 2, EvaluateDriftSustain(m.inRange, m.total, m.minBeta, m.maxBeta));
}

platform::Coroutine VEXA_BehaviorTest::TestCounterSteerRecovery() {
  bool passed = false;
  co_await BehaviorDriftApproach(*this, 3, "Recovery", "CounterSteerRecovery", passed);
  if (!passed) co_return;
  testStatus = "Drift 3/5: Inducing drift...";
  // Starts at 0, which selects left lock below if no angle is delivered.
  float capturedBeta = 0.0f;
  co_await BehaviorDriftInduce(*this, 30.0f, 2.0f, &capturedBeta);
  testStatus = "Drift 3/5: Counter-steering...";
  // Full lock against the slide: left for a β of 0 or more, right for a negative one.
  OverrideInputs(0.3f, 0.0f, capturedBeta >= 0.0f ? -1.0f : 1.0f, 0.0f);
  RecoveryMeasure m;
  // The 2 s window leaves room for the reading at 1.5 s, and both count from the counter-steer,
  // not from the flick.
  co_await SampleWindow(2.0f, {}, [&m](const TestSample& s) {
    m.Step(s);
    return true;
  });
  // Must come before the evaluation, which reads yawRate1_5.
  m.Finish();
  ReleaseInputs();
  FinishManoeuvre(Suite::Drift, 3, EvaluateCounterSteerRecovery(m.peakBeta, m.yawRate1_5));
}

platform::Coroutine VEXA_BehaviorTest::TestThrottleModulation() {
  bool passed = false;
  co_await BehaviorDriftApproach(*this, 4, "Modulation", "ThrottleModulation", passed);
  if (!passed) co_return;
  testStatus = "Drift 4/5: Inducing drift...";
  co_await BehaviorDriftInduce(*this, 25.0f, 1.5f);
  testStatus = "Drift 4/5: Ramping throttle...";
  samples.clear();
  const float start = platform::Time::time();
  float peakBeta = 0.0f;
  const auto peak = [&peakBeta](const TestSample& s) {
    peakBeta = std::max(peakBeta, std::fabs(s.slipAngle));
    return true;
  };
  // The throttle climbs from 0.5 to 0.9 over 1 s, so it is 0.7 after half a second. The steering
  // repeats the hold's -0.6, since each override sets all four inputs.
  co_await SamplePhase(start, 1.0f, [this](float elapsed) {
    const float k = std::clamp(elapsed, 0.0f, 1.0f);
    OverrideInputs(0.5f + (0.9f - 0.5f) * k, 0.0f, -0.6f, 0.0f);
  }, peak);
  // Fixes the throttle at 0.9 for the hold, whatever value the last ramp callback left.
  OverrideInputs(0.9f, 0.0f, -0.6f, 0.0f);
  co_await SamplePhase(start, 1.0f, {}, peak);
  ReleaseInputs();
  FinishManoeuvre(Suite::Drift, 4, EvaluateThrottleModulation(peakBeta));
}

platform::Coroutine VEXA_BehaviorTest::TestTransitionSDrift() {
  bool passed = false;
  co_await BehaviorDriftApproach(*this, 5, "S-transition", "TransitionSDrift", passed);
  if (!passed) co_return;
  testStatus = "Drift 5/5: Left drift...";
  BehaviorDriftLeftFlick(*this);
  co_await platform::WaitForSeconds(0.5f);
  BehaviorDriftLeftHold(*this);
  // Gives the left drift 1 s to build up without sampling, as it only has to supply the side to
  // reverse from.
  co_await platform::WaitForSeconds(1.0f);
  TransitionMeasure m;
  // Read while the car is still in the left hold; after the right flick the angle could already be
  // on its way to the other side.
  m.leftBeta = CurrentSlipAngle();
  testStatus = "Drift 5/5: Flicking right...";
  samples.clear();
  const float start = platform::Time::time();
  OverrideInputs(0.3f, 0.0f, 0.8f, 1.0f);
  // The 0.3 s flick is driven without feeding the measure, so a reversal within it is noticed with
  // the first sample of the hold. The start time is shared, so these 0.3 s do count towards the 2
  // s limit.
  co_await SamplePhase(start, 0.3f);
  OverrideInputs(0.5f, 0.0f, 0.6f, 0.0f);
  co_await SamplePhase(start, 3.0f, {}, [&m](const TestSample& s) {
    m.Step(s);
    return true;
  });
  ReleaseInputs();
  FinishManoeuvre(Suite::Drift, 5, EvaluateTransitionSDrift(m.reversed, m.reversalTime, m.peakNewSideBeta));
}

}  // namespace QuorvaneGames
