// The replay probe's frame on the shared test vehicle: check recording with
// time-outs folded in, the report and its file name, the director it takes or
// provides (and gives back), the AI driver it switches off, the drivetrain
// line, the section rule, one run at a time, and the waits on the virtual
// clock (game-time deadline, stall and total time-out, the plain step wait,
// a disposed watchdog).

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;
using ReplayCheckResult = VEXA_ReplayProbe::CheckResult;


// Counts the destruction of the routine frame that holds it.
struct ReplayProbeTestGuard {
  // Not owned: the counter belongs to the test and must outlive the routine frame.
  int* count;
  ~ReplayProbeTestGuard() { ++*count; }
};

// A routine that waits one physics step at a time and never ends.
platform::Coroutine ReplayProbeTestEndlessSteps(int* steps, int* guards) {
  // Built when the body first runs, not when the routine is created. A routine disposed before its
  // first step therefore leaves the count at 0, while one disposed after it has started adds
  // exactly 1.
  const ReplayProbeTestGuard guard{guards};
  for (;;) {
    co_await platform::WaitForFixedUpdate{};
    ++*steps;
  }
}

// Awaits `inner`, then sets `done`.
platform::Coroutine ReplayProbeTestAwait(platform::Coroutine inner, bool* done) {
  // The inner routine is held in this routine's own frame, so stopping this one disposes of it
  // too. If it throws, done is never set.
  co_await std::move(inner);
  *done = true;
}

// Shared set-up for the probe tests: a ground to stand on, helpers for the player vehicle and the
// probe, a frame counter for routines, and access to the reports on disk.
class ReplayProbeTest : public platform_test::RuntimeTest {
 protected:
  ReplayProbeTest() {
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    // The box is 1 unit high and centred at -0.5, which puts its upper face at y = 0.
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
  }
  // The test vehicle as the scene's player; `extra` runs on the template.
  VEXA_CarController* Player(std::function<void(platform::GameObject&)> extra = {}) {
    // The template has to be registered before the spawn, which looks it up by the same name.
    vehicle_test::RegisterTestVehicle("ReplayProbeCar", {}, std::move(extra));
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("ReplayProbeCar", {0.0f, 0.6f, 0.0f});
    // The probe's set-up depends on a registered player; without one, a run records a failed
    // "setup" check and ends.
    QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(car);
    rt().Frame();
    return car;
  }
  VEXA_ReplayProbe* AddProbe() {
    return platform::GameObject::Create("Replay Probe Host")->AddComponent<VEXA_ReplayProbe>();
  }
  // Starts `routine` on the probe and counts the frames until it ends (at most `limit`).
  int FramesUntilDone(VEXA_ReplayProbe& probe, platform::Coroutine routine, int limit = 100000) {
    bool done = false;
    // The wrapper reports the end through done. A routine that never has to wait finishes inside
    // this call, and the result is then 0 frames.
    probe.StartCoroutine(ReplayProbeTestAwait(std::move(routine), &done));
    int frames = 0;
    while (!done && frames < limit) {
      rt().Frame();
      ++frames;
    }
    // -1 means the limit was reached, which keeps it apart from 0 for a routine that ended at
    // once. A routine that threw also ends here, since done stays false.
    return done ? frames : -1;
  }
  static nlohmann::ordered_json ReadJson(const std::filesystem::path& path) {
    const auto text = platform::Files::ReadAllText(path);
    EXPECT_TRUE(text.ok()) << path;
    // A failed read is already reported above. Parsing an empty object in its place avoids the
    // exception that empty text would raise.
    return nlohmann::ordered_json::parse(text.ok() ? text.value : std::string("{}"));
  }
  static std::filesystem::path Folder() {
    return platform::Application::persistentDataPath() / VEXA_ReplayProbe::ClassName;
  }
  static std::vector<std::filesystem::path> Reports() {
    std::vector<std::filesystem::path> out;
    // With an error code, a folder that does not exist yields an empty range instead of an
    // exception, so "no report written" simply comes back as an empty list.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) out.push_back(entry.path());
    return out;
  }
};

TEST_F(ReplayProbeTest, ChecksMetricsAndTimeoutsFoldIntoOneRecordPerName) {
  VEXA_ReplayProbe* probe = AddProbe();
  platform_test::LogCapture log;
  probe->RecordWaitTimeout("g", "the thing", 2.0f);
  probe->RecordWaitTimeout("g", "the thing", 9.0f);  // a gate times out once
  // Folds into the record the time-out made. The gate stays failed although this check passes, the
  // two details are joined by " | ", and whatFails comes from the check.
  probe->Check("g", true, "measured", "w");
  probe->RecordWaitTimeout("n", "the other thing", 2.0f);
  // After a time-out the gate counts as provoked and failed, whereas "quiet" below, which had
  // none, becomes a passing skip.
  probe->CheckNotProvoked("n", "not seen", "wn");
  probe->CheckNotProvoked("quiet", "nothing happened", "wq");
  probe->Check("ok", true, "fine", "wok");
  probe->AddMetric("m", "3 B");
  probe->AddMetric("a", "1 s");

  // Built from the first time-out of 2 s. The later one of 9 s must leave no trace in the record.
  const std::string timeout = "timed out waiting for the thing after 2.00 unscaled seconds; timeScale=1";
  struct Expected {
    const char* name;
    bool pass;
    bool provoked;
    std::string detail;
    const char* whatFails;
  };
  const Expected expected[] = {
      {"g", false, true, timeout + " | measured", "w"},
      {"n", false, true,
       "timed out waiting for the other thing after 2.00 unscaled seconds; timeScale=1 | not seen", "wn"},
      {"quiet", true, false, "nothing happened", "wq"},
      {"ok", true, true, "fine", "wok"},
  };
  // Four records for the seven calls that name a gate, in the order in which the names first
  // appeared.
  ASSERT_EQ(probe->results.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ReplayCheckResult& r = probe->results[i];
    EXPECT_EQ(r.name, expected[i].name);
    EXPECT_EQ(r.pass, expected[i].pass) << r.name;
    EXPECT_EQ(r.provoked, expected[i].provoked) << r.name;
    EXPECT_EQ(r.detail, expected[i].detail) << r.name;
    EXPECT_EQ(r.whatFails, expected[i].whatFails) << r.name;
  }
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: FAIL g \u2014 " + timeout + " | measured"));
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: SKIP (not provoked) quiet \u2014 nothing happened"));
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: METRIC m = 3 B"));
  EXPECT_EQ(log.Count(platform::LogKind::Log, "FAIL g"), 2u);  // the time-out, then the folded check

  // allPass: failed provoked checks fail it; skips and metrics never do.
  VEXA_ReplayProbe::ProbeReport report = probe->BuildReport();
  EXPECT_FALSE(report.allPass);
  ASSERT_EQ(report.metrics.size(), 2u);
  // Metrics keep the order in which they were added; "m" before "a" shows they are not sorted.
  EXPECT_EQ(report.metrics[0].name, "m");
  EXPECT_EQ(report.metrics[1].name, "a");
  // Drops "g" and "n", the two failures. What remains is a skip and a passed check, and that must
  // count as a full pass.
  probe->results.erase(probe->results.begin(), probe->results.begin() + 2);
  EXPECT_TRUE(probe->BuildReport().allPass);
}

TEST_F(ReplayProbeTest, ARunWithoutDirectorProvidesOneReportsItAndLeavesNone) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  platform_test::LogCapture log;
  // Filled from inside the section, because the provided director is gone again once the run has
  // finished.
  bool sawDirector = false;
  probe->StartRun("RunAll",
                  {{"RunLookAtDirector", [&](VEXA_ReplayProbe& p) -> platform::Coroutine {
                      sawDirector = VEXA_ReplayDirector::Current() == p.director.get() && p.director &&
                                    p.director->gameObject().name() == VEXA_ReplayProbe::ProvisionedDirectorName;
                      co_return;
                    }}},
                  0.0f);
  // One frame is enough: the section ends without waiting for anything.
  rt().Frame();
  EXPECT_TRUE(sawDirector);
  ASSERT_TRUE(probe->Finished());
  EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::ProvisionedDirectorName), nullptr);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log,
                           "VEXA_ReplayProbe: no VEXA_ReplayDirector in the scene \u2014 provisioned one for this run."));
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: vehicle '" + car->gameObject().name() +
                                                       "' drivetrain=" + VEXA_ReplayProbe::DescribeDrivetrain(car) +
                                                       " fixedDeltaTime=0.02"));
  // Exactly one report per run, so the first entry is the one this run wrote.
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  const nlohmann::ordered_json report = ReadJson(reports[0]);
  EXPECT_EQ(report["directorProvisionedByProbe"], true);
  EXPECT_EQ(report["vehicle"], car->gameObject().name());
  // The section records no check of its own, and a run in which nothing failed passes.
  EXPECT_EQ(report["allPass"], true);
}

TEST_F(ReplayProbeTest, ADirectorOfTheSceneOpensAtTheStartDuringTheRunAndGetsItsSettingBack) {
  Player();
  platform::GameObject* holder = platform::GameObject::Create("Scene Director");
  auto* sceneDirector = holder->AddComponent<VEXA_ReplayDirector>();
  // Set to the opposite of what the run needs, so that both the change and its undoing can be
  // seen.
  sceneDirector->openAtCurrentMoment = true;
  VEXA_ReplayProbe::BudgetOverrideMB = 3.0f;
  VEXA_ReplayProbe* probe = AddProbe();
  // Starts as true so that a section that never ran would fail the test too.
  bool openDuring = true;
  probe->StartRun("RunAll",
                  {{"RunReadOpen", [&](VEXA_ReplayProbe& p) -> platform::Coroutine {
                      openDuring = p.director->openAtCurrentMoment;
                      // Keeps the run going over several frames, so it does not begin and end
                      // within a single one.
                      co_await p.WaitUnscaled(0.1f);
                    }}},
                  0.0f);
  for (int i = 0; i < 20 && !probe->Finished(); ++i) rt().Frame();
  // The override is static and would carry over into later tests. It is reset before the
  // assertion, which would leave the function on failure and skip a reset placed after it.
  VEXA_ReplayProbe::BudgetOverrideMB = -1.0f;
  ASSERT_TRUE(probe->Finished());
  EXPECT_FALSE(openDuring);
  EXPECT_TRUE(sceneDirector->openAtCurrentMoment);
  EXPECT_EQ(sceneDirector->damageSnapshotBudgetMB, 3.0f);  // the override is not given back
  // One more frame before the look-up, so that a removal carried out late would show as well. The
  // probe may only remove a director it provided itself.
  rt().Frame();
  EXPECT_NE(platform::GameObject::Find("Scene Director"), nullptr);
  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ReadJson(reports[0])["directorProvisionedByProbe"], false);
}

TEST_F(ReplayProbeTest, TheAIDriverIsOffForTheRunAndOnAfterItAlsoWhenTheProbeIsDisabled) {
  // Both endings run in one test body on one runtime, so the end of the loop has to clear away the
  // files and objects of the first pass.
  for (const bool disableMidRun : {false, true}) {
    SCOPED_TRACE(disableMidRun ? "disabled mid-run" : "run to its end");
    VEXA_CarController* car = Player([](platform::GameObject& root) {
      // The driver sits on a child object, so the probe has to search below the vehicle's root to
      // find it.
      platform::GameObject::Create("Driver", &root.transform())->AddComponent<QuorvaneGames::VEXA_AI>();
    });
    auto* ai = car->GetComponentInChildren<QuorvaneGames::VEXA_AI>(true);
    ASSERT_NE(ai, nullptr);
    ASSERT_TRUE(ai->enabled());
    VEXA_ReplayProbe* probe = AddProbe();
    platform_test::LogCapture log;
    bool offDuring = false;
    probe->StartRun("RunAll",
                    {{"RunHoldOneSecond", [&](VEXA_ReplayProbe& p) -> platform::Coroutine {
                        offDuring = !ai->enabled();
                        co_await p.WaitUnscaled(1.0f);
                      }}},
                    0.0f);
    // Checked before any frame has passed: the driver is switched off within StartRun itself.
    EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: disabled VEXA_AI on '" +
                                                         car->gameObject().name() +
                                                         "' for the run (restored at the end)."));
    // Ten frames are about 0.17 s at 60 frames a second, well inside the section's wait of 1 s, so
    // the run is still active here.
    rt().RunFrames(10);
    EXPECT_TRUE(offDuring);
    EXPECT_FALSE(ai->enabled());
    if (disableMidRun) probe->SetEnabled(false);
    // Longer than the section's wait, so the undisturbed run reaches its end. The disabled one
    // must not finish even in that time.
    rt().RunFor(2.0);
    EXPECT_TRUE(ai->enabled());
    // Being disabled ends the run without finishing it: the driver is back on and no run is
    // active, but Finished stays false and no report is written.
    EXPECT_EQ(probe->Finished(), !disableMidRun);
    EXPECT_FALSE(probe->RunActive());
    EXPECT_EQ(Reports().size(), disableMidRun ? 0u : 1u);
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::ProvisionedDirectorName), nullptr);
    // The first pass writes a report; left in the folder, it would spoil the count of 0 expected
    // in the second.
    for (const auto& report : Reports()) std::filesystem::remove(report);
    platform::DestroyImmediate(&car->gameObject());
    platform::DestroyImmediate(&probe->gameObject());
  }
}

TEST_F(ReplayProbeTest, TheDrivetrainIsNamedByItsFirstDifferential) {
  VEXA_CarController* car = Player();
  auto* differential = car->GetComponentInChildren<QuorvaneGames::VEXA_Differential>(true);
  ASSERT_NE(differential, nullptr);
  differential->differentialType = QuorvaneGames::VEXA_Differential::DifferentialType::Limited;
  differential->gameObject().SetName("Diff");
  // The differential must be found on an inactive object too; the name is its type, a slash and
  // the object's name.
  differential->gameObject().SetActive(false);
  EXPECT_EQ(VEXA_ReplayProbe::DescribeDrivetrain(car), "Limited/Diff");
  // With no differential left the answer is "unknown", the same as for a null vehicle.
  for (auto* each : car->gameObject().GetComponentsInChildren<QuorvaneGames::VEXA_Differential>(true))
    platform::DestroyImmediate(each);
  EXPECT_EQ(VEXA_ReplayProbe::DescribeDrivetrain(car), "unknown");
  EXPECT_EQ(VEXA_ReplayProbe::DescribeDrivetrain(nullptr), "unknown");
}

TEST_F(ReplayProbeTest, ASectionThatThrowsFailsSectionThrewAndTheRunGoesOnToItsReport) {
  Player();
  VEXA_ReplayProbe* probe = AddProbe();
  // A label that would climb out of the report folder if used as it stands. Its slashes become
  // underscores while dots and the space remain, giving ".._.._x y".
  probe->reportLabel = "../../x y";
  platform_test::LogCapture log;
  probe->StartRun("RunAll",
                  {{"RunThrowingGate", [](VEXA_ReplayProbe& p) -> platform::Coroutine {
                      // Waits first, so the exception comes out of a resumed section and not out
                      // of its start.
                      co_await p.WaitUnscaled(0.05f);
                      throw std::runtime_error("staged failure");
                    }},
                   {"RunNextGate", [](VEXA_ReplayProbe& p) -> platform::Coroutine {
                      p.Check("replay-next", true, "ran", "w");
                      co_return;
                    }}},
                  0.0f);
  // A second run while this one is active starts nothing.
  probe->RunAll();
  // The first section is still in its 0.05 s wait at this point, so the second start is refused
  // with a warning that names it.
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "VEXA_ReplayProbe: a run is already active; RunAll ignored."));
  for (int i = 0; i < 30 && !probe->Finished(); ++i) rt().Frame();
  ASSERT_TRUE(probe->Finished());
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: DONE allPass=False -> "));

  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);  // directly in the folder, with the label made file-safe
  // Comparing the parent folder shows that the label created no path of its own.
  EXPECT_EQ(reports[0].parent_path(), Folder());
  const std::string name = reports[0].filename().string();
  EXPECT_TRUE(name.starts_with("report_")) << name;
  EXPECT_TRUE(name.ends_with("_.._.._x y.json")) << name;
  // The time stamp varies, so only its length is checked: 22 characters up to the end of the time,
  // 1 underscore, 9 of label and 5 of extension make 37.
  EXPECT_EQ(name.size(), std::string("report_yyyyMMdd_HHmmss_.._.._x y.json").size()) << name;
  const nlohmann::ordered_json report = ReadJson(reports[0]);
  ASSERT_EQ(report["checks"].size(), 2u);
  EXPECT_EQ(report["checks"][0]["name"], "section-threw");
  EXPECT_EQ(report["checks"][0]["pass"], false);
  const std::string detail = report["checks"][0]["detail"];
  // Start and end are matched separately because the exception's type name may be written with a
  // qualifier in between.
  EXPECT_TRUE(detail.starts_with("RunThrowingGate threw ")) << detail;
  EXPECT_TRUE(detail.ends_with("runtime_error: staged failure")) << detail;
  EXPECT_EQ(report["checks"][0]["whatFails"], VEXA_ReplayProbe::SectionThrewWhatFails);
  // The second section still ran, and its check follows the failure in the report.
  EXPECT_EQ(report["checks"][1]["name"], "replay-next");
  rt().Frame();
  EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::ProvisionedDirectorName), nullptr);
  EXPECT_FALSE(probe->RunActive());
}

TEST_F(ReplayProbeTest, ARunWithoutAPlayerVehicleFailsSetupOnly) {
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunAll();
  // Finished without a single frame: set-up fails inside RunAll and no section is started.
  ASSERT_TRUE(probe->Finished());
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_EQ(probe->results[0].name, "setup");
  EXPECT_FALSE(probe->results[0].pass);
  EXPECT_TRUE(probe->results[0].detail.ends_with("car=False")) << probe->results[0].detail;
  EXPECT_EQ(VEXA_ReplayDirector::Current(), nullptr);  // nothing was provided
  const auto reports = Reports();
  // Even a run that fails at set-up leaves a report behind, with "none" as its vehicle.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(ReadJson(reports[0])["vehicle"], "none");
}

TEST_F(ReplayProbeTest, ALongLabelIsCutButTheNameKeepsItsStartAndEnd) {
  VEXA_ReplayProbe::ProbeReport report;
  // The control character and the slash are both unfit for a file name, and 400 more characters
  // make the label far too long.
  const auto path = VEXA_ReplayProbe::WriteReportFile(report, "\x01/" + std::string(400, 'x'));
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->parent_path(), Folder());
  const std::string name = path->filename().string();
  EXPECT_EQ(name.size(), 200u);
  EXPECT_TRUE(name.starts_with("report_")) << name;
  // The prefix and time stamp fill the first 22 characters. Then come the separator, the two
  // replaced characters and the first x, hence three underscores.
  EXPECT_EQ(name.substr(22, 4), "___x") << name;
  // The cut is taken out of the label, never the extension: 200 - 22 - 1 - 5 leaves 172 of its 402
  // characters.
  EXPECT_TRUE(name.ends_with("xxx.json")) << name;
}

TEST_F(ReplayProbeTest, WaitsOnTheVirtualClockEndAsTheirDeadlinesSay) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  // No run is started in this test, so the vehicle is handed to the probe directly.
  probe->car = car;

  // Unscaled waits: none for 0 s, at least one frame for 0.2 s.
  EXPECT_EQ(FramesUntilDone(*probe, probe->WaitUnscaled(0.0f)), 0);
  EXPECT_GE(FramesUntilDone(*probe, probe->WaitUnscaled(0.2f)), 1);

  struct Case {
    const char* label;
    const char* gate;  // "" for none
    bool hold;
    float timeScale;
    std::size_t records;
  };
  // Two game seconds at a time scale of 0.1 would take 20 real seconds. Both waits give up at 13,
  // when the game clock has advanced by only 1.3 s.
  const Case cases[] = {
      {"gated, holding, crawling clock", "g", true, 0.1f, 1},
      {"no gate, crawling clock", "", false, 0.1f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    probe->results.clear();
    // Gates that have timed out are remembered apart from the results, so both have to be cleared
    // for a fresh case.
    probe->waitTimeouts.clear();
    probe->controlHandle = car->Inputs()->AcquireControl(probe, true);
    platform::Time::SetTimeScale(c.timeScale);
    bool done = false;
    bool held = true;
    int steps = 0;
    auto* watcher = platform::GameObject::Create("Hold Watcher")->AddComponent<platform_test::Probe>();
    watcher->recordSteps = false;
    watcher->onFixedUpdate = [&](platform_test::Probe&) {
      // The first physics step is not judged, and after the wait has ended nothing is judged or
      // counted.
      if (done || ++steps < 2) return;
      const QuorvaneGames::VEXA_Input& stage = *car->Inputs();
      // Holding means full brake and handbrake with no throttle, on each judged step; one lapse
      // keeps held false for good.
      held = held && stage.brakeInput == 1.0f && stage.handbrakeInput == 1.0f && stage.throttleInput == 0.0f;
    };
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    probe->StartCoroutine(ReplayProbeTestAwait(probe->WaitGameSeconds(2.0f, c.hold, c.gate), &done));
    while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < 20.0) rt().Frame();
    ASSERT_TRUE(done);
    EXPECT_NEAR(platform::Time::realtimeSinceStartupAsDouble() - start, 13.0, 0.25);
    // Without hold the pedals are left open, so what the watcher saw has no bearing there.
    if (c.hold) {
      EXPECT_TRUE(held);
    }
    // Guards against a hold that was hardly observed: 1.3 game seconds at 0.02 s a step are about
    // 65 steps.
    EXPECT_GT(steps, 50);
    // Without a gate name the wait ends at the same time but leaves no record.
    ASSERT_EQ(probe->results.size(), c.records);
    if (c.records > 0) {
      EXPECT_EQ(probe->results[0].name, c.gate);
      EXPECT_EQ(probe->results[0].detail,
                "timed out waiting for replay game time to advance after 13.00 unscaled seconds; timeScale=0.1");
      EXPECT_EQ(probe->results[0].whatFails, VEXA_ReplayProbe::TimeoutWhatFails);
    }
    probe->ReleaseControl();
    // The watcher's callback refers to variables of this loop pass and must not outlive them.
    platform::DestroyImmediate(&watcher->gameObject());
    platform::Time::SetTimeScale(1.0f);
  }
}

TEST_F(ReplayProbeTest, TheWatchdogCutsOffEndlessStepsOnceAndAGateThatTimedOutRunsNothing) {
  VEXA_ReplayProbe* probe = AddProbe();
  int steps = 0;
  int guards = 0;
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  // The steps never end by themselves, so only the 5 s limit can bring this call back.
  const int frames = FramesUntilDone(
      *probe, probe->RunReplaySteps(ReplayProbeTestEndlessSteps(&steps, &guards), "s", "the endless steps", 5.0f));
  EXPECT_NEAR(platform::Time::realtimeSinceStartupAsDouble() - start, 5.0, 0.05);
  EXPECT_GT(frames, 0);
  // Five seconds at 0.02 s a step are 250 steps; 240 leaves some room while proving that the steps
  // ran throughout.
  EXPECT_GE(steps, 240);
  // The time-out has to dispose of the steps, and exactly once.
  EXPECT_EQ(guards, 1);
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_EQ(probe->results[0].detail,
            "timed out waiting for the endless steps after 5.00 unscaled seconds; timeScale=1");

  int laterSteps = 0;
  int laterGuards = 0;
  // Same gate name "s" as before, so this call ends at once, in 0 frames, and adds no second
  // record.
  EXPECT_EQ(FramesUntilDone(*probe, probe->RunReplaySteps(ReplayProbeTestEndlessSteps(&laterSteps, &laterGuards),
                                                          "s", "the endless steps", 5.0f)),
            0);
  EXPECT_EQ(laterSteps, 0);
  EXPECT_EQ(laterGuards, 0);  // disposed before its first step
  EXPECT_EQ(probe->results.size(), 1u);
  // Neither the watchdog nor its worker may be left running.
  EXPECT_EQ(rt().runningCoroutines(), 0u);
}

TEST_F(ReplayProbeTest, ThePhysicsStepWaitDependsOnTheGateTheReplayAndTheTimeScale) {
  VEXA_ReplayProbe* probe = AddProbe();
  struct Case {
    const char* label;
    bool gateTimedOut;
    float timeScale;
    platform::YieldKind kind;  // what the returned routine waits on first
    bool recordsAfter2s;
  };
  // With the clock frozen no physics step would ever come, and a plain step wait would hang. The
  // routine therefore checks once a frame and gives up after 2 s.
  const Case cases[] = {
      {"time runs, no replay: a plain physics step", false, 1.0f, platform::YieldKind::FixedUpdate, false},
      {"gate timed out: one frame", true, 1.0f, platform::YieldKind::NextFrame, false},
      {"frozen clock: polled, times out", false, 0.0f, platform::YieldKind::NextFrame, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    probe->results.clear();
    probe->waitTimeouts.clear();
    // Uses the same gate name as the wait below. This adds a record, which is why the count is
    // taken afterwards.
    if (c.gateTimedOut) probe->RecordWaitTimeout("w", "earlier", 2.0f);
    const std::size_t before = probe->results.size();
    platform::Time::SetTimeScale(c.timeScale);
    // Advanced by hand, without the runtime, just to read what it waits on first. It is then
    // disposed, and a new routine is run for the timing.
    platform::Coroutine wait = probe->WaitForReplayStep("w", "the step");
    ASSERT_TRUE(wait.MoveNext());
    EXPECT_EQ(wait.Current().kind, c.kind);
    wait.Dispose();
    const int frames = FramesUntilDone(*probe, probe->WaitForReplayStep("w", "the step"), 600);
    EXPECT_GE(frames, 1);
    EXPECT_EQ(probe->results.size(), before + (c.recordsAfter2s ? 1u : 0u));
    if (c.recordsAfter2s) {
      EXPECT_EQ(probe->results.back().detail,
                "timed out waiting for the step after 2.00 unscaled seconds; timeScale=0");
      // At 60 frames a second, 2 s are 120 frames, with 3 either way allowed.
      EXPECT_NEAR(frames / 60.0, 2.0, 0.05);
    }
    platform::Time::SetTimeScale(1.0f);
  }
}

TEST_F(ReplayProbeTest, DisposingAWatchdogStopsItsWorkerAndDisposesTheStepsOnce) {
  VEXA_ReplayProbe* probe = AddProbe();
  int steps = 0;
  int guards = 0;
  // The 60 s limit is far beyond the 30 frames run below, so what ends the steps here is the stop
  // and not a time-out.
  platform::Coroutine watchdog =
      probe->RunReplaySteps(ReplayProbeTestEndlessSteps(&steps, &guards), "d", "the endless steps", 60.0f);
  bool done = false;
  const platform::CoroutineHandle handle = probe->StartCoroutine(ReplayProbeTestAwait(std::move(watchdog), &done));
  rt().RunFrames(30);
  EXPECT_GT(steps, 0);
  EXPECT_EQ(rt().runningCoroutines(), 2u);  // the watchdog's caller and the worker
  probe->StopCoroutine(handle);
  // Checked straight after the stop with no frame in between: the steps are disposed within the
  // call itself.
  EXPECT_EQ(guards, 1);
  EXPECT_EQ(rt().runningCoroutines(), 0u);
  const int stepsAtStop = steps;
  rt().RunFrames(10);
  // A worker that survived the stop would go on counting in these ten frames.
  EXPECT_EQ(steps, stepsAtStop);
  EXPECT_EQ(guards, 1);
  EXPECT_FALSE(done);
  // Being stopped is not a time-out, so nothing is recorded for the gate.
  EXPECT_TRUE(probe->results.empty());
}

TEST_F(ReplayProbeTest, AnExceptionOfWatchedStepsReachesTheSection) {
  VEXA_ReplayProbe* probe = AddProbe();
  auto throwing = []() -> platform::Coroutine {
    // Throws only after a physics step, when the steps are already being driven by the watchdog's
    // worker and not by the section.
    co_await platform::WaitForFixedUpdate{};
    throw std::runtime_error("inside the steps");
  };
  bool caught = false;
  // The captures live in this lambda object and not in the routine's frame, so it has to stay
  // alive until the routine has ended.
  auto section = [&]() -> platform::Coroutine {
    try {
      co_await probe->RunReplaySteps(throwing(), "e", "the throwing steps", 10.0f);
    } catch (const std::runtime_error& error) {
      caught = std::string(error.what()) == "inside the steps";
    }
  };
  platform_test::LogCapture log;
  // The section catches the exception and ends normally. Had it escaped, the count would be -1.
  EXPECT_GE(FramesUntilDone(*probe, section(), 120), 1);
  EXPECT_TRUE(caught);
  EXPECT_TRUE(probe->results.empty());
  // The exception must be passed on to the section alone, without also being logged as unhandled.
  EXPECT_EQ(log.Count(platform::LogKind::Exception), 0u);
}

}  // namespace
