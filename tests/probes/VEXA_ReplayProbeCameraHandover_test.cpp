// The replay probe's camera hand-over gates on the shared test vehicle: each
// gate against the fault it exists to catch (injected into the camera
// director, the director, the crash camera or the camera), the paths where a
// gate cannot arm, what the gates give back, and the paused-scrub gate's
// entry with its heading arithmetic.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"

namespace {

using QuorvaneGames::VEXA_Camera;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_CrashCamera;
using QuorvaneGames::VEXA_ReplayCameraDirector;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeTest;

using Gate = std::function<platform::Coroutine(VEXA_ReplayProbe&)>;

// The fault switches and the time scale are static, so they outlive a single test. This fixture
// owns their reset, and a test may set them without cleaning up on its early exits.
class ReplayProbeHandoverTest : public ReplayProbeTest {
 protected:
  // Runs also when a fatal assertion has left the test body early, for instance between an
  // injection and the reset after it. Without this the fault or a time scale of 0 would carry over
  // into the next test of the same process.
  ~ReplayProbeHandoverTest() override {
    VEXA_ReplayCameraDirector::testFaults = {};
    VEXA_ReplayDirector::testFaults = {};
    VEXA_CrashCamera::testFaults = {};
    VEXA_Camera::testFaults = {};
    platform::Time::SetTimeScale(1.0f);
  }
  // Runs `entry` to its report.
  void RunEntry(VEXA_ReplayProbe& probe, void (VEXA_ReplayProbe::*entry)()) {
    (probe.*entry)();
    // The frame bound turns a run that never ends into a failed assertion instead of a hang.
    for (int frame = 0; frame < 60000 && probe.RunActive(); ++frame) rt().Frame();
    // A fatal assertion here leaves only this helper and the calling test goes on, so the caller
    // has to check the number of results before it reads one.
    ASSERT_FALSE(probe.RunActive());
    rt().Frame();
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// The sense is reversed: a row is good when the gate reports a failure. All rows share one car,
// probe and director, so the checks at the end of a row are also what the next row relies on.
TEST_F(ReplayProbeHandoverTest, EachGateFailsOnTheFaultItExistsToCatch) {
  struct Case {
    const char* label;
    std::function<void(VEXA_ReplayProbe&)> inject;
    Gate gate;
    std::string failing;
    // Every part has to occur in the failing result's detail, so a gate that fails for some other
    // reason does not count as having caught the fault.
    std::vector<std::string> detailHas;
  };
  const Gate clipMode = [](VEXA_ReplayProbe& p) { return p.RunCameraClipModeGate(); };
  // Leaves the argument at its default; the row without a shell passes false instead and injects
  // nothing, because the missing shell is itself the fault.
  const Gate tv = [](VEXA_ReplayProbe& p) { return p.RunCameraTvHandoverGate(); };
  const Case cases[] = {
      {"a clip planned on the recording buffer",
       [](VEXA_ReplayProbe&) { VEXA_ReplayCameraDirector::testFaults.planOnRecordingBuffer = true; }, clipMode,
       "replay-camera-clip-mode-buffer-plan-focus", {"playingClipOnItsOwnBuffer=True"}},
      {"no shell: the plan has a position at the held frame", [](VEXA_ReplayProbe&) {},
       [](VEXA_ReplayProbe& p) { return p.RunCameraTvHandoverGate(false); }, "replay-camera-tv-handover",
       {"has a position=True"}},
      {"a hand-picked TV shown from the nearest valid segment",
       [](VEXA_ReplayProbe&) { VEXA_ReplayCameraDirector::testFaults.tvWithoutPlan = true; }, tv,
       "replay-camera-tv-handover", {"over the empty stretch active=TV mode=REPLAY"}},
      {"an Auto TV kept on over the empty stretch",
       [](VEXA_ReplayProbe&) { VEXA_ReplayCameraDirector::testFaults.autoTvWithoutPlan = true; }, tv,
       "replay-camera-tv-handover", {"reached TV=True after moving into the empty stretch (paused) active=TV"}},
      {"a crash camera that ignores the replay",
       [](VEXA_ReplayProbe&) { VEXA_CrashCamera::testFaults.startsDuringReplay = true; },
       [](VEXA_ReplayProbe& p) { return p.RunCameraNoCrashHijackGate(); }, "replay-camera-no-crash-hijack",
       {"during replay: crashCamActive=True"}},
      {"an end that restores the target saved at the start",
       [](VEXA_ReplayProbe&) { VEXA_ReplayCameraDirector::testFaults.restoreSavedTarget = true; },
       [](VEXA_ReplayProbe& p) { return p.RunCameraFollowsNewPlayerGate(); }, "replay-camera-follows-new-player",
       {"activePlayerVehicle=" + std::string(VEXA_ReplayProbe::CameraSecondCarName) + " cameraTarget="}},
      // Last: the camera goes down with a rig inside the director.
      {"a rig built inside the director's tree",
       [](VEXA_ReplayProbe&) { VEXA_ReplayDirector::testFaults.rigUnderDirector = true; },
       [](VEXA_ReplayProbe& p) { return p.RunCameraTeardownGate(); }, "replay-camera-survives-director-teardown",
       {"rigIsRoot=False", "cameraAlive=False"}},
  };
  VEXA_CarController* car = Player();
  VEXA_Camera* cam = PlayerCamera(car);
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  // Taken once and compared with Current() after each row, the teardown row included: whatever a
  // gate builds or tears down, this director has to be the current one again.
  VEXA_ReplayDirector* d = probe->director.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Three rows look for a failure named replay-camera-tv-handover. Without the clear, Find could
    // return the result of an earlier row.
    probe->results.clear();
    c.inject(*probe);
    // The fault has to be in place before the gate is made and run. A negative frame count stops
    // the whole test, not just this row.
    ASSERT_GE(FramesUntilDone(*probe, c.gate(*probe)), 0);
    // Switched off before the results are read, so that the next row runs with its own fault
    // alone. VEXA_Camera's faults are not in this list because no row sets them; a new row that
    // does must reset them here too.
    VEXA_ReplayCameraDirector::testFaults = {};
    VEXA_ReplayDirector::testFaults = {};
    VEXA_CrashCamera::testFaults = {};
    const auto* r = Find(*probe, c.failing);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->pass) << r->detail;
    for (const std::string& part : c.detailHas) EXPECT_TRUE(Has(r->detail, part)) << r->detail;
    // A gate that fails still has to give everything back: no replay running, no shell left in the
    // scene, slow motion on crashes switched on again.
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::CameraTvShellName), nullptr);
    EXPECT_TRUE(d->slowMoOnCrashes);
    EXPECT_EQ(VEXA_ReplayDirector::Current(), d);
  }
  // Compares the pointer value only. The last row ends with cameraAlive=False, so cam must not be
  // dereferenced after the loop.
  EXPECT_NE(cam, nullptr);
  probe->RestoreAll();
}

TEST_F(ReplayProbeHandoverTest, TheCrashGateKeepsASceneCrashCameraAndFailsAWeakRecordedImpact) {
  VEXA_CarController* car = Player();
  PlayerCamera(car);
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(probe->cameraClip, nullptr);
  // A second owner of the recorded clip: the loop below puts the weak clip into cameraClip, which
  // would otherwise drop the probe's hold on this one.
  const std::shared_ptr<QuorvaneGames::VEXA_ReplayClip> strong = probe->cameraClip;
  int v = 0;
  // The bound is tested before the name is read. With no match v ends at VehicleCount(), which the
  // assertion below stops before v is used as a vehicle index.
  while (v < strong->VehicleCount() && strong->vehicleNames[static_cast<std::size_t>(v)] != car->gameObject().name())
    ++v;
  ASSERT_LT(v, strong->VehicleCount());
  std::shared_ptr<QuorvaneGames::VEXA_ReplayClip> weak =
      VEXA_ReplayProbe::WithSingleWeakImpact(*strong, v, strong->frameCount - 30, true);

  // Placed in the scene and given a frame before the gate runs, so the gate finds a crash camera
  // and has no need to provide its own.
  platform::GameObject* own = platform::GameObject::Create("Scene Crash Camera");
  own->AddComponent<VEXA_CrashCamera>();
  rt().Frame();
  struct Case {
    const char* label;
    std::shared_ptr<QuorvaneGames::VEXA_ReplayClip> clip;
    bool pass;
    std::string detailHas;
  };
  // In the second row nothing takes the view, yet the gate must fail: an impact too weak to fire
  // the crash camera cannot show that the replay held it back.
  const Case cases[] = {
      {"the scene's crash camera, the strong recorded impact", strong, true, "crashCameraProvisionedByProbe=False"},
      {"a recorded impact below the trigger", weak, false,
       "during replay: crashCamActive=False EvaluateImpact(\u0394v 24)=False VEXA.TriggerCrashCam()=False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    probe->results.clear();
    probe->cameraClip = c.clip;
    ASSERT_GE(FramesUntilDone(*probe, probe->RunCameraNoCrashHijackGate()), 0);
    // The first result has to pass with both clips; only the second carries the verdict that
    // changes with the impact.
    ASSERT_EQ(probe->results.size(), 2u);
    EXPECT_TRUE(probe->results[0].pass) << probe->results[0].detail;
    EXPECT_EQ(probe->results[1].pass, c.pass) << probe->results[1].detail;
    EXPECT_TRUE(probe->results[1].provoked);
    EXPECT_TRUE(Has(probe->results[1].detail, c.detailHas)) << probe->results[1].detail;
    // A removal that takes effect only with the next frame would show in the lookup below, which
    // compares the object itself and so would not accept a rebuilt one of the same name.
    rt().Frame();
    EXPECT_EQ(platform::GameObject::Find("Scene Crash Camera"), own);
  }
  probe->RestoreAll();
}

TEST_F(ReplayProbeHandoverTest, WithoutAPlayerCameraTheClipAndTvGatesFailAndBuildNothing) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(probe->cameraSecondCar);
  ASSERT_GE(FramesUntilDone(*probe, probe->RunCameraTvHandoverGate()), 0);
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_FALSE(probe->results[0].pass);
  EXPECT_EQ(probe->results[0].detail, "no active VEXA_Camera");
  EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::CameraTvShellName), nullptr);

  // The second gate starts from an empty list; it may leave several results, so the one of
  // interest is looked up by name.
  probe->results.clear();
  ASSERT_GE(FramesUntilDone(*probe, probe->RunCameraClipModeGate()), 0);
  const auto* focus = Find(*probe, "replay-camera-clip-mode-buffer-plan-focus");
  ASSERT_NE(focus, nullptr);
  EXPECT_FALSE(focus->pass);
  EXPECT_TRUE(Has(focus->detail, ") ok=False")) << focus->detail;
  probe->RestoreAll();
}

TEST_F(ReplayProbeHandoverTest, DisablingTheProbeInsideTheTvGateGivesTheSlowMotionBack) {
  VEXA_CarController* car = Player();
  PlayerCamera(car);
  platform::GameObject::Create("Scene Director")->AddComponent<VEXA_ReplayDirector>();  // outlives the restore
  rt().Frame();
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  VEXA_ReplayDirector* d = probe->director.get();
  ASSERT_TRUE(d->slowMoOnCrashes);
  probe->StartCoroutine(probe->RunCameraTvHandoverGate());
  // Steps by hand to stop in the middle of the gate, at the first frame where the override is on.
  // The assertion after the loop tells that apart from running out of frames.
  for (int frame = 0; frame < 20000 && !probe->cameraSlowMoOverridden; ++frame) rt().Frame();
  ASSERT_TRUE(probe->cameraSlowMoOverridden);
  EXPECT_FALSE(d->slowMoOnCrashes);
  probe->SetEnabled(false);
  rt().Frame();
  EXPECT_TRUE(d->slowMoOnCrashes);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::CameraTvShellName), nullptr);
}

TEST_F(ReplayProbeHandoverTest, ThePausedScrubEntryJudgesTheChaseCameraAndGivesItsStyleBack) {
  struct Case {
    const char* label;
    std::function<void(VEXA_ReplayDirector&)> inject;
    bool pass;
    std::string detailHas;
  };
  // In the second row the camera is still in chase, so the failure comes from its heading: scaled
  // frame time stands still during a pause, and smoothing based on it does not turn the camera. In
  // the third the start throws, and the entry must still finish with one result.
  const Case cases[] = {
      {"the camera as it is", [](VEXA_ReplayDirector&) {}, true, "inChase=True"},
      {"smoothing on the scaled frame time",
       [](VEXA_ReplayDirector&) { VEXA_Camera::testFaults.smoothOnScaledTime = true; }, false, "inChase=True"},
      {"a refused start",
       [](VEXA_ReplayDirector& d) { d.SetStartFaultForTesting([] { throw std::runtime_error("refused"); }); }, false,
       "StartReplay="},
  };
  VEXA_CarController* car = Player();
  VEXA_Camera* cam = PlayerCamera(car);
  VEXA_ReplayDirector* d = platform::GameObject::Create("Scene Director")->AddComponent<VEXA_ReplayDirector>();
  rt().Frame();
  VEXA_ReplayProbe* probe = AddProbe();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    cam->tPSMode = VEXA_Camera::TPSMode::TPS1;
    c.inject(*d);
    RunEntry(*probe, &VEXA_ReplayProbe::RunCameraScrubOnly);
    VEXA_Camera::testFaults = {};
    // This fault sits on the director and not in the static switches, so the fixture's destructor
    // does not clear it.
    d->SetStartFaultForTesting({});
    // Nothing here empties the list between rows, so a count of one also shows that each run
    // begins with fresh results.
    ASSERT_EQ(probe->results.size(), 1u);
    const auto& r = probe->results[0];
    EXPECT_EQ(r.name, "replay-camera-paused-scrub-chase");
    EXPECT_EQ(r.pass, c.pass) << r.detail;
    EXPECT_TRUE(r.provoked) << r.detail;
    EXPECT_TRUE(Has(r.detail, c.detailHas)) << r.detail;
    EXPECT_EQ(cam->tPSMode, VEXA_Camera::TPSMode::TPS1);
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
    EXPECT_FALSE(car->Inputs()->IsControlled());
  }
}

TEST_F(ReplayProbeHandoverTest, TheScrubEntryWithoutAPlayerFailsSetupWithItsOwnTexts) {
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunCameraScrubOnly();
  // No frame has run since the call: a failed setup finishes within the entry itself.
  ASSERT_TRUE(probe->Finished());
  ASSERT_EQ(probe->results.size(), 1u);
  EXPECT_EQ(probe->results[0].name, "setup");
  EXPECT_FALSE(probe->results[0].pass);
  EXPECT_EQ(probe->results[0].detail, "no player vehicle with a VEXA_Input and a rigid body in the scene");
  EXPECT_EQ(probe->results[0].whatFails,
            "Load VEXA_Scene_Blank_Prototype or spawn a vehicle before running the scrub gate.");
}

TEST_F(ReplayProbeHandoverTest, HeadingsWrapAcrossNorthAndTheScrubSeeksAndVerdictFollowTheTurn) {
  struct HeadingCase {
    float a, b, change;
  };
  // Changes lie above -180 and up to 180. From 350 to 10 the plain difference is -340, and adding
  // 360 gives 20; from 90 to 300 it is 210, which becomes -150. A half turn counts as +180 in both
  // directions.
  for (const HeadingCase& c : {HeadingCase{350.0f, 10.0f, 20.0f}, HeadingCase{10.0f, 350.0f, -20.0f},
                               HeadingCase{0.0f, 180.0f, 180.0f}, HeadingCase{180.0f, 0.0f, 180.0f},
                               HeadingCase{90.0f, 300.0f, -150.0f}})
    EXPECT_FLOAT_EQ(VEXA_ReplayProbe::SignedHeadingChange(c.a, c.b), c.change) << c.a << " -> " << c.b;
  EXPECT_NEAR(VEXA_ReplayProbe::HeadingOf(platform::Quaternion::Euler(0.0f, -30.0f, 0.0f)), 330.0f, 1e-3f);

  struct SeekCase {
    float length, first, second;
  };
  // The second seek is 0.15 before the end and never below 0. The first fits the larger of 65 % of
  // the length and the length less 2: 8 for 10, but 2.6 for 4. For 0.1 the second seek falls
  // before the first.
  for (const SeekCase& c : {SeekCase{10.0f, 8.0f, 9.85f}, SeekCase{4.0f, 2.6f, 3.85f}, SeekCase{0.1f, 0.065f, 0.0f}}) {
    const auto seeks = VEXA_ReplayProbe::PausedScrubPositions(c.length);
    EXPECT_NEAR(seeks.first, c.first, 1e-5f) << c.length;
    EXPECT_NEAR(seeks.second, c.second, 1e-5f) << c.length;
  }

  struct VerdictCase {
    float car, camera;
    bool inChase;
    // Empty means the car turned too little to judge the camera, which is not the same as a
    // failure.
    std::optional<bool> verdict;
  };
  // A car turn of 19.9 gives no verdict, while 20 is judged. A camera turn of exactly half the
  // car's (30 of 60) passes and one just under half (9.9 of 20) fails; outside chase even 45 of 60
  // fails.
  for (const VerdictCase& c : {VerdictCase{60.0f, 0.0f, true, false}, VerdictCase{60.0f, 30.0f, true, true},
                               VerdictCase{60.0f, 45.0f, false, false}, VerdictCase{19.9f, 0.0f, true, std::nullopt},
                               VerdictCase{20.0f, 9.9f, true, false}})
    EXPECT_EQ(VEXA_ReplayProbe::JudgePausedScrub(c.car, c.camera, c.inChase), c.verdict) << c.car << "/" << c.camera;
}

}  // namespace
