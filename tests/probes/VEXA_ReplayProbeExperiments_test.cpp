// The replay probe's experiment entry points and its fleet run: the
// steps-per-frame histogram, pacing samples, the set-up check of each
// experiment, the capture frame time and assist switches the pacing
// experiment changes and gives back (also when the probe is disabled), the
// stand-alone camera tools without a replay, and the fleet's members, its
// time-out and its restore.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/assets/VEXA_PrototypeContent.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "tests/probes/replay_probe_report_checks.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using platform::GameObject;
using platform::Time;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeTest;

// The experiments run on a probe in a simulated scene: a test starts an entry point, advances
// frames until it finishes or logs a line, then reads the probe's results, metrics and report
// files. The fixture holds the helpers for that waiting and reading. Capture frame time and time
// scale are global, so its destructor resets both for the next test, also when an assertion ended
// this one early. The fleet fixture builds on it with two registries of one car each.
class ReplayProbeExperimentsTest : public ReplayProbeTest {
 protected:
  ~ReplayProbeExperimentsTest() override {
    Time::SetCaptureDeltaTime(0.0f);
    Time::SetTimeScale(1.0f);
  }
  // Frames until the log holds `fragment` (at most `limit`).
  int FramesUntilLogged(const platform_test::LogCapture& log, std::string_view fragment, int limit) {
    // The log is looked at before the first frame and once more after the last. A line already
    // there gives 0, one arriving in the final frame still counts, and -1 means it never came.
    int frames = 0;
    while (!log.Contains(fragment) && frames < limit) {
      rt().Frame();
      ++frames;
    }
    return log.Contains(fragment) ? frames : -1;
  }
  // Keeps the order of recording, so a comparison with a list checks the order as well as the
  // names.
  static std::vector<std::string> MetricNames(const VEXA_ReplayProbe& probe) {
    std::vector<std::string> names;
    for (const auto& m : probe.metrics) names.push_back(m.name);
    return names;
  }
  // Picks reports by the label at the end of their file name, as in "_Sedan.json", which leaves
  // the varying front part out of the test.
  static std::vector<std::filesystem::path> ReportsEndingIn(std::string_view tail) {
    std::vector<std::filesystem::path> out;
    for (const auto& path : Reports())
      if (path.filename().string().ends_with(tail)) out.push_back(path);
    return out;
  }
};

TEST_F(ReplayProbeExperimentsTest, StepsPerFrameCountsRunsOfStepsInOneRenderedFrame) {
  struct Case {
    const char* name;
    // One entry per simulation step: the number of the rendered frame it ran in. Steps in a row
    // with the same number form one run.
    std::vector<int> frameOf;
    std::vector<bool> valid;
    std::string text;
  };
  // In the third case steps 0 and 2 share frame 7, but the invalid step between them ends the run,
  // so two runs of one are counted and not one of two. Six steps in a frame land in the open-ended
  // last group.
  const Case cases[] = {
      {"one step per frame", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, std::vector<bool>(10, true),
       "rendered frames with 1 step=10, 2=0, 3=0, 4=0, 5+=0"},
      {"six steps in one frame", {4, 4, 4, 4, 4, 4}, std::vector<bool>(6, true),
       "rendered frames with 1 step=0, 2=0, 3=0, 4=0, 5+=1"},
      {"an invalid step splits a frame", {7, 7, 7}, {true, false, true},
       "rendered frames with 1 step=2, 2=0, 3=0, 4=0, 5+=0"},
      {"invalid steps alone", {7, 7}, {false, false}, "rendered frames with 1 step=0, 2=0, 3=0, 4=0, 5+=0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VEXA_ReplayProbe::StepsPerFrame(c.frameOf, c.valid, static_cast<int>(c.valid.size())), c.text)
        << c.name;
}

TEST_F(ReplayProbeExperimentsTest, PacingSamplesCountAssistStepsOnlyInASampledRun) {
  VEXA_ReplayProbe* probe = AddProbe();
  VEXA_CarController* vehicle = Player();
  rt().RunFrames(30);  // the car settles on its wheels
  probe->car = vehicle;
  const auto& wheels = vehicle->AllWheelColliders();
  // Copied into the probe's own list, so clearing an entry below leaves the car's wheels alone.
  probe->probeWheels.assign(wheels.begin(), wheels.end());
  probe->probeWheels[1] = nullptr;  // a wheel that is gone
  QuorvaneGames::VEXA_Stability* stability = vehicle->Stability().get();
  ASSERT_NE(stability, nullptr);
  // Set by hand because no pacing run has been started that would look it up.
  probe->pacingStability = stability;
  // Two steps of eight wheel slots each. The -1 filling is a value no sample is expected to have,
  // so written and untouched entries can be told apart.
  std::vector<float> raw(16, -1.0f), filtered(16, -1.0f);
  std::vector<bool> audible(2, true), valid(2, false);
  std::vector<int> frameOf(2, -1);
  // Two switches on and one off, so that the counters show which assist each step was counted for.
  stability->ESPEngaged = true;
  stability->ABSEngaged = true;
  stability->TCSEngaged = false;

  // A negative run number means that the steps are not part of a sampled run. The wheel values are
  // still written, but the assist counters must stay at zero.
  probe->pacingRun = -1;
  probe->SamplePacing(raw, filtered, audible, frameOf, valid, 0, 4);
  EXPECT_TRUE(valid[0]);
  EXPECT_EQ(frameOf[0], static_cast<int>(Time::renderedFrameCount()));
  EXPECT_FALSE(audible[0]);  // the car has no skid source playing
  // The missing wheel is written as 0 and does not keep its -1, so later sums over the step see no
  // stray value.
  EXPECT_EQ(raw[1], 0.0f);
  EXPECT_EQ(filtered[1], 0.0f);
  EXPECT_GE(raw[0], 0.0f);
  EXPECT_EQ(raw[4], -1.0f);  // only wheelCount wheels are written
  for (const int n : probe->pacingEngaged) EXPECT_EQ(n, 0);

  probe->pacingRun = 1;
  probe->SamplePacing(raw, filtered, audible, frameOf, valid, 1, 4);
  // Each run has three counters in a row, so run 1 uses indices 3 to 5. TCS was off and stays at 0
  // in the middle one; the other two were engaged for this single step.
  EXPECT_EQ(probe->pacingEngaged[3], 1);
  EXPECT_EQ(probe->pacingEngaged[4], 0);
  EXPECT_EQ(probe->pacingEngaged[5], 1);
}

TEST_F(ReplayProbeExperimentsTest, WithoutAPlayerCarEachExperimentFailsItsSetupAndReports) {
  struct Case {
    const char* name;
    void (*start)(VEXA_ReplayProbe&);
  };
  // Lambdas without captures let entry points with different parameters go through one loop.
  const Case cases[] = {
      {"rewind", [](VEXA_ReplayProbe& p) { p.RunRewindExperiment(); }},
      {"eviction floor", [](VEXA_ReplayProbe& p) { p.RunEvictionFloorExperiment(); }},
      {"pacing", [](VEXA_ReplayProbe& p) { p.RunSkidPacingExperiment(true); }},
      {"pacing, assists off", [](VEXA_ReplayProbe& p) { p.RunSkidPacingExperimentAssistsOff(false); }},
  };
  std::size_t reports = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new probe for each case, so that the finished state and the single result are its own.
    VEXA_ReplayProbe* probe = AddProbe();
    probe->reportLabel = "case" + std::to_string(reports);  // one file each within the same second
    c.start(*probe);
    // No frame runs between the start and this line: a failed set-up has to finish within the
    // call.
    ASSERT_TRUE(probe->Finished());
    ASSERT_EQ(probe->results.size(), 1u);
    EXPECT_EQ(probe->results[0].name, "experiment-setup");
    EXPECT_FALSE(probe->results[0].pass);
    // The count rises by exactly one per case, so both a missing and a doubled report are noticed.
    EXPECT_EQ(Reports().size(), ++reports);
  }
  // The skid-shot comparison keeps what was there, records nothing and writes no report.
  VEXA_ReplayProbe* probe = AddProbe();
  // An entry from before shows that the comparison does not clear the results, as it is still the
  // only one afterwards.
  probe->results.push_back({"earlier", true, "", "", true});
  probe->RunSkidShotComparison();
  EXPECT_FALSE(probe->Finished());
  EXPECT_FALSE(probe->RunActive());
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_EQ(probe->results[0].name, "earlier");
  EXPECT_EQ(Reports().size(), reports);
}

TEST_F(ReplayProbeExperimentsTest, TheEvictionFloorExperimentNeedsADamageComponent) {
  vehicle_test::TestVehicleOptions plain;
  // The car is complete but for the damage component, and it is registered as the player. The
  // set-up can then fail only for the reason this test is about.
  plain.damage = false;
  vehicle_test::RegisterTestVehicle("ExperimentsNoDamage", plain);
  VEXA_CarController* vehicle = vehicle_test::SpawnTestVehicle("ExperimentsNoDamage", {0.0f, 0.6f, 0.0f});
  QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(vehicle);
  rt().Frame();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunEvictionFloorExperiment();
  ASSERT_TRUE(probe->Finished());
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_EQ(probe->results[0].name, "experiment-setup");
  EXPECT_FALSE(probe->results[0].pass);
  // A missing player car fails under the same check name, so the detail has to name the component
  // to tell the two apart.
  EXPECT_NE(probe->results[0].detail.find("VEXA_Damage"), std::string::npos) << probe->results[0].detail;
}

TEST_F(ReplayProbeExperimentsTest, FixedPacingHoldsTheCaptureFrameTimeForTheRunAndGivesItBack) {
  VEXA_CarController* vehicle = Player();
  // Starting from 0 makes the value after the run meaningful: it differs from the one held during
  // the run.
  Time::SetCaptureDeltaTime(0.0f);
  // To the end of the run.
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunSkidPacingExperiment(true);
  rt().RunFrames(10);
  // With a rendered frame exactly as long as a fixed step, each frame carries one step. The
  // histogram below depends on it.
  EXPECT_EQ(Time::captureDeltaTime(), Time::fixedDeltaTime());
  ASSERT_NE(FramesUntilFinished(*probe), -1);
  EXPECT_EQ(Time::captureDeltaTime(), 0.0f);
  EXPECT_EQ(probe->pacingStability.get(), nullptr);
  // The live drive and both replays, in the report's order.
  EXPECT_TRUE(probe->results.empty()) << probe->results[0].name << ": " << probe->results[0].detail;
  // The later assertions read metrics by position (0 set-up, 1 live histogram, 6 phases, 7
  // assists), so a metric added or moved has to be followed there.
  const std::vector<std::string> expected = {"pacing.setup",
                                             "pacing.stepsPerRenderedFrame.live",
                                             "pacing.stepsPerRenderedFrame.replay#1",
                                             "pacing.stepsPerRenderedFrame.replay#2",
                                             "pacing.liveVsreplay#1",
                                             "pacing.liveVsreplay#2",
                                             "pacing.extraByPhase.replay#1",
                                             "pacing.assistSteps",
                                             "pacing.replay1VsReplay2"};
  // An assertion that ends the test, because the lines after it index into the list.
  ASSERT_EQ(MetricNames(*probe), expected);
  EXPECT_TRUE(probe->metrics[0].value.starts_with("fixedPacing=True ")) << probe->metrics[0].value;
  // Fixed pacing: each sampled live step had a rendered frame of its own.
  EXPECT_TRUE(probe->metrics[1].value.ends_with(", 2=0, 3=0, 4=0, 5+=0")) << probe->metrics[1].value;
  EXPECT_TRUE(probe->metrics[6].value.ends_with(" (no impact in this drive)")) << probe->metrics[6].value;
  EXPECT_TRUE(probe->metrics[7].value.starts_with("assistsOff=False | ")) << probe->metrics[7].value;
  // Disabled in the middle of the run.
  VEXA_ReplayProbe* second = AddProbe();
  second->RunSkidPacingExperiment(true);
  rt().RunFrames(10);
  EXPECT_EQ(Time::captureDeltaTime(), Time::fixedDeltaTime());
  // The frame time is checked with no frame in between: it must be given back within the disabling
  // call. The run was cut short, so the probe does not count as finished.
  second->SetEnabled(false);
  EXPECT_EQ(Time::captureDeltaTime(), 0.0f);
  EXPECT_FALSE(second->Finished());

  // Assists off without fixed pacing: the switches are off for the run,
  // back afterwards, and the capture frame time is never touched.
  QuorvaneGames::VEXA_Stability* stability = vehicle->Stability().get();
  ASSERT_NE(stability, nullptr);
  // Mixed values on purpose. Switching everything back on after the run would leave TCS true and
  // fail, where three equal values would hide it.
  stability->ESP = true;
  stability->TCS = false;
  stability->ABS = true;
  rt().Frame();  // the director the second run provided is gone
  VEXA_ReplayProbe* third = AddProbe();
  third->RunSkidPacingExperimentAssistsOff(false);
  rt().RunFrames(10);
  // Ten frames into the run all three have to be off, including the two that were on.
  EXPECT_FALSE(stability->ESP || stability->TCS || stability->ABS);
  EXPECT_EQ(Time::captureDeltaTime(), 0.0f);
  ASSERT_NE(FramesUntilFinished(*third), -1);
  // Guards the indexed reads below and shows that this variant reports as many metrics as the
  // first.
  ASSERT_EQ(third->metrics.size(), expected.size());
  EXPECT_TRUE(third->metrics[0].value.starts_with("fixedPacing=False ")) << third->metrics[0].value;
  EXPECT_TRUE(third->metrics[7].value.starts_with("assistsOff=True | ")) << third->metrics[7].value;
  EXPECT_TRUE(stability->ESP);
  EXPECT_FALSE(stability->TCS);
  EXPECT_TRUE(stability->ABS);
  EXPECT_EQ(Time::captureDeltaTime(), 0.0f);
}

TEST_F(ReplayProbeExperimentsTest, TheCameraToolsWithoutAReplayOrACarSayWhyAndEndAtOnce) {
  platform_test::LogCapture log;
  VEXA_ReplayProbe* probe = AddProbe();
  probe->MeasureAutoVisibility();
  rt().Frame();
  // Counted and not merely searched for, so a reason logged on each frame would fail.
  EXPECT_EQ(log.Count(platform::LogKind::Log,
                      "VEXA_ReplayProbe: METRIC camera.autoVisibility = not measured (no running replay or no camera)"),
            1u);
  EXPECT_FALSE(probe->RunActive());
  probe->PrepareCameraShowcase();
  rt().Frame();
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: SHOWCASE FAILED - no player vehicle"));
  EXPECT_FALSE(probe->RunActive());
  // EndCameraShowcase gives back at once: here a hooked log handler.
  const std::size_t before = platform::Debug::subscriberCount();
  probe->HookT12Log();
  probe->EndCameraShowcase();
  EXPECT_EQ(platform::Debug::subscriberCount(), before);
  EXPECT_FALSE(probe->Finished());
}

TEST_F(ReplayProbeExperimentsTest, AutoVisibilityOverAReplayOfARecordedDriveLogsOneTimelineLine) {
  VEXA_CarController* car = Player();
  // The camera component sits on the parent and the rendering camera on a child. The scene manager
  // gets the rig by hand, as no spawn code sets it here.
  GameObject* rig = GameObject::Create("Player Camera");
  GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
  auto* camera = rig->AddComponent<QuorvaneGames::VEXA_Camera>();
  camera->SetTarget(car);
  QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerCamera = platform::Ref<QuorvaneGames::VEXA_Camera>(camera);
  auto* director = GameObject::Create("Scene Director")->AddComponent<QuorvaneGames::VEXA_ReplayDirector>();
  // The replay can only start once enough has been recorded, and the assertion prints the
  // director's message if it refuses.
  rt().RunFor(2.0);  // more than the shortest replay window
  ASSERT_EQ(director->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started) << director->LastStartMessage();
  // Created after the replay has started, so the log holds only what comes from the measurement
  // on.
  platform_test::LogCapture log;
  VEXA_ReplayProbe* probe = AddProbe();
  probe->MeasureAutoVisibility();
  // The frames == 0 part makes sure that at least one frame runs before an inactive probe is taken
  // to be done.
  for (int frames = 0; frames < 5000 && (probe->RunActive() || frames == 0); ++frames) rt().Frame();
  EXPECT_FALSE(probe->RunActive());
  constexpr std::string_view kLine = "VEXA_ReplayProbe: METRIC camera.autoVisibility = ";
  const std::vector<std::string> metricLines = replay_probe_test::LogLinesStartingWith(log, kLine);
  ASSERT_EQ(metricLines.size(), 1u);
  EXPECT_TRUE(metricLines[0].starts_with(std::string(kLine) + "timeline ")) << metricLines[0];
  // A timeline over no rendered frames would have the right form and say nothing, so that text is
  // ruled out.
  EXPECT_EQ(metricLines[0].find("rendered frames 0,"), std::string::npos) << metricLines[0];
  EXPECT_TRUE(probe->results.empty());
  EXPECT_FALSE(probe->Finished());  // no report
  // The test started this replay itself and ends it here, rather than leaving that to the probe.
  director->StopReplay();
}

// A fleet test scene: the demo registry holds "Sedan", the prototype registry "FleetProto".
class ReplayProbeFleetTest : public ReplayProbeExperimentsTest {
 protected:
  // Registers two cars of the same build under different names and empties both registries before
  // adding one to each. A fleet entry can then resolve only to a car this test knows.
  ReplayProbeFleetTest() {
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    options.particles = false;
    // Wheels that can come off, for the run's debris gate.
    const auto mechanical = [](GameObject& root) {
      // The true argument includes inactive children, so the setting also reaches a component that
      // is switched off in the template.
      if (auto* damage = root.GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true))
        damage->wheelDamageMode = QuorvaneGames::VEXA_Damage::WheelDamageMode::Mechanical;
    };
    vehicle_test::RegisterTestVehicle("Sedan", options, mechanical);
    vehicle_test::RegisterTestVehicle("FleetProto", options, mechanical);
    auto* demo = QuorvaneGames::VEXA_DemoVehicles::Instance();
    demo->vehicles.clear();
    demo->vehicles.emplace_back("Sedan");
    auto* prototypes = QuorvaneGames::VEXA_PrototypeContent::Instance();
    prototypes->vehicles.clear();
    prototypes->vehicles.emplace_back("FleetProto");
    MainCamera();  // for the run's photo-mode gate
  }
  // Counts live objects by the start of their name. Spawned cars carry "(Clone)" after the
  // template name, which the leftover checks rely on.
  static int ObjectsNamed(std::string_view prefix) {
    const std::vector<std::string> names = replay_probe_test::LiveSceneObjectNames();
    return static_cast<int>(
        std::count_if(names.begin(), names.end(), [&](const std::string& name) { return name.starts_with(prefix); }));
  }
};

TEST_F(ReplayProbeFleetTest, EachNamedVehicleRunsOnAFreshProbeAndTheStartingCarComesBack) {
  platform_test::LogCapture log;
  VEXA_CarController* starting = Player();
  PlayerCamera(starting);  // the full run's camera section judges the player camera
  VEXA_ReplayProbe* probe = AddProbe();
  // Three entries, the middle one blank. It is trimmed to an empty name and skipped with a warning
  // but keeps its place, so the last one is announced as 3/3. The word "prototype" picks from the
  // prototype registry, here FleetProto.
  probe->RunFleet("Sedan, ,prototype");
  ASSERT_NE(FramesUntilLogged(log, "VEXA_ReplayProbe: FLEET DONE", 200000), -1);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: FLEET 1/3 'Sedan' player=Sedan"));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "VEXA_ReplayProbe: FLEET no template ''"));
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: FLEET 3/3 'prototype' player=FleetProto"));
  // Reports are labelled with the entry as it was given, so the second file ends in "_prototype"
  // and not in the car's name.
  const auto sedan = ReportsEndingIn("_Sedan.json");
  const auto proto = ReportsEndingIn("_prototype.json");
  ASSERT_EQ(sedan.size(), 1u);
  ASSERT_EQ(proto.size(), 1u);
  EXPECT_EQ(Reports().size(), 2u);  // the probe RunFleet was called on writes none
  // Each member ran the whole of RunAll: its recording section first and
  // passing, its last section's check last and passing. (The report as a
  // whole cannot pass: its refusal check needs a multiplayer layer.)
  for (const auto& path : {sedan[0], proto[0]}) {
    const nlohmann::ordered_json report = ReadJson(path);
    replay_probe_test::ExpectRecordingSectionFirst(report);
    ASSERT_FALSE(report["checks"].empty());
    // The last check being present and passing shows that the run reached its final section and
    // did not stop somewhere before.
    EXPECT_EQ(report["checks"].back()["name"], "replay-window-floors-on-player-restart") << report.dump(1);
    EXPECT_EQ(report["checks"].back()["pass"], true) << report.dump(1);
  }
  EXPECT_FALSE(probe->Finished());
  // Destroyed objects leave the scene with the next frame, so the leftovers are counted after it.
  rt().Frame();
  EXPECT_EQ(ObjectsNamed("VEXA_ReplayProbe_Fleet_"), 0);
  EXPECT_EQ(ObjectsNamed("Sedan(Clone)"), 0);
  EXPECT_EQ(ObjectsNamed("FleetProto(Clone)"), 0);
  EXPECT_TRUE(starting->gameObject().activeSelf());
  // Being active again is not enough: the scene manager must also name the starting car as the
  // player.
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), starting);
}

platform::Coroutine FleetTestHang() {
  // Yields on each frame, so the runtime keeps going while the section itself never completes.
  for (;;) co_await platform::NextFrame{};
}

// A member whose run's one section waits for ever.
void FleetTestHangingMember(VEXA_ReplayProbe& member) {
  // Started under the same run name as a real member but with a single section, so the fleet waits
  // on it as it would on a full run.
  member.StartRun("RunAll", {{"FleetTestHang", [](VEXA_ReplayProbe&) { return FleetTestHang(); }}}, 0.0f);
}

TEST_F(ReplayProbeFleetTest, AMemberThatNeverFinishesIsAbandonedAfterItsTimeOut) {
  VEXA_CarController* starting = Player();
  // With the time scale at 0, scaled time stands still. The time-out can only expire if it is
  // measured in unscaled time.
  Time::SetTimeScale(0.0f);
  // Four frames a second make each frame 0.25 s long, so the long wait passes in few frames: 3600
  // of them are 900 s.
  platform::FrameRate::SetTargetFrameRate(4);
  VEXA_ReplayProbe* probe = AddProbe();
  bool done = false;
  // The wrapper sets done when the routine ends, which gives the loop below something to watch
  // while the hanging member never reports back.
  probe->StartCoroutine(
      replay_probe_test::ReplayProbeTestAwait(probe->RunFleetRoutine({"Sedan"}, FleetTestHangingMember), &done));
  int frames = 0;
  while (!done && frames < 5000) {
    rt().Frame();
    ++frames;
  }
  ASSERT_TRUE(done);
  // The lower bound shows that the member was given its whole time and not dropped early. The
  // loop's limit of 5000 frames, 1250 s, catches a time-out that never comes.
  EXPECT_GE(frames, 3600);
  const auto reports = ReportsEndingIn("_Sedan.json");
  // An abandoned member still writes its report, and the time-out has to appear in it as a failed
  // check.
  ASSERT_EQ(reports.size(), 1u);
  const auto json = ReadJson(reports[0]);
  bool timedOut = false;
  for (const auto& check : json["checks"])
    if (check["name"] == "fleet-timeout") {
      timedOut = true;
      EXPECT_EQ(check["pass"], false);
      EXPECT_EQ(check["whatFails"], "A section threw or hung.");
    }
  EXPECT_TRUE(timedOut) << json.dump(1);
  EXPECT_TRUE(starting->gameObject().activeSelf());
  // The base fixture resets the time scale but not the target frame rate, so this test sets it
  // back.
  platform::FrameRate::SetTargetFrameRate(-1);
}

TEST_F(ReplayProbeFleetTest, DisablingTheProbeMidFleetBringsTheStartingCarBackAndLeavesNoFleetObject) {
  VEXA_CarController* starting = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->StartCoroutine(probe->RunFleetRoutine({"Sedan"}, FleetTestHangingMember));
  platform_test::LogCapture log;
  // Past the settling, into the member's run.
  ASSERT_NE(FramesUntilLogged(log, "VEXA_ReplayProbe: FLEET 1/1 'Sedan'", 5000), -1);
  rt().RunFrames(10);
  platform::GameObject* host = probe->fleetHost.get();
  ASSERT_NE(host, nullptr);
  // A Ref copy, because disabling clears the probe's own. It turns false once the car is
  // destroyed, which a plain pointer could not show.
  const platform::Ref<VEXA_CarController> fleetCar = probe->fleetCar;
  ASSERT_TRUE(fleetCar);
  // The starting car is switched off while a fleet car is the player, so its return below is a
  // real change.
  EXPECT_FALSE(starting->gameObject().activeSelf());
  probe->SetEnabled(false);
  // Disabling only requests the destruction, so the object can still be asked here, before the
  // next frame. The probe's own references must already be empty.
  EXPECT_TRUE(host->IsDestroyRequested());
  EXPECT_FALSE(probe->fleetHost);
  EXPECT_FALSE(probe->fleetCar);
  rt().Frame();
  // One frame later the fleet car is really gone, and the starting car is active and the player
  // again although the fleet never reached its end.
  EXPECT_FALSE(fleetCar);
  EXPECT_TRUE(starting->gameObject().activeSelf());
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), starting);
}

}  // namespace
