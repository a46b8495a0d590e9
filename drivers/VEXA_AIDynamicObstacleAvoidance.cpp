/*
 * Turns nearby colliders into a steer and a brake suggestion for one vehicle. FixedUpdate gathers
 * the pool first and then runs UpdateAvoidance, which rates each listed obstacle twice: AssessRisk
 * says how likely and how urgent a collision is, and AnalyzeObstacle says which side is free. The
 * steer takes its side from the nearest analysed obstacle and its strength also from the highest
 * risk; the brake comes from the highest risk alone. The corner, hit and threat point buffers are
 * members reused between calls, so their contents hold only until the next call that fills them.
 * Distances are in metres, times in seconds.
 */
#include "vexa/drivers/VEXA_AIDynamicObstacleAvoidance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Collider;
using platform::GameObject;
using platform::Mathf;
using platform::Vector3;

namespace {

constexpr int kInitialAvoidanceCorners = 16;  // path corners held at first
constexpr int kInitialHits = 32;
constexpr int kInitialThreatPoints = 64;
// The dots compare unit vectors, so 0.2 admits directions up to about 78 degrees from forward and
// 0.1 up to about 84.
constexpr float kPoolAheadDot = 0.2f;     // pool: objects this far ahead of the side
constexpr float kAheadDot = 0.1f;         // analysis and sampling: bounds this far ahead of the side
constexpr float kSampleCone = 30.0f;      // degrees, widest sampled direction off the forward one
constexpr float kRayOvershoot = 0.5f;     // m a sampling ray reaches past its grid point
constexpr float kWeightBias = 0.1f;       // m, keeps the nearest threat point's weight finite
constexpr float kEmergencyBrake = 0.8f;   // lowest brake intensity inside the emergency distance
constexpr float kSteerCurve = 0.7f;       // exponent of the proximity term of the steer
constexpr float kTrajectoryStep = 0.04f;  // s between trajectory samples
constexpr float kTrajectoryHorizon = 3.0f;  // s, shortest trajectory horizon
constexpr float kBoxHalfHeight = 1.0f;    // m, of the predicted vehicle box
// The timer reaches the interval a hair late when the steps are summed in
// float (ten 0.02 s steps fall just short of 0.2 s); a millionth of the
// interval absorbs that, so the update comes on the step it is due.
constexpr float kTimerTolerance = 1e-6f;

// The comparisons are inclusive: boxes that merely touch count as overlapping, even though their
// shared volume is zero.
bool Overlaps(const VEXA_AIDynamicObstacleAvoidance::Box& a, const VEXA_AIDynamicObstacleAvoidance::Box& b) {
  return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y &&
         a.min.z <= b.max.z && b.min.z <= a.max.z;
}

Vector3 Center(const VEXA_AIDynamicObstacleAvoidance::Box& box) { return (box.min + box.max) * 0.5f; }
float Diagonal(const VEXA_AIDynamicObstacleAvoidance::Box& box) { return (box.max - box.min).magnitude(); }

VEXA_AIDynamicObstacleAvoidance::Box BoxOf(const platform::Bounds& bounds, Vector3 offset) {
  return {bounds.min() + offset, bounds.max() + offset};
}

// Unit vector from `from` toward `to`, zero when they (nearly) coincide.
Vector3 DirectionTo(Vector3 from, Vector3 to) {
  const Vector3 d = to - from;
  const float length = d.magnitude();
  // Callers rely on the zero result: its dot with any direction is 0, so a coincident point fails
  // every "ahead" test instead of causing a division by zero.
  return length > Vector3::kEpsilon ? d / length : Vector3::zero();
}

// The velocity of the body on the object or a parent; zero without one.
Vector3 BodyVelocity(const platform::Rigidbody* body) { return body != nullptr ? body->velocity() : Vector3::zero(); }

// Sample window of one axis of the bounds grid: first and last index used.
struct Window {
  // Both ends are inclusive, and first greater than last means that no index is in reach, so a
  // loop over the window does not run.
  int first = 0;
  int last = 0;
  int count = 1;
  float min = 0.0f;
  float size = 0.0f;
  float At(int k) const { return min + size * Mathf::Clamp01(static_cast<float>(k) / static_cast<float>(count)); }
};

// Splits one axis of the bounds into equal cells no wider than `spacing` (unless the cell cap
// applies) and keeps the indices near `p`. With center 10, extent 2, spacing 1, p 0 and reach 9,
// the grid runs from 8 to 12 in 4 cells, and indices 0 to 2 (8, 9 and 10) remain. The window is
// one cell wider than needed on each side to absorb rounding, so the caller must still test the
// true distance.
Window AxisWindow(float center, float extent, float spacing, float p, float reach) {
  Window w;
  w.min = center - extent;
  w.size = 2.0f * extent;
  const float cells = spacing > 0.0f ? std::ceil(w.size / spacing) : 1.0f;
  // The cap keeps the cast to int in range when the spacing is tiny, and a size or quotient that
  // is not finite falls back to a single cell.
  w.count = std::isfinite(cells) ? static_cast<int>(std::clamp(cells, 1.0f, 1.0e6f)) : 1;
  w.last = w.count;
  // A flat axis must leave here, because the scale below divides by the size.
  if (w.size <= 0.0f) return w;
  const double scale = static_cast<double>(w.count) / static_cast<double>(w.size);
  const double offset = static_cast<double>(p) - static_cast<double>(w.min);
  const double lo = std::floor((offset - static_cast<double>(reach)) * scale) - 1.0;
  const double hi = std::ceil((offset + static_cast<double>(reach)) * scale) + 1.0;
  // Clamped before the conversion so that far points cannot overflow it.
  w.first = static_cast<int>(std::clamp(lo, 0.0, static_cast<double>(w.count) + 1.0));
  // The limits of -1 here and count + 1 above lie just outside the grid, so bounds wholly out of
  // reach give an empty window. In the example above, a reach of 5 gives first 0 and last -1.
  w.last = static_cast<int>(std::clamp(hi, -1.0, static_cast<double>(w.count)));
  return w;
}

}  // namespace

VEXA_AIDynamicObstacleAvoidance::VEXA_AIDynamicObstacleAvoidance()
    : cornersBuffer(kInitialAvoidanceCorners), obstacleHitsBuffer(kInitialHits, nullptr) {}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_AIDynamicObstacleAvoidance::Awake() {
  VEXA_Component::Awake();
  agent = platform::Ref<platform::NavMeshAgent>(GetComponentInChildren<platform::NavMeshAgent>(true));
  if (VEXA_CarController* car = CarController()) rb = car->Rigid();
  // Room for a typical update, so that the lists rarely grow while driving
  // (a copied module starts with empty lists).
  possibleObstacles.reserve(obstacleHitsBuffer.size());
  risks.reserve(obstacleHitsBuffer.size());
  threatPoints.reserve(kInitialThreatPoints);
  if (dynamicObstacleLayers.value == 0)
    platform::Debug::LogWarning("VEXA: Dynamic Obstacle Layers is set to Nothing on '" + gameObject().name() +
                                    "'. Obstacle avoidance will detect nothing - assign the layers your "
                                    "obstacles/vehicles use.",
                                this);
}

void VEXA_AIDynamicObstacleAvoidance::OnDisable() {
  VEXA_Component::OnDisable();
  ClearSuggestions();
  // The first step after enabling runs an update.
  updateTimer = poolUpdateInterval;
}

void VEXA_AIDynamicObstacleAvoidance::FixedUpdate() {
  updateTimer += platform::Time::fixedDeltaTime();
  if (updateTimer < poolUpdateInterval - poolUpdateInterval * kTimerTolerance) return;
  // The timer restarts from zero and drops any excess, so the real period is a whole number of
  // physics steps: an interval of 0.05 s with 0.02 s steps updates every 0.06 s.
  updateTimer = 0.0f;
  if (autoDetectObstacles) RefreshObstaclePool();
  UpdateAvoidance();
}

// Runs at the start of every update as well as on disable, so each early return in UpdateAvoidance
// leaves zero suggestions rather than those of the previous update.
void VEXA_AIDynamicObstacleAvoidance::ClearSuggestions() {
  steerInput = 0.0f;
  brakeInput = 0.0f;
  risks.clear();
  highestRisk = RiskAssessment{};
}

// ---------------------------------------------------------------------------
// Obstacle pool

bool VEXA_AIDynamicObstacleAvoidance::BelongsToVehicle(const GameObject& object) {
  const VEXA_CarController* car = CarController();
  return car != nullptr && object.transform().IsChildOf(car->transform());
}

void VEXA_AIDynamicObstacleAvoidance::AddObstacle(GameObject* obstacle) {
  if (obstacle == nullptr) return;
  if (const Collider* collider = obstacle->GetComponent<Collider>(); collider != nullptr && collider->isTrigger())
    return;
  if (BelongsToVehicle(*obstacle)) return;
  // An object with several colliders is hit several times by the sphere query; this search keeps
  // it to one entry, so it is assessed once per update.
  for (const platform::Ref<GameObject>& listed : possibleObstacles)
    if (listed.get() == obstacle) return;
  possibleObstacles.emplace_back(obstacle);
}

void VEXA_AIDynamicObstacleAvoidance::RemoveObstacle(GameObject* obstacle) {
  // A null argument has to stop here, or it would match an entry whose reference yields null.
  if (obstacle == nullptr) return;
  const auto it = std::find_if(possibleObstacles.begin(), possibleObstacles.end(),
                               [obstacle](const platform::Ref<GameObject>& listed) { return listed.get() == obstacle; });
  if (it != possibleObstacles.end()) possibleObstacles.erase(it);
}

void VEXA_AIDynamicObstacleAvoidance::RefreshObstaclePool() {
  // Clearing comes first, so with autoDetectObstacles on, entries added by hand last only until
  // the next refresh, and a module without a car ends up with an empty list.
  possibleObstacles.clear();
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  const platform::Transform& root = car->transform();
  const Vector3 position = root.position();
  const Vector3 forward = root.forward();
  // An empty buffer could not grow by doubling, and the loop below would never end.
  if (obstacleHitsBuffer.empty()) obstacleHitsBuffer.assign(kInitialHits, nullptr);
  int count = platform::Physics::OverlapSphereNonAlloc(position, detectionRadius, obstacleHitsBuffer,
                                                       dynamicObstacleLayers.value);
  // A completely full buffer cannot be told from a truncated result, so the query is repeated with
  // twice the room until at least one slot stays free: 32 hits in 32 slots lead to a second query
  // with 64.
  while (count >= static_cast<int>(obstacleHitsBuffer.size())) {
    obstacleHitsBuffer.assign(obstacleHitsBuffer.size() * 2, nullptr);
    count = platform::Physics::OverlapSphereNonAlloc(position, detectionRadius, obstacleHitsBuffer,
                                                     dynamicObstacleLayers.value);
  }
  // Every hit may be listed and may be a risk: the lists grow with the buffer.
  possibleObstacles.reserve(obstacleHitsBuffer.size());
  risks.reserve(obstacleHitsBuffer.size());
  for (int i = 0; i < count; ++i) {
    Collider* hit = obstacleHitsBuffer[static_cast<std::size_t>(i)];
    if (hit == nullptr || hit->isTrigger()) continue;
    GameObject& object = hit->gameObject();
    if (BelongsToVehicle(object)) continue;
    // The direction goes to the object's transform position, not to its bounds. An object placed
    // exactly at the vehicle's position gives a zero direction and is left out.
    if (Vector3::Dot(forward, DirectionTo(position, object.transform().position())) <= kPoolAheadDot) continue;
    AddObstacle(&object);
  }
}

// ---------------------------------------------------------------------------
// One update

float VEXA_AIDynamicObstacleAvoidance::ReactionDistance(float speed) const {
  // Braking distance v²/(2a) with a 20 % margin, plus the distance covered during predictionTime.
  // With the default settings, 2 m/s gives 1.2 + 2 = 3.2 m, 1 m/s gives 1.3 m and is raised to 2
  // m, and 5 m/s gives 12.5 m and is cut to the 10 m detection radius.
  const float braking = 1.2f * speed * speed / (2.0f * PlanningDeceleration);
  return Mathf::Clamp(braking + speed * predictionTime, emergencyBrakeDistance, detectionRadius);
}

void VEXA_AIDynamicObstacleAvoidance::UpdateAvoidance() {
  ClearSuggestions();
  raysCast = 0;
  VEXA_CarController* car = CarController();
  const platform::Rigidbody* body = rb.get();
  if (car == nullptr || possibleObstacles.empty()) return;
  // Without a body the speed counts as 0, which stops the update below for any positive
  // minSpeedThreshold.
  const float speed = body != nullptr ? body->velocity().magnitude() : 0.0f;
  if (speed < minSpeedThreshold) return;

  const float maxAvoidDist = ReactionDistance(speed);
  const Vector3 position = car->transform().position();
  // Predicted once per update, before the loop, since it depends only on the vehicle; every
  // obstacle is then rated against the same position.
  const Vector3 predicted = PredictAgentPosition();

  ObstacleAnalysis nearest;
  for (const platform::Ref<GameObject>& listed : possibleObstacles) {
    const GameObject* object = listed.get();
    // The list is public and may be filled without AddObstacle, and an object may have gone since
    // it was listed, so these conditions are checked again here.
    if (object == nullptr || BelongsToVehicle(*object)) continue;
    const Collider* collider = object->GetComponent<Collider>();
    if (collider == nullptr) continue;
    const RiskAssessment risk = AssessRisk(*collider, speed, predicted);
    if (risk.collisionRisk > riskThreshold) risks.push_back(risk);
    // Runs whatever the risk turned out to be, so the nearest analysed obstacle need not be the
    // one with the highest risk. Each analysis that reaches the sampling overwrites threatPoints.
    const ObstacleAnalysis analysis = AnalyzeObstacle(*collider, position, maxAvoidDist);
    if (analysis.isValid && (!nearest.isValid || analysis.distance < nearest.distance)) nearest = analysis;
  }
  if (nearest.isValid) steerInput = SteerFromAnalysis(nearest, maxAvoidDist);
  // Being near is not enough to steer: unless some obstacle exceeds riskThreshold, the steer just
  // computed is dropped.
  if (risks.empty()) {
    steerInput = 0.0f;
    brakeInput = 0.0f;
    return;
  }
  // Only a strictly greater risk replaces the current one, so the obstacle listed first wins a
  // tie.
  highestRisk = risks.front();
  for (const RiskAssessment& risk : risks)
    if (risk.collisionRisk > highestRisk.collisionRisk) highestRisk = risk;

  // Urgency scales the geometric steer: 0.8 at urgency 0.5 becomes 0.4. The order matters, as
  // steerInput must already hold the value from SteerFromAnalysis.
  steerInput = Mathf::Clamp(highestRisk.avoidanceUrgency * steerInput, -maxSteerInput, maxSteerInput);
  // A threshold of 0 lets a standing vehicle through: its emergency time is unbounded.
  const float emergencyTime =
      speed > 0.0f ? emergencyBrakeDistance / speed : std::numeric_limits<float>::infinity();
  // The emergency time is how long the vehicle takes to cover emergencyBrakeDistance: 2 m at 5 m/s
  // gives 0.4 s. Below it, a risk of 0.8 brakes with 0.8 of maxBrakeInput; above it, the same risk
  // with urgency 0.6 gives only 0.6 * 0.8 * 0.3 = 0.144 of it.
  if (highestRisk.timeToCollision < emergencyTime)
    brakeInput = Mathf::Clamp01(highestRisk.collisionRisk * maxBrakeInput);
  else
    brakeInput = Mathf::Clamp01(highestRisk.avoidanceUrgency * highestRisk.collisionRisk * 0.3f * maxBrakeInput);
}

// ---------------------------------------------------------------------------
// Agent-path prediction

int VEXA_AIDynamicObstacleAvoidance::RefreshCorners() {
  cornersCount = VEXA_AI::CopyPathCorners(agent.get(), cornersBuffer);
  // Readers must go by this count and not by the buffer's size, which can be larger than the path.
  return cornersCount;
}

// Projects the vehicle onto the nearest path segment and walks the distance covered in
// predictionTime along the corners from there. With corners (0,0), (10,0), (10,10) and the vehicle
// at (8,1) doing 5 m/s for 1 s, the walk starts at (8,0), uses 2 m to reach the bend and ends at
// (10,3). Only the size of the velocity counts here, so the walk leads toward the path's end
// whichever way the vehicle is moving.
Vector3 VEXA_AIDynamicObstacleAvoidance::PredictAgentPosition() {
  const VEXA_CarController* car = CarController();
  const Vector3 position = car != nullptr ? car->transform().position() : transform().position();
  const Vector3 velocity = BodyVelocity(rb.get());
  const int count = RefreshCorners();
  if (count < 2) return position + velocity * predictionTime;

  const auto closestOnSegment = [](Vector3 a, Vector3 b, Vector3 x) {
    const Vector3 ab = b - a;
    const float lengthSq = ab.sqrMagnitude();
    // Two equal corners form a segment of no length; returning its start avoids dividing by zero.
    return lengthSq > 0.0f ? a + ab * Mathf::Clamp01(Vector3::Dot(x - a, ab) / lengthSq) : a;
  };
  int segment = 0;
  Vector3 start = closestOnSegment(cornersBuffer[0], cornersBuffer[1], position);
  float best = (start - position).sqrMagnitude();
  for (int i = 1; i + 1 < count; ++i) {
    const Vector3 c = closestOnSegment(cornersBuffer[static_cast<std::size_t>(i)],
                                       cornersBuffer[static_cast<std::size_t>(i) + 1], position);
    const float d = (c - position).sqrMagnitude();
    // With equal distances the earlier segment is kept, so the walk does not skip part of the
    // path.
    if (d < best) {
      best = d;
      segment = i;
      start = c;
    }
  }
  const float length = velocity.magnitude() * predictionTime;
  float walked = 0.0f;
  Vector3 from = start;
  for (int i = segment + 1; i < count; ++i) {
    const Vector3 to = cornersBuffer[static_cast<std::size_t>(i)];
    const float piece = Vector3::Distance(from, to);
    // The test for a positive piece protects the division on the next line when corners repeat or
    // the walk starts exactly on a corner.
    if (piece > 0.0f && walked + piece >= length)
      return Vector3::Lerp(from, to, Mathf::Clamp01((length - walked) / piece));
    walked += piece;
    from = to;
  }
  // The path ends before the full distance is walked, so the vehicle is expected at its last
  // corner.
  return cornersBuffer[static_cast<std::size_t>(count) - 1];
}

// ---------------------------------------------------------------------------
// Obstacle analysis

float VEXA_AIDynamicObstacleAvoidance::Clearance(Vector3 from, Vector3 direction, float range) {
  ++raysCast;
  platform::RaycastHit hit;
  return platform::Physics::Raycast(from, direction, hit, range, dynamicObstacleLayers.value) ? hit.distance : range;
}

// Casts a ray at each grid point of the bounds that lies within `reach` and inside the cone around
// forward. The grid fills the whole box, not just its surface: 4 x 2 x 2 m at 1 m spacing has 5 *
// 3 * 3 = 45 points, so a smaller sampleSpacing raises the ray cost steeply.
void VEXA_AIDynamicObstacleAvoidance::SampleBounds(const Collider& collider, Vector3 from, float reach) {
  threatPoints.clear();
  const VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  const Vector3 forward = car->transform().forward();
  const platform::Bounds bounds = collider.bounds();
  const Vector3 c = bounds.center();
  const Vector3 e = bounds.extents();
  const Window wx = AxisWindow(c.x, e.x, sampleSpacing, from.x, reach);
  const Window wy = AxisWindow(c.y, e.y, sampleSpacing, from.y, reach);
  const Window wz = AxisWindow(c.z, e.z, sampleSpacing, from.z, reach);
  const GameObject* object = &collider.gameObject();
  for (int ix = wx.first; ix <= wx.last; ++ix)
    for (int iz = wz.first; iz <= wz.last; ++iz)
      for (int iy = wy.first; iy <= wy.last; ++iy) {
        const Vector3 point(wx.At(ix), wy.At(iy), wz.At(iz));
        const float d = Vector3::Distance(point, from);
        if (d > reach) continue;
        const Vector3 direction = DirectionTo(from, point);
        // The cone test below is the narrower one, but this one also removes a grid point that
        // coincides with `from`, whose zero direction has no meaningful angle and cannot aim a
        // ray.
        if (Vector3::Dot(direction, forward) <= kAheadDot) continue;
        if (Vector3::Angle(forward, direction) > kSampleCone) continue;
        ++raysCast;
        platform::RaycastHit hit;
        if (!platform::Physics::Raycast(from, direction, hit, d + kRayOvershoot, dynamicObstacleLayers.value))
          continue;
        const Collider* hitCollider = hit.collider();
        // A hit counts if it is on the sampled object or on anything in front of the grid point.
        // For a point at 6 m the ray is 6.5 m long: another object hit at 4 m is a threat, but one
        // hit at 6.3 m lies behind the point and is ignored.
        if ((hitCollider != nullptr && &hitCollider->gameObject() == object) || hit.distance < d)
          threatPoints.push_back(hit.point);
      }
}

VEXA_AIDynamicObstacleAvoidance::ObstacleAnalysis VEXA_AIDynamicObstacleAvoidance::AnalyzeObstacle(
    const Collider& collider, Vector3 from, float maxAvoidDist) {
  const VEXA_CarController* car = CarController();
  if (car == nullptr) return {};
  const platform::Transform& root = car->transform();
  const Vector3 forward = root.forward();
  const Vector3 right = root.right();

  const Vector3 closest = collider.ClosestPointOnBounds(from);
  const float distance = Vector3::Distance(closest, from);
  const Vector3 toward = distance > Vector3::kEpsilon ? (closest - from) / distance : Vector3::zero();
  // If the nearest bounds point coincides with `from`, `toward` is zero and the obstacle is
  // rejected here, before any ray is cast.
  if (Vector3::Dot(forward, toward) <= kAheadDot || distance > maxAvoidDist) return {};

  SampleBounds(collider, from, maxAvoidDist);
  if (threatPoints.empty()) return {};

  Vector3 threat = Vector3::zero();
  float weights = 0.0f;
  for (const Vector3& point : threatPoints) {
    // Near points dominate the mean direction: one at 1 m weighs 1/1.1, about 0.91, and one at 9 m
    // weighs 1/9.1, about 0.11.
    const float weight = 1.0f / (Vector3::Distance(point, from) + kWeightBias);
    threat += DirectionTo(from, point) * weight;
    weights += weight;
  }
  if (weights > 0.0f) threat = threat / weights;

  // Steers away from the side the threat leans to; a threat exactly in the middle goes to the
  // right.
  Vector3 side = Vector3::Dot(threat, right) > 0.0f ? -right : right;
  const float chosen = Clearance(from, side, maxAvoidDist);
  const float other = Clearance(from, -side, maxAvoidDist);
  // The other side wins only if it has more than twice the room. With 3 m on the chosen side and 8
  // m on the other the choice flips (3 < 4); with 5 m it stays.
  if (chosen < 0.5f * other) side = -side;

  const float proximity = maxAvoidDist > 0.0f ? Mathf::Clamp01((maxAvoidDist - distance) / maxAvoidDist) : 0.0f;
  const float angle = toward == Vector3::zero() ? 0.0f : Vector3::Angle(forward, toward);
  const float alignment = Mathf::Clamp01(1.0f - angle / 90.0f);
  float brake = proximity * alignment;
  if (distance < emergencyBrakeDistance) brake = std::max(brake, kEmergencyBrake);

  ObstacleAnalysis analysis;
  analysis.isValid = true;
  analysis.distance = distance;
  analysis.avoidanceDirection = side;
  analysis.brakeIntensity = brake;
  return analysis;
}

float VEXA_AIDynamicObstacleAvoidance::SteerFromAnalysis(const ObstacleAnalysis& analysis, float maxAvoidDist) {
  const VEXA_CarController* car = CarController();
  if (car == nullptr || !analysis.isValid) return 0.0f;
  // AnalyzeObstacle sets the direction to plus or minus the vehicle's right, so k is close to 1 or
  // -1 and mainly supplies the sign, positive meaning right.
  const float k = Vector3::Dot(analysis.avoidanceDirection, car->transform().right());
  const float a = Mathf::Clamp01(steerSensitivity * std::fabs(k));
  const float proximity =
      maxAvoidDist > 0.0f ? Mathf::Clamp01((maxAvoidDist - analysis.distance) / maxAvoidDist) : 0.0f;
  // An exponent below 1 makes the steer build up early: an obstacle at 4 m with a 10 m reaction
  // distance has proximity 0.6, which becomes about 0.70.
  const float b = Mathf::Pow(proximity, kSteerCurve);
  const float steer = k >= 0.0f ? a * b : -a * b;
  return Mathf::Clamp(steer, -maxSteerInput, maxSteerInput);
}

// ---------------------------------------------------------------------------
// Risk assessment

VEXA_AIDynamicObstacleAvoidance::Box VEXA_AIDynamicObstacleAvoidance::VehicleBox(Vector3 position,
                                                                                platform::Quaternion rotation) const {
  // The result is the axis-aligned box around the rotated footprint, so it grows as the vehicle
  // turns: the default 2.5 x 4.5 m becomes about 4.95 x 4.95 m at 45 degrees of yaw.
  const float halfWidth = (vehicleWidth + safetyMargin) * 0.5f;
  const float halfLength = (vehicleLength + safetyMargin) * 0.5f;
  const Vector3 corners[4] = {rotation * Vector3(halfWidth, 0.0f, halfLength) + position,
                              rotation * Vector3(-halfWidth, 0.0f, halfLength) + position,
                              rotation * Vector3(halfWidth, 0.0f, -halfLength) + position,
                              rotation * Vector3(-halfWidth, 0.0f, -halfLength) + position};
  Box box{corners[0], corners[0]};
  float y = 0.0f;
  for (const Vector3& corner : corners) {
    box.min.x = std::min(box.min.x, corner.x);
    box.min.z = std::min(box.min.z, corner.z);
    box.max.x = std::max(box.max.x, corner.x);
    box.max.z = std::max(box.max.z, corner.z);
    // The corner offsets cancel in pairs, so the mean is the height of `position`, and pitch or
    // roll does not change the box's 2 m height.
    y += corner.y * 0.25f;
  }
  box.min.y = y - kBoxHalfHeight;
  box.max.y = y + kBoxHalfHeight;
  return box;
}

// Moves the vehicle and the obstacle along straight lines at their present velocities and returns
// the worst sample. The vehicle keeps its present rotation, and turns along the agent's path are
// not considered; AssessRisk covers those with the predicted position.
float VEXA_AIDynamicObstacleAvoidance::TrajectoryRisk(const Collider& collider, Vector3 velocity) {
  const VEXA_CarController* car = CarController();
  if (car == nullptr) return 0.0f;
  const platform::Transform& root = car->transform();
  const Vector3 position = root.position();
  const platform::Quaternion rotation = root.rotation();
  const Vector3 obstacle = collider.gameObject().transform().position();
  const Vector3 obstacleVelocity = BodyVelocity(collider.attachedRigidbody());
  const Vector3 extents = collider.bounds().extents();
  const float horizon = std::max(predictionTime, kTrajectoryHorizon);
  // Samples at whole multiples of the step, so the count does not depend on
  // float summation.
  const int samples = static_cast<int>(std::floor(horizon / kTrajectoryStep + 1e-4f));
  float risk = 0.0f;
  for (int i = 1; i <= samples; ++i) {
    const float t = static_cast<float>(i) * kTrajectoryStep;
    const Vector3 vehicleAt = position + velocity * t;
    const Box vehicle = VehicleBox(vehicleAt, rotation);
    const Vector3 center = obstacle + obstacleVelocity * t;
    const Box other{center - extents, center + extents};
    const float remaining = 1.0f - t / horizon;
    float sample = 0.0f;
    if (Overlaps(vehicle, other)) {
      // An overlap counts for more the sooner it comes: halfway through the horizon it scores 0.1
      // + 0.9 * 0.5 = 0.55, and at its very end still 0.1.
      sample = 0.1f + 0.9f * remaining;
    } else {
      const float dist = Vector3::Distance(vehicleAt, center);
      const float reach = 0.5f * (Diagonal(vehicle) + Diagonal(other));
      // A near miss scores by closeness and never above 0.7. Halfway through the horizon, at half
      // the reach, it gives 0.7 * 0.5 * 0.5 = 0.175.
      if (dist < reach) sample = 0.7f * remaining * (1.0f - dist / reach);
    }
    risk = std::max(risk, sample);
  }
  return risk;
}

// Multiplies the overlap lengths of the three axes; one axis without overlap makes the product
// zero and selects the distance formula, which also happens for boxes that only touch.
float VEXA_AIDynamicObstacleAvoidance::IntersectionRisk(const Box& vehicle, const Box& obstacle, float speed) {
  float overlap = 1.0f;
  for (int axis = 0; axis < 3; ++axis)
    overlap *= std::max(0.0f, std::min(vehicle.max[axis], obstacle.max[axis]) -
                                  std::max(vehicle.min[axis], obstacle.min[axis]));
  float risk = 0.0f;
  if (overlap > 0.0f) {
    const Vector3 size = vehicle.max - vehicle.min;
    const float volume = size.x * size.y * size.z;
    // A real overlap starts at 0.7 and rises with the shared part of the vehicle's volume and with
    // speed: 4.5 of 22.5 m³ at 10 m/s gives 0.7 + 0.06 + 0.1 = 0.86. The sum can exceed 1, hence
    // the final clamp.
    risk = 0.7f + (volume > 0.0f ? 0.3f * overlap / volume : 0.3f) + 0.2f * Mathf::Clamp01(speed / 20.0f);
  } else {
    const float dist = Vector3::Distance(Center(vehicle), Center(obstacle));
    const float reach = 0.5f * (Diagonal(vehicle) + Diagonal(obstacle));
    if (dist < reach) risk = 0.8f * (1.0f - dist / reach);
  }
  return Mathf::Clamp01(risk);
}

float VEXA_AIDynamicObstacleAvoidance::Urgency(float risk, float timeToCollision, float speed) {
  if (risk <= 0.01f) return 0.0f;
  float urgency = 0.0f;
  // Under one second the factor lies between 1 and 2: risk 0.4 at 0.5 s gives 0.6. From one second
  // on, time weakens the result only beyond 5 s: risk 0.4 at 10 m/s gives 0.6 at 2 s and 0.3 at 10
  // s. For a separating obstacle the time is the largest float, so the urgency is practically
  // zero.
  if (timeToCollision < 1.0f)
    urgency = (2.0f - timeToCollision) * risk;
  else
    urgency = Mathf::Clamp01(5.0f / std::max(timeToCollision, 0.1f)) * risk * (1.0f + Mathf::Clamp01(speed / 20.0f));
  return Mathf::Clamp01(urgency);
}

Vector3 VEXA_AIDynamicObstacleAvoidance::SafestDirection(Vector3 from, Vector3 obstacle) {
  const VEXA_CarController* car = CarController();
  if (car == nullptr) return Vector3::zero();
  const Vector3 right = car->transform().right();
  const float rightClear = Clearance(from, right, detectionRadius);
  const float leftClear = Clearance(from, -right, detectionRadius);
  const Vector3 toward = DirectionTo(from, obstacle);
  // Free distance is reduced by how far the obstacle lies toward that side. With 10 m free on the
  // right and a dot of 0.6 the right scores 4, so 6 m on the left, away from the obstacle, wins.
  // Equal scores go left.
  const float rightScore = rightClear * (1.0f - std::max(0.0f, Vector3::Dot(right, toward)));
  const float leftScore = leftClear * (1.0f - std::max(0.0f, Vector3::Dot(-right, toward)));
  return rightScore > leftScore ? right : -right;
}

VEXA_AIDynamicObstacleAvoidance::RiskAssessment VEXA_AIDynamicObstacleAvoidance::AssessRisk(const Collider& collider,
                                                                                           float speed,
                                                                                           Vector3 predicted) {
  RiskAssessment result;
  const VEXA_CarController* car = CarController();
  if (car == nullptr) return result;
  const platform::Transform& root = car->transform();
  const Vector3 position = root.position();
  const Vector3 velocity = BodyVelocity(rb.get());
  const GameObject& object = collider.gameObject();
  const Vector3 obstacle = object.transform().position();
  const Vector3 obstacleVelocity = BodyVelocity(object.GetComponentInParent<platform::Rigidbody>(true));
  const Vector3 obstacleAhead = obstacle + obstacleVelocity * predictionTime;

  const Vector3 relative = velocity - obstacleVelocity;
  const float closing = Vector3::Dot(obstacle - position, relative);
  const float relativeSq = relative.sqrMagnitude();
  // Time of closest approach at constant velocities: 10 m ahead at a relative 5 m/s gives 50 / 25
  // = 2 s. An obstacle passing 3 m to the side gets the same 2 s, so a short time alone does not
  // mean a hit; collisionRisk carries that. The first condition also keeps a zero relative
  // velocity out of the division.
  result.timeToCollision = closing <= 0.0f || relativeSq <= 0.0f ? std::numeric_limits<float>::max()
                                                                 : std::max(0.0f, closing / relativeSq);

  float risk = TrajectoryRisk(collider, velocity);
  // Adds a second view to the straight-line trajectory: the vehicle where the path prediction puts
  // it, against the obstacle's bounds shifted by its own movement over predictionTime.
  const Box vehicle = VehicleBox(predicted, root.rotation());
  const Box other = BoxOf(collider.bounds(), obstacleAhead - obstacle);
  if (Overlaps(vehicle, other)) {
    risk = std::max(risk, IntersectionRisk(vehicle, other, speed));
    result.canSafelyPass = false;
  } else {
    // This limit lies below the default riskThreshold of 0.3, so with that default an entry in
    // `risks` never has canSafelyPass set.
    result.canSafelyPass = risk < 0.2f;
  }
  result.collisionRisk = risk;
  result.avoidanceUrgency = Urgency(risk, result.timeToCollision, speed);
  result.safeAvoidanceDirection = SafestDirection(position, obstacle);
  result.collisionPoint = (predicted + obstacleAhead) * 0.5f;
  return result;
}

}  // namespace QuorvaneGames
