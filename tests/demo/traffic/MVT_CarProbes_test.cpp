// The traffic car's sensing: the forward probe fanned over three steps, the
// reasons to stand still, the side probes of an avoidance, the list of cars
// close ahead and the horn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/traffic/traffic_scene.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Ref;
using platform::Vector3;

class MvtCarProbesTest : public traffic_test::TrafficTest {
 protected:
  static constexpr Vector3 kGround{0, 0, 10};  // where the car stands
  void SetUp() override {
    lane_ = StraightLane(0.0f);
    Registry();
    car_ = Car(kGround, true);
    Steps(1);
    car_->SetWaypoint(lane_->waypoints[2].get());
  }
  // A box whose near face lies `ahead` metres past the front bumper, across the lane.
  GameObject* BoxAhead(float ahead, bool stopBox) {
    GameObject* block = GameObject::Create("Block");
    block->transform().SetPosition(car_->transform().position() + Vector3(0, 0, car_->bounds.front + ahead + 0.5f));
    auto* box = block->AddComponent<platform::BoxCollider>();
    box->SetSize({6, 1.6f, 1});
    if (stopBox) {
      box->SetIsTrigger(true);
      block->SetLayer(MVT_TrafficCar::NamedLayer("MVT_TrafficLight"));
    }
    return block;
  }
  // The car's own physics-step work, `n` times, standing where it is at `kmh`.
  void Probe(int n, float kmh = 0.0f) {
    for (int i = 0; i < n; ++i) {
      SetSpeed(*car_, kmh);
      car_->FixedUpdate();
    }
  }
  MVT_Lane* lane_ = nullptr;
  MVT_CarController* car_ = nullptr;
};

TEST_F(MvtCarProbesTest, TheRaysRunCentreRightLeft) {
  car_->raycastOrder = -1;
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    Probe(1);
    order.push_back(car_->raycastOrder);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, -1, 0}));
}

TEST_F(MvtCarProbesTest, ARedStopBoxTwoMetresAheadBrakesAThirdAndIsAReason) {
  BoxAhead(2.0f, true);
  car_->raycastOrder = -1;
  car_->desiredSpeed = 50.0f;
  Probe(1);  // the centre ray finds it
  EXPECT_NEAR(car_->raycastHitDistance, 2.0f, 1e-3f);
  EXPECT_EQ(car_->raycastDistance, 3.0f);
  EXPECT_TRUE(car_->stoppedForReason);
  car_->desiredSpeed = 50.0f;
  Probe(1);
  EXPECT_NEAR(car_->brakeInputRaw, 1.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(car_->throttleInputRaw, 1.0f - 1.0f / 3.0f, 1e-3f);
}

TEST_F(MvtCarProbesTest, FiveMetresAheadIsUnseenAtRestAndTheProbeGrowsWithSpeed) {
  GameObject* box = BoxAhead(5.0f, true);
  Probe(6);
  EXPECT_EQ(car_->raycastHitDistance, 0.0f);
  EXPECT_FALSE(car_->stoppedForReason);
  platform::DestroyImmediate(box);
  Probe(150, 50.0f);  // 3 s at a steady 50 km/h
  EXPECT_NEAR(car_->raycastDistance, 30.0f, 0.1f);
}

TEST_F(MvtCarProbesTest, WhenTheStopBoxGoesTheCarDrivesOn) {
  GameObject* box = BoxAhead(2.0f, true);
  Steps(100);
  EXPECT_TRUE(car_->stoppedForReason);
  EXPECT_LT(car_->currentSpeed, 2.0f);
  box->GetComponent<platform::BoxCollider>()->SetEnabled(false);
  Steps(3);  // to the end of the cycle
  if (car_->raycastOrder != 1) Steps(1 - car_->raycastOrder + 1);
  Steps(3);
  EXPECT_EQ(car_->raycastHitDistance, 0.0f);
  EXPECT_FALSE(car_->stoppedForReason);
  Steps(150);
  EXPECT_GT(car_->currentSpeed, 10.0f);
}

// The probe never brakes for the car's own colliders: a stop box is the car's
// own exactly while it sits in the car's tree, whatever moved it in or out
// since the car last looked, also when it was inactive then.
TEST_F(MvtCarProbesTest, AStopBoxIsTheCarsOwnExactlyWhileInItsTree) {
  GameObject* box = BoxAhead(2.0f, true);
  struct Case {
    const char* what;
    void (*change)(GameObject& box, MVT_CarController& car);
    bool seen;
  };
  const Case cases[] = {
      {"outside the car", [](GameObject&, MVT_CarController&) {}, true},
      {"moved under the car", [](GameObject& b, MVT_CarController& c) { b.transform().SetParent(&c.transform()); },
       false},
      {"moved out again", [](GameObject& b, MVT_CarController&) { b.transform().SetParent(nullptr); }, true},
      {"moved under the car while inactive, the car stepping, then activated",
       [](GameObject& b, MVT_CarController& c) {
         b.SetActive(false);
         b.transform().SetParent(&c.transform());
         c.FixedUpdate();
         b.SetActive(true);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(*box, *car_);
    car_->raycastOrder = 0;
    Probe(1);  // the right ray meets the box and ends the cycle
    EXPECT_EQ(car_->raycastHitDistance > 0.0f, c.seen);
    EXPECT_EQ(car_->stoppedForReason, c.seen);
  }
}

TEST_F(MvtCarProbesTest, ACarOnTheIgnoredLayerIsFollowedButNotBrakedFor) {
  MVT_CarController* ahead = Car(kGround + Vector3(0, 0, car_->bounds.front * 2 + 2.0f), true);
  const int ignored = platform::LayerMask::NameToLayer("Ignore Raycast");
  std::vector<platform::Transform*> stack{&ahead->transform()};
  while (!stack.empty()) {
    platform::Transform* t = stack.back();
    stack.pop_back();
    t->gameObject().SetLayer(ignored);
    for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
  }
  Probe(3);
  EXPECT_EQ(car_->raycastHitDistance, 0.0f);
  EXPECT_EQ(car_->raycastedVehicle.get(), ahead);
}

TEST_F(MvtCarProbesTest, AFollowedCarIsAReasonWhenItMovesOrWaits) {
  MVT_CarController* ahead = Car(kGround + Vector3(0, 0, car_->bounds.front * 2 + 2.0f), true);
  struct Row {
    float kmh, wait;
    bool reason;
  };
  for (const Row& row : {Row{2.0f, 0, true}, Row{0, 3.0f, true}, Row{1.9f, 0, false}, Row{0, 0, false}}) {
    SCOPED_TRACE(row.kmh);
    SCOPED_TRACE(row.wait);
    ahead->currentSpeed = row.kmh;
    ahead->waitingAtWaypoint = row.wait;
    Probe(3);
    EXPECT_EQ(car_->raycastedVehicle.get(), ahead);
    EXPECT_GT(car_->raycastHitDistance, 0.0f);
    EXPECT_EQ(car_->stoppedForReason, row.reason);
  }
}

TEST_F(MvtCarProbesTest, SideProbesSteerAwayFromTheNearerSideOnlyWhileAvoiding) {
  const platform::Transform& t = car_->transform();
  // A block across each side ray `right` and `left` metres from its origin.
  auto blocks = [&](float right, float left) {
    std::vector<GameObject*> made;
    for (const auto& [yaw, x, d] : {std::tuple{5.0f, car_->bounds.right, right}, std::tuple{-5.0f, car_->bounds.left, left}}) {
      const Vector3 dir = Quaternion::AngleAxis(yaw, Vector3::up()) * t.forward();
      const Vector3 origin = t.position() + t.rotation() * Vector3(x, 0, car_->bounds.rear);
      GameObject* g = GameObject::Create("Side");
      g->transform().SetPositionAndRotation(origin + dir * (d + 0.25f), Quaternion::LookRotation(dir));
      g->AddComponent<platform::BoxCollider>()->SetSize({0.4f, 3, 0.5f});
      made.push_back(g);
    }
    return made;
  };
  struct Row {
    float right, left, steer;
  };
  for (const Row& row : {Row{4, 3, 1.7f}, Row{4, 4, -1.6f}}) {
    SCOPED_TRACE(row.left);
    const auto made = blocks(row.right, row.left);
    car_->navigatorTransform()->SetLocalRotation(Quaternion::identity());
    car_->useSideRaycasts = false;
    car_->overtakingTimer = 0.0f;
    Probe(1);
    EXPECT_EQ(car_->steerInputRaw, 0.0f);  // no avoidance: no side probes
    car_->useSideRaycasts = true;
    car_->raycastHitDistance = 1.0f;
    Probe(1);
    EXPECT_NEAR(car_->steerInputRaw, row.steer, 1e-3f);
    EXPECT_EQ(car_->overtakingTimer, 1.0f);
    EXPECT_EQ(car_->raycastHitDistance, 0.0f);  // the forward probe rests meanwhile
    for (GameObject* g : made) platform::DestroyImmediate(g);
  }
}

TEST_F(MvtCarProbesTest, TheNearbyListHoldsActiveCarsCloseAhead) {
  const Vector3 at = kGround;
  MVT_CarController* close = Car(at + Vector3(3, 0, 10), true);
  Car(at + Vector3(0, 0, 20), true);  // too far
  Car(at + Vector3(6, 0, -5), true);  // behind
  MVT_CarController* parked = Car(at + Vector3(-3, 0, 12), true);
  parked->gameObject().SetActive(false);
  car_->Update();
  EXPECT_EQ(car_->closerVehicles, (std::vector<MVT_CarController*>{close}));
}

// Cars strewn over cell borders (negative coordinates among them), some of
// them inactive: the list is every car the plain rule admits, in the order of
// the registry, and follows a car disabled or enabled within the same frame.
TEST_F(MvtCarProbesTest, TheNearbyListIsTheRuleAppliedToEveryCarInRegistryOrder) {
  car_->transform().SetPosition(Vector3(0.5f, 0, 0.5f));
  car_->transform().SetRotation(platform::Quaternion::Euler(0, 30, 0));
  std::vector<MVT_CarController*> others;
  unsigned seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
  };
  for (int i = 0; i < 30; ++i) {
    others.push_back(Car(Vector3(next() * 40 - 20, next() * 2, next() * 40 - 20), true));
    if (i % 7 == 3) others.back()->gameObject().SetActive(false);
  }
  auto expected = [&] {
    std::vector<MVT_CarController*> list;
    const Vector3 here = car_->transform().position();
    for (const Ref<MVT_CarController>& ref : MVT_SceneManager::Instance()->allVehicles) {
      MVT_CarController* other = ref.get();
      if (other == nullptr || other == car_ || !other->gameObject().activeInHierarchy()) continue;
      const Vector3 to = other->transform().position() - here;
      if (to.magnitude() < 15.0f && Vector3::Dot(to.normalized(), car_->transform().forward()) > 0.0f)
        list.push_back(other);
    }
    return list;
  };
  car_->Update();
  ASSERT_GE(car_->closerVehicles.size(), 3u);
  EXPECT_EQ(car_->closerVehicles, expected());
  MVT_CarController* gone = car_->closerVehicles[1];
  gone->gameObject().SetActive(false);
  others[3]->gameObject().SetActive(true);
  car_->Update();
  EXPECT_EQ(std::count(car_->closerVehicles.begin(), car_->closerVehicles.end(), gone), 0);
  EXPECT_EQ(car_->closerVehicles, expected());
}

TEST_F(MvtCarProbesTest, TheHornSoundsOnceAfterTenSecondsBehindASlowCarWithoutAReason) {
  MVT_CarController* ahead = Car(kGround + Vector3(0, 0, 8), true);
  platform::AudioClip clip;
  clip.frequency = 8000;
  clip.samples.assign(8000, 0.1f);  // 1 s
  car_->hornSource = Ref<platform::AudioSource>(
      MVT::NewAudioSource(car_->gameObject(), Vector3(), "Horn", 5, 50, 0.5f, &clip, false, false));
  car_->raycastedVehicle = Ref<MVT_CarController>(ahead);
  ahead->currentSpeed = 5.0f;
  ahead->stoppedForReason = false;
  const float dt = platform::Time::deltaTime();
  const int beforeHonk = static_cast<int>(10.0f / dt) - 2;  // just short of 10 s
  for (int i = 0; i < beforeHonk; ++i) car_->Horn();
  EXPECT_FALSE(car_->hornSource->isPlaying());
  for (int i = 0; i < 4; ++i) car_->Horn();
  EXPECT_TRUE(car_->hornSource->isPlaying());
  EXPECT_LT(car_->waitForHorn, 3.5f * dt);  // counting again
  // A reason, or no car ahead, resets the count.
  ahead->stoppedForReason = true;
  car_->Horn();
  EXPECT_EQ(car_->waitForHorn, 0.0f);
  car_->hornSource = Ref<platform::AudioSource>();
}

}  // namespace
