// The demo city's traffic lanes, built from its layout through the traffic
// package's authoring operations.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "apps/vexa-demo/city_traffic_lanes.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::MVT_Lane;
using QuorvaneGames::MVT_Waypoint;
using platform::Vector3;

// The graph as plain data: each waypoint's position, and its successor and
// interconnection as (lane, index) pairs, -1 for none.
struct LaneGraph {
  // Equality is defaulted, so two nodes match only when position and all four indices agree. A
  // link to the fourth waypoint of the second lane reads nextLane 1, next 3; an absent link leaves
  // both of its numbers at -1.
  struct Node {
    Vector3 position;
    int nextLane = -1, next = -1, branchLane = -1, branch = -1;
    friend bool operator==(const Node&, const Node&) = default;
  };
  std::vector<std::vector<Node>> lanes;
};

// Works in two passes, because a link may point into a lane that comes later: first each waypoint
// gets its (lane, index) pair, then the links are looked up. Each child of the container must
// carry an MVT_Lane, since the pointer is used unchecked. A link to a waypoint outside these lanes
// makes where.at throw, which fails the test.
LaneGraph ReadGraph(platform::Transform& container) {
  std::vector<MVT_Lane*> lanes;
  for (int i = 0; i < container.childCount(); ++i)
    lanes.push_back(container.GetChild(i)->gameObject().GetComponent<MVT_Lane>());
  // Addresses serve only as keys inside one call. They differ between builds, so the returned
  // graph holds indices instead.
  std::map<const MVT_Waypoint*, std::pair<int, int>> where;
  for (std::size_t l = 0; l < lanes.size(); ++l)
    for (std::size_t k = 0; k < lanes[l]->waypoints.size(); ++k)
      where[lanes[l]->waypoints[k].get()] = {static_cast<int>(l), static_cast<int>(k)};
  LaneGraph graph;
  for (MVT_Lane* lane : lanes) {
    std::vector<LaneGraph::Node>& nodes = graph.lanes.emplace_back();
    for (const auto& ref : lane->waypoints) {
      LaneGraph::Node n;
      n.position = ref->transform().position();
      if (const MVT_Waypoint* next = ref->nextWaypoint.get()) std::tie(n.nextLane, n.next) = where.at(next);
      if (const MVT_Waypoint* branch = ref->interConnectionWaypoint.get())
        std::tie(n.branchLane, n.branch) = where.at(branch);
      nodes.push_back(n);
    }
  }
  return graph;
}

class CityTrafficLanesTest : public platform_test::RuntimeTest {};

TEST_F(CityTrafficLanesTest, TheNetworkHasNoDeadEndsShortGapsSlowTurnsAndIsTheSameEveryBuild) {
  const QuorvaneGames::LindmoorCity& city = QuorvaneGames::LindmoorCity::Default();
  platform::Transform* container = demo_app::BuildCityTrafficLanes(city);
  ASSERT_NE(container, nullptr);
  // Fatal, because the totals checked after the loop hold only for exactly these six lanes.
  ASSERT_EQ(container->childCount(), 6);  // four middle lanes and two rings
  int turns = 0;
  int corners = 0;
  for (int l = 0; l < container->childCount(); ++l) {
    const MVT_Lane& lane = *container->GetChild(l)->gameObject().GetComponent<MVT_Lane>();
    ASSERT_GE(lane.waypoints.size(), 10u);
    for (const auto& ref : lane.waypoints) {
      const MVT_Waypoint& w = *ref;
      SCOPED_TRACE(lane.name() + "/" + w.name());
      EXPECT_EQ(w.targetSpeed, demo_app::kCityTrafficSpeed);
      const MVT_Waypoint* next = w.nextWaypoint.get();
      const MVT_Waypoint* branch = w.interConnectionWaypoint.get();
      EXPECT_TRUE(next != nullptr || branch != nullptr) << "a dead end";
      // A waypoint may have a successor, an interconnection or both, so the two are checked
      // independently. One that ends its lane passes with an interconnection alone.
      if (next != nullptr) {
        EXPECT_LE(Vector3::Distance(w.transform().position(), next->transform().position()),
                  demo_app::kCityTrafficSpacing + 1e-3f);
        // Only bends above 45 degrees count as corners, and they must be taken at about half of
        // kCityTrafficSpeed.
        if (w.angleToNextWaypoint > 45.0f) {
          ++corners;
          EXPECT_NEAR(w.desiredSpeedForNextWaypoint, demo_app::kCityTrafficSpeed * 0.5f, 0.05f);
        }
      }
      if (branch != nullptr) {
        ++turns;
        EXPECT_NEAR(w.desiredSpeedForInterConnectionWaypoint, demo_app::kCityTrafficSpeed * 0.5f, 0.05f);
        EXPECT_LE(w.distanceToInterConnectionWaypoint, demo_app::kCityTrafficSpacing);
      }
    }
  }
  // Two rings with four corners each give 8, so a sharp bend on a middle lane would also break
  // this count.
  EXPECT_EQ(corners, 8);  // the rings' corners
  // Each ring turns into the four middle lanes, each middle lane turns right
  // at the centre and joins its near ring at its end.
  EXPECT_EQ(turns, 2 * 4 + 4 + 4);
  // The graph is plain values and stays valid once the runtime that owns the scene is gone.
  const LaneGraph first = ReadGraph(*container);

  // Reset comes first so the old runtime is destroyed before the new one is constructed; assigning
  // make_unique directly would have both alive for a moment. The container pointer must not be
  // used from here on.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  const LaneGraph second = ReadGraph(*demo_app::BuildCityTrafficLanes(city));
  // Fatal, since the loop below indexes second.lanes by the first graph's size.
  ASSERT_EQ(first.lanes.size(), second.lanes.size());
  // Positions are compared without a tolerance: a rebuild has to repeat them exactly, not just
  // closely.
  for (std::size_t l = 0; l < first.lanes.size(); ++l) EXPECT_EQ(first.lanes[l], second.lanes[l]) << l;
}

}  // namespace
