#pragma once
// LindmoorRailShuttle: the demo city's freight train. A kinematic locomotive
// (this object's body) and its wagons loop forever along a closed railway at
// constant speed through kinematic moves, so whatever stands on the track is
// pushed aside; visual wheels turn with the distance covered, a rolling
// sound plays while it moves, and level crossings flash their lamps
// alternately and ring their bells while the train approaches or occupies
// them, the horn sounding at most every 4 s meanwhile. Vehicle hits are
// counted with their relative speed. Bad route data (fewer than three
// points, a zero-length segment) logs an error and switches it off.

#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class AudioSource;
class GameObject;
class Rigidbody;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorRailShuttle : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorRailShuttle, platform::Behaviour, "QuorvaneGames.LindmoorRailShuttle", 0)

 public:
  struct RailCar {
    platform::Ref<platform::Rigidbody> body;  // kinematic wagon body
    float distanceBehind = 0.0f;              // m behind the locomotive pivot
  };
  struct RailCrossing {
    platform::Vector3 position;                              // centre, in route space
    std::vector<platform::Ref<platform::GameObject>> lights;  // lamps; even and odd ones alternate
    platform::Ref<platform::AudioSource> bell;               // looping, plays only while warning
    float routeDistance = 0.0f;                              // along the route, set at wake
  };

  LindmoorRailShuttle() = default;
  LindmoorRailShuttle(const LindmoorRailShuttle&) = default;

  platform::Ref<platform::Transform> routeSpace;  // static railway root (none: world space)
  std::vector<platform::Vector3> routePoints;     // closed loop, the last joins the first
  float speed = 8.0f;                             // m/s, negative counts as 0
  float startDistance = 4.0f;                     // m along the route
  std::vector<RailCar> trailingCars;
  std::vector<RailCrossing> crossings;
  float frontLength = 5.0f;       // m ahead of the pivot
  float rearLength = 24.0f;       // m behind the pivot to the train's end
  float warningDistance = 18.0f;  // m of extra warning
  std::vector<platform::Ref<platform::Transform>> wheels;  // visual pivots, local X along the axle
  float wheelRadius = 0.45f;                               // m, >= 0.05 in use
  platform::Ref<platform::AudioSource> horn;
  platform::Ref<platform::AudioSource> rolling;

  float RouteLength() const { return routeLength_; }
  float RouteDistance() const { return routeDistance_; }
  float DistanceTravelled() const { return distanceTravelled_; }
  float CurrentSpeedMps() const { return currentSpeed_; }
  bool WarningActive() const { return warningActive_; }
  int VehicleCollisionCount() const { return vehicleCollisionCount_; }
  float LastVehicleImpactSpeed() const { return lastVehicleImpactSpeed_; }

  // The route pose at distance d (wrapped), valid once woken with good data.
  platform::Vector3 RoutePosition(float d) const;
  platform::Quaternion RouteRotation(float d) const;
  // The route distance of the point of the route nearest to a world point.
  float ClosestRouteDistance(platform::Vector3 point) const;
  // Signed distance of a route distance ahead of the locomotive pivot, within ±RouteLength()/2.
  float DistanceAhead(float routeDistance) const;

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

 private:
  float Wrap(float d) const;
  void Place(platform::Rigidbody& body, float d, bool kinematicMove) const;

  platform::Ref<platform::Rigidbody> body_;
  std::vector<platform::Vector3> points_;  // world space
  std::vector<float> distances_;           // cumulative, one more than points
  float nextHorn_ = 0.0f;
  float routeLength_ = 0.0f;
  float routeDistance_ = 0.0f;
  float distanceTravelled_ = 0.0f;
  float currentSpeed_ = 0.0f;
  bool warningActive_ = false;
  int vehicleCollisionCount_ = 0;
  float lastVehicleImpactSpeed_ = 0.0f;
};

}  // namespace QuorvaneGames
