/*
 * Drives the cameras that can stand in for the chase view, plus the showroom camera, through real
 * frames and checks where they end up. The tests on the player camera place a view object, switch
 * the shared camera to its mode, run frames and then read the object's position or the camera's
 * mode and field of view. Several need a few frames between these steps, so that a new component
 * has started or a slow rig has settled. The hood and showroom tests work on their own components
 * and do not switch the player camera.
 */
#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/drivers/cameras/VEXA_FixedCamera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_ShowroomCamera.h"
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "tests/drivers/camera_test_support.h"
#include "tests/support/log_capture.h"

namespace drivers_test {
namespace {

using namespace QuorvaneGames;
using platform::Vector3;

class AuxiliaryCameraTest : public CameraTest {
 protected:
  // The shared camera is made the scene's active one and set to follow before a test adds any
  // view.
  AuxiliaryCameraTest() {
    VEXA_SceneManager::Instance()->activePlayerCamera = platform::Ref<VEXA_Camera>(camera);
    Follow();
  }
};

TEST_F(AuxiliaryCameraTest, FixedCameraJumpsAheadOnceTheCarIsBeyondMaxDistance) {
  platform::GameObject* post = platform::GameObject::Create("Roadside");
  post->transform().SetPosition({0.0f, 3.0f, -40.0f});
  VEXA_FixedCamera* fixed = post->AddComponent<VEXA_FixedCamera>();
  camera->ChangeCamera(Mode::FIXED);
  rt().RunFrames(2);
  ASSERT_TRUE(fixed->canTrackNow);
  // At 40 m the post must not move. The 51 m set next lies just beyond the limit, so the two
  // positions close in on it from both sides.
  EXPECT_EQ(post->transform().position().z, -40.0f);  // 40 m: it only turns

  post->transform().SetPosition({0.0f, 3.0f, -51.0f});
  rt().Frame();
  const Vector3 car = vehicle->transform().position();
  const Vector3 at = post->transform().position();
  // Measured on the ground plane, because the height is chosen separately and checked below as a
  // range of 2.5 to 7.5 m.
  const float ahead = Vector3(at.x - car.x, 0.0f, at.z - car.z).magnitude();
  EXPECT_NEAR(ahead, 0.9f * fixed->maxDistance, 1e-3f);
  // The post was behind the car, so a positive difference proves that it moved to the far side
  // instead of just closer.
  EXPECT_GT(at.z, car.z);
  EXPECT_GE(at.y - car.y, 2.5f);
  EXPECT_LE(at.y - car.y, 7.5f);
}

TEST_F(AuxiliaryCameraTest, FixedCameraZoomsInAsTheCarNears) {
  platform::GameObject* post = platform::GameObject::Create("Roadside");
  post->transform().SetPosition({0.0f, 1.0f, -4.0f});
  post->AddComponent<VEXA_FixedCamera>();
  camera->ChangeCamera(Mode::FIXED);
  rt().RunFrames(3);
  // 4 m * 1.5 / 50 is 0.12, and 12 % of the way from 70 to 20 gives 64. By this formula a longer
  // distance means a narrower view.
  EXPECT_NEAR(camera->targetFieldOfView, 70.0f + (20.0f - 70.0f) * 4.0f * 1.5f / 50.0f, 0.05f);
}

TEST_F(AuxiliaryCameraTest, CinematicRigStandsAheadFacingTheCar) {
  platform::GameObject* rig = platform::GameObject::Create("Cinematic");
  rig->AddComponent<VEXA_CinematicCamera>();
  camera->ChangeCamera(Mode::CINEMATIC);
  // The rig turns slowly, so it gets 200 frames to come round to the front before its place is
  // measured.
  rt().RunFrames(200);
  const Vector3 car = vehicle->transform().position();
  EXPECT_NEAR((rig->transform().position() - car).magnitude(), 10.0f, 1e-3f);
  // With the 10 m distance fixed, more than 9 m of it along z leaves little room for a sideways
  // offset.
  EXPECT_GT(rig->transform().position().z, car.z + 9.0f);
  EXPECT_EQ(camera->cameraMode, Mode::CINEMATIC);
}

TEST_F(AuxiliaryCameraTest, ABlockedViewSendsWheelAndCinematicToTheChaseAndMovesTheFixedCamera) {
  const struct {
    Mode mode;
    int settle;     // frames before the wall comes: the rig turns round slowly
    // Each wall stands between its view and the car: at -4 for a view at -8, at 5 for the rig 10 m
    // ahead, at -10 for a post at -20.
    float wallZ;    // m, a wall across the line between the view and the car
    Mode expected;  // the view after a few frames
  } cases[] = {
      {Mode::WHEEL, 3, -4.0f, Mode::TPS},
      {Mode::CINEMATIC, 200, 5.0f, Mode::TPS},
      {Mode::FIXED, 3, -10.0f, Mode::FIXED},
  };
  for (const auto& c : cases) {
    platform::GameObject* view = nullptr;
    if (c.mode == Mode::WHEEL) {
      view = platform::GameObject::Create("Wheel Camera", &vehicle->transform());
      view->transform().SetLocalPosition({0.0f, 0.0f, -8.0f});
      view->AddComponent<VEXA_WheelCamera>();
    } else if (c.mode == Mode::CINEMATIC) {
      view = platform::GameObject::Create("Cinematic");
      view->AddComponent<VEXA_CinematicCamera>();
    } else {
      view = platform::GameObject::Create("Roadside");
      view->transform().SetPosition({0.0f, 1.0f, -20.0f});
      view->AddComponent<VEXA_FixedCamera>();
    }
    // One frame lets the new view start before the camera is asked to use it.
    rt().Frame();
    camera->ChangeCamera(c.mode);
    ASSERT_EQ(camera->cameraMode, c.mode);
    rt().RunFrames(c.settle);

    platform::GameObject* wall = platform::GameObject::Create("Wall");
    wall->transform().SetPosition({0.0f, 1.0f, c.wallZ});
    wall->AddComponent<platform::BoxCollider>()->SetSize({20.0f, 20.0f, 0.2f});
    rt().RunFrames(3);
    EXPECT_EQ(camera->cameraMode, c.expected) << static_cast<int>(c.mode);
    // A fixed camera keeps its mode and moves to a clear spot instead, so the mode alone would not
    // show that it reacted.
    if (c.mode == Mode::FIXED) {
      EXPECT_GT(view->transform().position().z, c.wallZ) << "the roadside camera comes in front of the wall";
    }

    // Back to the chase view before the objects go, so the camera is not left on a view that is
    // being destroyed. The frame after Destroy clears wall and view before the next case.
    camera->ChangeCamera(Mode::TPS);
    rt().Frame();
    platform::Destroy(wall);
    platform::Destroy(view);
    rt().Frame();
  }
}

TEST_F(CameraTest, HoodCameraWithALooseJointLosesItAtStart) {
  platform::GameObject* loose = platform::GameObject::Create("Loose Hood");
  loose->AddComponent<platform::Rigidbody>();
  loose->AddComponent<platform::ConfigurableJoint>();
  // Capture begins before the camera is added, so an error logged as it starts is caught.
  platform_test::LogCapture log;
  loose->AddComponent<VEXA_HoodCamera>();
  rt().RunFrames(2);
  EXPECT_EQ(log.Count(platform::LogKind::Error,
                      "Hood camera on Loose Hood has a ConfigurableJoint with no connected body. Removing joint and "
                      "rigidbody."),
            1u);
  // Both components must go: a body left without its joint would be free to fall away.
  EXPECT_EQ(loose->GetComponent<platform::ConfigurableJoint>(), nullptr);
  EXPECT_EQ(loose->GetComponent<platform::Rigidbody>(), nullptr);
}

TEST_F(CameraTest, HoodCameraJointOnAVehicleHangsFromItsBody) {
  platform::GameObject* mount = platform::GameObject::Create("Hood", &vehicle->transform());
  mount->AddComponent<platform::Rigidbody>();
  auto* joint = mount->AddComponent<platform::ConfigurableJoint>();
  mount->AddComponent<VEXA_HoodCamera>();
  rt().RunFrames(2);
  // The joint was added without a connected body. Being a child of the vehicle, the camera finds
  // the vehicle's body and connects to it, where the loose hood had none to find.
  EXPECT_EQ(joint->connectedBody(), vehicle->GetComponent<platform::Rigidbody>());
}

TEST_F(CameraTest, ShowroomCameraKeepsTurningWhilePaused) {
  platform::GameObject* target = platform::GameObject::Create("Turntable");
  platform::GameObject* holder = platform::GameObject::Create("Showroom");
  auto* showroom = holder->AddComponent<VEXA_ShowroomCamera>();
  showroom->target = platform::Ref<platform::GameObject>(target);
  showroom->smooth = false;
  // Scaled time stands still from here, so the 5 degrees turned in 60 frames must come from
  // unscaled time.
  platform::Time::SetTimeScale(0.0f);
  rt().RunFrames(60);
  EXPECT_NEAR(showroom->orbitX, 5.0f, 0.1f);
  EXPECT_NEAR((holder->transform().position() - target->transform().position()).magnitude(), 8.0f, 1e-3f);
  EXPECT_FLOAT_EQ(showroom->orbitY, 5.0f);  // clamped into [minY, maxY]
}

TEST(ShowroomCamera, ClampAngleWrapsOneTurnThenClamps) {
  // -370 plus one turn is -10, raised to 5; 380 less one turn is 20 and stays; 400 becomes 40 and
  // is cut to 35. 50 and -10 need no turn and are only clamped.
  const struct {
    float angle, expected;
  } cases[] = {{-370.0f, 5.0f}, {380.0f, 20.0f}, {50.0f, 35.0f}, {-10.0f, 5.0f}, {400.0f, 35.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(VEXA_ShowroomCamera::ClampAngle(c.angle, 5.0f, 35.0f), c.expected) << c.angle;
}

}  // namespace
}  // namespace drivers_test
