// The behaviour bench's verdicts, fed samples and figures without a car: the
// launch wheelspin filter and its unmeasurable wheels, the lock streaks and
// stop distance of the brake test, the skidpad's sustained run, the slalom's
// momentum and yaw bars, the throttle-on-corner tendency, and the five drift
// measures with their bars and tie rules.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vexa/platform/app/text_format.h"
#include "vexa/probes/benches/VEXA_BehaviorTest.h"

namespace {

using QuorvaneGames::VEXA_BehaviorTest;
using SuitesSample = VEXA_BehaviorTest::TestSample;
using SuitesResult = VEXA_BehaviorTest::TestResult;

// Time is in seconds and speed in km/h. Fields not set here keep the defaults of TestSample, so
// each test sets just what its measure reads.
SuitesSample SuitesAt(float time, float speed = 50.0f) {
  SuitesSample s;
  s.time = time;
  s.speed = speed;
  return s;
}

// Angles are in degrees and yaw rates in degrees per second. Both keep their sign: most drift
// measures take the magnitude, but the transition measure depends on the side.
SuitesSample SuitesBeta(float time, float beta, float yaw = 0.0f) {
  SuitesSample s = SuitesAt(time);
  s.slipAngle = beta;
  s.yawRate = yaw;
  return s;
}

// Every wheel powered and on the solver with a valid peak, slipping `raw` peak units.
SuitesSample SuitesLaunch(float time, float speed, float raw) {
  SuitesSample s = SuitesAt(time, speed);
  for (std::size_t i = 0; i < 4; ++i) {
    s.motorTorque[i] = 200.0f;
    s.solverDriven[i] = true;
    // With a peak of 0.1, a slip ratio of raw * 0.1 divides back to raw peak units: raw 0.5 gives
    // a ratio of 0.05, half the peak.
    s.peakSlipRatio[i] = 0.1f;
    s.slipRatio[i] = raw * 0.1f;
  }
  return s;
}

TEST(BehaviorRaceVerdicts, AnUnmeasurablePoweredWheelIsNamedFirstInWheelOrderAndInTime) {
  // One wheel spoiled in one step. Wheel indices run FL, FR, RL from 0, as the expected names
  // show.
  struct Bad {
    int step;
    int wheel;
    bool solver;  // on the solver with an invalid peak, else off the solver
  };
  struct Case {
    const char* name;
    std::vector<Bad> bad;
    float unpoweredTorque;  // the bad wheels' motor torque
    std::string expected;   // "" when every powered wheel measured
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The second case lists RL before FR, so the expected FR can come only from wheel order and not
  // from list order. The third spoils RL a step earlier than FR: the first fault in time is kept,
  // although FR has the lower index.
  const Case cases[] = {
      {"FR off the solver", {{0, 1, false}}, 200.0f, "FR is not solver-driven"},
      {"FR and RL in one step", {{0, 2, false}, {0, 1, false}}, 200.0f, "FR is not solver-driven"},
      {"RL first in time", {{1, 1, false}, {0, 2, true}}, 200.0f, "RL has an invalid tire peak or slip ratio"},
      {"an unpowered wheel is not judged", {{0, 0, false}}, 1.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VEXA_BehaviorTest::AccelMeasure m;
    for (int step = 0; step < 3; ++step) {
      // At 40 km/h the launch stays short of 100 km/h, so Step has to return false for all three
      // samples, including those with a spoiled wheel: a bad measurement does not end the run.
      SuitesSample s = SuitesLaunch(0.02f * static_cast<float>(step + 1), 40.0f, 0.5f);
      for (const Bad& b : c.bad) {
        if (b.step != step) continue;
        const auto w = static_cast<std::size_t>(b.wheel);
        // 200 keeps the bad wheel powered; 1 is low enough for the measure to treat it as
        // unpowered and skip its missing solver data.
        s.motorTorque[w] = c.unpoweredTorque;
        s.solverDriven[w] = b.solver;
        s.peakSlipRatio[w] = b.solver ? nan : 0.0f;
      }
      EXPECT_FALSE(m.Step(s));
    }
    EXPECT_EQ(m.invalidMeasurement, c.expected);
    const SuitesResult r = VEXA_BehaviorTest::EvaluateAccel(m);
    // Without a measurement fault the verdict falls through to the speed never reached. The peak
    // is taken from the measure itself, because it is a filtered value and not the raw 0.5 fed in.
    if (c.expected.empty()) {
      EXPECT_EQ(r.summary, "Did not reach 100 km/h (peak " + platform::Format(m.peakSlip, "F2") +
                               " longitudinal peak units)");
      EXPECT_EQ(r.detail, "Peak speed 40 km/h within 12 s. Peak slip " + platform::Format(m.peakSlip, "F2") +
                              " longitudinal peak units.");
      continue;
    }
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.summary, "Invalid launch wheelspin measurement: " + c.expected + " (peak " +
                             platform::Format(m.peakSlip, "F2") + " longitudinal peak units)");
    // An ASSERT, so that a shorter list ends the test before the indexed reads below. The same
    // guard precedes the other metric checks.
    ASSERT_EQ(r.metrics.size(), 5u);
    EXPECT_EQ(r.metrics[2].first, "slipMeasurementValid");
    EXPECT_EQ(r.metrics[2].second, 0.0f);
  }
}

TEST(BehaviorRaceVerdicts, LaunchWheelspinOverTheBarInMoreThanTenStepsFails) {
  struct Case {
    int overSteps;
    bool passed;
  };
  // Ten steps over the bar still pass, so the limit is inclusive; twelve fail even though 100 km/h
  // was reached.
  for (const Case c : {Case{10, true}, Case{12, false}}) {
    SCOPED_TRACE(c.overSteps);
    VEXA_BehaviorTest::AccelMeasure m;
    // 100 peak units raw: the filtered value is over 1.5 from the first step;
    // the step that reaches 100 km/h counts too.
    for (int step = 0; step < c.overSteps; ++step) {
      const bool last = step + 1 == c.overSteps;
      // Step returns true just for the sample that reaches 100 km/h, which tells its caller to
      // stop feeding it.
      EXPECT_EQ(m.Step(SuitesLaunch(0.02f * static_cast<float>(step + 1), last ? 100.0f : 60.0f, 100.0f)), last);
    }
    EXPECT_EQ(m.sustainedSlipCount, c.overSteps);
    const SuitesResult r = VEXA_BehaviorTest::EvaluateAccel(m);
    EXPECT_EQ(r.passed, c.passed);
    const std::string peak = " (peak " + platform::Format(m.peakSlip, "F2") + " longitudinal peak units)";
    // The expected text is built from the measured time, so this test checks wording and verdict
    // without fixing how that time is worked out.
    const std::string time = platform::Format(m.timeTo100, "F2");
    if (c.passed) {
      EXPECT_EQ(r.summary, "0-100 in " + time + " s" + peak);
      EXPECT_EQ(r.detail, "Filtered slip exceeded 1.5 longitudinal peak units in 10 physics steps (maximum 10).");
    } else {
      EXPECT_EQ(r.summary, "Excess wheelspin during launch" + peak);
      EXPECT_EQ(r.detail, "Reached 100 km/h in " + time +
                              " s but filtered slip exceeded 1.5 longitudinal peak units in 12 physics steps "
                              "(maximum 10).");
    }
    const std::vector<std::string> keys{"timeTo100_s", "peakSlip_peakUnits", "slipMeasurementValid",
                                        "sustainedSlipCount", "reached100"};
    ASSERT_EQ(r.metrics.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(r.metrics[i].first, keys[i]);
    EXPECT_EQ(r.metrics[3].second, static_cast<float>(c.overSteps));
    EXPECT_EQ(r.metrics[4].second, 1.0f);
  }
}

TEST(BehaviorRaceVerdicts, BrakeLockStreaksAndStopDistance) {
  // Vehicle at 20 m/s: a wheel below 1 m/s of surface speed is locked.
  const auto run = [](const std::vector<int>& pattern) {  // per step: 1 locked FL, 0 rolling, -1 FL missing
    VEXA_BehaviorTest::BrakeMeasure m;
    for (const int p : pattern) {
      std::array<std::optional<float>, 4> surface{20.0f, 20.0f, 20.0f, 20.0f};
      if (p == 1) surface[0] = 0.5f;
      if (p == -1) surface[0].reset();
      m.Step(surface, 20.0f);
    }
    return m.maxConsecutiveLock;
  };
  EXPECT_EQ(run(std::vector<int>(12, 1)), 12);
  // The rolling step resets the streak, so runs of 3 and 5 give 5 and not 8.
  EXPECT_EQ(run({1, 1, 1, 0, 1, 1, 1, 1, 1}), 5);
  // A missing wheel reading also breaks the streak. Skipping it would give 3 and counting it as
  // locked would give 4.
  EXPECT_EQ(run({1, 1, -1, 1}), 2);
  {
    // All four wheels stand still here, which is below 5 % of any forward speed, so it is the
    // vehicle speed gate that keeps the count at 0. The value 3 itself is on the excluded side.
    VEXA_BehaviorTest::BrakeMeasure slow;  // at 3 m/s or less nothing counts as locked
    slow.Step({0.0f, 0.0f, 0.0f, 0.0f}, 3.0f);
    EXPECT_EQ(slow.maxConsecutiveLock, 0);
  }

  struct Case {
    float stopDist;
    int lockSteps;
    bool passed;
    const char* summary;
  };
  // Lock time is steps times the 0.02 s step: 12 steps make 0.24 s and fail, 10 make 0.20 s and
  // pass. In the last case both bars are broken, and the summary names the distance, so distance
  // is judged before lock.
  const Case cases[] = {{40.0f, 12, false, "Wheel locked 0.24 s"},
                        {40.0f, 10, true, "Stopped in 40.0 m"},
                        {61.5f, 12, false, "Stop distance 61.5 m"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    const SuitesResult r = VEXA_BehaviorTest::EvaluateBrake(98.4f, c.stopDist, c.lockSteps, 0.5f, 0.02f);
    EXPECT_EQ(r.passed, c.passed);
    EXPECT_EQ(r.summary, c.summary);
    ASSERT_EQ(r.metrics.size(), 5u);
    EXPECT_EQ(r.metrics[0].first, "startSpeed_kmh");
    EXPECT_EQ(r.metrics[3].first, "maxLockDuration_s");
    EXPECT_NEAR(r.metrics[3].second, 0.02f * static_cast<float>(c.lockSteps), 1e-6f);
  }
  // When distance decides the verdict, the detail still reports the lock time, so the second
  // problem is not lost.
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateBrake(98.4f, 61.5f, 12, 0.5f, 0.02f).detail,
            "From 98 km/h, vehicle covered 61.5 m before stopping (target < 60 m). Max wheel lock 0.24 s.");
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateBrake(98.4f, 40.0f, 12, 0.5f, 0.02f).detail,
            "A wheel turned slower than 5 % of the vehicle speed for 12 consecutive frames during 40.0 m stop.");
}

TEST(BehaviorRaceVerdicts, TheSkidpadCountsTheLongestRunAtOrAbove085g) {
  struct Case {
    const char* name;
    int samples;
    int dipAt;  // the sample below 0.85 g, -1 for none
    int longest;
    const char* summary;
  };
  // The dip at index 80 splits the run into 80 samples before it and 119 after it. The longer part
  // lasts 119 * 0.02 = 2.38 s, short of the 3 s target.
  const Case cases[] = {{"every sample at 0.85 g or more", 200, -1, 200, "Peak 0.90 g, sustained 4.00 s"},
                        {"one dip in the middle", 200, 80, 119, "Grip not sustained"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VEXA_BehaviorTest::SkidpadMeasure m;
    for (int i = 0; i < c.samples; ++i) {
      SuitesSample s = SuitesAt(0.02f * static_cast<float>(i + 1));
      // Alternating signs show that the magnitude is judged: a signed comparison would break the
      // run at every second sample. The value 0.85 sits on the bar and has to count.
      s.lateralG = i == c.dipAt ? 0.5f : (i % 2 == 0 ? 0.85f : -0.9f);
      s.yawRate = 30.0f;
      m.Step(s);
    }
    EXPECT_EQ(m.longestRun, c.longest);
    EXPECT_EQ(m.totalCount, c.samples);
    EXPECT_EQ(m.peakLatG, 0.9f);
    // The measure counts samples, while the evaluator wants seconds, so the caller converts with
    // the step length.
    const float sustained = static_cast<float>(m.longestRun) * 0.02f;
    const SuitesResult r =
        VEXA_BehaviorTest::EvaluateSkidpad(m.peakLatG, sustained, m.yawSignMatchCount, m.totalCount);
    EXPECT_EQ(r.summary, c.summary);
    ASSERT_EQ(r.metrics.size(), 4u);
    EXPECT_EQ(r.metrics[1].second, sustained);
    EXPECT_EQ(r.metrics[2].second, 1.0f);  // the share, not a percentage
  }
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateSkidpad(0.9f, 4.0f, 200, 200).detail,
            "Yaw direction matched steer in 100% of samples.");
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateSkidpad(0.9f, 2.38f, 200, 200).detail,
            "Reached 0.90 g but only sustained for 2.38 s (target >= 3 s).");
  // 69 matches in 100 fail and 70 get through to the later checks, so the yaw bar includes 70 %.
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateSkidpad(0.9f, 4.0f, 69, 100).summary, "Yaw direction inconsistent");
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateSkidpad(0.84f, 4.0f, 70, 100).summary,
            "Insufficient lateral grip (peak 0.84 g)");
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateSkidpad(0.9f, 2.98f, 70, 100).summary, "Grip not sustained");
  // No samples means no matching share, which fails. The sustained time is also too short here, so
  // the summary shows that yaw direction is judged first.
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateSkidpad(0.9f, 2.98f, 0, 0).summary, "Yaw direction inconsistent");
}

TEST(BehaviorRaceVerdicts, SlalomAndThrottleOnCornerBars) {
  struct Slalom {
    float peakYaw, endVx;
    bool passed;
    const char* summary;
  };
  // Each failing case breaks one bar and meets the other. The passing case, with 110 deg/s and 5.0
  // m/s, shows that neither of those values is already too much or too little.
  for (const Slalom& c : {Slalom{60.0f, 4.0f, false, "Lost forward momentum"},
                          Slalom{120.0f, 20.0f, false, "Yaw spike 120 deg/s"},
                          Slalom{110.0f, 5.0f, true, "Peak yaw 110 deg/s, end vx 5.0 m/s"}}) {
    SCOPED_TRACE(c.summary);
    const SuitesResult r = VEXA_BehaviorTest::EvaluateSlalom(c.peakYaw, c.endVx);
    EXPECT_EQ(r.passed, c.passed);
    EXPECT_EQ(r.summary, c.summary);
  }
  struct Corner {
    float pre, post;
    bool passed;
    const char* summary;
  };
  // The delta is post minus pre, so 10 - 30 = -20 means the car turned less once throttle came on:
  // understeer, which passes. Changes of exactly 15 either way are still balanced, and of these
  // cases only the oversteer one fails.
  for (const Corner& c : {Corner{30.0f, 10.0f, true, "understeer (\u0394yaw -20.0 deg/s)"},
                          Corner{10.0f, 30.0f, false, "oversteer (\u0394yaw 20.0 deg/s)"},
                          Corner{10.0f, 25.0f, true, "balanced (\u0394yaw 15.0 deg/s)"},
                          Corner{25.0f, 10.0f, true, "balanced (\u0394yaw -15.0 deg/s)"}}) {
    SCOPED_TRACE(c.summary);
    const SuitesResult r = VEXA_BehaviorTest::EvaluateThrottleOnCorner(c.pre, c.post);
    EXPECT_EQ(r.passed, c.passed);
    EXPECT_EQ(r.summary, c.summary);
    ASSERT_EQ(r.metrics.size(), 3u);
    EXPECT_EQ(r.metrics[2].first, "deltaYaw_degps");
  }
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateThrottleOnCorner(30.0f, 10.0f).detail,
            "Pre-ramp yaw avg 30.0 deg/s, post-ramp yaw avg 10.0 deg/s.");
}

TEST(BehaviorDriftVerdicts, InitiationPeakAndItsTime) {
  struct Case {
    std::vector<SuitesSample> samples;
    float peak, time;
    bool passed;
    const char* summary;
  };
  // The peak is the largest magnitude, and its time is that of the first sample to reach it. In
  // the third case 28 is reached at 0.5, 0.9 and 1.3 s, and 0.5 is kept; taking the latest tie
  // would turn this pass into a "too slow" failure.
  const Case cases[] = {
      {{SuitesBeta(0.4f, -10.0f), SuitesBeta(0.8f, -28.0f), SuitesBeta(1.0f, -20.0f)}, 28.0f, 0.8f, true,
       "Peak |\u03B2| 28.0\u00B0 at t=0.80 s"},
      {{SuitesBeta(0.4f, -10.0f), SuitesBeta(1.2f, 28.0f)}, 28.0f, 1.2f, false, "Initiation too slow (1.20 s)"},
      {{SuitesBeta(0.5f, -28.0f), SuitesBeta(0.9f, 28.0f), SuitesBeta(1.3f, -28.0f)}, 28.0f, 0.5f, true,
       "Peak |\u03B2| 28.0\u00B0 at t=0.50 s"},
      {{SuitesBeta(0.3f, 24.9f)}, 24.9f, 0.3f, false, "Initiation insufficient (peak |\u03B2| 24.9\u00B0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    VEXA_BehaviorTest::InitiateMeasure m;
    for (const SuitesSample& s : c.samples) m.Step(s);
    // Exact comparison works because the peak is the magnitude of one sample, with no filtering or
    // averaging.
    EXPECT_EQ(m.peakBeta, c.peak);
    EXPECT_EQ(m.timeToPeak, c.time);
    const SuitesResult r = VEXA_BehaviorTest::EvaluateDriftInitiate(m.peakBeta, m.timeToPeak);
    EXPECT_EQ(r.passed, c.passed);
    EXPECT_EQ(r.summary, c.summary);
  }
}

TEST(BehaviorDriftVerdicts, SustainBandIncludesItsEdgesAndPassesAtEightyPercent) {
  VEXA_BehaviorTest::SustainMeasure m;
  // Magnitudes 18, 55, 30 and 40 are in the band and 60 is outside, so 4 of 5 gives exactly 80 %,
  // which passes. The minimum and maximum are magnitudes over all samples, including the one
  // outside.
  for (const float beta : {18.0f, -55.0f, 30.0f, -40.0f, 60.0f}) m.Step(SuitesBeta(0.0f, beta));
  EXPECT_EQ(m.inRange, 4);
  EXPECT_EQ(m.total, 5);
  EXPECT_EQ(m.minBeta, 18.0f);
  EXPECT_EQ(m.maxBeta, 60.0f);
  const SuitesResult r = VEXA_BehaviorTest::EvaluateDriftSustain(m.inRange, m.total, m.minBeta, m.maxBeta);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.summary, "|\u03B2| stayed in band 80% of window");
  EXPECT_EQ(r.detail, "Range 18.0 to 60.0 deg over 5 samples.");
  const SuitesResult low = VEXA_BehaviorTest::EvaluateDriftSustain(3, 4, 10.0f, 30.0f);
  EXPECT_FALSE(low.passed);
  EXPECT_EQ(low.summary, "|\u03B2| in [18, 55]\u00B0 only 75% of window");
  EXPECT_EQ(low.detail, "Range 10.0 to 30.0 deg over 4 samples. Vehicle either fell out of drift or spun.");
  // An empty window fails rather than counting as fully in band.
  EXPECT_FALSE(VEXA_BehaviorTest::EvaluateDriftSustain(0, 0, 0.0f, 0.0f).passed);
}

TEST(BehaviorDriftVerdicts, RecoveryJudgesTheFirstSampleAtOneAndAHalfSecondsOrTheLast) {
  struct Case {
    const char* name;
    std::vector<SuitesSample> samples;
    float yaw;
  };
  // In the first case 1.48 s is too early and 1.5 s is taken as 12; the later 40 must not
  // overwrite it. In the second, the run ends at 1.0 s, so its last yaw rate stands in, as a
  // magnitude of 25.
  const Case cases[] = {
      {"first at 1.5 s or later", {SuitesBeta(1.48f, 20.0f, 50.0f), SuitesBeta(1.5f, 20.0f, -12.0f),
                                   SuitesBeta(1.52f, 20.0f, 40.0f)}, 12.0f},
      {"none gets there", {SuitesBeta(0.5f, 20.0f, 50.0f), SuitesBeta(1.0f, 20.0f, -25.0f)}, 25.0f},
      {"no samples", {}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VEXA_BehaviorTest::RecoveryMeasure m;
    for (const SuitesSample& s : c.samples) m.Step(s);
    // Finish belongs after the last Step, since only then is it known that no sample reached 1.5 s
    // and the last one has to be used.
    m.Finish();
    EXPECT_EQ(m.yawRate1_5, c.yaw);
  }
  // The spin check looks at peak beta alone, so a calm final yaw rate of 5 deg/s does not rescue a
  // run that reached 91 degrees.
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateCounterSteerRecovery(91.0f, 5.0f).summary,
            "Spun out (|\u03B2| peaked 91\u00B0)");
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateCounterSteerRecovery(40.0f, 30.5f).summary,
            "Yaw not stabilized (30.5 deg/s at t=1.5 s)");
  // 30.0 deg/s passes where 30.5 fails, so the yaw bar is inclusive.
  const SuitesResult ok = VEXA_BehaviorTest::EvaluateCounterSteerRecovery(40.0f, 30.0f);
  EXPECT_TRUE(ok.passed);
  EXPECT_EQ(ok.summary, "Yaw stabilized to 30.0 deg/s, peak |\u03B2| 40\u00B0");
}

TEST(BehaviorDriftVerdicts, ThrottleModulationAndTheSTransition) {
  EXPECT_EQ(VEXA_BehaviorTest::EvaluateThrottleModulation(61.0f).summary, "Spun on throttle (peak |\u03B2| 61\u00B0)");
  EXPECT_FALSE(VEXA_BehaviorTest::EvaluateThrottleModulation(61.0f).passed);
  EXPECT_TRUE(VEXA_BehaviorTest::EvaluateThrottleModulation(60.0f).passed);

  struct Case {
    const char* name;
    // Beta from the left phase; its sign decides which side counts as new.
    float leftBeta;
    std::vector<SuitesSample> samples;
    bool passed;
    const char* summary;
  };
  // In the first case 4 and 5 degrees have crossed zero but are too small to count, so the
  // reversal is timed at 1.8 s with 12 degrees. The new-side peak keeps growing to 25 afterwards,
  // and the final -3 is back on the old side. A left beta of 0 has no opposite side, so neither
  // -25 nor 25 is a reversal.
  const Case cases[] = {
      {"reversal at 1.8 s", -30.0f,
       {SuitesBeta(0.2f, -20.0f), SuitesBeta(1.0f, 4.0f), SuitesBeta(1.4f, 5.0f), SuitesBeta(1.8f, 12.0f),
        SuitesBeta(2.4f, 25.0f), SuitesBeta(2.6f, -3.0f)},
       true, "Reversed at 1.80 s, new-side peak 25.0\u00B0"},
      {"reversal at 2.2 s", -30.0f, {SuitesBeta(1.0f, 3.0f), SuitesBeta(2.2f, 25.0f)}, false,
       "Reversal too slow (2.20 s)"},
      {"a left beta of 0", 0.0f, {SuitesBeta(1.0f, -25.0f), SuitesBeta(1.5f, 25.0f)}, false, "No sign reversal"},
      {"from the right, 0 counts as positive", 20.0f, {SuitesBeta(0.5f, 0.0f), SuitesBeta(0.9f, -6.0f)}, false,
       "New-side drift weak (peak |\u03B2| 6.0\u00B0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VEXA_BehaviorTest::TransitionMeasure m;
    // Set before the first Step, because each sample is compared with this side as it arrives.
    m.leftBeta = c.leftBeta;
    for (const SuitesSample& s : c.samples) m.Step(s);
    const SuitesResult r = VEXA_BehaviorTest::EvaluateTransitionSDrift(m.reversed, m.reversalTime, m.peakNewSideBeta);
    EXPECT_EQ(r.passed, c.passed);
    EXPECT_EQ(r.summary, c.summary);
    ASSERT_EQ(r.metrics.size(), 3u);
    EXPECT_EQ(r.metrics[1].first, "reversalTime_s");
    // -1 marks a reversal that did not happen, since 0 would read as an instant one.
    if (!m.reversed) {
      EXPECT_EQ(r.metrics[1].second, -1.0f);
    }
  }
}

}  // namespace
