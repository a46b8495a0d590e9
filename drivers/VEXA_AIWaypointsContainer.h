#pragma once
// The AI driver's route: VEXA_Waypoint marks one point of it with an optional
// speed, VEXA_AIWaypointsContainer holds the waypoints in driving order and
// offers the two set-up routines a route author runs (smoothing the route
// into a closed spline, dropping the waypoints onto the ground).

#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Waypoint : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Waypoint, VEXA_GenericComponent, "QuorvaneGames.VEXA_Waypoint", 0)

 public:
  VEXA_Waypoint() = default;
  VEXA_Waypoint(const VEXA_Waypoint&) = default;

  float targetSpeed = 0.0f;  // km/h >= 0; the AI reaches this waypoint no faster; 0 = no limit
};

class VEXA_AIWaypointsContainer : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_AIWaypointsContainer, VEXA_GenericComponent, "QuorvaneGames.VEXA_AIWaypointsContainer", 0)

 public:
  VEXA_AIWaypointsContainer() = default;
  VEXA_AIWaypointsContainer(const VEXA_AIWaypointsContainer&) = default;

  std::vector<platform::Ref<VEXA_Waypoint>> waypoints;  // the route in driving order; entries may read absent
  int smoothingSubdivisions = 5;                         // >= 1, points per segment made by SmoothWaypoints
  float groundOffset = 1.0f;                             // m >= 0, height above the ground set by PlaceWaypointsAboveGround
  float raycastStartHeight = 2.0f;                       // m above a waypoint where the ground ray starts
  int groundLayerMask = ~(1 << 2);                       // layers the ground ray hits (all but "Ignore Raycast")

  // Refills `waypoints` with every VEXA_Waypoint on this object and below it,
  // inactive ones included, in hierarchy order.
  void GetAllWaypoints();
  // Replaces the route by a closed Catmull-Rom spline through it:
  // smoothingSubdivisions points per segment, on new objects
  // "VEXA_Waypoint_<n>" below the container, each with the target speed of
  // the waypoint its segment starts at. Needs two or more waypoints, all
  // present; otherwise nothing changes.
  void SmoothWaypoints();
  // Puts every waypoint groundOffset above the ground straight below it (a
  // ray from raycastStartHeight above it, raycastStartHeight + 20 m long,
  // triggers ignored); a waypoint without ground in reach stays.
  void PlaceWaypointsAboveGround();
  // Uniform Catmull-Rom point between p1 (t = 0) and p2 (t = 1).
  static platform::Vector3 CatmullRom(platform::Vector3 p0, platform::Vector3 p1, platform::Vector3 p2,
                                      platform::Vector3 p3, float t);

 protected:
  void Awake() override;
};

}  // namespace QuorvaneGames
