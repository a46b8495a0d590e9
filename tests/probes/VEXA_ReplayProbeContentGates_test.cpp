// The replay probe's content gates (broken part, live contact effects,
// trim): their judgements against measurements that show each fault, with
// the texts a reader of the report goes by.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/probes/VEXA_ReplayProbe.h"
#include "tests/probes/replay_probe_test_support.h"

namespace {

using QuorvaneGames::VEXA_ReplayProbe;
using Result = QuorvaneGames::VEXA_ReplayStartResult;
using replay_probe_test::ReplayProbeTest;

bool ContentHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

VEXA_ReplayProbe::BrokenPartRun CleanBrokenPart() {
  VEXA_ReplayProbe::BrokenPartRun run;
  run.result = Result::Started;
  run.part = "Hood";
  run.broken = true;
  run.isolated = true;
  run.samples = 70;
  run.driftCount = 70;
  run.driftSum = 7.0;
  run.driftMax = 0.4f;
  run.slot = 1;
  return run;
}

TEST(ReplayProbeContentJudge, BrokenPartFailsWhenFrozenForOneStepUnslottedOrAdrift) {
  struct Case {
    const char* label;
    void (*fault)(VEXA_ReplayProbe::BrokenPartRun&);
    bool pass;
    const char* shows;
  };
  const Case cases[] = {
      {"clean", [](VEXA_ReplayProbe::BrokenPartRun&) {}, true, "kinematicSteps=0/70"},
      {"frozen for a single step", [](VEXA_ReplayProbe::BrokenPartRun& r) { r.kinematicSteps = 1; }, false,
       "kinematicSteps=1/70"},
      {"never slotted, so no drift sampled",
       [](VEXA_ReplayProbe::BrokenPartRun& r) {
         r.slot = -1;
         r.driftCount = 0;
         r.driftSum = 0.0;
         r.driftMax = 0.0f;
       },
       false, " slot=-1 "},
      {"car off its recording", [](VEXA_ReplayProbe::BrokenPartRun& r) { r.driftMax = 2.5f; }, false, "max=2.500cm"},
      {"not isolated from the player", [](VEXA_ReplayProbe::BrokenPartRun& r) { r.isolated = false; }, false,
       "isolatedFromPlayer=False"},
      {"kinematic after the exit", [](VEXA_ReplayProbe::BrokenPartRun& r) { r.kinematicAfter = true; }, false,
       "isKinematicAfterExit=True"},
      {"start refused", [](VEXA_ReplayProbe::BrokenPartRun& r) { r.result = Result::BufferTooShort; }, false,
       "result=BufferTooShort part=Hood"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::BrokenPartRun run = CleanBrokenPart();
    c.fault(run);
    const auto v = VEXA_ReplayProbe::JudgeBrokenPart(run);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_TRUE(ContentHas(v.detail, c.shows)) << v.detail;
  }
}

TEST(ReplayProbeContentJudge, ContactEffectsCountCrashesExactlyAndNeedASwallowedContact) {
  struct Case {
    const char* label;
    int live, replay, swallowed;
    Result result;
    bool startPass, provoked, pass;
  };
  const Case cases[] = {
      {"clean: the gate swallowed the re-touch", 1, 1, 3, Result::Started, true, true, true},
      {"the crash played again during the replay", 1, 2, 3, Result::Started, true, true, false},
      {"no re-touch swallowed", 1, 1, 0, Result::Started, true, true, false},
      {"the drive never hit the wall", 0, 0, 0, Result::Started, true, false, false},
      {"start refused", 1, 0, 0, Result::BufferTooShort, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::ContactEffectsRun run;
    run.live = c.live;
    run.replay = c.replay;
    run.swallowed = c.swallowed;
    run.result = c.result;
    const auto v = VEXA_ReplayProbe::JudgeContactEffects(run);
    EXPECT_EQ(v.startPass, c.startPass);
    EXPECT_EQ(v.provoked, c.provoked);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_TRUE(v.detail.starts_with("crash one-shots live=" + std::to_string(c.live) +
                                     " replay=" + std::to_string(c.replay)))
        << v.detail;
  }
}

TEST(ReplayProbeContentJudge, TrimNeedsASecondOfWindowOrACleanRefusal) {
  struct Case {
    const char* label;
    bool called;
    Result result;
    float window;
    bool pass;
    const char* starts;
  };
  const Case cases[] = {
      {"started with a usable window", true, Result::Started, 2.5f, true, "provoked"},
      {"started with a window under a second", true, Result::Started, 0.5f, false, "provoked"},
      {"refused as too short", true, Result::BufferTooShort, -1.0f, true, "provoked"},
      {"the trap never fired", false, Result::Started, -1.0f, false, "NOT PROVOKED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::TrimRun run;
    run.called = c.called;
    run.result = c.result;
    run.windowSeconds = c.window;
    run.eventFrame = c.called ? 40 : -1;
    const auto v = VEXA_ReplayProbe::JudgeTrim(run);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_TRUE(v.detail.starts_with(c.starts)) << v.detail;
    EXPECT_TRUE(v.detail.ends_with("budget=1E-06 MB (probe-written, live director only)")) << v.detail;
  }
}

}  // namespace
