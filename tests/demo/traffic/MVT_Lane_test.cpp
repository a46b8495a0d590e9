// The lane graph: the lane refresh, derived speeds, and how a traffic car is
// put on the graph and advances along it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Ref;
using platform::Vector3;

class MvtLaneTest : public platform_test::RuntimeTest {
 protected:
  // A lane of waypoints at the points, linked in order.
  MVT_Lane* Lane(const std::vector<Vector3>& points, float speed = 60.0f) {
    return MVT::CreateNewLaneWithWaypoints(points, 0.0f, speed);
  }
  static MVT_Waypoint* At(MVT_Lane* lane, std::size_t i) { return lane->waypoints.at(i).get(); }
  MVT_CarController* Car(Vector3 at = {}) {
    GameObject* g = GameObject::Create("Car");
    g->transform().SetPosition(at);
    return g->AddComponent<MVT_CarController>();
  }
};

TEST_F(MvtLaneTest, TheRefreshNamesIndexesAndFlagsLanesAndWaypoints) {
  for (int i = 0; i < 4; ++i) Lane({{0, 0, 0}});
  MVT_Lane* fourth = MVT::LaneContainer()->GetChild(3)->gameObject().GetComponent<MVT_Lane>();
  fourth->gameObject().SetName("renamed");
  fourth->UpdateLane();
  EXPECT_EQ(fourth->gameObject().name(), "Lane_3");
  EXPECT_EQ(fourth->laneIndex, 3);
  // A single waypoint is first and not last.
  EXPECT_TRUE(At(fourth, 0)->firstWaypoint);
  EXPECT_FALSE(At(fourth, 0)->lastWaypoint);

  // Waypoints are named by their gathering position; an inactive one is not
  // gathered but keeps its links and stays reachable through them.
  MVT_Lane* lane = Lane({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {0, 0, 30}});
  MVT_Waypoint* second = At(lane, 1);
  second->gameObject().SetActive(false);
  lane->hideMiddleWaypointsGizmos = true;
  lane->UpdateLane();
  ASSERT_EQ(lane->waypoints.size(), 3u);
  EXPECT_EQ(At(lane, 1)->gameObject().name(), "Waypoint1");
  EXPECT_EQ(At(lane, 1)->index, 2);
  EXPECT_EQ(At(lane, 0)->nextWaypoint.get(), second);
  EXPECT_EQ(second->nextWaypoint.get(), At(lane, 1));
  EXPECT_FALSE(At(lane, 0)->ignoreGizmos);
  EXPECT_TRUE(At(lane, 1)->ignoreGizmos);
  EXPECT_FALSE(At(lane, 2)->ignoreGizmos);
  // The flags follow the sibling index: the last gathered waypoint is the
  // fourth child of three gathered, so it is neither first nor last.
  EXPECT_FALSE(At(lane, 2)->lastWaypoint);
  EXPECT_FALSE(At(lane, 2)->firstWaypoint);
}

TEST_F(MvtLaneTest, DerivedDistancesAnglesAndSpeeds) {
  // Straight on, a right-angle turn, then back the way it came.
  MVT_Lane* lane = Lane({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, {10, 0, 20}, {0, 0, 20.5f}});
  MVT_Waypoint* start = At(lane, 0);
  MVT_Waypoint* straight = At(lane, 1);
  MVT_Waypoint* corner = At(lane, 2);
  MVT_Waypoint* turnBack = At(lane, 3);
  MVT_Waypoint* end = At(lane, 4);
  // A waypoint with a predecessor faces along its arrival direction.
  EXPECT_NEAR(Vector3::Dot(straight->transform().forward(), Vector3(0, 0, 1)), 1.0f, 1e-5f);
  EXPECT_NEAR(start->distanceToNextWaypoint, 10.0f, 1e-4f);
  EXPECT_NEAR(straight->angleToNextWaypoint, 0.0f, 0.05f);
  EXPECT_NEAR(straight->desiredSpeedForNextWaypoint, 60.0f, 0.05f);
  EXPECT_NEAR(corner->angleToNextWaypoint, 90.0f, 0.05f);
  EXPECT_NEAR(corner->desiredSpeedForNextWaypoint, 30.0f, 0.05f);
  EXPECT_NEAR(turnBack->angleToNextWaypoint, 180.0f - std::atan2(0.5f, 10.0f) * 57.29578f, 0.05f);
  // Without a successor: no distance, no angle, the full target speed.
  EXPECT_EQ(end->distanceToNextWaypoint, 0.0f);
  EXPECT_EQ(end->angleToNextWaypoint, 0.0f);
  EXPECT_EQ(end->desiredSpeedForNextWaypoint, 60.0f);
  // The interconnection waypoint alike: a right angle halves, a reversal stops.
  straight->interConnectionWaypoint = Ref<MVT_Waypoint>(turnBack);
  corner->interConnectionWaypoint = Ref<MVT_Waypoint>(straight);
  lane->UpdateLane();
  EXPECT_NEAR(straight->angleToInterConnectionWaypoint, 45.0f, 0.05f);
  EXPECT_NEAR(corner->desiredSpeedForInterConnectionWaypoint, 0.0f, 0.05f);
  EXPECT_NEAR(corner->distanceToInterConnectionWaypoint, 10.0f, 1e-4f);
}

TEST_F(MvtLaneTest, AboutAThirdOfThePassesTakeTheInterconnection) {
  MVT_Lane* main = Lane({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}});
  MVT_Lane* side = Lane({{10, 0, 10}, {20, 0, 10}});
  At(main, 1)->interConnectionWaypoint = Ref<MVT_Waypoint>(At(side, 0));
  MVT_CarController* car = Car();
  platform::Random::InitState(1234);
  int interconnected = 0;
  const int passes = 3000;
  for (int i = 0; i < passes; ++i) {
    car->pastWaypoint = Ref<MVT_Waypoint>();
    car->currentWaypoint = Ref<MVT_Waypoint>(At(main, 0));
    car->nextWaypoint = Ref<MVT_Waypoint>(At(main, 1));
    car->PassWaypoint();
    EXPECT_EQ(car->currentWaypoint.get(), At(main, 1));
    EXPECT_EQ(car->pastWaypoint.get(), At(main, 0));
    if (car->interconnecting) {
      ++interconnected;
      EXPECT_EQ(car->nextWaypoint.get(), At(side, 0));
    } else {
      EXPECT_EQ(car->nextWaypoint.get(), At(main, 2));
    }
  }
  EXPECT_NEAR(static_cast<double>(interconnected) / passes, 1.0 / 3.0, 0.03);
}

TEST_F(MvtLaneTest, PassingWaypointsAsATableOfCases) {
  MVT_CarController* car = Car();
  car->vehicleType = MVT_VehicleTypes::VehicleType::Bus;
  // A wait on the passed waypoint.
  MVT_Lane* lane = Lane({{0, 0, 0}, {0, 0, 10}});
  At(lane, 0)->wait = 5.0f;
  car->SetWaypoint(At(lane, 0));
  car->nextWaypoint = Ref<MVT_Waypoint>(At(lane, 1));
  car->PassWaypoint();
  EXPECT_EQ(car->waitingAtWaypoint, 5.0f);
  // Passing the last waypoint of an open lane: no current waypoint.
  car->PassWaypoint();
  EXPECT_EQ(car->currentWaypoint.get(), nullptr);
  EXPECT_EQ(car->pastWaypoint.get(), At(lane, 1));

  // An interconnection into a lane that refuses buses, no successor in its own lane.
  MVT_Lane* refusing = Lane({{30, 0, 0}, {40, 0, 0}});
  refusing->supportedBus = false;
  MVT_Lane* end = Lane({{0, 0, 50}, {0, 0, 60}});
  At(end, 1)->interConnectionWaypoint = Ref<MVT_Waypoint>(At(refusing, 0));
  // An interconnection waypoint with no lane above it.
  GameObject* loose = GameObject::Create("Loose");
  auto* orphan = loose->AddComponent<MVT_Waypoint>();
  MVT_Lane* toOrphan = Lane({{0, 0, 70}, {0, 0, 80}});
  At(toOrphan, 1)->interConnectionWaypoint = Ref<MVT_Waypoint>(orphan);
  struct Case {
    const char* what;
    MVT_Waypoint* next;        // the waypoint that becomes current
    int randomPick;            // 1 takes the interconnection
    MVT_Waypoint* expectNext;  // the new next waypoint
    bool expectInterconnecting;
  };
  const Case cases[] = {
      {"refused class, no own successor", At(end, 1), 1, nullptr, true},
      {"a lane end continues through its interconnection untested", At(end, 1), 0, At(refusing, 0), false},
      {"an interconnection with no lane admits no car", At(toOrphan, 1), 1, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Seed until the one-in-three draw gives the wanted pick.
    int seed = 0;
    for (;; ++seed) {
      platform::RandomSource probe(seed);
      if ((probe.Range(0, 3) == 1) == (c.randomPick == 1)) break;
    }
    platform::Random::InitState(seed);
    car->currentWaypoint = Ref<MVT_Waypoint>(At(end, 0));
    car->nextWaypoint = Ref<MVT_Waypoint>(c.next);
    car->PassWaypoint();
    EXPECT_EQ(car->currentWaypoint.get(), c.next);
    EXPECT_EQ(car->nextWaypoint.get(), c.expectNext);
    EXPECT_EQ(car->interconnecting, c.expectInterconnecting);
  }
}

TEST_F(MvtLaneTest, FindClosestTakesTheFirstOfEquallyNearWaypointsAndSetWaypointKeepsThePast) {
  MVT_CarController* car = Car({0, 0, 5});
  car->FindClosest();  // no waypoints in the registry
  EXPECT_EQ(car->currentWaypoint.get(), nullptr);
  EXPECT_EQ(car->nextWaypoint.get(), nullptr);
  EXPECT_EQ(car->pastWaypoint.get(), nullptr);

  MVT_Lane* lane = Lane({{0, 0, 0}, {0, 0, 10}, {0, 0, 40}});
  MVT_SceneManager* registry = MVT_SceneManager::Instance();
  registry->UpdateEverything();
  std::vector<Ref<MVT_Waypoint>> ordered = {lane->waypoints[1], lane->waypoints[0], lane->waypoints[2]};
  registry->allWaypoints = ordered;
  car->FindClosest();
  EXPECT_EQ(car->currentWaypoint.get(), At(lane, 1));
  EXPECT_EQ(car->nextWaypoint.get(), At(lane, 1));
  EXPECT_EQ(car->pastWaypoint.get(), At(lane, 0));
  EXPECT_EQ(car->CurrentLane(), lane);
  EXPECT_EQ(car->NextLane(), lane);
  car->SetWaypoint(At(lane, 2));
  EXPECT_EQ(car->currentWaypoint.get(), At(lane, 2));
  EXPECT_EQ(car->pastWaypoint.get(), At(lane, 0));
}

}  // namespace
