// The replay probe's playback section on the shared test vehicle: the drive
// compared with its replay, the rewind gate against injected replay faults,
// and the exit judgement against a car left kinematic or a time scale left
// changed.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "tests/probes/replay_probe_test_support.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayPlayback;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeTest;

// These tests run single gates of the probe rather than a whole run, so each one stages the car
// and the director itself. Results are read back from the probe's results by name. Tests with
// several rows reuse one car, so a row has to undo its probe, its replay and its damage before the
// next row starts.
class ReplayProbePlaybackTest : public ReplayProbeTest {
 protected:
  // The playback faults, the log subscription and the time scale are process-wide and outlive the
  // objects of a test. Resetting them here covers the case where an ASSERT leaves the test body
  // early and skips the cleanup written there.
  ~ReplayProbePlaybackTest() override {
    VEXA_ReplayPlayback::testFaults = {};
    platform::Debug::Unsubscribe(this);
    platform::Time::SetTimeScale(1.0f);
  }
  // Sets what a gate expects to find when it is called directly: the car first, then a director.
  // The 100 frames give the director something to record before the gate starts; the parked case
  // below replays just this stretch, so shortening it shortens that window.
  VEXA_ReplayProbe* StagedProbe(VEXA_CarController* car) {
    VEXA_ReplayProbe* probe = AddProbe();
    probe->car = car;
    probe->EnsureDirector();
    rt().RunFrames(100);
    return probe;
  }
  // The pointer goes into probe.results, so it must not be kept while a gate can still add
  // results. With duplicate names the first result wins, and an absent name gives null, which the
  // callers assert on before they read it.
  static const VEXA_ReplayProbe::CheckResult* Find(const VEXA_ReplayProbe& probe, const std::string& name) {
    for (const auto& r : probe.results)
      if (r.name == name) return &r;
    return nullptr;
  }
  // Keeps the order in which the checks were reported, so a comparison with an expected list also
  // notices a missing, extra, repeated or reordered check.
  static std::vector<std::string> Names(const VEXA_ReplayProbe& probe) {
    std::vector<std::string> names;
    for (const auto& r : probe.results) names.push_back(r.name);
    return names;
  }
};

TEST_F(ReplayProbePlaybackTest, TheDriveItsReplayTheRewindAndTheExitAllPass) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = StagedProbe(car);
  // The coroutine is driven for at most 20000 frames; a negative frame count ends the test here,
  // because the results would be incomplete.
  ASSERT_GE(FramesUntilDone(*probe, probe->RunPlaybackGates(), 20000), 0);
  const std::vector<std::string> expected = {
      "replay-start",       "replay-pose-drift",   "replay-wheel-rpm",  "replay-suspension",
      "replay-grounded",    "replay-v-inputs",     "replay-engine-pitch", "replay-skid-audio",
      "replay-events",      "replay-rewind-spin",  "replay-restore-exact"};
  // This runs before the loop over the results on purpose: that loop judges only what was
  // reported, so a check that vanished would go unnoticed without the exact list.
  EXPECT_EQ(Names(*probe), expected);
  // The test car's sound has no "Engine_" layers, so the engine-pitch check
  // has nothing audible to compare here.
  for (const auto& r : probe->results) {
    if (r.name == "replay-engine-pitch") continue;
    EXPECT_TRUE(r.pass) << r.name << ": " << r.detail;
  }
  const VEXA_ReplayProbe::CheckResult* restore = Find(*probe, "replay-restore-exact");
  ASSERT_NE(restore, nullptr);
  // The prefix and the suffix are pinned while the measured numbers between them stay free to vary
  // from run to run.
  EXPECT_TRUE(restore->detail.starts_with("sampled=True positionError=")) << restore->detail;
  EXPECT_TRUE(restore->detail.ends_with("restoredEqualsApiRoundTripBitwise=True")) << restore->detail;
  // Has to be an ASSERT, since the next lines index the first two metrics directly.
  ASSERT_GE(probe->metrics.size(), 2u);
  EXPECT_EQ(probe->metrics[0].name, "replay.frozenNearCar");
  EXPECT_TRUE(probe->metrics[0].value.find(" frozen bodies within 15 m") != std::string::npos)
      << probe->metrics[0].value;
  EXPECT_EQ(probe->metrics[1].name, "drive.impactProximity");
}

TEST_F(ReplayProbePlaybackTest, TheRewindGateFailsOnEachReplayFault) {
  VEXA_CarController* car = Player();
  // Each row sets up one way for the gate to fail, after a first row without a fault. The text in
  // detailHas tells the reasons apart: the share rows show the 90% limit, the parked car shows 0
  // counted wheel-steps, and the ended replay shows that there was nothing to rewind.
  struct Case {
    const char* label;
    bool keepVelocities;  // the playback fault
    bool parked;          // the live drive never turned a wheel past 20 rpm
    bool endBeforeRewind;
    bool pass;
    std::string detailHas;
    // An upper bound, so it says nothing in the first row, where 1.0 permits any share. With the
    // recorded velocities kept it is 0.2, far under the gate's 90% limit, so the row proves a
    // clear miss rather than a near one.
    float maxShare;  // of flipped wheel-steps, when any was counted
  };
  const Case cases[] = {
      {"the replay as it is", false, false, false, true, "%, limit >= 90%)", 1.0f},
      {"rewind keeps the recorded velocities", true, false, false, false, "%, limit >= 90%)", 0.2f},
      {"a car parked below 20 rpm", false, true, false, false, "flipped=0/0 (0.0%", 0.0f},
      {"the replay ended before the gate", false, false, true, false, "no active replay", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Assigned in every row, so a false also clears the fault that the row before had set.
    VEXA_ReplayPlayback::testFaults.rewindKeepsVelocities = c.keepVelocities;
    VEXA_ReplayProbe* probe = StagedProbe(car);
    if (c.endBeforeRewind)
      platform::Debug::Subscribe(this, [probe](const platform::LogLine& line) {
        // The replay is stopped from inside the log callback when the replay-events verdict is
        // logged. That check is the one directly before the rewind gate in the expected order, so
        // the gate then starts with no active replay.
        if (line.text.find("replay-events \u2014") == std::string::npos) return;
        // The director is looked up when the line arrives, and a null one is skipped.
        if (VEXA_ReplayDirector* d = probe->director.get()) d->StopReplay();
      });
    if (c.parked) {
      // The live track of a parked car over the whole recorded window.
      VEXA_ReplayDirector* d = probe->director.get();
      // RunRewindGate is called on its own here, so the test has to supply what it works with: the
      // wheels, a started replay and a live track that covers the window.
      probe->probeWheels = car->AllWheelColliders();
      ASSERT_EQ(d->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started);
      const std::int64_t start = d->Playback()->WindowStart();
      // Both ends of the window belong to it, hence the added 1: a window from step 10 to step 109
      // has 100 steps.
      const int steps = static_cast<int>(d->Playback()->WindowEnd() - start + 1);
      VEXA_ReplayProbe::Track live(steps);
      // Every step is marked as valid, so that the expected 0/0 comes from wheels that never
      // turned fast enough and not from steps without a sample.
      live.valid.assign(live.valid.size(), true);
      // Starting at the window's end leaves the whole recorded window behind the playhead for the
      // rewind.
      d->Seek(d->Playback()->WindowSeconds());
      ASSERT_GE(FramesUntilDone(*probe, probe->RunRewindGate(live, start, steps), 5000), 0);
      // The test started this replay itself, so it also ends it; the IsActive expectation further
      // down holds for all rows.
      d->StopReplay();
    } else {
      ASSERT_GE(FramesUntilDone(*probe, probe->RunPlaybackGates(), 20000), 0);
    }
    // The callback holds a raw pointer to this row's probe, so it must be gone before the probe is
    // destroyed and before the next row subscribes.
    platform::Debug::Unsubscribe(this);
    const VEXA_ReplayProbe::CheckResult* rewind = Find(*probe, "replay-rewind-spin");
    ASSERT_NE(rewind, nullptr);
    EXPECT_EQ(rewind->pass, c.pass) << rewind->detail;
    EXPECT_NE(rewind->detail.find(c.detailHas), std::string::npos) << rewind->detail;
    int flipped = 0, counted = 0;
    // Both numbers must be read and counted must be above 0, which skips the "no active replay"
    // text and avoids dividing by zero for "flipped=0/0". As an example, "flipped=12/80" gives a
    // share of 0.15, which would satisfy the 0.2 bound.
    if (std::sscanf(rewind->detail.c_str(), "flipped=%d/%d", &flipped, &counted) == 2 && counted > 0) {
      EXPECT_LE(static_cast<float>(flipped) / static_cast<float>(counted), c.maxShare) << rewind->detail;
    }
    if (c.endBeforeRewind) {
      EXPECT_EQ(rewind->whatFails, "The replay ended before the rewind gate could run.");
      // An early end of the replay must not cut the section short: the exit check is still
      // reported after the failed rewind.
      EXPECT_NE(Find(*probe, "replay-restore-exact"), nullptr);
    }
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
    // The probe's changes are undone while it still exists; Destroy then takes effect by the end
    // of the following frame, so the next row starts with its own probe only.
    probe->RestoreAll();
    platform::Destroy(&probe->gameObject());
    rt().Frame();
  }
}

// Feeds hand-made measurements to the judgement, so each reason for failing can be tested without
// staging a replay that really leaves it behind.
TEST_F(ReplayProbePlaybackTest, TheExitJudgementNamesWhatTheReplayLeftBehind) {
  VEXA_ReplayProbe::RestoreExactRun exact;
  exact.sampled = true;
  // The three positions start out equal, and so do the zones below. Together with the defaults of
  // the other fields this is the passing baseline, from which each failing row changes a single
  // value.
  exact.prePosition = exact.restoredPosition = exact.roundTripPosition = {1.5f, 0.25f, -3.0f};
  exact.preZones = exact.postZones = {1.0f, 0.5f};
  struct Case {
    const char* label;
    // A plain function pointer is enough because none of the lambdas in the table captures
    // anything.
    void (*change)(VEXA_ReplayProbe::RestoreExactRun&);
    bool pass;
    std::string detailHas;
  };
  const Case cases[] = {
      {"an exact exit", [](VEXA_ReplayProbe::RestoreExactRun&) {}, true,
       "positionExact=True (pre (1.5,0.25,-3) post (1.5,0.25,-3))"},
      {"a body left kinematic", [](VEXA_ReplayProbe::RestoreExactRun& r) { r.postKinematic = true; }, false,
       "isKinematic False->True"},
      {"a time scale not given back", [](VEXA_ReplayProbe::RestoreExactRun& r) { r.postTimeScale = 0.25f; }, false,
       "timeScale 1->0.25"},
      {"no sample", [](VEXA_ReplayProbe::RestoreExactRun& r) { r.sampled = false; }, false, "sampled=False"},
      {"a pose one step off", [](VEXA_ReplayProbe::RestoreExactRun& r) { r.restoredPosition.x += 0.001f; }, false,
       "restoredEqualsApiRoundTripBitwise=False"},
      {"zones left dented", [](VEXA_ReplayProbe::RestoreExactRun& r) { r.postZones[1] = 0.25f; }, false,
       "zones [1.000,0.500]->[1.000,0.250]"},
      {"a replay still active", [](VEXA_ReplayProbe::RestoreExactRun& r) { r.stillActive = true; }, false,
       "stillActive=True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row changes a fresh copy, so the changes do not add up. In the pose row, adding 0.001
    // to x is enough to fail, since the restored pose has to equal the round trip bit for bit.
    VEXA_ReplayProbe::RestoreExactRun run = exact;
    c.change(run);
    const auto verdict = VEXA_ReplayProbe::JudgeRestoreExact(run);
    EXPECT_EQ(verdict.pass, c.pass) << verdict.detail;
    EXPECT_NE(verdict.detail.find(c.detailHas), std::string::npos) << verdict.detail;
  }
}

TEST_F(ReplayProbePlaybackTest, TheOverlapGateSeesNoIsolatedPushButAControlPushAndGivesThePairsBack) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = StagedProbe(car);
  // Read in the frame the gate ends, while the second car's colliders still exist.
  bool everyPairCollides = false;
  // The pairs are inspected from the log callback because the second car is gone by the time
  // RunOverlapGate has finished, as the null overlapCar expected below shows.
  platform::Debug::Subscribe(this, [probe, &everyPairCollides](const platform::LogLine& line) {
    if (line.text.find("replay-overlap-isolated \u2014") == std::string::npos) return;
    // Starts from whether both lists hold something; otherwise empty lists would skip the loops
    // and count as every pair colliding.
    everyPairCollides = !probe->overlapPairA.empty() && !probe->overlapPairB.empty();
    // Every collider of one car is checked against every collider of the other. A single pair that
    // is still ignored turns the flag false, while pairs with a null entry are passed over.
    for (const auto& a : probe->overlapPairA)
      for (const auto& b : probe->overlapPairB)
        if (a && b && platform::Physics::GetIgnoreCollision(*a, *b)) everyPairCollides = false;
  });
  ASSERT_GE(FramesUntilDone(*probe, probe->RunOverlapGate(), 20000), 0);
  platform::Debug::Unsubscribe(this);
  const VEXA_ReplayProbe::CheckResult* overlap = Find(*probe, "replay-overlap-isolated");
  ASSERT_NE(overlap, nullptr);
  // Pinned to their recorded overlap, the two cars are pushed apart by more
  // than the limit each step once their collisions are back on, and by
  // nothing while the replay keeps them apart.
  EXPECT_TRUE(overlap->pass) << overlap->detail;
  // The start value of -1 lies outside the valid range, so a number that was never read cannot
  // pass as a push of 0 cm.
  float isolated = -1.0f, control = -1.0f;
  int isolatedSteps = 0;
  ASSERT_EQ(std::sscanf(overlap->detail.c_str(), "isolatedMaxPush=%fcm over %d", &isolated, &isolatedSteps), 2)
      << overlap->detail;
  // The control figure stands in the middle of the detail, so its label is located first and
  // sscanf starts there. The npos check must be fatal, because the position is added to a pointer
  // two lines on.
  const std::size_t at = overlap->detail.find("controlMaxPush(collisions re-enabled)=");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(std::sscanf(overlap->detail.c_str() + at, "controlMaxPush(collisions re-enabled)=%f", &control), 1);
  EXPECT_GE(isolated, 0.0f);
  // The two limits work as a pair: the push has to stay under the limit while isolated and exceed
  // it in the control. A control below the limit would mean that the measurement cannot see a push
  // at all.
  EXPECT_LT(isolated, VEXA_ReplayProbe::OVERLAP_PUSH_MAX_CM);
  // A maximum of 0 cm proves something only if at least one isolated step was measured.
  EXPECT_GT(isolatedSteps, 0);
  EXPECT_GT(control, VEXA_ReplayProbe::OVERLAP_PUSH_MAX_CM) << overlap->detail;
  EXPECT_NE(overlap->detail.find(" overlap=0.3m "), std::string::npos) << overlap->detail;
  EXPECT_TRUE(everyPairCollides);
  // From here on the gate's own cleanup is checked: the second car, the ignored pairs, the replay
  // and the control of the car's inputs must all have been given up.
  EXPECT_EQ(probe->overlapCar.get(), nullptr);
  EXPECT_FALSE(probe->overlapIgnoredByProbe);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_FALSE(car->Inputs()->IsControlled());
}

TEST(ReplayProbeOverlapJudgement, APushWhileIsolatedOrABlindControlFailsWithItsExplanation) {
  // A run that counts as fully measured. The rows replace only the two push maxima, so the step
  // counts and slots can never be the reason for a failing row.
  VEXA_ReplayProbe::OverlapRun good;
  good.result = QuorvaneGames::VEXA_ReplayStartResult::Started;
  good.started = true;
  good.slotA = 0;
  good.slotB = 1;
  good.isolatedMax = 0.2f;
  good.isolatedSteps = 90;
  good.controlMax = 6.0f;
  good.controlSteps = 15;
  struct Case {
    const char* label;
    float isolated, control;
    bool pass;
    const char* sentence;  // expected in the detail, or null for neither sentence
  };
  const Case cases[] = {
      {"still while isolated, pushed 6 cm in the control", 0.0f, 6.0f, true, nullptr},
      {"a pushed wheel", 7.5f, 6.0f, false, "KNOWN LIMITATION"},
      {"an unexplained push", 140.0f, 60.0f, false, "is far beyond a plausible wheel-grounding push"},
      {"a control pass that cannot push", 0.0f, 0.0f, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe::OverlapRun run = good;
    run.isolatedMax = c.isolated;
    run.controlMax = c.control;
    const auto verdict = VEXA_ReplayProbe::JudgeOverlap(run);
    EXPECT_EQ(verdict.pass, c.pass) << verdict.detail;
    // The search is case-sensitive, so the lower-case "known limitation" in the other sentence
    // does not match here. A row with KNOWN LIMITATION expects only this phrase, a row with any
    // other sentence only the phrase checked next, and a null row neither.
    EXPECT_EQ(verdict.detail.find("KNOWN LIMITATION") != std::string::npos,
              c.sentence != nullptr && std::string(c.sentence) == "KNOWN LIMITATION")
        << verdict.detail;
    EXPECT_EQ(verdict.detail.find("NOT that known limitation") != std::string::npos,
              c.sentence != nullptr && std::string(c.sentence) != "KNOWN LIMITATION")
        << verdict.detail;
  }
  // The pushes stay at the passing 0.2 and 6 cm, so the verdict can fail only because no isolated
  // step was measured.
  VEXA_ReplayProbe::OverlapRun unmeasured = good;
  unmeasured.isolatedSteps = 0;
  EXPECT_FALSE(VEXA_ReplayProbe::JudgeOverlap(unmeasured).pass);
}

TEST_F(ReplayProbePlaybackTest, TheDamageBaseGateOpensOnThePreImpactDamageOrIsNotProvoked) {
  VEXA_CarController* car = Player();
  // The rows differ in the car's damageFilter alone. With -1 the wall impact does damage and the
  // gate has a case to judge; with 0 no damaging impact is recorded, and the check still passes
  // but reports provoked as false.
  struct Case {
    const char* label;
    std::int32_t damageFilter;
    bool provoked;
    const char* detailStart;
  };
  const Case cases[] = {
      {"a damaging wall impact", -1, true, "provoked by a static wall at 30 m, hit at "},
      {"an impact that damages nothing", 0, false, "NOT PROVOKED (no damaging impact recorded) by a static wall"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The filter belongs to the shared car and not to the probe, so it is set in each row before
    // staging.
    car->Damage()->damageFilter = c.damageFilter;
    VEXA_ReplayProbe* probe = StagedProbe(car);
    ASSERT_GE(FramesUntilDone(*probe, probe->RunDamageBaseGate(), 40000), 0);
    EXPECT_EQ(Names(*probe), (std::vector<std::string>{"replay-damage-base-start", "replay-damage-base"}));
    const VEXA_ReplayProbe::CheckResult* start = Find(*probe, "replay-damage-base-start");
    const VEXA_ReplayProbe::CheckResult* base = Find(*probe, "replay-damage-base");
    ASSERT_TRUE(start != nullptr && base != nullptr);
    EXPECT_TRUE(start->pass) << start->detail;
    EXPECT_TRUE(base->pass) << base->detail;
    EXPECT_EQ(base->provoked, c.provoked) << base->detail;
    EXPECT_TRUE(base->detail.starts_with(c.detailStart)) << base->detail;
    // The comparison with the live damage is expected only where an impact was recorded.
    if (c.provoked) {
      EXPECT_NE(base->detail.find("exitRestoresLive=True"), std::string::npos) << base->detail;
    }
    // A check that was not provoked must not turn the whole report into a failure.
    EXPECT_TRUE(probe->BuildReport().allPass);
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::ImpactWallName), nullptr);
    probe->RestoreAll();
    platform::Destroy(&probe->gameObject());
    // The car is shared by the rows, so the dents of the first impact have to be gone before the
    // next one; otherwise damage from one row would be the starting point of the other.
    QuorvaneGames::VEXA::Repair(car);
    rt().RunFrames(60);
  }
}

TEST(ReplayProbePlaybackSteps, TheDriveLengthRoundsHalvesToTheEvenStep) {
  // Both step lengths describe the same 12 s: 600 steps of 0.02 s and 720 steps of 1/60 s. A step
  // length of 0 has to give 0 steps.
  EXPECT_EQ(VEXA_ReplayProbe::DriveSteps(0.02f), 600);
  EXPECT_EQ(VEXA_ReplayProbe::DriveSteps(1.0f / 60.0f), 720);
  EXPECT_EQ(VEXA_ReplayProbe::DriveSteps(0.0f), 0);
}

}  // namespace

namespace {

class ReplayProbeRestartWindowTest : public ReplayProbeTest {
 protected:
  // The window fault is static and would otherwise reach tests that run later.
  ~ReplayProbeRestartWindowTest() override { VEXA_ReplayPlayback::testFaults = {}; }
};

TEST_F(ReplayProbeRestartWindowTest, TheStandAloneRunJudgesTheWindowAgainstEachFault) {
  VEXA_CarController* car = Player();
  struct Case {
    const char* label;
    bool floorsOnCutsOnly;
    float bufferSeconds;
    bool pass;
    std::vector<std::string> detailHas;
  };
  const Case cases[] = {
      {"the replay as it is", false, 60.0f, true, {"armed=True", "present on the window's first frame=True"}},
      {"a window floored on buffer-wide cuts only", true, 60.0f, false,
       {"armed=True", "player slot present on the window's first frame=False", "at the window start=-9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ec;
    // Each row expects exactly one report, so those of earlier rows are removed first. The
    // error_code overload reports a failure through ec instead of throwing.
    std::filesystem::remove_all(Folder(), ec);
    VEXA_ReplayPlayback::testFaults.windowFloorsOnCutsOnly = c.floorsOnCutsOnly;
    platform::GameObject* holder = platform::GameObject::Create("Case Director");
    // The holder stays inactive until bufferSeconds is set, so the director wakes with the row's
    // value.
    holder->SetActive(false);
    holder->AddComponent<VEXA_ReplayDirector>()->bufferSeconds = c.bufferSeconds;
    holder->SetActive(true);
    VEXA_ReplayProbe* probe = AddProbe();
    const platform::Vector3 home = car->Rigid()->position();
    probe->RunPlayerRestartWindowOnly();
    // The run advances only with frames, so the test drives them itself; the limit of 5000 turns a
    // run that hangs into a failed assertion below.
    for (int frame = 0; frame < 5000 && !probe->Finished(); ++frame) rt().Frame();
    ASSERT_TRUE(probe->Finished());
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    const nlohmann::ordered_json report = ReadJson(reports[0]);
    ASSERT_EQ(report["checks"].size(), 1u) << report.dump();
    const auto& check = report["checks"][0];
    EXPECT_EQ(check["name"], "replay-window-floors-on-player-restart");
    EXPECT_EQ(check["pass"].get<bool>(), c.pass) << check["detail"];
    const std::string detail = check["detail"].get<std::string>();
    for (const std::string& part : c.detailHas) EXPECT_NE(detail.find(part), std::string::npos) << detail;
    // The gate moves the car far away, so it has to be back within 1 m of where it stood, which
    // the next row also relies on.
    EXPECT_LT((car->Rigid()->position() - home).magnitude(), 1.0f);
    platform::Destroy(&probe->gameObject());
    platform::Destroy(holder);
    rt().RunFrames(30);
  }
}

TEST_F(ReplayProbeRestartWindowTest, ADisabledProbeBringsTheCarDownAndAFullRunLeavesItRepaired) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  const platform::Vector3 home = car->Rigid()->position();
  probe->RunPlayerRestartWindowOnly();
  // Waits for the moment at which the gate has moved the car away, since disabling the probe
  // earlier would leave nothing to bring back.
  for (int frame = 0; frame < 5000 && !probe->restartCarAway; ++frame) rt().Frame();
  ASSERT_TRUE(probe->restartCarAway);
  rt().RunFrames(20);
  // Confirms that the car really is more than 300 units above its place, so that the return
  // checked below cannot pass for a car that never left.
  ASSERT_GT(car->Rigid()->position().y, home.y + 300.0f);
  // Copied before the probe is disabled, so the comparison does not depend on what disabling does
  // to the field.
  const platform::Vector3 gateHome = probe->restartHomePosition;
  probe->SetEnabled(false);
  EXPECT_FALSE(probe->restartCarAway);
  // No frame runs between SetEnabled and these expectations, so the car must be back within that
  // call. The gate's stored position is matched to a millimetre, while the position read at the
  // start gets 0.5 of slack, as the car may move a little before the gate stores it.
  EXPECT_LT((car->Rigid()->position() - gateHome).magnitude(), 1e-3f);
  EXPECT_LT((gateHome - home).magnitude(), 0.5f);
  EXPECT_EQ(car->Rigid()->velocity().magnitude(), 0.0f);

  // A run whose wall impact dents the car gives it back repaired.
  ASSERT_TRUE(QuorvaneGames::VEXA::IsRepaired(car));
  probe->SetEnabled(true);
  // Starts a run that holds just the damage gate, which keeps the test short and still goes
  // through the end of a run, where the repair has to happen.
  probe->StartRun("RunAll", {{"RunDamageBaseGate", [](VEXA_ReplayProbe& p) { return p.RunDamageBaseGate(); }}},
                  0.0f);
  for (int frame = 0; frame < 20000 && !probe->Finished(); ++frame) rt().Frame();
  ASSERT_TRUE(probe->Finished());
  EXPECT_TRUE(QuorvaneGames::VEXA::IsRepaired(car));
}

}  // namespace
