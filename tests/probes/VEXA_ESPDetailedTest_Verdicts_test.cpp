// The ESP bench's verdicts over sample lists (the six single-run tests and
// the two paired ones, with the stability module's default bands) and the
// graph maths: rows of signed and unsigned values, Bresenham lines and
// column fills inside 600 × 60, and the rebuild of the four images from the
// ring.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_ESPDetailedTest;
using VerdictSample = VEXA_ESPDetailedTest::Sample;
using VerdictType = VEXA_ESPDetailedTest::DetailedTestType;

// Shared setup for the verdict and graph tests. A test fills the bench's sample list by hand and
// calls one Evaluate method directly, so no vehicle has to be driven to get a verdict.
class EspVerdictTest : public platform_test::RuntimeTest {
 protected:
  EspVerdictTest() {
    // The demo vehicle list is reached through a shared instance, so it is emptied before the
    // component is added; the bench is then created with no vehicles listed.
    QuorvaneGames::VEXA_DemoVehicles::Instance()->vehicles.clear();
    platform::GameObject* holder = platform::GameObject::Create("EspVerdictBench");
    bench_ = holder->AddComponent<VEXA_ESPDetailedTest>();
  }
  // A borrowed pointer: the component sits on the holder object made in the constructor, and
  // nothing in this fixture deletes either of them.
  VEXA_ESPDetailedTest* bench_ = nullptr;
};

// Samples 0.02 s apart, every field zero.
std::vector<VerdictSample> VerdictRows(std::size_t n) {
  std::vector<VerdictSample> rows(n);
  // Each time is the index times the step rather than a running sum, so rounding does not build up
  // along the list: sample 99 is at 1.98 s.
  for (std::size_t i = 0; i < n; ++i) rows[i].time = 0.02f * static_cast<float>(i);
  return rows;
}

// One ESP activation a second after the last: an off sample, the rising edge
// at `errOn` deg/s of yaw error, and the falling edge `hold` s later at `errOff`.
struct VerdictCycle {
  // The order matters, because the cases fill this by position: {8.0f, 0.02f, 1.0f} switches on at
  // 8 deg/s, holds for 0.02 s and switches off at 1 deg/s.
  float errOn, hold, errOff;
};
std::vector<VerdictSample> VerdictHysteresisRows(const std::vector<VerdictCycle>& cycles, float start = 0.0f) {
  std::vector<VerdictSample> rows;
  float t = start;
  for (const VerdictCycle& c : cycles) {
    VerdictSample off;
    off.time = t;
    rows.push_back(off);
    VerdictSample on;
    on.time = t + 0.02f;
    on.espEngaged = true;
    on.yawErrorDegS = -c.errOn;  // the magnitude counts
    rows.push_back(on);
    VerdictSample end;
    end.time = on.time + c.hold;
    // ESP is left at its default of off here, and that is what makes this sample the falling edge;
    // the error stored with it is the one held against the deactivation band.
    end.yawErrorDegS = c.errOff;
    rows.push_back(end);
    t += 1.0f;
  }
  return rows;
}

TEST_F(EspVerdictTest, HysteresisCountsEdgesAgainstTheBands) {
  // Default bands: on 6, off 2.5, minimum hold 0.055 s.
  struct Case {
    std::vector<VerdictCycle> cycles;
    bool passed;
    const char* summary;
  };
  // In the first case 5.0 is too weak an activation, 4.0 is too high a release and 0.02 s is too
  // short a hold. Those three violations in four activations still pass, and a fourth one in the
  // next case tips the verdict. Two activations fail however well they behave, as there are too
  // few to judge.
  const Case cases[] = {
      {{{5.0f, 0.5f, 1.0f}, {8.0f, 0.5f, 4.0f}, {8.0f, 0.02f, 1.0f}, {8.0f, 0.5f, 1.0f}},
       true,
       "Hysteresis respected (4 activations, 1 act-viol, 1 deact-viol, 1 hold-viol)"},
      {{{5.0f, 0.5f, 1.0f}, {8.0f, 0.5f, 4.0f}, {8.0f, 0.02f, 1.0f}, {8.0f, 0.02f, 1.0f}},
       false,
       "Hysteresis violated (4 activations, 1 act-viol, 1 deact-viol, 2 hold-viol)"},
      {{{8.0f, 0.5f, 1.0f}, {8.0f, 0.5f, 1.0f}}, false, "Insufficient transitions (2 activations, need >=3)"},
      // An activation at exactly espDeadband - 0.5 is no violation.
      {{{5.5f, 0.5f, 1.0f}, {5.5f, 0.5f, 1.0f}, {5.5f, 0.5f, 1.0f}},
       true,
       "Hysteresis respected (3 activations, 0 act-viol, 0 deact-viol, 0 hold-viol)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    bench_->samples = VerdictHysteresisRows(c.cycles);
    const auto result = bench_->EvaluateHysteresis();
    EXPECT_EQ(result.type, VerdictType::Hysteresis);
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.summary, c.summary);
  }
  // A falling edge exactly espMinInterventionTime - 0.02 s after its
  // activation is no violation, at whatever game time the cycles run.
  for (const float start : {0.0f, 3.7f, 61.3f, 100.0f, 777.7f}) {
    SCOPED_TRACE(start);
    // The hold is 0.055 - 0.02 = 0.035 s, right on the limit. Near 777.7 s neighbouring floats are
    // about 0.00006 s apart, so the difference of two stored times can come out slightly under
    // 0.035; the comparison has to absorb that or the verdict would depend on the game time.
    bench_->samples = VerdictHysteresisRows({{8.0f, 0.035f, 1.0f}, {8.0f, 0.035f, 1.0f}, {8.0f, 0.035f, 1.0f}}, start);
    EXPECT_EQ(bench_->EvaluateHysteresis().summary,
              "Hysteresis respected (3 activations, 0 act-viol, 0 deact-viol, 0 hold-viol)");
  }
  bench_->samples = VerdictHysteresisRows({{8.0f, 0.5f, 1.0f}});
  EXPECT_EQ(bench_->EvaluateHysteresis().detail,
            "Hysteresis band cannot be validated from 1 activation(s). Need at least 3 clean on/off cycles to exercise "
            "the hysteresis zone. Activation band 6.0 deg/s, deactivation 2.5 deg/s.");
}

TEST_F(EspVerdictTest, SideslipNeedsThreeSamplesBeyondTheAngleWithEspOnAndOversteer) {
  struct Case {
    int over, espOn, oversteer;
    bool passed;
    const char* summary;
  };
  // One oversteer sample among those beyond the angle is enough in the first case. The last case
  // has ESP and oversteer on in both of its samples and still fails, because two samples beyond
  // the angle do not count as exceeding it.
  const Case cases[] = {
      {4, 3, 1, true, "ESP engaged on sideslip trigger (peak beta 14.0 deg, ESP-on 3/4)"},
      {3, 2, 1, false, "ESP bailed (forward-speed gate) (peak beta 13.0 deg, ESP-on 2/3)"},
      {2, 2, 2, false, "Failed to exceed sideslipMaxAngle (10.0 deg)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    std::vector<VerdictSample> rows = VerdictRows(20);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Speeds run from 40 to 59 km/h over the 20 rows, which is the range the detail text is
      // checked for after the loop.
      rows[i].speed = 40.0f + static_cast<float>(i);
      rows[i].sideslipDeg = 10.0f;  // exactly the angle is not beyond it
      rows[i].espEngaged = true;
      rows[i].isOversteer = true;
    }
    for (int k = 0; k < c.over; ++k) {
      VerdictSample& s = rows[static_cast<std::size_t>(5 + k)];
      // Negative angles check that the magnitude is used. The last changed row holds the peak:
      // four rows give 11, 12, 13 and 14 deg.
      s.sideslipDeg = -(11.0f + static_cast<float>(k));
      s.espEngaged = k < c.espOn;
      s.isOversteer = k < c.oversteer;
    }
    bench_->samples = rows;
    const auto result = bench_->EvaluateSideslipSpinRisk();
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.summary, c.summary);
  }
  // This reads the samples left by the last case, whose two rows of 11 and 12 deg give the 12.0
  // peak. Reordering the cases changes the expected text.
  EXPECT_EQ(bench_->EvaluateSideslipSpinRisk().detail, "Peak |beta| 12.0 deg. Forward speed range 40-59 km/h.");
}

TEST_F(EspVerdictTest, SpinRecoveryWantsTheFrontRightBrakeAndOversteerInMostEspSamples) {
  struct Case {
    float peakYaw;
    int esp, frontRight, oversteer;
    bool passed;
    const char* summary;
  };
  // Pairs of cases sit on either side of a limit: 8 front-right samples of 30 pass and 7 do not,
  // while oversteer in 16 of 30 passes and exactly half, 15, does not. The last case has every
  // other condition met and fails on its yaw peak of 8 deg/s alone.
  const Case cases[] = {
      {40.0f, 30, 8, 16, true, "Spin recovery braked actual-outer front (peak yaw 40 deg/s, ESP 30, oversteer 16, FR brake 8)"},
      {40.0f, 30, 7, 16, false, "Wrong wheel for spin direction (peak yaw 40 deg/s, ESP 30, oversteer 16, FR brake 7)"},
      {40.0f, 30, 8, 15, false, "Wrong wheel for spin direction (peak yaw 40 deg/s, ESP 30, oversteer 15, FR brake 8)"},
      {40.0f, 4, 4, 4, false, "ESP did not engage (peak yaw 40.0 deg/s, 4 ESP samples)"},
      {8.0f, 30, 30, 30, false, "Yaw injection didn't persist (peak 8.0 deg/s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    std::vector<VerdictSample> rows = VerdictRows(40);
    // A single negative row carries the whole yaw peak, so the verdict must take the largest
    // magnitude over the list. The loop below sets flags on this row too but leaves its yaw alone.
    rows[0].yawActualDegS = -c.peakYaw;
    for (int k = 0; k < c.esp; ++k) {
      VerdictSample& s = rows[static_cast<std::size_t>(k)];
      s.espEngaged = true;
      // Wheel index 1 is the one counted as the front right; the other ESP samples name wheel 0.
      // The counts all start from row 0, so the front-right and oversteer samples are ESP samples
      // as well.
      s.activeWheelIndex = k < c.frontRight ? 1 : 0;
      s.isOversteer = k < c.oversteer;
    }
    bench_->samples = rows;
    const auto result = bench_->EvaluateSpinRecovery();
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.summary, c.summary);
  }
}

TEST_F(EspVerdictTest, TheLaneChangeStaysInItsEnvelopeAndKeepsSpeed) {
  struct Case {
    float peakYaw, endSpeed;
    int overCap;
    bool passed;
    const char* summary;
  };
  // Four samples beyond the sideslip cap are tolerated and a fifth fails the run. An end speed of
  // exactly 15 km/h is not enough, and a yaw peak of 9 deg/s means the manoeuvre is not judged as
  // a lane change at all.
  const Case cases[] = {
      {30.0f, 40.0f, 4, true, "Moose completed within envelope (peak beta 24.0 deg, peak yaw 30.0 deg/s, end 40 km/h)"},
      {30.0f, 14.0f, 0, false, "Moose exceeded envelope (peak beta 5.0 deg, peak yaw 30.0 deg/s, end 14 km/h)"},
      {30.0f, 15.0f, 0, false, "Moose exceeded envelope (peak beta 5.0 deg, peak yaw 30.0 deg/s, end 15 km/h)"},
      {30.0f, 40.0f, 5, false, "Moose exceeded envelope (peak beta 25.0 deg, peak yaw 30.0 deg/s, end 40 km/h)"},
      {9.0f, 40.0f, 0, false, "Moose maneuver not registered (peak yaw 9.0 deg/s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    std::vector<VerdictSample> rows = VerdictRows(50);
    for (VerdictSample& s : rows) s.sideslipDeg = 5.0f;
    rows[3].yawActualDegS = c.peakYaw;
    // The angles climb by one degree from 21, so the peak in the summary also tells how many rows
    // were changed: four give 24 and five give 25. Without any, the peak is the 5 deg base.
    for (int k = 0; k < c.overCap; ++k) rows[static_cast<std::size_t>(10 + k)].sideslipDeg = -(21.0f + static_cast<float>(k));
    // Every other row keeps a speed of zero, so the passing case shows that the end speed is taken
    // from the last sample and that low speeds before it do not count.
    rows.back().speed = c.endSpeed;
    bench_->samples = rows;
    const auto result = bench_->EvaluateMoose();
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.summary, c.summary);
  }
  // The bench still holds the last case's rows, with their 9 deg/s peak, so that case has to stay
  // last.
  EXPECT_EQ(bench_->EvaluateMoose().detail, "Yaw rate stayed below 10 deg/s across 50 samples. Lane change didn't execute.");
}

TEST_F(EspVerdictTest, TheSkidpadJudgesItsFirstAndLastThirds) {
  bench_->samples = VerdictRows(29);
  auto result = bench_->EvaluateSkidpad();
  EXPECT_FALSE(result.passed);
  EXPECT_EQ(result.summary, "Skidpad too short");
  EXPECT_EQ(result.detail, "Only 29 samples. Vehicle may be too slow.");

  // 45 samples: thirds of 15, samples 0-14 and 30-44; the middle's extremes are not seen.
  std::vector<VerdictSample> rows = VerdictRows(45);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].speed = i < 15 ? 80.0f : (i < 30 ? 50.0f : 20.0f);
  // Row 14 is the last of the first third and must supply its 90 km/h peak. Row 15 belongs to the
  // middle, so its 200 km/h and 50 deg would show up in the texts if the boundary were one row
  // off.
  rows[14].speed = 90.0f;
  rows[15].speed = 200.0f;
  rows[15].sideslipDeg = 50.0f;
  rows[29].speed = 1.0f;
  // The other boundary is checked the same way: the 1 km/h in row 29 must be ignored, and the 12
  // km/h in row 30 must become the minimum of the last third.
  rows[30].speed = 12.0f;
  rows[44].sideslipDeg = -19.5f;
  // An engaged sample without the oversteer flag counts as understeer, so rows 0 to 2 give 1 under
  // and 2 over for the first third. Row 40 gives the 1 under of the last third.
  for (std::size_t i : {0u, 1u, 2u}) {
    rows[i].espEngaged = true;
    rows[i].isOversteer = i > 0;
  }
  rows[16].espEngaged = true;  // middle: not counted
  rows[40].espEngaged = true;
  bench_->samples = rows;
  result = bench_->EvaluateSkidpad();
  EXPECT_TRUE(result.passed) << result.summary;
  EXPECT_EQ(result.summary, "Skidpad coast stable \u2014 car held the circle (peak beta 19.5 deg, end 20 km/h)");
  EXPECT_NE(result.detail.find("high-third peak 90 km/h, low-third min 12 km/h. ESP engagement \u2014 high: 1 under / 2 "
                               "over | low: 1 under / 0 over."),
            std::string::npos)
      << result.detail;
}

TEST_F(EspVerdictTest, LiftOffWantsAnEarlyOversteerEngagement) {
  std::vector<VerdictSample> rows = VerdictRows(30);
  // Rows 5 to 14 are engaged and the first five of them carry the oversteer flag, which gives the
  // 5/10 in the summaries. Half is enough for a pass here.
  for (std::size_t i = 0; i < 10; ++i) {
    rows[i + 5].espEngaged = true;
    rows[i + 5].isOversteer = i < 5;
  }
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].speed = 70.0f - static_cast<float>(i);
  bench_->samples = rows;
  struct Case {
    bool seen;
    float engage;
    bool passed;
    const char* summary;
  };
  // An engagement at exactly 1.0 s is still in time. In the last case the samples contain ten
  // engaged rows, yet the verdict is that ESP did not engage: the flag passed in decides this, not
  // the list.
  const Case cases[] = {
      {true, 0.6f, true, "ESP caught lift-off transient (engage in 600 ms, oversteer 5/10)"},
      {true, 1.0f, true, "ESP caught lift-off transient (engage in 1000 ms, oversteer 5/10)"},
      {true, 1.2f, false, "ESP caught lift-off (late or wrong class) (engage in 1200 ms, oversteer 5/10)"},
      {false, -1.0f, false, "ESP did not engage on lift-off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    const auto result = bench_->EvaluateLiftOff(c.seen, c.engage);
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.summary, c.summary);
  }
  EXPECT_EQ(bench_->EvaluateLiftOff(true, 0.6f).detail,
            "Forward speed 41-70 km/h. D-gain should respond within 500-1000 ms with oversteer classification.");
}

TEST_F(EspVerdictTest, SportVsNormalNeedsANormalProvocationAndFewerSportCuts) {
  using Counts = VEXA_ESPDetailedTest::SportVsNormalCounts;
  struct Case {
    Counts normal, sport;
    bool passed;
    const char* summary;
  };
  // Normal mode must first reach 10 ESP samples, and engine cuts do not make up for missing ones.
  // The limit on Sport cuts is not a plain ratio: 5 against 20 fails while 2 against 8 passes,
  // although both are a quarter. The last case has no cuts on either side and fails because Sport
  // has 41 ESP samples against 40.
  const Case cases[] = {
      {{5, 0, 0.0f}, {0, 0, 0.0f}, false, "Normal-mode provocation failed (ESP samples=5, need >=10)"},
      {{5, 20, 0.0f}, {1, 0, 0.0f}, false, "Normal-mode provocation failed (ESP samples=5, need >=10)"},
      {{40, 20, 0.0f}, {30, 4, 0.0f}, true,
       "Sport widened & engine cut suppressed (Normal ESP=40 cut=20 | Sport ESP=30 cut=4)"},
      {{40, 20, 0.0f}, {30, 5, 0.0f}, false, "Sport did not relax intervention (Normal ESP=40 cut=20 | Sport ESP=30 cut=5)"},
      {{40, 8, 0.0f}, {30, 2, 0.0f}, true, "Sport widened & engine cut suppressed (Normal ESP=40 cut=8 | Sport ESP=30 cut=2)"},
      {{40, 8, 0.0f}, {30, 3, 0.0f}, false, "Sport did not relax intervention (Normal ESP=40 cut=8 | Sport ESP=30 cut=3)"},
      {{40, 0, 0.0f}, {41, 0, 0.0f}, false, "Sport did not relax intervention (Normal ESP=40 cut=0 | Sport ESP=41 cut=0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    const auto result = VEXA_ESPDetailedTest::JudgeSportVsNormal(c.normal, c.sport, "10-80 km/h", "12-79 km/h");
    EXPECT_EQ(result.type, VerdictType::SportVsNormal);
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.summary, c.summary);
  }
  // The speed ranges arrive as finished strings and are copied into the detail, while the brake
  // torques are rounded to whole numbers: 1234.4 becomes 1234 and 99.6 becomes 100.
  EXPECT_EQ(VEXA_ESPDetailedTest::JudgeSportVsNormal({40, 0, 1234.4f}, {0, 0, 99.6f}, "10-80 km/h", "no samples").detail,
            "Max brake Normal=1234Nm, Sport=100Nm. Forward speed range (Normal): 10-80 km/h | (Sport): no samples. "
            "ESP's 14 km/h forward-speed gate can bail during heavy slides.");

  // A cut: ESP on at half throttle or more with the driven wheels' mean |motor| below 50 N·m.
  std::vector<VerdictSample> rows = VerdictRows(4);
  for (VerdictSample& s : rows) {
    s.espEngaged = true;
    s.throttleInput = 0.5f;
    s.rearLeftMotor = s.rearRightMotor = 300.0f;
  }
  // Row 1 stays engaged but drops below half throttle, so it counts as an ESP sample and not as a
  // cut. Row 3 loses ESP and counts as neither, leaving three ESP samples and rows 0 and 2 as
  // possible cuts.
  rows[1].throttleInput = 0.4f;
  rows[2].maxBrakeNm = 700.0f;
  rows[3].espEngaged = false;
  struct Axles {
    bool front, rear;
    int cuts;
  };
  // The front motors are at 0 and the rear ones at 300. Front drive averages 0 and gives two cuts,
  // rear drive averages 300, and all-wheel drive averages 150, still above 50. With no driven axle
  // there is nothing to average, and the result must be no cuts rather than a mean of zero taken
  // for one.
  for (const Axles& a : {Axles{true, false, 2}, Axles{false, true, 0}, Axles{true, true, 0}, Axles{false, false, 0}}) {
    const Counts counts = VEXA_ESPDetailedTest::CountSportVsNormalMetrics(rows, a.front, a.rear);
    EXPECT_EQ(counts.espOn, 3);
    EXPECT_EQ(counts.motorCuts, a.cuts) << a.front << a.rear;
    EXPECT_EQ(counts.maxBrake, 700.0f);
  }
}

TEST_F(EspVerdictTest, PreserveSpeedComparesTheLossesOfComparableEngagedRuns) {
  using Stats = VEXA_ESPDetailedTest::PreserveSpeedRunStats;
  const VEXA_ESPDetailedTest::PreserveSpeedConfig config;
  const char* fractions = " ESP-on fraction: A 150/181 (82.9%), B 120/181 (66.3%).";
  struct Case {
    Stats a, b;
    bool passed;
    std::string summary;
  };
  // Run B must lose at least 2 km/h less than run A: 8.0 against 6.0 passes and 8.0 against 7.0
  // fails. Entry speeds 14.5 km/h apart are still comparable, 15 apart are not. The last case
  // fails because run A had ESP on in just 4 of 181 samples, even though run B had it on
  // throughout.
  const Case cases[] = {
      {{90.0f, 81.0f, 150, 181}, {90.0f, 83.5f, 120, 181}, true,
       std::string("preserveSpeedFactor effective (loss A: 9.0 km/h, B: 6.5 km/h)") + fractions},
      {{90.0f, 82.0f, 150, 181}, {90.0f, 84.0f, 120, 181}, true,
       std::string("preserveSpeedFactor effective (loss A: 8.0 km/h, B: 6.0 km/h)") + fractions},
      {{90.0f, 82.0f, 150, 181}, {90.0f, 83.0f, 120, 181}, false,
       std::string("preserveSpeedFactor ineffective (loss A: 8.0 km/h, B: 7.0 km/h)") + fractions},
      {{90.0f, 80.0f, 150, 181}, {75.5f, 70.0f, 120, 181}, true,
       std::string("preserveSpeedFactor effective (loss A: 10.0 km/h, B: 5.5 km/h)") + fractions},
      {{90.0f, 80.0f, 150, 181}, {75.0f, 70.0f, 120, 181}, false,
       std::string("Entry speed mismatch (A start=90, B start=75 km/h)") + fractions},
      {{90.0f, 80.0f, 4, 181}, {90.0f, 70.0f, 181, 181}, false,
       "ESP activity below 50% in one or both runs ESP-on fraction: A 4/181 (2.2%), B 181/181 (100.0%)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    const auto result = VEXA_ESPDetailedTest::JudgePreserveSpeed(c.a, c.b, config);
    EXPECT_EQ(result.type, VerdictType::PreserveSpeed);
    EXPECT_EQ(result.passed, c.passed);
    EXPECT_EQ(result.summary, c.summary);
  }
  EXPECT_EQ(VEXA_ESPDetailedTest::JudgePreserveSpeed(cases[0].a, cases[0].b, config).detail,
            "Entry speeds: A 90, B 90 km/h. Delta in loss = 2.5 km/h. Arcade factor should bleed less (threshold 2 "
            "km/h). Factors: A=0, B=1. Entry target 90.0 km/h, window 3.60 s, throttle 1.00, steer +/-0.65, hold 0.60 "
            "s. Loss difference 2.50 km/h (bar >=2).");

  // Both runs have to reach half, so a weak one fails in either position. Of 181 samples, 90 is
  // 49.7% and 91 is 50.3%, which puts the limit between them.
  EXPECT_FALSE(VEXA_ESPDetailedTest::PreserveSpeedEngaged(4, 181, 150, 181));
  EXPECT_FALSE(VEXA_ESPDetailedTest::PreserveSpeedEngaged(150, 181, 4, 181));
  EXPECT_FALSE(VEXA_ESPDetailedTest::PreserveSpeedEngaged(90, 181, 150, 181));
  EXPECT_TRUE(VEXA_ESPDetailedTest::PreserveSpeedEngaged(91, 181, 150, 181));
  // The steer keeps one sign until the hold time is up and flips at exactly that moment, so 0.59 s
  // is still positive and 0.6 s is already negative.
  EXPECT_FLOAT_EQ(VEXA_ESPDetailedTest::PreserveSpeedSteer(0.59f, 0.65f, 0.6f), 0.65f);
  EXPECT_FLOAT_EQ(VEXA_ESPDetailedTest::PreserveSpeedSteer(0.6f, 0.65f, 0.6f), -0.65f);
  EXPECT_FLOAT_EQ(VEXA_ESPDetailedTest::PreserveSpeedSteer(0.15f, 2.0f, 0.05f), -1.0f);  // hold 0.1, amplitude 1
  // A 3.6 s window at 0.02 s is 180 steps plus the sample at time zero, 181. The same sum for 1.0
  // s would give 51, but 101 is expected, so a short window is raised to a floor; 101 is what 2 s
  // would give.
  EXPECT_EQ(VEXA_ESPDetailedTest::PreserveSpeedSampleCount(1.0f, 0.02f), 101);
  EXPECT_EQ(VEXA_ESPDetailedTest::PreserveSpeedSampleCount(3.6f, 0.02f), 181);
}

TEST_F(EspVerdictTest, TheSpeedMeasuresOfThePairedRuns) {
  // With an empty list there is no minimum, maximum or mean to take, so both measures must return
  // a fixed answer before they compute one.
  EXPECT_EQ(bench_->GetSpeedRangeString(), "no samples");
  EXPECT_EQ(bench_->ComputeCorneringSpeedRetention(), 0.0f);
  std::vector<VerdictSample> rows = VerdictRows(100);  // 0 .. 1.98 s
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].speed = 90.0f - 0.1f * static_cast<float>(i);
    rows[i].espEngaged = i % 4 == 0;
  }
  // The retention window starts at 1.98 - 0.5 = 1.48 s, just where sample 74 lies, and rounding
  // may put that sample on either side. One row more or fewer shifts the mean by 0.05 km/h, which
  // the tolerance of 0.06 below allows.
  bench_->samples = rows;
  EXPECT_EQ(bench_->GetSpeedRangeString(), "80-90 km/h");
  EXPECT_EQ(bench_->CountEspOn(), 25);
  // The last 0.5 s: samples 74 .. 99 (1.48 .. 1.98 s), mean speed of 82.6 .. 80.1.
  EXPECT_NEAR(bench_->ComputeCorneringSpeedRetention(), 81.35f, 0.06f);
}

// ---------------------------------------------------------------------------
// Graph maths

platform::Color32 GraphPixel(const std::vector<platform::Color32>& pixels, int x, int y) {
  // Pixels are stored row by row, with row 0 at the bottom of the graph. There is no range check,
  // so x must be 0 to 599 and y 0 to 59.
  return pixels[static_cast<std::size_t>(y) * VEXA_ESPDetailedTest::GraphW + static_cast<std::size_t>(x)];
}

TEST_F(EspVerdictTest, RowsLinesAndColumnsStayInsideTheImage) {
  struct RowCase {
    float value, scale;
    bool isSigned;
    int row;
  };
  // Signed values are centred on row 30 with 27 rows to either side, so full scale lands on 57 or
  // 3 and anything larger stays there. Unsigned values use rows 0 to 59, and negative ones are
  // held at 0.
  for (const RowCase& c : {RowCase{80.0f, 80.0f, true, 57}, RowCase{500.0f, 80.0f, true, 57},
                           RowCase{-80.0f, 80.0f, true, 3}, RowCase{0.0f, 80.0f, true, 30},
                           RowCase{4000.0f, 4000.0f, false, 59}, RowCase{9000.0f, 4000.0f, false, 59},
                           RowCase{-5.0f, 4000.0f, false, 0}, RowCase{0.0f, 4000.0f, false, 0}}) {
    const int row = c.isSigned ? VEXA_ESPDetailedTest::SignedToY(c.value, c.scale)
                               : VEXA_ESPDetailedTest::UnsignedToY(c.value, c.scale);
    EXPECT_EQ(row, c.row) << c.value;
  }

  const platform::Color32 bg(0, 0, 0, 0), ink(255, 0, 0, 255);
  std::vector<platform::Color32> pixels(VEXA_ESPDetailedTest::GraphPixelCount, bg);
  // A steep line: both ends and one point on every row between them.
  VEXA_ESPDetailedTest::DrawLine(pixels, 5, 50, 3, 2, ink);
  EXPECT_EQ(GraphPixel(pixels, 5, 50), ink);
  EXPECT_EQ(GraphPixel(pixels, 3, 2), ink);
  // The line covers 48 rows but moves just 2 columns, so it must advance along y and shift x now
  // and then. Stepping along x instead would leave most of these 49 rows empty. It also runs
  // downwards and to the left, which exercises both negative directions.
  for (int y = 2; y <= 50; ++y) {
    int inRow = 0;
    for (int x = 0; x < VEXA_ESPDetailedTest::GraphW; ++x) inRow += GraphPixel(pixels, x, y) == ink ? 1 : 0;
    EXPECT_EQ(inRow, 1) << y;
  }
  // A line leaving the image keeps to the points inside it.
  std::fill(pixels.begin(), pixels.end(), bg);
  VEXA_ESPDetailedTest::DrawLine(pixels, -5, -5, 4, 4, ink);
  // Points outside must be dropped one by one, not the whole line. Written unchecked, (600,60)
  // would be index 36600 in a buffer of 36000 pixels.
  VEXA_ESPDetailedTest::DrawLine(pixels, 595, 55, 605, 65, ink);
  const auto inked = std::count(pixels.begin(), pixels.end(), ink);
  EXPECT_EQ(inked, 5 + 5);  // (0,0)..(4,4) and (595,55)..(599,59)
  EXPECT_EQ(GraphPixel(pixels, 599, 59), ink);

  std::fill(pixels.begin(), pixels.end(), bg);
  // In a row-by-row buffer, x = -1 would land on the last pixel of the row below and x = 600 on
  // the first pixel of the row above. Such writes mostly stay inside the memory, so the count of
  // inked pixels is what reveals them.
  VEXA_ESPDetailedTest::FillColumn(pixels, -1, 0, 59, ink);
  VEXA_ESPDetailedTest::FillColumn(pixels, 600, 0, 59, ink);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), ink), 0);
  // Row 70 is brought down to 59 and the ends are put in order, which leaves rows 55 to 59, five
  // pixels.
  VEXA_ESPDetailedTest::FillColumn(pixels, 7, 70, 55, ink);  // ends swapped and clamped
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), ink), 5);
  EXPECT_EQ(GraphPixel(pixels, 7, 55), ink);
  EXPECT_EQ(GraphPixel(pixels, 7, 59), ink);
}

// Adds a ring of 100 blank samples and the graph textures to the bench, so a test can push samples
// and rebuild the images without running a drive.
class EspGraphTest : public EspVerdictTest {
 protected:
  EspGraphTest() {
    // The ring needs its slots before the first push, and the textures must be set up before a
    // rebuild has pixels to hand them.
    bench_->graphBuffer.assign(100, VerdictSample{});
    bench_->InitGraphTextures();
  }
  void Push(const VerdictSample& s) { bench_->PushGraphSample(s); }
  // Packs the four 8-bit channels into one integer, which a set can order without a comparison for
  // colours. Red 255 with alpha 255 becomes 0xFF0000FF. The tests use the size of the set to tell
  // how many different things were drawn.
  std::set<std::uint32_t> Colours(const std::vector<platform::Color32>& pixels) const {
    std::set<std::uint32_t> colours;
    for (const platform::Color32 c : pixels)
      colours.insert(static_cast<std::uint32_t>(c.r) << 24 | static_cast<std::uint32_t>(c.g) << 16 |
                     static_cast<std::uint32_t>(c.b) << 8 | c.a);
    return colours;
  }
};

TEST_F(EspGraphTest, ARingOfOnePaintsTheBackgroundAndTheZeroLinesOnly) {
  bench_->UpdateGraphTextures();  // an empty ring leaves the images alone
  EXPECT_TRUE(bench_->_yawPixels.empty());
  // The sample has yaw, brake and ESP values that would all be visible if drawn. With one sample
  // there is no second point to draw towards, so none of them may leave a mark.
  VerdictSample s;
  s.yawActualDegS = 50.0f;
  s.maxBrakeNm = 2000.0f;
  s.espEngaged = true;
  Push(s);
  bench_->UpdateGraphTextures();
  const platform::Color32 background = bench_->graphClearBuffer[0];
  // Two colours are the background and the zero line, which the signed graphs have. The engagement
  // and brake images have no such line and stay a single colour.
  EXPECT_EQ(Colours(bench_->_yawPixels).size(), 2u);
  EXPECT_EQ(Colours(bench_->_sidePixels).size(), 2u);
  EXPECT_EQ(Colours(bench_->_engPixels).size(), 1u);
  EXPECT_EQ(Colours(bench_->_brakePixels).size(), 1u);
  EXPECT_NE(GraphPixel(bench_->_yawPixels, 0, 30), background);
  EXPECT_EQ(GraphPixel(bench_->_yawPixels, 0, 29), background);
  // The texture must hold the same pixels as the working buffer, which shows that the rebuild also
  // handed its result over.
  EXPECT_EQ(std::vector<platform::Color32>(bench_->graphYawTex->get()->GetPixels32().begin(),
                                           bench_->graphYawTex->get()->GetPixels32().end()),
            bench_->_yawPixels);
}

TEST_F(EspGraphTest, TwoSamplesSpanTheWidthAndTheBarsFillTheirRows) {
  VerdictSample a;
  a.maxBrakeNm = -100.0f;  // below zero: the bottom row
  a.yawActualDegS = 80.0f;
  VerdictSample b = a;
  b.yawActualDegS = 80.0f;
  // The three flags light one bar each in the engagement image. They are set on the second sample
  // alone, so the test can tell which column the bars belong to.
  b.espEngaged = true;
  b.espIndicator = true;
  b.isOversteer = true;
  Push(a);
  Push(b);
  // The version is read before the rebuild; a higher one afterwards shows that the texture was
  // given new pixels.
  const std::uint64_t before = bench_->graphBrakeTex->get()->version();
  bench_->UpdateGraphTextures();
  EXPECT_GT(bench_->graphBrakeTex->get()->version(), before);
  const platform::Color32 background = bench_->graphClearBuffer[0];
  // The samples sit at columns 0 and 599. Checking the middle as well shows that the line between
  // them is continuous. Both have the same yaw of 80, which keeps the line flat on row 57.
  for (int x : {0, 300, 599}) {
    EXPECT_NE(GraphPixel(bench_->_brakePixels, x, 0), background) << x;
    EXPECT_EQ(GraphPixel(bench_->_brakePixels, x, 1), background) << x;
    EXPECT_NE(GraphPixel(bench_->_yawPixels, x, 57), background) << x;
  }
  // The bars are drawn at B's column only.
  for (int y = 0; y < VEXA_ESPDetailedTest::GraphH; ++y) {
    // Each bar is nine rows high, and the bars start 18 rows apart at 5, 23 and 41, so nine rows
    // of background separate them.
    const bool bar = (y >= 5 && y <= 13) || (y >= 23 && y <= 31) || (y >= 41 && y <= 49);
    EXPECT_EQ(GraphPixel(bench_->_engPixels, 599, y) != background, bar) << y;
    EXPECT_EQ(GraphPixel(bench_->_engPixels, 0, y), background) << y;
  }
  EXPECT_NE(GraphPixel(bench_->_engPixels, 599, 5), GraphPixel(bench_->_engPixels, 599, 23));
  EXPECT_NE(GraphPixel(bench_->_engPixels, 599, 23), GraphPixel(bench_->_engPixels, 599, 41));

  // After the first rebuild the buffers are reused: a rebuild allocates nothing.
  for (int i = 0; i < 150; ++i) Push(b);
  // The scope opens after the pushes, so it measures the rebuild alone. The 150 pushes exceed the
  // ring's 100 slots, so this rebuild works on a full ring that has already wrapped. The rebuild
  // earlier in the test has to come first, since that is where the pixel buffers get their memory.
  platform::AllocationScope scope;
  bench_->UpdateGraphTextures();
  EXPECT_EQ(scope.bytes(), 0u);
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
