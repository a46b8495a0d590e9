/*
 * Checks how the player camera picks its view and follows a vehicle. Views change through
 * ChangeCamera, with or without a mode, through the camera keys, or by themselves when a trailer
 * is hitched or a mount is lacking. A change sets cameraMode at once, and the next frame acts on
 * it: that is when lastCameraMode, the field of view target and the root's position catch up. For
 * this reason tests of a request read cameraMode directly, while tests of a pose run frames first.
 * Other tests cover frozen time, suspending, zooming with the mouse wheel and allocations per
 * frame.
 */
#include "vexa/drivers/cameras/VEXA_Camera.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/ui/ui.h"
#include "tests/drivers/camera_test_support.h"
#include "tests/support/log_capture.h"

namespace drivers_test {
namespace {

using QuorvaneGames::VEXA_CrashCamera;
using platform::Vector3;

TEST_F(CameraTest, CycleVisitsOnlyEnabledViewsAndNeverTheTrailerView) {
  Follow();
  camera->useTopCameraMode = true;
  camera->useHoodCameraMode = camera->useWheelCameraMode = true;  // no mounts on this vehicle
  camera->useFixedCameraMode = camera->useCinematicCameraMode = true;  // no scene cameras either
  std::vector<Mode> seen;
  // Six steps go three times round the cycle. Starting from TPS, the first step lands on TOP, and
  // the four views that are enabled but have nothing to show are passed over without a stop.
  for (int i = 0; i < 6; ++i) {
    camera->ChangeCamera();
    seen.push_back(camera->cameraMode);
  }
  EXPECT_EQ(seen, (std::vector<Mode>{Mode::TOP, Mode::TPS, Mode::TOP, Mode::TPS, Mode::TOP, Mode::TPS}));
}

TEST_F(CameraTest, SceneManagerPointsTheAnnouncedCameraAtThePlayerVehicle) {
  platform::GameObject::Create("Scene Manager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  // No target is set in this test, so the vehicle found below can only come from the scene
  // manager.
  rt().RunFrames(2);
  EXPECT_EQ(camera->TargetVehicle(), vehicle);
}

TEST_F(CameraTest, CameraKeysChangeTheViewAndLookBack) {
  Follow();
  camera->useTopCameraMode = true;
  platform::InputSystem& input = platform::InputSystem::Current();
  auto& keyboard = input.AddDevice<platform::Keyboard>();
  rt().Frame();  // the input manager starts with the camera's first frame
  // Both keys go down in the same frame, which shows that neither hides the other.
  input.Press(*keyboard.TryGetChildControl("c"));
  input.Press(*keyboard.TryGetChildControl("b"));
  rt().Frame();
  EXPECT_EQ(camera->cameraMode, Mode::TOP);
  EXPECT_TRUE(camera->lookBackNow);
  input.Release(*keyboard.TryGetChildControl("c"));
  input.Release(*keyboard.TryGetChildControl("b"));
  rt().Frame();
  // The cycle here has two views, so a second step on release would lead back to TPS. Staying in
  // TOP shows that one press is one step, while looking back lasts only as long as its key is
  // held.
  EXPECT_EQ(camera->cameraMode, Mode::TOP);
  EXPECT_FALSE(camera->lookBackNow);
}

TEST_F(CameraTest, CycleDoesNothingDuringACrashShot) {
  Follow();
  camera->useTopCameraMode = true;
  VEXA_CrashCamera::IsActive = true;
  camera->ChangeCamera();
  // The flag is static and outlives this test's camera, so it is put back before anything is
  // checked.
  VEXA_CrashCamera::IsActive = false;
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  EXPECT_EQ(camera->cameraSwitchCount, 0);
}

TEST_F(CameraTest, RefusedModeRequestsWarnWordForWordAndKeepTheMode) {
  Follow();
  const struct {
    Mode mode;
    const char* warning;
  } cases[] = {
      {Mode::CRASH, "VEXA: ChangeCamera(CRASH) ignored - crash mode is entered by VEXA_CrashCamera. Use "
                    "VEXA.TriggerCrashCam() instead."},
      {Mode::REPLAY, "VEXA: ChangeCamera(REPLAY) ignored - replay mode is entered by VEXA_ReplayDirector. Use "
                     "VEXA.StartReplay() instead."},
      {Mode::FPS, "VEXA: ChangeCamera(FPS) ignored - the active vehicle has no Hood Camera. Add one via Tools > "
                  "Quorvane Games > VEXA > Vehicle Setup, or use TPS."},
      {Mode::WHEEL, "VEXA: ChangeCamera(WHEEL) ignored - the active vehicle has no Wheel Camera. Add one via Tools > "
                    "Quorvane Games > VEXA > Vehicle Setup, or use TPS."},
      {Mode::FIXED, "VEXA: the requested camera mode has no active camera system in this scene."},
      {Mode::CINEMATIC, "VEXA: the requested camera mode has no active camera system in this scene."},
  };
  for (const auto& c : cases) {
    // A new capture for each request starts with no lines, so the count below shows that one
    // refusal logs exactly one warning.
    platform_test::LogCapture log;
    camera->ChangeCamera(c.mode);
    EXPECT_EQ(camera->cameraMode, Mode::TPS);
    // An ASSERT, because the next lines read element 0, which must exist.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].kind, platform::LogKind::Warning);
    EXPECT_EQ(log.lines()[0].text, c.warning);
  }
  // A view that needs neither a mount nor a scene camera is accepted, so the refusals above have
  // not blocked later requests.
  camera->ChangeCamera(Mode::TOP);
  EXPECT_EQ(camera->cameraMode, Mode::TOP);
}

TEST_F(CameraTest, HoodViewWithoutAHoodCameraFallsBackAtTheNextLatePass) {
  Follow();
  camera->cameraSwitchCount = 3;
  // Writing the field passes by ChangeCamera, which would refuse FPS here. This leaves the camera
  // in a view it cannot show, as when a mount disappears, and the late pass must notice it by
  // itself.
  camera->cameraMode = Mode::FPS;
  rt().Frame();
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  // The fallback also restarts the cycle: the count of 3 set above is gone, so the next step
  // begins from the first view again.
  EXPECT_EQ(camera->cameraSwitchCount, 0);
}

TEST_F(CameraTest, HoodViewSitsOnTheMountAndCyclesIn) {
  platform::GameObject* mount = platform::GameObject::Create("Hood", &vehicle->transform());
  mount->transform().SetLocalPosition({0.0f, 0.8f, 0.5f});
  mount->AddComponent<QuorvaneGames::VEXA_HoodCamera>();
  Follow();
  camera->ChangeCamera();
  // The mode changes inside the call; the pose and lastCameraMode follow only with the frame
  // below.
  EXPECT_EQ(camera->cameraMode, Mode::FPS);
  rt().Frame();
  EXPECT_EQ(camera->lastCameraMode, Mode::FPS);
  EXPECT_LT((Root().position() - mount->transform().position()).magnitude(), 1e-4f);
  EXPECT_FLOAT_EQ(camera->targetFieldOfView, camera->hoodCameraFOV);
}

TEST_F(CameraTest, FieldOfViewStaysWithinLimits) {
  Follow();
  struct Case {
    float target, kick;
  };
  for (const Case c : {Case{500.0f, 0.0f}, Case{-50.0f, 0.0f}, Case{60.0f, 1000.0f}}) {
    // With equal ends the speed has no say, and the target is exactly the case's value: 500 must
    // be held at 179 or less, and -50 at 5 or more.
    camera->TPSMinimumFOV = camera->TPSMaximumFOV = c.target;
    camera->collisionFOVKickStrength = c.kick;
    for (int i = 0; i < 30; ++i) {
      // The kick fades from frame to frame. Setting it back to full each time keeps the third case
      // pushing 1000 on top of 60 for all 30 frames.
      camera->collisionFOVKickDecay = 1.0f;
      rt().Frame();
      EXPECT_GE(Render().fieldOfView(), 5.0f);
      EXPECT_LE(Render().fieldOfView(), 179.0f);
    }
  }
}

TEST_F(CameraTest, FrozenTimeMovesTheCameraOnlyInTheForcedLatePass) {
  Follow();
  rt().RunFrames(5);
  platform::Time::SetTimeScale(0.0f);
  // The car jumps 30 m ahead while time stands still, so a camera that still followed would show
  // it at once.
  vehicle->transform().SetPosition({0.0f, 1.0f, 30.0f});
  const Vector3 before = Root().position();
  rt().RunFrames(3);
  EXPECT_EQ(Root().position(), before);

  camera->forceUpdateWhileFrozen = true;
  rt().Frame();
  const Vector3 forced = Root().position();
  // One forced pass carries the camera more than 20 m after the car, although the time scale is
  // still zero.
  EXPECT_GT(forced.z, before.z + 20.0f);
  // The request holds for one pass and clears itself. The second jump of the car, to z = 60,
  // therefore leaves the camera where it is.
  EXPECT_FALSE(camera->forceUpdateWhileFrozen);

  vehicle->transform().SetPosition({0.0f, 1.0f, 60.0f});
  rt().RunFrames(3);
  EXPECT_EQ(Root().position(), forced);
}

TEST_F(CameraTest, StartRotationOpensTheLookAroundOnlyOnce) {
  camera->TPSStartRotation = {10.0f, 30.0f, 0.0f};
  camera->ResetCamera();
  // The axes cross over: the rotation's y, 30, becomes orbitX, and its x, 10, becomes orbitY.
  EXPECT_FLOAT_EQ(camera->orbitX, 30.0f);
  EXPECT_FLOAT_EQ(camera->orbitY, 10.0f);
  camera->ResetCamera();
  EXPECT_FLOAT_EQ(camera->orbitX, 0.0f);
  EXPECT_FLOAT_EQ(camera->orbitY, 0.0f);
}

TEST_F(CameraTest, ChaseViewSitsBehindAndAboveTheVehicle) {
  Follow();
  rt().RunFrames(60);
  const Vector3 car = vehicle->transform().position();
  const Vector3 at = Root().position();
  EXPECT_LT(at.z, car.z - 4.0f);
  EXPECT_GT(at.y, car.y + 0.5f);
  // The render camera looks at the car: it sits near the middle of the view.
  const Vector3 viewport = Render().WorldToViewportPoint(car);
  EXPECT_NEAR(viewport.x, 0.5f, 0.1f);
  EXPECT_GT(viewport.z, 0.0f);
}

TEST_F(CameraTest, OlderChaseLooksAlongTheTravelWhenReversingAndSnapsForLookBack) {
  Follow();
  camera->tPSMode = QuorvaneGames::VEXA_Camera::TPSMode::TPS1;
  camera->TPSShake = false;
  camera->TPSFreeFall = false;  // the wheel-less test car never touches the ground
  const struct {
    float kmh;      // along the car's forward axis
    int direction;  // the camera's travel sign
    bool ahead;     // the camera stands ahead of the car, looking back along it
  } cases[] = {
      {-6.0f, -1, true},
      {-4.0f, 1, false},
      {20.0f, 1, false},
  };
  // The order of the cases matters. The first leaves the direction at -1, so the second shows that
  // it returns to 1 at -4 km/h, a speed that is still backwards. The switch lies between -6 and -4
  // km/h.
  for (const auto& c : cases) {
    vehicle->transform().SetPosition({0.0f, 1.0f, 0.0f});
    vehicle->GetComponent<platform::Rigidbody>()->SetVelocity({0.0f, 0.0f, c.kmh / 3.6f});
    rt().RunFrames(240);
    // Read after the run, since the car has been rolling for 4 s; at 20 km/h that is up to about
    // 22 m.
    const float carZ = vehicle->transform().position().z;
    EXPECT_EQ(camera->direction, c.direction) << c.kmh;
    if (c.ahead)
      EXPECT_GT(Root().position().z, carZ + 4.0f) << c.kmh;
    else
      EXPECT_LT(Root().position().z, carZ - 4.0f) << c.kmh;
  }

  // Looking back snaps the view ahead of the car in one frame; letting go
  // snaps it back behind in the next.
  camera->lookBackNow = true;
  // One frame is enough only if the view snaps; easing round would leave the camera on its way.
  rt().Frame();
  EXPECT_GT(Root().position().z, vehicle->transform().position().z + 4.0f);
  camera->lookBackNow = false;
  rt().Frame();
  EXPECT_LT(Root().position().z, vehicle->transform().position().z - 4.0f);
}

TEST_F(CameraTest, ViewsFrameBySpeed) {
  Follow();
  camera->useTopCameraMode = true;
  const struct {
    Mode mode;
    float kmh;
    float lookAhead;  // m, TOP only
    float framing;    // the FOV target, or the TOP framing size
  } cases[] = {
      {Mode::TOP, 50.0f, 5.0f, 15.0f},
      {Mode::TOP, 150.0f, 10.0f, 20.0f},
      {Mode::TPS, 130.0f, 0.0f, 50.0f},
      {Mode::TPS, 400.0f, 0.0f, 60.0f},
  };
  for (const auto& c : cases) {
    camera->ChangeCamera(c.mode);
    // The table is in km/h and the body takes m/s: 50 / 3.6 is about 13.9.
    vehicle->GetComponent<platform::Rigidbody>()->SetVelocity({0.0f, 0.0f, c.kmh / 3.6f});
    rt().RunFrames(3);
    EXPECT_NEAR(vehicle->absoluteSpeed(), c.kmh, 0.01f);
    if (c.mode == Mode::TOP) {
      // The look-ahead is not proportional to speed: from 50 to 150 km/h the speed triples, but
      // the distance only doubles, from 5 to 10 m.
      EXPECT_NEAR(camera->topCameraDistanceOffset, c.lookAhead, 1e-3f);
    }
    // One field serves both kinds of view, as an angle in TPS and as the framing size in TOP.
    EXPECT_NEAR(camera->targetFieldOfView, c.framing, 1e-3f) << c.kmh;
  }
}

TEST_F(CameraTest, HitchingATrailerSwitchesToTheTrailerViewAndUnhitchingBack) {
  platform::GameObject* addOns = platform::GameObject::Create("AddOns", &vehicle->transform());
  addOns->AddComponent<QuorvaneGames::VEXA_OtherAddons>();
  auto* hitch = platform::GameObject::Create("Hitch", &addOns->transform())
                    ->AddComponent<QuorvaneGames::VEXA_TrailerAttacher>();
  platform::GameObject* trailerObject = platform::GameObject::Create("Trailer");
  trailerObject->transform().SetPosition({0.0f, 1.0f, -7.0f});
  trailerObject->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  trailerObject->AddComponent<platform::ConfigurableJoint>();
  auto* trailer = trailerObject->AddComponent<QuorvaneGames::VEXA_TrailerController>();
  trailer->manualSetCameraDistanceAndHeight = true;
  Follow();
  rt().Frame();
  ASSERT_EQ(camera->cameraMode, Mode::TPS);

  trailer->timer = 0.0f;  // past the lockout of its free start
  trailer->AttachTrailer(vehicle);
  // Without a real hitch the view would have no cause to change, so the test ends here if the
  // attacher did not take the trailer.
  ASSERT_EQ(hitch->attachedTrailer.get(), trailer);
  rt().Frame();
  EXPECT_EQ(camera->cameraMode, Mode::TRUCKTRAILER);
  EXPECT_EQ(camera->lastCameraMode, Mode::TRUCKTRAILER);
  EXPECT_FLOAT_EQ(camera->TPSDistance, 20.0f);
  EXPECT_FLOAT_EQ(camera->TPSHeight, 6.0f);
  // The cycle never lands on the trailer view by itself.
  camera->ChangeCamera();
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  // Goes back to the trailer view by request. The cycle has just left it for TPS, and unhitching
  // from there would prove nothing, as the mode expected at the end is TPS as well.
  camera->ChangeCamera(Mode::TRUCKTRAILER);

  trailer->DetachTrailer();
  rt().Frame();
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  // Losing the trailer changes the view but not the vehicle being followed.
  EXPECT_EQ(camera->TargetVehicle(), vehicle);
}

TEST_F(CameraTest, SuspendAndResumeRestoreThePose) {
  Follow();
  rt().RunFrames(10);
  const Vector3 pose = Root().position();
  camera->SuspendControl();
  EXPECT_TRUE(camera->IsSuspended());
  EXPECT_FALSE(camera->enabled());
  // Stands for another owner moving the rig while control is suspended.
  Root().SetPosition({100.0f, 0.0f, 0.0f});
  camera->ResumeControl(true);
  EXPECT_FALSE(camera->IsSuspended());
  EXPECT_TRUE(camera->enabled());
  // No frame runs after the resume, so the pose is put back by the call itself and not by the
  // camera following the car again.
  EXPECT_EQ(Root().position(), pose);
}

TEST_F(CameraTest, FollowingAllocatesNothingPerFrame) {
  Follow();
  camera->TPSDynamic = true;
  // The first frames may still set things up, so they run before the counting starts.
  rt().RunFrames(10);
  platform::AllocationScope scope;
  rt().RunFrames(20);
  EXPECT_EQ(scope.count(), 0u);
}

// The mouse wheel zooms the chase view, but not while the mouse is over a
// scroll view or a scroll bar (or anything inside one) of the interface.
TEST_F(CameraTest, ScrollZoomSkipsScrollingInterfaces) {
  Follow();
  platform::Screen::SetSize(1280, 720);
  platform::GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
  auto* canvas = platform::GameObject::Create("Canvas")->AddComponent<platform::Canvas>();
  auto panel = [&](const char* name, platform::Vector2 at) {
    platform::GameObject* object = platform::GameObject::Create(name, &canvas->transform());
    // Anchored at the canvas corner with a centred pivot, each 200 x 200 panel reaches 100 to each
    // side of its point. The list covers x 200 to 400 and y 260 to 460, and the point (640, 650)
    // lies above all the panels.
    object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {0, 0}, {0.5f, 0.5f}, at, {200, 200});
    object->AddComponent<platform::Image>();
    return object;
  };
  platform::GameObject* list = panel("List", {300, 360});
  list->AddComponent<platform::ScrollRect>();
  platform::GameObject* row = platform::GameObject::Create("Row", &list->transform());
  // Anchors from 0 to 1 with no extra size stretch the row over the whole list, so the pointer
  // meets the row before the list.
  row->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  row->AddComponent<platform::Image>();  // hit first; its parent scrolls
  panel("Bar", {700, 360})->AddComponent<platform::Scrollbar>();
  // Shows that it is scrolling that blocks the zoom and not merely having some interface under the
  // mouse.
  panel("Label", {1000, 360});  // an image that does not scroll

  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Mouse& mouse = input.AddDevice<platform::Mouse>();
  struct Row {
    const char* where;
    platform::Vector2 at;
    bool zooms;
  };
  const Row rows[] = {{"over the list", {300, 360}, false},
                      {"over the bar", {700, 360}, false},
                      {"over another image", {1000, 360}, true},
                      {"beside everything", {640, 650}, true}};
  rt().RunFrames(2);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.where);
    // Each row starts from the same value, or the steps would add up. One notch of -120 takes it
    // from -1 to -1.1, and a blocked one leaves exactly -1, which is why the plain comparison
    // below is enough.
    camera->zoomScroll = -1.0f;
    input.QueueValue(mouse.position(), r.at);
    input.QueueValue(mouse.scroll(), platform::Vector2(0.0f, -120.0f));  // one notch toward the user
    rt().Frame();
    EXPECT_EQ(camera->zoomScroll != -1.0f, r.zooms);
    if (r.zooms) {
      EXPECT_NEAR(camera->zoomScroll, -1.1f, 1e-5f);
    }
  }

  // Scrolling over the interface frame after frame allocates nothing.
  camera->zoomScroll = -1.0f;
  // Warm-up: what the input and interface code may set up on first use is done before the count
  // begins.
  for (int i = 0; i < 5; ++i) {
    input.QueueValue(mouse.position(), platform::Vector2(300.0f, 360.0f));
    input.QueueValue(mouse.scroll(), platform::Vector2(0.0f, -120.0f));
    rt().Frame();
  }
  platform::AllocationScope scope;
  for (int i = 0; i < 10; ++i) {
    // Only the scroll is queued; the mouse stays where the warm-up put it, over the list.
    input.QueueValue(mouse.scroll(), platform::Vector2(0.0f, -120.0f));
    rt().Frame();
  }
  EXPECT_EQ(scope.count(), 0u);
  // Fifteen notches over the list have not moved the zoom.
  EXPECT_EQ(camera->zoomScroll, -1.0f);
}

}  // namespace
}  // namespace drivers_test
