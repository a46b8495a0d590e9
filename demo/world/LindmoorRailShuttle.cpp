/*
 * Drives a train round a closed loop of points, with every position expressed as a distance along
 * the loop. Start-up turns the points into world space, builds running segment distances, places
 * the cars and projects each crossing onto the track. Each physics step then advances one shared
 * distance, moves all bodies from it, turns the wheels and works out which crossings should warn.
 * The lamps, bells, horn and rolling sound follow from that result.
 */
#include "vexa/demo/world/LindmoorRailShuttle.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;

namespace {

constexpr float kRailLookAhead = 2.0f;      // m each way for the heading
constexpr float kRailMovingSpeed = 0.01f;   // m/s above which the train counts as moving
constexpr float kRailHornInterval = 4.0f;   // s of physics time

// Kinematic without gravity, so the route alone decides where the cars are.
void RailConfigureBody(platform::Rigidbody& body) {
  body.SetIsKinematic(true);
  body.SetUseGravity(false);
  body.SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
  body.SetCollisionDetectionMode(platform::CollisionDetectionMode::ContinuousSpeculative);
}

}  // namespace

// Brings any distance onto the loop. std::fmod keeps the sign of its input, so on a 100 m loop -5
// stays -5 and the addition makes it 95. Without a route the result is 0.
float LindmoorRailShuttle::Wrap(float d) const {
  if (!(routeLength_ > 0.0f)) return 0.0f;
  const float w = std::fmod(d, routeLength_);
  return w < 0.0f ? w + routeLength_ : w;
}

Vector3 LindmoorRailShuttle::RoutePosition(float d) const {
  if (points_.empty()) return transform().position();
  d = Wrap(d);
  const std::size_t count = points_.size();
  // The last start not above d, among the segments' starts.
  const auto upper = std::upper_bound(distances_.begin(), distances_.begin() + static_cast<std::ptrdiff_t>(count), d);
  // distances_ holds one entry more than points_, the last being the loop's length. The search
  // leaves that entry out, so i + 1 is always a valid index.
  const std::size_t i = upper == distances_.begin() ? 0 : static_cast<std::size_t>(upper - distances_.begin()) - 1;
  const float length = distances_[i + 1] - distances_[i];
  const float t = platform::Mathf::Clamp01((d - distances_[i]) / length);
  // The modulo joins the last point back to the first.
  return Vector3::Lerp(points_[i], points_[(i + 1) % count], t);
}

Quaternion LindmoorRailShuttle::RouteRotation(float d) const {
  // Aiming along a chord from 2 m behind to 2 m ahead turns a car gradually through a corner
  // instead of snapping at the point.
  return Quaternion::LookRotation(RoutePosition(d + kRailLookAhead) - RoutePosition(d - kRailLookAhead), Vector3::up());
}

float LindmoorRailShuttle::ClosestRouteDistance(Vector3 p) const {
  const std::size_t count = points_.size();
  float best = 0.0f;
  float bestSqr = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const Vector3 a = points_[i];
    const Vector3 ab = points_[(i + 1) % count] - a;
    // Projects p onto the segment and clamps to its ends. Awake rejects segments shorter than
    // 0.001 m, which keeps the divisor above zero.
    const float t = platform::Mathf::Clamp01(Vector3::Dot(p - a, ab) / ab.sqrMagnitude());
    const float sqr = (a + ab * t - p).sqrMagnitude();
    // The first segment seeds the search; on a tie the earlier segment stays.
    if (i == 0 || sqr < bestSqr) {
      bestSqr = sqr;
      best = distances_[i] + t * (distances_[i + 1] - distances_[i]);
    }
  }
  return best;
}

float LindmoorRailShuttle::DistanceAhead(float routeDistance) const {
  const float half = routeLength_ * 0.5f;
  // Shifting by half a loop before and after wrapping gives the shorter way round, negative when
  // behind. On a 100 m loop with the train at 90 and a crossing at 10, -30 wraps to 70 and yields
  // 20 m ahead.
  return Wrap(routeDistance - routeDistance_ + half) - half;
}

void LindmoorRailShuttle::Place(platform::Rigidbody& body, float d, bool kinematicMove) const {
  const Vector3 position = RoutePosition(d);
  const Quaternion rotation = RouteRotation(d);
  if (kinematicMove) {
    body.MovePosition(position);
    body.MoveRotation(rotation);
  } else {
    // Start-up placement sets the body and its transform together, so both hold the new pose at
    // once.
    body.SetPosition(position);
    body.SetRotation(rotation);
    body.transform().SetPositionAndRotation(position, rotation);
  }
}

void LindmoorRailShuttle::Awake() {
  body_ = platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
  if (routePoints.size() < 3) {
    platform::Debug::LogError("The freight train needs at least three railway points.",
                              platform::Ref<const platform::Object>(this));
    SetEnabled(false);
    return;
  }
  const platform::Transform* space = routeSpace.get();
  points_.clear();
  for (const Vector3& p : routePoints) points_.push_back(space != nullptr ? space->TransformPoint(p) : p);
  distances_.assign(points_.size() + 1, 0.0f);
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const float length = Vector3::Distance(points_[i], points_[(i + 1) % points_.size()]);
    if (!std::isfinite(length) || length < 0.001f) {
      platform::Debug::LogError("The freight railway contains an invalid segment.",
                                platform::Ref<const platform::Object>(this));
      // FixedUpdate takes an empty point list to mean there is no route, so a half-built one must
      // not remain.
      points_.clear();
      distances_.clear();
      SetEnabled(false);
      return;
    }
    distances_[i + 1] = distances_[i] + length;
  }
  routeLength_ = distances_.back();
  routeDistance_ = Wrap(startDistance);
  if (platform::Rigidbody* b = body_.get()) {
    RailConfigureBody(*b);
    Place(*b, routeDistance_, false);
  }
  for (RailCar& car : trailingCars) {
    if (platform::Rigidbody* b = car.body.get()) {
      RailConfigureBody(*b);
      // A car behind the loop's start gets a negative distance, which wraps to the far end.
      Place(*b, routeDistance_ - car.distanceBehind, false);
    }
  }
  // Needs the finished distances_ table, so crossings are located last.
  for (RailCrossing& crossing : crossings)
    crossing.routeDistance =
        ClosestRouteDistance(space != nullptr ? space->TransformPoint(crossing.position) : crossing.position);
}

void LindmoorRailShuttle::FixedUpdate() {
  if (points_.empty()) return;
  const float dt = platform::Time::fixedDeltaTime();
  // A negative speed counts as standing still; the train does not reverse.
  const float step = std::max(speed, 0.0f) * dt;
  distanceTravelled_ += step;
  currentSpeed_ = dt > 0.0f ? step / dt : 0.0f;
  routeDistance_ = Wrap(routeDistance_ + step);

  // The lead body and the trailing cars use the same updated distance, which keeps their spacing
  // along the track fixed.
  if (platform::Rigidbody* b = body_.get()) Place(*b, routeDistance_, true);
  for (const RailCar& car : trailingCars)
    if (platform::Rigidbody* b = car.body.get()) Place(*b, routeDistance_ - car.distanceBehind, true);

  // Distance over radius is an angle in radians, converted to degrees: 0.2 m on a 0.5 m wheel is
  // 0.4 rad, about 22.9°.
  const float turn = step / std::max(wheelRadius, 0.05f) * 57.29578f;
  for (const auto& wheel : wheels)
    if (platform::Transform* w = wheel.get()) w->Rotate(Vector3::right(), turn, platform::Transform::Space::Self);

  const float now = platform::Time::fixedTime();
  const bool moving = currentSpeed_ > kRailMovingSpeed;
  // Flips every half second of physics time, so lamps at all warning crossings blink in step.
  const int phase = static_cast<int>(std::floor(2.0f * now)) & 1;
  warningActive_ = false;
  for (RailCrossing& crossing : crossings) {
    const float e = DistanceAhead(crossing.routeDistance);
    // With a warning distance of 60, a front length of 5 and a rear length of 40, a crossing warns
    // from 65 m ahead until it is 100 m behind. A stopped train gives no warning, even on the
    // crossing.
    const bool warns = moving && e >= -rearLength - warningDistance && e <= warningDistance + frontLength;
    warningActive_ = warningActive_ || warns;
    for (std::size_t j = 0; j < crossing.lights.size(); ++j) {
      platform::GameObject* lamp = crossing.lights[j].get();
      if (lamp == nullptr) continue;
      // Even-numbered lamps light in phase 0 and odd ones in phase 1, giving an alternating pair.
      const bool on = warns && static_cast<int>(j & 1) == phase;
      if (lamp->activeSelf() != on) lamp->SetActive(on);
    }
    if (platform::AudioSource* bell = crossing.bell.get()) {
      if (warns && !bell->isPlaying()) bell->Play();
      if (!warns && bell->isPlaying()) bell->Stop();
    }
  }

  if (platform::AudioSource* roll = rolling.get()) {
    if (moving && !roll->isPlaying()) roll->Play();
    // Paused rather than stopped, so the rolling sound resumes where it left off.
    if (!moving && roll->isPlaying()) roll->Pause();
  }
  if (platform::AudioSource* h = horn.get()) {
    // One timer serves all crossings, so a second warning starting within 4 s of a blast waits for
    // the rest of the interval.
    if (warningActive_ && now >= nextHorn_) {
      h->Play();
      nextHorn_ = now + kRailHornInterval;
    }
  }
}

// Silences and darkens everything the physics step controls, since that step no longer runs to do
// it. The route distance is kept, so enabling again continues from the same place.
void LindmoorRailShuttle::OnDisable() {
  for (RailCrossing& crossing : crossings) {
    for (const auto& light : crossing.lights)
      if (platform::GameObject* lamp = light.get()) lamp->SetActive(false);
    if (platform::AudioSource* bell = crossing.bell.get()) bell->Stop();
  }
  if (platform::AudioSource* h = horn.get()) h->Stop();
  if (platform::AudioSource* roll = rolling.get()) roll->Stop();
  warningActive_ = false;
  currentSpeed_ = 0.0f;
}

void LindmoorRailShuttle::OnCollisionEnter(const platform::Collision& collision) {
  const platform::Rigidbody* other = collision.rigidbody();
  // Only a body with a car controller on itself or a parent counts; other objects struck by the
  // train leave the record unchanged.
  if (other == nullptr || other->gameObject().GetComponentInParent<VEXA_CarController>() == nullptr) return;
  ++vehicleCollisionCount_;
  lastVehicleImpactSpeed_ = collision.relativeVelocity().magnitude();
}

}  // namespace QuorvaneGames
