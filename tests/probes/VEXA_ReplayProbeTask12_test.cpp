// The replay probe's Task-12 section: the judgements of its gates against
// measurements that show each fault (their texts and verdicts), the
// section's error check with the probe's own injected failure left out, and
// the stand-alone run on the shared test vehicle, which must report the
// section's checks in order and leave nothing of it behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"

namespace {

using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;
using QuorvaneGames::VEXA_ReplayStartResult;
using replay_probe_test::ReplayProbeTest;
using Result = VEXA_ReplayStartResult;

// Plain substring search, so a test can pin one clause of a long detail text and leave the rest of
// the wording free.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A refusal run in which every sub-case behaved, in a build with the multiplayer layer.
VEXA_ReplayProbe::T12RefusalRun CleanRefusals() {
  // Only the fields that differ from the struct's defaults are set. The fault rows later overwrite
  // untouched ones such as endLocked and tooShortScale, so their defaults must count as good
  // values or the "clean" row would fail.
  VEXA_ReplayProbe::T12RefusalRun run;
  run.facade = Result::NoDirector;
  run.facadeWarnings = 1;
  run.first = Result::Started;
  // The first start must succeed before the second can be refused as AlreadyActive. The judge
  // needs both halves, so a second Started fails the check.
  run.second = Result::AlreadyActive;
  run.stillOne = true;
  run.sameFrame = Result::Started;
  run.tooShort = Result::BufferTooShort;
  run.tooShortMessage = "too short";
  run.photoOn = true;
  run.photo = Result::PhotoModeActive;
  run.legacyRun = true;
  run.legacy = Result::LegacyRecorderBusy;
  run.multiplayerBuilt = true;
  return run;
}

// Runs one table of faults through JudgeRefusals. The two sub-cases that can be absent are judged
// differently: a missing legacy recorder run fails the gate, while a build with no multiplayer
// layer still passes, and both say NOT RUN in the text.
TEST(ReplayProbeTask12Judge, RefusalsFailOnEachFaultAndSayWhere) {
  struct Case {
    const char* label;
    // A plain function pointer is enough because the lambdas in the table capture nothing. Each
    // one spoils its run in place.
    void (*fault)(VEXA_ReplayProbe::T12RefusalRun&);
    bool pass;
    std::vector<std::string> detailHas;
  };
  const Case cases[] = {
      {"clean", [](VEXA_ReplayProbe::T12RefusalRun&) {}, true, {"world untouched afterwards=True"}},
      {"facade warns twice", [](VEXA_ReplayProbe::T12RefusalRun& r) { r.facadeWarnings = 2; }, false,
       {"NoDirector: facade=NoDirector warnings=2 (must be 1) ok=False"}},
      {"refused start leaves the car locked", [](VEXA_ReplayProbe::T12RefusalRun& r) { r.endLocked = true; }, false,
       {"world untouched afterwards=False"}},
      {"no add-on container", [](VEXA_ReplayProbe::T12RefusalRun& r) { r.legacyRun = false; }, false,
       {"LegacyRecorderBusy: NOT RUN \u2014 the car has no VEXA_OtherAddons to host a recorder"}},
      {"second start not refused", [](VEXA_ReplayProbe::T12RefusalRun& r) { r.second = Result::Started; }, false,
       {"AlreadyActive: first=Started second=Started ok=False"}},
      {"time scale changed by a refused start", [](VEXA_ReplayProbe::T12RefusalRun& r) { r.tooShortScale = 0.0f; },
       false, {"BufferTooShort 0.3 s after an exit's cut: BufferTooShort 'too short' ok=False"}},
      {"no multiplayer layer", [](VEXA_ReplayProbe::T12RefusalRun& r) { r.multiplayerBuilt = false; }, false,
       {"Multiplayer: NOT RUN", "world untouched afterwards=True"}},
  };
  for (const Case& c : cases) {
    // Every row starts from a fresh clean run, so one row's fault can't carry over and make the
    // next row fail for the wrong reason.
    VEXA_ReplayProbe::T12RefusalRun run = CleanRefusals();
    c.fault(run);
    const auto verdict = VEXA_ReplayProbe::JudgeRefusals(run);
    EXPECT_EQ(verdict.pass, c.pass) << c.label << ": " << verdict.detail;
    // The whole detail is printed on a miss, since a failed search alone wouldn't show which
    // wording the judge produced.
    for (const std::string& part : c.detailHas) EXPECT_TRUE(Has(verdict.detail, part)) << c.label << ": " << verdict.detail;
  }
}

TEST(ReplayProbeTask12Judge, LifecycleNamesEachCaseAndBracketsTheDifference) {
  // Position decides the letter in the report: the first entry is printed as (a), the fourth as
  // (d). The fourth string of each case is its difference or note, and only the first case starts
  // out unrestored, so the failing verdict below has a single cause.
  std::vector<VEXA_ReplayProbe::T12LifecycleCase> cases = {
      {"director disabled", Result::Started, true, false, " car.inputLock False->True"},
      {"director destroyed", Result::Started, true, true, ""},
      {"OnApplicationQuit", Result::Started, true, true, ""},
      {"OnApplicationPause(true)", Result::Started, true, true, "paused=True stillPausedAfterResumeFocus=False"},
  };
  auto verdict = VEXA_ReplayProbe::JudgeLifecycle(true, cases);
  EXPECT_FALSE(verdict.pass);
  EXPECT_TRUE(verdict.detail.starts_with("second car slotted=True | (a) director disabled: start=Started "))
      << verdict.detail;
  // The difference is printed between square brackets exactly as given, with its leading space,
  // right after restored=False.
  EXPECT_TRUE(Has(verdict.detail, "(a) director disabled: start=Started froze(prop kinematic, input lock, pair "
                                  "ignored)=True restored=False [ car.inputLock False->True]"))
      << verdict.detail;
  EXPECT_TRUE(Has(verdict.detail, " | (b) director destroyed: start=Started")) << verdict.detail;
  EXPECT_TRUE(Has(verdict.detail, " | (c) OnApplicationQuit: ")) << verdict.detail;
  EXPECT_TRUE(Has(verdict.detail, " | (d) OnApplicationPause(true): ")) << verdict.detail;

  // Mends the only fault, flag and text together, so the same list now passes. The two checks that
  // follow each break one other thing: the slotted flag, then one case's start result.
  cases[0].restored = true;
  cases[0].diff.clear();
  EXPECT_TRUE(VEXA_ReplayProbe::JudgeLifecycle(true, cases).pass);
  EXPECT_FALSE(VEXA_ReplayProbe::JudgeLifecycle(false, cases).pass);  // the second car never slotted
  // Case (c) still claims that it froze and restored the world, yet the gate must fail because its
  // replay did not start.
  cases[2].result = Result::BufferTooShort;
  EXPECT_FALSE(VEXA_ReplayProbe::JudgeLifecycle(true, cases).pass);
}

TEST(ReplayProbeTask12Judge, MidReplayJoinNeedsAStartAnAdvancingPlayheadASlotAndNoError) {
  // The playhead readings rise from 10 to 40 to 70, so the replay advanced both after the join and
  // after the participant was destroyed. Each later run in this test is judged against this
  // passing one.
  VEXA_ReplayProbe::T12JoinRun clean;
  clean.result = Result::Started;
  clean.participantSlotted = true;
  clean.frameAtJoin = 10;
  clean.frameAfterJoin = 40;
  clean.frameAfterDestroy = 70;
  clean.joinedLive = true;
  clean.recorded = true;
  EXPECT_TRUE(VEXA_ReplayProbe::JudgeMidReplayJoin(clean).pass);

  // The frame numbers are left at their default of -1, which the text prints as they are. Three
  // equal readings are not an advance, so that clause reads False.
  VEXA_ReplayProbe::T12JoinRun refused;
  refused.result = Result::BufferTooShort;
  refused.participantSlotted = true;
  const auto refusedVerdict = VEXA_ReplayProbe::JudgeMidReplayJoin(refused);
  EXPECT_FALSE(refusedVerdict.pass);
  EXPECT_TRUE(Has(refusedVerdict.detail, "replay frames: at join -1, 0.6 s later -1, 0.6 s after destroying a "
                                         "participant -1 (must keep advancing)=False"))
      << refusedVerdict.detail;

  // Only recorded is taken away and participantSlotted stays true, so the verdict must depend on
  // recorded itself and not just on the slot.
  VEXA_ReplayProbe::T12JoinRun unslotted = clean;
  unslotted.recorded = false;
  EXPECT_FALSE(VEXA_ReplayProbe::JudgeMidReplayJoin(unslotted).pass);

  VEXA_ReplayProbe::T12JoinRun logged = clean;
  // One logged error fails the gate although the playhead, the slot and the recording are all
  // good.
  logged.errors = 1;
  logged.firstLog = "Error: destroyed participant";
  const auto loggedVerdict = VEXA_ReplayProbe::JudgeMidReplayJoin(logged);
  EXPECT_FALSE(loggedVerdict.pass);
  EXPECT_TRUE(loggedVerdict.detail.ends_with(
      "errors logged=1 (first logged in the section: Error: destroyed participant)"))
      << loggedVerdict.detail;
}

TEST(ReplayProbeTask12Judge, NoDirectorFailsOnAnyLogAndSaysWhenThereIsNoPanel) {
  // panelFound is left unset: a scene with no panel still passes as long as the button counts as
  // hidden, and the text says in brackets that no panel was there.
  VEXA_ReplayProbe::T12NoDirectorRun clean;
  clean.currentNull = true;
  clean.buttonHidden = true;
  clean.facade = Result::NoDirector;
  // Exactly one warning is wanted from the start. The table below shows that none fails too, while
  // one warning from the stop or from driving is already a fault.
  clean.startWarnings = 1;
  clean.currentAgain = true;
  const auto verdict = VEXA_ReplayProbe::JudgeNoDirector(clean);
  EXPECT_TRUE(verdict.pass) << verdict.detail;
  EXPECT_TRUE(Has(verdict.detail, " | settings Replay button hidden=True (no VEXA_UI_ReplayPanel in the scene) | "))
      << verdict.detail;

  struct Case {
    const char* label;
    void (*fault)(VEXA_ReplayProbe::T12NoDirectorRun&);
  };
  const Case faults[] = {
      {"a stop that warns", [](VEXA_ReplayProbe::T12NoDirectorRun& r) { r.stopWarnings = 1; }},
      {"a warning while driving", [](VEXA_ReplayProbe::T12NoDirectorRun& r) { r.driveWarnings = 1; }},
      {"a start without its warning", [](VEXA_ReplayProbe::T12NoDirectorRun& r) { r.startWarnings = 0; }},
      {"the button shown", [](VEXA_ReplayProbe::T12NoDirectorRun& r) {
         // Both fields change together, because a visible button presumes a panel that holds it.
         r.panelFound = true;
         r.buttonHidden = false;
       }},
      {"the director not current again", [](VEXA_ReplayProbe::T12NoDirectorRun& r) { r.currentAgain = false; }},
  };
  for (const Case& c : faults) {
    VEXA_ReplayProbe::T12NoDirectorRun run = clean;
    c.fault(run);
    EXPECT_FALSE(VEXA_ReplayProbe::JudgeNoDirector(run).pass) << c.label;
  }
}

VEXA_ReplayProbe::T12SnapshotRun CleanSnapshots() {
  VEXA_ReplayProbe::T12SnapshotRun run;
  run.provoked = true;
  run.otherName = "Sedan";
  // 38.25 is exact in binary, so it is a true tie between 38.2 and 38.3. The expected text says
  // 38.3, which pins rounding the half upwards; rounding half to even would print 38.2.
  run.hitKmh = 38.25f;
  run.eventsA = 3;
  run.eventsB = 2;
  run.idA = 4;
  run.idB = 5;
  run.objectA = run.objectB = run.objectsDiffer = true;
  run.next = Result::Started;
  // The zones after the seek equal the zones before the impact, which is what a correct restore
  // looks like for either car.
  run.preA = run.seekA = {100.0f, 100.0f, 100.0f, 100.0f};
  // One zone is 90 here and 100 on the probe car. Were the two lists equal, a restore from the
  // wrong car's snapshot could not be told from a right one.
  run.preB = run.seekB = {100.0f, 90.0f, 100.0f, 100.0f};
  run.seeked = true;
  run.exitRestores = true;
  return run;
}

TEST(ReplayProbeTask12Judge, SnapshotsMustBelongToOneCarEach) {
  const auto clean = VEXA_ReplayProbe::JudgeSnapshotPerCar(CleanSnapshots());
  EXPECT_TRUE(clean.pass) << clean.detail;
  EXPECT_TRUE(clean.detail.starts_with("provoked (rammed a parked Sedan at 38.3 km/h) | probe car: 3 damaging "
                                       "event(s), snapshot id 4, within 25 frames all share it=True"))
      << clean.detail;

  // Both marks of a shared snapshot are set: id 4 on both cars and objectsDiffer false. The event
  // counts and zones stay good, so only the sharing can fail the run.
  VEXA_ReplayProbe::T12SnapshotRun shared = CleanSnapshots();
  shared.idB = shared.idA;
  shared.objectsDiffer = false;
  const auto sharedVerdict = VEXA_ReplayProbe::JudgeSnapshotPerCar(shared);
  EXPECT_FALSE(sharedVerdict.pass);
  EXPECT_TRUE(Has(sharedVerdict.detail, "same id across the two cars=True (must be false), distinct snapshot "
                                        "objects=False"))
      << sharedVerdict.detail;

  VEXA_ReplayProbe::T12SnapshotRun single = CleanSnapshots();
  // With one event there is no second one to share a snapshot with. The gate passes but says that
  // the sharing was not exercised.
  single.eventsA = 1;
  const auto singleVerdict = VEXA_ReplayProbe::JudgeSnapshotPerCar(single);
  EXPECT_TRUE(singleVerdict.pass);
  EXPECT_TRUE(Has(singleVerdict.detail, "snapshot id 4 (sharing not exercised: one event) | rammed car"))
      << singleVerdict.detail;

  VEXA_ReplayProbe::T12SnapshotRun wrongZones = CleanSnapshots();
  // The rammed car's second zone now reads 100 where its own pre-impact value is 90.
  wrongZones.seekB = wrongZones.preA;  // restored from the other car's snapshot
  EXPECT_FALSE(VEXA_ReplayProbe::JudgeSnapshotPerCar(wrongZones).pass);

  VEXA_ReplayProbe::T12SnapshotRun refused = CleanSnapshots();
  // The zone lists still hold the clean numbers, but with seeked false the text must print n/a for
  // them, so leftover values are not reported as a measurement.
  refused.next = Result::BufferTooShort;
  refused.seeked = false;
  const auto refusedVerdict = VEXA_ReplayProbe::JudgeSnapshotPerCar(refused);
  EXPECT_FALSE(refusedVerdict.pass);
  EXPECT_TRUE(Has(refusedVerdict.detail, "probe car zones n/a vs its pre-impact [100.000,100.000,100.000,100.000]"))
      << refusedVerdict.detail;
}

// A ram counts as provoked only if both cars have events and both lost zone health, here 100 down
// to 80 in the first zone. Without damage on both sides the snapshot gate would have nothing to
// compare.
TEST(ReplayProbeTask12Judge, ARamThatDamagesOnlyOneCarIsNotProvoked) {
  const std::vector<float> whole = {100.0f, 100.0f, 100.0f, 100.0f}, dented = {80.0f, 100.0f, 100.0f, 100.0f};
  struct Case {
    const char* label;
    bool bothHit;
    // These are references, so the rows point at whole and dented above. Both vectors are locals
    // of this test and outlive the table.
    const std::vector<float>& liveA;
    const std::vector<float>& liveB;
    bool provoked;
  };
  const Case cases[] = {
      {"both cars dented", true, dented, dented, true},
      {"only the probe car dented", true, dented, whole, false},
      {"only the rammed car dented", true, whole, dented, false},
      {"events of one car only", false, dented, dented, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VEXA_ReplayProbe::RamProvoked(c.bothHit, whole, c.liveA, whole, c.liveB), c.provoked) << c.label;
}

TEST(ReplayProbeTask12Judge, RollbackMustGiveEverythingBackAndLetTheNextStartRun) {
  VEXA_ReplayProbe::T12RollbackRun clean;
  clean.injected = true;
  clean.failed = Result::Failed;
  // Longer than the report allows. The expected text closes its quote straight after 140
  // characters, so a longer cut or an added ellipsis would both fail.
  clean.message = std::string(200, 'm');
  clean.worldBack = clean.dentsBack = clean.recordingIdle = true;
  clean.next = Result::Started;
  const auto verdict = VEXA_ReplayProbe::JudgeRollback(clean);
  EXPECT_TRUE(verdict.pass) << verdict.detail;
  EXPECT_TRUE(Has(verdict.detail, "message='" + std::string(140, 'm') + "' | ")) << verdict.detail;

  // This run and the two after it are copies of the clean one with one thing broken each: the
  // world state, the recording state, and the next start.
  VEXA_ReplayProbe::T12RollbackRun frozen = clean;
  frozen.worldBack = false;
  frozen.diff = " timeScale 1->0";
  const auto frozenVerdict = VEXA_ReplayProbe::JudgeRollback(frozen);
  EXPECT_FALSE(frozenVerdict.pass);
  EXPECT_TRUE(Has(frozenVerdict.detail, "world back exactly=False [ timeScale 1->0]")) << frozenVerdict.detail;

  VEXA_ReplayProbe::T12RollbackRun replaying = clean;
  replaying.recordingIdle = false;
  const auto replayingVerdict = VEXA_ReplayProbe::JudgeRollback(replaying);
  EXPECT_FALSE(replayingVerdict.pass);
  EXPECT_TRUE(Has(replayingVerdict.detail, "director Recording and not active=False")) << replayingVerdict.detail;

  VEXA_ReplayProbe::T12RollbackRun poisoned = clean;
  // A failed start that leaves the director believing it is active shows up only here, at the next
  // attempt, since every other field is still clean.
  poisoned.next = Result::AlreadyActive;
  EXPECT_FALSE(VEXA_ReplayProbe::JudgeRollback(poisoned).pass);
}

// Figures are bytes per frame, and baselineMin, 200, is the floor taken off the others. The quiet
// pieces sit 100 B above it and still pass, so a small excess is tolerated.
VEXA_ReplayProbe::T12AllocRun QuietPlaying() {
  VEXA_ReplayProbe::T12AllocRun run;
  run.windowFrames = 450;
  run.stepsPerFrame = 225;
  run.baselineMin = 200;
  // 64,000 B above the floor: the control shows that the counter sees allocations. A run whose
  // figures are all at their defaults is reported as instrumentAlive=False instead of passing as
  // quiet.
  run.controlBest = 200 + 2000 * 32;
  run.stepBest = run.holdBest = run.directorEntryBest = 300;
  // The judge turns this into a cost per entry over 100 entries: (5000 - 200) / 100 = 48.0 B. By
  // the same sum the director's 300 gives 1.0 B.
  run.cameraEntryBest = 200 + 100 * 48;  // 48 B per player-camera entry
  // The cut frame totals 444 B. Taking off the floor and three camera entries leaves 444 - 200 -
  // 144 = 100 B, the residual the cut verdict is judged on.
  run.cutBest = 200 + 3 * 48 + 100;      // three entries and a 100 B residual
  run.cuts = 4;
  run.cutBestVexaEntries = 3;
  run.cutBestDirectorEntries = 1;
  run.autoCutMinSeconds = 3.0f;
  run.autoCutMaxSeconds = 7.0f;
  return run;
}

TEST(ReplayProbeTask12Judge, PlayingAllocationBlamesThePieceThatAllocates) {
  // One run gives two verdicts, playing and cut, and a text with the costs per shot entry. The
  // spoiled runs below check which verdict fails, so a fault is blamed on the right piece.
  const auto quiet = VEXA_ReplayProbe::JudgePlayingAlloc(QuietPlaying());
  EXPECT_TRUE(quiet.playing.pass) << quiet.playing.detail;
  EXPECT_TRUE(quiet.cut.pass) << quiet.cut.detail;
  EXPECT_TRUE(quiet.shotEntry.starts_with("director shots (Orbit/TV, REPLAY mode): 1.0 B per entry; VEXA_Camera "
                                          "modes (Chase/Top, VEXA_Camera.SetTarget): 48.0 B per entry (floor 200 B"))
      << quiet.shotEntry;
  EXPECT_TRUE(Has(quiet.cut.detail, "residual of the cut frame after the VEXA_Camera entries (ShotClearFor + cut "
                                    "bookkeeping)=100 B (zero=True)"))
      << quiet.cut.detail;

  // Steps that allocate a few bytes each: over the tolerance, and only the step piece fails.
  VEXA_ReplayProbe::T12AllocRun allocating = QuietPlaying();
  // 2400 B over the floor, against 100 B in the quiet run.
  allocating.stepBest = allocating.baselineMin + 300 * 8;
  const auto stepVerdict = VEXA_ReplayProbe::JudgePlayingAlloc(allocating);
  EXPECT_FALSE(stepVerdict.playing.pass);
  EXPECT_TRUE(Has(stepVerdict.playing.detail, "over floor, zero=False) | Auto hold")) << stepVerdict.playing.detail;
  EXPECT_TRUE(stepVerdict.cut.pass);

  VEXA_ReplayProbe::T12AllocRun uncut = QuietPlaying();
  // With no cut there is nothing to judge, and that must fail the cut verdict instead of passing
  // it, while playing is unaffected.
  uncut.cuts = 0;
  const auto uncutVerdict = VEXA_ReplayProbe::JudgePlayingAlloc(uncut);
  EXPECT_TRUE(uncutVerdict.playing.pass);
  EXPECT_FALSE(uncutVerdict.cut.pass);

  VEXA_ReplayProbe::T12AllocRun dead;  // a counter that reads 0 in every frame
  dead.cuts = 4;
  const auto deadVerdict = VEXA_ReplayProbe::JudgePlayingAlloc(dead);
  EXPECT_FALSE(deadVerdict.playing.pass);
  EXPECT_FALSE(deadVerdict.cut.pass);
  EXPECT_TRUE(Has(deadVerdict.playing.detail, "(instrumentAlive=False)")) << deadVerdict.playing.detail;

  VEXA_ReplayProbe::T12AllocRun impact = QuietPlaying();
  // An impact in the window spoils both verdicts even though every byte figure is still quiet.
  impact.impacts = 1;
  const auto impactVerdict = VEXA_ReplayProbe::JudgePlayingAlloc(impact);
  EXPECT_FALSE(impactVerdict.playing.pass);
  EXPECT_FALSE(impactVerdict.cut.pass);
}

// The rule is half the window in whole numbers, held between 50 and 300. A window of 99 gives 49
// and is raised to 50, 451 gives 225, 601 gives 300 by division alone, and 602 is the first shown
// to be cut back from 301.
TEST(ReplayProbeTask12Judge, StepsPerAmplifiedFrameFollowTheWindow) {
  const std::pair<std::int64_t, int> cases[] = {{0, 50}, {99, 50}, {100, 50}, {451, 225}, {601, 300}, {602, 300},
                                                {5000, 300}};
  for (const auto& [window, steps] : cases)
    EXPECT_EQ(VEXA_ReplayProbe::PlayingAllocStepsPerFrame(window), steps) << window;
}

TEST_F(ReplayProbeTest, TheSectionErrorCheckLeavesOutTheInjectedFailureAndNamesTheFirstError) {
  VEXA_ReplayProbe* probe = AddProbe();
  // Hooking twice must act as once: with two subscriptions the single real error below would be
  // counted as two.
  probe->HookT12Log();
  probe->HookT12Log();  // one subscription only
  // The marker makes this an expected error. It comes first on purpose, so the check must skip it
  // both in the count and when it names the first error.
  platform::Debug::LogError(std::string(VEXA_ReplayProbe::T12_INJECTED_MARKER) + " (OnVEXARepaired listener)");
  platform::Debug::LogError("participant gone");
  platform::Debug::LogWarning("a warning");
  // Files its result from what has been logged so far, then the hook is dropped. The error logged
  // after that must not reach the counter, which is read again at the end of the test.
  probe->CheckT12Errors();
  probe->UnhookT12Log();
  platform::Debug::LogError("after the section");
  // An assertion that stops the test, because the next line indexes the list.
  ASSERT_EQ(probe->results.size(), 1u);
  const auto& check = probe->results[0];
  EXPECT_EQ(check.name, "replay-t12-no-console-errors");
  EXPECT_FALSE(check.pass);
  EXPECT_TRUE(check.detail.ends_with("excluded): 1 (warnings 1) first: Error: participant gone")) << check.detail;
  EXPECT_EQ(probe->t12Errors, 1);
}


TEST_F(ReplayProbeTest, TheStandAloneSectionReportsItsChecksInOrderAndLeavesNothingBehind) {
  Player();
  platform::GameObject* holder = platform::GameObject::Create("Scene Director");
  VEXA_ReplayDirector* sceneDirector = holder->AddComponent<VEXA_ReplayDirector>();
  // The car and listener counts are taken before the probe exists, so the comparison at the end
  // covers everything the section adds.
  const std::size_t cars = platform::FindObjectsOfType<QuorvaneGames::VEXA_CarController>(true).size();
  const int repairedListeners = QuorvaneGames::VEXA_Events::OnVEXARepaired.Count();
  VEXA_ReplayProbe* probe = AddProbe();
  // Only starts the section. Its work goes on across frames, so the loop below has to drive the
  // runtime until the probe reports that it has finished.
  probe->RunTask12();
  int frames = 0;
  // The limit turns a section that hangs into a failed assertion, which prints the number of
  // frames reached.
  for (; frames < 60000 && !probe->Finished(); ++frames) rt().Frame();
  ASSERT_TRUE(probe->Finished()) << frames;
  rt().Frame();  // destroyed objects are gone at the end of a frame

  std::vector<std::string> names;
  for (const auto& r : probe->results) names.push_back(r.name);
  // Comparing whole lists catches a missing, doubled or misplaced check as well as a wrong name.
  // The error check comes last so that it covers the sections before it.
  EXPECT_EQ(names, (std::vector<std::string>{"replay-no-skidmarks-during-replay", "replay-refusals",
                                             "replay-lifecycle-restores", "replay-parking-and-teleport",
                                             "replay-prop-posing", "replay-playing-alloc-free",
                                             "replay-playing-cut-alloc-free", "replay-mid-replay-join",
                                             "replay-snapshot-per-car", "replay-start-rollback",
                                             "replay-prop-purge-after-repair", "replay-no-director",
                                             "replay-t12-no-console-errors"}));
  ASSERT_EQ(probe->metrics.size(), 1u);
  EXPECT_EQ(probe->metrics[0].name, "playingAlloc.shotEntry");
  EXPECT_TRUE(probe->metrics[0].value.starts_with("director shots (Orbit/TV, REPLAY mode): ")) << probe->metrics[0].value;

  EXPECT_TRUE(probe->t12Spawned.empty());
  // The objects are looked up by name, as the list of spawned objects being empty doesn't prove
  // that they were destroyed.
  for (const char* name : {"VEXA_ReplayProbe_T12Cube", "VEXA_ReplayProbe_T12Pillar",
                           "VEXA_ReplayProbe_T12ScratchDirector", "VEXA_ReplayProbe_LegacyRecorder",
                           "VEXA_ReplayProbe_T12PhotoMode"})
    EXPECT_EQ(platform::GameObject::Find(name), nullptr) << name;
  EXPECT_EQ(platform::FindObjectsOfType<QuorvaneGames::VEXA_CarController>(true).size(), cars);
  // The section uses a scratch director and also runs with no director at all, so the scene's own
  // one must be current again, and enabled, not merely still exist.
  EXPECT_EQ(VEXA_ReplayDirector::Current(), sceneDirector);
  EXPECT_TRUE(sceneDirector->isActiveAndEnabled());
  // A listener left behind by the rollback check would go on being called on later repairs.
  EXPECT_EQ(QuorvaneGames::VEXA_Events::OnVEXARepaired.Count(), repairedListeners);
  EXPECT_EQ(probe->t12ThrowingHandler, nullptr);
  EXPECT_FALSE(probe->t12LogHooked);
}


// Here the car brings its own recorder, so the refusal gate has to borrow it instead of adding
// one, and must hand it back as it was.
TEST_F(ReplayProbeTest, ACarsOwnLegacyRecorderServesTheRefusalAndKeepsItsMode) {
  QuorvaneGames::VEXA_CarController* car = Player();
  QuorvaneGames::VEXA_OtherAddons* addons = car->OtherAddonsManager().get();
  ASSERT_NE(addons, nullptr);
  platform::GameObject* holder = platform::GameObject::Create("Own Recorder");
  holder->transform().SetParent(&addons->transform(), false);
  // Held as a Ref and not a raw pointer, so the test can ask afterwards whether the recorder still
  // exists.
  const platform::Ref<QuorvaneGames::VEXA_Recorder> own = holder->AddComponent<QuorvaneGames::VEXA_Recorder>();
  addons->SetRecorder(own);
  platform::GameObject::Create("Scene Director")->AddComponent<VEXA_ReplayDirector>();
  VEXA_ReplayProbe* probe = AddProbe();
  // The gate is run alone, without RunTask12, so the test itself supplies the car, the director
  // and the log hook.
  probe->car = car;
  probe->EnsureDirector();
  probe->HookT12Log();
  rt().RunFrames(10);
  // The gate also works across frames. A negative count is treated as a gate that did not finish,
  // and the results are not read then.
  ASSERT_GE(FramesUntilDone(*probe, probe->RunRefusalGates()), 0);
  probe->UnhookT12Log();
  ASSERT_EQ(probe->results.size(), 1u);
  const std::string& detail = probe->results[0].detail;
  EXPECT_TRUE(Has(detail, " | LegacyRecorderBusy: recorderAddedByProbe=False result=LegacyRecorderBusy ok=True"))
      << detail;
  ASSERT_TRUE(own);
  // The refusal needs the recorder to be busy, so its mode has to be put back to Neutral
  // afterwards.
  EXPECT_EQ(own->mode, QuorvaneGames::VEXA_Recorder::RecorderMode::Neutral);
  EXPECT_EQ(addons->Recorder().get(), own.get());
  // The probe keeps no reference to a recorder of its own, and the add-ons still point at the
  // car's.
  EXPECT_FALSE(probe->t12Recorder);
}

}  // namespace
