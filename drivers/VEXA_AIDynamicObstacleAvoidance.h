#pragma once
// VEXA_AIDynamicObstacleAvoidance: the optional module beside the AI driver
// that suggests a steer and a brake away from obstacles ahead. Once per
// physics step (before the driver) it counts physics time; every
// poolUpdateInterval it gathers the obstacles around the vehicle (a sphere
// query on dynamicObstacleLayers), predicts where the vehicle will be (along
// the navigation agent's path, else along its velocity) and where each
// obstacle will be, rates each obstacle's collision risk, samples the nearest
// one's bounds with rays to find the side to steer to, and publishes
// steerInput and brakeInput. The suggestions hold between updates. The driver
// adds twice steerInput to its own steering when its magnitude reaches 0.1
// and takes the larger of the two brakes.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Bounds;
class Collider;
class GameObject;
class NavMeshAgent;
class Rigidbody;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_AIDynamicObstacleAvoidance : public VEXA_Component {
  PLATFORM_TYPE(VEXA_AIDynamicObstacleAvoidance, VEXA_Component, "QuorvaneGames.VEXA_AIDynamicObstacleAvoidance", -12)

 public:
  // The collision risk of one obstacle at the last update.
  struct RiskAssessment {
    float collisionRisk = 0.0f;     // 0..1
    float timeToCollision = 0.0f;   // s to the closest approach; the largest float when separating
    platform::Vector3 collisionPoint;           // midpoint of the predicted vehicle and obstacle positions
    platform::Vector3 safeAvoidanceDirection;   // the vehicle's right or left, whichever is clearer (reported only)
    float avoidanceUrgency = 0.0f;  // 0..1
    bool canSafelyPass = false;
  };
  // Where an obstacle's bounds lie and which way to steer round them.
  struct ObstacleAnalysis {
    bool isValid = false;
    float distance = 0.0f;                   // m to the nearest point of the bounds
    platform::Vector3 avoidanceDirection;    // the vehicle's right or left
    float brakeIntensity = 0.0f;             // 0..1
  };
  // An axis-aligned box by its corners.
  struct Box {
    platform::Vector3 min;
    platform::Vector3 max;
  };

  static constexpr float PlanningDeceleration = 2.0f;  // m/s²

  VEXA_AIDynamicObstacleAvoidance();
  VEXA_AIDynamicObstacleAvoidance(const VEXA_AIDynamicObstacleAvoidance&) = default;

  std::vector<platform::Ref<platform::GameObject>> possibleObstacles;  // rebuilt at each update when autoDetectObstacles
  bool autoDetectObstacles = true;
  platform::LayerMask dynamicObstacleLayers;  // layers of the sphere query and of every ray
  float detectionRadius = 10.0f;      // m, query radius and longest reaction distance
  float predictionTime = 1.0f;        // s of look-ahead
  float poolUpdateInterval = 0.2f;    // s between updates
  float sampleSpacing = 1.0f;         // m, largest spacing of the bounds sample grid
  float maxSteerInput = 1.0f;         // 0..1
  float maxBrakeInput = 1.0f;         // 0..1
  float emergencyBrakeDistance = 2.0f;  // m, shortest reaction distance
  float steerSensitivity = 2.0f;      // gain on the side component of the avoidance direction
  float minSpeedThreshold = 0.5f;     // m/s below which nothing is suggested
  float riskThreshold = 0.3f;         // 0..1, an obstacle enters `risks` only above it
  float vehicleWidth = 2.0f;          // m, footprint of the predicted vehicle box
  float vehicleLength = 4.0f;         // m
  float safetyMargin = 0.5f;          // m, added to width and length

  float steerInput = 0.0f;  // -1 steer left .. 1 steer right
  float brakeInput = 0.0f;  // 0..1
  std::vector<RiskAssessment> risks;  // obstacles above riskThreshold at the last update
  RiskAssessment highestRisk;

  platform::Ref<platform::NavMeshAgent> agent;  // taken when the module wakes
  platform::Ref<platform::Rigidbody> rb;        // the vehicle's body, taken when the module wakes
  float updateTimer = 0.0f;                     // s of physics time since the last update
  std::vector<platform::Vector3> cornersBuffer;  // agent path corners, reused; doubled when full
  int cornersCount = 0;
  std::vector<platform::Vector3> threatPoints;       // hits of the last bounds sampling
  std::vector<platform::Collider*> obstacleHitsBuffer;  // sphere query results, reused; doubled when full
  int raysCast = 0;  // rays of the last update (a cost figure)

  // Adds an obstacle unless it is none, carries a trigger collider, belongs
  // to the vehicle or is listed already.
  void AddObstacle(platform::GameObject* obstacle);
  void RemoveObstacle(platform::GameObject* obstacle);

  // Rebuilds possibleObstacles from the sphere query.
  void RefreshObstaclePool();
  // One update: clears and recomputes the suggestions, risks and highestRisk.
  void UpdateAvoidance();

  // The distance (m) within which obstacles are reacted to at speed s (m/s).
  float ReactionDistance(float speed) const;
  // The vehicle position predictionTime ahead along the agent's path (along
  // its velocity with fewer than two corners).
  platform::Vector3 PredictAgentPosition();
  // Bounds, direction and threat side of one obstacle seen from `from`.
  ObstacleAnalysis AnalyzeObstacle(const platform::Collider& collider, platform::Vector3 from, float maxAvoidDist);
  // The collision risk of one obstacle with the vehicle at speed s, the
  // vehicle predicted at `predicted`.
  RiskAssessment AssessRisk(const platform::Collider& collider, float speed, platform::Vector3 predicted);
  // steerInput from the kept analysis.
  float SteerFromAnalysis(const ObstacleAnalysis& analysis, float maxAvoidDist);
  // Fills threatPoints with the ray hits on a grid over the collider's bounds.
  void SampleBounds(const platform::Collider& collider, platform::Vector3 from, float reach);
  // The predicted vehicle footprint at `position` with `rotation`.
  Box VehicleBox(platform::Vector3 position, platform::Quaternion rotation) const;
  static float IntersectionRisk(const Box& vehicle, const Box& obstacle, float speed);
  static float Urgency(float risk, float timeToCollision, float speed);

 protected:
  void Awake() override;
  void OnDisable() override;
  void FixedUpdate() override;

 private:
  void ClearSuggestions();
  // Ray along `direction` up to `range`: the hit distance, else the range.
  float Clearance(platform::Vector3 from, platform::Vector3 direction, float range);
  bool BelongsToVehicle(const platform::GameObject& object);
  float TrajectoryRisk(const platform::Collider& collider, platform::Vector3 velocity);
  platform::Vector3 SafestDirection(platform::Vector3 from, platform::Vector3 obstacle);
  int RefreshCorners();
};

}  // namespace QuorvaneGames
