#include "apps/vexa-demo/city_traffic_lanes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

namespace {

using QuorvaneGames::MVT;
using QuorvaneGames::MVT_Lane;
using QuorvaneGames::MVT_Waypoint;
using platform::Vector3;

// The right-hand side of a direction on the ground (x right, z forward, y up).
Vector3 TrafficRight(Vector3 d) { return Vector3(d.z, 0.0f, -d.x); }

// A point of a lane before it is made, and where its interconnection goes:
// the point of lane `branchLane` standing at `branchTo` (found once every
// lane's points are in their order).
struct TrafficPoint {
  Vector3 position;
  int branchLane = -1;  // lane index, or -1 for none
  Vector3 branchTo = Vector3();
};

struct TrafficLanePlan {
  std::vector<TrafficPoint> points;
  bool closed = false;
};

// One middle lane: along `d` through the grid's centre line, from the side
// behind to the side ahead.
struct TrafficMiddle {
  Vector3 d;
  Vector3 line;  // a point of the lane's line (its offset from the centre line)
};

}  // namespace

platform::Transform* BuildCityTrafficLanes(const QuorvaneGames::LindmoorCity& city) {
  const float edge = city.gridLines.back();                 // the outer streets' lines, +-edge
  const float offset = QuorvaneGames::LindmoorCity::kCarriageway * 0.25f;  // a lane's centre from the street's
  const float inset = QuorvaneGames::LindmoorCity::kCarriageway * 0.75f;   // a middle lane starts this far inside
  const float joinAhead = QuorvaneGames::LindmoorCity::kCarriageway;       // a join lies this far past the turn

  // Middle lanes 0..3 (north, south, east, west bound), ring lanes 4 and 5.
  const Vector3 dirs[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
  std::vector<TrafficMiddle> middles;
  for (const Vector3& d : dirs) middles.push_back({d, TrafficRight(d) * offset});
  std::vector<TrafficLanePlan> plans(6);
  const auto along = [](Vector3 p, Vector3 d) { return Vector3::Dot(p, d); };
  const auto onLine = [&](const TrafficMiddle& m, float distance) { return m.line + m.d * distance; };

  // Each middle lane: its start, the crossing where it turns right into the
  // lane to its right, the join of the lane that turns right into it, its end.
  for (std::size_t i = 0; i < middles.size(); ++i) {
    const TrafficMiddle& m = middles[i];
    std::vector<TrafficPoint>& p = plans[i].points;
    p.push_back({onLine(m, -(edge - inset))});
    p.push_back({onLine(m, edge - offset)});
  }
  const auto laneTo = [&](Vector3 d) {
    for (std::size_t i = 0; i < middles.size(); ++i)
      if (middles[i].d == d) return static_cast<int>(i);
    return -1;
  };
  for (std::size_t i = 0; i < middles.size(); ++i) {
    const TrafficMiddle& m = middles[i];
    const int right = laneTo(TrafficRight(m.d));
    const TrafficMiddle& r = middles[static_cast<std::size_t>(right)];
    // The crossing lies on the right lane's line; the join a little past it on that lane.
    const Vector3 crossing = m.line + r.line;
    const Vector3 join = crossing + r.d * joinAhead;
    plans[i].points.push_back({crossing, right, join});
    plans[static_cast<std::size_t>(right)].points.push_back({join});
  }
  // Sort each middle lane along its direction.
  for (std::size_t i = 0; i < middles.size(); ++i)
    std::sort(plans[i].points.begin(), plans[i].points.end(), [&](const TrafficPoint& a, const TrafficPoint& b) {
      return along(a.position, middles[i].d) < along(b.position, middles[i].d);
    });

  // The ring lanes: round the outer streets one way (lane 4) and the other (lane 5).
  const Vector3 corners[4] = {{-edge, 0, -edge}, {edge, 0, -edge}, {edge, 0, edge}, {-edge, 0, edge}};
  for (int ring = 0; ring < 2; ++ring) {
    const int laneIndex = 4 + ring;
    std::vector<Vector3> order(corners, corners + 4);
    if (ring == 1) std::reverse(order.begin(), order.end());
    std::vector<TrafficPoint>& points = plans[static_cast<std::size_t>(laneIndex)].points;
    for (std::size_t side = 0; side < 4; ++side) {
      const Vector3 from = order[side];
      const Vector3 to = order[(side + 1) % 4];
      const Vector3 before = order[(side + 3) % 4];
      const Vector3 d = (to - from).normalized();
      const Vector3 dIn = (from - before).normalized();
      const Vector3 lineOffset = TrafficRight(d) * offset;
      points.push_back({from + TrafficRight(dIn) * offset + lineOffset});
      std::vector<TrafficPoint> sidePoints;
      for (std::size_t i = 0; i < middles.size(); ++i) {
        const TrafficMiddle& m = middles[i];
        if (std::abs(Vector3::Dot(m.d, d)) > 0.5f) continue;  // runs along this side
        // Where the middle lane's line crosses this ring lane's line.
        const Vector3 sideLine = from + lineOffset;
        const Vector3 crossing = m.line + Vector3(std::abs(d.x) > 0.5f ? 0.0f : sideLine.x, 0.0f,
                                                  std::abs(d.z) > 0.5f ? 0.0f : sideLine.z);
        const bool outgoing = Vector3::Dot(-m.d, from) > 0.0f;  // the lane starts at this side
        if (outgoing) {
          sidePoints.push_back({crossing, static_cast<int>(i), onLine(m, -(edge - inset))});
        } else if (TrafficRight(m.d) == d) {
          // The near ring lane: the middle lane ends on its line and joins it with a right turn.
          const Vector3 join = crossing + d * joinAhead;
          sidePoints.push_back({join});
          plans[i].points.back().branchLane = laneIndex;
          plans[i].points.back().branchTo = join;
        }
      }
      std::sort(sidePoints.begin(), sidePoints.end(),
                [&](const TrafficPoint& a, const TrafficPoint& b) { return along(a.position, d) < along(b.position, d); });
      points.insert(points.end(), sidePoints.begin(), sidePoints.end());
    }
    plans[static_cast<std::size_t>(laneIndex)].closed = true;
  }

  // Made through the authoring operations, linked, then subdivided.
  std::vector<MVT_Lane*> lanes;
  for (const TrafficLanePlan& plan : plans) {
    std::vector<Vector3> positions;
    for (const TrafficPoint& p : plan.points) positions.push_back(p.position);
    MVT_Lane* lane = MVT::CreateNewLaneWithWaypoints(positions, kCityTrafficRadius, kCityTrafficSpeed);
    if (plan.closed) MVT::CloseCircuit(*lane);
    lanes.push_back(lane);
  }
  std::vector<std::vector<platform::Ref<MVT_Waypoint>>> made;
  for (MVT_Lane* lane : lanes) made.push_back(lane->waypoints);
  for (std::size_t l = 0; l < plans.size(); ++l)
    for (std::size_t k = 0; k < plans[l].points.size(); ++k) {
      const TrafficPoint& p = plans[l].points[k];
      if (p.branchLane < 0) continue;
      const std::size_t lane = static_cast<std::size_t>(p.branchLane);
      const std::vector<TrafficPoint>& targets = plans[lane].points;
      for (std::size_t n = 0; n < targets.size(); ++n)
        if (targets[n].position == p.branchTo) made[l][k]->interConnectionWaypoint = made[lane][n];
    }
  const float minimum = kCityTrafficSpacing * 0.5f;
  for (std::size_t l = 0; l < made.size(); ++l) {
    const std::size_t count = made[l].size();
    const std::size_t gaps = plans[l].closed ? count : count - 1;
    for (std::size_t k = 0; k < gaps; ++k)
      MVT::AddWaypointsBetween(*made[l][k], *made[l][(k + 1) % count], minimum);
  }
  // The waypoints the subdivision added carry the package's defaults: the
  // whole network drives at the city's speed and passing radius.
  for (MVT_Lane* lane : lanes) {
    for (const platform::Ref<MVT_Waypoint>& w : lane->waypoints) {
      w->targetSpeed = kCityTrafficSpeed;
      w->radius = kCityTrafficRadius;
    }
    lane->UpdateLane();
  }
  return MVT::LaneContainer();
}

}  // namespace demo_app
