/*
 * Checks what the player camera layers on top of following a car: the impact spring, the stop in
 * front of walls, the automatic framing and the interior sound muffle. A test points the camera at
 * a vehicle, disturbs it with an impact, an obstacle, a framing routine or a view change, then
 * runs frames and reads the camera's fields or the transforms it moved. Frames stand for time, 60
 * to the second, so the frame counts are durations. The spring keeps its state in the camera,
 * while the result on screen is read from the pivot's local pose.
 */
#include <gtest/gtest.h>

#include "vexa/platform/audio/audio_filters.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/time.h"
#include "tests/drivers/camera_test_support.h"

namespace drivers_test {
namespace {

using platform::Vector3;

TEST_F(CameraTest, ImpactsBelow500NsMoveNothingAndStrongerOnesStartTheCooldown) {
  Follow();
  const struct {
    float impulse;         // N·s along the camera's view
    float pitchVelocity;   // degrees/s added
    float cooldown;        // s
  } cases[] = {
      {499.0f, 0.0f, 0.0f},
      {500.0f, 200.0f * 500.0f / 20000.0f, 0.4f},
      {20000.0f, 200.0f, 0.4f},
      {80000.0f, 200.0f, 0.4f},  // full strength is the most
  };
  for (const auto& c : cases) {
    // The reset clears the velocity and the cooldown left by the case before. Without it the 0.4 s
    // started by the 500 N·s case would make the 20000 N·s one count for nothing.
    camera->ResetCamera();
    camera->ApplyImpact(vehicle, Root().forward() * c.impulse);
    // The kick grows in proportion up to 20000 N·s: 500 gives 500 / 20000 of 200, so 5 degrees/s,
    // and 80000 still gives 200.
    EXPECT_NEAR(camera->collisionRotVelocity.x, c.pitchVelocity, 1e-3f) << c.impulse;
    EXPECT_FLOAT_EQ(camera->collisionCooldown, c.cooldown) << c.impulse;
  }
  // A push along the view only pitches; a sideways one yaws and rolls the other way.
  EXPECT_NEAR(camera->collisionRotVelocity.y, 0.0f, 1e-3f);
  EXPECT_NEAR(camera->collisionRotVelocity.z, 0.0f, 1e-3f);
  camera->ResetCamera();
  camera->ApplyImpact(vehicle, Root().right() * 20000.0f);
  EXPECT_NEAR(camera->collisionRotVelocity.x, 0.0f, 1e-3f);
  EXPECT_NEAR(camera->collisionRotVelocity.y, 96.0f, 1e-3f);
  EXPECT_NEAR(camera->collisionRotVelocity.z, -240.0f, 1e-3f);
  // Within the cooldown a second impact counts for nothing.
  camera->ApplyImpact(vehicle, Root().right() * 20000.0f);
  EXPECT_NEAR(camera->collisionRotVelocity.y, 96.0f, 1e-3f);
}

TEST_F(CameraTest, AHardHitOnTheFollowedCarKicksTheSpring) {
  Follow();
  rt().RunFrames(2);
  platform::GameObject* ram = platform::GameObject::Create("Ram");
  ram->transform().SetPosition({6.0f, 1.0f, 0.0f});
  ram->AddComponent<platform::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
  auto* body = ram->AddComponent<platform::Rigidbody>();
  body->SetUseGravity(false);
  // 2000 kg at 15 m/s carry 30000 N·s, far more than the 500 N·s below which an impact is ignored.
  body->SetMass(2000.0f);
  body->SetVelocity({-15.0f, 0.0f, 0.0f});
  bool kicked = false;
  // Stops at the first kick, because the cooldown is back at zero after 0.4 s, about 24 frames. A
  // single look after all 60 frames could miss it.
  for (int i = 0; i < 60 && !kicked; ++i) {
    rt().Frame();
    kicked = camera->collisionCooldown > 0.0f;
  }
  EXPECT_TRUE(kicked);
  EXPECT_GT(camera->collisionRumbleDecay, 0.0f);
}

TEST_F(CameraTest, SpringOffsetsThePivotAndSettlesBack) {
  Follow();
  rt().RunFrames(5);
  camera->ApplyImpact(vehicle, Root().forward() * 20000.0f);
  rt().RunFrames(3);
  platform::Transform& pivot = camera->pivot.get()->transform();
  EXPECT_GT(pivot.localPosition().magnitude(), 0.01f);
  // 240 frames are 4 s, ten times the cooldown, so both the swing and the cooldown must be over.
  rt().RunFrames(240);
  EXPECT_LT(pivot.localPosition().magnitude(), 1e-3f);
  EXPECT_FLOAT_EQ(camera->collisionCooldown, 0.0f);
}

TEST_F(CameraTest, SpringStiffnessAndItsOffsetAndTwistScaleWithTheView) {
  Follow();
  rt().Frame();
  // The expected values need the step that ApplyCollisionOffset takes: the last frame's time,
  // capped at 0.1 s. No frame runs inside the loop, so h holds for each case.
  const float h = platform::Mathf::Min(platform::Time::deltaTime(), 0.1f);
  ASSERT_GT(h, 0.0f);
  const struct {
    Mode mode;
    float stiffness, damping, twist, offset;  // scales of the spring and of what it shows
  } cases[] = {
      {Mode::TPS, 1.0f, 1.0f, 1.0f, 1.0f},     {Mode::FPS, 1.4f, 1.2f, 1.8f, 0.15f},
      {Mode::WHEEL, 2.5f, 1.5f, 0.4f, 0.05f},  {Mode::TOP, 1.0f, 1.0f, 0.2f, 0.1f},
      {Mode::REPLAY, 1.0f, 1.0f, 0.0f, 0.0f},  // the spring runs on but moves nothing
  };
  platform::Transform& pivot = camera->pivot.get()->transform();
  for (const auto& c : cases) {
    camera->cameraMode = c.mode;
    // With the base at zero the pivot's local position is the spring's share alone.
    camera->pivotBaseLocalPosition = Vector3::zero();
    camera->collisionPos = {0.0f, 0.0f, 0.5f};
    camera->collisionPosVelocity = Vector3::zero();
    camera->collisionRotEuler = {10.0f, 0.0f, 0.0f};
    camera->collisionRotVelocity = Vector3::zero();
    camera->collisionRumbleDecay = 0.0f;
    Vector3 pos = camera->collisionPos, posVelocity = Vector3::zero();
    Vector3 rot = camera->collisionRotEuler, rotVelocity = Vector3::zero();
    // Copies of the start state take one step with the scaled constants, for WHEEL 60 x 2.5 = 150
    // and 15 x 1.5 = 22.5. The camera's own state must land on the same numbers after one call.
    Camera::StepCollisionSpring(pos, posVelocity, 60.0f * c.stiffness, 15.0f * c.damping, h);
    Camera::StepCollisionSpring(rot, rotVelocity, 60.0f * c.stiffness, 15.0f * c.damping, h);

    camera->ApplyCollisionOffset(5.0f);
    EXPECT_NEAR(camera->collisionPos.z, pos.z, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_NEAR(camera->collisionRotEuler.x, rot.x, 1e-4f) << static_cast<int>(c.mode);
    // The view scales what is shown, not the spring itself: in REPLAY collisionPos still advances
    // while the pivot stays at zero.
    EXPECT_NEAR(pivot.localPosition().z, pos.z * c.offset, 1e-6f) << static_cast<int>(c.mode);
    EXPECT_LT(platform::Quaternion::Angle(pivot.localRotation(), platform::Quaternion::Euler(rot * c.twist)), 0.05f)
        << static_cast<int>(c.mode);
  }
}

TEST_F(CameraTest, WallBetweenCameraAndCarPutsTheCameraJustInFrontOfIt) {
  struct Case {
    bool trigger;
    bool expectMoved;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    platform::GameObject* wall = platform::GameObject::Create("Wall");
    wall->transform().SetPosition({0.0f, 1.0f, -3.0f});
    auto* collider = wall->AddComponent<platform::BoxCollider>();
    collider->SetSize({10.0f, 10.0f, 0.2f});
    collider->SetIsTrigger(c.trigger);
    Follow();
    // Shake would blur a position that is checked to 2 cm.
    camera->TPSShake = false;
    rt().RunFrames(30);
    if (c.expectMoved) {
      // The near face is at z = -2.9; the camera keeps 0.2 m from it toward the car.
      EXPECT_NEAR(Root().position().z, -2.7f, 0.02f);
    } else {
      EXPECT_LT(Root().position().z, -5.0f);
    }
    // The solid wall of the first case has to go, or it would stop the camera in the trigger case
    // too.
    platform::DestroyImmediate(wall);
  }
}

TEST_F(CameraTest, FramingWithDurationZeroSetsTheFinalValuesAtOnce) {
  camera->TPSAutoFocus = false;
  camera->SetTarget(vehicle);
  // No frame runs before the checks, so a routine of zero duration has to finish inside this call.
  camera->StartAutoFocus(camera->AutoFocus(0.0f));
  // Largest half-extent 2.25 m: distance 2.25 x 2.65 x 1.05, height 2.25 x 0.6 x 1.1.
  EXPECT_NEAR(camera->TPSDistance, 2.25f * 2.65f * 1.05f, 1e-3f);
  EXPECT_NEAR(camera->TPSHeight, 2.25f * 0.66f, 1e-3f);
  EXPECT_GE(camera->TPSPitch, 0.0f);
}

TEST_F(CameraTest, FramingLeavesTheChaseAloneForABodyThatDrawsNothing) {
  platform::GameObject* bare = platform::GameObject::Create("Bare");
  bare->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  camera->TPSAutoFocus = false;
  camera->SetTarget(bare->AddComponent<QuorvaneGames::VEXA_CarController>());
  camera->StartAutoFocus(camera->AutoFocus(0.0f));
  // Framing a body of the test car's size would give about 6.26 and 1.485, close to these values,
  // so the exact comparison is what shows that nothing was written.
  EXPECT_FLOAT_EQ(camera->TPSDistance, 6.5f);
  EXPECT_FLOAT_EQ(camera->TPSHeight, 1.5f);
}

TEST_F(CameraTest, FramingEasesInOverItsDuration) {
  camera->TPSAutoFocus = false;
  camera->SetTarget(vehicle);
  const float start = camera->TPSDistance;
  camera->StartAutoFocus(camera->AutoFocus(1.0f));
  // 30 frames are half of the 1 s duration, so the distance must lie strictly between both ends.
  // The 40 frames further down bring the total to 70, past the end.
  rt().RunFrames(30);
  const float final = 2.25f * 2.65f * 1.05f;
  EXPECT_LT(camera->TPSDistance, start);
  EXPECT_GT(camera->TPSDistance, final);
  rt().RunFrames(40);
  EXPECT_NEAR(camera->TPSDistance, final, 1e-3f);
}

TEST_F(CameraTest, MuffleOpensAgainAndSwitchesOffOnlyAbove21500Hz) {
  platform::GameObject* mount = platform::GameObject::Create("Hood", &vehicle->transform());
  mount->AddComponent<QuorvaneGames::VEXA_HoodCamera>();
  Follow();
  camera->useInteriorAudioMuffle = true;
  // This request is accepted only because the vehicle has a hood mount; without one the mode would
  // stay as it was and the filter would have no reason to close.
  camera->ChangeCamera(Mode::FPS);
  rt().RunFrames(60);
  platform::AudioLowPassFilter* filter = camera->interiorLowPassFilter.get();
  ASSERT_NE(filter, nullptr);
  EXPECT_TRUE(filter->enabled());
  EXPECT_LT(filter->cutoffFrequency(), 2300.0f);

  camera->ChangeCamera(Mode::TPS);
  // Proves that the filter was seen enabled on its way up. If it went off in the very first frame,
  // the checks in the loop would be skipped and only this flag would tell.
  bool sawOpening = false;
  for (int i = 0; i < 120 && filter->enabled(); ++i) {
    rt().Frame();
    if (filter->enabled()) {
      EXPECT_LT(filter->cutoffFrequency(), 21500.0f);
      sawOpening = true;
    }
  }
  EXPECT_TRUE(sawOpening);
  EXPECT_FALSE(filter->enabled());
  EXPECT_FLOAT_EQ(filter->cutoffFrequency(), 22000.0f);
}

}  // namespace
}  // namespace drivers_test
