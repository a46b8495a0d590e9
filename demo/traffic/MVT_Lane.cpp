/*
 * Refreshes the lane graph's derived data from the placement of its objects. A lane gathers its
 * waypoints, turns each along the path, marks the ends and then has the waypoint compute
 * distances, angles and approach speeds. Editing a waypoint goes back through its lane, because
 * its position also affects its neighbours.
 */
#include "vexa/demo/traffic/MVT_Lane.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// The unsigned angle in degrees between `to` and `forward`; 0 when either is
// (nearly) zero.
float MvtLaneAngle(const platform::Vector3& to, const platform::Vector3& forward) {
  // Multiplying the squared lengths needs only one square root. The clamp below matters because
  // rounding can push the cosine just past 1, where acos yields NaN.
  const float product = to.sqrMagnitude() * forward.sqrMagnitude();
  if (product < 1e-15f) return 0.0f;
  const float cosine = std::clamp(platform::Vector3::Dot(to, forward) / std::sqrt(product), -1.0f, 1.0f);
  return std::acos(cosine) * 57.29578f;
}

// Slows in proportion to the turn: from 80 km/h, straight on keeps 80, a 90 degree turn gives 40
// and a full reversal 0.
float MvtLaneDesiredSpeed(float targetSpeed, float angle) {
  return targetSpeed * (1.0f - std::clamp(angle / 180.0f, 0.0f, 1.0f));
}

}  // namespace

void MVT_Lane::UpdateLane() {
  platform::Transform& self = transform();
  laneIndex = self.GetSiblingIndex();
  gameObject().SetName("Lane_" + std::to_string(laneIndex));
  std::vector<MVT_Waypoint*> found;
  gameObject().GetComponentsInChildren(found, false);
  waypoints.assign(found.begin(), found.end());
  const int count = static_cast<int>(found.size());
  for (int i = 0; i < count; ++i) {
    MVT_Waypoint& w = *found[static_cast<std::size_t>(i)];
    platform::Transform& t = w.transform();
    w.waypointPosition = t.position();
    if (MVT_Waypoint* next = w.nextWaypoint.get(); next != nullptr && w.firstWaypoint) t.LookAt(next->transform());
    // Facing the previous waypoint and then turning half round leaves forward pointing along the
    // incoming path, so the angle to the next waypoint is the turn a car makes here.
    if (MVT_Waypoint* previous = w.previousWaypoint.get()) {
      t.LookAt(previous->transform());
      t.Rotate(platform::Vector3(0.0f, 180.0f, 0.0f), platform::Transform::Space::Self);
    }
    w.index = t.GetSiblingIndex();
    if (w.index == 0) {
      w.firstWaypoint = true;
      w.lastWaypoint = false;
    } else if (count > 1 && w.index == count - 1) {
      w.firstWaypoint = false;
      w.lastWaypoint = true;
    } else if (count > 1) {
      w.firstWaypoint = false;
      w.lastWaypoint = false;
    }
    w.ignoreGizmos = hideMiddleWaypointsGizmos && i != 0 && i != count - 1;
    w.gameObject().SetName("Waypoint" + std::to_string(i));
    // Must follow the rotation, since the angles are measured from forward. Only positions of the
    // successors are read, so one pass in order is enough.
    w.UpdateWaypoint();
  }
}

void MVT_Waypoint::UpdateWaypoint() {
  // The search begins at the parent, so a lane on the waypoint's own object is not considered.
  connectedLane = platform::Ref<MVT_Lane>(transform().parent() != nullptr
                                              ? transform().parent()->gameObject().GetComponentInParent<MVT_Lane>(true)
                                              : nullptr);
  const platform::Vector3 here = transform().position();
  const platform::Vector3 forward = transform().forward();
  MVT_Waypoint* next = nextWaypoint.get();
  MVT_Waypoint* branch = interConnectionWaypoint.get();
  const platform::Vector3 toNext = next != nullptr ? next->transform().position() - here : platform::Vector3();
  const platform::Vector3 toBranch = branch != nullptr ? branch->transform().position() - here : platform::Vector3();
  distanceToNextWaypoint = next != nullptr ? toNext.magnitude() : 0.0f;
  distanceToInterConnectionWaypoint = branch != nullptr ? toBranch.magnitude() : 0.0f;
  angleToNextWaypoint = next != nullptr ? MvtLaneAngle(toNext, forward) : 0.0f;
  angleToInterConnectionWaypoint = branch != nullptr ? MvtLaneAngle(toBranch, forward) : 0.0f;
  // Without a successor the angle is 0, so the desired speed equals the full target speed.
  desiredSpeedForNextWaypoint = MvtLaneDesiredSpeed(targetSpeed, angleToNextWaypoint);
  desiredSpeedForInterConnectionWaypoint = MvtLaneDesiredSpeed(targetSpeed, angleToInterConnectionWaypoint);
}

void MVT_Waypoint::OnAuthoredValuesEdited() {
  // The lane reference is filled in by UpdateWaypoint, so an edit before the first refresh may
  // find none and do nothing.
  if (MVT_Lane* lane = connectedLane.get()) lane->UpdateLane();
}

}  // namespace QuorvaneGames
