// The ESP bench's two paired tests: the same provocation run twice under
// different stability settings, judged by the difference. Sport vs Normal
// asks whether the Sport mode intervenes less and cuts less engine torque;
// Preserve Speed whether a preserve-speed factor of 1 loses less speed
// through ESP corrections than 0. Each run is a nested routine with its own
// reset, acceleration and sampled window.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"

namespace QuorvaneGames {

namespace {

// Runs a provocation twice per test and reduces the two records to one verdict. Both runs fill the
// same `samples` buffer and the second clears it, so a test condenses the first run to counts or
// averages before starting the next. The judging functions then work from the figures passed to
// them, and FinishTest receives their result. The setting under test, ESP mode or preserve-speed
// factor, is written before the run it belongs to. Approach, sampling window and setters are the
// bench's shared steps, also used by the single-run manoeuvres.
constexpr float kComparisonBetweenRuns = 0.75f;    // s of game time between the two runs
// Compared with the mean of the absolute torques, so opposite signs do not cancel: driven wheels
// at 60 and -20 give 40, which counts as cut.
constexpr float kComparisonCutTorque = 50.0f;      // N·m of mean driven-wheel |motor| below which drive counts as cut
constexpr float kComparisonRetentionSpan = 0.5f;   // s at the end of a window its end speed is averaged over

// While a Preserve Speed run holds the input stage's steering limiter off:
// gives it back and ends the override however the run ends (normally, by
// losing the vehicle, or by being stopped or failing).
class ComparisonLimiterLease {
 public:
  // The initialiser list reads steeringLimiter into saved_ before the body turns it off. Saving it
  // after that assignment would hand back false at the end, whatever the user had set.
  ComparisonLimiterLease(VEXA_ESPDetailedTest& bench, VEXA_Input& input)
      : bench_(bench), input_(&input), saved_(input.steeringLimiter) {
    input.steeringLimiter = false;
  }
  // Destroying a suspended coroutine destroys its locals too, so this runs even when the run never
  // resumes. The input may have gone by then, hence the conditional restore; the bench's override
  // is released either way.
  ~ComparisonLimiterLease() {
    if (VEXA_Input* input = input_.get()) input->steeringLimiter = saved_;
    bench_.ReleaseInputs();
  }
  // A copy would restore the limiter and release the override a second time, possibly while the
  // first lease is still needed.
  ComparisonLimiterLease(const ComparisonLimiterLease&) = delete;
  ComparisonLimiterLease& operator=(const ComparisonLimiterLease&) = delete;

 private:
  VEXA_ESPDetailedTest& bench_;
  // A Ref rather than a raw pointer, because the lease lives across many suspensions and the
  // destructor has to find out whether the input still exists.
  platform::Ref<VEXA_Input> input_;
  bool saved_;
};

// Gives null both without a car and for a car without an input stage, so callers need one test.
// The sampling loop asks again after its waits instead of keeping the pointer across them.
VEXA_Input* ComparisonInputOf(const platform::Ref<VEXA_CarController>& car) {
  return car ? car->Inputs().get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Measures

int VEXA_ESPDetailedTest::CountEspOn() const {
  return static_cast<int>(std::count_if(samples.begin(), samples.end(), [](const Sample& s) { return s.espEngaged; }));
}

std::string VEXA_ESPDetailedTest::GetSpeedRangeString() const {
  if (samples.empty()) return "no samples";
  // The low bound starts far above and the high bound at 0, so the first ordinary speed replaces
  // both. Speeds of 42.4 and 80.6 print as "42-81 km/h".
  float low = 9999.0f, high = 0.0f;
  for (const Sample& s : samples) {
    low = std::min(low, s.speed);
    high = std::max(high, s.speed);
  }
  return fmt::format("{:.0f}-{:.0f} km/h", low, high);
}

// The result is a speed in km/h, not a ratio: the mean over the last half second of rows.
// Averaging keeps a single noisy row from deciding the loss, and an empty buffer gives 0.
float VEXA_ESPDetailedTest::ComputeCorneringSpeedRetention() const {
  if (samples.empty()) return 0.0f;
  // Counts back from the newest row rather than the planned end, so a run cut short still has an
  // end speed. With the last row at 12.0 s, rows from 11.5 s on are averaged.
  const float from = samples.back().time - kComparisonRetentionSpan;
  double sum = 0.0;
  int count = 0;
  for (const Sample& s : samples) {
    if (s.time < from) continue;
    sum += static_cast<double>(s.speed);
    ++count;
  }
  return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

VEXA_ESPDetailedTest::SportVsNormalCounts VEXA_ESPDetailedTest::CountSportVsNormalMetrics(std::span<const Sample> rows,
                                                                                          bool frontPowered,
                                                                                          bool rearPowered) {
  SportVsNormalCounts counts;
  for (const Sample& s : rows) {
    // Taken ahead of the ESP filter, so the peak brake covers all rows while the two counts cover
    // engaged rows alone.
    counts.maxBrake = std::max(counts.maxBrake, s.maxBrakeNm);
    if (!s.espEngaged) continue;
    ++counts.espOn;
    // Below half throttle, low torque may simply be what was asked for, so such rows are no
    // evidence of a cut. Leaving when no axle is driven also keeps `wheels` from being 0 in the
    // division below.
    if (s.throttleInput < 0.5f || !(frontPowered || rearPowered)) continue;
    float sum = 0.0f;
    int wheels = 0;
    if (frontPowered) {
      sum += std::fabs(s.frontLeftMotor) + std::fabs(s.frontRightMotor);
      wheels += 2;
    }
    if (rearPowered) {
      sum += std::fabs(s.rearLeftMotor) + std::fabs(s.rearRightMotor);
      wheels += 2;
    }
    // Undriven wheels must stay out of the mean. Front wheels at 80 and 60 with rears at 10 and 10
    // average 40 on a four-wheel-drive car, a cut; with front drive alone the mean is 70, no cut.
    if (sum / static_cast<float>(wheels) < kComparisonCutTorque) ++counts.motorCuts;
  }
  return counts;
}

// Looks up the driven axles at the time of the call and passes them to the overload above. If the
// vehicle is gone both flags are false, so cuts come out as 0 while ESP rows and peak brake are
// still counted.
void VEXA_ESPDetailedTest::CountSportVsNormalMetrics(int& espOnCount, int& motorCutCount,
                                                     float& maxBrakeObserved) const {
  const platform::Ref<VEXA_Axle> front = vehicle ? vehicle->FrontAxle() : platform::Ref<VEXA_Axle>();
  const platform::Ref<VEXA_Axle> rear = vehicle ? vehicle->RearAxle() : platform::Ref<VEXA_Axle>();
  const SportVsNormalCounts counts =
      CountSportVsNormalMetrics(samples, front && front->isPower, rear && rear->isPower);
  espOnCount = counts.espOn;
  motorCutCount = counts.motorCuts;
  maxBrakeObserved = counts.maxBrake;
}

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::JudgeSportVsNormal(const SportVsNormalCounts& normal,
                                                                          const SportVsNormalCounts& sport,
                                                                          std::string_view normalRange,
                                                                          std::string_view sportRange) {
  TestResult result;
  result.type = DetailedTestType::SportVsNormal;
  // Sport must stay under a quarter of Normal's cuts, with a floor of 3 so that small counts do
  // not hang on one or two rows. 40 Normal cuts allow up to 9 in Sport; 4 allow up to 2.
  const bool cutsRelaxed =
      sport.motorCuts == 0 ||
      static_cast<float>(sport.motorCuts) < std::max(0.25f * static_cast<float>(normal.motorCuts), 3.0f);
  // Without ten engaged rows in Normal there is no baseline, and a Sport run with no ESP at all
  // would pass unearned. Equal ESP counts are accepted, which leaves the cuts to decide.
  result.passed = normal.espOn >= 10 && sport.espOn <= normal.espOn && cutsRelaxed;
  if (normal.espOn < 10) {
    result.summary = fmt::format("Normal-mode provocation failed (ESP samples={}, need >=10)", normal.espOn);
  } else {
    result.summary = fmt::format("{} (Normal ESP={} cut={} | Sport ESP={} cut={})",
                                 result.passed ? "Sport widened & engine cut suppressed" : "Sport did not relax intervention",
                                 normal.espOn, normal.motorCuts, sport.espOn, sport.motorCuts);
  }
  result.detail = fmt::format(
      "Max brake Normal={:.0f}Nm, Sport={:.0f}Nm. Forward speed range (Normal): {} | (Sport): {}. ESP's 14 km/h "
      "forward-speed gate can bail during heavy slides.",
      normal.maxBrake, sport.maxBrake, normalRange, sportRange);
  return result;
}

// A square wave that begins on the positive side. With a hold of 0.8 s, 0.5 s falls in phase 0 and
// gives +a, 1.0 s in phase 1 gives -a, and 1.7 s in phase 2 gives +a again.
float VEXA_ESPDetailedTest::PreserveSpeedSteer(float elapsedSeconds, float amplitude, float holdSeconds) {
  const float a = std::clamp(amplitude, 0.0f, 1.0f);
  const float h = std::max(holdSeconds, 0.1f);
  const auto phase = static_cast<long long>(std::floor(elapsedSeconds / h));
  return phase % 2 == 0 ? a : -a;
}

// Steps plus one, because the first row is taken at time zero. At a step of 0.25 s, 3 s makes 12
// steps and 13 rows; 1 s is first raised to 2 s and makes 9 rows.
int VEXA_ESPDetailedTest::PreserveSpeedSampleCount(float duration, float sampleInterval) {
  // Written as a negated comparison so that NaN ends here along with zero and negative steps.
  if (!(sampleInterval > 0.0f)) return 1;  // no step to count in: the first sample only
  return static_cast<int>(std::ceil(std::max(duration, 2.0f) / sampleInterval)) + 1;
}

// The fixed minimum of 5 engaged rows matters in very short runs: 3 of 4 rows is more than half
// but still fails. In a run of 201 rows the half rule dominates and asks for 101.
bool VEXA_ESPDetailedTest::PreserveSpeedEngaged(int espZero, int sampleCountZero, int espOne, int sampleCountOne) {
  return espOne > 4 && espZero > 4 && sampleCountZero > 0 && sampleCountOne > 0 &&
         static_cast<float>(espZero) >= 0.5f * static_cast<float>(sampleCountZero) &&
         static_cast<float>(espOne) >= 0.5f * static_cast<float>(sampleCountOne);
}

VEXA_ESPDetailedTest::TestResult VEXA_ESPDetailedTest::JudgePreserveSpeed(const PreserveSpeedRunStats& a,
                                                                          const PreserveSpeedRunStats& b,
                                                                          const PreserveSpeedConfig& config) {
  const float lossA = a.start - a.end;
  const float lossB = b.start - b.end;
  // Positive when B lost less than A. A falling from 80 to 60 and B from 80 to 63 gives 20 - 17 =
  // 3 km/h, which clears the bar of 2.
  const float delta = lossA - lossB;
  TestResult result;
  result.type = DetailedTestType::PreserveSpeed;
  // Losses compare only between like starts: both above 55 km/h and less than 15 apart. A run that
  // found no input stage reports a start of 0 and lands here. This branch and the low-activity one
  // leave `passed` at its default.
  if (a.start <= 55.0f || b.start <= 55.0f || std::fabs(a.start - b.start) >= 15.0f) {
    result.summary = fmt::format("Entry speed mismatch (A start={:.0f}, B start={:.0f} km/h)", a.start, b.start);
    result.detail = "Vehicle did not reach comparable entry speed in both runs.";
  } else if (PreserveSpeedEngaged(a.espOn, a.count, b.espOn, b.count)) {
    result.passed = delta >= 2.0f;
    result.summary = fmt::format("{} (loss A: {:.1f} km/h, B: {:.1f} km/h)",
                                 result.passed ? "preserveSpeedFactor effective" : "preserveSpeedFactor ineffective",
                                 lossA, lossB);
    result.detail = fmt::format(
        "Entry speeds: A {:.0f}, B {:.0f} km/h. Delta in loss = {:.1f} km/h. Arcade factor should bleed less "
        "(threshold 2 km/h).",
        a.start, b.start, delta);
  } else {
    result.summary = "ESP activity below 50% in one or both runs";
    result.detail = "Corner provocation must engage ESP in at least 50% of samples in each run.";
  }
  // Appended whichever branch was taken. Dividing by at least 1 lets an empty run print 0/0 (0.0%)
  // instead of a NaN.
  result.summary += fmt::format(" ESP-on fraction: A {}/{} ({:.1f}%), B {}/{} ({:.1f}%).", a.espOn, a.count,
                                100.0f * static_cast<float>(a.espOn) / static_cast<float>(std::max(a.count, 1)),
                                b.espOn, b.count,
                                100.0f * static_cast<float>(b.espOn) / static_cast<float>(std::max(b.count, 1)));
  // The window length comes from steps, not rows: 13 rows at 0.25 s span 12 steps, or 3.00 s.
  result.detail += fmt::format(
      " Factors: A=0, B={:.0f}. Entry target {:.1f} km/h, window {:.2f} s, throttle {:.2f}, steer +/-{:.2f}, hold "
      "{:.2f} s. Loss difference {:.2f} km/h (bar >=2).",
      config.factor, config.entry, config.interval * static_cast<float>(config.count - 1), config.throttle,
      config.amplitude, config.hold, delta);
  return result;
}

// ---------------------------------------------------------------------------
// Sport vs Normal

platform::Coroutine VEXA_ESPDetailedTest::SportVsNormalRun(std::string label) {
  // A timeout returns just like success, so the window is sampled even if the car never got to 80
  // km/h.
  co_await ResetAndAccelerate("Sport/Normal [" + label + "]: Reset", "Sport/Normal [" + label + "]: Accelerate to 80 km/h",
                              80.0f, 18.0f);
  testStatus = "Sport/Normal [" + label + "]: Provoke";
  // SampleWindow only appends, so the previous run's rows have to go first or they would be
  // counted again.
  samples.clear();
  const float step = platform::Time::fixedDeltaTime();
  if (step > 0.0f) samples.reserve(static_cast<std::size_t>(std::ceil(3.5f / step)) + 4);
  // The run ends with the override still applied; the next reset, or the
  // test's last step, ends it.
  co_await SampleWindow(3.5f, {1.0f, 0.0f, 0.6f, 0.0f});
}

platform::Coroutine VEXA_ESPDetailedTest::TestSportVsNormal() {
  // Done at the start, so a rerun that gets stopped does not leave the old verdict standing.
  // Results of other test types stay.
  std::erase_if(results, [](const TestResult& r) { return r.type == DetailedTestType::SportVsNormal; });
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  co_await SportVsNormalRun("Normal");
  SportVsNormalCounts normal;
  // Must happen before the Sport run, which clears the rows these counts and the speed range below
  // are taken from.
  CountSportVsNormalMetrics(normal.espOn, normal.motorCuts, normal.maxBrake);
  _svnNormalSpeedRange = GetSpeedRangeString();
  co_await platform::WaitForSeconds(kComparisonBetweenRuns);
  SetEspMode(VEXA_Stability::ESPMode::Sport);
  co_await SportVsNormalRun("Sport");
  SportVsNormalCounts sport;
  CountSportVsNormalMetrics(sport.espOn, sport.motorCuts, sport.maxBrake);
  _svnSportSpeedRange = GetSpeedRangeString();
  ReleaseInputs();
  FinishTest(JudgeSportVsNormal(normal, sport, _svnNormalSpeedRange, _svnSportSpeedRange), "Sport vs Normal: Complete",
             "sport_vs_normal");
}

// ---------------------------------------------------------------------------
// Preserve Speed

platform::Coroutine VEXA_ESPDetailedTest::PreserveSpeedRun(std::string label, float entrySpeed, int sampleCount,
                                                           float sampleInterval, float throttle, float amplitude,
                                                           float holdSeconds) {
  const std::string lead = "PreserveSpeed [" + label + "]: ";
  _preserveRunStartSpeed = 0.0f;  // a run that never reaches its window reads as not at entry speed
  co_await ResetAndAccelerate(lead + "Reset", lead + fmt::format("Accelerate to {:.0f} km/h", entrySpeed), entrySpeed,
                              18.0f);
  testStatus = lead + "Alternating steering holds";
  samples.clear();
  VEXA_Input* input = ComparisonInputOf(vehicle);
  // Leaves the rows empty and the start speed at 0, which the verdict reports as an entry speed
  // mismatch. The lease does not exist yet, so the limiter is still untouched.
  if (input == nullptr) co_return;
  samples.reserve(static_cast<std::size_t>(std::max(sampleCount, 1)));
  const ComparisonLimiterLease lease(*this, *input);
  // Lines the start speed and first row up with a physics step, the same point at which the later
  // rows are read.
  co_await platform::WaitForFixedUpdate{};
  _preserveRunStartSpeed = vehicle ? vehicle->absoluteSpeed() : 0.0f;
  samples.push_back(TakeSample());
  for (int i = 1; i < sampleCount; ++i) {
    // Override, step, then sample: a row thus shows the car after a step under the steer just set.
    // Using i - 1 starts the wave at elapsed time 0, so the first hold has its full length.
    OverrideInputs(throttle, 0.0f,
                   PreserveSpeedSteer(sampleInterval * static_cast<float>(i - 1), amplitude, holdSeconds), 0.0f);
    co_await platform::WaitForFixedUpdate{};
    // The rows so far are kept and still judged, but this exit skips the CSV export.
    if (ComparisonInputOf(vehicle) == nullptr) co_return;
    samples.push_back(TakeSample());
  }
  // The "A:" prefix of the label picks the export name, so this check and the labels given by
  // TestPreserveSpeed have to change together.
  if (autoExportCsvOnTestComplete) ExportSamplesCSV(label.starts_with("A:") ? "preserve_speed_A" : "preserve_speed_B");
}

platform::Coroutine VEXA_ESPDetailedTest::TestPreserveSpeed() {
  std::erase_if(results, [](const TestResult& r) { return r.type == DetailedTestType::PreserveSpeed; });
  SetEspMode(VEXA_Stability::ESPMode::Normal);
  // Limits are applied once, here, so both runs get identical values and the verdict prints the
  // ones really used.
  PreserveSpeedConfig config;
  config.entry = preserveSpeedEntrySpeed;
  config.interval = platform::Time::fixedDeltaTime();
  config.count = PreserveSpeedSampleCount(preserveSpeedDuration, config.interval);
  config.throttle = std::clamp(preserveSpeedThrottle, 0.0f, 1.0f);
  config.amplitude = std::clamp(preserveSpeedSteerAmplitude, 0.0f, 1.0f);
  config.hold = std::max(preserveSpeedSteerHold, 0.1f);
  // With knownBadSameFactor set, B repeats A's factor of 0, so the factor cannot account for any
  // difference between the runs.
  config.factor = knownBadSameFactor ? 0.0f : 1.0f;

  // Reads state that the next run resets, so it has to be called after one run has ended and
  // before the other begins.
  const auto measure = [this] {
    return PreserveSpeedRunStats{_preserveRunStartSpeed, ComputeCorneringSpeedRetention(), CountEspOn(),
                                 static_cast<int>(samples.size())};
  };
  SetPreserveSpeedFactor(0.0f);
  co_await PreserveSpeedRun("A: factor=0", config.entry, config.count, config.interval, config.throttle,
                            config.amplitude, config.hold);
  const PreserveSpeedRunStats a = measure();
  co_await platform::WaitForSeconds(kComparisonBetweenRuns);
  SetPreserveSpeedFactor(config.factor);
  co_await PreserveSpeedRun(fmt::format("B: factor={:.0f}", config.factor), config.entry, config.count,
                            config.interval, config.throttle, config.amplitude, config.hold);
  const PreserveSpeedRunStats b = measure();
  // The runs exported their own samples; the test exports nothing.
  FinishTest(JudgePreserveSpeed(a, b, config), "PreserveSpeed: Complete", {});
}

}  // namespace QuorvaneGames
