// The replay probe's camera section on the shared test vehicle with a player
// camera: the camera entry's report against the replay system (the hand-over
// gates' faults are in VEXA_ReplayProbeCameraHandover_test.cpp), a car that
// never reaches the wall, a second run reusing the staged objects, the shot
// tour and the allocation gate against injected camera-director faults, and
// the change-camera guard test with a throwing action.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/replay_director_access.h"

namespace {

using platform::AllocationCounter;
using QuorvaneGames::VEXA_Camera;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayCameraDirector;
using QuorvaneGames::VEXA_ReplayCameraDirectorTestFaults;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeTest;

// Drives the replay probe's camera gates on a real player car and camera, then reads their
// verdicts from the probe's results and metrics. Two tests run the whole camera entry through
// RunCamera. Others take a probe that has already recorded a drive and step one of its routines
// with FramesUntilDone, so that faults can be swapped between rounds on the same recording. The
// last test calls the static guard helper with no probe at all. The injected faults, the
// allocation counter's reading and the time scale are statics shared by the tests, so each must be
// back at its default before the next test starts.
class ReplayProbeCameraTest : public ReplayProbeTest {
 protected:
  // The resets sit in the destructor because a fatal ASSERT leaves the test body early and skips
  // any reset further down. The destructor still runs then, and the next test starts without
  // injected faults.
  ~ReplayProbeCameraTest() override {
    VEXA_ReplayCameraDirector::testFaults = {};
    VEXA_ReplayDirector::testFaults = {};
    AllocationCounter::SetFrameReading(AllocationCounter::FrameReading::Measured);
    platform::Time::SetTimeScale(1.0f);
  }
  // Runs the camera entry to its report.
  void RunCamera(VEXA_ReplayProbe& probe) {
    probe.RunCamera();
    // The cap turns a run that never ends into a failure on the next line instead of a hang. At
    // 0.02 s a frame, 40000 frames are 800 s of simulated time.
    for (int frame = 0; frame < 40000 && probe.RunActive(); ++frame) rt().Frame();
    // A fatal failure here returns from this helper only. The calling test carries on, so it has
    // to check the probe's state itself before it relies on the report.
    ASSERT_FALSE(probe.RunActive());
    rt().Frame();
  }
  // Returns the first metric with the name. An absent one gives a marker text, which makes a
  // search for an expected piece fail readably. A check that some text is absent would pass on the
  // marker, so pair it with one that must match.
  static std::string Metric(const VEXA_ReplayProbe& probe, const std::string& name) {
    for (const auto& m : probe.metrics)
      if (m.name == name) return m.value;
    return "<missing>";
  }
};

TEST_F(ReplayProbeCameraTest, TheCameraEntryJudgesTheReplayAndLeavesTheSceneAsItWas) {
  VEXA_CarController* car = Player();
  VEXA_Camera* cam = PlayerCamera(car);
  // This director stands in the scene before the probe exists. The run has to hand the scene back
  // to it, which the checks on Current, enabled and slowMoOnCrashes confirm at the end.
  VEXA_ReplayDirector* sceneDirector =
      platform::GameObject::Create("Scene Director")->AddComponent<VEXA_ReplayDirector>();
  // Gives the flag a known value before the run, so that an entry that switched crash mode on and
  // left it on would fail the check at the end.
  cam->useCrashCameraMode = false;
  rt().Frame();
  VEXA_ReplayProbe* probe = AddProbe();
  RunCamera(*probe);
  ASSERT_TRUE(probe->Finished());

  const std::string drive = Metric(*probe, "camera.drive");
  // rfind with start 0 can match only at the very beginning, so this is a starts-with test. It
  // also rules out the marker for an absent metric, on which the next check alone would pass.
  EXPECT_EQ(drive.rfind("impactsOnPlayer=", 0), 0u) << drive;
  // At least one impact is required. A count of 10 does not trip this, because
  // "impactsOnPlayer=10" does not contain "impactsOnPlayer=0".
  EXPECT_EQ(drive.find("impactsOnPlayer=0"), std::string::npos) << drive;
  for (const char* part : {" peakSpeedBeforeWall=", " recordedSeconds=", " playerSlot=", " secondCarSlot=", " clip="})
    EXPECT_NE(drive.find(part), std::string::npos) << drive;
  EXPECT_NE(drive.find(" vehicles, "), std::string::npos) << drive;

  // The order is part of what is tested, and the detail checks below address results by position:
  // 0 is the TV plan, 4 the restore, 9 the crash hijack and 11 the teardown. A check inserted in
  // the middle shifts those indices.
  const std::vector<std::string> order = {"replay-camera-tv-planned",
                                          "replay-camera-crash-slowmo",
                                          "replay-camera-slowmo-composition",
                                          "replay-camera-alloc-free",
                                          "replay-camera-restored",
                                          "replay-camera-clip-mode-buffer-plan-focus",
                                          "replay-camera-clip-mode",
                                          "replay-camera-tv-handover",
                                          "replay-camera-no-crash-hijack-control",
                                          "replay-camera-no-crash-hijack",
                                          "replay-camera-follows-new-player",
                                          "replay-camera-survives-director-teardown"};
  // Fatal, because the loop and the fixed indices below would read past the end of a shorter list.
  ASSERT_EQ(probe->results.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto& r = probe->results[i];
    EXPECT_EQ(r.name, order[i]);
    // Both flags matter: a check whose situation never came about reports pass as true and
    // provoked as false, so pass alone would accept a run that tested nothing.
    EXPECT_TRUE(r.pass && r.provoked) << r.name << ": " << r.detail;
  }
  const std::string plan = Metric(*probe, "camera.tvPlan");
  EXPECT_NE(probe->results[0].detail.find(plan), std::string::npos);
  for (const char* part : {"parentRestored=True", "modeRestored=True", "targetRestored=True", "cycle suppressed=True"})
    EXPECT_NE(probe->results[4].detail.find(part), std::string::npos) << probe->results[4].detail;
  const std::string& crash = probe->results[9].detail;
  EXPECT_NE(crash.find("crashCameraProvisionedByProbe=True"), std::string::npos) << crash;
  const std::string& teardown = probe->results[11].detail;
  for (const char* part : {"non-Current director StartReplay=Failed refused=True", "rigDestroyed=True",
                           "cameraAlive=True", "inAnyReplayRig=False", "rigIsRoot=True"})
    EXPECT_NE(teardown.find(part), std::string::npos) << teardown;

  const auto reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(ReadJson(reports[0])["allPass"].get<bool>());
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_TRUE(sceneDirector->slowMoOnCrashes);
  EXPECT_FALSE(cam->useCrashCameraMode);
  EXPECT_TRUE(sceneDirector->enabled());
  EXPECT_EQ(VEXA_ReplayDirector::Current(), sceneDirector);
  // The scene manager, the camera and the director must all point at the same objects as before
  // the run, although the gates switch players, hand cameras over and tear a director down in
  // between.
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Existing()->activePlayerVehicle.get(), car);
  EXPECT_EQ(cam->TargetVehicle(), car);
  // Objects the probe stages under these fixed names must be gone, or they would stay behind in
  // the user's scene.
  for (const char* name : {VEXA_ReplayProbe::CameraSecondCarName, VEXA_ReplayProbe::CameraWallName,
                           VEXA_ReplayProbe::PhotoModeHostName, VEXA_ReplayProbe::CameraTvShellName,
                           VEXA_ReplayProbe::CameraCrashCameraName, VEXA_ReplayProbe::CameraTeardownDirectorName})
    EXPECT_EQ(platform::GameObject::Find(name), nullptr) << name;
  EXPECT_FALSE(car->Inputs()->IsControlled());
}

TEST_F(ReplayProbeCameraTest, ACarThatNeverReachesTheWallLeavesTheSlowMotionUnprovoked) {
  VEXA_CarController* car = Player();
  std::vector<QuorvaneGames::VEXA_Engine*> engines;
  car->GetComponentsInChildren<QuorvaneGames::VEXA_Engine>(engines, true);
  // With an empty list the loop below would do nothing, the car would drive into the wall as
  // usual, and the test would fail for the wrong reason.
  ASSERT_FALSE(engines.empty());
  // Without torque the car cannot reach the wall under its own power, so the recording holds no
  // impact for the slow-motion gates to work on.
  for (QuorvaneGames::VEXA_Engine* engine : engines) engine->maximumTorqueAsNM = 0.0f;
  PlayerCamera(car);
  VEXA_ReplayProbe* probe = AddProbe();
  RunCamera(*probe);

  // The space after the zero ends the number, so the prefix matches a count of exactly 0.
  EXPECT_EQ(Metric(*probe, "camera.drive").rfind("impactsOnPlayer=0 ", 0), 0u) << Metric(*probe, "camera.drive");
  for (const char* name : {"replay-camera-crash-slowmo", "replay-camera-slowmo-composition"}) {
    const auto* r = Find(*probe, name);
    ASSERT_NE(r, nullptr) << name;
    // An impact that never happened is not a failure of the replay. The gate passes but says that
    // it was not provoked, and its detail gives the reason.
    EXPECT_TRUE(r->pass);
    EXPECT_FALSE(r->provoked);
    EXPECT_EQ(r->detail,
              "NOT PROVOKED \u2014 no timeline impact in the window (the drop box / wall provocation did not land "
              "one): impacts=0");
  }
  // These two gates need no impact, so they still have to pass on a recording without one.
  for (const char* name : {"replay-camera-alloc-free", "replay-camera-restored"}) {
    const auto* r = Find(*probe, name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_TRUE(r->pass) << name << ": " << r->detail;
  }
}

TEST_F(ReplayProbeCameraTest, ASecondDriveReusesTheParkedCarAndTheWallWhereTheyStand) {
  VEXA_CarController* car = Player();
  PlayerCamera(car);
  // The probe comes back with its first drive recorded and the second car and the wall in place.
  // The call to RecordCameraDrive below is therefore the second drive.
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  ASSERT_TRUE(probe->cameraSecondCar);
  ASSERT_TRUE(probe->cameraWall);
  ASSERT_NE(probe->cameraClip, nullptr);
  // The raw pointers and the position are taken before the second drive, so that the comparisons
  // after it can tell reuse from destroying and creating the objects again.
  VEXA_CarController* second = probe->cameraSecondCar.get();
  platform::GameObject* wall = probe->cameraWall.get();
  const platform::Vector3 wallAt = wall->transform().position();
  EXPECT_EQ(second->gameObject().name(), VEXA_ReplayProbe::CameraSecondCarName);

  ASSERT_GE(FramesUntilDone(*probe, probe->RecordCameraDrive()), 0);
  EXPECT_EQ(probe->cameraSecondCar.get(), second);
  EXPECT_EQ(probe->cameraWall.get(), wall);
  EXPECT_EQ(wall->transform().position(), wallAt);
  EXPECT_EQ(probe->metrics.size(), 2u);
  EXPECT_FALSE(car->Inputs()->IsControlled());
  // Impact counting must be off again once the drive is over, just as the car's inputs must be
  // released.
  EXPECT_FALSE(probe->countImpacts);
  probe->RestoreAll();
}

TEST_F(ReplayProbeCameraTest, TheShotTourAndTheAllocationGateCatchEachDirectorFault) {
  struct Case {
    const char* label;
    VEXA_ReplayCameraDirectorTestFaults faults;
    AllocationCounter::FrameReading reading;
    std::vector<std::string> failing;  // the checks that fail; the first one's (else the restore's) detail holds detailHas
    std::vector<std::string> detailHas;
  };
  using Reading = AllocationCounter::FrameReading;
  // The first name in failing is the check whose detail is searched, so its place in the list
  // matters. An empty list means the fault only changes the tour: with the last plan position
  // dropped, the TV shot falls back to TPS and everything passes. With tvWithoutPlan added, the
  // shot stays on TV and the restore check fails. The counter that reads 0 shows that a zero
  // reading is accepted only from a counter proven to work.
  const Case cases[] = {
      {"a shot that leaves the camera off the rig", {.cameraOffRig = true}, Reading::Measured,
       {"replay-camera-restored", "replay-camera-crash-slowmo"}, {"/NOT-RIG", "shotsRight=False"}},
      {"a director that moves its own object", {.moveDirectorObject = true}, Reading::Measured,
       {"replay-camera-restored"}, {"directorTransformUnmoved=False"}},
      {"a stop that keeps the camera in REPLAY", {.keepCameraOnEnd = true}, Reading::Measured,
       {"replay-camera-restored"}, {"modeRestored=False", "parentRestored=False"}},
      {"no trackside position for the playhead's stretch", {.tvPlanDropsLast = true}, Reading::Measured, {},
       {" TV:TPS fov="}},
      {"a TV shot kept on where the plan has no position", {.tvPlanDropsLast = true, .tvWithoutPlan = true},
       Reading::Measured, {"replay-camera-restored"}, {" TV:REPLAY/active=TV", "shotsRight=False"}},
      {"1 byte in every tick", {.tickAllocationBytes = 1}, Reading::Measured, {"replay-camera-alloc-free"},
       {" over floor, 1.0", "zero=False"}},
      {"a counter that reads 0 in every frame", {}, Reading::AlwaysZero, {"replay-camera-alloc-free"},
       {"instrumentAlive=False"}},
  };
  VEXA_CarController* car = Player();
  VEXA_Camera* cam = PlayerCamera(car);
  // One recorded drive serves all the cases, so each round must undo what its fault left behind
  // before the next begins.
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The loop further down judges every result against this case's list, so results of an earlier
    // case must not remain.
    probe->results.clear();
    VEXA_ReplayCameraDirector::testFaults = c.faults;
    AllocationCounter::SetFrameReading(c.reading);
    ASSERT_GE(FramesUntilDone(*probe, probe->RunCameraSessionGates()), 0);
    // Cleared as soon as the gates are done, because the frames at the end of the round record the
    // history for the next case and must run without the fault.
    VEXA_ReplayCameraDirector::testFaults = {};
    AllocationCounter::SetFrameReading(Reading::Measured);
    const auto* first = Find(*probe, c.failing.empty() ? "replay-camera-restored" : c.failing.front());
    ASSERT_NE(first, nullptr);
    for (const std::string& part : c.detailHas)
      EXPECT_NE(first->detail.find(part), std::string::npos) << first->detail;
    // Covers all the results and not just the expected failures, so a fault that also upsets an
    // unrelated check is noticed.
    for (const auto& r : probe->results) {
      const bool expectFail = std::find(c.failing.begin(), c.failing.end(), r.name) != c.failing.end();
      EXPECT_EQ(r.pass, !expectFail) << r.name << ": " << r.detail;
    }
    // What a faulty stop left is put back by hand; then the next replay needs recorded history again.
    cam->transform().SetParent(nullptr, true);
    cam->cameraMode = VEXA_Camera::CameraMode::TPS;
    cam->SetTarget(car);
    // One of the faults moves the director's own object. Setting the origin after every round
    // keeps that shift out of the later ones.
    probe->director->transform().SetPosition({});
    rt().RunFrames(400);  // 8 s: a window of two trackside segments
  }
  probe->RestoreAll();
}

TEST_F(ReplayProbeCameraTest, WithACinematicCameraInTheSceneTheTourTakesTheCinematicShot) {
  VEXA_CarController* car = Player();
  PlayerCamera(car);
  platform::GameObject* rig = platform::GameObject::Create("Cinematic Rig");
  auto* cinematic = rig->AddComponent<QuorvaneGames::VEXA_CinematicCamera>();
  // The pivot is a child of the rig and is assigned by hand, so the cinematic camera has its pivot
  // before the tour starts.
  cinematic->pivot = platform::GameObject::Create("Cinematic Pivot", &rig->transform());
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  ASSERT_GE(FramesUntilDone(*probe, probe->RunCameraSessionGates()), 0);
  const auto* restored = Find(*probe, "replay-camera-restored");
  ASSERT_NE(restored, nullptr);
  EXPECT_TRUE(restored->pass) << restored->detail;
  // An entry of the tour reads as the shot asked for, a colon, and the mode the camera really
  // took. Here the two agree, whereas " TV:TPS" in the fault table above shows a shot that fell
  // back.
  EXPECT_NE(restored->detail.find(" Cinematic:CINEMATIC fov="), std::string::npos) << restored->detail;
  probe->RestoreAll();
}

TEST_F(ReplayProbeCameraTest, TheSlowMotionGatesCatchEachTimeControlFault) {
  using QuorvaneGames::VEXA_ReplayDirectorTestFaults;
  struct Case {
    const char* label;
    VEXA_ReplayCameraDirectorTestFaults cameraFaults;
    VEXA_ReplayDirectorTestFaults directorFaults;
    bool slowMoPass, compositionPass;
    std::string detailHas;  // in the failing check's detail
  };
  // Each fault breaks exactly one of the two gates and leaves the other passing. In the second row
  // a replay speed of 0.5 is halved again by slow motion and gives 0.25. The last row runs without
  // faults on the same replay and shows that the earlier rounds left nothing behind.
  const Case cases[] = {
      {"a hand-picked Chase that slows", {.slowOnPickedShots = true}, {}, false, true,
       "manual Chase through the impact slowed=True"},
      {"a speed below 1 multiplied by the slow-motion scale", {}, {.slowBelowSpeedOne = true}, true, false,
       "speed 0.5: timeScale=0.25"},
      {"a time scale written while photo mode owns it", {}, {.scaleUnderPhotoMode = true}, true, false,
       "afterSetPausedCalls=0.5"},
      {"no fault", {}, {}, true, true, ""},
  };
  VEXA_CarController* car = Player();
  VEXA_Camera* cam = PlayerCamera(car);
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  ASSERT_NE(probe, nullptr);
  VEXA_ReplayDirector* d = probe->director.get();
  // The gates run inside a replay that is already playing, so the test starts it once and keeps it
  // going across all the cases.
  ASSERT_EQ(d->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started);
  // Without an impact the gates would pass as unprovoked, and the fault rows would say nothing
  // about the faults.
  ASSERT_GT(d->ImpactCount(), 0);
  const int secondSlot = d->Capture()->SlotOf(probe->cameraSecondCar.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    probe->results.clear();
    VEXA_ReplayCameraDirector::testFaults = c.cameraFaults;
    VEXA_ReplayDirector::testFaults = c.directorFaults;
    ASSERT_GE(FramesUntilDone(*probe, probe->RunCameraSlowMoGates(platform::Ref<VEXA_Camera>(cam), secondSlot)), 0);
    VEXA_ReplayCameraDirector::testFaults = {};
    VEXA_ReplayDirector::testFaults = {};
    ASSERT_EQ(probe->results.size(), 2u);
    const auto& slowMo = probe->results[0];
    const auto& composition = probe->results[1];
    EXPECT_EQ(slowMo.pass, c.slowMoPass) << slowMo.detail;
    EXPECT_EQ(composition.pass, c.compositionPass) << composition.detail;
    // If the slow-motion check is expected to pass, the composition check is the one to search.
    // The row without faults lands there too, and its empty text is found in any detail.
    const auto& failing = c.slowMoPass ? composition : slowMo;
    EXPECT_NE(failing.detail.find(c.detailHas), std::string::npos) << failing.detail;
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::PhotoModeHostName), nullptr);
    // The gates must leave the replay running, because the next case uses it again.
    EXPECT_TRUE(VEXA_ReplayDirector::IsActive());
  }
  d->StopReplay();
  probe->RestoreAll();
}

TEST_F(ReplayProbeCameraTest, TheChangeCameraGuardTestPutsFlagModeAndCountBackOnEveryWayOut) {
  VEXA_CarController* car = Player();
  VEXA_Camera* cam = PlayerCamera(car);
  // Raises only the active flag, with no replay behind it, since the guard in ChangeCamera is all
  // that is under test.
  QuorvaneGames::ReplayDirectorTestAccess::SetActive(true);
  // A count other than 0 lets the checks tell a restored value from one merely reset: the guarded
  // call is expected to report 0, and 3 has to be back afterwards.
  cam->cameraSwitchCount = 3;

  const auto cycle =
      VEXA_ReplayProbe::TestChangeCameraGuard(*cam, [](VEXA_Camera& c) { c.ChangeCamera(); });
  EXPECT_EQ(cycle.modeAfterCycle, VEXA_Camera::CameraMode::TPS);
  EXPECT_EQ(cycle.switchCountAfter, 0);
  // This is the control: without the guard the same action does change mode and count. Otherwise
  // an action that did nothing would pass as a guarded one.
  EXPECT_NE(cycle.unguardedMode, VEXA_Camera::CameraMode::TPS);
  EXPECT_NE(cycle.unguardedCount, 0);
  EXPECT_TRUE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(cam->cameraMode, VEXA_Camera::CameraMode::TPS);
  EXPECT_EQ(cam->cameraSwitchCount, 3);

  int calls = 0;
  // The helper calls the action twice. The first call returns normally and the second throws after
  // ChangeCamera has run, so the flag, the mode and the count must be put back while the exception
  // unwinds.
  EXPECT_THROW(VEXA_ReplayProbe::TestChangeCameraGuard(*cam,
                                                       [&calls](VEXA_Camera& c) {
                                                         c.ChangeCamera();
                                                         if (++calls == 2) throw std::runtime_error("change failed");
                                                       }),
               std::runtime_error);
  EXPECT_TRUE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(cam->cameraMode, VEXA_Camera::CameraMode::TPS);
  EXPECT_EQ(cam->cameraSwitchCount, 3);
  // The fixture's destructor does not touch this flag, so it is lowered here. The checks above are
  // EXPECTs, which carry on after a failure and let the test reach this line.
  QuorvaneGames::ReplayDirectorTestAccess::SetActive(false);
}

}  // namespace
