// The replay probe's content gates (broken part, live contact effects, trim,
// parking and teleport, prop posing, prop purge, skid marks): their
// judgements against measurements that show each fault, with the texts a
// reader of the report goes by, and the skid-mark gate's live drawSkid
// switches written back by the final restore when the gate is cut short.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "tests/probes/replay_probe_test_support.h"

namespace {

using QuorvaneGames::VEXA_ReplayProbe;
using Result = QuorvaneGames::VEXA_ReplayStartResult;
using replay_probe_test::ReplayProbeTest;

bool ContentHas(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A passing run that each case starts from and then spoils, so a failure comes from the fault
// applied. The numbers fit one another: 70 samples with a drift sum of 7.0 give a mean of 0.1,
// below the maximum of 0.4.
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
         // With no samples the largest drift is 0, which looks perfect. The judgement must
         // therefore fail on the missing slot or the empty count, not on the drift, and the text
         // must show slot=-1.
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
    // The replay count has to equal the live one: 2 against 1 is the crash played again. Equal
    // counts prove something only if a contact was swallowed, so 1 and 1 with 0 swallowed fails,
    // as does 0 and 0 with no crash to repeat.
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
    // The verdict keeps its reasons apart: a refused start clears startPass but leaves provoked
    // true, because the live crash did happen, while a drive that misses the wall does the
    // opposite.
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
    // -1 stands for no window measured. It is accepted with a BufferTooShort result, which counts
    // as a clean refusal, but a start that succeeded needs a long enough window: 2.5 passes and
    // 0.5 fails.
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
    // The result can't decide the case alone: the last case also says Started, but its trap never
    // fired, so it must fail and its text must open with NOT PROVOKED.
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

// The frame numbers tell one story in order: the slot's recording begins at 102, above the window
// floor of 100, the teleport comes at 200, and the slot records anew from 201, while the player's
// recording still begins at 10. The rewind to 195 lands before the teleport, where the car must be
// parked again.
VEXA_ReplayProbe::ParkingRun CleanParking() {
  VEXA_ReplayProbe::ParkingRun run;
  run.slot = 1;
  run.windowFloor = 100;
  run.windowStart = 20;
  run.playerFirstBefore = run.playerFirstAfter = 10;
  run.spawnFirst = 102;
  run.teleportFrame = 200;
  run.otherFirstAfter = 201;
  run.rewoundFrame = 195;
  run.result = Result::Started;
  run.parkedAtStart = run.parkedBeforeTeleport = run.presentAfter = run.parkedByStepping = true;
  run.parkedDepth = 10000.0f;
  run.pinError = 0.2f;
  return run;
}

TEST(ReplayProbeContentJudge, ParkingFailsOnAWholeBufferCutAndReportsARefusedStartAsUnmeasured) {
  struct Case {
    const char* label;
    void (*fault)(VEXA_ReplayProbe::ParkingRun&);
    bool pass;
    const char* shows;
  };
  // The first two faults separate the scope of the cut from its timing. A player recording that
  // moves from 10 to 200 means the teleport emptied the other car's history too; a slot that
  // begins at 204 instead of 201 was restarted alone, but too late.
  const Case cases[] = {
      {"clean", [](VEXA_ReplayProbe::ParkingRun&) {}, true, "(per-slot restart=True)"},
      {"the teleport cut the whole buffer", [](VEXA_ReplayProbe::ParkingRun& r) { r.playerFirstAfter = 200; },
       false, "player recording from 10->200"},
      {"the slot restarted late", [](VEXA_ReplayProbe::ParkingRun& r) { r.otherFirstAfter = 204; }, false,
       "(per-slot restart=False)"},
      {"refused start",
       [](VEXA_ReplayProbe::ParkingRun& r) {
         // A refused start leaves the measurements unset. The pin error of -1 lies below the limit
         // of 2, so that comparison alone would accept it; the case has to fail on the refusal,
         // with the -1 still shown in the text.
         r.result = Result::BufferTooShort;
         r.windowStart = -1;
         r.parkedAtStart = r.parkedBeforeTeleport = r.presentAfter = r.parkedByStepping = false;
         r.parkedDepth = 0.0f;
         r.pinError = -1.0f;
         r.rewoundFrame = -1;
       },
       false, "(error -1.000 cm, limit < 2)"},
      {"left kinematic after the exit", [](VEXA_ReplayProbe::ParkingRun& r) { r.kinematicAfter = true; }, false,
       "isKinematic live False -> after exit True result=Started"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::ParkingRun run = CleanParking();
    c.fault(run);
    const auto v = VEXA_ReplayProbe::JudgeParking(run);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_TRUE(ContentHas(v.detail, c.shows)) << v.detail;
  }
}

TEST(ReplayProbeContentJudge, PropPosingNeedsTheListedPropFrozenOnEveryStepAndPosed) {
  struct Case {
    const char* label;
    void (*fault)(VEXA_ReplayProbe::PropPosingRun&);
    bool pass;
    const char* starts;
  };
  const Case cases[] = {
      {"clean", [](VEXA_ReplayProbe::PropPosingRun&) {}, true, "listed as prop 2 "},
      {"never listed",
       [](VEXA_ReplayProbe::PropPosingRun& r) {
         // Here kinematicSteps equals steps at 0, and the largest error of -1 is under a positive
         // limit, so both tests would hold on no data. The missing listing or the empty counts
         // have to fail the case.
         r.propIndex = -1;
         r.tiltAtPush = r.tiltAtEnd = r.maxError = -1.0f;
         r.compared = r.steps = r.kinematicSteps = 0;
       },
       false, "listed as prop -1 "},
      {"dynamic on one step", [](VEXA_ReplayProbe::PropPosingRun& r) { --r.kinematicSteps; }, false,
       "listed as prop 2 "},
      {"posed off its samples", [](VEXA_ReplayProbe::PropPosingRun& r) { r.maxError = 1.5f; }, false,
       "listed as prop 2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::PropPosingRun run;
    run.propIndex = 2;
    run.tiltBefore = 0.1f;
    run.tiltLive = 88.0f;
    run.tiltAtPush = 0.2f;
    run.tiltAtEnd = 87.0f;
    run.maxError = 0.01f;
    run.compared = 60;
    // Equal counts mean that the prop was kinematic on each step; the case that takes one away
    // leaves 119 of 120, which must already fail.
    run.steps = run.kinematicSteps = 120;
    run.dynamic = true;
    run.back = 0.001f;
    run.result = Result::Started;
    c.fault(run);
    const auto v = VEXA_ReplayProbe::JudgePropPosing(run);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_TRUE(v.detail.starts_with(c.starts)) << v.detail;
  }
}

TEST(ReplayProbeContentJudge, PropPurgeNeedsTheRepairedPartDroppedWhileStillActive) {
  struct Case {
    const char* label;
    // The flags separate a drop caused by the repair from one caused by disabling the part. In the
    // third case the part did leave the list, but it was already inactive when repaired, so the
    // drop proves nothing about the repair.
    bool dropped, stillActive, activeAtRepair;
    bool pass;
    const char* shows;
  };
  const Case cases[] = {
      {"clean", true, true, true, true, "dropped from the props=True"},
      {"kept listed after the repair", false, true, true, false, "dropped from the props=False"},
      {"dropped for being disabled", true, false, false, false, "active at repair=False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::PropPurgeRun run;
    run.part = "Hood";
    run.broken = run.listed = run.reattached = true;
    run.dropped = c.dropped;
    run.stillActive = c.stillActive;
    run.activeAtRepair = c.activeAtRepair;
    run.deactiveAfter = 5.0f;
    const auto v = VEXA_ReplayProbe::JudgePropPurge(run);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_TRUE(v.detail.starts_with("part Hood broken=True -> listed as a prop=True")) << v.detail;
    EXPECT_TRUE(ContentHas(v.detail, c.shows)) << v.detail;
  }
}

TEST(ReplayProbeContentJudge, SkidmarksFailOnAMarkInEitherReplayOrAnUnprovokedCase) {
  struct Case {
    const char* label;
    void (*fault)(VEXA_ReplayProbe::SkidmarkRun&);
    bool pass;
    const char* shows;
  };
  const Case cases[] = {
      {"clean", [](VEXA_ReplayProbe::SkidmarkRun&) {}, true, "drawSkid pre=1111 restored=True | replay B"},
      {"the forced level 0 switched drawSkid back on", [](VEXA_ReplayProbe::SkidmarkRun& r) { r.marksB = 12; },
       false, "marks added during the replay=12 (must be 0)"},
      {"the drive laid no mark", [](VEXA_ReplayProbe::SkidmarkRun& r) { r.liveMarksA = 0; }, false,
       "live drive added 0 skidmark sections"},
      {"the component cannot leave level 0", [](VEXA_ReplayProbe::SkidmarkRun& r) { r.lodLevelB = 0; }, false,
       "LOD level 0 at start (must be >= 1)"},
      {"no level-of-detail component",
       [](VEXA_ReplayProbe::SkidmarkRun& r) {
         r.hasLod = false;
         r.lodLevelA = r.lodLevelB = -1;
         r.resultB = Result::Failed;
         r.marksB = -1;
         // Resetting the optional makes the report print n/a, which differs from a list of
         // switches that are off. The mark count of -1 likewise keeps an unmeasured replay from
         // reading as the required 0.
         r.preB.reset();
         r.restoredB = false;
       },
       false, "result=Failed, marks added during the replay=-1 (must be 0), drawSkid pre=n/a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::SkidmarkRun run;
    // Live marks must be above 0, or 0 marks in the replay would show nothing. Replay B also needs
    // level 1 or higher at its start, where drawSkid is off and a forced level 0 would have
    // something to switch back on.
    run.liveMarksA = 40;
    run.liveMarksB = 38;
    run.marksA = run.marksB = 0;
    run.hasLod = true;
    run.lodLevelA = 0;
    run.lodLevelB = 3;
    run.resultA = run.resultB = Result::Started;
    run.preA = {true, true, true, true};
    run.preB = std::vector<bool>{false, false, false, false};
    run.restoredA = run.restoredB = true;
    c.fault(run);
    const auto v = VEXA_ReplayProbe::JudgeSkidmarks(run);
    EXPECT_EQ(v.pass, c.pass);
    EXPECT_TRUE(ContentHas(v.detail, c.shows)) << v.detail;
  }
}

TEST_F(ReplayProbeTest, TheFinalRestoreWritesBackTheLiveSkidSwitchesOfACutShortSkidGate) {
  QuorvaneGames::VEXA_CarController* vehicle = Player();
  const auto& wheels = vehicle->AllWheelColliders();
  ASSERT_GE(wheels.size(), 2u);
  VEXA_ReplayProbe* probe = AddProbe();
  // The two lists are paired by index. Filling them by hand puts the probe in the state of a gate
  // that stopped before its own restore.
  probe->skidLiveWheels = wheels;
  std::vector<bool> live(wheels.size(), true);
  // One switch differs from the rest, so a restore that simply turned the skids on fails at wheel
  // 1, and one that wrote nothing fails at the others, which the loop below sets to false.
  live[1] = false;
  probe->skidLiveDrawSkid = live;
  for (const auto& wheel : wheels) wheel->drawSkid = false;  // as a cached level above 0 leaves them

  probe->RestoreAll();
  for (std::size_t i = 0; i < wheels.size(); ++i) EXPECT_EQ(wheels[i]->drawSkid, live[i]) << i;
  // Emptied lists keep a second restore from writing these old switches over values set since.
  EXPECT_TRUE(probe->skidLiveWheels.empty());
  EXPECT_TRUE(probe->skidLiveDrawSkid.empty());
}

}  // namespace
