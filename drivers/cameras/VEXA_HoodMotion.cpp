/*
 * Turns a body's velocity, position and rotation into a small damped camera sway. Sample derives
 * an acceleration from two successive physics steps and stores it in the body's frame; Step scales
 * that stored value to goals and moves offset and tilt there with Damp. Lost ground contact or
 * unusable input only zeroes the acceleration, so the sway eases back, while a teleport or
 * disabled settings snap it to rest.
 */
#include "vexa/drivers/cameras/VEXA_HoodMotion.h"

#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;
using platform::Vector3;

constexpr float kGravity = 9.81f;             // m/s², one g
constexpr float kTeleportDistanceSqr = 4.0f;  // m², 2 m off the predicted path
constexpr float kTeleportAngle = 60.0f;       // degrees turned in one step

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(platform::Quaternion q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
// A limit that is not finite or negative counts as 0.
float Limit(float value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

// Clamps one component; a clamped component stops.
void ClampAxis(float& value, float& velocity, float low, float high) {
  const float clamped = Mathf::Clamp(value, low, high);
  if (clamped != value) {
    value = clamped;
    velocity = 0.0f;
  }
}

}  // namespace

void VEXA_HoodMotion::Reset() {
  position_ = Vector3::zero();
  eulerAngles_ = Vector3::zero();
  positionVelocity = Vector3::zero();
  rotationVelocity = Vector3::zero();
  localAcceleration_ = Vector3::zero();
  hasSample = false;
}

void VEXA_HoodMotion::InvalidateSample() {
  hasSample = false;
  localAcceleration_ = Vector3::zero();
}

void VEXA_HoodMotion::Sample(Vector3 worldVelocity, Vector3 worldPosition, platform::Quaternion worldRotation,
                             bool grounded, float deltaTime) {
  // Writing !(deltaTime > 0) turns NaN away as well. One NaN let through could stay in the damped
  // state from then on.
  if (!grounded || !(deltaTime > 0.0f) || !std::isfinite(deltaTime) || !Finite(worldVelocity) ||
      !Finite(worldPosition) || !Finite(worldRotation)) {
    InvalidateSample();
    return;
  }
  if (hasSample) {
    // Steady travel gives zero at any speed: 30 m/s over 0.02 s covers the predicted 0.6 m. Only
    // movement the previous velocity does not explain counts as a teleport.
    const Vector3 offPath = worldPosition - previousPosition - previousVelocity * deltaTime;
    if (offPath.sqrMagnitude() > kTeleportDistanceSqr ||
        platform::Quaternion::Angle(previousRotation, worldRotation) > kTeleportAngle)
      Reset();
  }
  // hasSample is read again because Reset may just have cleared it, so a teleport measures zero
  // instead of a huge spike. Slowing from 20 to 19.9 m/s in 0.02 s gives -5 m/s² along the body's
  // forward axis.
  localAcceleration_ = hasSample ? platform::Quaternion::Inverse(worldRotation) *
                                       ((worldVelocity - previousVelocity) / deltaTime)
                                 : Vector3::zero();
  previousVelocity = worldVelocity;
  previousPosition = worldPosition;
  previousRotation = worldRotation;
  hasSample = true;
}

float VEXA_HoodMotion::Damp(float value, float target, float& velocity, float responseTime, float dt) {
  // This is the exact solution of a critically damped spring over dt, so a long frame cannot make
  // it diverge. From rest at 0 toward 0.03 with a response of 0.12 and dt of 0.02: omega is 16.7,
  // k 0.717, f -0.01, and the result 0.03 - 0.04 * 0.717 = 0.0013.
  const float omega = 2.0f / responseTime;
  const float k = std::exp(-omega * dt);
  const float error = value - target;
  const float f = (omega * error + velocity) * dt;
  velocity = (velocity - omega * f) * k;
  return target + (error + f) * k;
}

void VEXA_HoodMotion::Step(const VEXA_HoodMotionSettings* settings, float deltaTime) {
  if (settings == nullptr || !settings->enabled) {
    Reset();
    return;
  }
  if (!(deltaTime > 0.0f) || !std::isfinite(deltaTime)) return;

  const float a = Mathf::Clamp(localAcceleration_.z / kGravity, -1.0f, 1.0f);  // longitudinal, g
  const float l = Mathf::Clamp(localAcceleration_.x / kGravity, -1.0f, 1.0f);  // lateral, g

  const float accelerationTravel = Limit(settings->accelerationTravel);
  const float accelerationPitch = Limit(settings->accelerationPitch);
  const float brakingTravel = Limit(settings->brakingTravel);
  const float brakingPitch = Limit(settings->brakingPitch);
  const float corneringTravel = Limit(settings->corneringTravel);
  const float corneringRoll = Limit(settings->corneringRoll);
  float response = settings->responseTime;
  if (!std::isfinite(response)) response = 0.12f;
  // The floor also catches zero and negative values; it caps omega at 100 and keeps Damp from
  // dividing by zero.
  if (response < 0.02f) response = 0.02f;

  // The offset goes against the acceleration: braking at 5 m/s² gives a = -0.51 and a z goal of
  // 0.51 * 0.04 = 0.02 m forward with the default travel.
  const Vector3 positionGoal(-l * corneringTravel, 0.0f, -a * (a >= 0.0f ? accelerationTravel : brakingTravel));
  const Vector3 tiltGoal(-a * (a >= 0.0f ? accelerationPitch : brakingPitch), 0.0f, l * corneringRoll);

  position_.x = Damp(position_.x, positionGoal.x, positionVelocity.x, response, deltaTime);
  position_.y = Damp(position_.y, positionGoal.y, positionVelocity.y, response, deltaTime);
  position_.z = Damp(position_.z, positionGoal.z, positionVelocity.z, response, deltaTime);
  eulerAngles_.x = Damp(eulerAngles_.x, tiltGoal.x, rotationVelocity.x, response, deltaTime);
  eulerAngles_.y = Damp(eulerAngles_.y, tiltGoal.y, rotationVelocity.y, response, deltaTime);
  eulerAngles_.z = Damp(eulerAngles_.z, tiltGoal.z, rotationVelocity.z, response, deltaTime);

  // Speed left over from an earlier goal can carry a value past its limit, and the settings may
  // have shrunk since the last frame. The y components have no limit because their goals are fixed
  // at 0.
  ClampAxis(position_.x, positionVelocity.x, -corneringTravel, corneringTravel);
  ClampAxis(position_.z, positionVelocity.z, -accelerationTravel, brakingTravel);
  ClampAxis(eulerAngles_.x, rotationVelocity.x, -accelerationPitch, brakingPitch);
  ClampAxis(eulerAngles_.z, rotationVelocity.z, -corneringRoll, corneringRoll);
}

}  // namespace QuorvaneGames
