// The replay probe's restore on the shared test vehicle: nothing to give back
// changes nothing (also twice); every marker set at once (objects, spawned
// cars, directors, overridden settings, subscribed handlers, the physics
// step, the input stage, the AI driver, photo mode on an inactive host or a
// crash shot, a running replay) is given back in one call; disabling the
// probe while its replay plays stops it through the director.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using platform::GameObject;
using platform::Time;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;

// Does nothing; its address is what counts. The same function pointer is subscribed to the
// repaired event and stored in the probe, which is how the probe can take it off again.
void RestoreTestRepaired(QuorvaneGames::VEXA_CarController*) {}

// What a restore must leave as it found it.
struct RestoreTestWorld {
  // Subscribers are compared by number, so a handler left behind and one removed too many both
  // show.
  std::size_t logSubscribers = 0;
  int collisionHandlers = 0, repairedHandlers = 0;
  // Compared exactly, without tolerance, so the saved value itself has to be written back.
  float fixedDeltaTime = 0.0f, timeScale = 0.0f;
  bool replayActive = false, photoActive = false, crashActive = false;
  // Sorting makes the comparison independent of the order of creation. An object left behind shows
  // up by its name in the failure text.
  std::vector<std::string> objects;  // the scene's object names, sorted

  // Reads global state and the scene only, so it can be taken at any moment without a pointer to
  // the car, director or probe.
  static RestoreTestWorld Now() {
    RestoreTestWorld w;
    w.logSubscribers = platform::Debug::subscriberCount();
    w.collisionHandlers = QuorvaneGames::VEXA_Events::OnVEXACollisionEnter.Count();
    w.repairedHandlers = QuorvaneGames::VEXA_Events::OnVEXARepaired.Count();
    w.fixedDeltaTime = Time::fixedDeltaTime();
    w.timeScale = Time::timeScale();
    w.replayActive = VEXA_ReplayDirector::IsActive();
    w.photoActive = QuorvaneGames::VEXA_PhotoMode::IsActive;
    w.crashActive = QuorvaneGames::VEXA_CrashCamera::IsActive;
    w.objects = replay_probe_test::LiveSceneObjectNames();
    return w;
  }
  // Uses EXPECT throughout, so one failing restore reports all its differences together.
  void ExpectSame(const RestoreTestWorld& o) const {
    EXPECT_EQ(logSubscribers, o.logSubscribers);
    EXPECT_EQ(collisionHandlers, o.collisionHandlers);
    EXPECT_EQ(repairedHandlers, o.repairedHandlers);
    EXPECT_EQ(fixedDeltaTime, o.fixedDeltaTime);
    EXPECT_EQ(timeScale, o.timeScale);
    EXPECT_EQ(replayActive, o.replayActive);
    EXPECT_EQ(photoActive, o.photoActive);
    EXPECT_EQ(crashActive, o.crashActive);
    EXPECT_EQ(objects, o.objects);
  }
};

// Stage builds the scene the tests start from; they then mark the probe as owing something,
// restore, and compare with a snapshot taken before.
class ReplayProbeRestoreTest : public replay_probe_test::ReplayProbeTest {
 protected:
  // The player with an AI driver and a level-of-detail module, the player
  // camera following it, and the scene's director having recorded a second.
  void Stage() {
    // The two modules are put on child objects of the car. Later checks need them: the AI driver
    // is switched off and on again, and the level-of-detail module is forced.
    car = Player([](GameObject& root) {
      GameObject::Create("Driver", &root.transform())->AddComponent<QuorvaneGames::VEXA_AI>();
      GameObject::Create("Lod", &root.transform())->AddComponent<QuorvaneGames::VEXA_Lod>();
    });
    GameObject* rig = GameObject::Create("Player Camera");
    GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
    camera = rig->AddComponent<QuorvaneGames::VEXA_Camera>();
    camera->TPSAutoFocus = false;
    camera->SetTarget(car);
    // Makes this the scene's player camera, alongside the car as its player.
    QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerCamera = platform::Ref<QuorvaneGames::VEXA_Camera>(camera);
    sceneDirector = GameObject::Create("Scene Director")->AddComponent<VEXA_ReplayDirector>();
    probe = AddProbe();
    rt().RunFor(2.0);  // more than the shortest replay window
    // A first replay makes the director's own camera rig, which stays.
    ASSERT_EQ(sceneDirector->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started);
    // Stopped at once, since the replay is wanted just for the rig it creates. Without it the rig
    // would first appear during a test and count as an object left behind.
    sceneDirector->StopReplay();
    // Records again after that replay, so that a test can start another one straight away.
    rt().RunFor(2.0);
  }

  // Plain pointers to objects the scene owns. Stage overwrites them, so a test that stages twice
  // destroys the old objects first.
  VEXA_CarController* car = nullptr;
  QuorvaneGames::VEXA_Camera* camera = nullptr;
  VEXA_ReplayDirector* sceneDirector = nullptr;
  VEXA_ReplayProbe* probe = nullptr;
};

TEST_F(ReplayProbeRestoreTest, NothingToGiveBackChangesNothingAlsoTwice) {
  Stage();
  rt().Frame();
  const RestoreTestWorld before = RestoreTestWorld::Now();
  // The director's settings are not part of RestoreTestWorld, so they are kept separately here.
  const bool open = sceneDirector->openAtCurrentMoment, slowMo = sceneDirector->slowMoOnCrashes;
  const float autoHide = sceneDirector->autoHideSeconds;
  // The second call shows that restoring is repeatable: the first must not leave a marker that
  // makes the next one write something.
  for (int call = 0; call < 2; ++call) {
    probe->RestoreAll();
    rt().Frame();
    RestoreTestWorld::Now().ExpectSame(before);
    EXPECT_EQ(sceneDirector->openAtCurrentMoment, open);
    EXPECT_EQ(sceneDirector->slowMoOnCrashes, slowMo);
    EXPECT_EQ(sceneDirector->autoHideSeconds, autoHide);
    // The driver was not switched off by the probe, so a restore must leave it running.
    EXPECT_TRUE(car->GetComponentInChildren<QuorvaneGames::VEXA_AI>(true)->enabled());
  }
}

// The markers are filled in by hand, as if a run had been cut off with all of its sections half
// done. Everything is then given back by one RestoreAll, in two rounds that differ in what holds
// the clock.
TEST_F(ReplayProbeRestoreTest, EveryMarkerSetIsGivenBackInOneCall) {
  enum class Clock { PhotoModeOnInactiveHost, CrashShot };
  for (const Clock clock : {Clock::PhotoModeOnInactiveHost, Clock::CrashShot}) {
    SCOPED_TRACE(clock == Clock::CrashShot ? "a crash shot running" : "photo mode open on an inactive host");
    Stage();
    rt().Frame();
    // Taken before the first change; the last comparison of the round is made against it.
    const RestoreTestWorld before = RestoreTestWorld::Now();
    VEXA_ReplayDirector* d = sceneDirector;
    // The original values are kept in the test as well as in the probe's saved fields, so the
    // checks do not rely on what the probe remembers.
    const bool open = d->openAtCurrentMoment, slowMo = d->slowMoOnCrashes, crashFlag = camera->useCrashCameraMode;
    const float autoHide = d->autoHideSeconds, budget = d->damageSnapshotBudgetMB;
    const auto prefabs = d->clipVehiclePrefabs;
    auto* gearbox = car->Gearbox().get();
    const auto transmission = gearbox->transmissionType;
    QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_Settings::Instance();
    const bool mobile = settings->mobileControllerEnabled;

    probe->car = car;
    probe->director = d;
    // These three changes go through the probe's own methods, so the markers they leave are those
    // of a real run.
    probe->PlayFromTheStart();
    probe->DisableAIForRun();
    probe->AcquireDriveControl();
    // The clock, before other directors join: a replay, and photo mode or a crash shot.
    ASSERT_EQ(d->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started);
    if (clock == Clock::PhotoModeOnInactiveHost) {
      d->StopReplay();  // photo mode does not open over a replay
      auto* photo = QuorvaneGames::VEXA_PhotoMode::Instance();
      photo->EnterPhotoMode();
      ASSERT_TRUE(QuorvaneGames::VEXA_PhotoMode::IsActive);
      // The mode stays active while its host is switched off, so the probe has to close it through
      // the host reference stored on the next line.
      photo->gameObject().SetActive(false);
      probe->probePhotoModeHost = &photo->gameObject();
    } else {
      d->StopReplay();  // a crash shot does not start over a replay
      auto* crash = GameObject::Create("Restore Crash Camera")->AddComponent<QuorvaneGames::VEXA_CrashCamera>();
      probe->probeCrashCamera = crash;
      const platform::Vector3 at = car->transform().position();
      // The sequence gets a point 1 up and 2.25 along z from the car, and a direction that leads
      // back toward it.
      ASSERT_TRUE(crash->BeginSequence(car, at + platform::Vector3(0.0f, 1.0f, 2.25f), {0.0f, 0.0f, -1.0f}));
      ASSERT_TRUE(QuorvaneGames::VEXA_CrashCamera::IsActive);
      // The order matters: a replay may start over a crash shot but not the other way round. This
      // round therefore reaches RestoreAll with both running, while the photo mode round reaches
      // it with the replay already stopped.
      ASSERT_EQ(d->StartReplay(), QuorvaneGames::VEXA_ReplayStartResult::Started);
    }

    // Objects and cars the sections made.
    const auto made = [](const char* name) { return platform::Ref<GameObject>(GameObject::Create(name)); };
    // Each object goes into the field its section would have used. One that restore forgets is
    // found by name in the final scene comparison.
    probe->impactWall = made("Restore Impact Wall");
    probe->probeWall = made("Restore Probe Wall");
    probe->cameraWall = made("Restore Camera Wall");
    probe->cameraShell = made("Restore Camera Shell");
    probe->dropBox = made("Restore Drop Box");
    probe->propCube = made("Restore Prop Cube");
    probe->detachedPartObject = made("Restore Detached Part");
    // The cars stand in a row at z = 20, at x = -20, -10, 0 and 10, which keeps them 10 apart and
    // clear of each other.
    const auto spawn = [](float x) { return vehicle_test::SpawnTestVehicle("ReplayProbeCar", {x, 0.6f, 20.0f}); };
    probe->overlapCar = spawn(-20.0f);
    probe->partCar = spawn(-10.0f);
    probe->cameraSecondCar = spawn(0.0f);
    probe->spawnedPlayer = spawn(10.0f);
    // Cars made this way are entered in t12Spawned, which must be empty after the restore.
    probe->SpawnT12Car(car, {30.0f, 0.0f, 0.0f});
    probe->SpawnT12Car(car, {-30.0f, 0.0f, 0.0f});
    probe->overlapPairA = {platform::Ref<platform::Collider>(VEXA_ReplayProbe::FirstBodyCollider(&car->gameObject()))};
    probe->overlapPairB = {platform::Ref<platform::Collider>(
        VEXA_ReplayProbe::FirstBodyCollider(&probe->overlapCar->gameObject()))};
    // Collisions between the player's body and the overlap car are switched off here; the flag on
    // the next line tells the restore that they have to be switched on again.
    probe->SetOverlapPairsIgnored(true, false);
    probe->overlapIgnoredByProbe = true;
    // Directors the sections added, switched off or took away.
    GameObject* teardown = GameObject::Create("Restore Teardown Director");
    teardown->AddComponent<VEXA_ReplayDirector>();
    probe->probeTeardownDirector = teardown;
    probe->t12ScratchDirector = GameObject::Create("Restore Scratch Director")->AddComponent<VEXA_ReplayDirector>();
    probe->singleSlotDirector = GameObject::Create("Restore Single Slot")->AddComponent<VEXA_ReplayDirector>();
    GameObject* disabledHolder = GameObject::Create("Restore Disabled Director");
    auto* disabled = disabledHolder->AddComponent<VEXA_ReplayDirector>();
    // This director and the deactivated one below stand for directors the scene already had. They
    // must be switched back on, not destroyed, which is why the test removes them itself at the
    // end.
    disabled->SetEnabled(false);
    probe->teardownDisabledDirector = disabled;
    GameObject* deactivated = GameObject::Create("Restore Deactivated Director");
    deactivated->AddComponent<VEXA_ReplayDirector>();
    deactivated->SetActive(false);
    probe->t12DeactivatedDirector = deactivated;
    GameObject* recorderHolder = GameObject::Create("Restore Recorder");
    recorderHolder->AddComponent<QuorvaneGames::VEXA_Recorder>()->mode =
        QuorvaneGames::VEXA_Recorder::RecorderMode::Record;
    probe->t12Recorder = recorderHolder;
    probe->scratchBuffer = std::make_unique<QuorvaneGames::VEXA_ReplayBuffer>(50, 2, 4, 0, 8, 0.02f);
    // The capture is given a raw pointer to the buffer, so the buffer has to exist first and must
    // not go before it.
    probe->scratchCapture = std::make_unique<QuorvaneGames::VEXA_ReplayCapture>(d, probe->scratchBuffer.get());
    // Overridden settings, each saved first.
    probe->cameraSlowMoOverridden = true;
    probe->cameraSavedSlowMo = slowMo;
    // Inverted rather than set to a fixed value, so it differs from the original whatever that was
    // and a missed restore cannot pass by chance.
    d->slowMoOnCrashes = !slowMo;
    probe->uiSavedAutoHide = autoHide;
    d->autoHideSeconds = autoHide + 5.0f;
    probe->clipPrefabsOverridden = true;
    probe->savedClipPrefabs = prefabs;
    d->clipVehiclePrefabs.push_back(platform::Ref<VEXA_CarController>(car));
    probe->trimSavedBudget = budget;
    d->damageSnapshotBudgetMB = budget + 1.0f;
    // There is no separate flag for this one: a camera stored here is itself the sign that its
    // crash setting was changed.
    probe->crashFlagCamera = camera;
    probe->crashFlagSaved = crashFlag;
    camera->useCrashCameraMode = !crashFlag;
    probe->uiGearbox = gearbox;
    probe->uiSavedTransmission = transmission;
    probe->uiTransmissionOverridden = true;
    gearbox->transmissionType = QuorvaneGames::VEXA_Gearbox::TransmissionType::Manual;
    // In this test the field holds the shared settings instance itself, so the mobile switch has
    // to be put back on that very object.
    probe->uiSettingsClone = settings;
    probe->uiSavedMobile = mobile;
    probe->uiMobileOverridden = true;
    settings->mobileControllerEnabled = !mobile;
    GameObject* panelHolder = GameObject::Create("Restore Panel");
    auto* panel = panelHolder->AddComponent<QuorvaneGames::VEXA_UI_ReplayPanel>();
    panel->SetEnabled(false);
    probe->uiPanel = panel;
    // Tells a panel the probe switched off from one that was off already; only the former should
    // be enabled again.
    probe->uiPanelDisabledByProbe = true;
    auto* lod = car->GetComponentInChildren<QuorvaneGames::VEXA_Lod>(true);
    lod->forceToLatestLevel = true;
    probe->skidLodForced = lod;
    auto* solver = GameObject::Create("Restore Solver")->AddComponent<QuorvaneGames::VEXA_DeformationSolver>();
    solver->SetEnabled(false);
    probe->t12DisabledSolver = solver;
    Time::SetFixedDeltaTime(0.01f);
    // The final comparison expects the step from before the test, so this relies on the scene
    // running at 0.02. A negative value means nothing is saved, and the restore must return the
    // field to -1.
    probe->savedFixedDeltaTime = 0.02f;
    const std::filesystem::path clipFile =
        QuorvaneGames::VEXA_ReplayClipIO::Folder() / "VEXA_ReplayProbe restore.vexareplay";
    // The clip folder may not exist yet, and the file has to be really on disk for its deletion to
    // be checked.
    ASSERT_TRUE(platform::Files::CreateDirectory(clipFile.parent_path()).ok());
    ASSERT_TRUE(platform::Files::WriteAllText(clipFile, "clip").ok());
    probe->probeClipFiles = {clipFile};
    probe->cameraClip = std::make_shared<QuorvaneGames::VEXA_ReplayClip>();
    // A weak pointer does not keep the clip alive, so it expires exactly when the last owner lets
    // go. That shows the probe's reference is gone without reading the probe.
    const std::weak_ptr<QuorvaneGames::VEXA_ReplayClip> clip = probe->cameraClip;
    probe->clipSampling = true;
    // Handlers on the log stream and the bus.
    for (const void* key : {probe->TeardownLogKey(), probe->ClipLogKey(), probe->UILogKey(), probe->T12LogKey()})
      platform::Debug::Subscribe(key, [](const auto&) {});
    probe->uiLogHooked = probe->t12LogHooked = true;
    QuorvaneGames::VEXA_Events::OnVEXACollisionEnter.Subscribe(probe, &VEXA_ReplayProbe::OnProbeCollisionEnter);
    probe->countImpacts = true;
    // A second handler of the same event under the same owner. The restore must remove both, or
    // the collision count stays above the one in the snapshot.
    QuorvaneGames::VEXA_Events::OnVEXACollisionEnter.Subscribe(probe, &VEXA_ReplayProbe::OnTrimCollision);
    probe->trimArmed = true;
    QuorvaneGames::VEXA_Events::OnVEXARepaired.Subscribe(&RestoreTestRepaired);
    probe->t12ThrowingHandler = &RestoreTestRepaired;
    // A single call, followed by one frame so that destroyed objects are gone before the scene is
    // looked at.
    probe->RestoreAll();
    rt().Frame();
    EXPECT_TRUE(probe->t12Spawned.empty());
    EXPECT_FALSE(probe->controlHandle.has_value());
    EXPECT_FALSE(car->Inputs()->IsControlled());
    EXPECT_TRUE(car->GetComponentInChildren<QuorvaneGames::VEXA_AI>(true)->enabled());
    EXPECT_EQ(d->openAtCurrentMoment, open);
    EXPECT_EQ(d->slowMoOnCrashes, slowMo);
    EXPECT_EQ(d->autoHideSeconds, autoHide);
    EXPECT_EQ(d->clipVehiclePrefabs, prefabs);
    EXPECT_EQ(d->damageSnapshotBudgetMB, budget);
    // Several directors were added above; once they are gone or switched back on, the scene's own
    // must be the current one.
    EXPECT_EQ(VEXA_ReplayDirector::Current(), d);
    EXPECT_EQ(camera->useCrashCameraMode, crashFlag);
    EXPECT_EQ(gearbox->transmissionType, transmission);
    EXPECT_EQ(settings->mobileControllerEnabled, mobile);
    EXPECT_TRUE(panel->enabled());
    EXPECT_FALSE(lod->forceToLatestLevel);
    EXPECT_TRUE(solver->enabled());
    EXPECT_TRUE(disabled->enabled());
    EXPECT_TRUE(deactivated->activeSelf());
    EXPECT_FALSE(std::filesystem::exists(clipFile));
    EXPECT_TRUE(clip.expired());
    EXPECT_FALSE(probe->scratchCapture);
    EXPECT_FALSE(probe->overlapIgnoredByProbe);
    EXPECT_FALSE(probe->countImpacts || probe->trimArmed || probe->clipSampling);
    EXPECT_EQ(probe->savedFixedDeltaTime, -1.0f);
    // A spawned player car was handed to the probe, so the original car must hold the player's
    // place after the restore.
    EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), car);
    // Without the objects the test made for the probe to change, the scene is as it was.
    platform::DestroyImmediate(deactivated);
    platform::DestroyImmediate(disabledHolder);
    platform::DestroyImmediate(panelHolder);
    platform::DestroyImmediate(&solver->gameObject());
    rt().Frame();
    RestoreTestWorld::Now().ExpectSame(before);
    // The second round stages everything anew, and a leftover car, camera or director would then
    // take part in it.
    platform::DestroyImmediate(&car->gameObject());
    platform::DestroyImmediate(&camera->gameObject());
    platform::DestroyImmediate(&sceneDirector->gameObject());
    platform::DestroyImmediate(&probe->gameObject());
    rt().Frame();
  }
}

TEST_F(ReplayProbeRestoreTest, DisablingTheProbeWhileItsReplayPlaysStopsItThroughTheDirector) {
  Stage();
  probe->StartRun("RunAll",
                  {{"RunPlayAndWait", [](VEXA_ReplayProbe& p) -> platform::Coroutine {
                      const auto started = p.director->StartReplay();
                      // An EXPECT because the ASSERT macros use a plain return, which a coroutine
                      // does not allow.
                      EXPECT_EQ(started, QuorvaneGames::VEXA_ReplayStartResult::Started) << p.director->LastStartMessage();
                      // Far longer than the five frames run below, so the section is still waiting
                      // when the probe is disabled. Unscaled time keeps the wait independent of
                      // the replay's clock.
                      co_await p.WaitUnscaled(30.0f);
                    }}},
                  0.0f);
  rt().RunFrames(5);
  // Makes sure there is a replay to stop; otherwise the checks below would hold trivially.
  ASSERT_TRUE(VEXA_ReplayDirector::IsActive());
  probe->SetEnabled(false);
  // No frame runs between disabling and these checks, so the stop has to be complete when
  // SetEnabled returns.
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  // The director being back in its recording state shows that it ended the replay itself, rather
  // than merely having its active flag cleared.
  EXPECT_EQ(sceneDirector->State(), VEXA_ReplayDirector::ReplayState::Recording);
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FALSE(probe->RunActive());
  EXPECT_TRUE(sceneDirector->openAtCurrentMoment);
}

}  // namespace
