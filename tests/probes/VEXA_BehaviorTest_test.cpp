// The behaviour bench's frame and panel: the active preset's name, the sample (slip
// angle, yaw rate, lateral g, the wheels of a stability module without a
// rear axle), the steps manoeuvres share (reset status, entry gate, sampled
// window, "Done"), and the suite runner: the spawn hygiene, the preset
// switch with its wait, a suite ignored while one runs, and Stop, which ends
// every phase of the running manoeuvre and keeps the results; the entry
// gates, a drift gate missed with the suite going on, the export and its
// failure, and the panel's controls through the immediate-mode seam.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include <nlohmann/json.hpp>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/clipboard.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/probes/benches/VEXA_BehaviorTest.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using QuorvaneGames::VEXA_BehaviorTest;
using QuorvaneGames::VEXA_CarController;
using BehaviorSuite = VEXA_BehaviorTest::Suite;

// Makes the bench and runs one frame, because the vehicle is spawned in that frame and not in
// AddComponent. Whatever the spawn reads (the vehicle registry, the spawn point, the settings) has
// to be in place before this call; a registry changed afterwards comes too late for the returned
// bench.
VEXA_BehaviorTest* AddBehaviorBench() {
  auto* bench = platform::GameObject::Create("BehaviorBench")->AddComponent<VEXA_BehaviorTest>();
  platform::Runtime::Current().Frame();  // Start spawns
  return bench;
}

TEST(BehaviorBenchHelpers, AverageAndFailedResults) {
  // An empty list averages to 0 instead of dividing by a count of zero. The second list gives (1 +
  // 2 + 6) / 3 = 3, which floats hold exactly, so plain equality will do.
  EXPECT_EQ(VEXA_BehaviorTest::Average({}), 0.0f);
  const std::vector<float> values{1.0f, 2.0f, 6.0f};
  EXPECT_EQ(VEXA_BehaviorTest::Average(values), 3.0f);
  const VEXA_BehaviorTest::TestResult failed =
      VEXA_BehaviorTest::MakeFailedResult(BehaviorSuite::Drift, "Skid", "Could not reach 60 km/h", "peaked at 20");
  EXPECT_EQ(failed.suite, BehaviorSuite::Drift);
  EXPECT_EQ(failed.testName, "Skid");
  // The helper leaves passed false and the metrics empty; the tests further down that want a
  // passing record build one this way and then flip the flag.
  EXPECT_FALSE(failed.passed);
  EXPECT_EQ(failed.summary, "Could not reach 60 km/h");
  EXPECT_EQ(failed.detail, "peaked at 20");
  EXPECT_TRUE(failed.metrics.empty());
}

using BehaviorBenchEmptyTest = platform_test::RuntimeTest;

TEST_F(BehaviorBenchEmptyTest, WithoutAVehicleTheNameIsADashTheSampleIsEmptyAndNoSuiteStarts) {
  // The registry is emptied before the bench exists, as the spawn happens inside AddBehaviorBench
  // and would otherwise find a vehicle.
  QuorvaneGames::VEXA_DemoVehicles::Instance()->vehicles.clear();
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  ASSERT_FALSE(bench->vehicle);
  EXPECT_EQ(bench->GetActiveBehaviorName(), "\u2014");
  // Moves the clock on, so that the sample's time is checked as now minus the start passed in,
  // here 0.1 s, and not just as the clock's first value.
  rt().RunFor(0.5);
  const VEXA_BehaviorTest::TestSample s = bench->TakeSample(0.1f);
  EXPECT_NEAR(s.time, platform::Time::time() - 0.1f, 1e-6f);
  EXPECT_EQ(s.speed, 0.0f);
  EXPECT_EQ(s.slipAngle, 0.0f);
  EXPECT_EQ(s.motorTorque[0], 0.0f);
  // With no vehicle RunSuite turns back before it touches any state: the running flag stays false
  // and the status keeps its first text.
  bench->RunSuite(BehaviorSuite::Race);
  EXPECT_FALSE(bench->testRunning);
  EXPECT_EQ(bench->testStatus, "Idle");
}

// Builds the scene a bench needs before a test adds one: ground, spawn point, scene manager, a
// registry holding one test car, and two presets with the override off. Tests call
// AddBehaviorBench themselves, so they can still change settings first. The panel host is a
// service of the runtime; host_ only refers to it, and tests use it to read the drawn items and to
// press buttons.
class BehaviorBenchTest : public platform_test::RuntimeTest {
 protected:
  BehaviorBenchTest() : host_(rt().AddService<platform::PanelHost>()) {
    // Sample counts depend on this step: a window of 0.2 s at 0.02 s per step gives about 10
    // samples.
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    // A box 1 m high centred at y = -0.5 has its top face at y = 0.
    ground->AddComponent<platform::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
    platform::GameObject::Create("VEXA_SpawnPoint");
    platform::GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    options.particles = false;
    vehicle_test::RegisterTestVehicle("BehaviorCar", options);
    auto* registry = QuorvaneGames::VEXA_DemoVehicles::Instance();
    // A single entry makes the bench's default vehicle index too large, which is how the clamping
    // to index 0 gets tested.
    registry->vehicles.clear();
    registry->vehicles.emplace_back("BehaviorCar");
    settings_ = QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance();
    // Index 0 is Street and index 1 is Race. A suite finds its preset by name and writes the
    // index, so a switch to Race shows as 1 and a failed lookup leaves 0.
    settings_->behaviorTypes.resize(2);
    settings_->behaviorTypes[0].behaviorName = "Street";
    settings_->behaviorTypes[1].behaviorName = "Race";
    settings_->behaviorSelectedIndex = 0;
    settings_->overrideBehavior = false;
  }
  // Reads the flag on the car's input component. The bench must have a vehicle and that component
  // must still exist, since neither pointer is checked; a test that destroys the input stage
  // cannot use this.
  static bool Overridden(const VEXA_BehaviorTest& bench) {
    return bench.vehicle->GetComponentInChildren<QuorvaneGames::VEXA_Input>(true)->overridePlayerInputs;
  }
  QuorvaneGames::VEXA_Settings* settings_ = nullptr;
  platform::PanelHost& host_;
};

TEST_F(BehaviorBenchTest, TheActiveNameIsNoneWithoutAPresetAndThePresetsNameWithOne) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  ASSERT_TRUE(bench->vehicle);
  EXPECT_EQ(bench->selectedVehicleIndex, 0);  // 2 clamped into a registry of one
  EXPECT_EQ(bench->GetActiveBehaviorName(), "(none)");
  // The name is read from the settings at each call, so the change shows without a new bench. The
  // index alone is not enough: with the override off the answer is "(none)".
  settings_->overrideBehavior = true;
  settings_->behaviorSelectedIndex = 1;
  EXPECT_EQ(bench->GetActiveBehaviorName(), "Race");
  // The panel is drawn during a frame, and FindLast looks through the items of the last one drawn,
  // so the new name needs a frame before it can be found.
  rt().Frame();
  EXPECT_NE(host_.FindLast("VEXA Behavior Test"), nullptr);
  EXPECT_NE(host_.FindLast("Race"), nullptr);
}

TEST_F(BehaviorBenchTest, ASampleReadsSlipAngleYawRateAndLateralG) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  VEXA_CarController* car = bench->vehicle.get();
  platform::Rigidbody* body = car->Rigid().get();
  const platform::Vector3 forward = car->transform().forward();
  const platform::Vector3 right = car->transform().right();
  // One motion state and the sample expected from it. The velocity is in m/s and the yaw rate in
  // rad/s, while the sample reports km/h and degrees per second.
  struct Case {
    const char* name;
    platform::Vector3 velocity;
    float yawRadS, kmh;
    float slip, yawDegS, lateralG;
  };
  // Slip is the angle between heading and velocity, positive to the right: 10 forward and 10 right
  // give 45 degrees at 14.14 m/s, or 50.9 km/h. At a crawl the angle is held at 0, as 0.31 m/s
  // sideways gives 0 but 0.33 gives 90. Yaw of 0.981 rad/s is 56.207 degrees per second, and at 10
  // m/s it means 9.81 m/s² sideways, so 1 g.
  const Case cases[] = {
      {"standing", {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {"crawling sideways below 0.32 m/s", right * 0.31f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
      {"sideways just above", right * 0.33f, 0.0f, 0.0f, 90.0f, 0.0f, 0.0f},
      {"forward and to the right", forward * 10.0f + right * 10.0f, 0.0f, 50.9f, 45.0f, 0.0f, 0.0f},
      {"forward and to the left", forward * 10.0f - right * 10.0f, 0.0f, 50.9f, -45.0f, 0.0f, 0.0f},
      {"36 km/h turning right", forward * 10.0f, 0.981f, 36.0f, 0.0f, 56.20716f, 1.0f},
      {"36 km/h turning left", forward * 10.0f, -0.981f, 36.0f, 0.0f, -56.20716f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    body->SetVelocity(c.velocity);
    body->SetAngularVelocity({0.0f, c.yawRadS, 0.0f});
    // The sample takes its speed from this field and not from the body: the case at 0.33 m/s
    // sideways still reports 0 km/h. No frame runs inside the loop, so the values set by hand are
    // the ones sampled.
    car->speed = c.kmh;
    const VEXA_BehaviorTest::TestSample s = bench->TakeSample(platform::Time::time() - 2.0f);
    EXPECT_NEAR(s.time, 2.0f, 1e-5f);
    EXPECT_NEAR(s.slipAngle, c.slip, 0.05f);
    EXPECT_NEAR(s.yawRate, c.yawDegS, 1e-3f);
    EXPECT_NEAR(s.lateralG, c.lateralG, 1e-5f);
    EXPECT_EQ(s.speed, c.kmh);
  }
}

// A slalom or ramp phase overrides the inputs once per physics step: after
// the first override, the bench's record is rewritten in place, the stage
// reads the newest values, and release leaves the driver's own record alone.
TEST_F(BehaviorBenchTest, OverridingTheInputsEveryStepAllocatesNothingAfterTheFirst) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  const auto* input = bench->vehicle->GetComponentInChildren<QuorvaneGames::VEXA_Input>(true);
  // The first override is made before the allocation scope opens, because this is the call that
  // may allocate the record. The arguments are throttle, brake, steer and handbrake, in that
  // order.
  bench->OverrideInputs(1.0f, 0.0f, 0.0f, 0.0f);
  // Kept to compare addresses: the same pointer after fifty overrides and after a release shows
  // that the record is rewritten and not replaced.
  const QuorvaneGames::VEXA_Inputs* record = input->inputs.get();
  platform::AllocationScope scope;
  for (int i = 1; i <= 50; ++i) bench->OverrideInputs(0.6f, 0.0f, 0.7f * std::sin(0.1f * i), 0.0f);
  // The count is read straight after the loop, so allocations made by the later checks play no
  // part in it.
  EXPECT_EQ(scope.count(), 0u);
  ASSERT_EQ(input->inputs.get(), record);
  EXPECT_EQ(input->inputs->throttleInput, 0.6f);
  // The last pass has i = 50, so the steer must be 0.7 * sin(5.0), about -0.67. An older value
  // here would mean the input stage still reads an earlier write.
  EXPECT_EQ(input->inputs->steerInput, 0.7f * std::sin(5.0f));
  EXPECT_EQ(input->inputs->handbrakeInput, 0.0f);
  EXPECT_TRUE(Overridden(*bench));
  bench->ReleaseInputs();
  EXPECT_FALSE(Overridden(*bench));
  bench->OverrideInputs(0.0f, 1.0f, 0.0f, 0.5f);  // the same record again, cleared of the old values
  EXPECT_EQ(input->inputs.get(), record);
  EXPECT_EQ(input->inputs->throttleInput, 0.0f);
  EXPECT_EQ(input->inputs->brakeInput, 1.0f);
  EXPECT_EQ(input->inputs->handbrakeInput, 0.5f);
}

TEST_F(BehaviorBenchTest, WithoutARearAxleTheRearWheelEntriesStayZero) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  rt().Frame();  // the stability module takes its axles when it starts
  QuorvaneGames::VEXA_Stability* stability = bench->vehicle->Stability().get();
  ASSERT_NE(stability, nullptr);
  ASSERT_TRUE(stability->frontAxle && stability->rearAxle);
  for (QuorvaneGames::VEXA_Axle* axle : {stability->frontAxle.get(), stability->rearAxle.get()})
    for (QuorvaneGames::VEXA_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
      // All four wheels get the same non-zero values, written straight into their published state.
      // No frame may run between this and the sample, or the wheels' own update could replace
      // them.
      wheel->published.appliedDrive = 120.0f;
      wheel->published.appliedBrake = 80.0f;
    }
  // Only the module's link to the axle is cut; the rear wheels still hold 120 and 80. Zeros in the
  // rear entries therefore show that the sample reaches the wheels through the stability module
  // and skips a null axle.
  stability->rearAxle = nullptr;
  const VEXA_BehaviorTest::TestSample s = bench->TakeSample(0.0f);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // Entries 0 and 1 are the front wheels, 2 and 3 the rear ones.
    const bool front = i < 2;
    EXPECT_EQ(s.motorTorque[i], front ? 120.0f : 0.0f);
    EXPECT_EQ(s.brakeTorque[i], front ? 80.0f : 0.0f);
    if (!front) {
      EXPECT_FALSE(s.solverDriven[i]);
      EXPECT_EQ(s.peakSlipRatio[i], 0.0f);
    }
  }
}

// What a scripted manoeuvre saw.
struct BehaviorSeen {
  std::vector<float> starts;  // game time each manoeuvre began
  int phaseSteps = 0;         // physics steps the endless phase ran
};

// A manoeuvre of the shared shape: reset, then a gate the standing car
// fails (odd numbers), or a sampled window of 0.2 s and its result.
platform::Coroutine BehaviorGatedOrSampled(VEXA_BehaviorTest& bench, BehaviorSeen& seen, int number) {
  // Noted before the first wait, so it is the moment the suite started this manoeuvre, before its
  // reset has settled.
  seen.starts.push_back(platform::Time::time());
  co_await bench.BeginManoeuvre(BehaviorSuite::Race, number, "Probe");
  if (number % 2 == 1) {
    // The gate adds the failed result itself, so the manoeuvre just leaves. FinishManoeuvre is
    // skipped, which is why a gated manoeuvre shows no "Done" status. The limit compared is 90
    // km/h, while the text "100" goes into the summary as the speed that was not reached.
    if (!bench.PassesEntryGate(BehaviorSuite::Race, "Gate", 90.0f, "100", "peaked at 0 km/h")) co_return;
  }
  // The callback runs as the window goes on and holds full brake, so the car stays put while
  // samples are gathered.
  co_await bench.SampleWindow(0.2f, [&bench](float) { bench.OverrideInputs(0.0f, 1.0f, 0.0f, 0.0f); });
  VEXA_BehaviorTest::TestResult result;
  result.suite = BehaviorSuite::Race;
  result.testName = "Window";
  result.passed = true;
  // The metrics carry the sample count and the first sample's time out to the test. An empty
  // window gives -1 as the time, which fails the later check for a value above 0.
  result.metrics = {{"samples", static_cast<float>(bench.samples.size())}, {"first", bench.samples.empty() ? -1.0f : bench.samples.front().time}};
  bench.FinishManoeuvre(BehaviorSuite::Race, number, std::move(result));
}

// An endless phase that overrides the inputs every physics step.
platform::Coroutine BehaviorEndlessPhase(VEXA_BehaviorTest& bench, BehaviorSeen& seen) {
  // Nothing in the loop ends it; it stops only when the coroutine is no longer resumed. Each pass
  // waits for the next physics step, so phaseSteps shows whether the phase is still alive.
  for (;;) {
    bench.OverrideInputs(1.0f, 0.0f, 0.3f, 0.0f);
    ++seen.phaseSteps;
    co_await platform::WaitForFixedUpdate{};
  }
}

platform::Coroutine BehaviorEndless(VEXA_BehaviorTest& bench, BehaviorSeen& seen) {
  seen.starts.push_back(platform::Time::time());
  co_await bench.BeginManoeuvre(BehaviorSuite::Race, 3, "Endless");
  // The phase is a nested coroutine, so stopping the suite has to end this inner one too. It does
  // not return by itself, so the finish below would run only if a stop wrongly resumed the outer
  // manoeuvre, and that would show as an extra result.
  co_await BehaviorEndlessPhase(bench, seen);
  bench.FinishManoeuvre(BehaviorSuite::Race, 3, {});
}

TEST_F(BehaviorBenchTest, ASuiteAppliesTheHygieneSwitchesItsPresetAndRunsItsManoeuvresInOrder) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  VEXA_CarController* car = bench->vehicle.get();
  BehaviorSeen seen;
  // Clears all five slots. The ones left empty are skipped without a result or a status, and the
  // numbers in the status texts come from the manoeuvres, not from the slots: slots 0, 2 and 4
  // report as 1, 2 and 3.
  bench->raceManoeuvres = {};  // scripted manoeuvres in place of the Race suite's
  bench->raceManoeuvres[0] = [&seen](VEXA_BehaviorTest& b) { return BehaviorGatedOrSampled(b, seen, 1); };
  bench->raceManoeuvres[2] = [&seen](VEXA_BehaviorTest& b) { return BehaviorGatedOrSampled(b, seen, 2); };
  bench->raceManoeuvres[4] = [&seen](VEXA_BehaviorTest& b) { return BehaviorGatedOrSampled(b, seen, 3); };
  struct Case {
    const char* name;
    bool autoSwitch;
    std::string preset;
    bool switching;  // the status names the switch and the first manoeuvre waits 0.5 s
    int selected;    // behaviorSelectedIndex afterwards
    bool warning;
  };
  // A name that matches nothing still shows the switch status and costs the 0.5 s wait; it differs
  // only in the warning and the unchanged index. With the switch off or the name empty, the first
  // manoeuvre starts at once.
  const Case cases[] = {
      {"switch to Race", true, "Race", true, 1, false},
      {"a name that matches nothing", true, "Nope", true, 0, true},
      {"switch off", false, "Race", false, 0, false},
      {"no name", true, "", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_->behaviorSelectedIndex = 0;
    settings_->overrideBehavior = false;
    bench->autoSwitchPresetPerSuite = c.autoSwitch;
    bench->racePresetName = c.preset;
    // Both are turned back on for each case, as the run before left them off; otherwise the checks
    // below would pass without this run doing anything.
    car->Damage()->SetEnabled(true);
    car->Engine()->engineBraking = true;
    seen.starts.clear();
    platform_test::LogCapture log;
    const float pressed = platform::Time::time();
    bench->RunSuite(BehaviorSuite::Race);
    ASSERT_TRUE(bench->testRunning);
    EXPECT_FALSE(car->Damage()->enabled());
    EXPECT_FALSE(car->Engine()->engineBraking);
    // rfind with position 0 tests for a prefix. The check comes before any frame, so the status
    // must be set within the RunSuite call itself.
    EXPECT_EQ(bench->testStatus.rfind("Switching to preset: ", 0) == 0, c.switching) << bench->testStatus;
    if (c.switching) {
      EXPECT_EQ(bench->testStatus, "Switching to preset: " + c.preset);
    }
    // Had this call been accepted, the final status would name Drift or the list of starts would
    // differ from the three expected.
    bench->RunSuite(BehaviorSuite::Drift);  // ignored while the suite runs
    bool sawSwitch = false;
    std::vector<std::string> statuses;
    // The limit of 10 s of game time keeps a suite that never ends from hanging the test; the
    // check after the loop then fails instead.
    while (bench->testRunning && platform::Time::time() - pressed < 10.0f) {
      rt().Frame();
      const bool switchStatus = bench->testStatus.rfind("Switching to preset: ", 0) == 0;
      sawSwitch = sawSwitch || switchStatus;
      // Records a status only when it changes, and leaves the switch text to sawSwitch, so one
      // expected list fits every case. Texts replaced within a single frame are not seen here.
      if (!switchStatus && (statuses.empty() || statuses.back() != bench->testStatus))
        statuses.push_back(bench->testStatus);
    }
    EXPECT_FALSE(bench->testRunning);
    EXPECT_EQ(sawSwitch, c.switching);
    EXPECT_EQ(bench->testStatus, "Race suite complete");
    EXPECT_EQ(settings_->behaviorSelectedIndex, c.selected);
    EXPECT_EQ(log.Contains(platform::LogKind::Warning, "Behavior preset 'Nope' not found."), c.warning);
    ASSERT_EQ(seen.starts.size(), 3u);
    // With a switch the first manoeuvre begins 0.5 s after the press, else right away. The
    // tolerance of 0.05 s covers the frames in between.
    EXPECT_NEAR(seen.starts[0] - pressed, c.switching ? 0.5f : 0.0f, 0.05f);
    EXPECT_GE(seen.starts[1] - seen.starts[0], 1.0f - 0.05f);  // reset settle, then the 0.5 s gap
    const std::vector<std::string> expected{"Race 1/5: Probe, resetting...", "Race 2/5: Probe, resetting...",
                                            "Race 2/5: Done", "Race 3/5: Probe, resetting...",
                                            "Race suite complete"};
    EXPECT_EQ(statuses, expected);
    // Stays at 3 in the later cases as well, because each run empties the list first; without that
    // the second case would end with 6.
    ASSERT_EQ(bench->results.size(), 3u);
    EXPECT_EQ(bench->results[2].testName, "Gate");
    EXPECT_EQ(bench->results[0].testName, "Gate");
    EXPECT_EQ(bench->results[0].summary, "Could not reach 100 km/h");
    EXPECT_TRUE(bench->results[0].metrics.empty());
    EXPECT_EQ(bench->results[1].testName, "Window");
    ASSERT_EQ(bench->results[1].metrics.size(), 2u);
    EXPECT_EQ(bench->results[1].metrics[0].first, "samples");
    // A window of 0.2 s over steps of 0.02 s makes 10 samples, give or take one at the window's
    // edges.
    EXPECT_NEAR(bench->results[1].metrics[0].second, 10.0f, 1.0f);
    EXPECT_GT(bench->results[1].metrics[1].second, 0.0f);
    EXPECT_FALSE(Overridden(*bench));
  }
}

TEST_F(BehaviorBenchTest, StopEndsTheManoeuvreWithItsPhasesAndKeepsTheResults) {
  // Disabling the component must clean up just as Stop does: suite ended, inputs released, results
  // kept. Each pass makes its own bench.
  for (const bool disable : {false, true}) {
    SCOPED_TRACE(disable ? "disabled" : "stopped");
    VEXA_BehaviorTest* bench = AddBehaviorBench();
    bench->autoSwitchPresetPerSuite = false;
    BehaviorSeen seen;
    bench->raceManoeuvres = {};
    bench->raceManoeuvres[0] = [&seen](VEXA_BehaviorTest& b) { return BehaviorGatedOrSampled(b, seen, 2); };
    bench->raceManoeuvres[1] = [&seen](VEXA_BehaviorTest& b) { return BehaviorEndless(b, seen); };
    bench->RunSuite(BehaviorSuite::Race);
    // Long enough for the first manoeuvre to reset, sample and finish, for the gap, and for the
    // endless one to get past its reset. The asserts below confirm that its phase is really
    // running before it is stopped.
    rt().RunFor(2.5);
    ASSERT_TRUE(bench->testRunning);
    ASSERT_GT(seen.phaseSteps, 0);
    ASSERT_TRUE(Overridden(*bench));
    if (disable) {
      bench->SetEnabled(false);
    } else {
      bench->StopActiveTest();
      EXPECT_EQ(bench->testStatus, "Stopped");
    }
    EXPECT_FALSE(bench->testRunning);
    EXPECT_FALSE(Overridden(*bench));
    // The next second holds about 50 physics steps. A phase that survived the stop would raise the
    // counter and take the inputs over again.
    const int stepsBefore = seen.phaseSteps;
    rt().RunFor(1.0);
    EXPECT_EQ(seen.phaseSteps, stepsBefore);
    EXPECT_FALSE(Overridden(*bench));
    ASSERT_EQ(bench->results.size(), 1u);  // the finished manoeuvre's result stays
    EXPECT_EQ(bench->results[0].testName, "Window");
    if (!disable) {
      EXPECT_EQ(bench->testStatus, "Stopped");
      // The next suite empties the list when it starts.
      bench->raceManoeuvres[1] = nullptr;
      bench->RunSuite(BehaviorSuite::Race);
      // The list is emptied inside the RunSuite call, before any frame, so the old result is gone
      // before the new run has one of its own.
      EXPECT_TRUE(bench->results.empty());
      rt().RunFor(2.0);
      EXPECT_EQ(bench->results.size(), 1u);
    }
    // The manoeuvres hold a reference to seen, which dies at the end of this pass, so the bench is
    // destroyed and a frame run while seen still exists.
    platform::Destroy(&bench->gameObject());
    rt().Frame();
  }
}

TEST_F(BehaviorBenchEmptyTest, WithAnEmptyRegistryThePanelHasNoVehicleSectionAndNoRunButtonWorks) {
  // This fixture brings no panel host, so the test adds one before the bench draws its first
  // frame.
  platform::PanelHost& host = rt().AddService<platform::PanelHost>();
  QuorvaneGames::VEXA_DemoVehicles::Instance()->vehicles.clear();
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  rt().Frame();
  EXPECT_EQ(host.FindLast("Vehicle"), nullptr);
  EXPECT_EQ(host.FindLast("Spawn Vehicle"), nullptr);
  for (const char* button : {"Run Race Suite", "Run Drift Suite"}) {
    SCOPED_TRACE(button);
    ASSERT_NE(host.FindLast(button), nullptr);
    EXPECT_FALSE(host.FindLast(button)->enabled);
  }
  ASSERT_NE(host.FindLast("No vehicle"), nullptr);
  ASSERT_NE(host.FindLast("No tests run yet. Run a suite from the left panel."), nullptr);
  // A press is queued and takes effect when the next frame draws the button. As the button is
  // disabled, the press must do nothing.
  host.PressNext("Run Race Suite");
  rt().Frame();
  EXPECT_FALSE(bench->testRunning);
}

TEST_F(BehaviorBenchTest, TheGatesJudgeTheSpeedTheApproachEndedAt) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  VEXA_CarController* car = bench->vehicle.get();
  struct Case {
    bool brake;
    float kmh;
    const char* summary;  // nullptr: the gate passes
    const char* detail;
  };
  // The summaries name the target speed, but the gates accept less: the brake gate passes 92 and
  // fails 85 against a target of 100, the drift gate passes 61 and fails 58 against 70. The detail
  // quotes the speed the car had when judged.
  const Case cases[] = {
      {true, 92.0f, nullptr, nullptr},
      {true, 85.0f, "Could not reach 100 km/h", "Vehicle peaked at 85 km/h within 12 s; brake test aborted."},
      {false, 61.0f, nullptr, nullptr},
      {false, 58.0f, "Could not reach 70 km/h", "Vehicle peaked at 58 km/h."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    // A missed gate appends to the results, so the list is emptied to let each case check for
    // exactly one record or none.
    bench->results.clear();
    car->speed = c.kmh;
    // The drift gate is given the manoeuvre's name and files its failure under it; the brake gate
    // takes no name and reports as "Brake_100_0".
    const bool passed = c.brake ? bench->PassesBrakeGate() : bench->PassesDriftGate("DriftSustain");
    EXPECT_EQ(passed, c.summary == nullptr);
    if (c.summary == nullptr) {
      EXPECT_TRUE(bench->results.empty());
      continue;
    }
    ASSERT_EQ(bench->results.size(), 1u);
    const VEXA_BehaviorTest::TestResult& r = bench->results[0];
    EXPECT_EQ(r.testName, c.brake ? "Brake_100_0" : "DriftSustain");
    EXPECT_EQ(r.suite, c.brake ? BehaviorSuite::Race : BehaviorSuite::Drift);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.summary, c.summary);
    EXPECT_EQ(r.detail, c.detail);
    EXPECT_TRUE(r.metrics.empty());
  }
}

// A manoeuvre that drives nothing: it notes that it ran and files a passing result. The name is
// taken by value so that it lives in the coroutine's own frame, as callers pass temporaries. The
// bench and the list are held by reference and must outlive the run.
platform::Coroutine BehaviorRecordRun(VEXA_BehaviorTest& bench, std::vector<std::string>& ran, std::string name,
                                      BehaviorSuite suite) {
  // The name is copied here before it is moved into the result below; in the other order the list
  // would receive a moved-from string.
  ran.push_back(name);
  VEXA_BehaviorTest::TestResult result;
  result.suite = suite;
  result.testName = std::move(name);
  result.passed = true;
  bench.FinishManoeuvre(suite, static_cast<int>(ran.size()), std::move(result));
  // The body waits for nothing, so this statement is what makes the function a coroutine.
  co_return;
}

TEST_F(BehaviorBenchTest, ADriftApproachThatMissesItsGateFailsAndTheSuiteGoesOnToItsReport) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  bench->autoSwitchPresetPerSuite = false;
  // Without an input stage the car is not driven and stays below the gate.
  platform::DestroyImmediate(bench->vehicle->GetComponentInChildren<QuorvaneGames::VEXA_Input>(true));
  std::vector<std::string> ran;
  for (std::size_t i = 1; i < 5; ++i)
    bench->driftManoeuvres[i] = [&ran, i](VEXA_BehaviorTest& b) {
      return BehaviorRecordRun(b, ran, "After" + std::to_string(i), BehaviorSuite::Drift);
    };
  platform_test::LogCapture log;
  bench->RunSuite(BehaviorSuite::Drift);
  const float pressed = platform::Time::time();
  while (bench->testRunning && platform::Time::time() - pressed < 30.0f) rt().Frame();
  EXPECT_FALSE(bench->testRunning);
  EXPECT_EQ(bench->testStatus, "Drift suite complete");
  // One failed approach and four recorded runs. The failure counts as a test in the report too,
  // hence the "5 tests" in the log line.
  ASSERT_EQ(bench->results.size(), 5u);
  EXPECT_EQ(bench->results[0].testName, "DriftInitiate");
  EXPECT_EQ(bench->results[0].summary, "Could not reach 70 km/h");
  EXPECT_EQ(bench->results[0].detail, "Vehicle peaked at 0 km/h.");
  EXPECT_TRUE(bench->results[0].metrics.empty());
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "[VEXA_BehaviorTest] Exported Drift report (5 tests) to: "));
  EXPECT_NE(bench->lastReportPath.find("vexa_behavior_drift_"), std::string::npos) << bench->lastReportPath;
}

TEST_F(BehaviorBenchTest, AnExportThatCannotWriteIsLoggedAndTheSuiteStillCompletes) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  bench->autoSwitchPresetPerSuite = false;
  // A file where the report folder should be: the folder cannot be made.
  const std::filesystem::path blocked =
      platform::Application::persistentDataPath() / VEXA_BehaviorTest::ReportFolderName;
  // The report folder's path is now taken by a plain file, which makes the export fail on any
  // platform without touching permissions.
  ASSERT_TRUE(platform::Files::WriteAllText(blocked, "not a folder"));
  std::vector<std::string> ran;
  bench->raceManoeuvres = {};
  bench->raceManoeuvres[0] = [&ran](VEXA_BehaviorTest& b) {
    return BehaviorRecordRun(b, ran, "Only", BehaviorSuite::Race);
  };
  // A marker value: a failed export must leave the last good path alone.
  bench->lastReportPath = "earlier.json";
  platform_test::LogCapture log;
  bench->RunSuite(BehaviorSuite::Race);
  // Short, as there is no preset wait, the only manoeuvre finishes at once and no gap has to
  // follow the last one.
  rt().RunFor(0.2);
  EXPECT_FALSE(bench->testRunning);
  EXPECT_EQ(bench->testStatus, "Race suite complete");
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "[VEXA_BehaviorTest] Export failed: "));
  EXPECT_FALSE(log.Contains("Exported Race report"));
  EXPECT_EQ(bench->lastReportPath, "earlier.json");
}

TEST_F(BehaviorBenchTest, ThePanelRunsStopsClearsExportsAndCopiesThePath) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  bench->autoSwitchPresetPerSuite = true;
  BehaviorSeen seen;
  bench->raceManoeuvres = {};
  bench->raceManoeuvres[0] = [&seen](VEXA_BehaviorTest& b) { return BehaviorEndless(b, seen); };
  rt().Frame();
  for (const platform::PanelItem& item : host_.lastFrame())
    if (item.kind == platform::PanelItem::Kind::TextField) {
      EXPECT_TRUE(item.enabled) << item.text;
    }
  host_.PressNext("Run Race Suite");
  rt().RunFor(1.0);
  ASSERT_TRUE(bench->testRunning);
  // Counted so that the loop below cannot pass merely because no text field was drawn.
  int fields = 0;
  for (const platform::PanelItem& item : host_.lastFrame())
    if (item.kind == platform::PanelItem::Kind::TextField) {
      ++fields;
      EXPECT_FALSE(item.enabled) << item.text;
    }
  EXPECT_EQ(fields, 2);
  EXPECT_FALSE(host_.FindLast("Export Now (JSON)")->enabled);
  // The endless manoeuvre yields no result, so one is added by hand. This shows that Clear Results
  // works while a suite is running.
  bench->results.push_back(VEXA_BehaviorTest::MakeFailedResult(BehaviorSuite::Race, "Kept", "", ""));
  host_.PressNext("Clear Results");
  rt().Frame();
  EXPECT_TRUE(bench->results.empty());
  host_.PressNext("Stop");
  rt().Frame();
  EXPECT_FALSE(bench->testRunning);
  EXPECT_EQ(bench->testStatus, "Stopped");

  // Records of mixed suites export as Race, with the preset and vehicle of the moment.
  bench->results = {VEXA_BehaviorTest::MakeFailedResult(BehaviorSuite::Drift, "DriftInitiate", "a", "b"),
                    VEXA_BehaviorTest::MakeFailedResult(BehaviorSuite::Race, "Skidpad", "c", "d")};
  // One pass and one failure, so that the report's passed count of 1 differs from both the total
  // and zero.
  bench->results[1].passed = true;
  settings_->behaviorSelectedIndex = 0;  // the file names the preset in force when it is written
  platform_test::LogCapture log;
  rt().Frame();
  host_.PressNext("Export Now (JSON)");
  rt().Frame();
  const std::filesystem::path path = bench->lastReportPath;
  // The file name carries the suite in lower case. The export button files mixed records under
  // Race, while each test entry in the report keeps its own suite, as the check on the first entry
  // shows.
  EXPECT_EQ(path.filename().string().rfind("vexa_behavior_race_", 0), 0u) << path;
  EXPECT_EQ(path.parent_path().filename(), VEXA_BehaviorTest::ReportFolderName);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log,
                           "[VEXA_BehaviorTest] Exported Race report (2 tests) to: " + bench->lastReportPath));
  const platform::FileResult<std::string> text = platform::Files::ReadAllText(path);
  ASSERT_TRUE(text.ok()) << text.message();
  const nlohmann::json report = nlohmann::json::parse(text.value);
  EXPECT_EQ(report["suite"], "Race");
  EXPECT_EQ(report["vehiclePrefab"], "BehaviorCar");
  EXPECT_EQ(report["behavior"]["name"], "Street");
  EXPECT_EQ(report["summary"]["passed"], 1);
  EXPECT_EQ(report["tests"][0]["suite"], "Drift");
  // The path was set during the frame that handled the press; another frame draws the panel with
  // the new path in it.
  rt().Frame();
  ASSERT_NE(host_.FindLast(bench->lastReportPath), nullptr);
  host_.PressNext("Copy Path to Clipboard");
  rt().Frame();
  EXPECT_EQ(platform::Clipboard::text(), bench->lastReportPath);

  // After Clear Results the export is off and the last path stays shown.
  host_.PressNext("Clear Results");
  // Two frames are needed: the first handles the press, the second draws the panel with the list
  // already empty and the export button disabled.
  rt().Frame();
  rt().Frame();
  EXPECT_FALSE(host_.FindLast("Export Now (JSON)")->enabled);
  EXPECT_NE(host_.FindLast(bench->lastReportPath), nullptr);
  // Copied because the direct export below overwrites the member. With no results it sets "(no
  // results)" and writes nothing, so the folder must still hold just the one earlier file.
  const std::string kept = bench->lastReportPath;
  bench->ExportReport(BehaviorSuite::Race);
  EXPECT_EQ(bench->lastReportPath, "(no results)");
  const auto files = platform::Files::ListFiles(path.parent_path());
  EXPECT_EQ(files.value.size(), 1u);
  EXPECT_EQ(files.value.front().path, std::filesystem::path(kept));
}

TEST_F(BehaviorBenchTest, TheResultsListGroupsBySuiteAndShowsEmptyTexts) {
  VEXA_BehaviorTest* bench = AddBehaviorBench();
  bench->results = {VEXA_BehaviorTest::MakeFailedResult(BehaviorSuite::Race, "Skid", "", ""),
                    VEXA_BehaviorTest::MakeFailedResult(BehaviorSuite::Race, "Slalom", "Lost forward momentum", "x"),
                    VEXA_BehaviorTest::MakeFailedResult(BehaviorSuite::Drift, "Hold", "y", "z")};
  bench->results[2].passed = true;
  rt().Frame();
  const std::vector<platform::PanelItem>& items = host_.lastFrame();
  std::vector<std::string> texts;
  bool inResults = false;
  for (const platform::PanelItem& item : items) {
    // Labels drawn before the results heading belong to other parts of the panel and are passed
    // over; from the heading on each label is kept in drawing order.
    if (item.text == "Test Results") inResults = true;
    if (inResults && item.kind == platform::PanelItem::Kind::Label) texts.push_back(item.text);
  }
  // Empty texts keep their place: an empty summary still gives "Skid: " and an empty detail a line
  // of four spaces. Each suite's heading comes once, before its own records, and the tag follows
  // the passed flag alone.
  const std::vector<std::string> expected{"Test Results", "1 / 3 passed", "Race suite", "[FAIL]", "Skid: ", "    ",
                                          "[FAIL]", "Slalom: Lost forward momentum", "    x", "Drift suite",
                                          "[PASS]", "Hold: y", "    z"};
  EXPECT_EQ(texts, expected);
  // With 1 of 3 passed, the count is drawn in the failure colour.
  EXPECT_EQ(host_.FindLast("1 / 3 passed")->style.textColor, bench->styles.fail.textColor);
}

}  // namespace
