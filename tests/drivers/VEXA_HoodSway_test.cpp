// The hood-view sway on a car resting on its wheels: braking tilts the view
// within its limits, and with the sway off the view sits exactly on the mount.

#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace drivers_test {
namespace {

using QuorvaneGames::VEXA_Camera;
using platform::Quaternion;
using platform::Vector3;

// Sets the body's velocity at the start of every physics step: a steady
// deceleration the camera samples before the step moves the car.
class Decelerator : public platform::Behaviour {
  PLATFORM_TYPE(Decelerator, platform::Behaviour, "Tests.Decelerator", -100)

 public:
  Decelerator() = default;
  Decelerator(const Decelerator&) = default;
  // While this is null the component does nothing, which lets the car settle before a test starts
  // the braking.
  platform::Rigidbody* body = nullptr;
  float speed = 0.0f;         // m/s forward
  float deceleration = 0.0f;  // m/s²

 protected:
  void FixedUpdate() override {
    // Written as a negated comparison so that a NaN deceleration is turned away along with zero
    // and negative ones.
    if (body == nullptr || !(deceleration > 0.0f)) return;
    // At 9.81 m/s² a step takes off 0.1962 m/s, so 20 m/s lasts about 102 steps. The comparison
    // stops the speed at zero, or the car would start to reverse.
    speed = speed > deceleration * 0.02f ? speed - deceleration * 0.02f : 0.0f;
    body->SetVelocity(body->transform().forward() * speed);
  }
};

class HoodSwayTest : public platform_test::RuntimeTest {
 protected:
  // The order matters: the ground is there before the car, the vehicle is registered with its hood
  // mount before it is spawned, and the camera has its target before it is switched to the hood
  // view.
  HoodSwayTest() {
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    auto* floor = ground->AddComponent<platform::BoxCollider>();
    floor->SetSize({400.0f, 1.0f, 400.0f});
    // A box 1 m tall centred half a metre down puts its top face at y = 0, the level the car drops
    // onto.
    floor->SetCenter({0.0f, -0.5f, 0.0f});
    vehicle_test::RegisterTestVehicle("HoodCar", {}, [](platform::GameObject& root) {
      platform::GameObject* hood = platform::GameObject::Create("HoodCamera", &root.transform());
      hood->transform().SetLocalPosition({0.0f, 1.2f, 0.4f});
      hood->AddComponent<QuorvaneGames::VEXA_HoodCamera>();
    });
    vehicle = vehicle_test::SpawnTestVehicle("HoodCar", {0.0f, 0.6f, 0.0f});
    mount = &vehicle->transform().Find("HoodCamera")->gameObject();
    platform::GameObject* root = platform::GameObject::Create("Player Camera");
    platform::GameObject::Create("Render Camera", &root->transform())->AddComponent<platform::Camera>();
    camera = root->AddComponent<VEXA_Camera>();
    camera->TPSAutoFocus = false;
    camera->SetTarget(vehicle);
    camera->hoodMotion.enabled = true;
    camera->ChangeCamera(VEXA_Camera::CameraMode::FPS);
    decelerator = platform::GameObject::Create("Decelerator")->AddComponent<Decelerator>();
    rt().RunFrames(90);  // settle on the suspension
  }

  // Tilt and shift are measured against the mount, not the world, so the car's own pitching on its
  // suspension does not count as sway.
  float TiltFromMount() const { return Quaternion::Angle(camera->transform().rotation(), mount->transform().rotation()); }
  float ShiftFromMount() const { return (camera->transform().position() - mount->transform().position()).magnitude(); }

  QuorvaneGames::VEXA_CarController* vehicle = nullptr;
  platform::GameObject* mount = nullptr;
  VEXA_Camera* camera = nullptr;
  Decelerator* decelerator = nullptr;
};

TEST_F(HoodSwayTest, BrakingAtOneGTiltsWithinTheLimitsAndOffSitsOnTheMount) {
  ASSERT_TRUE(vehicle->IsGrounded());
  ASSERT_EQ(camera->cameraMode, VEXA_Camera::CameraMode::FPS);
  // Assigning the body arms the decelerator; speed and deceleration follow before the next frame
  // runs.
  decelerator->body = vehicle->GetComponent<platform::Rigidbody>();
  decelerator->speed = 20.0f;
  decelerator->deceleration = 9.81f;
  float largestTilt = 0.0f;
  for (int i = 0; i < 60; ++i) {
    rt().Frame();
    largestTilt = std::max(largestTilt, TiltFromMount());
    // Checked on every frame, since an overshoot on the way would be missed by a check at the end.
    // The small additions are tolerance for rounding.
    EXPECT_LE(TiltFromMount(), 1.5f + 1e-2f);
    EXPECT_LE(ShiftFromMount(), 0.04f + 1e-3f);
  }
  // Without a lower bound the test would also pass with a view that never sways.
  EXPECT_GT(largestTilt, 0.5f);

  // The decelerator stays attached, so the view has to return to the mount because of the switch
  // alone, within one frame.
  camera->hoodMotion.enabled = false;
  rt().Frame();
  EXPECT_LT(TiltFromMount(), 1e-2f);
  EXPECT_LT(ShiftFromMount(), 1e-4f);
}

}  // namespace
}  // namespace drivers_test
