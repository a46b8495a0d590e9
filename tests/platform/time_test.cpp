// Fixed steps per frame and the clock readings inside and outside the step.
#include <gtest/gtest.h>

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

}  // namespace
