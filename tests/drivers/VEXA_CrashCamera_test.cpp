// The crash camera: starting a shot (slow clock, CRASH mode, the started
// event), its exits and the time recovery on real time, the refusals, input
// cancelling, another writer of the clock, the mixer pitch.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/resources.h"
#include "tests/drivers/camera_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/wheels/solver_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::Time;
using platform::Vector3;

// What the two event handlers saw. The counters tell one event from a repeated one, and the
// pointers tell which car it was raised for.
struct Raised {
  int started = 0, ended = 0;
  VEXA_CarController* startedWith = nullptr;
  VEXA_CarController* endedWith = nullptr;
  Vector3 point;
};
// The handlers are plain functions without access to the fixture, so their record has to be
// global. The fixture's constructor clears it, or counts would carry over from one test to the
// next.
Raised g_raised;
void OnStarted(VEXA_CarController* car, Vector3 point) {
  ++g_raised.started;
  g_raised.startedWith = car;
  g_raised.point = point;
}
void OnEnded(VEXA_CarController* car) {
  ++g_raised.ended;
  g_raised.endedWith = car;
}

// Puts a crash camera beside the followed car of the base fixture and listens to its two events.
// Hit goes through the full evaluation of an impact, while Begin starts the sequence directly, so
// tests of the shot itself do not depend on the thresholds or the cooldown.
class CrashCameraTest : public drivers_test::CameraTest {
 protected:
  CrashCameraTest() {
    // The normal physics step that the tests expect to get back once a shot is over.
    Time::SetFixedDeltaTime(0.02f);
    manager_ = VEXA_SceneManager::Instance();
    // An impact counts only for the manager's active player vehicle, and the shot takes over the
    // active player camera, so both are set before any test can ask for one.
    manager_->activePlayerVehicle = platform::Ref<VEXA_CarController>(vehicle);
    manager_->activePlayerCamera = platform::Ref<VEXA_Camera>(camera);
    Follow();
    crash_ = platform::GameObject::Create("Crash Camera")->AddComponent<VEXA_CrashCamera>();
    // Cleared before subscribing, so only events of this test are counted.
    g_raised = {};
    VEXA_Events::OnVEXACrashCamStarted.Subscribe(&OnStarted);
    VEXA_Events::OnVEXACrashCamEnded.Subscribe(&OnEnded);
    rt().RunFrames(1);
  }
  ~CrashCameraTest() override {
    // The events are static and outlive the fixture. Handlers left behind would be called twice
    // for each event in the next test.
    VEXA_Events::OnVEXACrashCamStarted.Unsubscribe(&OnStarted);
    VEXA_Events::OnVEXACrashCamEnded.Unsubscribe(&OnEnded);
  }
  // An impact on the car's nose.
  bool Hit(float impulse = 18000.0f) {
    // The default impulse gives this car a delta-v between 12 and 13 in the unit of minimumDeltaV:
    // it passes with the limit at 12 and is refused at 13.
    return crash_->EvaluateImpact(vehicle, impulse, {0.0f, 1.0f, 2.25f}, {0.0f, 0.0f, -1.0f});
  }
  bool Begin() { return crash_->BeginSequence(vehicle, {0.0f, 1.0f, 2.25f}, {0.0f, 0.0f, -1.0f}); }
  // Runs frames for `seconds` of real time (1/60 s each, headless).
  void RealSeconds(float seconds) { rt().RunFrames(static_cast<int>(seconds * 60.0f + 0.5f)); }

  VEXA_SceneManager* manager_ = nullptr;
  VEXA_CrashCamera* crash_ = nullptr;
};

TEST_F(CrashCameraTest, ABeginningShotSlowsTheClockAndTakesThePlayerCamera) {
  Time::SetTimeScale(0.8f);
  crash_->slowMotionScale = 0.5f;
  ASSERT_TRUE(Begin());
  // The slowdown multiplies the scale it finds instead of replacing it: 0.8 x 0.5 = 0.4.
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.4f);
  // The physics step shrinks by the slow motion factor alone, 0.02 x 0.5 = 0.01, and not by the
  // resulting scale of 0.4.
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.01f);
  EXPECT_TRUE(VEXA_CrashCamera::IsActive);
  EXPECT_TRUE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_EQ(camera->cameraMode, drivers_test::CameraTest::Mode::CRASH);
  EXPECT_EQ(g_raised.started, 1);
  EXPECT_EQ(g_raised.startedWith, vehicle);
  EXPECT_EQ(g_raised.point, (Vector3{0.0f, 1.0f, 2.25f}));
  EXPECT_FALSE(Begin());  // one shot at a time
  EXPECT_EQ(g_raised.started, 1);
}

TEST_F(CrashCameraTest, TheShotEndsAfterItsDurationAndTheClockRampsBackOnRealTime) {
  ASSERT_TRUE(Begin());
  // The default shot lasts 3 s of real time: it still runs at 2.9 s and is over at 3.05 s.
  RealSeconds(2.9f);
  EXPECT_TRUE(VEXA_CrashCamera::IsActive);
  RealSeconds(0.15f);
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_EQ(crash_->LastExitReason(), "duration");
  // The end comes in two stages. The physics step, the camera mode and the ended event are settled
  // with the shot itself, while the time scale is still climbing and OwnsTimeNow stays true.
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_EQ(camera->cameraMode, drivers_test::CameraTest::Mode::TPS);
  EXPECT_EQ(g_raised.ended, 1);
  EXPECT_EQ(g_raised.endedWith, vehicle);
  EXPECT_TRUE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_LT(Time::timeScale(), 1.0f);
  RealSeconds(0.5f);
  EXPECT_TRUE(VEXA_CrashCamera::OwnsTimeNow);
  // At 3.55 s the ramp was still going and at 3.85 s it must be finished. Only then does the
  // camera let go of the clock.
  RealSeconds(0.3f);
  EXPECT_FALSE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  // The end of the ramp raises no second event.
  EXPECT_EQ(g_raised.ended, 1);
}

TEST_F(CrashCameraTest, WithoutARecoveryTheClockJumpsBackInTheSameFrame) {
  crash_->recoverDuration = 0.0f;
  crash_->maximumDuration = 0.5f;
  ASSERT_TRUE(Begin());
  // 0.6 s is a little more than the shot's 0.5 s. With no ramp, the scale and the ownership end
  // together with the shot.
  RealSeconds(0.6f);
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_FALSE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

// Each refusal starts nothing and changes nothing.
TEST_F(CrashCameraTest, RefusedImpactsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const std::vector<Case> cases = {
      {"below the delta-v", [this] { crash_->minimumDeltaV = 13.0f; }},
      {"not the player vehicle", [this] { manager_->activePlayerVehicle = platform::Ref<VEXA_CarController>(); }},
      {"crash mode off", [this] { camera->useCrashCameraMode = false; }},
      {"photo mode", [] { VEXA_PhotoMode::IsActive = true; }},
      {"no clear viewpoint",
       [] {
         platform::GameObject* shell = platform::GameObject::Create("Shell");
         shell->transform().SetPosition({0.0f, 1.0f, 2.25f});
         // The box is centred on the point of impact and encloses it, so no viewpoint has a free
         // line to it. It stays in the scene, which is why this case has to be the last.
         shell->AddComponent<platform::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Spoils one condition at a time; the lines at the end of the loop restore the settings, so
    // each refusal has a single cause.
    c.arrange();
    EXPECT_FALSE(Hit());
    EXPECT_FALSE(VEXA_CrashCamera::IsActive);
    // Compared exactly, because a refused impact must not write the clock at all.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(camera->cameraMode, drivers_test::CameraTest::Mode::TPS);
    EXPECT_FALSE(crash_->subject);
    EXPECT_EQ(g_raised.started, 0);
    // Back to a setting that passes.
    crash_->minimumDeltaV = 12.0f;
    manager_->activePlayerVehicle = platform::Ref<VEXA_CarController>(vehicle);
    camera->useCrashCameraMode = true;
    VEXA_PhotoMode::IsActive = false;
  }
}

TEST_F(CrashCameraTest, ASecondImpactWithinTheRealTimeCooldownIsRefused) {
  crash_->maximumDuration = 1.0f;
  ASSERT_TRUE(Hit());
  // The shot takes 1 s of this, and the cooldown is still running at 4.0 s. At 5.1 s, after the
  // next wait, it must have passed.
  RealSeconds(4.0f);  // slow motion stretched part of it: less game time passed
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_FALSE(Hit());
  RealSeconds(1.1f);
  EXPECT_TRUE(Hit());
}

TEST_F(CrashCameraTest, AnInputHeldThroughTheImpactEndsTheShotOnlyWhenPressedAgain) {
  auto* input = platform::GameObject::Create("Input", &vehicle->transform())->AddComponent<VEXA_Input>();
  vehicle->SetInputs(platform::Ref<VEXA_Input>(input));
  // Shared with the input component, so a later change to the driver's throttle reaches the car
  // without another override.
  auto driver = std::make_shared<VEXA_Inputs>();
  input->OverrideInputs(driver);
  crash_->cancelOnInput = true;
  driver->throttleInput = 1.0f;
  rt().RunFrames(1);
  // Makes sure that the throttle really arrives as held before the shot begins; otherwise the rest
  // would only test a fresh press.
  ASSERT_GT(input->throttleInput, 0.1f);
  ASSERT_TRUE(Begin());
  RealSeconds(0.5f);
  EXPECT_TRUE(VEXA_CrashCamera::IsActive);
  // Letting go does not end the shot, but from now on the throttle counts again, and the next
  // press ends it.
  driver->throttleInput = 0.0f;
  RealSeconds(0.1f);
  EXPECT_TRUE(VEXA_CrashCamera::IsActive);
  driver->throttleInput = 1.0f;
  rt().RunFrames(2);
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_EQ(crash_->LastExitReason(), "input");
}

TEST_F(CrashCameraTest, AnotherWriterOfTheClockEndsTheShotAndKeepsItsValues) {
  ASSERT_TRUE(Begin());
  // A scale that the crash camera did not write tells it that someone else now runs the clock. It
  // ends the shot in the next frame and gives up the clock without a ramp, since a ramp would
  // overwrite the new value.
  Time::SetTimeScale(0.1f);
  Time::SetFixedDeltaTime(0.03f);  // another writer's physics step stays
  rt().RunFrames(1);
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_FALSE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.1f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.03f);

  // A step changed by someone else while this camera still holds the time
  // scale is kept at the normal end too.
  Time::SetTimeScale(1.0f);
  Time::SetFixedDeltaTime(0.02f);
  crash_->maximumDuration = 0.5f;
  ASSERT_TRUE(Begin());
  // Only the step is changed here, so the shot is not broken off and runs its 0.5 s. At the end
  // the step is no longer the one the camera set, and 0.04 stays instead of going back to 0.02.
  Time::SetFixedDeltaTime(0.04f);
  RealSeconds(0.6f);
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.04f);
}

// A shot ended from outside its exit evaluation has no reason: the reason of
// the shot before it is not reported as this one's.
TEST_F(CrashCameraTest, AShotEndedWithoutAnExitReasonDoesNotReportTheLastShotsReason) {
  struct Case {
    const char* name;
    std::function<void()> end;
  };
  const std::vector<Case> cases = {
      {"another writer of the clock",
       [this] {
         Time::SetTimeScale(0.1f);
         rt().RunFrames(1);
       }},
      {"ended by a caller", [this] { crash_->EndSequenceImmediate(); }},
      {"camera disabled",
       [this] {
         crash_->SetEnabled(false);
         crash_->SetEnabled(true);
       }},
  };
  crash_->maximumDuration = 0.5f;
  // Without a ramp the clock is normal again as soon as a shot ends, ready for the next one.
  crash_->recoverDuration = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Begin());
    // The first shot of each round runs its full time, to leave a reason behind that the second
    // one could wrongly report.
    RealSeconds(0.6f);
    ASSERT_EQ(crash_->LastExitReason(), "duration");
    ASSERT_TRUE(Begin());
    EXPECT_EQ(crash_->LastExitReason(), "duration");  // still the last shot's while this one runs
    // Each round ends two shots, so the total keeps growing and only the difference tells about
    // this one.
    const int ended = g_raised.ended;
    c.end();
    EXPECT_FALSE(VEXA_CrashCamera::IsActive);
    EXPECT_EQ(g_raised.ended, ended + 1);
    // Empty means that the shot ended without a reason of its own.
    EXPECT_EQ(crash_->LastExitReason(), "");
    // The first case leaves the scale at 0.1, and the next shot would multiply its slowdown onto
    // that.
    Time::SetTimeScale(1.0f);
  }
}

TEST_F(CrashCameraTest, TheMixerPitchIsSetForTheShotAndClearedAfter) {
  platform::AudioMixer mixer;
  mixer.groups = {{"Master", "", 0.0f, 1.0f}};
  mixer.exposedParameters = {{"VEXA_Pitch", 1.0f, "", "pitch"}};
  VEXA_Settings::Instance()->audioMixer = mixer.masterGroup();
  crash_->maximumDuration = 0.5f;
  ASSERT_TRUE(Begin());
  float pitch = 0.0f;
  mixer.GetFloat("VEXA_Pitch", pitch);
  EXPECT_FLOAT_EQ(pitch, 0.65f);
  // The pitch is back at 1 as soon as the shot is over and does not wait for the clock's ramp.
  RealSeconds(0.6f);
  mixer.GetFloat("VEXA_Pitch", pitch);
  EXPECT_FLOAT_EQ(pitch, 1.0f);

  // A pitch of 1 leaves the mixer alone.
  RealSeconds(6.0f);
  crash_->crashPitch = 1.0f;
  // A value that is neither the shot's 0.65 nor the cleared 1, so a write at the start or at the
  // end of the shot would show.
  mixer.SetFloat("VEXA_Pitch", 0.9f);
  ASSERT_TRUE(Begin());
  RealSeconds(0.6f);
  mixer.GetFloat("VEXA_Pitch", pitch);
  EXPECT_FLOAT_EQ(pitch, 0.9f);
  // The mixer is a local of this test, and the settings must not keep a pointer to its group after
  // it is gone.
  VEXA_Settings::Instance()->audioMixer = nullptr;
}

}  // namespace
}  // namespace QuorvaneGames

namespace QuorvaneGames {
namespace {

// The demo car driven by its input stage into a wall at 80 km/h, with the
// scene manager, the player camera and a crash camera in the scene.
TEST(CrashCameraDriveTest, AHitOnTheWallGivesAShotAndEverythingIsBackFourSecondsLater) {
  platform::Runtime runtime;
  platform_test::TempFolder resources;
  platform::ResourceStore::Current()->SetRoot(resources.path());
  Time::SetFixedDeltaTime(0.02f);
  platform::GameObject* ground = platform::GameObject::Create("Ground");
  // The box is 1 m thick, so its top lies at y = 0, the height from which the car's rest height is
  // measured.
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
  ground->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
  platform::GameObject* wall = platform::GameObject::Create("Wall");
  // The near face is at z = 24.5. At 80 km/h, about 22.2 m/s, the car gets there in roughly a
  // second.
  wall->transform().SetPosition({0.0f, 1.0f, 25.0f});
  wall->AddComponent<platform::BoxCollider>()->SetSize({12.0f, 2.0f, 1.0f});

  VEXA_DemoCar::Register();
  VEXA_CarController* car = VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, {0.0f, solvertest::RestHeight(), 0.0f});
  car->Rigid()->SetVelocity({0.0f, 0.0f, 80.0f / 3.6f});
  auto driver = std::make_shared<VEXA_Inputs>();
  driver->throttleInput = 1.0f;
  car->Inputs()->OverrideInputs(driver);
  platform::GameObject::Create("VEXA_SceneManager")->AddComponent<VEXA_SceneManager>();
  platform::GameObject* rig = platform::GameObject::Create("Player Camera");
  platform::GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
  auto* camera = rig->AddComponent<VEXA_Camera>();
  platform::GameObject::Create("VEXA_CrashCamera")->AddComponent<VEXA_CrashCamera>();

  int frames = 0;
  // The limit of 300 frames, 5 s, keeps a car that never hits the wall from holding up the test
  // for good.
  while (!VEXA_CrashCamera::IsActive && frames < 300) {
    runtime.RunFrames(1);
    ++frames;
  }
  ASSERT_TRUE(VEXA_CrashCamera::IsActive) << "no shot within 5 s";
  EXPECT_EQ(camera->cameraMode, VEXA_Camera::CameraMode::CRASH);
  EXPECT_LT(Time::timeScale(), 1.0f);
  // Enough for the 3 s of the shot and the ramp after it, which together end before 3.85 s.
  runtime.RunFrames(240);  // 4 s of real time
  EXPECT_FALSE(VEXA_CrashCamera::IsActive);
  EXPECT_FALSE(VEXA_CrashCamera::OwnsTimeNow);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
  EXPECT_EQ(camera->cameraMode, VEXA_Camera::CameraMode::TPS);
}

}  // namespace
}  // namespace QuorvaneGames
