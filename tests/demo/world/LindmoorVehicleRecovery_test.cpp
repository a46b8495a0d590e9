// The fall recovery on the demo car over flat ground: safe poses sampled
// after stable ground only (level, static, calm), the fallback point when the
// safe pose is unknown, blocked or taken with another trailer, the trailer
// placed by its joint anchors, the warning when nothing is clear, and no
// allocation per step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/demo/world/LindmoorVehicleRecovery.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/demo/world/world_allocation_bracket.h"

namespace {

using namespace QuorvaneGames;
using QuorvaneGames::Lindmoor::LindmoorVehicleRecovery;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

constexpr float kRecoveryStep = 0.02f;
const Vector3 kRecoveryFallback{60.0f, 0.6f, 0.0f};

class RecoveryTest : public platform_test::RuntimeTest {
 protected:
  RecoveryTest() { Fresh(); }

  // A new runtime with the scene manager and the car's template (table cases
  // start each row on it).
  void Fresh() {
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    platform::Time::SetFixedDeltaTime(kRecoveryStep);
    platform::Time::SetCaptureDeltaTime(kRecoveryStep);
    manager_ = GameObject::Create("VEXA_SceneManager")->AddComponent<VEXA_SceneManager>();
    VEXA_DemoCarOptions options;
    options.audio = false;
    options.lamps = false;
    options.tires = false;
    options.customization = false;
    VEXA_DemoCar::Register("RecoveryCar", options);
  }

  static platform::BoxCollider* Box(const char* name, Vector3 center, Vector3 size,
                                    Quaternion rotation = Quaternion::identity()) {
    GameObject* object = GameObject::Create(name);
    object->transform().SetPositionAndRotation(center, rotation);
    auto* box = object->AddComponent<platform::BoxCollider>();
    box->SetSize(size);
    return box;
  }
  // Flat static ground, its top at y = 0, around the origin and the fallback point.
  static void Ground() {
    Box("Ground", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 40.0f});
    Box("Fallback Road", kRecoveryFallback + Vector3{0.0f, -1.1f, 0.0f}, {20.0f, 1.0f, 20.0f});
  }
  VEXA_CarController* Car(Vector3 at, Quaternion rotation = Quaternion::identity()) {
    car_ = VEXA_DemoCar::Spawn("RecoveryCar", at, rotation);
    manager_->RegisterPlayer(car_);
    return car_;
  }
  LindmoorVehicleRecovery* Recovery(bool withFallback = true) {
    recovery_ = GameObject::Create("Recovery")->AddComponent<LindmoorVehicleRecovery>();
    if (withFallback) {
      GameObject* point = GameObject::Create("Fallback");
      point->transform().SetPosition(kRecoveryFallback);
      recovery_->fallbackPoint = platform::Ref<platform::Transform>(&point->transform());
    }
    // Reads the car right after the recovery's step, before the simulation moves it.
    auto* watch = GameObject::Create("Watch")->AddComponent<platform_test::Probe>("watch");
    watch->recordSteps = false;
    watch->onFixedUpdate = [this](platform_test::Probe&) {
      seenPosition_ = car_->transform().position();
      seenSpeed_ = car_->Rigid()->velocity().magnitude();
      if (VEXA_TrailerController* trailer = watchedTrailer_) {
        const platform::ConfigurableJoint* joint = trailer->Joint();
        seenAnchorGap_ = Vector3::Distance(car_->transform().TransformPoint(joint->connectedAnchor()),
                                           trailer->transform().TransformPoint(joint->anchor()));
        seenTrailerTurn_ = Quaternion::Angle(trailer->transform().rotation(), car_->transform().rotation());
      }
    };
    return recovery_;
  }
  void Steps(int n) { rt().RunFrames(n); }
  void Seconds(float s) { Steps(static_cast<int>(std::lround(s / kRecoveryStep))); }
  // Puts the car (and, when given, its trailer by the same offset) below the
  // fall height, still falling.
  void Drop(platform::Transform* trailer = nullptr) {
    const Vector3 offset{0.0f, -61.0f - car_->transform().position().y, 0.0f};
    for (platform::Transform* t : {&car_->transform(), trailer}) {
      if (t == nullptr) continue;
      t->SetPosition(t->position() + offset);
      if (auto* body = t->gameObject().GetComponent<platform::Rigidbody>()) {
        body->SetPosition(t->position());
        body->SetVelocity({0.0f, -5.0f, 0.0f});
      }
    }
  }
  VEXA_TrailerController* HitchedTrailer() {
    VEXA_DemoTrailer::Register("RecoveryTrailer");
    const Vector3 car = car_->transform().position();
    VEXA_TrailerController* trailer =
        VEXA_DemoTrailer::Spawn("RecoveryTrailer", {car.x, VEXA_DemoTrailer::RestHeight, car.z - 2.15f - VEXA_DemoTrailer::HitchReach});
    Steps(2);  // started
    trailer->timer = 0.0f;
    trailer->AttachTrailer(car_);
    return trailer;
  }
  // The car as the watch saw it after the recovery's last step.
  void ExpectAt(Vector3 at) const {
    EXPECT_LT(Vector3::Distance(seenPosition_, at), 0.001f) << seenPosition_.y;
    EXPECT_LT(seenSpeed_, 1e-4f);
  }

  VEXA_SceneManager* manager_ = nullptr;
  VEXA_CarController* car_ = nullptr;
  LindmoorVehicleRecovery* recovery_ = nullptr;
  VEXA_TrailerController* watchedTrailer_ = nullptr;
  Vector3 seenPosition_;
  float seenSpeed_ = 0.0f;
  float seenAnchorGap_ = -1.0f;
  float seenTrailerTurn_ = -1.0f;
};

TEST_F(RecoveryTest, ASafePoseIsTakenAfterStableGroundAndRefreshedAtMostOnceASecond) {
  Ground();
  Car({0.0f, 0.5f, 0.0f});
  LindmoorVehicleRecovery* recovery = Recovery();
  float firstStable = -1.0f, firstSample = -1.0f;
  std::vector<float> samples;  // the distinct next-sample times seen
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    if (firstStable < 0.0f && recovery->stableTime > 0.0f) firstStable = platform::Time::time();
    if (firstSample < 0.0f && recovery->hasSafePosition) firstSample = platform::Time::time();
    if (samples.empty() || samples.back() != recovery->nextSample) samples.push_back(recovery->nextSample);
  }
  ASSERT_GE(firstStable, 0.0f);
  ASSERT_GE(firstSample, 0.0f);
  EXPECT_GE(firstSample - firstStable, LindmoorVehicleRecovery::StableSeconds - kRecoveryStep * 1.5f);
  EXPECT_GE(samples.size(), 3u);  // 0, then one per second
  for (std::size_t i = 2; i < samples.size(); ++i) EXPECT_GE(samples[i] - samples[i - 1], 1.0f - 1e-4f);
  const Vector3 at = car_->transform().position();
  EXPECT_NEAR(recovery->safePosition.y, at.y + 0.25f, 0.01f);
  EXPECT_NEAR(recovery->safePosition.x, at.x, 0.01f);
  EXPECT_NEAR(recovery->safePosition.z, at.z, 0.01f);
  EXPECT_EQ(recovery->safeTrailer.get(), nullptr);

  // A fall brings the car to that pose at rest, in the step it is seen below.
  const Vector3 safe = recovery->safePosition;
  Drop();
  Steps(1);
  EXPECT_EQ(recovery->RecoveryCount(), 1);
  ExpectAt(safe);
}

TEST_F(RecoveryTest, ACarThatFallsBeforeItStoodStillGoesToTheFallbackPointOrStaysWithOneWarning) {
  for (const bool withFallback : {true, false}) {
    SCOPED_TRACE(withFallback);
    Fresh();
    Ground();
    Car({0.0f, -59.8f, 0.0f});  // nothing below: it falls at once
    LindmoorVehicleRecovery* recovery = Recovery(withFallback);
    platform_test::LogCapture log;
    int steps = 0;
    while (car_->transform().position().y >= -60.0f && steps < 100) {
      Steps(1);
      ++steps;
    }
    Steps(1);  // the step that sees it below
    if (withFallback) {
      EXPECT_EQ(recovery->RecoveryCount(), 1);
      ExpectAt(kRecoveryFallback);
      EXPECT_EQ(log.Count(platform::LogKind::Warning, "no clear recovery pose"), 0u);
    } else {
      Steps(10);  // still below: tried every step, told once
      EXPECT_EQ(recovery->RecoveryCount(), 0);
      EXPECT_LT(car_->transform().position().y, -60.0f);
      EXPECT_EQ(log.Count(platform::LogKind::Warning, "no clear recovery pose"), 1u);
      EXPECT_TRUE(log.Contains(platform::LogKind::Warning, car_->gameObject().name()));
    }
  }
}

TEST_F(RecoveryTest, OnlyLevelEnoughStaticGroundGivesASafePose) {
  struct Case {
    const char* name;
    float slopeDegrees;
    bool looseBoard;  // the car stands on a dynamic board on the ground
    bool expected;
  };
  const Case cases[] = {
      {"flat", 0.0f, false, true},
      {"30 degree slope", 30.0f, false, true},
      {"36 degree slope", 36.0f, false, false},
      {"loose board", 0.0f, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // Tilted about the car's length, so the car leans sideways on it.
    const Quaternion tilt = Quaternion::Euler(0.0f, 0.0f, c.slopeDegrees);
    Box("Slope", tilt * Vector3{0.0f, -0.5f, 0.0f}, {80.0f, 1.0f, 80.0f}, tilt);
    float lift = 0.5f;
    if (c.looseBoard) {
      platform::BoxCollider* board = Box("Board", {0.0f, 0.1f, 0.0f}, {8.0f, 0.2f, 8.0f});
      board->gameObject().AddComponent<platform::Rigidbody>()->SetMass(4000.0f);
      lift = 0.7f;
    }
    Car(tilt * Vector3{0.0f, lift, 0.0f}, tilt);
    LindmoorVehicleRecovery* recovery = Recovery();
    Seconds(2.5f);
    EXPECT_EQ(recovery->hasSafePosition, c.expected);
  }
}

TEST_F(RecoveryTest, ASafePoseTakenWithATrailerIsNotUsedOnceTheTrailerIsDetached) {
  Ground();
  Car({0.0f, 0.5f, 0.0f});
  VEXA_TrailerController* trailer = HitchedTrailer();
  LindmoorVehicleRecovery* recovery = Recovery();
  Seconds(3.0f);
  ASSERT_TRUE(trailer->attached);
  ASSERT_TRUE(recovery->hasSafePosition);
  EXPECT_EQ(recovery->safeTrailer.get(), trailer);
  trailer->DetachTrailer();
  Drop();
  Steps(1);
  EXPECT_EQ(recovery->RecoveryCount(), 1);
  ExpectAt(kRecoveryFallback);
}

TEST_F(RecoveryTest, ATrailerHitchedAfterTheLastSampleIsPlacedByItsAnchorsAtTheFallbackPoint) {
  Ground();
  Car({0.0f, 0.5f, 0.0f});
  LindmoorVehicleRecovery* recovery = Recovery();
  Seconds(2.0f);
  ASSERT_TRUE(recovery->hasSafePosition);
  recovery->nextSample = 1e9f;  // no sample after the hitch
  VEXA_TrailerController* trailer = HitchedTrailer();
  Steps(5);
  ASSERT_TRUE(trailer->attached);
  ASSERT_NE(trailer->Joint(), nullptr);
  watchedTrailer_ = trailer;
  Drop(&trailer->transform());
  Steps(1);
  EXPECT_EQ(recovery->RecoveryCount(), 1);
  ExpectAt(kRecoveryFallback);
  EXPECT_GE(seenAnchorGap_, 0.0f);
  EXPECT_LT(seenAnchorGap_, 0.01f);
  EXPECT_LT(seenTrailerTurn_, 0.01f);
}

TEST_F(RecoveryTest, ASafePoseBlockedByAParkedCarSendsTheCarToTheFallbackPoint) {
  Ground();
  Car({0.0f, 0.5f, 0.0f});
  LindmoorVehicleRecovery* recovery = Recovery();
  Seconds(2.0f);
  ASSERT_TRUE(recovery->hasSafePosition);
  const Vector3 safe = recovery->safePosition;
  Drop();
  VEXA_CarController* mine = car_;
  VEXA_DemoCar::Spawn("RecoveryCar", safe);  // parked where the safe pose is
  manager_->RegisterPlayer(mine);            // the same player, kept
  Steps(1);
  EXPECT_EQ(recovery->RecoveryCount(), 1);
  ExpectAt(kRecoveryFallback);

  // Every recovery that moves the car counts.
  Drop();
  Steps(1);
  EXPECT_EQ(recovery->RecoveryCount(), 2);
}

TEST_F(RecoveryTest, NothingHappensAtTimeScaleZeroAndAStepAllocatesNothing) {
  Ground();
  Car({0.0f, 0.5f, 0.0f});
  std::uint64_t start = 0, total = 0;
  GameObject::Create("Open")->AddComponent<world_test::WorldAllocationBracket>(&start, nullptr);
  LindmoorVehicleRecovery* recovery = Recovery();
  GameObject::Create("Close")->AddComponent<world_test::WorldAllocationBracket>(&start, &total);
  Seconds(2.0f);
  ASSERT_TRUE(recovery->hasSafePosition);
  Drop();
  Steps(1);  // the first recovery: the host's queries may set up their scratch
  ASSERT_EQ(recovery->RecoveryCount(), 1);
  // Sampling and a recovery allocate nothing once running.
  Seconds(1.5f);
  total = 0;
  Seconds(1.5f);
  Drop();
  Steps(1);
  EXPECT_EQ(recovery->RecoveryCount(), 2);
  EXPECT_EQ(total, 0u);

  platform::Time::SetTimeScale(0.0f);
  Drop();
  const Vector3 fallen = car_->transform().position();
  Steps(20);
  EXPECT_EQ(recovery->RecoveryCount(), 2);
  EXPECT_LT(Vector3::Distance(car_->transform().position(), fallen), 1e-4f);
  platform::Time::SetTimeScale(1.0f);
}

}  // namespace
