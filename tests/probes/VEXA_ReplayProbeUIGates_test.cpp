// The replay probe's panel section: its judgements against panels that get
// one control wrong, the expected marker groups of the mobile track, and a
// scene without a replay panel recording only the sentinel.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/app/debug.h"
#include "vexa/probes/VEXA_ReplayProbeUIGates.h"
#include "tests/probes/replay_probe_test_support.h"

namespace replay_probe_test {
namespace {

using QuorvaneGames::VEXA_ReplayProbeUI;

// Baseline in which the controls all behave, and which JudgeButtons must pass. It returns by
// value, so a fault put into one run cannot reach the next.
VEXA_ReplayProbeUI::ButtonsRun GoodButtons() {
  VEXA_ReplayProbeUI::ButtonsRun r;
  r.pausedByClick = r.playingBySecondClick = r.pauseIconWhilePlaying = true;
  r.firstSpeed = 1.0f;
  r.secondSpeed = 2.0f;
  r.speedLabel = "2x";
  // The speed read after three clicks beyond the second reading, by which time it must have
  // wrapped round to 1.
  r.lastSpeed = 1.0f;
  r.rewindingWhileHeld = r.stoppedRewindingOnRelease = true;
  r.orbitSelected = r.orbitPainted = r.autoSelected = true;
  r.hoodShown = r.hoodAvailable = true;
  r.tag = "REPLAY | AUTO";
  return r;
}

// The baseline has to pass first, because a judge that rejected everything would also satisfy the
// loop. Each case then alters one field of it, so an unexpected pass points at the one control
// that is not being judged.
TEST(ReplayProbeUIJudge, TheButtonsCheckFailsOnEachMiswiredControl) {
  EXPECT_TRUE(VEXA_ReplayProbeUI::JudgeButtons(GoodButtons()).pass);
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing. A fault that
    // needed local state would not convert to it.
    void (*fault)(VEXA_ReplayProbeUI::ButtonsRun&);
  };
  const Case cases[] = {
      {"Hood shown although unavailable", [](auto& r) { r.hoodAvailable = false; }},
      {"Hood hidden although available", [](auto& r) { r.hoodShown = false; }},
      {"speed label not refreshed", [](auto& r) { r.speedLabel = "1x"; }},
      {"three more clicks do not wrap to 1", [](auto& r) { r.lastSpeed = 0.5f; }},
      {"the first click does not double", [](auto& r) { r.secondSpeed = 1.0f; }},
      {"Orbit not painted", [](auto& r) { r.orbitPainted = false; }},
      {"the rewind relay does not hold", [](auto& r) { r.rewindingWhileHeld = false; }},
      {"the tag lacks its prefix", [](auto& r) { r.tag = "ORBIT"; }},
      {"play/pause not wired", [](auto& r) { r.pausedByClick = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_ReplayProbeUI::ButtonsRun run = GoodButtons();
    c.fault(run);
    EXPECT_FALSE(VEXA_ReplayProbeUI::JudgeButtons(run).pass);
  }
  // The speed part reads first speed, second speed, label, then the speed after three more clicks.
  // Whole speeds print without decimals, so 1.0, 2.0, "2x" and 1.0 come out as 1, 2, '2x' and 1.
  const std::string detail = VEXA_ReplayProbeUI::JudgeButtons(GoodButtons()).detail;
  EXPECT_NE(detail.find("| speed 1 \u2192 2 label '2x' \u2192 \u00d73 \u2192 1 |"), std::string::npos) << detail;
  EXPECT_NE(detail.find("| tag 'REPLAY | AUTO'"), std::string::npos) << detail;
}

TEST(ReplayProbeUIJudge, AMarkerMustSitAtItsImpactAndSeekBeforeIt) {
  VEXA_ReplayProbeUI::MarkerRun good;
  good.impactCount = good.markers = 2;
  good.marker0 = true;
  good.marker0X = good.expectedX = 0.4f;
  good.expectedSeek = 2.5f;
  // The click lands 0.02 s after the expected 2.5 s, which is one stepSeconds, and that must still
  // pass.
  good.clickPosition = 2.52f;
  good.stepSeconds = 0.02f;
  good.cutCount = good.cutTicks = 1;
  EXPECT_TRUE(VEXA_ReplayProbeUI::ImpactMarkersPass(good));
  EXPECT_TRUE(VEXA_ReplayProbeUI::CutTicksPass(good));
  // Pins the full text, including four decimals for track positions and three for times.
  EXPECT_EQ(VEXA_ReplayProbeUI::MarkerDetail(good),
            "ImpactCount=2 desktop markers=2 marker0.x=0.4000 expected 0.4000 | click \u2192 position 2.520 s "
            "(expected 2.500 = impact \u2212 1.5 s) | CutCount=1 cut ticks=1");
  // The expected seek is the impact time less 1.5 s, so the impact lies at 2.5 + 1.5 = 4.0 s. A
  // click that forgets this lead ends up there.
  auto seekAtImpact = good;
  seekAtImpact.clickPosition = 4.0f;  // the click seeks to the impact itself
  auto misplaced = good;
  // An offset of 0.01 from the expected 0.4 is already too far.
  misplaced.marker0X = 0.41f;
  auto missing = good;
  missing.markers = 1;
  // Cut ticks have their own verdict, so this run is put to CutTicksPass and not to
  // ImpactMarkersPass.
  auto noTicks = good;
  noTicks.cutTicks = 0;
  EXPECT_FALSE(VEXA_ReplayProbeUI::ImpactMarkersPass(seekAtImpact));
  EXPECT_FALSE(VEXA_ReplayProbeUI::ImpactMarkersPass(misplaced));
  EXPECT_FALSE(VEXA_ReplayProbeUI::ImpactMarkersPass(missing));
  EXPECT_FALSE(VEXA_ReplayProbeUI::CutTicksPass(noTicks));
}

TEST(ReplayProbeUIJudge, CloseImpactsMergeIntoOneMarkerWithACountBadge) {
  struct Case {
    const char* what;
    std::vector<float> times;
    float merge;
    // The number of marker groups, and how many impacts the first group holds. For 1.0, 1.1 and
    // 8.0 s the impacts sit at 50, 55 and 400 units; the 5-unit gap merges under a distance of 30
    // and the 345-unit gap does not, giving 2 groups with 2 impacts in the first.
    int groups, first;
  };
  // A 10 s timeline on a 500-unit track: 50 units a second.
  const Case cases[] = {
      {"a single impact", {3.0f}, 30.0f, 1, 1},
      {"two impacts 0.2 s apart (10 units)", {3.0f, 3.2f}, 30.0f, 1, 2},
      {"two impacts 1 s apart (50 units)", {3.0f, 4.0f}, 30.0f, 2, 1},
      {"a close pair, then one far off", {1.0f, 1.1f, 8.0f}, 30.0f, 2, 2},
      {"no merging at distance 0", {3.0f, 3.0f}, 0.0f, 2, 1},
      {"no impacts", {}, 30.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at a value no case expects, so the empty case proves that the function writes 0
    // itself.
    int first = -1;
    EXPECT_EQ(VEXA_ReplayProbeUI::ExpectedMarkerGroups(c.times, 10.0f, 500.0f, c.merge, first), c.groups);
    EXPECT_EQ(first, c.first);
  }

  // Two impacts merged into one marker: the badge must be there, be shown and carry the group's
  // size.
  VEXA_ReplayProbeUI::MobileRun merged;
  merged.mobileMarkers = merged.expectedGroups = 1;
  merged.firstGroup = 2;
  merged.badgeFound = merged.badgeShown = true;
  merged.badgeText = "2";
  EXPECT_TRUE(VEXA_ReplayProbeUI::MobileMarkersPass(merged));
  // A lone impact needs its badge hidden. The text still says "2" here and the run passes, so a
  // hidden badge's text is not judged.
  auto single = merged;
  single.firstGroup = 1;
  single.badgeShown = false;
  EXPECT_TRUE(VEXA_ReplayProbeUI::MobileMarkersPass(single));
  auto singleWithBadge = single;
  singleWithBadge.badgeShown = true;
  auto wrongCount = merged;
  wrongCount.badgeText = "1";
  // Two markers on the track where one group was expected.
  auto notMerged = merged;
  notMerged.mobileMarkers = 2;
  auto noBadge = merged;
  noBadge.badgeFound = false;
  for (const auto* bad : {&singleWithBadge, &wrongCount, &notMerged, &noBadge})
    EXPECT_FALSE(VEXA_ReplayProbeUI::MobileMarkersPass(*bad));
}

TEST(ReplayProbeUIJudge, ARevealTapThatReachesAControlFailsAlthoughThePanelComesBack) {
  VEXA_ReplayProbeUI::AutoHideRun run;
  // The panel counts as hidden at a visibility and alpha of 0.02; neither has to reach exactly 0.
  run.seconds = 1.1f;
  run.visibility = 0.02f;
  run.alpha = 0.02f;
  run.blockerArmed = run.revealed = run.swallowed = true;
  EXPECT_TRUE(VEXA_ReplayProbeUI::JudgeAutoHide(run).pass);
  // The only change from the passing run, so the panel is still revealed and the verdict turns on
  // the swallowed tap alone.
  run.swallowed = false;
  const auto verdict = VEXA_ReplayProbeUI::JudgeAutoHide(run);
  EXPECT_FALSE(verdict.pass);
  EXPECT_NE(verdict.detail.find("revealed=True swallowed (pause/shot/replay unchanged)=False"), std::string::npos);
}

TEST(ReplayProbeUIJudge, TheHudMustGetBackItsOwnStateAndHideGearUpDuringTheReplay) {
  VEXA_ReplayProbeUI::HudRoots roots;
  // The three lists run in parallel by index: root 1, named "null", was off before, while roots 0
  // and 2 were on.
  roots.names = {"Dashboard", "null", "GearUpButton"};
  roots.before = {true, false, true};
  roots.now = roots.before;
  VEXA_ReplayProbeUI::HudRestoredRun restored;
  restored.activeAfterExit = false;
  restored.roots = roots;
  restored.panelHidden = restored.replayingIndicatorOff = true;
  // Restored means equal to the state before the replay, not switched on: root 1 was off and has
  // to stay off.
  EXPECT_TRUE(VEXA_ReplayProbeUI::JudgeHudRestored(restored).pass);
  // A panel that switches every root on afterwards, whatever it was.
  restored.roots.now = {true, false, false};
  restored.roots.names[1] = "Touch Controls";
  restored.roots.now[1] = true;
  // The detail lists just the roots that changed. Dashboard is on in both lists and is left out;
  // Touch Controls went from off to on and GearUpButton from on to off.
  const auto verdict = VEXA_ReplayProbeUI::JudgeHudRestored(restored);
  EXPECT_FALSE(verdict.pass);
  EXPECT_NE(verdict.detail.find("[Touch Controls False\u2192True GearUpButton True\u2192False ]"), std::string::npos)
      << verdict.detail;

  VEXA_ReplayProbeUI::HudHiddenRun hidden;
  hidden.roots = roots;
  // During the replay the roots must all be off, whatever they were before, so the list of those
  // still active comes out empty.
  hidden.roots.now = {false, false, false};
  hidden.recordingIndicatorOff = true;
  const auto ok = VEXA_ReplayProbeUI::JudgeHudHidden(hidden);
  EXPECT_TRUE(ok.pass);
  EXPECT_NE(ok.detail.find("before: Dashboard=True null=False GearUpButton=True | still active during replay: []"),
            std::string::npos)
      << ok.detail;
  hidden.roots.before[2] = false;  // an automatic gearbox: the gate is blind
  // With the button already off beforehand, finding it off during the replay proves nothing, so
  // the check fails although no root is active.
  EXPECT_FALSE(VEXA_ReplayProbeUI::JudgeHudHidden(hidden).pass);
}

TEST(ReplayProbeUIJudge, TheReplayKeyAndConsoleChecksNameWhatWentWrong) {
  VEXA_ReplayProbeUI::ReplayKeyRun key;
  key.started = key.stopped = true;
  EXPECT_TRUE(VEXA_ReplayProbeUI::JudgeReplayKey(key).pass);
  key.legacyRecorder = true;
  const auto legacy = VEXA_ReplayProbeUI::JudgeReplayKey(key);
  EXPECT_FALSE(legacy.pass);
  EXPECT_TRUE(legacy.detail.starts_with("player has VEXA_Recorder=True")) << legacy.detail;
  // Cleared again so that the warning is the only reason left for the next failure.
  key.legacyRecorder = false;
  key.warnings = 1;
  key.firstLog = "Warning: no recorder";
  const auto warned = VEXA_ReplayProbeUI::JudgeReplayKey(key);
  EXPECT_FALSE(warned.pass);
  EXPECT_TRUE(warned.detail.ends_with(" (first logged: Warning: no recorder)")) << warned.detail;

  EXPECT_FALSE(VEXA_ReplayProbeUI::JudgeSettingsButton(false, true).pass);
  EXPECT_TRUE(VEXA_ReplayProbeUI::JudgeSettingsButton(true, true).pass);

  // Errors come first and warnings second, as the text of the failing call below shows: 1 error,
  // warnings 0.
  const auto clean = VEXA_ReplayProbeUI::JudgeConsoleErrors(0, 2, "Warning: w");
  EXPECT_TRUE(clean.pass);  // warnings are only reported
  const auto failed = VEXA_ReplayProbeUI::JudgeConsoleErrors(1, 0, "Error: marker template without a button");
  EXPECT_FALSE(failed.pass);
  EXPECT_EQ(failed.detail,
            "errors/exceptions logged during the UI section: 1 (warnings 0) first: Error: marker template without a "
            "button");
}

TEST_F(ReplayProbeTest, ASceneWithoutAReplayPanelRecordsOnlyTheSentinelAndLeavesTheDirectorAlone) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = ProbeOnRecordingDirector(car);
  QuorvaneGames::VEXA_ReplayDirector* d = probe->director.get();
  // A value set by the test, so that a section which overrode the delay before skipping, and did
  // not put it back, would show below.
  d->autoHideSeconds = 2.5f;
  // Counted before the section runs; a log hook left behind would raise the number.
  const std::size_t listeners = platform::Debug::subscriberCount();
  ASSERT_GE(FramesUntilDone(*probe, probe->RunUIGates(), 10), 0);
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_EQ(probe->results[0].name, "replay-ui-section-skipped");
  EXPECT_TRUE(probe->results[0].pass);
  EXPECT_EQ(probe->results[0].detail,
            "No VEXA_UI_ReplayPanel in the scene (no VEXA_Canvas): UI gates not applicable.");
  EXPECT_EQ(d->autoHideSeconds, 2.5f);
  EXPECT_FALSE(QuorvaneGames::VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(platform::Debug::subscriberCount(), listeners);
  // None of the section's temporary changes may still be marked as in force once it has been
  // skipped.
  EXPECT_FALSE(probe->uiLogHooked || probe->uiMobileOverridden || probe->uiTransmissionOverridden);
}

}  // namespace
}  // namespace replay_probe_test
