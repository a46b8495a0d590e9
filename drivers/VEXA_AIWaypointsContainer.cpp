/*
 * Builds and reworks the AI driver's route, held in `waypoints`. Awake fills that list from the
 * waypoint objects at and below the container and discards whatever it held before.
 * SmoothWaypoints and PlaceWaypointsAboveGround then work on the list and not on the hierarchy, so
 * a waypoint object added later reaches them only after another GetAllWaypoints.
 */
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"

#include <string>

#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {
constexpr float kGroundRayReach = 20.0f;  // m the ground ray reaches below the waypoint's own height
}

void VEXA_AIWaypointsContainer::Awake() { GetAllWaypoints(); }

void VEXA_AIWaypointsContainer::GetAllWaypoints() {
  waypoints.clear();
  std::vector<VEXA_Waypoint*> found;
  GetComponentsInChildren(found, true);
  waypoints.reserve(found.size());
  for (VEXA_Waypoint* waypoint : found) waypoints.emplace_back(waypoint);
}

// The weights reduce to p1 at t = 0 and to p2 at t = 1, so neighbouring segments join without a
// gap. At t = 0.5 the result is (-p0 + 9 * p1 + 9 * p2 - p3) / 16.
Vector3 VEXA_AIWaypointsContainer::CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
         0.5f;
}

void VEXA_AIWaypointsContainer::SmoothWaypoints() {
  const int n = static_cast<int>(waypoints.size());
  if (n < 2) return;
  for (const platform::Ref<VEXA_Waypoint>& waypoint : waypoints)
    if (!waypoint) return;
  const int subdivisions = smoothingSubdivisions < 1 ? 1 : smoothingSubdivisions;

  // Positions and speeds are copied out first, because the waypoints they come from are destroyed
  // before the new ones are made.
  std::vector<Vector3> points;
  std::vector<float> speeds;
  for (const platform::Ref<VEXA_Waypoint>& waypoint : waypoints) {
    points.push_back(waypoint->transform().position());
    speeds.push_back(waypoint->targetSpeed);
  }
  std::vector<Vector3> smoothed;
  smoothed.reserve(static_cast<std::size_t>(n * subdivisions));
  // Wraps an index onto the closed route; the added n brings a negative remainder back into range.
  // With n = 4, at(-1) is point 3 and at(5) is point 1.
  auto at = [&](int i) { return points[static_cast<std::size_t>(((i % n) + n) % n)]; };
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < subdivisions; ++k)
      smoothed.push_back(CatmullRom(at(i - 1), at(i), at(i + 1), at(i + 2),
                                    static_cast<float>(k) / static_cast<float>(subdivisions)));

  // A waypoint on the container's own object loses only its component: the
  // container would otherwise destroy itself in the middle of this call.
  for (int i = n - 1; i >= 0; --i) {
    VEXA_Waypoint* waypoint = waypoints[static_cast<std::size_t>(i)].get();
    if (&waypoint->gameObject() == &gameObject())
      platform::DestroyImmediate(waypoint);
    else
      platform::DestroyImmediate(&waypoint->gameObject());
  }
  waypoints.clear();

  for (std::size_t j = 0; j < smoothed.size(); ++j) {
    platform::GameObject* object =
        platform::GameObject::Create("VEXA_Waypoint_" + std::to_string(j), &transform());
    object->transform().SetPosition(smoothed[j]);
    auto* waypoint = object->AddComponent<VEXA_Waypoint>();
    // Integer division finds the source segment: with 5 subdivisions, points 0 to 4 take speeds[0]
    // and points 5 to 9 take speeds[1].
    waypoint->targetSpeed = speeds[j / static_cast<std::size_t>(subdivisions)];
    waypoints.emplace_back(waypoint);
  }
}

void VEXA_AIWaypointsContainer::PlaceWaypointsAboveGround() {
  for (const platform::Ref<VEXA_Waypoint>& waypoint : waypoints) {
    if (!waypoint) continue;
    platform::Transform& t = waypoint->transform();
    const Vector3 position = t.position();
    platform::RaycastHit hit;
    if (platform::Physics::Raycast(position + Vector3::up() * raycastStartHeight, Vector3::down(), hit,
                                   raycastStartHeight + kGroundRayReach, groundLayerMask,
                                   platform::QueryTriggerInteraction::Ignore))
      t.SetPosition({position.x, hit.point.y + groundOffset, position.z});
  }
}

}  // namespace QuorvaneGames
