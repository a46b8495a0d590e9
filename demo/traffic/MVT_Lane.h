#pragma once
// The traffic lane graph: a lane (MVT_Lane) is an ordered chain of waypoints
// (MVT_Waypoint) placed as children of the lane's object; waypoints link
// forward and backward inside their lane and may carry one interconnection
// into another lane. Each lane admits some of the nine vehicle classes. A
// waypoint keeps its authored target speed, passing radius and wait, and
// derives from its position the distance and turning angle to its successors
// and from those the speed to approach them with. Links are plain references:
// a deleted waypoint leaves empty ones, which every reader treats as none.
// The authored values are not clamped at run time.

#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class MVT_Waypoint;

class MVT_Lane : public platform::Behaviour {
  PLATFORM_TYPE(MVT_Lane, platform::Behaviour, "QuorvaneGames.MVT_Lane", 0)

 public:
  MVT_Lane() = default;
  MVT_Lane(const MVT_Lane&) = default;

  std::vector<platform::Ref<MVT_Waypoint>> waypoints;  // in child order, refilled by UpdateLane
  int laneIndex = 0;
  // Vehicle classes admitted, in the order of MVT_VehicleTypes::VehicleType.
  bool supportedLight = true;
  bool supportedMedium = true;
  bool supportedHeavy = true;
  bool supportedSedan = true;
  bool supportedTaxi = true;
  bool supportedBus = true;
  bool supportedExotic = true;
  bool supportedVan = true;
  bool supportedPolice = true;
  bool hideMiddleWaypointsGizmos = false;  // authoring display only

  // Renames and re-indexes the lane and its waypoints, regathers the
  // waypoints of its active descendants in hierarchy order and refreshes each.
  void UpdateLane();
};

class MVT_Waypoint : public platform::Behaviour {
  PLATFORM_TYPE(MVT_Waypoint, platform::Behaviour, "QuorvaneGames.MVT_Waypoint", 0)

 public:
  MVT_Waypoint() = default;
  MVT_Waypoint(const MVT_Waypoint&) = default;

  platform::Vector3 waypointPosition;             // world position at the last refresh
  platform::Ref<MVT_Lane> connectedLane;          // the lane among the parents
  platform::Ref<MVT_Waypoint> nextWaypoint;
  platform::Ref<MVT_Waypoint> previousWaypoint;
  platform::Ref<MVT_Waypoint> interConnectionWaypoint;
  int index = 0;  // sibling index
  bool firstWaypoint = false;
  bool lastWaypoint = false;
  float radius = 1.5f;        // m, passing radius
  float targetSpeed = 80.0f;  // km/h
  float wait = 0.0f;          // s standing still after passing
  float desiredSpeedForNextWaypoint = 50.0f;              // km/h, derived
  float desiredSpeedForInterConnectionWaypoint = 50.0f;   // km/h, derived
  float distanceToNextWaypoint = 0.0f;                    // m, derived
  float distanceToInterConnectionWaypoint = 0.0f;         // m, derived
  float angleToNextWaypoint = 0.0f;                       // degrees 0..180, derived
  float angleToInterConnectionWaypoint = 0.0f;            // degrees 0..180, derived
  bool ignoreGizmos = false;  // authoring display only

  // Recomputes the lane reference and the derived values (called by UpdateLane).
  void UpdateWaypoint();

  // What an edit of the authored values runs: the lane refresh, when the
  // waypoint knows its lane.
  void OnAuthoredValuesEdited();
};

}  // namespace QuorvaneGames
