// Shot scoring: candidate positions, the sightline test and the impact-shot
// choice, on small static scenes.
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_ShotScoring;
using platform::GameObject;
using platform::Vector3;

class ShotScoringTest : public platform_test::RuntimeTest {
 protected:
  static GameObject* Box(Vector3 centre, Vector3 size, platform::Transform* parent = nullptr) {
    GameObject* g = GameObject::Create("Box", parent);
    g->transform().SetPosition(centre);
    g->AddComponent<platform::BoxCollider>()->SetSize(size);
    return g;
  }
  // Walls and a roof 3.5 m around the origin: every candidate at 5 m looks
  // through them, every one at 2.5 m is inside.
  static void Room() {
    const float h = 3.5f, t = 0.2f;
    Box({h, 2.0f, 0.0f}, {t, 4.0f, 2 * h});
    Box({-h, 2.0f, 0.0f}, {t, 4.0f, 2 * h});
    Box({0.0f, 2.0f, h}, {2 * h, 4.0f, t});
    Box({0.0f, 2.0f, -h}, {2 * h, 4.0f, t});
    Box({0.0f, h, 0.0f}, {2 * h, t, 2 * h});
  }
  bool Select(Vector3 normal, Vector3 centre, Vector3& position, const platform::Transform* subject = nullptr) {
    return VEXA_ShotScoring::SelectImpactShot({}, normal, centre, 5.0f, platform::Physics::kAllLayers, subject, hits_,
                                              position);
  }
  static void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 2e-3f);
    EXPECT_NEAR(a.y, b.y, 2e-3f);
    EXPECT_NEAR(a.z, b.z, 2e-3f);
  }
  std::array<platform::RaycastHit, 32> hits_{};
};

TEST_F(ShotScoringTest, TheChoiceFollowsTheNormalTheCarCentreAndTheDistanceTiers) {
  Vector3 p;
  // Nothing in the way: azimuth 0, elevation 8 degrees, looking against the normal.
  ASSERT_TRUE(Select({0, 0, 1}, {}, p));
  ExpectNear(p, {0.0f, 0.696f, 4.951f});
  // A zero normal leaves the car-centre term: the camera stands opposite the car.
  ASSERT_TRUE(Select({}, {-3, 0, 0}, p));
  ExpectNear(p, {4.951f, 0.696f, 0.0f});
  // Everything at 5 m blocked: the half distance.
  Room();
  ASSERT_TRUE(Select({0, 0, 1}, {}, p));
  ExpectNear(p, {0.0f, 0.348f, 2.476f});
}

TEST_F(ShotScoringTest, EveryCandidateBlockedGivesNoShotAndZeroPosition) {
  Box({}, {1, 1, 1});
  Vector3 p{9, 9, 9};
  EXPECT_FALSE(Select({0, 0, 1}, {}, p));
  EXPECT_EQ(p, Vector3::zero());
}

TEST_F(ShotScoringTest, TheSubjectsOwnColliderDoesNotBlockButCostsTheCandidate) {
  GameObject* car = GameObject::Create("Car");
  Box({0.0f, 0.35f, 2.5f}, {1, 1, 1}, &car->transform());
  bool crosses = false;
  EXPECT_FALSE(VEXA_ShotScoring::IsSightlineBlocked({0.0f, 0.696f, 4.951f}, {}, platform::Physics::kAllLayers,
                                                    &car->transform(), hits_, crosses));
  EXPECT_TRUE(crosses);
  // The same line with another owner is blocked; a buffer it fills counts as blocked.
  EXPECT_TRUE(VEXA_ShotScoring::IsSightlineBlocked({0.0f, 0.696f, 4.951f}, {}, platform::Physics::kAllLayers,
                                                   nullptr, hits_, crosses));
  std::array<platform::RaycastHit, 1> one{};
  EXPECT_TRUE(VEXA_ShotScoring::IsSightlineBlocked({0.0f, 0.696f, 4.951f}, {}, platform::Physics::kAllLayers,
                                                   &car->transform(), one, crosses));
  // The view through the car loses 10 points: the higher elevation wins.
  Vector3 p;
  ASSERT_TRUE(Select({0, 0, 1}, {}, p, &car->transform()));
  ExpectNear(p, {0.0f, 2.347f, 4.415f});
}

TEST_F(ShotScoringTest, NeitherOperationAllocates) {
  Room();
  Vector3 p;
  bool crosses = false;
  Select({0, 0, 1}, {}, p);  // the physics world syncs its new colliders once
  platform::AllocationScope scope;
  Select({0, 0, 1}, {1, 0, 0}, p);
  VEXA_ShotScoring::IsSightlineBlocked({0, 1, 5}, {}, platform::Physics::kAllLayers, nullptr, hits_, crosses);
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
