/*
 * Runs the driving aids once per physics step. MakeStep gathers the vehicle's state into a Step,
 * and FixedUpdate hands it to the aids in a fixed order: yaw control by braking single wheels,
 * drive and brake slip control, then the helpers that add forces, damp rotation or change tire
 * stiffness. Yaw control goes first because the brake slip control reads the smoothed torques it
 * leaves. The handbrake weakens many of the aids through two factors set before them. Smoothed
 * values are carried from step to step in members and on the wheels, and Start must have fetched
 * the axles before the wheel-based aids can act.
 */
#include "vexa/core/modules/VEXA_Stability.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;
using platform::Vector3;

constexpr float kDeg2Rad = Mathf::Deg2Rad;
constexpr float kRad2Deg = Mathf::Rad2Deg;
constexpr float kKmhToMs = 1.0f / 3.6f;
constexpr float kEspMinSpeed = 4.0f;           // m/s below which ESP rests
constexpr float kEspBrakeLit = 1.0f;           // N·m of smoothed ESP brake that counts as braking
constexpr float kDefaultSteerReference = 40.0f;  // degrees without a front axle
// Slip signals are multiplied by this over the engage threshold: a threshold of 0.35 leaves the
// TCS signal unchanged and one of 0.175 doubles it, so a smaller threshold makes the same slip
// count for more.
constexpr float kTcsSignalScale = 0.35f;
constexpr float kAbsSignalScale = 0.5f;
constexpr float kMinGeometry = 0.1f;           // m, shorter wheelbases and tracks fall back
constexpr float kFallbackWheelbase = 2.5f;     // m
constexpr float kFallbackTrack = 1.5f;         // m
constexpr float kFallbackRadius = 0.3f;        // m

// Moves value toward target by the share t (0..1) of the difference.
float Toward(float value, float target, float t) { return value + (target - value) * t; }
Vector3 Toward(Vector3 value, Vector3 target, float t) { return value + (target - value) * t; }

// The entry of `wheel` in the map, created at zero on first use.
Vector3& Entry(VEXA_Stability::WheelForceMap& map, VEXA_WheelCollider* wheel) {
  for (auto& entry : map)
    if (entry.first.get() == wheel) return entry.second;
  map.emplace_back(platform::Ref<VEXA_WheelCollider>(wheel), Vector3::zero());
  return map.back().second;
}

Vector3* FindEntry(VEXA_Stability::WheelForceMap& map, const VEXA_WheelCollider* wheel) {
  for (auto& entry : map)
    if (entry.first.get() == wheel) return &entry.second;
  return nullptr;
}

// Calls f(wheel) for each existing wheel of each non-null axle.
template <class F>
void ForEachWheel(const std::vector<platform::Ref<VEXA_Axle>>& axles, F&& f) {
  for (const platform::Ref<VEXA_Axle>& ref : axles) {
    VEXA_Axle* axle = ref.get();
    if (axle == nullptr) continue;
    if (VEXA_WheelCollider* left = axle->leftWheelCollider.get()) f(*axle, *left, true);
    if (VEXA_WheelCollider* right = axle->rightWheelCollider.get()) f(*axle, *right, false);
  }
}

}  // namespace

// A snapshot of one physics step, so the aids share one reading of the vehicle's state. Its raw
// pointers are meant for that step only, so a Step must not be stored. The body and the axle list
// can be null, and an aid that needs them tests first.
struct VEXA_Stability::Step {
  VEXA_CarController* vehicle = nullptr;
  platform::Rigidbody* body = nullptr;       // may be absent
  const std::vector<platform::Ref<VEXA_Axle>>* axles = nullptr;  // the axle manager's list, may be absent
  float dt = 0.0f;                           // s
  float speed = 0.0f;                        // km/h, absolute
  float mass = 0.0f;                         // kg
  float gravity = 0.0f;                      // m/s², magnitude
  bool grounded = false;
  Vector3 forward, right, up;                // this object's axes in world space
};

// ---- Geometry ----

bool VEXA_Stability::AxleCenter(const VEXA_Axle* axle, Vector3& center) {
  if (axle == nullptr) return false;
  const VEXA_WheelCollider* left = axle->leftWheelCollider.get();
  const VEXA_WheelCollider* right = axle->rightWheelCollider.get();
  if (left != nullptr && right != nullptr) {
    center = (left->transform().position() + right->transform().position()) * 0.5f;
    return true;
  }
  if (left != nullptr || right != nullptr) {
    center = (left != nullptr ? left : right)->transform().position();
    return true;
  }
  return false;
}

float VEXA_Stability::Wheelbase(const VEXA_Axle* front, const VEXA_Axle* rear, Vector3 forward) {
  Vector3 f, r;
  if (!AxleCenter(front, f) || !AxleCenter(rear, r)) return 0.0f;
  // Projecting on the forward axis drops side and height offsets: centers at 1.4 m and -1.2 m
  // along it give 2.6 m. The 0 returned for an unknown axle is below kMinGeometry, so
  // CacheESPGeometry puts in the fallback.
  return std::fabs(Vector3::Dot(forward, f - r));
}

float VEXA_Stability::TrackWidth(const VEXA_Axle* axle, Vector3 right) {
  if (axle == nullptr) return 0.0f;
  const VEXA_WheelCollider* left = axle->leftWheelCollider.get();
  const VEXA_WheelCollider* rightWheel = axle->rightWheelCollider.get();
  if (left == nullptr || rightWheel == nullptr) return 0.0f;
  return std::fabs(Vector3::Dot(right, left->transform().position() - rightWheel->transform().position()));
}

void VEXA_Stability::CacheESPGeometry() {
  const VEXA_Axle* front = frontAxle.get();
  const VEXA_Axle* rear = rearAxle.get();
  VEXA_CarController* vehicle = CarController();
  // Returning before espGeometryCached is set lets Esp try again on a later step.
  if (front == nullptr || rear == nullptr || vehicle == nullptr) return;
  const platform::Transform& t = vehicle->transform();
  const auto radius = [](const VEXA_Axle* axle) {
    const VEXA_WheelCollider* left = axle->leftWheelCollider.get();
    const float r = left != nullptr ? left->Radius() : kFallbackRadius;
    return r < 0.01f ? kFallbackRadius : r;
  };
  espWheelbase = Wheelbase(front, rear, t.forward());
  espFrontTrackWidth = TrackWidth(front, t.right());
  espRearTrackWidth = TrackWidth(rear, t.right());
  if (espWheelbase < kMinGeometry) espWheelbase = kFallbackWheelbase;
  if (espFrontTrackWidth < kMinGeometry) espFrontTrackWidth = kFallbackTrack;
  if (espRearTrackWidth < kMinGeometry) espRearTrackWidth = kFallbackTrack;
  espFrontWheelRadius = radius(front);
  espRearWheelRadius = radius(rear);
  espGeometryCached = true;
}

float VEXA_Stability::GetESPReferenceSteerAngle() {
  if (const VEXA_Axle* front = frontAxle.get()) return front->steerAngle;
  const VEXA_CarController* vehicle = CarController();
  return vehicle != nullptr ? vehicle->steerAngle : 0.0f;
}

float& VEXA_Stability::EspBrake(bool front, bool left) {
  if (front) return left ? smoothedESPFrontLeftBrake : smoothedESPFrontRightBrake;
  return left ? smoothedESPRearLeftBrake : smoothedESPRearRightBrake;
}

bool VEXA_Stability::EspBrakes(const VEXA_Axle* axle, bool left) const {
  if (axle == nullptr) return false;
  auto* self = const_cast<VEXA_Stability*>(this);
  if (axle == frontAxle.get()) return self->EspBrake(true, left) > kEspBrakeLit;
  if (axle == rearAxle.get()) return self->EspBrake(false, left) > kEspBrakeLit;
  return false;
}

// ESP can brake a wheel while the driver's brake input is 0. Such a wheel counts as full demand,
// because otherwise Abs would see no demand on a wheel that is being braked.
float VEXA_Stability::SolverAbsDemand(const VEXA_Axle* axle, bool left) const {
  const float brake = axle != nullptr ? axle->brakeInput : 0.0f;
  return std::max(brake, EspBrakes(axle, left) ? 1.0f : 0.0f);
}

// Drops the four torques to zero at once, with no blending, so a later intervention ramps up from
// nothing.
void VEXA_Stability::FadeESPBrakes() {
  smoothedESPFrontLeftBrake = smoothedESPFrontRightBrake = 0.0f;
  smoothedESPRearLeftBrake = smoothedESPRearRightBrake = 0.0f;
}

void VEXA_Stability::ResetESPTelemetry() {
  debugYawActualDegS = debugYawRefDegS = debugYawErrorDegS = 0.0f;
  debugSideslipAngleDeg = debugSideslipRateDegS = 0.0f;
  debugActiveWheelIndex = -1;
  debugIsOversteer = false;
}

// ---- Lifecycle ----

void VEXA_Stability::Reload() {
  ABSEngaged = ESPEngaged = TCSEngaged = ESPIndicatorEngaged = false;
  previousGroundedScaling = 1.0f;
  previousGroundedWheelCount = 4;
  driftIntensity = smoothedDriftIntensity = 0.0f;
  groundedFactor = 0.0f;
  currentStabilityFactor = 1.0f;
  ResetESPTelemetry();
  espGeometryCached = false;
  smoothedLateralForces->clear();
  smoothedSteerForces->clear();
  // A helper that is switched off by disabling the component leaves no grip
  // change behind on the wheels.
  smoothedTractionStiffness = 1.0f;
  WriteTractionStiffness();
  if (AxleManager) ResetDriftFriction();
}

void VEXA_Stability::Start() {
  VEXA_Component::Start();
  VEXA_CarController* vehicle = CarController();
  if (vehicle != nullptr) {
    AxleManager = vehicle->AxleManager();
    frontAxle = vehicle->FrontAxle();
    rearAxle = vehicle->RearAxle();
    *poweredAxles = vehicle->PoweredAxles();
    *steeringAxles = vehicle->SteeredAxles();
    *brakedAxles = vehicle->BrakedAxles();
    // One force entry per wheel at most: sized here, so no step grows them.
    const std::size_t wheels = vehicle->AllWheelColliders().size();
    smoothedLateralForces->reserve(wheels);
    smoothedSteerForces->reserve(wheels);
  }
  CacheESPGeometry();
}

// Fails only without a vehicle. A missing body still yields a step, with mass 0, so the slip
// controls, which do not use the body, keep running.
bool VEXA_Stability::MakeStep(Step& s) {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return false;
  s.vehicle = vehicle;
  s.body = vehicle->Rigid().get();
  if (const VEXA_Axles* manager = AxleManager.get()) s.axles = &manager->Axles;
  s.dt = platform::Time::fixedDeltaTime();
  s.speed = vehicle->absoluteSpeed();
  s.mass = s.body != nullptr ? s.body->mass() : 0.0f;
  s.gravity = platform::Physics::gravity().magnitude();
  s.grounded = vehicle->IsGrounded();
  const platform::Quaternion rotation = transform().rotation();
  s.forward = rotation * Vector3::forward();
  s.right = rotation * Vector3::right();
  s.up = rotation * Vector3::up();
  return true;
}

void VEXA_Stability::FixedUpdate() {
  Step s;
  if (!MakeStep(s)) return;
  VEXA_CarController* vehicle = s.vehicle;

  // The factor needs 2 s on the ground to grow from 0 to 1 and falls to 0 in an airborne step, so
  // the drift aids come in gradually after a landing. A handbrake input above 0.5 pins it at 0.35
  // instead.
  groundedFactor = s.grounded ? groundedFactor + 0.5f * s.dt : 0.0f;
  groundedFactor = vehicle->handbrakeInput_V > 0.5f ? 0.35f : Mathf::Clamp01(groundedFactor);
  // A handbrake input of 0.25 leaves 0.75, and a full pull gives 0, at which the ESP moment and
  // the steering helper's new force targets become 0.
  currentStabilityFactor = Mathf::Clamp01(1.0f - vehicle->handbrakeInput_V);

  if (ESP) {
    Esp(s);
  } else {
    // Switching ESP off has to zero the stored torques, or Abs would go on treating those wheels
    // as braked.
    FadeESPBrakes();
    ESPEngaged = ESPIndicatorEngaged = false;
  }
  if (TCS)
    Tcs(s);
  else
    TCSEngaged = false;
  if (ABS)
    Abs(s);
  else
    ABSEngaged = false;

  if (steeringHelper) SteeringHelper(s);
  // Called even when tractionHelper is off, because it then brings the front stiffness back to 1.
  TractionHelper(s);
  if (angularDragHelper) AngularDragHelper(s);
  if (driftAngleLimiter) DriftAngleLimiter(s);
  const VEXA_Settings::BehaviorType* preset = vehicle->GetVehicleBehaviorType();
  if (preset != nullptr && preset->driftMode)
    DriftAssistance(s);
  else
    ResetDriftFriction();
}

// ---- ESP ----

void VEXA_Stability::Esp(const Step& s) {
  ESPEngaged = false;
  ESPIndicatorEngaged = false;
  VEXA_Axle* front = frontAxle.get();
  VEXA_Axle* rear = rearAxle.get();
  VEXA_WheelCollider* wheels[4] = {
      front != nullptr ? front->leftWheelCollider.get() : nullptr,
      front != nullptr ? front->rightWheelCollider.get() : nullptr,
      rear != nullptr ? rear->leftWheelCollider.get() : nullptr,
      rear != nullptr ? rear->rightWheelCollider.get() : nullptr,
  };
  // Four wheels also prove that front and rear are non-null, so the code below uses both axles
  // without testing them again.
  if (s.body == nullptr || wheels[0] == nullptr || wheels[1] == nullptr || wheels[2] == nullptr ||
      wheels[3] == nullptr) {
    ResetESPTelemetry();
    return;
  }
  if (!espGeometryCached) CacheESPGeometry();
  platform::Rigidbody& body = *s.body;
  const float dt = s.dt;
  const float delta = GetESPReferenceSteerAngle();  // degrees
  const Vector3 local = transform().InverseTransformDirection(body.velocity());
  const float omega = body.angularVelocity().y;  // rad/s, positive turning right
  const float v = s.speed * kKmhToMs;

  // Sideslip, filtered, and its rate.
  const float betaRaw = std::fabs(local.z) > 0.5f ? std::atan2(local.x, std::fabs(local.z)) : 0.0f;
  // The filter closes 24 % of the gap in a 0.02 s step. The rate is taken from the filtered angle,
  // which keeps a single noisy reading from looking like a spin. Moving 20 m/s ahead and 2 m/s to
  // the right is a raw angle of about 5.7°.
  _sideslipAngle += (betaRaw - _sideslipAngle) * Mathf::Clamp01(12.0f * dt);
  _sideslipRate = (_sideslipAngle - _prevSideslipAngle) / std::max(dt, 0.0001f);
  _prevSideslipAngle = _sideslipAngle;
  const float beta = _sideslipAngle;
  debugYawActualDegS = omega * kRad2Deg;
  debugSideslipAngleDeg = beta * kRad2Deg;
  debugSideslipRateDegS = _sideslipRate * kRad2Deg;

  // Below 4 m/s (14.4 km/h) or rolling backwards the timers, torques and engaged flag are cleared,
  // so no old intervention resumes later, while the yaw reference decays toward 0 instead of
  // jumping. The test also keeps v at 4 or more further down, where the grip cap divides by it.
  if (v < kEspMinSpeed || local.z < 0.0f) {
    _espEngagementTimer = _espUIHoldTimer = _modeCommitTimer = 0.0f;
    _prevYawError = 0.0f;
    _espPersistentlyEngaged = false;
    FadeESPBrakes();
    _filteredYawRef += (0.0f - _filteredYawRef) * Mathf::Clamp01(5.0f * dt);
    debugYawRefDegS = debugYawErrorDegS = 0.0f;
    debugActiveWheelIndex = -1;
    debugIsOversteer = false;
    return;
  }

  // Yaw reference of a bicycle model, capped by the road's grip, and lagged.
  float r = v * delta * kDeg2Rad / (espWheelbase + understeerGradient * v * v);
  // With a wheelbase of 2.5 m, no understeer gradient, 20 m/s and 5° of steer, r is about 0.70
  // rad/s. An estimatedMu of 1 caps it at 0.49, so the car is not asked to turn harder than that
  // grip allows.
  const float cap = estimatedMu * 9.81f / v;
  r = Mathf::Clamp(r, -cap, cap);
  _filteredYawRef += (r - _filteredYawRef) * Mathf::Clamp01(dt / std::max(yawRateTimeConstant + dt, 0.0001f));
  const float e = omega - _filteredYawRef;
  const float g = std::fabs(e) * kRad2Deg;
  debugYawRefDegS = _filteredYawRef * kRad2Deg;
  debugYawErrorDegS = e * kRad2Deg;

  // Two thresholds in degrees per second keep the control from flickering: a deadband of 3 and a
  // deactivation deadband of 1.5 engage it at 6 and hold it down to 3. The min keeps off from
  // exceeding on.
  const float on = 2.0f * espDeadband;
  float off = std::min(2.0f * espDeactivationDeadband, on);

  // Engagement.
  const bool wasEngaged = _espPersistentlyEngaged;
  const bool spinAngle = std::fabs(beta) * kRad2Deg > sideslipMaxAngle;
  const bool spinRate = !spinAngle && std::fabs(_sideslipRate) * kRad2Deg > sideslipMaxRate;
  // Acts only on the step that engages. It loads the minimum intervention time and lifts off to
  // on, so that step's severity and moment are measured from the higher threshold.
  const auto start = [&] {
    if (wasEngaged) return;
    _espEngagementTimer = espMinInterventionTime;
    off = on;
  };
  if (spinAngle) {
    start();
  } else if (g >= (wasEngaged ? off : on) || spinRate) {
    start();
  } else if (wasEngaged && _espEngagementTimer > 0.0f) {
    // The error is under off, but the control stays engaged until the minimum time is used up. The
    // timer runs down only in such steps and is not reloaded while engaged.
    _espEngagementTimer -= dt;
  } else {
    _prevYawError = 0.0f;
    FadeESPBrakes();
    _modeCommitTimer = 0.0f;
    _espPersistentlyEngaged = false;
    debugActiveWheelIndex = -1;
    debugIsOversteer = false;
    return;
  }
  ESPEngaged = true;
  _espPersistentlyEngaged = true;
  const bool spin = spinAngle || spinRate;

  // Oversteer or understeer, held for the commit time unless a spin starts.
  const bool counterSteer = std::fabs(delta) > 0.5f && std::fabs(omega) > 0.05f && delta * omega < 0.0f;
  // With a reference of 0.4 rad/s, an actual 0.6 gives e = 0.2 and a positive product: the car
  // turns more than asked, so oversteer. An actual 0.3 gives e = -0.1 and understeer. With a
  // reference near 0 there is no turn to fall short of, so it counts as oversteer.
  bool oversteer = spin || std::fabs(_filteredYawRef) < 0.02f || _filteredYawRef * e > 0.0f || counterSteer;
  _modeCommitTimer = std::max(0.0f, _modeCommitTimer - dt);
  if (oversteer != _prevIsOversteer) {
    // An accepted change restarts the commit time, and a further change within it is refused,
    // since each swap moves the braking between the front and the rear axle. A spin does not wait.
    if (!spin && _modeCommitTimer > 0.0f)
      oversteer = _prevIsOversteer;
    else
      _modeCommitTimer = espModeCommitTime;
  }
  _prevIsOversteer = oversteer;
  debugIsOversteer = oversteer;

  // With off at 6, an error of 9 degrees per second gives 0.5, and 12 or more gives 1. The floor
  // of 1 avoids dividing by a tiny threshold.
  const float severity = Mathf::Clamp01((g - off) / std::max(off, 1.0f));
  const float intensity = ESPIntensity * currentStabilityFactor;

  // Drive cut, Normal mode only.
  if (espMode == ESPMode::Normal) {
    float c = intensity * severity * 4.0f;
    if (oversteer) {
      c *= 0.5f;
      if (front->isPower && !rear->isPower) c *= 0.4f;
    }
    if (c > 0.001f)
      ForEachWheel(*poweredAxles, [c](VEXA_Axle&, VEXA_WheelCollider& wheel, bool) { wheel.CutTractionESP(c); });
  }

  // Yaw moment.
  const float u = std::max(std::fabs(e) - off * kDeg2Rad, 0.0f);
  // u is the error beyond the off threshold in rad/s, so the proportional part starts from 0
  // there. The rate part uses the absolute change of the error and so adds to the moment whichever
  // way the error moves.
  float moment = intensity * (u * s.mass * espPGain +
                              s.mass * espDGain * std::fabs((e - _prevYawError) / std::max(dt, 0.0001f)));
  _prevYawError = e;

  // Which way the car turns.
  float steer = delta;
  // Steer angles within 0.5° are too small to tell a side, so the vehicle's own angle and then the
  // measured yaw stand in. In a spin or under counter-steer the steering may point against the
  // turn, so the yaw decides alone.
  if (std::fabs(steer) <= 0.5f) steer = std::fabs(s.vehicle->steerAngle) > 0.5f ? s.vehicle->steerAngle : omega;
  const float signSource = spin || counterSteer ? omega : steer;
  const bool turningRight = signSource > 0.0f;

  // A large sideslip adds to the moment.
  if (oversteer && ((turningRight && beta < 0.0f) || (!turningRight && beta >= 0.0f))) {
    // b is the sideslip beyond sideslipMaxAngle turned into a yaw rate. Adding only b - u makes
    // the proportional part use the larger of the two, so yaw error and sideslip are not counted
    // twice.
    const float b = (std::fabs(beta) - sideslipMaxAngle * kDeg2Rad) * SideslipErrorRate;
    if (u < b) moment += intensity * (b - u) * s.mass * espPGain;
  }

  // Oversteer brakes the outer front wheel, understeer the inner rear one.
  VEXA_Axle* acting = oversteer ? front : rear;
  const bool onFront = oversteer;
  // Turning right, oversteer picks the front left wheel, index 0, and understeer the rear right
  // one, index 3.
  const bool leftChosen = oversteer ? turningRight : !turningRight;
  float peak = 0.0f;
  if (!acting->isBrake) {
    FadeESPBrakes();
    debugActiveWheelIndex = -1;
  } else {
    const int index = (onFront ? 0 : 2) + (leftChosen ? 0 : 1);
    const float radius = onFront ? espFrontWheelRadius : espRearWheelRadius;
    const float track = onFront ? espFrontTrackWidth : espRearTrackWidth;
    // A brake force at half the track width turns the car with force · track / 2, hence the factor
    // 2: a moment of 3000 N·m, a radius of 0.3 m and a track of 1.5 m give 1200 N·m, limited by
    // the axle's maximum.
    float torque = std::min(2.0f * moment * radius / track, acting->maxBrakeTorque);
    if (wheels[index]->IsGrounded()) {
      debugActiveWheelIndex = index;
    } else {
      torque = 0.0f;
      debugActiveWheelIndex = -1;
    }
    const float share = Mathf::Clamp01(dt * espBrakeSmoothing);
    // Both wheels of the acting axle are blended, so one that is no longer chosen lets go
    // smoothly. The other axle's torques drop to 0 at once, so a mode change does not leave ESP
    // torque stored on two axles.
    for (const bool left : {true, false}) {
      float& smoothed = EspBrake(onFront, left);
      smoothed = Toward(smoothed, left == leftChosen ? torque : 0.0f, share);
      VEXA_WheelCollider* wheel = wheels[(onFront ? 0 : 2) + (left ? 0 : 1)];
      wheel->AddBrakeTorque(smoothed);
      // Drive torque on the braked wheel would work against the brake, so it is removed once the
      // smoothed torque passes 1 N·m.
      if (acting->isPower && smoothed > kEspBrakeLit) wheel->motorTorque = 0.0f;
      peak = std::max(peak, smoothed);
      EspBrake(!onFront, left) = 0.0f;
    }
  }

  // Dashboard light.
  if (peak >= espMinNoticeableBrakeTorque) {
    _espUIHoldTimer = espUIMinHoldTime;
    ESPIndicatorEngaged = true;
  } else {
    _espUIHoldTimer = std::max(0.0f, _espUIHoldTimer - dt);
    ESPIndicatorEngaged = _espUIHoldTimer > 0.0f;
  }

  // Give back part of the braking as a forward push, not while the driver brakes.
  if (preserveSpeedFactor > 0.001f && peak > 0.0f) {
    // Torque over radius is the braking force at the road. A preserveSpeedFactor of 0.5 gives half
    // of it back with the brake input at 0, and none at full brake input.
    const float force = (smoothedESPFrontLeftBrake + smoothedESPFrontRightBrake) / std::max(espFrontWheelRadius, 0.01f) +
                        (smoothedESPRearLeftBrake + smoothedESPRearRightBrake) / std::max(espRearWheelRadius, 0.01f);
    const float k = preserveSpeedFactor * (1.0f - Mathf::Clamp01(s.vehicle->brakeInput_P));
    if (force > 0.0f && k > 0.0f)
      body.AddForce(s.forward * (force * static_cast<float>(s.vehicle->direction) * k));
  }
}

// ---- TCS and ABS ----

void VEXA_Stability::Tcs(const Step& s) {
  TCSEngaged = false;
  if (poweredAxles->empty() || s.vehicle->direction == 0) return;
  const float scale = kTcsSignalScale / std::max(engageTCSThreshold, 0.01f);
  const float intensity = TCSIntensity * currentStabilityFactor;
  const float direction = static_cast<float>(s.vehicle->direction);
  ForEachWheel(*poweredAxles, [&](VEXA_Axle& axle, VEXA_WheelCollider& wheel, bool) {
    // A wheel in the air tells nothing about grip, so its fraction returns to 1 and it does not
    // land with an old cut.
    if (!wheel.IsGrounded()) {
      wheel.tcsDriveFraction = 1.0f;
      return;
    }
    const float slipSign = wheel.ForwardSlip() < 0.0f ? -1.0f : 1.0f;
    const float slip = wheel.TcsSlipSignal(slipSign == direction);
    wheel.tcsDriveFraction =
        VEXA_WheelSolverMath::TcsDriveFraction(wheel.tcsDriveFraction, scale * slip, axle.throttleInput, true, s.dt);
    const float cut = VEXA_WheelSolverMath::TcsModulatedCut(wheel.tcsDriveFraction, intensity);
    if (cut > 0.0f) {
      wheel.CutTractionTCS(cut);
      TCSEngaged = true;
    }
  });
}

void VEXA_Stability::Abs(const Step& s) {
  ABSEngaged = false;
  if (!AxleManager || brakedAxles->empty()) return;
  const float scale = kAbsSignalScale / std::max(engageABSThreshold, 0.01f);
  const float intensity = ABSIntensity * currentStabilityFactor;
  ForEachWheel(*brakedAxles, [&](VEXA_Axle& axle, VEXA_WheelCollider& wheel, bool left) {
    if (!wheel.IsGrounded()) {
      wheel.absBrakeFraction = 1.0f;
      return;
    }
    // Uses the ESP torques blended earlier in the same step. The side matters, since ESP may brake
    // one wheel of the axle and not the other.
    const float slip = wheel.AbsSlipSignal(EspBrakes(&axle, left));
    const float demand = SolverAbsDemand(&axle, left);
    wheel.absBrakeFraction =
        VEXA_WheelSolverMath::AbsBrakeFraction(wheel.absBrakeFraction, scale * slip, demand, true, s.dt);
    const float cut = VEXA_WheelSolverMath::AbsModulatedCut(wheel.absBrakeFraction, intensity);
    if (cut > 0.0f) {
      wheel.CutBrakeABS(cut);
      ABSEngaged = true;
    }
  });
}

// ---- Steering helper ----

void VEXA_Stability::AddWheelGroundForce(VEXA_WheelCollider& wc, float& totalForce, int& wheelCount) {
  platform::WheelHit hit;
  if (!wc.GetGroundHit(hit)) return;
  totalForce += hit.force;
  ++wheelCount;
}

float VEXA_Stability::GetWheelForceFactor() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr || !AxleManager) return 0.0f;
  const platform::Rigidbody* body = vehicle->Rigid().get();
  if (body == nullptr) return 0.0f;
  float total = 0.0f;
  int count = 0;
  ForEachWheel(AxleManager->Axles, [&](VEXA_Axle&, VEXA_WheelCollider& wheel, bool) {
    AddWheelGroundForce(wheel, total, count);
  });
  // Contact loads that add up to the car's weight give 1; a car going light over a crest gives
  // less, and extra load is clamped away.
  const float weight = body->mass() * platform::Physics::gravity().magnitude();
  if (count == 0 || weight <= 0.0f) return 0.0f;
  return Mathf::Clamp01(total / weight);
}

float VEXA_Stability::SteerReferenceAngle(const VEXA_CarController& vehicle) const {
  const VEXA_Axle* front = frontAxle.get();
  float reference = front != nullptr ? front->maxSteerAngle : kDefaultSteerReference;
  // Dividing by the input gives the angle that full input would reach now: 10° at input 0.5 means
  // 20°. At 0.01 or less the ratio is unreliable or divides by zero, so the reference above stays.
  if (std::fabs(vehicle.steerInput_P) > 0.01f) reference = std::fabs(vehicle.steerAngle / vehicle.steerInput_P);
  return reference;
}

void VEXA_Stability::SteeringHelper(const Step& s) {
  if (s.body == nullptr || s.axles == nullptr || s.body->isKinematic()) return;
  const float dt = s.dt;
  // One pass over the contacts serves the weight share and the helper's totals.
  int count = 0;
  int grounded = 0;
  float total = 0.0f;
  for (const platform::Ref<VEXA_Axle>& ref : *s.axles) {
    VEXA_Axle* axle = ref.get();
    if (axle == nullptr) continue;
    count += 2;
    for (VEXA_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()})
      if (wheel != nullptr) AddWheelGroundForce(*wheel, total, grounded);
  }
  const float weight = s.mass * s.gravity;
  const float share = grounded > 0 && weight > 0.0f ? Mathf::Clamp01(total / weight) : 0.0f;
  // In a 0.02 s step this closes 11 % of the gap, while an airborne car loses a further 0.24, so
  // the helper fades out within a few steps of take-off.
  wheelForceFactor += (share - wheelForceFactor) * Mathf::Clamp01(5.5f * dt);
  if (!s.grounded) wheelForceFactor -= 12.0f * dt;
  if (wheelForceFactor < 0.0f) {
    wheelForceFactor = 0.0f;
    return;
  }
  if (wheelForceFactor < 0.1f) return;
  if (total < 0.1f || grounded == 0) return;

  // Lost contacts weigh more than in proportion: three of four wheels give 0.65, two give 0.35.
  const float c = std::pow(static_cast<float>(grounded) / static_cast<float>(count), 1.5f);
  const float speedT = fullHelperSpeed > 0.0f ? Mathf::Clamp01(s.speed / fullHelperSpeed) : 0.0f;
  float strength = minSpeedHelperStrength + (maxSpeedHelperStrength - minSpeedHelperStrength) * speedT;
  if (s.speed > highSpeedThreshold && grounded < count)
    strength *= 1.0f - 0.6f * Mathf::Clamp01((s.speed - highSpeedThreshold) / highSpeedSafetyRange);

  // A change in the number of contacts slows the blend from 12 to 4 per second for that step, and
  // no step moves the scaling by more than 0.15, so a bouncing wheel does not jerk the car.
  const float rate = Mathf::Clamp01(dt * (grounded == previousGroundedWheelCount ? 12.0f : 4.0f));
  const float step = Mathf::Clamp((c * strength - previousGroundedScaling) * rate, -0.15f, 0.15f);
  const float scaling = previousGroundedScaling + step;
  previousGroundedScaling = scaling;
  previousGroundedWheelCount = grounded;

  const Vector3 local = transform().InverseTransformDirection(s.body->velocity());
  ForEachWheel(*s.axles, [&](VEXA_Axle&, VEXA_WheelCollider& wheel, bool) {
    WheelSteerHelper(s, wheel, local, total, scaling);
  });

  // Yaw damping.
  const float m = Mathf::Clamp01(currentStabilityFactor * scaling * wheelForceFactor * 0.5f);
  // With the factors at 1, k is 0.9 and m is 0.5, so the yaw rate loses 5 % per step. The x and z
  // parts are kept.
  const float k = 1.0f - 0.1f * currentStabilityFactor * scaling * steerHelperStrength * wheelForceFactor;
  Vector3 w = s.body->angularVelocity();
  w.y += (k * w.y - w.y) * m;
  s.body->SetAngularVelocity(w);
}

void VEXA_Stability::ApplyWheelSteerHelper(VEXA_WheelCollider& wc, Vector3 localVel, float totalForce,
                                           float groundedScaling) {
  // Builds its own Step, so one wheel can be handled without one from FixedUpdate. The body is
  // tested here because WheelSteerHelper uses it without asking.
  Step s;
  if (!MakeStep(s) || s.body == nullptr) return;
  WheelSteerHelper(s, wc, localVel, totalForce, groundedScaling);
}

void VEXA_Stability::WheelSteerHelper(const Step& s, VEXA_WheelCollider& wc, Vector3 localVel, float totalForce,
                                      float groundedScaling) {
  if (totalForce <= 0.0f) return;
  platform::WheelHit hit;
  if (!wc.GetGroundHit(hit)) return;
  const float speed = s.speed;
  const float f = hit.force;
  if (f < 5.0f + 10.0f * Mathf::Clamp01(speed / 100.0f)) return;

  platform::Rigidbody& body = *s.body;
  const float weight = 0.25f * s.mass * s.gravity;
  // Compares the wheel with a quarter of the car's weight. For a car resting evenly on four wheels
  // load is 1 and f / totalForce is 0.25, so the four together share one full effect.
  const float load = weight > 0.0f ? Mathf::Clamp01(f / weight) : 0.0f;
  const float speedT = fullHelperSpeed > 0.0f ? Mathf::Clamp01(speed / fullHelperSpeed) : 0.0f;
  const float q = currentStabilityFactor * load * (f / totalForce) * steerHelperStrength * groundedScaling;
  const float share = Mathf::Clamp01(s.dt * steerHelperForceSmoothing);

  // Lateral force against the body's sideways motion.
  Vector3& lateral = Entry(*smoothedLateralForces, &wc);
  lateral = Toward(lateral, s.right * (-localVel.x * q * (2.5f - 0.7f * speedT)), share);
  body.AddForceAtPosition(lateral, hit.point);

  // Steering assist toward the side being steered.
  const float steerAngle = s.vehicle->steerAngle;
  // At smaller angles no assist force is applied; the stored value only fades, at twice the rate,
  // so steering again picks up from what is left.
  if (std::fabs(steerAngle) > minSteerAngleForAssist) {
    const float reference = SteerReferenceAngle(*s.vehicle);
    const float gAbs = reference > 0.0f ? Mathf::Clamp01(std::fabs(steerAngle) / reference) : 1.0f;
    const float g = steerAngle < 0.0f ? -gAbs : gAbs;
    const float span = steerAssistMaxSpeed - steerAssistMinSpeed;
    const float j = span != 0.0f ? Mathf::Clamp01((speed - steerAssistMinSpeed) / span) : 0.0f;
    Vector3& assist = Entry(*smoothedSteerForces, &wc);
    assist = Toward(assist, s.right * (g * j * q * 1.5f * s.mass), share);
    body.AddForceAtPosition(assist, hit.point);
  } else if (Vector3* assist = FindEntry(*smoothedSteerForces, &wc)) {
    *assist = Toward(*assist, Vector3::zero(), Mathf::Clamp01(2.0f * s.dt * steerHelperForceSmoothing));
  }
}

// ---- Traction helper ----

void VEXA_Stability::WriteTractionStiffness() {
  if (VEXA_Axle* front = frontAxle.get()) front->tractionHelpedSidewaysStiffness = smoothedTractionStiffness;
}

void VEXA_Stability::TractionHelper(const Step& s) {
  if (!tractionHelper) {
    smoothedTractionStiffness = Mathf::MoveTowards(smoothedTractionStiffness, 1.0f, 4.0f * s.dt);
    WriteTractionStiffness();
    return;
  }
  const VEXA_Axle* front = frontAxle.get();
  if (!s.grounded || s.body == nullptr || s.body->isKinematic() || front == nullptr) return;
  const Vector3 v = s.body->velocity();
  const Vector3 planar = v - s.up * Vector3::Dot(v, s.up);
  bool sliding = false;
  if (planar.sqrMagnitude() >= 0.0001f) {
    // alpha is positive when the car moves to the right of where it points, so a positive product
    // means it moves toward the side the front wheels are steered to. The clamp keeps rounding
    // from pushing asin out of its range.
    const float alpha =
        std::asin(Mathf::Clamp(Vector3::Dot(Vector3::Cross(s.forward, planar.normalized()), s.up), -1.0f, 1.0f));
    sliding = alpha * front->steerAngle > 0.0f;
  }
  if (sliding) {
    const float speedT = fullHelperSpeed > 0.0f ? Mathf::Clamp01(s.speed / fullHelperSpeed) : 0.0f;
    const float reference = SteerReferenceAngle(*s.vehicle);
    const float g = reference > 0.0f ? Mathf::Clamp01(std::fabs(front->steerAngle) / reference) : 1.0f;
    const float h = Mathf::Clamp01(currentStabilityFactor * (0.7f + 0.5f * speedT) * (0.4f + 0.6f * g) *
                                   std::fabs(s.body->angularVelocity().y) * tractionHelperStrength);
    // At h = 1 the target is 0.3 near standstill and 0.15 from fullHelperSpeed on; h = 0 leaves it
    // at 1. Stiffness falls faster than it returns, at 10 against 6 per second.
    const float target = 1.0f + ((0.3f - 0.15f * speedT) - 1.0f) * h;
    const float rate = target < smoothedTractionStiffness ? 10.0f : 6.0f;
    smoothedTractionStiffness = Toward(smoothedTractionStiffness, target, Mathf::Clamp01(s.dt * rate));
  } else {
    smoothedTractionStiffness = Toward(smoothedTractionStiffness, 1.0f, Mathf::Clamp01(8.0f * s.dt));
  }
  WriteTractionStiffness();
}

// ---- Angular drag and the drift-angle limiter ----

void VEXA_Stability::AngularDragHelper(const Step& s) {
  if (s.body == nullptr || s.body->isKinematic()) return;
  // At 100 km/h a helper strength of 1 gives 0.1 and so a drag of 1; in the air the same car gets
  // 4.
  float strength = s.speed * angularDragHelperStrength / 1000.0f;
  if (!s.grounded) strength *= 4.0f;
  float a = Mathf::Clamp01(strength) * 10.0f;
  // Scaled so that 1 stands for an input gap of 0.01. A d of 0.55 multiplies the drag by 0.7 and
  // one above 1 by 0.4, which leaves the car freer to rotate.
  const float d = (std::fabs(s.vehicle->steerInput_V) - std::fabs(s.vehicle->steerInput_P)) * 100.0f;
  if (d > 1.0f)
    a *= 0.4f;
  else if (d > 0.05f)
    a *= 1.0f - 0.6f * Mathf::Clamp01((d - 0.1f) / 0.9f);
  s.body->SetAngularDrag(Toward(s.body->angularDrag(), a * currentStabilityFactor, Mathf::Clamp01(2.0f * s.dt)));
}

void VEXA_Stability::DriftAngleLimiter(const Step& s) {
  if (s.body == nullptr || !s.grounded) return;
  const Vector3 v = s.body->velocity();
  const float angle = v.sqrMagnitude() > 0.0f ? Vector3::Angle(v, s.forward) : 0.0f;
  if (angle <= maxDriftAngle) return;
  const float share = Mathf::Clamp01(s.dt * driftAngleCorrectionFactor * groundedFactor * currentStabilityFactor);
  s.body->SetAngularVelocity(s.body->angularVelocity() * (1.0f - share));
}

// ---- Drift assistance ----

void VEXA_Stability::ResetDriftFriction() {
  driftIntensity = smoothedDriftIntensity = 0.0f;
  if (!AxleManager) return;
  ForEachWheel(AxleManager->Axles, [](VEXA_Axle&, VEXA_WheelCollider& wheel, bool) {
    wheel.driftForwardStiffnessMultiplier = 1.0f;
    wheel.driftSidewaysStiffnessMultiplier = 1.0f;
  });
}

void VEXA_Stability::ApplyDriftFriction() {
  if (!AxleManager) return;
  const float rate = driftIntensity > 0.1f ? driftFrictionResponseSpeed : driftFrictionRecoverySpeed;
  const float share = Mathf::Clamp01(rate * platform::Time::fixedDeltaTime());
  const float intensity = Mathf::Clamp01(driftIntensity);
  for (const platform::Ref<VEXA_Axle>& ref : AxleManager->Axles) {
    VEXA_Axle* axle = ref.get();
    if (axle == nullptr) continue;
    VEXA_WheelCollider* left = axle->leftWheelCollider.get();
    VEXA_WheelCollider* right = axle->rightWheelCollider.get();
    const VEXA_WheelCollider* judge = left != nullptr ? left : right;
    if (judge == nullptr) continue;
    float forwardTarget = 1.0f;
    // Front wheels lose only sideways stiffness, at half the intensity, while rear wheels lose
    // both kinds. At intensity 0.5 a front minimum of 0.8 gives 0.95, and a rear minimum of 0.6
    // gives 0.8.
    float sidewaysTarget = 1.0f + (driftFrontSidewaysStiffnessMin - 1.0f) * Mathf::Clamp01(0.5f * driftIntensity);
    if (judge->transform().localPosition().z < 0.0f) {
      forwardTarget = 1.0f + (driftRearForwardStiffnessMin - 1.0f) * intensity;
      sidewaysTarget = 1.0f + (driftRearSidewaysStiffnessMin - 1.0f) * intensity;
    }
    for (VEXA_WheelCollider* wheel : {left, right}) {
      if (wheel == nullptr) continue;
      wheel->driftForwardStiffnessMultiplier = Toward(wheel->driftForwardStiffnessMultiplier, forwardTarget, share);
      wheel->driftSidewaysStiffnessMultiplier = Toward(wheel->driftSidewaysStiffnessMultiplier, sidewaysTarget, share);
    }
  }
}

void VEXA_Stability::DriftAssistance(const Step& s) {
  // During about the first 0.2 s after a landing nothing is touched, so the stiffness multipliers
  // keep their last values.
  if (groundedFactor < 0.1f) return;
  VEXA_Axle* rear = rearAxle.get();
  VEXA_WheelCollider* rearWheels[2] = {rear != nullptr ? rear->leftWheelCollider.get() : nullptr,
                                       rear != nullptr ? rear->rightWheelCollider.get() : nullptr};
  int counting = 0;
  float forwardSlip = 0.0f;
  float sidewaysSlip = 0.0f;
  for (const VEXA_WheelCollider* wheel : rearWheels) {
    if (wheel == nullptr || wheel->SuspensionForceN() <= 10.0f) continue;
    ++counting;
    forwardSlip += wheel->ForwardSlip();
    sidewaysSlip += wheel->SidewaysSlip();
  }
  if (counting == 0 || s.body == nullptr) {
    ResetDriftFriction();
    return;
  }
  const float a = forwardSlip * 0.5f;
  const float sw = sidewaysSlip * 0.5f;
  const float dt = s.dt;
  const float share = Mathf::Clamp01(dt * driftForceSmoothing);

  // The root makes small slides count: a slip of 0.16 already gives 0.6, and about 0.44 reaches 1.
  smoothedDriftIntensity = Toward(smoothedDriftIntensity, Mathf::Clamp01(1.5f * std::sqrt(std::fabs(sw))), share);
  driftIntensity = smoothedDriftIntensity;

  const float t = Mathf::Clamp01((s.speed - driftMinSpeed) / std::max(driftFullForceSpeed - driftMinSpeed, 1.0f));
  Vector3 point = transform().position();
  if (VEXA_AeroDynamics* aero = s.vehicle->AeroDynamics().get()) {
    // A missing marker is made on the main thread (as the aerodynamics does).
    if (const platform::Transform* marker = aero->FoundCOM())
      point = marker->position();
    else
      platform::UnitWork::OnMainThreadFor(*aero, [](VEXA_AeroDynamics& marked) { marked.COM(); });
  }

  const float f = Mathf::Clamp(s.vehicle->steerInput_P, -1.0f, 1.0f);
  const float side = sw >= 0.0f ? 1.0f : -1.0f;
  // Steering against the slide cuts the sideways force to 40 % and scales the yaw from steering by
  // the recovery boost. Slip within 0.1 is too small to have a clear side.
  const bool counterSteer = f != 0.0f && Mathf::Sign(f) != side && std::fabs(sw) > 0.1f;
  const float sideFactor = counterSteer ? 0.4f : 1.0f;
  const float boost = counterSteer ? driftCounterSteerRecoveryBoost : 1.0f;
  const float direction = static_cast<float>(s.vehicle->direction);
  const float throttle = std::fabs(s.vehicle->throttleInput_P);
  platform::Rigidbody& body = *s.body;

  // Yaw, changing the angular velocity directly.
  const float yaw = boost * f * direction + side * driftThrottleYawFactor * driftIntensity * throttle * direction;
  smoothedDriftTorque =
      Toward(smoothedDriftTorque, Vector3::up() * (yaw * driftYawTorqueMultiplier * t * groundedFactor), share);
  body.AddRelativeTorque(smoothedDriftTorque, platform::ForceMode::Acceleration);

  // A limit of 0 or less turns this off. Above the limit, a 0.02 s step takes away 10 % of the
  // excess instead of cutting it, so the rotation does not snap.
  if (driftMaxAngularVelocity > 0.0f) {
    const float cap = driftMaxAngularVelocity * kDeg2Rad;
    Vector3 w = body.angularVelocity();
    if (std::fabs(w.y) > cap) {
      w.y = Toward(w.y, w.y < 0.0f ? -cap : cap, Mathf::Clamp01(5.0f * dt));
      body.SetAngularVelocity(w);
    }
  }

  const float rearShare = counting == 2 ? 1.0f : 0.5f;
  // Without forward slip this is 0, and the sideways force target and the slip part of the push
  // vanish; from a slip of 0.25 on it is 1. The throttle part of the push does not depend on it.
  const float grip = Mathf::Clamp01(4.0f * std::fabs(a));
  const float common = t * direction * groundedFactor * rearShare;
  const float push = std::fabs(sw) * driftForwardForceMultiplier * grip +
                     driftMomentumMaintenanceForce * driftIntensity * throttle;
  smoothedDriftForwardForce = Toward(smoothedDriftForwardForce, s.forward * (push * common), share);
  body.AddForceAtPosition(smoothedDriftForwardForce, point);
  smoothedDriftSidewaysForce = Toward(
      smoothedDriftSidewaysForce, s.right * (driftSidewaysForceMultiplier * sw * grip * sideFactor * common), share);
  body.AddForceAtPosition(smoothedDriftSidewaysForce, point);

  // Reads the driftIntensity set above, so it has to come after that update.
  ApplyDriftFriction();
}

}  // namespace QuorvaneGames
