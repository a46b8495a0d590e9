// The replay probe's skid experiments: the texts they build from their
// samples (steps valid in both runs only, "n/a" without an audible live
// step, the first eight wheels), and whole runs on the test car: the skid
// shot comparison's one log line, and a refused replay in both experiments
// (the pacing experiment's whole runs are in VEXA_ReplayProbeExperiments_test.cpp).

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_ReplayProbe;
using Samples = VEXA_ReplayProbe::PacingRunSamples;

class ReplayProbeSkidExperimentsTest : public replay_probe_test::ReplayProbeTest {
 protected:
  ~ReplayProbeSkidExperimentsTest() override {
    QuorvaneGames::VEXA_PhotoMode::IsActive = false;
    platform::Time::SetCaptureDeltaTime(0.0f);
  }
};

// Four steps of two wheels: step 0 audible live and in the replay, step 1
// audible in the replay only (raw slip near the live one, wheel 1 filtered
// above the threshold), step 2 audible in the replay only but not sampled
// live, step 3 audible in neither.
struct SkidPacingFixture {
  Samples live{4}, replay{4};
  SkidPacingFixture() {
    for (int i = 0; i < 4; ++i) {
      live.valid[static_cast<std::size_t>(i)] = i != 2;
      replay.valid[static_cast<std::size_t>(i)] = true;
    }
    live.audible[0] = replay.audible[0] = true;
    replay.audible[1] = replay.audible[2] = true;
    live.raw[8] = 0.30f;
    replay.raw[8] = 0.31f;
    replay.filtered[9] = 0.5f;
  }
};

TEST(ReplayProbeSkidTexts, LiveAgainstReplayCountsOnlyStepsValidInBoth) {
  const std::vector<std::string> wheels = {"FL", "FR"};
  SkidPacingFixture f;
  std::array<int, 5> byPhase{};
  // dt 1 s: step 1 ends at 2 s, in the launch phase.
  EXPECT_EQ(VEXA_ReplayProbe::PacingLiveVs(f.live, f.replay, 4, wheels, 0.25f, 1.0f, &byPhase),
            "recordedSkidSteps=1 hit=1 extra=1 (100.0%) | extra steps whose max per-wheel RAW slip differs from "
            "live by < 0.02: 1; extra steps where a wheel's FILTERED TotalSlip is above the threshold in the replay "
            "but not live: 1 | per wheel (filtered above in replay, not live): FL=0 FR=1");
  EXPECT_EQ(byPhase, (std::array<int, 5>{1, 0, 0, 0, 0}));

  // Without an audible live step the share reads n/a.
  f.live.audible[0] = false;
  const std::string none = VEXA_ReplayProbe::PacingLiveVs(f.live, f.replay, 4, wheels, 0.25f, 1.0f, nullptr);
  EXPECT_TRUE(none.starts_with("recordedSkidSteps=0 hit=0 extra=2 (n/a%) | ")) << none;
}

TEST(ReplayProbeSkidTexts, ReplayAgainstReplayFindsIdenticalRawSlipWithDifferentFilteredSlip) {
  SkidPacingFixture f;
  // live as the first replay: step 2 is not valid in it.
  EXPECT_EQ(VEXA_ReplayProbe::PacingReplayVsReplay(f.live, f.replay, 4, 2),
            "steps where skid audibility differs=1/4 | max per-wheel RAW slip difference=0.01 max FILTERED "
            "TotalSlip difference=0.5 | steps with identical raw slip (< 1e-4 on every wheel)=2, of which the "
            "filtered TotalSlip still differs by > 1e-3=0");
}

TEST(ReplayProbeSkidTexts, TheShotComparisonComparesEachLaterPassWithTheFirst) {
  std::vector<VEXA_ReplayProbe::SkidShotPass> passes(3);
  const char* names[] = {"Chase", "Orbit", "Chase"};
  for (std::size_t p = 0; p < passes.size(); ++p) {
    passes[p].shotName = names[p];
    passes[p].slip = {0.5f, 0.25f};
    passes[p].playing = {true, false};
    passes[p].loud = {true, false};
    passes[p].audible = {true, false};
  }
  passes[1].slip[1] = 1.0f;
  passes[1].playing[1] = true;  // playing, but too quiet to hear
  EXPECT_EQ(VEXA_ReplayProbe::SkidShotComparisonLine(passes, 2),
            "steps 2 audibleSteps(Chase#1)=1 | pass Orbit vs pass Chase#1: maxSummedSlipDiff=0.75 "
            "stepsWhereAudibleDiffers=0 (volume>=0.05 differs 0, isPlaying differs 1) audibleSteps=1 | pass Chase "
            "vs pass Chase#1: maxSummedSlipDiff=0 stepsWhereAudibleDiffers=0 (volume>=0.05 differs 0, isPlaying "
            "differs 0) audibleSteps=1");
}

TEST_F(ReplayProbeSkidExperimentsTest, TheShotComparisonLogsOneLineAndKeepsWhatWasThere) {
  Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->results.push_back({"earlier", true, "", "", true});
  probe->metrics.push_back({"earlier.metric", "1"});
  platform_test::LogCapture log;
  probe->RunSkidShotComparison();
  for (int frame = 0; frame < 20000 && probe->RunActive(); ++frame) rt().Frame();
  ASSERT_FALSE(probe->RunActive());
  const std::vector<std::string> lines =
      replay_probe_test::LogLinesStartingWith(log, "VEXA_ReplayProbe: METRIC camera.skidShotComparison = steps ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" | pass Orbit vs pass Chase#1: maxSummedSlipDiff="), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(" | pass Chase vs pass Chase#1: maxSummedSlipDiff="), std::string::npos) << lines[0];
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_EQ(probe->results[0].name, "earlier");
  ASSERT_EQ(probe->metrics.size(), 1u);
  EXPECT_FALSE(probe->Finished());
  EXPECT_TRUE(Reports().empty());
  EXPECT_FALSE(QuorvaneGames::VEXA_ReplayDirector::IsActive());
}

TEST_F(ReplayProbeSkidExperimentsTest, ARefusedReplayEndsTheComparisonSilentlyAndFailsThePacingStart) {
  Player();
  QuorvaneGames::VEXA_PhotoMode::IsActive = true;  // StartReplay refuses while photo mode is on
  platform_test::LogCapture log;
  VEXA_ReplayProbe* shots = AddProbe();
  shots->RunSkidShotComparison();
  for (int frame = 0; frame < 20000 && shots->RunActive(); ++frame) rt().Frame();
  ASSERT_FALSE(shots->RunActive());
  EXPECT_FALSE(log.Contains("METRIC camera.skidShotComparison"));
  EXPECT_TRUE(shots->results.empty());

  platform::Time::SetCaptureDeltaTime(0.0f);
  VEXA_ReplayProbe* pacing = AddProbe();
  pacing->RunSkidPacingExperiment(true);
  ASSERT_NE(FramesUntilFinished(*pacing), -1);
  ASSERT_EQ(pacing->results.size(), 1u);
  EXPECT_EQ(pacing->results[0].name, "experiment-start");
  EXPECT_FALSE(pacing->results[0].pass);
  EXPECT_EQ(pacing->results[0].detail, "StartReplay refused: Exit photo mode first.");
  EXPECT_EQ(pacing->results[0].whatFails, "The experiment could not start its replay.");
  EXPECT_TRUE(pacing->metrics.empty());
  EXPECT_EQ(platform::Time::captureDeltaTime(), 0.0f);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_FALSE(QuorvaneGames::VEXA_ReplayDirector::IsActive());
}

}  // namespace
