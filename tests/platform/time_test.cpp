// Fixed steps per frame and the clock readings inside and outside the step.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Time;

class StepCounter : public platform::Behaviour {
  PLATFORM_TYPE(StepCounter, platform::Behaviour, "Tests.StepCounter", 0)
 public:
  int steps = 0;
  float fixedDelta = 0.0f;
  float fixedTimeSeen = 0.0f;
  void FixedUpdate() override {
    ++steps;
    fixedDelta = Time::deltaTime();
    fixedTimeSeen = Time::time();
  }
};

struct StepCase {
  const char* name;
  float frameTime;  // s, as the headless frame time (1 / target frame rate) or the capture step
  bool viaCapture;
  float timeScale;
  float fixedStep;
  float maximumDelta;
  int frames;
  int expectedPerFrame;  // -1: check only the total
  int expectedTotal;
};

class FixedSteps : public platform_test::RuntimeTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FixedSteps, CountPerFrame) {
  const StepCase& c = GetParam();
  if (c.viaCapture)
    Time::SetCaptureDeltaTime(c.frameTime);
  else
    platform::FrameRate::SetTargetFrameRate(static_cast<int>(1.0f / c.frameTime + 0.5f));
  Time::SetTimeScale(c.timeScale);
  Time::SetFixedDeltaTime(c.fixedStep);
  Time::SetMaximumDeltaTime(c.maximumDelta);
  auto* counter = platform::GameObject::Create("C")->AddComponent<StepCounter>();
  for (int f = 0; f < c.frames; ++f) {
    const int before = counter->steps;
    rt().Frame();
    if (c.expectedPerFrame >= 0) {
      ASSERT_EQ(counter->steps - before, c.expectedPerFrame) << "frame " << f;
    }
  }
  EXPECT_EQ(counter->steps, c.expectedTotal);
}

const StepCase kStepCases[] = {
    {"TenthSecondFrames", 0.1f, false, 1.0f, 0.02f, 1.0f / 3.0f, 10000, 5, 50000},
    {"ScaleZeroGivesNone", 0.1f, false, 0.0f, 0.02f, 1.0f / 3.0f, 100, 0, 0},
    {"HalfScale", 0.1f, true, 0.5f, 0.02f, 1.0f / 3.0f, 100, -1, 250},
    // A 0.5 s frame is capped to the maximum delta first, then scaled: 0.25 s x 2 = 25 steps.
    {"MaximumDeltaCapsBeforeTheScale", 0.5f, true, 2.0f, 0.02f, 0.25f, 4, 25, 100},
    {"CaptureEqualToTheStep", 0.02f, true, 1.0f, 0.02f, 1.0f / 3.0f, 1000, 1, 1000},
};

INSTANTIATE_TEST_SUITE_P(Rows, FixedSteps, ::testing::ValuesIn(kStepCases),
                         [](const ::testing::TestParamInfo<StepCase>& row) { return row.param.name; });

TEST_F(FixedSteps, FixedDeltaChangeAppliesFromTheNextStep) {
  Time::SetCaptureDeltaTime(0.1f);
  auto* counter = platform::GameObject::Create("C")->AddComponent<StepCounter>();
  rt().Frame();
  EXPECT_EQ(counter->steps, 5);
  EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f);
  Time::SetFixedDeltaTime(0.05f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.05f);
  rt().Frame();  // fixed time 0.1 -> 0.2 in 0.05 s steps
  EXPECT_EQ(counter->steps, 7);
  EXPECT_FLOAT_EQ(counter->fixedDelta, 0.05f);
  EXPECT_FLOAT_EQ(counter->fixedTimeSeen, 0.2f);
}

TEST_F(FixedSteps, ClocksOutsideTheStep) {
  Time::SetCaptureDeltaTime(0.1f);
  Time::SetTimeScale(0.5f);
  rt().RunFrames(10);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  EXPECT_DOUBLE_EQ(Time::timeAsDouble(), 0.5);
  EXPECT_DOUBLE_EQ(Time::unscaledTimeAsDouble(), 1.0);
  EXPECT_EQ(Time::frameCount(), 10u);
  EXPECT_FALSE(Time::inFixedTimeStep());
  // Headless runs advance the virtual real-time clock by the headless frame time.
  EXPECT_NEAR(Time::realtimeSinceStartupAsDouble(), 10.0 / 60.0, 1e-5);
}

// Seconds become ticks with saturation: no value overflows, NaN is no time.
TEST(SecondsToTicks, SaturatesAndTreatsNaNAsZero) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max() / 1000 * 1000;
  const struct {
    double seconds;
    std::int64_t ticks;
  } rows[] = {
      {0.02, 20'000'000},      {-0.5, -500'000'000},
      {1e10, kMax},            {1e30, kMax},
      {kInf, kMax},            {-kInf, -kMax},
      {std::nan(""), 0},       {9.3e12, kMax},
  };
  for (const auto& row : rows) EXPECT_EQ(platform::SecondsToTicks(row.seconds), row.ticks) << row.seconds;
}

// The clock facade holds its settings to their range: a value outside is
// clamped with a warning, a non-finite one refused with a warning.
TEST_F(FixedSteps, ClockSettingsAreBounded) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  platform_test::LogCapture log;
  const struct {
    float set;
    float expected;
  } steps[] = {{kInf, 0.02f}, {nan, 0.02f}, {1e30f, 10.0f}, {0.0f, 0.0001f}, {-3.0f, 0.0001f}, {0.05f, 0.05f}};
  for (const auto& row : steps) {
    Time::SetFixedDeltaTime(0.02f);
    log.Clear();
    Time::SetFixedDeltaTime(row.set);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), row.expected) << row.set;
    EXPECT_EQ(log.Count(platform::LogKind::Warning), row.set == row.expected ? 0u : 1u) << row.set;
  }
  Time::SetTimeScale(kInf);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  Time::SetTimeScale(1e9f);
  EXPECT_FLOAT_EQ(Time::timeScale(), platform::kMaxTimeScale);
  Time::SetCaptureDeltaTime(kInf);
  EXPECT_FLOAT_EQ(Time::captureDeltaTime(), 0.0f);
  Time::SetMaximumDeltaTime(nan);
  EXPECT_FLOAT_EQ(Time::maximumDeltaTime(), 1.0f / 3.0f);

  log.Clear();
  platform::FrameRate::SetTargetFrameRate(3'000'000);
  EXPECT_EQ(platform::FrameRate::targetFrameRate(), platform::kMaxTargetFrameRate);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "above 1000"));
  platform::FrameRate::SetTargetFrameRate(0);
  EXPECT_EQ(platform::FrameRate::targetFrameRate(), -1);
}

// The largest step still ends a run: the step loop compares clock
// differences, so no sum of readings overflows.
TEST_F(FixedSteps, TheLongestStepRunsWhenItsTimeHasCome) {
  Time::SetMaximumDeltaTime(platform::kMaxFixedDeltaTime);
  Time::SetCaptureDeltaTime(platform::kMaxFixedDeltaTime);
  Time::SetFixedDeltaTime(1e30f);
  auto* counter = platform::GameObject::Create("C")->AddComponent<StepCounter>();
  rt().RunFrames(3);
  EXPECT_EQ(counter->steps, 3);
  EXPECT_FLOAT_EQ(counter->fixedDelta, platform::kMaxFixedDeltaTime);
}

}  // namespace
