// The replay probe's playback section on the shared test vehicle: the drive
// compared with its replay, the rewind gate against injected replay faults,
// and the exit judgement against a car left kinematic or a time scale left
// changed.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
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

class ReplayProbePlaybackTest : public ReplayProbeTest {
 protected:
  ~ReplayProbePlaybackTest() override {
    VEXA_ReplayPlayback::testFaults = {};
    platform::Debug::Unsubscribe(this);
    platform::Time::SetTimeScale(1.0f);
  }
  VEXA_ReplayProbe* StagedProbe(VEXA_CarController* car) {
    VEXA_ReplayProbe* probe = AddProbe();
    probe->car = car;
    probe->EnsureDirector();
    rt().RunFrames(100);
    return probe;
  }
  static const VEXA_ReplayProbe::CheckResult* Find(const VEXA_ReplayProbe& probe, const std::string& name) {
    for (const auto& r : probe.results)
      if (r.name == name) return &r;
    return nullptr;
  }
  static std::vector<std::string> Names(const VEXA_ReplayProbe& probe) {
    std::vector<std::string> names;
    for (const auto& r : probe.results) names.push_back(r.name);
    return names;
  }
};

TEST_F(ReplayProbePlaybackTest, TheDriveItsReplayTheRewindAndTheExitAllPass) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = StagedProbe(car);
  ASSERT_GE(FramesUntilDone(*probe, probe->RunPlaybackGates(), 20000), 0);
  const std::vector<std::string> expected = {
      "replay-start",       "replay-pose-drift",   "replay-wheel-rpm",  "replay-suspension",
      "replay-grounded",    "replay-v-inputs",     "replay-engine-pitch", "replay-skid-audio",
      "replay-events",      "replay-rewind-spin",  "replay-restore-exact"};
  EXPECT_EQ(Names(*probe), expected);
  // The test car's sound has no "Engine_" layers, so the engine-pitch check
  // has nothing audible to compare here.
  for (const auto& r : probe->results) {
    if (r.name == "replay-engine-pitch") continue;
    EXPECT_TRUE(r.pass) << r.name << ": " << r.detail;
  }
  const VEXA_ReplayProbe::CheckResult* restore = Find(*probe, "replay-restore-exact");
  ASSERT_NE(restore, nullptr);
  EXPECT_TRUE(restore->detail.starts_with("sampled=True positionError=")) << restore->detail;
  EXPECT_TRUE(restore->detail.ends_with("restoredEqualsApiRoundTripBitwise=True")) << restore->detail;
  ASSERT_GE(probe->metrics.size(), 2u);
  EXPECT_EQ(probe->metrics[0].name, "replay.frozenNearCar");
  EXPECT_TRUE(probe->metrics[0].value.find(" frozen bodies within 15 m") != std::string::npos)
      << probe->metrics[0].value;
  EXPECT_EQ(probe->metrics[1].name, "drive.impactProximity");
}

TEST_F(ReplayProbePlaybackTest, TheRewindGateFailsOnEachReplayFault) {
  VEXA_CarController* car = Player();
  struct Case {
    const char* label;
    bool keepVelocities;  // the playback fault
    bool parked;          // the live drive never turned a wheel past 20 rpm
    bool endBeforeRewind;
    bool pass;
    std::string detailHas;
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
    VEXA_ReplayPlayback::testFaults.rewindKeepsVelocities = c.keepVelocities;
    VEXA_ReplayProbe* probe = StagedProbe(car);
    if (c.endBeforeRewind)
      platform::Debug::Subscribe(this, [probe](const platform::LogLine& line) {
        if (line.text.find("replay-events \u2014") == std::string::npos) return;
        if (VEXA_ReplayDirector* d = probe->director.get()) d->StopReplay();
      });
    if (c.parked) {
      // The live track of a parked car over the whole recorded window.
      VEXA_ReplayDirector* d = probe->director.get();
      probe->probeWheels = car->AllWheelColliders();
      ASSERT_EQ(d->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started);
      const std::int64_t start = d->Playback()->WindowStart();
      const int steps = static_cast<int>(d->Playback()->WindowEnd() - start + 1);
      VEXA_ReplayProbe::Track live(steps);
      live.valid.assign(live.valid.size(), true);
      d->Seek(d->Playback()->WindowSeconds());
      ASSERT_GE(FramesUntilDone(*probe, probe->RunRewindGate(live, start, steps), 5000), 0);
      d->StopReplay();
    } else {
      ASSERT_GE(FramesUntilDone(*probe, probe->RunPlaybackGates(), 20000), 0);
    }
    platform::Debug::Unsubscribe(this);
    const VEXA_ReplayProbe::CheckResult* rewind = Find(*probe, "replay-rewind-spin");
    ASSERT_NE(rewind, nullptr);
    EXPECT_EQ(rewind->pass, c.pass) << rewind->detail;
    EXPECT_NE(rewind->detail.find(c.detailHas), std::string::npos) << rewind->detail;
    int flipped = 0, counted = 0;
    if (std::sscanf(rewind->detail.c_str(), "flipped=%d/%d", &flipped, &counted) == 2 && counted > 0) {
      EXPECT_LE(static_cast<float>(flipped) / static_cast<float>(counted), c.maxShare) << rewind->detail;
    }
    if (c.endBeforeRewind) {
      EXPECT_EQ(rewind->whatFails, "The replay ended before the rewind gate could run.");
      EXPECT_NE(Find(*probe, "replay-restore-exact"), nullptr);
    }
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
    probe->RestoreAll();
    platform::Destroy(&probe->gameObject());
    rt().Frame();
  }
}

TEST_F(ReplayProbePlaybackTest, TheExitJudgementNamesWhatTheReplayLeftBehind) {
  VEXA_ReplayProbe::RestoreExactRun exact;
  exact.sampled = true;
  exact.prePosition = exact.restoredPosition = exact.roundTripPosition = {1.5f, 0.25f, -3.0f};
  exact.preZones = exact.postZones = {1.0f, 0.5f};
  struct Case {
    const char* label;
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
    VEXA_ReplayProbe::RestoreExactRun run = exact;
    c.change(run);
    const auto verdict = VEXA_ReplayProbe::JudgeRestoreExact(run);
    EXPECT_EQ(verdict.pass, c.pass) << verdict.detail;
    EXPECT_NE(verdict.detail.find(c.detailHas), std::string::npos) << verdict.detail;
  }
}

TEST(ReplayProbePlaybackSteps, TheDriveLengthRoundsHalvesToTheEvenStep) {
  EXPECT_EQ(VEXA_ReplayProbe::DriveSteps(0.02f), 600);
  EXPECT_EQ(VEXA_ReplayProbe::DriveSteps(1.0f / 60.0f), 720);
  EXPECT_EQ(VEXA_ReplayProbe::DriveSteps(0.0f), 0);
}

}  // namespace
