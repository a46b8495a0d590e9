// The AI route's set-up routines: gathering, smoothing into a closed spline
// and placing the waypoints above the ground; and the brake zones container.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/demo/VEXA_DemoAICar.h"
#include "vexa/drivers/VEXA_AIBrakeZone.h"
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;

using AIWaypointsTest = platform_test::RuntimeTest;

// The corners run in order around a 40 m square. The side from the last back to the first is not
// listed; smoothing has to supply it.
const std::vector<Vector3> kSquare = {{0, 0, 0}, {0, 0, 40}, {40, 0, 40}, {40, 0, 0}};

TEST_F(AIWaypointsTest, GatheringFindsEveryWaypointInHierarchyOrderInactiveOnesIncluded) {
  VEXA_AIWaypointsContainer* route = VEXA_DemoAICar::CreateRoute("Route", kSquare);
  ASSERT_EQ(route->waypoints.size(), 4u);
  route->waypoints[2]->gameObject().SetActive(false);
  // A child of waypoint 0 comes right after its parent in hierarchy order, ahead of the siblings.
  // It takes index 1 and moves Waypoint 2, now inactive, from index 2 to 3.
  GameObject* nested = GameObject::Create("Nested", &route->waypoints[0]->transform());
  nested->AddComponent<VEXA_Waypoint>();
  route->GetAllWaypoints();
  ASSERT_EQ(route->waypoints.size(), 5u);
  EXPECT_EQ(route->waypoints[1]->gameObject().name(), "Nested");
  EXPECT_EQ(route->waypoints[3]->gameObject().name(), "Waypoint 2");
}

TEST_F(AIWaypointsTest, SmoothingMakesAClosedSplineOfNamedWaypoints) {
  VEXA_AIWaypointsContainer* route = VEXA_DemoAICar::CreateRoute("Route", kSquare, {10, 20, 30, 40});
  // These references turn false once their object is destroyed, so they can be checked after
  // smoothing, where raw pointers would dangle.
  std::vector<platform::Ref<GameObject>> former;
  for (auto& w : route->waypoints) former.emplace_back(&w->gameObject());
  route->smoothingSubdivisions = 5;
  route->SmoothWaypoints();
  // Four segments, the closing one included, of 5 points each. Point j belongs to segment j / 5
  // and takes the speed of the waypoint that starts it: 10 for points 0 to 4, 40 for 15 to 19.
  ASSERT_EQ(route->waypoints.size(), 20u);
  for (const auto& old : former) EXPECT_FALSE(old) << "former waypoints are gone";
  for (std::size_t j = 0; j < 20; ++j) {
    SCOPED_TRACE(j);
    const VEXA_Waypoint& w = *route->waypoints[j];
    EXPECT_EQ(w.gameObject().name(), "VEXA_Waypoint_" + std::to_string(j));
    EXPECT_EQ(w.transform().parent(), &route->transform());
    EXPECT_EQ(w.targetSpeed, 10.0f * static_cast<float>(j / 5 + 1));
  }
  // Exact equality holds because each segment begins at parameter 0, where the spline passes
  // through its control point.
  EXPECT_EQ(route->waypoints[0]->transform().position(), kSquare[0]);
  EXPECT_EQ(route->waypoints[5]->transform().position(), kSquare[1]);
  // The last segment runs from the former last waypoint back toward the first.
  const Vector3 closing = route->waypoints[19]->transform().position();
  EXPECT_LT(Vector3::Distance(closing, kSquare[0]), Vector3::Distance(closing, kSquare[3]));
  // Point 19 is the fifth of its segment, at 4 / 5 = 0.8. Its control points wrap around the end
  // of the list: 2, 3, 0, 1.
  EXPECT_EQ(closing, VEXA_AIWaypointsContainer::CatmullRom(kSquare[2], kSquare[3], kSquare[0], kSquare[1], 0.8f));
}

TEST_F(AIWaypointsTest, SmoothingOneWaypointOrARouteWithAMissingEntryChangesNothing) {
  VEXA_AIWaypointsContainer* single = VEXA_DemoAICar::CreateRoute("Single", {{1, 2, 3}});
  GameObject* only = &single->waypoints[0]->gameObject();
  single->SmoothWaypoints();
  ASSERT_EQ(single->waypoints.size(), 1u);
  // Comparing the object itself shows that the waypoint was left alone, not replaced by a new one
  // at the same place.
  EXPECT_EQ(&single->waypoints[0]->gameObject(), only);

  VEXA_AIWaypointsContainer* gap = VEXA_DemoAICar::CreateRoute("Gap", kSquare);
  // The entry stays in the list with its object gone. Smoothing has to notice this before it
  // changes anything; the count of 4 includes the dead entry.
  platform::DestroyImmediate(&gap->waypoints[1]->gameObject());
  gap->SmoothWaypoints();
  EXPECT_EQ(gap->waypoints.size(), 4u);
}

TEST_F(AIWaypointsTest, SmoothingAWaypointOnTheContainersOwnObjectKeepsTheContainer) {
  VEXA_AIWaypointsContainer* route = VEXA_DemoAICar::CreateRoute("Route", {{0, 0, 10}, {10, 0, 10}});
  // Smoothing removes the former waypoints, but destroying this one's object would take the
  // container with it, so just the component may go. Three waypoints with 2 subdivisions then give
  // 6.
  route->gameObject().AddComponent<VEXA_Waypoint>();
  route->GetAllWaypoints();
  ASSERT_EQ(route->waypoints.size(), 3u);
  route->smoothingSubdivisions = 2;
  route->SmoothWaypoints();
  EXPECT_EQ(route->waypoints.size(), 6u);
  EXPECT_EQ(route->GetComponent<VEXA_Waypoint>(), nullptr);
}

TEST_F(AIWaypointsTest, GroundPlacementDropsWaypointsInReachOntoTheGround) {
  auto* ground = GameObject::Create("Ground")->AddComponent<platform::BoxCollider>();
  ground->SetSize({100.0f, 1.0f, 100.0f});
  // The top of the ground is at y 0, so a placed waypoint ends up at the offset, 1.5.
  ground->SetCenter({0.0f, -0.5f, 0.0f});
  auto* trigger = GameObject::Create("Trigger")->AddComponent<platform::BoxCollider>();
  // The trigger spans y 2.5 to 3.5, right below the waypoint at 4. A ray that stopped at it would
  // put the waypoint at 5 instead of 1.5.
  trigger->transform().SetPosition({20.0f, 3.0f, 0.0f});
  trigger->SetIsTrigger(true);
  VEXA_AIWaypointsContainer* route =
      VEXA_DemoAICar::CreateRoute("Route", {{0, 5, 0}, {10, 19.5f, 10}, {-10, 30, 0}, {20, 4, 0}});
  route->groundOffset = 1.5f;
  route->PlaceWaypointsAboveGround();
  const struct {
    const char* name;
    Vector3 expected;
  } cases[] = {
      {"5 m up", {0, 1.5f, 0}},
      {"19.5 m up: the 22 m ray from 2 m above still reaches", {10, 1.5f, 10}},
      {"30 m up: out of reach, it stays", {-10, 30, 0}},
      {"above a trigger: it lands on the ground", {20, 1.5f, 0}},
  };
  // The ray starts 2 m above the waypoint and is 22 m long. From 19.5 m it needs 21.5 m and
  // reaches the ground; from 30 m it would need 32 m, so that waypoint keeps its position.
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_NEAR(Vector3::Distance(route->waypoints[i]->transform().position(), cases[i].expected), 0.0f, 1e-3f);
  }
}

TEST_F(AIWaypointsTest, BrakeZonesContainerGathersItsZonesAndHidesThemFromRays) {
  GameObject* root = GameObject::Create("Zones");
  for (const char* name : {"A", "B"}) {
    GameObject* zone = GameObject::Create(name, &root->transform());
    zone->AddComponent<platform::BoxCollider>()->SetIsTrigger(true);
    zone->AddComponent<VEXA_AIBrakeZone>();
  }
  // Added after the zones exist, because the container gathers its children as it is added: the
  // list is checked straight away, with no frame run in between.
  auto* container = root->AddComponent<VEXA_AIBrakeZonesContainer>();
  ASSERT_EQ(container->brakeZones.size(), 2u);
  for (auto& zone : container->brakeZones) {
    EXPECT_EQ(zone->gameObject().layer(), platform::LayerMask::NameToLayer("Ignore Raycast"));
    EXPECT_EQ(zone->trigger.get(), zone->GetComponent<platform::BoxCollider>());
    EXPECT_EQ(zone->targetSpeed, 50.0f);
  }
}

}  // namespace
