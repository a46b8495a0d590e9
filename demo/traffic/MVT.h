#pragma once
// MVT: the traffic package's static operations. Most build and edit the lane
// graph for an authoring tool (the scene registry, the lane container, lanes
// and waypoints, subdividing, closing, opening, reversing and straightening a
// lane, fitting wheel colliders to a car's wheel models); every one that
// edits a lane ends with the lane refresh, so the waypoint objects' child
// order is the lane's order. Four serve the run time too: NewAudioSource,
// NearestPointOnLine, ClampVector and EqualVehicleType. The operations expect
// well-formed input (a lane, waypoint or car given); the only failure they
// report is a missing wheel model.

#include <string>
#include <vector>

#include "vexa/demo/traffic/MVT_Assets.h"
#include "vexa/platform/math/vector3.h"

namespace platform {
class AudioClip;
class AudioSource;
class GameObject;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class MVT_CarController;
class MVT_Lane;
class MVT_Waypoint;

struct MVT {
  static platform::GameObject* CreateSceneManager();
  static platform::Transform* LaneContainer();
  static MVT_Lane* CreateNewLane();
  static MVT_Lane* CreateNewLaneWithWaypoints(const std::vector<platform::Vector3>& waypointPositions, float radius,
                                              float speed);
  static void ReOrderWaypoints(MVT_Lane& lane);
  static void CreateNewWaypoint(MVT_Lane& lane, const platform::Vector3& position, float createWithRadius,
                                float createWithSpeed);
  static void CreatePreviousWaypoint(MVT_Lane& lane, const platform::Vector3& position, float createWithRadius,
                                     float createWithSpeed);
  static void CreateNextWaypoint(MVT_Lane& lane, const platform::Vector3& position, float createWithRadius,
                                 float createWithSpeed);
  static void AddWaypointsBetween(MVT_Waypoint& wp1, MVT_Waypoint& wp2, float minimumDistance);
  static void CloseCircuit(MVT_Lane& lane);
  static void BreakCircuit(MVT_Lane& lane);
  static void ReverseCircuit(MVT_Lane& lane);
  static void AlignX(MVT_Lane& lane);
  static void AlignY(MVT_Lane& lane);
  static void AlignZ(MVT_Lane& lane);
  static void InsertWaypoint(MVT_Lane& lane, MVT_Waypoint& waypoint, int index);
  static MVT_Waypoint* FindFirstWaypointOfLane(const MVT_Lane& lane);
  static MVT_Waypoint* FindLastWaypointOfLane(const MVT_Lane& lane);
  static platform::Vector3 NearestPointOnLine(const platform::Vector3& linePnt, const platform::Vector3& lineDir,
                                              const platform::Vector3& pnt);
  static platform::Vector3 ClampVector(const platform::Vector3& target, const platform::Vector3& vector1,
                                       const platform::Vector3& vector2);
  static bool EqualVehicleType(MVT_VehicleTypes::VehicleType vehicleType, const MVT_Lane& lane);
  static platform::AudioSource* NewAudioSource(platform::GameObject& go, const platform::Vector3& localPosition,
                                               const std::string& audioName, float minDistance, float maxDistance,
                                               float volume, platform::AudioClip* audioClip, bool loop, bool playNow);
  static void CreateWheelColliders(MVT_CarController& carController);
  static void UpdateEverything();
  static void CheckHeadlights();
};

}  // namespace QuorvaneGames
