/*
 * Drives a vehicle by writing steering, throttle and brake into an input record that overrides the
 * player's input stage. Each physics step picks a destination for a navigation agent, settles the
 * gear direction, runs the control law, checks for being stuck and blends in obstacle avoidance,
 * in that order. The agent only plans paths and does not move the vehicle. Enabling the component
 * takes over input and axle settings, and disabling it gives them back. Vehicle speeds are in
 * km/h, while the speed planning works in m/s.
 */
#include "vexa/drivers/VEXA_AI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/VEXA_AIBrakeZone.h"
#include "vexa/drivers/VEXA_AIDynamicObstacleAvoidance.h"
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

using platform::Mathf;
using platform::Vector3;

namespace {

// The control law converts with this factor on the way into and out of the m/s planning helpers.
constexpr float kKmhPerMs = 3.6f;
constexpr float kPredictionTime = 0.5f;        // s the control law looks the body ahead
constexpr float kRadToDeg = 57.29578f;
constexpr float kStraightRadius = 1000.0f;     // m, what "no bend" reads as
constexpr float kMinRadius = 5.0f;             // m
constexpr float kDegenerateLeg = 0.1f;         // m, shorter legs make no bend
constexpr float kBendMargin = 1.0f;            // bends at the full lateral grip
constexpr float kBrakingMargin = 0.9f;         // braking toward them at 0.9 of the longitudinal grip
constexpr float kMinBrake = 0.3f;              // weaker brake demands are dropped
constexpr float kMinBrakeSpeed = 25.0f;        // km/h below which only a brake zone brakes
constexpr float kStuckSpeed = 2.0f;            // km/h
constexpr float kStuckThrottle = 0.3f;
constexpr float kStuckTime = 2.0f;             // s
constexpr float kRecoveryTime = 1.5f;          // s of game time spent reversing out
constexpr float kAvoidanceDeadZone = 0.1f;
constexpr float kAvoidanceSteerGain = 2.0f;
constexpr float kTakeoverSteerSpeed = 10.0f;   // axle steering speed while the AI drives
constexpr int kInitialCorners = 16;

// Wheels in the air or out of the simulation would report grip and slide that say nothing about
// the road, so they are left out.
bool Usable(const VEXA_WheelCollider* wheel) {
  return wheel != nullptr && wheel->isActiveAndEnabled() && wheel->IsLive() && wheel->IsGrounded();
}

// Every wheel of the axles, absent ones skipped.
template <class F>
void ForEachWheel(const std::vector<platform::Ref<VEXA_Axle>>& axles, F&& f) {
  for (const platform::Ref<VEXA_Axle>& axle : axles) {
    if (!axle) continue;
    if (const VEXA_WheelCollider* left = axle->leftWheelCollider.get()) f(*left);
    if (const VEXA_WheelCollider* right = axle->rightWheelCollider.get()) f(*right);
  }
}

// clamp01((v - limit) / limit) for v above the limit; a limit of 0 or less
// counts as fully exceeded instead of dividing by it.
float OverRatio(float v, float limit) { return limit > 0.0f ? Mathf::Clamp01((v - limit) / limit) : 1.0f; }

}  // namespace

VEXA_AI::VEXA_AI() : inputs(std::make_shared<VEXA_Inputs>()), cornersBuffer(kInitialCorners) {}

// ---------------------------------------------------------------------------
// Agent and set-up

platform::NavMeshAgent* VEXA_AI::Agent() {
  // A cached agent that is gone reads as null, in which case the search below runs again and may
  // build a new one.
  if (platform::NavMeshAgent* cached = agent_->get()) return cached;
  // The search includes inactive children, which is why a found agent's object is activated next.
  // Its settings are left alone here; Start writes them.
  platform::NavMeshAgent* agent = GetComponentInChildren<platform::NavMeshAgent>(true);
  if (agent != nullptr) {
    agent->gameObject().SetActive(true);
  } else {
    platform::GameObject* child = platform::GameObject::Create("Agent", &transform());
    child->transform().SetLocalPositionAndRotation(Vector3::zero(), platform::Quaternion::identity());
    agent = child->AddComponent<platform::NavMeshAgent>();
    ConfigureAgent(*agent);
  }
  *agent_ = platform::Ref<platform::NavMeshAgent>(agent);
  return agent;
}

// With position and rotation updates off, the agent does not drag its transform along the path.
// The physics body leads, and FixedUpdate reports its position to the agent.
void VEXA_AI::ConfigureAgent(platform::NavMeshAgent& agent) const {
  agent.updatePosition = false;
  agent.updateRotation = false;
  agent.radius = 1.2f;
  agent.height = 3.0f;
  agent.obstacleAvoidanceType = platform::ObstacleAvoidanceType::HighQualityObstacleAvoidance;
  agent.speed = 60.0f;
  agent.acceleration = 40.0f;
  agent.angularSpeed = 720.0f;
}

void VEXA_AI::Reset() {
  Agent();
  cornerSpeedModel = CornerSpeedModel::Curvature;
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_AI::Awake() {
  VEXA_Component::Awake();
  // A copy carries its original's record pointer; it drives with its own.
  inputs = std::make_shared<VEXA_Inputs>();
}

void VEXA_AI::Start() {
  VEXA_Component::Start();
  // Configured again even when Agent() has just done so, because an agent that already existed as
  // a child has not been through ConfigureAgent.
  if (platform::NavMeshAgent* agent = Agent()) ConfigureAgent(*agent);
  StartCoroutine(WarnWhenOffNavMesh());
}

platform::Coroutine VEXA_AI::WarnWhenOffNavMesh() {
  // An agent created in this frame may not have been placed on the mesh yet, so the question waits
  // for a physics step.
  co_await platform::WaitForFixedUpdate{};
  // Reads the cached reference instead of calling Agent(), which would create a new agent if this
  // one were gone.
  platform::NavMeshAgent* agent = agent_->get();
  if (agent != nullptr && !agent->isOnNavMesh())
    platform::Debug::LogWarning("VEXA: '" + gameObject().name() +
                                    "' AI agent is not on a navigation mesh. Bake a navigation mesh or move the "
                                    "vehicle onto one; the AI stays stationary until then.",
                                this);
}

void VEXA_AI::OnEnable() {
  VEXA_Component::OnEnable();
  if (!waypointsContainer)
    waypointsContainer = platform::Ref<VEXA_AIWaypointsContainer>(platform::FindObjectOfType<VEXA_AIWaypointsContainer>(true));
  // Recording the behaviour first keeps the next FixedUpdate from seeing a change and running
  // BehaviourChanged a second time.
  previousBehaviour = behaviour;
  BehaviourChanged();
  if (VEXA_CarController* car = CarController()) car->externalControl = true;
  SaveAndApplyInputSettings();
}

void VEXA_AI::OnDisable() {
  VEXA_Component::OnDisable();
  // Recovery ends first, so that its reverse request is withdrawn before the gear is handed back.
  StopRecovery();
  VEXA_CarController* car = CarController();
  // Only a reverse gear the AI chose itself is undone; one selected by someone else stays in.
  if (aiSelectedReverse && car != nullptr && car->reversingNow) SelectGear(false);
  aiSelectedReverse = false;
  if (car != nullptr) {
    car->externalControl = false;
    if (VEXA_Input* stage = car->Inputs().get())
      if (!stage->IsControlled()) stage->DisableOverrideInputs();
  }
  RestoreInputSettings();
}

// Clears the controller's memory and requests but keeps the waypoint index and the saved input
// settings. StopRecovery withdraws just a reverse that recovery owns, so reverseNow is cleared
// separately for requests set from elsewhere.
void VEXA_AI::Reload() {
  StopRecovery();
  pidIntegral = 0.0f;
  lastSpeedError = 0.0f;
  stuckTimer = 0.0f;
  stopNow = false;
  reverseNow = false;
  currentBrakeZone = {};
}

void VEXA_AI::EnteredBrakeZone(VEXA_AIBrakeZone* zone) { currentBrakeZone = platform::Ref<VEXA_AIBrakeZone>(zone); }

void VEXA_AI::ExitedBrakeZone(VEXA_AIBrakeZone* zone) {
  // Zones may overlap: after entering A and then B, leaving A must not cancel B.
  if (currentBrakeZone.get() == zone) currentBrakeZone = {};
}

// Edits the saved values and not the live ones, so the takeover stays in force and the new
// behaviour's settings appear when RestoreInputSettings runs. A saved steering speed of 2 with an
// allowed range of 3 to 8 becomes 3.
void VEXA_AI::ApplyBehaviorToSavedDefaults(const VEXA_Settings::BehaviorType& behavior) {
  // Slots 2 and 3 follow the order in which SaveAndApplyInputSettings fills the list; change both
  // places together.
  if (defaultInputStates.size() >= 4) {
    defaultInputStates[2] = behavior.counterSteering;
    defaultInputStates[3] = behavior.limitSteering;
  }
  VEXA_CarController* car = CarController();
  const VEXA_Axles* manager = car != nullptr ? car->AxleManager().get() : nullptr;
  if (manager == nullptr) return;
  const std::size_t n = std::min(defaultSteerSpeedOfAxle.size(), manager->Axles.size());
  for (std::size_t i = 0; i < n; ++i) {
    float& saved = defaultSteerSpeedOfAxle[i];
    if (saved < behavior.steeringSpeedMinimum)
      saved = behavior.steeringSpeedMinimum;
    else if (saved > behavior.steeringSpeedMaximum)
      saved = behavior.steeringSpeedMaximum;
  }
}

// ---------------------------------------------------------------------------
// Input-setting takeover

void VEXA_AI::SaveAndApplyInputSettings() {
  VEXA_CarController* car = CarController();
  VEXA_Axles* manager = car != nullptr ? car->AxleManager().get() : nullptr;
  if (manager == nullptr) return;
  // Saving overwrites the earlier values, so each call needs its RestoreInputSettings before the
  // next one. Otherwise the takeover's own settings would be stored as the defaults.
  defaultSteerSpeedOfAxle.clear();
  for (const platform::Ref<VEXA_Axle>& axle : manager->Axles) {
    // An absent axle still gets an entry, which keeps the saved list aligned by index with the
    // axle list.
    defaultSteerSpeedOfAxle.push_back(axle ? axle->steerSpeed : 0.0f);
    if (axle) axle->steerSpeed = kTakeoverSteerSpeed;
  }
  VEXA_Input* stage = car->Inputs().get();
  if (stage == nullptr) return;
  defaultInputStates = {stage->autoReverse, stage->inverseThrottleBrakeOnReverse, stage->counterSteering,
                        stage->steeringLimiter};
  // UpdateReverseGear chooses the direction itself, so automatic reversing must not compete with
  // it. The pedal swap in reverse is switched on, and Controls allows for it.
  stage->autoReverse = false;
  stage->inverseThrottleBrakeOnReverse = true;
  stage->counterSteering = false;
  stage->steeringLimiter = false;
  // Must follow the line that turns the limiter off, since solver-steered wheels need it on again.
  ApplySolverSteerLimit();
}

void VEXA_AI::RestoreInputSettings() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  if (VEXA_Axles* manager = car->AxleManager().get()) {
    // The axle list may have grown or shrunk since the save, so only indexes present in both lists
    // are restored.
    const std::size_t n = std::min(defaultSteerSpeedOfAxle.size(), manager->Axles.size());
    for (std::size_t i = 0; i < n; ++i)
      if (VEXA_Axle* axle = manager->Axles[i].get()) axle->steerSpeed = defaultSteerSpeedOfAxle[i];
  }
  VEXA_Input* stage = car->Inputs().get();
  // Fewer than four entries means that the input stage was never saved, and its settings are left
  // as they are.
  if (stage == nullptr || defaultInputStates.size() < 4) return;
  stage->autoReverse = defaultInputStates[0];
  stage->inverseThrottleBrakeOnReverse = defaultInputStates[1];
  stage->counterSteering = defaultInputStates[2];
  stage->steeringLimiter = defaultInputStates[3];
}

void VEXA_AI::ApplySolverSteerLimit() {
  VEXA_CarController* car = CarController();
  VEXA_Input* stage = car != nullptr ? car->Inputs().get() : nullptr;
  if (stage == nullptr) return;
  const bool solverSteered = stage->HasSolverSteeredWheels();
  // While solver-steered wheels exist the limiter is forced on at each call. When they disappear
  // it is switched off once, and after that it is left untouched until such wheels return.
  if (solverSteered || solverSteerLimitApplied) stage->steeringLimiter = solverSteered;
  solverSteerLimitApplied = solverSteered;
}

// ---------------------------------------------------------------------------
// The step

void VEXA_AI::FixedUpdate() {
  VEXA_CarController* car = CarController();
  // The helpers below use the controller and the cached agent without testing them again; this
  // check is what allows that.
  if (car == nullptr || Agent() == nullptr) return;
  VEXA_Input* stage = car->Inputs().get();
  if (stage != nullptr) ApplySolverSteerLimit();
  if (behaviour != previousBehaviour) BehaviourChanged();
  previousBehaviour = behaviour;
  UpdateDestination();
  // Written after the destination is chosen, so that the agent plans from where the vehicle really
  // is.
  agent_->get()->SetNextPosition(transform().position());
  UpdateReverseGear();
  // The order of the next calls matters: Controls writes fresh inputs, StuckDetection reads the
  // throttle just written, and AvoidanceBlend adjusts the result before the record goes to the
  // input stage.
  Controls();
  if (checkStuck) StuckDetection();
  AvoidanceBlend();
  if (stage != nullptr) stage->OverrideInputs(inputs);
}

void VEXA_AI::BehaviourChanged() {
  // Drops what belonged to the old behaviour: the recovery, the stop and reverse requests and the
  // waypoint index. The current container is noted as indexed, which saves RefreshContainer from
  // searching again.
  StopRecovery();
  *indexedContainer_ = waypointsContainer;
  stopNow = false;
  reverseNow = false;
  if (behaviour == BehaviourType::FollowWaypoints || behaviour == BehaviourType::RaceWaypoints)
    currentWaypointIndex = GetClosestWaypointIndex();
}

// Prefers the nearest waypoint in front of the vehicle and falls back to the nearest one in any
// direction. With one 3 m behind and one 10 m ahead, the one ahead wins, so the vehicle does not
// turn back. Null entries are skipped, and 0 is returned when nothing is found, so callers must
// still check the entry at that index.
int VEXA_AI::GetClosestWaypointIndex() {
  const VEXA_AIWaypointsContainer* container = waypointsContainer.get();
  VEXA_CarController* car = CarController();
  if (container == nullptr || container->waypoints.empty() || car == nullptr) return 0;
  const Vector3 position = car->transform().position();
  const Vector3 forward = car->transform().forward();
  int ahead = -1, any = -1;
  float aheadDistance = 0.0f, anyDistance = 0.0f;
  for (std::size_t i = 0; i < container->waypoints.size(); ++i) {
    const VEXA_Waypoint* waypoint = container->waypoints[i].get();
    if (waypoint == nullptr) continue;
    const Vector3 offset = waypoint->transform().position() - position;
    const float d = offset.magnitude();
    if (any < 0 || d < anyDistance) {
      any = static_cast<int>(i);
      anyDistance = d;
    }
    // A positive dot product means the waypoint lies within 90 degrees of the nose.
    if (Vector3::Dot(forward, offset) > 0.0f && (ahead < 0 || d < aheadDistance)) {
      ahead = static_cast<int>(i);
      aheadDistance = d;
    }
  }
  if (ahead >= 0) return ahead;
  return any >= 0 ? any : 0;
}

void VEXA_AI::RefreshContainer() {
  // The index only has meaning for the container it was computed from, so swapping the container
  // at run time forces a new search.
  if (waypointsContainer == *indexedContainer_) return;
  *indexedContainer_ = waypointsContainer;
  currentWaypointIndex = GetClosestWaypointIndex();
}

// ---------------------------------------------------------------------------
// Destinations

void VEXA_AI::UpdateDestination() {
  switch (behaviour) {
    case BehaviourType::FollowWaypoints:
    case BehaviourType::RaceWaypoints:
      WaypointDestination();
      break;
    case BehaviourType::FollowTarget:
      FollowTargetDestination();
      break;
    case BehaviourType::ChaseTarget:
      ChaseTargetDestination();
      break;
  }
}

void VEXA_AI::StopAgent() {
  platform::NavMeshAgent* agent = agent_->get();
  // Without a path, Controls falls into its hold branch and brakes.
  if (agent != nullptr && agent->isOnNavMesh()) agent->ResetPath();
}

void VEXA_AI::SetAgentDestination(Vector3 destination) {
  platform::NavMeshAgent& agent = *agent_->get();
  // The next position written right after re-plans from the AI's position:
  // an unchanged destination with a path needs no planning of its own.
  if (agent.hasPath() && agent.destination() == destination) return;
  agent.SetDestination(destination);
}

void VEXA_AI::WaypointDestination() {
  RefreshContainer();
  const VEXA_AIWaypointsContainer* container = waypointsContainer.get();
  if (container == nullptr || container->waypoints.empty()) {
    StopAgent();
    return;
  }
  const auto& list = container->waypoints;
  const int count = static_cast<int>(list.size());
  // Covers an index set from elsewhere and a list that has become shorter.
  if (currentWaypointIndex < 0 || currentWaypointIndex >= count) currentWaypointIndex = GetClosestWaypointIndex();

  int lastValid = 0;
  // Finds the last non-null entry, the place where the route ends. In a list of five whose last
  // entry is null, lastValid is 3, and the index is capped there.
  if (stopAtEnd) {
    for (int i = count - 1; i >= 0 && count > 1; --i)
      if (list[static_cast<std::size_t>(i)]) {
        lastValid = i;
        break;
      }
    currentWaypointIndex = std::min(currentWaypointIndex, lastValid);
  }

  const Vector3 position = CarController()->transform().position();
  // Skips null entries and waypoints already within reach. The visit limit ends the loop even when
  // the whole route lies inside the threshold. On reaching the end with stopAtEnd, stopNow is set,
  // and nothing in the waypoint handling clears it; a behaviour change or Reload does.
  for (int visit = 0; visit < count; ++visit) {
    const VEXA_Waypoint* waypoint = list[static_cast<std::size_t>(currentWaypointIndex)].get();
    if (waypoint != nullptr &&
        Vector3::Distance(position, waypoint->transform().position()) >= waypointReachThreshold)
      break;
    if (stopAtEnd && currentWaypointIndex >= lastValid) {
      stopNow = true;
      break;
    }
    currentWaypointIndex = (currentWaypointIndex + 1) % count;
  }

  const VEXA_Waypoint* current = list[static_cast<std::size_t>(currentWaypointIndex)].get();
  // A full round without a stop can leave the index on a null entry, so one more search is made
  // before giving up.
  if (current == nullptr) {
    currentWaypointIndex = GetClosestWaypointIndex();
    current = list[static_cast<std::size_t>(currentWaypointIndex)].get();
    if (current == nullptr) {
      StopAgent();
      return;
    }
  }
  // Racing sends the agent to a point further along the route, while following sends it to the
  // waypoint itself.
  SetAgentDestination(behaviour == BehaviourType::RaceWaypoints ? GetWaypointLookAheadPoint(raceLookAhead)
                                                                : current->transform().position());
}

void VEXA_AI::FollowTargetDestination() {
  const platform::GameObject* followed = target.get();
  if (followed == nullptr) return;
  const platform::Transform& t = followed->transform();
  // The goal lies behind the target. With a distance of 5 and a target at z = 20 facing +z, the
  // goal is z = 15, and a vehicle at z = 11 stops because it is 4 m away. Without a target the
  // previous destination and stop request stay as they were.
  const Vector3 point = t.position() - t.forward() * followTargetDistance;
  stopNow = Vector3::Distance(CarController()->transform().position(), point) < followTargetDistance;
  SetAgentDestination(point);
}

void VEXA_AI::ChaseTargetDestination() {
  const platform::GameObject* chased = target.get();
  if (chased == nullptr) return;
  const auto* body = chased->GetComponent<platform::Rigidbody>();
  const Vector3 velocity = body != nullptr ? body->velocity() : Vector3::zero();
  const Vector3 targetPosition = chased->transform().position();
  // The 1 m/s floor keeps the division below finite while the vehicle stands still.
  const float speed = std::max(CarController()->absoluteSpeed() / kKmhPerMs, 1.0f);
  // Aims where the target will be on arrival, assuming it keeps its velocity. At 36 km/h (10 m/s)
  // and 20 m away the lead is 2 s, unless chasePredictionTime is shorter.
  const float t =
      std::clamp(Vector3::Distance(transform().position(), targetPosition) / speed, 0.0f, chasePredictionTime);
  SetAgentDestination(targetPosition + velocity * t);
}

// ---------------------------------------------------------------------------
// Gears

void VEXA_AI::SelectGear(bool reverse) {
  VEXA_Gearbox* gearbox = CarController()->Gearbox().get();
  if (gearbox == nullptr) return;
  // This transmission type takes its direction from the selector, while the others are shifted by
  // gear number, with -1 for reverse and 0 for forward.
  if (gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Automatic_DNRP)
    gearbox->automaticGearSelector =
        reverse ? VEXA_Gearbox::SemiAutomaticDNRPGear::R : VEXA_Gearbox::SemiAutomaticDNRPGear::D;
  else
    gearbox->ShiftToGear(reverse ? -1 : 0);
}

// Brings the gearbox in line with reverseNow over several steps, waiting out any shift in
// progress. Above the permitted speed nothing is selected, and Controls brakes in the meantime. On
// the way back aiSelectedReverse stays set until the vehicle reports that it no longer reverses,
// so the forward request is repeated as long as needed.
void VEXA_AI::UpdateReverseGear() {
  VEXA_CarController& car = *CarController();
  const VEXA_Gearbox* gearbox = car.Gearbox().get();
  if (gearbox == nullptr || car.shiftingNow) return;
  if (reverseNow && !car.reversingNow) {
    if (car.speed <= gearbox->maxSpeedToShiftReverse) {
      SelectGear(true);
      aiSelectedReverse = true;
    }
  } else if (!reverseNow && aiSelectedReverse) {
    if (car.reversingNow)
      SelectGear(false);
    else
      aiSelectedReverse = false;
  }
}

// ---------------------------------------------------------------------------
// Control law

void VEXA_AI::WriteHold() {
  // Holds with the foot brake alone, up to maxBrake, and writes all four inputs so that nothing
  // from the previous step remains.
  inputs->steerInput = 0.0f;
  inputs->throttleInput = 0.0f;
  inputs->brakeInput = maxBrake;
  inputs->handbrakeInput = 0.0f;
}

// Chooses between three cases: hold without a path or on a stop request, reverse straight back, or
// drive toward the look-ahead point. Holding and reversing return before the PID update, so its
// integral and last error keep their values until driving resumes.
void VEXA_AI::Controls() {
  VEXA_CarController& car = *CarController();
  if (const VEXA_AIBrakeZone* zone = currentBrakeZone.get()) {
    const auto* box = zone->GetComponent<platform::BoxCollider>();
    // A zone that is switched off while the vehicle stands in it may not report an exit, so it is
    // dropped here.
    if (!zone->isActiveAndEnabled() || box == nullptr || !box->enabled()) currentBrakeZone = {};
  }
  const FutureState future = PredictFutureState(kPredictionTime);
  const platform::NavMeshAgent* agent = agent_->get();
  if (agent == nullptr || !agent->hasPath() || stopNow) {
    WriteHold();
    return;
  }
  if (reverseNow) {
    inputs->steerInput = 0.0f;
    inputs->handbrakeInput = 0.0f;
    bool pedalsSwapped = false;
    if (car.reversingNow) {
      const VEXA_Input* stage = car.Inputs().get();
      const VEXA_Gearbox* gearbox = car.Gearbox().get();
      // With the swap on and this transmission type, the brake pedal is what drives the vehicle
      // backwards. A full brake input therefore both stops the vehicle before the reverse gear is
      // in and accelerates it afterwards.
      pedalsSwapped = stage != nullptr && stage->inverseThrottleBrakeOnReverse && gearbox != nullptr &&
                      gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Automatic;
    }
    const bool throttle = car.reversingNow && !pedalsSwapped;
    inputs->throttleInput = throttle ? 1.0f : 0.0f;
    inputs->brakeInput = throttle ? 0.0f : 1.0f;
    return;
  }

  const float v = std::max(car.speed, 0.0f);
  // The look-ahead grows with speed: 0.2 m per km/h at 60 km/h gives 12 m, unless minLookAhead is
  // larger. Rolling backwards counts as standing still.
  const float lookAhead = std::max(minLookAhead, lookAheadPerKph * v);
  const Vector3 offset = GetSteeringLookAheadPoint(lookAhead) - future.position;
  // Turns the offset into the predicted frame of the vehicle, where atan2(x, z) is the angle off
  // the nose. A point 5 m to the side and 5 m ahead gives 0.785 rad, multiplied by the sensitivity
  // and limited to full lock.
  const Vector3 local = platform::Quaternion::Inverse(future.rotation) * offset;
  const float steer = std::clamp(std::atan2(local.x, local.z) * steerSensitivity, -1.0f, 1.0f);

  const Grip grip = GetGroundedGrip();
  const float scan = VEXA_WheelSolverMath::AiStoppingLookAhead(v / kKmhPerMs, grip.longitudinal, raceLookAhead);
  // The steering call above must come first: in the target modes it refreshes the path corners
  // that this planner reads.
  float planned = kKmhPerMs * GetSolverSpeedAhead(scan, grip.lateral, grip.longitudinal);
  const VEXA_AIBrakeZone* zone = currentBrakeZone.get();
  if (zone != nullptr) planned = std::min(planned, zone->targetSpeed);

  const float dt = platform::Time::fixedDeltaTime();
  const float error = planned - v;
  pidIntegral += error * dt;
  // The derivative is skipped for a zero step, which would otherwise divide by zero.
  const float derivative = dt > 0.0f ? (error - lastSpeedError) / dt : 0.0f;
  lastSpeedError = error;
  const float u = kp * error + ki * pidIntegral + kd * derivative;
  // An agressiveness of 0 to 3 maps to 0 to 1 and lowers the divisor from 30 to 10, so the same
  // error gives stronger pedals. At 1.5 the divisor is 20, and u = 10 asks for half throttle. The
  // sign of u decides which pedal gets the demand.
  const float aggression = Mathf::Clamp01(agressiveness / 3.0f);
  const float divisor = 30.0f - 20.0f * aggression;
  const float throttleDemand = Mathf::Clamp01(u / divisor);
  const float brakeDemand = Mathf::Clamp01(-u / divisor);

  // Reacts to excess speed directly, without waiting for the PID: 90 km/h against a planned 60
  // gives 0.5 times the factor.
  const float overSpeed = v > planned ? OverRatio(v, planned) * brakeFeedForwardFactor : 0.0f;
  const Vector3 forward = future.rotation * Vector3::forward();
  // Slows the vehicle when the steering point lies well off its nose. Full weight is reached at 20
  // degrees for the calmest driver and at 75 for the most aggressive.
  const float angleTerm =
      Mathf::Clamp01(Vector3::Angle(forward, offset) / (20.0f + 55.0f * aggression)) * maxBrake;

  float slide = 0.0f;
  ForEachWheel(car.SteeredAxles(), [&](const VEXA_WheelCollider& wheel) {
    if (Usable(&wheel)) slide = std::max(slide, wheel.LateralPeakUnits());
  });
  // The strongest of the three demands counts, not their sum, and the worst sliding steered wheel
  // then scales it.
  const float rawBrake = std::max({brakeDemand * maxBrake, overSpeed, angleTerm}) *
                         VEXA_WheelSolverMath::AiSlideBrakeScale(slide);
  // Weak demands and demands at low speed are dropped, which avoids constant dabbing at the brake.
  // Whatever brake remains shuts the throttle, so the two are not pressed together.
  float brake = rawBrake >= kMinBrake && v >= kMinBrakeSpeed ? rawBrake : 0.0f;
  float throttle = brake > 0.0f ? 0.0f : throttleDemand * maxThrottle;

  // Placed after the cut-offs above, so that a zone also brakes gently and below 25 km/h. At 30
  // km/h in a zone of 20 the brake is at least half of maxBrake.
  if (zone != nullptr && v > zone->targetSpeed) {
    throttle = 0.0f;
    brake = std::max(brake, OverRatio(v, zone->targetSpeed) * maxBrake);
  }

  // The worst slipping driven wheel governs the throttle, with wheels off the ground included,
  // unlike in the slide test above.
  float drivenSlip = 0.0f;
  ForEachWheel(car.PoweredAxles(),
               [&](const VEXA_WheelCollider& wheel) { drivenSlip = std::max(drivenSlip, wheel.NormalizedSlip()); });
  throttle *= VEXA_WheelSolverMath::AiThrottleScale(car.speed / kKmhPerMs, drivenSlip);

  inputs->steerInput = steer;
  // Keeps the pedals in range even when maxThrottle or maxBrake is set above 1.
  inputs->throttleInput = Mathf::Clamp01(throttle);
  inputs->brakeInput = Mathf::Clamp01(brake);
  inputs->handbrakeInput = 0.0f;
}

void VEXA_AI::StuckDetection() {
  const VEXA_CarController& car = *CarController();
  // Stuck means asking for throttle in a forward gear and hardly moving. The condition must hold
  // without a break, since a single step that fails it resets the timer.
  if (car.canControl && !reverseNow && car.direction == 1 && car.absoluteSpeed() < kStuckSpeed &&
      inputs->throttleInput >= kStuckThrottle) {
    stuckTimer += platform::Time::fixedDeltaTime();
    if (stuckTimer > kStuckTime) {
      stuckTimer = 0.0f;
      // Ends any earlier recovery first, so that two routines cannot both control reverseNow.
      StopRecovery();
      const platform::CoroutineHandle handle = StartCoroutine(Recovery());
      // Recovery sets this flag before its first wait, so after the start it shows whether the
      // routine is running and its handle is worth keeping.
      if (recoveryOwnsReverse) *recoveryRoutine = handle;
    }
    return;
  }
  stuckTimer = 0.0f;
}

platform::Coroutine VEXA_AI::Recovery() {
  // Raises only the request; UpdateReverseGear shifts and Controls drives in the following steps.
  // Clearing it after the wait brings the forward gear back the same way.
  reverseNow = true;
  recoveryOwnsReverse = true;
  co_await platform::WaitForSeconds(kRecoveryTime);
  *recoveryRoutine = {};
  reverseNow = false;
  recoveryOwnsReverse = false;
}

void VEXA_AI::StopRecovery() {
  // A stopped routine does not reach its own clean-up, so the handle and flags are reset here. The
  // ownership flag leaves a reverse requested from elsewhere in place.
  if (*recoveryRoutine) StopCoroutine(*recoveryRoutine);
  *recoveryRoutine = {};
  if (recoveryOwnsReverse) {
    reverseNow = false;
    recoveryOwnsReverse = false;
  }
}

void VEXA_AI::AvoidanceBlend() {
  // The lookup repeats while no avoidance component is known, so one added later is still picked
  // up.
  if (!obstacleAvoidance)
    obstacleAvoidance =
        platform::Ref<VEXA_AIDynamicObstacleAvoidance>(GetComponent<VEXA_AIDynamicObstacleAvoidance>());
  const VEXA_AIDynamicObstacleAvoidance* avoidance = obstacleAvoidance.get();
  if (avoidance == nullptr || !avoidance->isActiveAndEnabled() ||
      std::fabs(avoidance->steerInput) < kAvoidanceDeadZone || stuckTimer >= kStuckTime)
    return;
  // Steering is added to the path steering while braking takes the stronger value: 0.2 plus twice
  // 0.3 gives 0.8, and anything past 1 is cut to full lock.
  inputs->steerInput = std::clamp(inputs->steerInput + kAvoidanceSteerGain * avoidance->steerInput, -1.0f, 1.0f);
  inputs->brakeInput = std::max(inputs->brakeInput, avoidance->brakeInput);
}

// ---------------------------------------------------------------------------
// Path geometry and speed planning

int VEXA_AI::CopyPathCorners(const platform::NavMeshAgent* agent, std::vector<Vector3>& buffer) {
  if (agent == nullptr || !agent->hasPath()) return 0;
  // An empty buffer has to get a size first, because doubling zero would never end the loop below.
  if (buffer.empty()) buffer.assign(kInitialCorners, Vector3::zero());
  int count = agent->GetCornersNonAlloc(buffer.data(), static_cast<int>(buffer.size()));
  // A completely filled buffer may have cut the path short, so it doubles (16, 32, 64) until at
  // least one slot stays free. Entries past the returned count are leftovers and must not be read.
  while (count >= static_cast<int>(buffer.size())) {
    buffer.assign(buffer.size() * 2, Vector3::zero());
    count = agent->GetCornersNonAlloc(buffer.data(), static_cast<int>(buffer.size()));
  }
  return count;
}

int VEXA_AI::RefreshCornersBuffer() {
  // The count and the buffer belong together and are kept as members because GetSolverSpeedAhead
  // reads both later in the same step.
  cornersCount = CopyPathCorners(agent_->get(), cornersBuffer);
  return cornersCount;
}

Vector3 VEXA_AI::GetPathLookAheadPoint(float distance) {
  const int count = RefreshCornersBuffer();
  const platform::Transform& root = CarController()->transform();
  // Fewer than two corners make no leg, so the point lies straight ahead of the vehicle.
  if (count < 2) return root.position() + root.forward() * distance;
  float accumulated = 0.0f;
  for (int i = 0; i + 1 < count; ++i) {
    const Vector3 a = cornersBuffer[static_cast<std::size_t>(i)];
    const Vector3 b = cornersBuffer[static_cast<std::size_t>(i) + 1];
    const float length = Vector3::Distance(a, b);
    // With corners at 0, 4 and 10 m and a distance of 6, the second leg is entered with 4 m
    // covered, and the point lies (6 - 4) / 6 of the way along it. A distance beyond the path ends
    // at the last corner.
    if (length > 0.0f && accumulated + length > distance) return Vector3::Lerp(a, b, Mathf::Clamp01((distance - accumulated) / length));
    accumulated += length;
  }
  return cornersBuffer[static_cast<std::size_t>(count) - 1];
}

// Walks from the vehicle through the current waypoint and along the route until the distance is
// used up. The route wraps around unless stopAtEnd is set, in which case the walk ends at the last
// entry.
Vector3 VEXA_AI::GetWaypointLookAheadPoint(float distance) {
  RefreshContainer();
  const platform::Transform& root = CarController()->transform();
  const VEXA_AIWaypointsContainer* container = waypointsContainer.get();
  if (container == nullptr || container->waypoints.empty()) return root.position() + root.forward() * distance;
  const auto& list = container->waypoints;
  const int count = static_cast<int>(list.size());
  int index = std::clamp(currentWaypointIndex, 0, count - 1);
  Vector3 previous = root.position();
  float accumulated = 0.0f;
  int stall = 0;
  while (accumulated < distance) {
    // Counts entries in a row that add no length, either null or at the same place. A whole round
    // of them means the distance can never be reached, so the loop ends.
    ++stall;
    if (const VEXA_Waypoint* waypoint = list[static_cast<std::size_t>(index)].get()) {
      const Vector3 point = waypoint->transform().position();
      const float h = Vector3::Distance(previous, point);
      if (h > 0.0f && distance <= accumulated + h)
        return Vector3::Lerp(previous, point, Mathf::Clamp01((distance - accumulated) / h));
      if (h > 0.0f) stall = 0;
      previous = point;
      accumulated += h;
    }
    if ((stopAtEnd && index == count - 1) || stall >= count) break;
    index = (index + 1) % count;
  }
  return previous;
}

Vector3 VEXA_AI::GetSteeringLookAheadPoint(float distance) {
  // Waypoint modes steer by the route itself and not by the agent's path, although Controls still
  // requires the agent to have one.
  if (behaviour == BehaviourType::FollowWaypoints || behaviour == BehaviourType::RaceWaypoints)
    return GetWaypointLookAheadPoint(distance);
  return GetPathLookAheadPoint(distance);
}

VEXA_AI::FutureState VEXA_AI::PredictFutureState(float dt) {
  VEXA_CarController& car = *CarController();
  FutureState state;
  if (const platform::Rigidbody* body = car.Rigid().get()) {
    state.velocity = body->velocity();
    state.angularVelocity = body->angularVelocity();
  }
  state.position = car.transform().position() + state.velocity * dt;
  // Angular velocity is in radians and Euler takes degrees: 1 rad/s over 0.5 s is about 28.6
  // degrees.
  state.rotation = car.transform().rotation() * platform::Quaternion::Euler(state.angularVelocity * (dt * kRadToDeg));
  return state;
}

VEXA_AI::Grip VEXA_AI::GetGroundedGrip() {
  bool grounded = false;
  float lateral = 0.0f, longitudinal = 0.0f;
  for (const platform::Ref<VEXA_WheelCollider>& ref : CarController()->AllWheelColliders()) {
    const VEXA_WheelCollider* wheel = ref.get();
    if (!Usable(wheel)) continue;
    // The weakest grounded wheel sets the grip for the vehicle. The grounded flag lets the first
    // wheel set the starting value, since a minimum taken against the initial 0 would stay 0. With
    // no usable wheel, roadGrip is offered as the fallback.
    lateral = grounded ? std::min(lateral, wheel->publishedPeakGripLateral) : wheel->publishedPeakGripLateral;
    longitudinal =
        grounded ? std::min(longitudinal, wheel->publishedPeakGripLongitudinal) : wheel->publishedPeakGripLongitudinal;
    grounded = true;
  }
  return {VEXA_WheelSolverMath::AiGripOrFallback(grounded, lateral, roadGrip),
          VEXA_WheelSolverMath::AiGripOrFallback(grounded, longitudinal, roadGrip)};
}

float VEXA_AI::GetRadiusAtPoint(float& travelled, Vector3 p0, Vector3 p1, Vector3 p2) const {
  const float a = Vector3::Distance(p0, p1);
  // Added before the early return, so that even a leg too short to form a bend counts toward the
  // distance.
  travelled += a;
  const float b = Vector3::Distance(p1, p2);
  const float c = Vector3::Distance(p0, p2);
  if (c <= kDegenerateLeg || a <= kDegenerateLeg || b <= kDegenerateLeg) return kStraightRadius;
  // The angle at p1 by the law of cosines. Rounding can push the quotient just past 1 or -1, where
  // acos has no result, hence the clamp.
  const float theta = std::acos(std::clamp((a * a + b * b - c * c) / (2.0f * a * b), -1.0f, 1.0f));
  float radius;
  if (cornerSpeedModel == CornerSpeedModel::Curvature) {
    const float s = std::sin(theta);
    // Radius of the circle through the three points. Two 10 m legs at a right angle have c = 14.14
    // and give 7.07 m. On a straight line the sine is near zero, and the division is replaced by
    // the straight radius.
    radius = s <= 0.0001f ? kStraightRadius : c / (2.0f * s);
  } else {
    radius = theta <= 0.01f ? kStraightRadius : a / (2.0f * std::sin(theta * 0.5f));
  }
  return std::max(radius, kMinRadius);
}

// Returns the highest speed in m/s that still lets the vehicle slow down for what lies within the
// scan distance. It starts from the limit for a nearly straight road, and each bend or waypoint
// speed can only lower it.
float VEXA_AI::GetSolverSpeedAhead(float scan, float muLateral, float muLongitudinal) {
  float best = VEXA_WheelSolverMath::AiCornerSpeed(muLateral, kStraightRadius, kBendMargin);
  float travelled = 0.0f;
  Vector3 previous = CarController()->transform().position();
  auto bend = [&](Vector3 at, Vector3 next) {
    const float radius = GetRadiusAtPoint(travelled, previous, at, next);
    // Stops the scan at the first bend beyond the distance; previous advances only past bends that
    // were counted.
    if (travelled > scan) return false;
    best = std::min(best, VEXA_WheelSolverMath::AiApproachSpeed(
                              VEXA_WheelSolverMath::AiCornerSpeed(muLateral, radius, kBendMargin), travelled,
                              muLongitudinal, kBrakingMargin));
    previous = at;
    return true;
  };

  const VEXA_AIWaypointsContainer* container = waypointsContainer.get();
  const bool waypointMode = behaviour == BehaviourType::FollowWaypoints || behaviour == BehaviourType::RaceWaypoints;
  if (waypointMode && container != nullptr && !container->waypoints.empty()) {
    const auto& list = container->waypoints;
    const int count = static_cast<int>(list.size());
    for (int i = 0; i < count; ++i) {
      int index = currentWaypointIndex + i;
      if (stopAtEnd && index >= count) break;
      index %= count;
      const VEXA_Waypoint* waypoint = list[static_cast<std::size_t>(index)].get();
      // Zero, negative and non-finite values mean that the waypoint sets no speed of its own.
      if (waypoint != nullptr && std::isfinite(waypoint->targetSpeed) && waypoint->targetSpeed > 0.0f) {
        const float d = travelled + Vector3::Distance(previous, waypoint->transform().position());
        if (d <= scan)
          best = std::min(best, VEXA_WheelSolverMath::AiApproachSpeed(waypoint->targetSpeed / kKmhPerMs,
                                                                      std::max(0.0f, d - waypointReachThreshold),
                                                                      muLongitudinal, kBrakingMargin));
      }
      if (stopAtEnd && index == count - 1) break;
      const VEXA_Waypoint* next = list[static_cast<std::size_t>((index + 1) % count)].get();
      // A null neighbour forms no bend. Since previous stays put, the next leg is measured from
      // the last counted point.
      if (waypoint == nullptr || next == nullptr) continue;
      if (!bend(waypoint->transform().position(), next->transform().position())) break;
    }
    return best;
  }

  // Corner 0 is the start of the path and the vehicle's position stands in for it. The last corner
  // has no successor, so a path of two corners has no bend.
  for (int i = 1; i < cornersCount - 1; ++i)
    if (!bend(cornersBuffer[static_cast<std::size_t>(i)], cornersBuffer[static_cast<std::size_t>(i) + 1])) break;
  return best;
}

}  // namespace QuorvaneGames
