// The replay probe's recording section on the shared test vehicle: the full
// run with the section first, the allocation gate against injected faults
// (an allocating recording step, a dead or missing counter, a buffer without
// prop slots, a frozen clock), the player gate against a capture that never
// gives the player a slot, and a probe disabled inside either gate.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_report_checks.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::AllocationCounter;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayCapture;
using QuorvaneGames::VEXA_ReplayCaptureTestFaults;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeTest;

// The recording gates create their own objects, such as a prop cube, a second car and a director
// with one slot, and these tests check both the verdicts and that nothing of this remains. Most of
// them put a director into the scene before staging, so that the probe uses it.
class ReplayProbeRecordingTest : public ReplayProbeTest {
 protected:
  // The capture faults, the counter's reading and the time scale are global; resetting them here
  // also covers a test that an ASSERT ended early.
  ~ReplayProbeRecordingTest() override {
    VEXA_ReplayCapture::testFaults = {};
    AllocationCounter::SetFrameReading(AllocationCounter::FrameReading::Measured);
    platform::Time::SetTimeScale(1.0f);
  }
  // A director of the scene, woken with `maxProps` prop slots.
  static VEXA_ReplayDirector* SceneDirector(int maxProps = 32) {
    platform::GameObject* holder = platform::GameObject::Create("Scene Director");
    // The holder is inactive while the component is added, so that maxProps is in place when
    // SetActive(true) wakes the director.
    holder->SetActive(false);
    VEXA_ReplayDirector* d = holder->AddComponent<VEXA_ReplayDirector>();
    d->maxProps = maxProps;
    holder->SetActive(true);
    return d;
  }
  // The probe's car and director for a gate run outside RunAll.
  VEXA_ReplayProbe* StagedProbe(VEXA_CarController* car) {
    VEXA_ReplayProbe* probe = AddProbe();
    probe->car = car;
    probe->EnsureDirector();
    rt().RunFrames(10);
    return probe;
  }
  static const VEXA_ReplayProbe::CheckResult* Find(const VEXA_ReplayProbe& probe, const std::string& name) {
    for (const auto& r : probe.results)
      if (r.name == name) return &r;
    return nullptr;
  }
  // Find stops at the first match and would hide a check that was reported twice, so duplicates
  // are counted here.
  static int CountNamed(const VEXA_ReplayProbe& probe, const std::string& name) {
    int n = 0;
    for (const auto& r : probe.results) n += r.name == name ? 1 : 0;
    return n;
  }
  static int CarCount() {
    return static_cast<int>(platform::FindObjectsOfType<VEXA_CarController>(true).size());
  }
  // Nothing of either gate is left and the probe's director records again.
  static void ExpectSectionUndone(const VEXA_ReplayProbe& probe, VEXA_CarController* car, int cars) {
    // Called after at least one more frame has run, because objects destroyed by a gate are still
    // there until the end of their frame. The caller passes the car count it took before the gate,
    // which reveals a spawned car that was left behind.
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::PropCubeName), nullptr);
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::SingleSlotDirectorName), nullptr);
    EXPECT_EQ(probe.scratchCapture, nullptr);
    EXPECT_EQ(probe.scratchBuffer, nullptr);
    EXPECT_EQ(CarCount(), cars);
    // The player gate brings in a director of its own, so the probe's director has to be the
    // current one again afterwards.
    EXPECT_EQ(VEXA_ReplayDirector::Current(), probe.director.get());
    EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), car);
    EXPECT_FALSE(car->Inputs()->IsControlled());
  }
};

TEST_F(ReplayProbeRecordingTest, TheFullRunReportsTheRecordingSectionFirstAndLeavesTheSceneAsItWas) {
  VEXA_CarController* car = Player();
  VEXA_ReplayDirector* sceneDirector = SceneDirector();
  VEXA_ReplayProbe* probe = AddProbe();
  // Counted before the run starts, so the comparison at the end shows whether a car spawned by the
  // run is still there.
  const int cars = CarCount();
  probe->RunAll();
  for (int frame = 0; frame < 20000 && !probe->Finished(); ++frame) rt().Frame();
  ASSERT_TRUE(probe->Finished());
  rt().Frame();  // destroyed objects are gone at the end of a frame

  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  const nlohmann::ordered_json report = ReadJson(reports[0]);
  replay_probe_test::ExpectRecordingSectionFirst(report);

  EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::PropCubeName), nullptr);
  EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::SingleSlotDirectorName), nullptr);
  // The run must hand the role of current director back to the one that was in the scene before
  // it.
  EXPECT_EQ(VEXA_ReplayDirector::Current(), sceneDirector);
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), car);
  EXPECT_EQ(CarCount(), cars);
}

TEST_F(ReplayProbeRecordingTest, TheAllocationGateCatchesEachInjectedFaultInItsDetail) {
  VEXA_CarController* car = Player();
  struct Case {
    const char* label;
    // The two allocating rows mark where the gate draws its line. One byte in every step must
    // fail, while 1024 bytes once in 2000 steps average about 0.5 bytes a step and must still
    // count as zero.
    VEXA_ReplayCaptureTestFaults faults;
    AllocationCounter::FrameReading reading;
    int maxProps;
    bool pass;
    std::vector<std::string> detailHas;
  };
  using Reading = AllocationCounter::FrameReading;
  const Case cases[] = {
      {"the recorder as it is", {}, Reading::Measured, 32, true,
       {"B/step, zero=True", "B/pass, zero=True", "instrumentAlive=True", "propSampled=True"}},
      {"1 byte in every recording step", {1, 1, false}, Reading::Measured, 32, false, {"B/step, zero=False"}},
      {"one 1024-byte allocation per 2000 steps", {1024, 2000, false}, Reading::Measured, 32, true,
       {"B/step, zero=True"}},
      {"a counter that reads 0 in every frame", {}, Reading::AlwaysZero, 32, false, {"instrumentAlive=False"}},
      {"a buffer without prop slots", {}, Reading::Measured, 0, false, {"propIndex=-1 propSampled=False"}},
      {"no per-frame counter", {}, Reading::Unavailable, 32, false,
       {"the per-frame allocation counter is not available"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every row gets its own director, because maxProps has to be set before the director wakes.
    VEXA_ReplayDirector* caseDirector = SceneDirector(c.maxProps);
    VEXA_ReplayProbe* probe = StagedProbe(car);
    // Makes sure that the probe took over the row's director; with one of its own the row's
    // maxProps would have no effect.
    ASSERT_EQ(probe->director.get(), caseDirector);
    // The faults are switched on after the staging frames, so they act only while the gate runs.
    VEXA_ReplayCapture::testFaults = c.faults;
    AllocationCounter::SetFrameReading(c.reading);
    ASSERT_GE(FramesUntilDone(*probe, probe->RunAllocGate(), 5000), 0);
    // Switched off again before anything is judged, so the remaining frame and the next row run
    // with the normal recorder and counter.
    VEXA_ReplayCapture::testFaults = {};
    AllocationCounter::SetFrameReading(Reading::Measured);
    rt().Frame();

    ASSERT_EQ(probe->results.size(), 1u);
    const auto& result = probe->results[0];
    EXPECT_EQ(result.name, "replay-record-alloc-free");
    EXPECT_EQ(result.pass, c.pass) << result.detail;
    for (const std::string& part : c.detailHas) EXPECT_NE(result.detail.find(part), std::string::npos) << result.detail;
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::PropCubeName), nullptr);
    EXPECT_EQ(probe->scratchCapture, nullptr);
    EXPECT_FALSE(car->Inputs()->IsControlled());
    // Destroyed at once rather than at the end of a frame, so the next row cannot pick up this
    // row's director when it looks for one.
    platform::DestroyImmediate(&probe->gameObject());
    platform::DestroyImmediate(&caseDirector->gameObject());
  }
}

TEST_F(ReplayProbeRecordingTest, AFrozenClockEndsTheAllocationGateByItsTimeOutAndTheSectionGoesOn) {
  VEXA_CarController* car = Player();
  SceneDirector();
  VEXA_ReplayProbe* probe = StagedProbe(car);
  const int cars = CarCount();
  auto* freezer = platform::GameObject::Create("Freezer")->AddComponent<platform_test::Probe>();
  freezer->recordSteps = false;
  // The prop cube marks that the allocation gate is under way. From then on the time scale is held
  // at 0 in each update, so the physics steps the gate waits for do not come and only its time out
  // can end the wait. Once the cube is gone, the time scale is no longer touched.
  freezer->onUpdate = [](platform_test::Probe&) {
    if (platform::GameObject::Find(VEXA_ReplayProbe::PropCubeName) != nullptr) platform::Time::SetTimeScale(0.0f);
  };
  ASSERT_GE(FramesUntilDone(*probe, probe->RunRecordingGates(), 20000), 0);
  rt().Frame();

  // Exactly one, so the time out may not add a second verdict to one that the gate has already
  // given.
  EXPECT_EQ(CountNamed(*probe, "replay-record-alloc-free"), 1);
  const auto* alloc = Find(*probe, "replay-record-alloc-free");
  ASSERT_NE(alloc, nullptr);
  EXPECT_FALSE(alloc->pass);
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(alloc->detail.rfind("timed out waiting for the allocation prop physics steps", 0), 0u) << alloc->detail;
  // The gate after the timed-out one still has to report, which shows that the section went on.
  EXPECT_NE(Find(*probe, "replay-player-always-recorded"), nullptr);
  EXPECT_FALSE(probe->metrics.empty());
  ExpectSectionUndone(*probe, car, cars);
}

TEST_F(ReplayProbeRecordingTest, AOneSlotCaptureThatNeverGivesUpItsCarFailsThePlayerGate) {
  VEXA_CarController* car = Player();
  SceneDirector();
  struct Case {
    bool playerNeverDisplaces;
    bool pass;
    // The failing row expects slot -1 and a wait of 2.0, so the gate must have used up its waiting
    // time before it gave up on the new player.
    const char* slotText;
  };
  for (const Case& c : {Case{false, true, "newPlayerSlot=0 "}, Case{true, false, "newPlayerSlot=-1 waited=2.0"}}) {
    SCOPED_TRACE(c.playerNeverDisplaces ? "the player never displaces" : "the capture as it is");
    VEXA_ReplayProbe* probe = StagedProbe(car);
    const int cars = CarCount();
    VEXA_ReplayCapture::testFaults.playerNeverDisplaces = c.playerNeverDisplaces;
    ASSERT_GE(FramesUntilDone(*probe, probe->RunPlayerAlwaysRecorded(), 5000), 0);
    // Cleared before the results are judged, so a failing expectation does not carry the fault
    // into the next row.
    VEXA_ReplayCapture::testFaults = {};
    rt().Frame();

    ASSERT_EQ(probe->results.size(), 1u);
    const auto& result = probe->results[0];
    EXPECT_EQ(result.name, "replay-player-always-recorded");
    EXPECT_EQ(result.pass, c.pass) << result.detail;
    EXPECT_EQ(result.detail.rfind("maxVehicles=1 template=", 0), 0u) << result.detail;
    EXPECT_NE(result.detail.find(c.slotText), std::string::npos) << result.detail;
    // The one slot must still hold the original car, which shows that the player was refused and
    // not that the slot was empty.
    if (!c.pass) {
      EXPECT_NE(result.detail.find("slot0=" + car->gameObject().name()), std::string::npos) << result.detail;
    }
    ExpectSectionUndone(*probe, car, cars);
    // Only the probe is replaced between the rows; the scene director made at the top serves both.
    platform::DestroyImmediate(&probe->gameObject());
  }
}

TEST_F(ReplayProbeRecordingTest, AGateDisabledOrStoppedInsideLeavesNothingOfIt) {
  VEXA_CarController* car = Player();
  SceneDirector();
  const auto allocGate = [](VEXA_ReplayProbe& p) { return p.RunAllocGate(); };
  const auto playerGate = [](VEXA_ReplayProbe& p) { return p.RunPlayerAlwaysRecorded(); };
  // The scratch capture exists only while the allocation gate measures, so a non-null pointer
  // tells that the gate has reached the part with the most to clean up.
  const auto measuring = [](const VEXA_ReplayProbe& p) { return p.scratchCapture != nullptr; };
  const auto waitingForSlot = [](const VEXA_ReplayProbe& p) { return static_cast<bool>(p.spawnedPlayer); };
  struct Case {
    const char* label;
    // The table holds functions rather than coroutines, since each row must create its gate from
    // its own probe.
    std::function<platform::Coroutine(VEXA_ReplayProbe&)> gate;
    std::function<bool(const VEXA_ReplayProbe&)> inside;
    bool disableProbe;  // else only the gate's routine is stopped, as a section that throws leaves it
  };
  const Case cases[] = {
      {"probe disabled while the allocation gate measures", allocGate, measuring, true},
      {"probe disabled while the player gate waits for a slot", playerGate, waitingForSlot, true},
      {"allocation gate stopped while it measures", allocGate, measuring, false},
      {"player gate stopped while it waits for a slot", playerGate, waitingForSlot, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    VEXA_ReplayProbe* probe = StagedProbe(car);
    const int cars = CarCount();
    // With the fault on, the new player gets no slot, so the gate is sure to be still waiting when
    // the test interrupts it.
    VEXA_ReplayCapture::testFaults.playerNeverDisplaces = true;  // the player gate waits its full time
    const platform::CoroutineHandle routine = probe->StartCoroutine(c.gate(*probe));
    int frames = 0;
    while (!c.inside(*probe) && frames++ < 5000) rt().Frame();
    // The loop ends either at the wanted moment or after its frame limit, so the condition is
    // asked once more to tell the two apart.
    ASSERT_TRUE(c.inside(*probe));
    if (c.disableProbe) {
      probe->SetEnabled(false);
    } else {
      // Stopping the routine leaves the probe enabled, so the gate's objects must go with the
      // routine itself and not through the probe being disabled.
      probe->StopCoroutine(routine);
      probe->ReleaseControl();  // the run's restore gives the input stage back
    }
    VEXA_ReplayCapture::testFaults = {};
    rt().Frame();

    // An interrupted gate has measured nothing complete, so it must not leave a verdict either.
    EXPECT_TRUE(probe->results.empty());
    ExpectSectionUndone(*probe, car, cars);
    platform::DestroyImmediate(&probe->gameObject());
  }
}

}  // namespace
