#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/scene/layers.h"
#include "tests/wheels/wheel_component_support.h"
#include "tests/wheels/wheel_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace wheelcomp_test {
namespace {

using platform::GameObject;
using platform::Vector3;

// A skid-mark sink that records what the wheel hands it.
class RecordingMarks : public QuorvaneGames::VEXA_SkidmarksManager {
  PLATFORM_TYPE(RecordingMarks, QuorvaneGames::VEXA_SkidmarksManager, "Tests.RecordingMarks", 0)
 public:
  struct Call {
    int lastIndex, groundIndex;
    float intensity;
  };
  std::vector<Call> calls;
  // Numbering starts at 10, so an index handed back by the wheel cannot be mistaken for a default
  // 0 or for the −1 that starts a strip.
  int next = 10;
  int AddSkidMark(Vector3, Vector3, float intensity, float, int lastIndex, int groundIndex) override {
    calls.push_back({lastIndex, groundIndex, intensity});
    return next++;
  }
};

// A tire deformation that records the clones handed to it.
class RecordingDeformation : public QuorvaneGames::VEXA_TireDeformation {
  PLATFORM_TYPE(RecordingDeformation, QuorvaneGames::VEXA_TireDeformation, "Tests.RecordingDeformation", 100)
 public:
  // The recorded pointers do not own the clones; the wheel keeps those in its detachedDebris list.
  std::vector<GameObject*> prepared;
  void PrepareDetachedWheel(GameObject* detachedWheel) override { prepared.push_back(detachedWheel); }
};

class WheelEffectsTest : public WheelComponentTest {
 protected:
  // A wheel standing on the ground this step with the filtered slips held.
  void Skid(PassWheel& wheel, float forward, float sideways = 0.0f) {
    // The contact and the slips have to be in place before FixedUpdate, which reads them. Each
    // call is therefore one complete step on flat ground with known slip.
    wheel.published.grounded = true;
    wheel.published.contactPoint = {3.0f, 0.0f, 4.0f};
    wheel.published.contactNormal = Vector3::up();
    wheel.HoldSlips(forward, sideways);
    wheel.FixedUpdate();
  }
};

// ---- Skid sound ----

TEST_F(WheelEffectsTest, TheSkidSoundAppearsAfterTheStartDelayWithTheVehiclesPriority) {
  GameObject* audioObject = GameObject::Create("Audio", &root_->transform());
  auto* audio = audioObject->AddComponent<QuorvaneGames::VEXA_Audio>();
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  rt().RunFrames(1);
  audio->SetPlayerPriorityBias(true);  // after its start, which found the vehicle not the player's
  // One frame after the wheel is added the source does not exist yet; two frames later it does.
  // Code that uses skidAudioSource has to cope with it being empty during that time.
  EXPECT_FALSE(wheel->skidAudioSource);
  rt().RunFrames(2);
  platform::AudioSource* sound = wheel->skidAudioSource.get();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->gameObject().name(), "Skid Sound AudioSource");
  EXPECT_EQ(sound->transform().parent(), &audioObject->transform());
  EXPECT_EQ(sound->minDistance, 8.0f);
  EXPECT_EQ(sound->maxDistance, 50.0f);
  // The source loops from the start but silently; its volume is then raised by the wheel's step
  // when the tire slides.
  EXPECT_EQ(sound->volume, 0.0f);
  EXPECT_TRUE(sound->loop);
  EXPECT_EQ(sound->priority, 128);  // 160 with the player's bias
}

struct SoundCase {
  const char* name;
  bool dynamicPitch;
  // Above the limit the volume is (slip − 0.5) / 0.4 · 0.8, so a slip of 0.7 gives 0.5 · 0.8 = 0.4
  // and 0.9 gives the full 0.8.
  float totalSlip, volume, pitch;
};

class SkidSoundTest : public WheelEffectsTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SkidSoundTest, VolumeAndPitchFollowTheSlipAboveTheSurfaceLimit) {
  const SoundCase& c = GetParam();
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  auto& surface = Surfaces(*wheel, 1).frictions[0];
  surface.slip = 0.5f;
  surface.volumeSlipRange = 0.4f;
  surface.volume = 0.8f;
  surface.dynamicSkidPitch = c.dynamicPitch;
  auto* sound = GameObject::Create("Sound")->AddComponent<platform::AudioSource>();
  // Handing the wheel a source directly avoids the start delay and lets the test read volume and
  // pitch from an object it knows.
  wheel->skidAudioSource = platform::Ref<platform::AudioSource>(sound);
  // The body has to move, because at standstill the wheel fades the sound whatever the slip is.
  body_->SetVelocity({0.0f, 0.0f, 5.0f});
  // Volume and pitch approach their targets over several steps, so the slip is held for 150 of
  // them before the settled values are compared.
  for (int i = 0; i < 150; ++i) Skid(*wheel, c.totalSlip);
  EXPECT_NEAR(sound->volume, c.volume, 1e-4f);
  EXPECT_NEAR(sound->pitch, c.pitch, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkidSoundTest,
                         ::testing::Values(SoundCase{"FullSlide", false, 0.9f, 0.8f, 1.0f},
                                           SoundCase{"HalfwayUp", false, 0.7f, 0.4f, 0.85f},
                                           SoundCase{"BelowTheLimitFadesOut", false, 0.4f, 0.0f, 1.0f},
                                           // Steady slip: the base pitch between the surface's bounds.
                                           SoundCase{"DynamicPitchHalfway", true, 0.7f, 0.4f, 1.03f}),
                         QuorvaneGames::wheeltest::CaseName{});

TEST_F(WheelEffectsTest, AStandingBodyFadesTheSkidSoundAndDrawsNoMarks) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  Surfaces(*wheel, 1).frictions[0].slip = 0.5f;
  auto* marks = GameObject::Create("Marks")->AddComponent<RecordingMarks>();
  wheel->cachedSkidmarksManager = platform::Ref<QuorvaneGames::VEXA_SkidmarksManager>(marks);
  auto* sound = GameObject::Create("Sound")->AddComponent<platform::AudioSource>();
  sound->volume = 0.5f;
  wheel->skidAudioSource = platform::Ref<platform::AudioSource>(sound);
  // Pretends that a strip is open, so that its end becomes visible as the change to −1.
  wheel->lastSkidmark = 4;
  // The slip of 2 is far above the limit of 0.5, so the resting body is the one reason for silence
  // and missing marks.
  Skid(*wheel, 2.0f);
  EXPECT_TRUE(marks->calls.empty());
  EXPECT_EQ(wheel->lastSkidmark, -1);
  // One step takes the volume from 0.5 to 0.4: the sound fades and is not cut off.
  EXPECT_NEAR(sound->volume, 0.4f, 1e-5f);
}

// ---- Skid marks ----

TEST_F(WheelEffectsTest, SkidSegmentsChainOnOneSurfaceAndRestartOnANewOne) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  auto& table = Surfaces(*wheel, 2);
  table.frictions[0].slip = 0.5f;
  table.frictions[1].slip = 0.5f;
  auto* marks = GameObject::Create("Marks")->AddComponent<RecordingMarks>();
  wheel->cachedSkidmarksManager = platform::Ref<QuorvaneGames::VEXA_SkidmarksManager>(marks);
  body_->SetVelocity({0.0f, 0.0f, 5.0f});

  Skid(*wheel, 0.9f);
  Skid(*wheel, 0.9f);
  // The override puts the wheel on the second surface without any change to the contact.
  wheel->groundIndexOverride = 1;
  Skid(*wheel, 0.9f);
  Skid(*wheel, 0.2f);  // below the limit: the strip ends
  ASSERT_EQ(marks->calls.size(), 3u);
  // The first call passes −1 and receives 10; the second passes 10 and so joins that segment. On
  // the new surface the wheel passes −1 again, since index 11 belongs to the other surface's strip
  // and would be wrong there.
  EXPECT_EQ(marks->calls[0].lastIndex, -1);
  EXPECT_EQ(marks->calls[1].lastIndex, 10);
  EXPECT_EQ(marks->calls[2].lastIndex, -1);
  EXPECT_EQ(marks->calls[2].groundIndex, 1);
  // The intensity is the slip above the surface's limit: 0.9 − 0.5 = 0.4.
  EXPECT_NEAR(marks->calls[0].intensity, 0.4f, 1e-5f);
  EXPECT_EQ(wheel->lastSkidmark, -1);
  // Ending a strip clears the segment index but keeps the surface it was on.
  EXPECT_EQ(wheel->lastSkidmarkGroundIndex, 1);
}

TEST_F(WheelEffectsTest, TheManagerNumbersSegmentsPerSurfaceWithALayer) {
  // The middle surface has no skidmark entry, so surfaces 0 and 2 get a layer and surface 1 gets
  // none.
  WriteAsset("VEXA_GroundMaterials", R"({"type": "QuorvaneGames.VEXA_GroundMaterials",
      "fields": {"frictions": [{"skidmark": "VEXA_SkidmarksDefault"}, {}, {"skidmark": "VEXA_SkidmarksDefault"}]}})");
  auto* manager = QuorvaneGames::VEXA_SkidmarksManager::Instance();
  const Vector3 p{1.0f, 0.0f, 1.0f};
  const Vector3 q{1.0f, 0.0f, 2.0f};  // far enough from p to take a section of its own
  EXPECT_EQ(manager->AddSkidMark(p, Vector3::up(), 0.5f, 0.25f, -1, 0), 0);
  EXPECT_EQ(manager->AddSkidMark(q, Vector3::up(), 0.5f, 0.25f, 0, 0), 1);
  // Surface 2 counts from 0 although surface 0 already holds two segments, so an index has a
  // meaning only together with its surface.
  EXPECT_EQ(manager->AddSkidMark(p, Vector3::up(), 0.5f, 0.25f, -1, 2), 0);
  EXPECT_EQ(manager->AddSkidMark(p, Vector3::up(), 0.5f, 0.25f, -1, 1), -1);  // no layer
  EXPECT_EQ(manager->AddSkidMark(p, Vector3::up(), 0.5f, 0.25f, -1, 7), -1);  // no surface
  // Cleaning one surface restarts its numbering at 0. The call without an argument does the same
  // for surface 2, which had one segment.
  manager->CleanSkidmarks(0);
  EXPECT_EQ(manager->AddSkidMark(p, Vector3::up(), 0.5f, 0.25f, -1, 0), 0);
  manager->CleanSkidmarks();
  EXPECT_EQ(manager->AddSkidMark(p, Vector3::up(), 0.5f, 0.25f, -1, 2), 0);
}

// ---- Temperature ----

TEST_F(WheelEffectsTest, TemperatureStaysInItsRangeAndCoolsAtItsRate) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  Surfaces(*wheel, 1).frictions[0].slip = 0.5f;
  wheel->totalWheelTemp = 100.0f;
  Skid(*wheel, 0.1f);
  // A slip of 0.1 is below the limit and adds no heat, leaving the cooling of 4 degrees per second
  // over one 0.02 s step: 0.08.
  EXPECT_NEAR(wheel->totalWheelTemp, 100.0f - 4.0f * 0.02f, 1e-4f);
  for (int i = 0; i < 200; ++i) Skid(*wheel, 3.0f);
  EXPECT_TRUE(wheel->isSkidding);
  EXPECT_EQ(wheel->totalWheelTemp, 125.0f);
  // Falling from 125 to 20 at 0.08 per step takes about 1313 steps, so 2000 are enough to reach
  // the floor and show that it holds.
  for (int i = 0; i < 2000; ++i) Skid(*wheel, 0.0f);
  EXPECT_EQ(wheel->totalWheelTemp, 20.0f);
}

// ---- Deflation ----

TEST_F(WheelEffectsTest, AFlatTireShrinksItsRadiusAndInflatingRestoresIt) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  wheel->SetRadius(0.33f);
  wheel->Deflate();
  EXPECT_TRUE(wheel->deflated);
  EXPECT_FLOAT_EQ(wheel->deflationT, 1.0f);
  // A flat tire keeps 0.8 of its radius: 0.33 · 0.8 = 0.264.
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.264f);
  const int revision = wheel->settingsRevision;
  // A second call must not shrink the radius again, which would give 0.211. The unchanged revision
  // shows that no setting was written at all.
  wheel->Deflate();  // already flat
  EXPECT_EQ(wheel->settingsRevision, revision);

  wheel->Inflate();
  EXPECT_FALSE(wheel->deflated);
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.33f);
  // −1 marks that no original radius is stored. The next Inflate must then leave the radius alone
  // and not restore from the marker.
  EXPECT_EQ(wheel->defRadius, -1.0f);
  wheel->Inflate();  // already inflated
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.33f);
}

TEST_F(WheelEffectsTest, GradualDeflationIsHalfwayAfterHalfItsTimeAndStopsWhenInflated) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  wheel->SetRadius(0.33f);
  rt().RunFrames(1);
  wheel->Deflate(2.0f);
  // The wheel counts as deflated from the first moment, while deflationT shows how far the radius
  // has come.
  EXPECT_TRUE(wheel->deflated);
  rt().RunFrames(49);  // 1 s of game time with the first step
  EXPECT_NEAR(wheel->deflationT, 0.5f, 1e-4f);
  // Half of the 20 percent loss has been applied: 0.33 · (1 − 0.5 · 0.2) = 0.297.
  EXPECT_NEAR(wheel->Radius(), 0.33f * 0.9f, 1e-5f);

  wheel->Inflate();
  // Read after Inflate, so its own write is not counted and any later change would come from a
  // deflation that is still running.
  const int revision = wheel->settingsRevision;
  rt().RunFrames(10);
  EXPECT_EQ(wheel->settingsRevision, revision);  // the routine wrote nothing more
  EXPECT_FLOAT_EQ(wheel->Radius(), 0.33f);
  EXPECT_EQ(wheel->deflationT, 0.0f);
}

// ---- Detaching and repair ----

TEST_F(WheelEffectsTest, DetachingFreesACopyWithABodyAndAConvexColliderAndRepairBringsTheWheelBack) {
  // The layer needs its name before the wheel detaches; the clone's collider is expected on layer
  // 9 below.
  platform::LayerMask::SetLayerName(9, "VEXA_DetachablePart");
  // The test owns the mesh, while the filter and the clone's collider refer to it by plain
  // pointer, so it has to outlive both uses.
  std::unique_ptr<platform::Mesh> tire = platform::ProceduralMesh::Cylinder(0.33f, 0.25f);
  auto* deformation = GameObject::Create("TireDeformation", &root_->transform())->AddComponent<RecordingDeformation>();
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  platform::GameObject& model = wheel->wheelModel->gameObject();
  model.AddComponent<platform::MeshFilter>()->SetSharedMesh(tire.get());
  rt().RunFrames(1);  // the model now hangs under its pivot
  // Deflated first, so that the repair can also be seen to inflate the tire.
  wheel->Deflate();

  wheel->DetachWheel();
  ASSERT_EQ(wheel->detachedDebris.size(), 1u);
  GameObject* clone = wheel->detachedDebris[0].get();
  ASSERT_NE(clone, nullptr);
  // The clone is at the scene's root: as a child of the car it would be carried along instead of
  // moving with its own body.
  EXPECT_EQ(clone->transform().parent(), nullptr);
  ASSERT_EQ(deformation->prepared.size(), 1u);
  EXPECT_EQ(deformation->prepared[0], clone);
  EXPECT_TRUE(clone->activeSelf());
  EXPECT_NE(clone->GetComponent<platform::Rigidbody>(), nullptr);
  platform::Transform* holder = clone->transform().Find("MeshCollider");
  ASSERT_NE(holder, nullptr);
  auto* collider = holder->gameObject().GetComponent<platform::MeshCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_TRUE(collider->convex());
  EXPECT_EQ(collider->sharedMesh(), tire.get());
  EXPECT_EQ(holder->gameObject().layer(), 9);
  EXPECT_FALSE(wheel->wheelModel->gameObject().activeSelf());
  EXPECT_FALSE(wheel->IsLive());
  EXPECT_TRUE(wheel->solverResetRequested);
  // Torque given to a detached wheel is dropped, so nothing is waiting to act when the wheel comes
  // back.
  wheel->AddMotorTorque(100.0f);
  EXPECT_EQ(wheel->motorTorque, 0.0f);
  wheel->DetachWheel();  // the model is hidden: nothing more
  // The count covers the debris that still exists. It stays at 1, so the second detach made no
  // further clone.
  EXPECT_EQ(wheel->PruneDetachedDebris(), 1);

  wheel->OnRepair();
  EXPECT_TRUE(wheel->IsLive());
  EXPECT_TRUE(wheel->wheelModel->gameObject().activeSelf());
  EXPECT_FALSE(wheel->deflated);
  EXPECT_EQ(wheel->detachedDebris[0].get(), clone);  // the debris stays
  wheel->OnRepair();  // live: nothing
  EXPECT_TRUE(wheel->IsLive());
}

// ---- Visual pose ----

TEST_F(WheelEffectsTest, TheModelFollowsTheSolvedHubAndSpinsWithTheWheel) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  // Switched off so that steer alone turns the axle, which the angle at the end relies on.
  wheel->physicalAlignment = false;
  platform_test::ViewingCamera(root_->transform().position());  // the model is placed while the car is drawn
  rt().RunFrames(1);
  wheel->published.hubLocal = {0.0f, -0.2f, 0.0f};
  wheel->published.grounded = true;
  // The speed is given twice and must match: 100 rpm here and 100 · 2π / 60 = 10.47 rad/s in the
  // published state.
  wheel->_filteredRpm = 100.0f;
  wheel->published.omega = 100.0f * 6.2831853f / 60.0f;
  wheel->solverSteerDeg = 10.0f;
  wheel->Update();
  const platform::Transform& pivot = *wheel->wheelModel;
  QuorvaneGames::wheeltest::ExpectVecNear(pivot.position(), wheel->transform().TransformPoint({0.0f, -0.2f, 0.0f}));
  // One rpm is 360 / 60 = 6 degrees per second, so the wheel turns at 600 degrees per second for
  // one frame.
  EXPECT_NEAR(wheel->wheelRotation, 100.0f * 6.0f * platform::Time::deltaTime(), 1e-3f);
  const Vector3 axle = pivot.rotation() * Vector3::right();  // spinning leaves the axle; steering turns it
  // Steering to the right swings the right axis towards negative z, hence the sign: at 10° the
  // axle is (cos 10°, 0, −sin 10°). The factor 57.29578 converts to degrees.
  EXPECT_NEAR(std::atan2(-axle.z, axle.x) * 57.29578f, 10.0f, 0.01f);
}

// The model's pose only feeds pictures: in a frame no camera draws the car it
// waits where it was (the spin goes on), unless the model carries a
// collider; EnsureModelPlaced (a detached wheel calls it) places it at once.
TEST_F(WheelEffectsTest, TheModelIsPlacedOnlyWhileACameraDrawsTheCarUnlessItCarriesACollider) {
  PassWheel* plain = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  PassWheel* solid = AddWheel("Wheel_FR", {0.8f, 0.0f, 1.2f});
  // Even a trigger counts as a collider here: its position can be noticed without any camera, so
  // this model may not lag behind.
  solid->wheelModel->gameObject().AddComponent<platform::SphereCollider>()->SetIsTrigger(true);
  rt().RunFrames(1);
  // Moves the solved hub without touching the model, so until the model is next placed it is off
  // by the change in height.
  auto drop = [](PassWheel& wheel, float by) {
    wheel.published.hubLocal = {0.0f, -by, 0.0f};
    wheel._filteredRpm = 100.0f;
    wheel.published.omega = 100.0f * 6.2831853f / 60.0f;
  };
  auto offHub = [](const PassWheel& wheel) {
    return Vector3::Distance(wheel.wheelModel->position(), wheel.transform().TransformPoint(wheel.published.hubLocal));
  };
  drop(*plain, 0.2f);
  drop(*solid, 0.2f);
  const float spin = plain->wheelRotation;
  rt().RunFrames(1);  // no camera
  EXPECT_NEAR(offHub(*plain), 0.2f, 1e-4f) << "waits where it was";
  EXPECT_TRUE(plain->modelPlacementSkipped());
  EXPECT_NE(plain->wheelRotation, spin) << "the spin goes on";
  EXPECT_LT(offHub(*solid), 1e-5f) << "a collider on the model: always placed";
  // Catches up the skipped placement and clears the flag, so code that reads the model's position
  // can call this first.
  plain->EnsureModelPlaced();
  EXPECT_LT(offHub(*plain), 1e-5f);
  EXPECT_FALSE(plain->modelPlacementSkipped());

  platform_test::ViewingCamera(root_->transform().position());
  drop(*plain, 0.1f);
  rt().RunFrames(1);
  EXPECT_LT(offHub(*plain), 1e-5f) << "drawn: placed in its frame";
}

// Damage tilts the model in the frame of the wheel's parent and wobbles it
// about the wheel's forward axis as it turns.
TEST_F(WheelEffectsTest, DamageTiltActsInTheParentsFrameAndWobbleFollowsTheSpin) {
  using platform::Quaternion;
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  // With the parent turned by 90°, a tilt taken in world space would be about world forward; about
  // world right proves that the parent's frame was used.
  root_->transform().SetRotation(Quaternion::AngleAxis(90.0f, Vector3::up()));  // parent forward = world right
  const Quaternion tilt = Quaternion::AngleAxis(10.0f, Vector3::forward());
  wheel->visualDamageRotation = tilt;
  const Quaternion tilted = wheel->ApplyDamageWobble(Quaternion::identity());
  EXPECT_LT(Quaternion::Angle(tilted, Quaternion::AngleAxis(10.0f, Vector3::right())), 0.01f);

  wheel->visualDamageRotation = Quaternion::identity();
  wheel->damageWobble = 4.0f;
  wheel->wheelRotation = 90.0f;
  const Quaternion wobbled = wheel->ApplyDamageWobble(Quaternion::identity());
  // The wobble depends on the wheel's rotation: the full 4° at a quarter turn and none at 0.
  EXPECT_LT(Quaternion::Angle(wobbled, Quaternion::AngleAxis(4.0f, wheel->transform().forward())), 0.01f);
  wheel->wheelRotation = 0.0f;
  EXPECT_LT(Quaternion::Angle(wheel->ApplyDamageWobble(Quaternion::identity()), Quaternion::identity()), 0.01f);
}

// The wheel's per-step pass and per-frame pose run for every wheel: no heap.
TEST_F(WheelEffectsTest, ThePassAndThePoseAllocateNothing) {
  PassWheel* wheel = AddWheel("Wheel_FL", {-0.8f, 0.0f, 1.2f});
  auto& surface = Surfaces(*wheel, 2).frictions[1];
  surface.slip = 0.5f;
  auto* marks = GameObject::Create("Marks")->AddComponent<RecordingMarks>();
  // Room for more than the 20 expected calls, because a growing vector in the recorder would be
  // counted as an allocation of the wheel.
  marks->calls.reserve(64);
  wheel->cachedSkidmarksManager = platform::Ref<QuorvaneGames::VEXA_SkidmarksManager>(marks);
  wheel->skidAudioSource =
      platform::Ref<platform::AudioSource>(GameObject::Create("Sound")->AddComponent<platform::AudioSource>());
  wheel->groundIndexOverride = 1;
  body_->SetVelocity({0.0f, 0.0f, 5.0f});
  // One frame runs before counting begins, so that allocations made while the components start are
  // left out.
  rt().RunFrames(1);

  platform::AllocationScope scope;
  for (int step = 0; step < 20; ++step) {
    wheel->AddMotorTorque(200.0f);
    wheel->AddBrakeTorque(100.0f);
    wheel->ApplySteering(10.0f);
    Skid(*wheel, 0.9f, 0.2f);
    wheel->Update();
  }
  EXPECT_EQ(scope.count(), 0u);
  // One mark per step shows that the whole skid path really ran; a pass that returned early would
  // also have allocated nothing.
  EXPECT_EQ(marks->calls.size(), 20u);
}

}  // namespace
}  // namespace wheelcomp_test
