#pragma once
// VEXA_AI: the AI driver of a vehicle, an add-on of its vehicle root. Once
// per physics step (before the vehicle root) it chooses a destination for its
// navigation agent (the current waypoint, a point along the waypoint route, a
// point behind a target, or a target's predicted position), places the agent
// at its own position and reads the path, plans the highest speed at which
// every bend and waypoint speed ahead can still be honoured, computes steer,
// throttle and brake, blends in the obstacle-avoidance suggestion and hands
// its own input record to the vehicle's input stage. The agent is only a path
// source: it never moves or turns the vehicle. Besides selecting reverse or
// forward gear the AI never touches the drivetrain.
//
// While enabled it marks the vehicle externally controlled and takes over the
// axles' steering speed and four input-stage switches that would fight its
// control law; disabling writes them back as they were.

#include <memory>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class GameObject;
class NavMeshAgent;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_AIBrakeZone;
class VEXA_AIDynamicObstacleAvoidance;
class VEXA_AIWaypointsContainer;
class VEXA_CarController;
class VEXA_Inputs;

class VEXA_AI : public VEXA_Component {
  PLATFORM_TYPE(VEXA_AI, VEXA_Component, "QuorvaneGames.VEXA_AI", -11)

 public:
  enum class BehaviourType {
    FollowWaypoints = 0,  // to the current waypoint
    RaceWaypoints = 1,    // to a point raceLookAhead metres along the route
    FollowTarget = 2,     // to a point followTargetDistance behind the target
    ChaseTarget = 3       // to the target's predicted position
  };
  enum class CornerSpeedModel {
    Legacy = 0,    // a / (2 sin(θ/2)) with a the entry leg
    Curvature = 1  // the circle through the three points
  };

  // Where the body will be, from its current velocities.
  struct FutureState {
    platform::Vector3 position;
    platform::Quaternion rotation = platform::Quaternion::identity();
    platform::Vector3 velocity;         // m/s
    platform::Vector3 angularVelocity;  // rad/s
  };
  // Friction coefficients of the grounded tyres.
  struct Grip {
    float lateral = 0.0f;
    float longitudinal = 0.0f;
  };

  VEXA_AI();
  VEXA_AI(const VEXA_AI&) = default;

  platform::Ref<VEXA_AIDynamicObstacleAvoidance> obstacleAvoidance;  // on the same object, looked up when absent
  BehaviourType behaviour = BehaviourType::RaceWaypoints;
  platform::Ref<VEXA_AIWaypointsContainer> waypointsContainer;  // when absent at enable, any container in the scene
  platform::Ref<platform::GameObject> target;                   // followed or chased object
  float waypointReachThreshold = 25.0f;  // m, a waypoint closer than this is reached
  float raceLookAhead = 36.0f;           // m, RaceWaypoints look-ahead and shortest planning scan
  float roadGrip = 1.1f;                 // friction coefficient when no wheel publishes grip
  CornerSpeedModel cornerSpeedModel = CornerSpeedModel::Legacy;
  float maxThrottle = 1.0f;              // 0..1
  float maxBrake = 1.0f;                 // 0..1, also the holding brake when stopped
  float agressiveness = 2.0f;            // 0..3, softens the speed controller and the angle brake
  float steerSensitivity = 3.0f;         // 0..5, steer per radian of look-ahead angle
  float minLookAhead = 5.0f;             // m, shortest steering look-ahead
  float lookAheadPerKph = 0.25f;         // m per km/h of steering look-ahead
  float kp = 0.2f, ki = 0.01f, kd = 0.02f;  // speed controller gains
  float followTargetDistance = 5.0f;     // m, FollowTarget stand-off
  float chasePredictionTime = 1.0f;      // s, longest ChaseTarget prediction
  bool stopNow = false;                  // hold the vehicle: steer 0, throttle 0, brake maxBrake
  bool reverseNow = false;               // drive backwards
  bool checkStuck = true;                // detect being stuck and back out
  bool stopAtEnd = false;                // stop at the last waypoint instead of looping
  int currentWaypointIndex = 0;          // waypoint driven to now

  // The record handed to the input stage (throttle, brake, steer, handbrake
  // written). Each AI gets its own when it wakes.
  std::shared_ptr<VEXA_Inputs> inputs;

  BehaviourType previousBehaviour = BehaviourType::RaceWaypoints;  // change detector
  float stuckTimer = 0.0f;               // s spent stuck
  float pidIntegral = 0.0f;              // km/h·s
  float lastSpeedError = 0.0f;           // km/h
  float brakeFeedForwardFactor = 0.25f;  // weight of the over-speed brake term
  std::vector<float> defaultSteerSpeedOfAxle;  // saved steerSpeed of each axle
  std::vector<bool> defaultInputStates;        // saved autoReverse, inverseThrottleBrakeOnReverse, counterSteering, steeringLimiter
  bool solverSteerLimitApplied = false;  // the steering limiter is forced on
  platform::Transient<platform::CoroutineHandle> recoveryRoutine;  // the running stuck recovery
  bool recoveryOwnsReverse = false;      // reverseNow was set by the stuck recovery
  bool aiSelectedReverse = false;        // the AI put the gearbox into reverse
  platform::Ref<VEXA_AIBrakeZone> currentBrakeZone;  // zone the vehicle is in
  std::vector<platform::Vector3> cornersBuffer;      // path corners, reused; 16 entries at first
  int cornersCount = 0;                  // corners valid after the last refresh

  // The navigation agent on this object or below it (inactive ones included,
  // activated when found); created on a child "Agent" and configured when
  // there is none.
  platform::NavMeshAgent* Agent();
  // Reverse asked by a script, not by the stuck recovery.
  bool ScriptReverse() const { return reverseNow && !recoveryOwnsReverse; }

  void Stop() { stopNow = true; }
  void Resume() { stopNow = false; }
  // Stops the stuck recovery and clears the controller state, stopNow,
  // reverseNow and the brake zone (on enable and disable).
  void Reload();
  void EnteredBrakeZone(VEXA_AIBrakeZone* zone);
  // A zone the vehicle left: clears the AI's zone when it is that one (each
  // of the vehicle's colliders, its triggers too, leaves on its own).
  void ExitedBrakeZone(VEXA_AIBrakeZone* zone);
  // Takes a behaviour preset into the settings it restores when disabled.
  void ApplyBehaviorToSavedDefaults(const VEXA_Settings::BehaviorType& behavior);
  // The set-up of a newly added driver: creates its agent and selects the
  // Curvature corner model.
  void Reset();
  // Agent settings of a pure path source.
  void ConfigureAgent(platform::NavMeshAgent& agent) const;

  // Path geometry and speed planning.
  // Copies the agent's path corners into cornersBuffer, doubling it until the
  // path fits with room to spare; returns (and stores) the corner count.
  int RefreshCornersBuffer();
  // Copies the agent's path corners into `buffer` (16 entries when empty),
  // doubling it until the path fits with room to spare; returns the corner
  // count, 0 without an agent or a path.
  static int CopyPathCorners(const platform::NavMeshAgent* agent, std::vector<platform::Vector3>& buffer);
  platform::Vector3 GetPathLookAheadPoint(float distance);
  platform::Vector3 GetWaypointLookAheadPoint(float distance);
  platform::Vector3 GetSteeringLookAheadPoint(float distance);
  FutureState PredictFutureState(float dt);
  Grip GetGroundedGrip();
  // Radius (m, >= 5; 1000 for no bend) at p1 entered from p0 and left toward
  // p2; adds |p0 - p1| to `travelled` first.
  float GetRadiusAtPoint(float& travelled, platform::Vector3 p0, platform::Vector3 p1, platform::Vector3 p2) const;
  // The planned speed (m/s) over `scan` metres ahead at the given grip.
  float GetSolverSpeedAhead(float scan, float muLateral, float muLongitudinal);
  // Index of the nearest waypoint ahead of the vehicle, else the nearest one;
  // 0 without a route.
  int GetClosestWaypointIndex();

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  void ApplySolverSteerLimit();
  void BehaviourChanged();
  // Indexes a newly assigned container; true when the route is usable.
  void RefreshContainer();
  void UpdateDestination();
  void WaypointDestination();
  void FollowTargetDestination();
  void ChaseTargetDestination();
  void SetAgentDestination(platform::Vector3 destination);
  void StopAgent();
  void UpdateReverseGear();
  void SelectGear(bool reverse);
  void Controls();
  void StuckDetection();
  void AvoidanceBlend();
  void SaveAndApplyInputSettings();
  void RestoreInputSettings();
  void StopRecovery();
  platform::Coroutine Recovery();
  platform::Coroutine WarnWhenOffNavMesh();
  void WriteHold();

  platform::Transient<platform::Ref<platform::NavMeshAgent>> agent_;
  platform::Transient<platform::Ref<VEXA_AIWaypointsContainer>> indexedContainer_;
};

}  // namespace QuorvaneGames
