// The player camera's placement of its root for each mode, run in its late
// pass: the chase views, the hood view, the wheel close-up, the roadside and
// animated-rig views and the overhead view.

#include <cmath>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/drivers/cameras/VEXA_FixedCamera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/perlin.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;
using platform::Perlin;
using platform::Quaternion;
using platform::Time;
using platform::Vector3;

constexpr float kReverseSpeed = -5.0f;  // km/h below which the chase view counts the vehicle as reversing

bool Finite(float a, float b, float c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }
// Occlusion results go through this test, so a zero vector from OcclusionPoint means the placement
// stands; the cut-off is a length of 1e-5.
bool NonZero(Vector3 v) { return v.sqrMagnitude() >= 1e-10f; }

// The vehicle body's velocity in the vehicle's frame (m/s); zero without a body.
Vector3 LocalVelocity(VEXA_CarController& vehicle) {
  platform::Rigidbody* body = vehicle.Rigid().get();
  return body != nullptr ? vehicle.transform().InverseTransformDirection(body->velocity()) : Vector3::zero();
}

// The game has run long enough for an airborne vehicle to count as falling.
bool Airborne(VEXA_CarController& vehicle) { return Time::time() >= 1.0f && !vehicle.IsGrounded(); }

bool AnyDriftWheel(VEXA_CarController& vehicle) {
  for (const auto& ref : vehicle.AllWheelColliders())
    if (const VEXA_WheelCollider* wheel = ref.get())
      if (wheel->driftMode) return true;
  return false;
}

// The hitched trailer while its object is active.
VEXA_TrailerController* ActiveTrailer(VEXA_CarController& vehicle) {
  VEXA_TrailerController* trailer = vehicle.ConnectedTrailer();
  return trailer != nullptr && trailer->gameObject().activeInHierarchy() ? trailer : nullptr;
}

}  // namespace

// Wraps the difference into -180 to 180 degrees before damping, so the angle turns the short way:
// from 350 to 10 the raw -340 becomes 20 and the damper aims at 370. The velocity belongs to the
// caller and must persist between frames, one per axis.
float VEXA_Camera::AngleSmooth(float current, float target, float& velocity, float smoothTime) const {
  float d = (target - current) - std::floor((target - current) / 360.0f) * 360.0f;
  d = Mathf::Clamp(d, 0.0f, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return Mathf::SmoothDamp(current, current + d, velocity, smoothTime, Mathf::Infinity, Time::deltaTime());
}

void VEXA_Camera::LookAroundStep() {
  const float dt = Time::deltaTime();
  if (std::fabs(orbitX - oldOrbitX) > Mathf::Epsilon) {
    const bool chase = cameraMode == CameraMode::TPS || cameraMode == CameraMode::TRUCKTRAILER;
    // Look-around that starts from rest begins at the current heading.
    if (chase && std::fabs(oldOrbitX) < Mathf::Epsilon && std::fabs(orbitX) > Mathf::Epsilon) {
      // The smoothed value is set along with the raw one; otherwise the view would swing round
      // from the old smoothed angle to the heading.
      orbitX = transform().eulerAngles().y;
      orbitX_Smoothed = orbitX;
    }
    oldOrbitX = orbitX;
    orbitResetTimer = 2.0f;
  }
  if (std::fabs(orbitY - oldOrbitY) > Mathf::Epsilon) {
    oldOrbitY = orbitY;
    // A horizontal move sets the full 2 seconds and then falls into the countdown below, so a move
    // on either axis leaves 2 - dt after its frame.
    orbitResetTimer = 2.0f - dt;
  } else if (orbitResetTimer > 0.0f) {
    orbitResetTimer -= dt;
  }
  orbitResetTimer = Mathf::Clamp(orbitResetTimer, 0.0f, 2.0f);
  // Recentring needs both an expired timer and a moving vehicle, so a look-around at standstill is
  // kept. The old values stay as they are here, so the next call sees the jump to zero as a
  // change, records it and restarts the timer.
  if (orbitReset && ActiveVehicle()->absoluteSpeed() >= 10.0f && orbitResetTimer <= 0.0f) {
    orbitX = 0.0f;
    orbitY = 0.0f;
  }
}

// Turns the change in local velocity since the last call into the sway the chase views use. The
// change is cut to a length of 0.1, and everything fades out linearly up to a speed of 200: at 100
// the fade is 0.5, so a capped forward change of 0.1 gives 0.1 * 1.75 * 0.5 = 0.0875. The sideways
// part comes from the velocity itself, not from its change.
void VEXA_Camera::SampleDynamicChase() {
  VEXA_CarController& vehicle = *ActiveVehicle();
  const Vector3 v = LocalVelocity(vehicle);
  Vector3 a = v - lastVelocity;
  lastVelocity = v;
  if (a.sqrMagnitude() > 0.01f) a = a / a.magnitude() * 0.1f;
  const float fade = 1.0f - Mathf::Clamp01(vehicle.absoluteSpeed() / 200.0f);
  acceleration = Vector3(v.x * 0.04f * fade, 0.0f, a.z * 1.75f * fade);
}

void VEXA_Camera::PlaceTPS1() {
  VEXA_CarController& vehicle = *ActiveVehicle();
  if (ActiveTrailer(vehicle) != nullptr && cameraMode != CameraMode::TRUCKTRAILER) {
    ChangeCamera(CameraMode::TRUCKTRAILER);
    return;
  }
  platform::Transform& root = transform();
  // Smoothing resumes from the rotation saved before the final pitch, tilt and shake were added.
  // Starting from the root's displayed rotation would feed those extras back in and let them build
  // up frame after frame.
  root.SetRotation(TPSLastRotation);

  const float speed = vehicle.speed;
  direction = speed < kReverseSpeed ? -1 : 1;
  const bool reversingView = TPSAutoReverse && speed < kReverseSpeed;
  const float yawOffset = lookBackNow || reversingView ? 180.0f : 0.0f;
  // Damping is turned into a smooth time of 1 - damping. Looking back gives 1 and so a time of 0,
  // while falling gives -10 and so 11 seconds, which all but holds the view still.
  float damping = lookBackNow ? 1.0f : TPSRotationDamping;
  if (TPSFreeFall && Airborne(vehicle)) damping = -10.0f;
  const float smoothTime = 1.0f - damping;

  const Vector3 current = root.eulerAngles();
  const Vector3 vehicleAngles = vehicle.transform().eulerAngles();
  const bool lookAround = useOrbitInTPSCameraMode && orbitX != 0.0f;

  float pitch = 0.0f;
  if (TPSLockX)
    pitch = AngleSmooth(current.x, lookBackNow || reversingView ? -vehicleAngles.x : vehicleAngles.x, xVelocity,
                        smoothTime);
  // Vertical look-around replaces the pitch outright, even when the pitch is not locked to the
  // vehicle.
  if (useOrbitInTPSCameraMode && orbitY != 0.0f) pitch = orbitY_Smoothed;

  float yaw = 0.0f;
  if (TPSLockY) {
    yaw = lookAround ? AngleSmooth(current.y, vehicleAngles.y + orbitX_Smoothed, yVelocity, 0.025f)
                     : AngleSmooth(current.y, vehicleAngles.y + yawOffset, yVelocity, smoothTime);
    // The yaw jumps instead of turning on the frames where look-back is held and on the one after
    // its release. Clearing the velocity keeps the damper from carrying old motion into the next
    // frame.
    if (lookBackNow || previousLookBackNow) {
      yaw = vehicleAngles.y + (lookBackNow ? yawOffset : (lookAround ? orbitX_Smoothed : yawOffset));
      yVelocity = 0.0f;
    }
  } else if (lookAround) {
    // With yaw unlocked the orbit angle is a world heading; in the locked case above it is added
    // to the vehicle's yaw.
    yaw = AngleSmooth(current.y, orbitX_Smoothed, yVelocity, 0.025f);
  }

  const float roll = TPSLockZ ? AngleSmooth(current.z, vehicleAngles.z, zVelocity, smoothTime) : 0.0f;
  // A NaN or infinite angle leaves before anything is placed or saved, so TPSLastRotation keeps
  // its last finite value for the next frame.
  if (!Finite(pitch, yaw, roll)) return;

  const Quaternion r = Quaternion::Euler(pitch, yaw, roll);
  const Quaternion targetRotation = GetPlayerRotation();
  // Three frames are mixed here: the distance runs back along the new view rotation, the offset
  // turns with the player, and the height is along world up.
  Vector3 position = GetPlayerPosition() + r * Vector3(0.0f, 0.0f, -(TPSDistance + zoomScroll)) +
                     targetRotation * TPSOffset + Vector3::up() * TPSHeight;
  float addPitch = 0.0f;
  if (TPSDynamic) {
    position -= targetRotation * (acceleration_Smoothed * 2.0f);
    addPitch = -10.0f * acceleration_Smoothed.z;
  }
  root.SetPositionAndRotation(position, r);

  SpeedFOV();

  const float l = Mathf::Clamp(LocalVelocity(vehicle).x, -1.0f, 1.0f);
  TPSTiltAngle = TPSTiltMultiplier * TPSTiltMaximum * (l * std::fabs(l) / 250.0f);

  if (useOcclusion) {
    // The root has to stand at its wished position before this query, and a hit then replaces that
    // position only, leaving the rotation alone.
    occluded = OcclusionPoint();
    if (NonZero(occluded)) root.SetPosition(occluded);
  }
  // Must be saved before the two calls that add pitch, tilt and shake, because the next frame
  // starts from it.
  TPSLastRotation = root.rotation();
  ApplyFinalRotation(addPitch);
  SpeedShake();
}

// Slerps the root towards the vehicle's heading, then lets look-around override single angles. It
// works on the root's current rotation, so callers restore TPSLastRotation first and call
// FinishChase afterwards, which places the camera along the resulting forward axis.
void VEXA_Camera::ChaseRotation(bool blendDrift) {
  VEXA_CarController& vehicle = *ActiveVehicle();
  platform::Transform& root = transform();
  const float sign = TPSAutoReverse && vehicle.speed < kReverseSpeed ? -1.0f : 1.0f;
  Vector3 heading = vehicle.transform().forward() * sign;
  if (blendDrift && AnyDriftWheel(vehicle)) {
    Vector3 flat = LocalVelocity(vehicle);
    flat.y = 0.0f;
    // While a wheel drifts, the view leans towards the direction of travel. The velocity is in m/s
    // against a heading of length 1, so it soon dominates: at a speed of 50 half of the flat
    // velocity is added.
    heading += vehicle.transform().TransformDirection(flat) * Mathf::Clamp01(vehicle.absoluteSpeed() / 100.0f);
  }
  const Vector3 look = lookBackNow ? -heading : heading;
  // A near-zero direction has no rotation to look along, so the current angles are kept.
  Vector3 e = NonZero(look) ? Quaternion::LookRotation(look, Vector3::up()).eulerAngles() : root.eulerAngles();
  const Vector3 current = root.eulerAngles();
  // An unlocked axis holds its present angle here, unlike in PlaceTPS1, where it goes to zero.
  if (!TPSLockX) e.x = current.x;
  if (!TPSLockY) e.y = current.y;
  e.z = TPSLockZ ? vehicle.transform().eulerAngles().z : 0.0f;

  const bool airborne = TPSFreeFall && Airborne(vehicle);
  // In free fall the rate is 0 and the view stops turning, unless this frame was force-frozen.
  // Otherwise the blend is 5 * damping * dt: damping 1 with a 0.02 s step covers 0.1 of the
  // remaining turn. Entering, holding and leaving look-back use 1, an immediate cut.
  const float rate = airborne && !forcedFrozenThisFrame ? 0.0f : TPSRotationDamping * 0.5f;
  const float t = lookBackNow || previousLookBackNow ? 1.0f : rate * 10.0f * CameraSmoothDelta();
  root.SetRotation(Quaternion::Slerp(root.rotation(), Quaternion::Euler(e), t));

  Vector3 angles = root.eulerAngles();
  if (useOrbitInTPSCameraMode) {
    if (orbitY != 0.0f) angles.x = orbitY_Smoothed;
    if (!lookBackNow && orbitX != 0.0f) angles.y = orbitX_Smoothed;
    // Roll is dropped during look-around so that the horizon stays level.
    if (Mathf::Max(std::fabs(orbitX), std::fabs(orbitY)) > Mathf::Epsilon) angles.z = 0.0f;
  }
  if (std::fabs(orbitX) > Mathf::Epsilon || std::fabs(orbitY) > Mathf::Epsilon) root.SetRotation(Quaternion::Euler(angles));

  // The offset eases to zero in the air and back to TPSOffset on the ground, twice as fast on the
  // way out. Clamping the step to 1 stops a long frame from overshooting the goal.
  const Vector3 goal = airborne ? Vector3::zero() : TPSOffset;
  const float offsetRate = airborne ? 10.0f : 5.0f;
  _TPSOffset += (goal - _TPSOffset) * Mathf::Clamp01(offsetRate * CameraSmoothDelta());
}

void VEXA_Camera::PlaceTPS2() {
  VEXA_CarController& vehicle = *ActiveVehicle();
  if (ActiveTrailer(vehicle) != nullptr && cameraMode != CameraMode::TRUCKTRAILER) {
    ChangeCamera(CameraMode::TRUCKTRAILER);
    return;
  }
  // As in PlaceTPS1, the smoothing starts from the rotation without last frame's tilt and shake.
  transform().SetRotation(TPSLastRotation);
  ChaseRotation(true);
  FinishChase(GetPlayerPosition());
}

// Frames the midpoint between the vehicle and the trailer's centre, and turns without the drift
// blend. When the trailer is gone the mode goes back to TPS and nothing is placed in this call.
void VEXA_Camera::PlaceTruckTrailer() {
  VEXA_CarController& vehicle = *ActiveVehicle();
  VEXA_TrailerController* trailer = vehicle.ConnectedTrailer();
  if (trailer == nullptr) {
    SetTarget(&vehicle);
    ChangeCamera(CameraMode::TPS);
    return;
  }
  transform().SetRotation(TPSLastRotation);
  ChaseRotation(false);
  FinishChase((vehicle.transform().position() + trailer->CenterPosition()) * 0.5f);
}

// Shared tail of PlaceTPS2 and PlaceTruckTrailer. The order matters: place, resolve occlusion,
// save the rotation, and only then add the tilt and shake that must not reach the saved value.
void VEXA_Camera::FinishChase(Vector3 focus) {
  VEXA_CarController& vehicle = *ActiveVehicle();
  platform::Transform& root = transform();
  const Quaternion targetRotation = GetPlayerRotation();
  Vector3 position =
      focus + targetRotation * _TPSOffset - root.forward() * (TPSDistance + zoomScroll) + Vector3::up() * TPSHeight;
  float addPitch = 0.0f;
  if (TPSDynamic) {
    position -= targetRotation * (acceleration_Smoothed * 2.0f);
    addPitch = -6.0f * acceleration_Smoothed.z;
  }
  root.SetPosition(position);

  if (useOcclusion) {
    occluded = OcclusionPoint();
    if (NonZero(occluded)) root.SetPosition(occluded);
  }
  TPSLastRotation = root.rotation();
  // Sideways speed counts up to 10 m/s: 5 m/s gives 0.2 of the maximum tilt times the multiplier,
  // and the limit gives 0.4.
  TPSTiltAngle = Mathf::Clamp(LocalVelocity(vehicle).x, -10.0f, 10.0f) * 0.04f * TPSTiltMaximum * TPSTiltMultiplier;
  ApplyFinalRotation(addPitch);
  SpeedShake();
  SpeedFOV();
}

// Multiplies on the right, so the angles act about the view's own axes. TPSTiltAngle must be set
// before the call, and each call adds to the rotation it finds.
void VEXA_Camera::ApplyFinalRotation(float addTPSPitch) {
  transform().SetRotation(transform().rotation() *
                          Quaternion::Euler(TPSPitch + addTPSPitch, 0.0f, TPSYaw + TPSTiltAngle));
}

// The strength k grows to 0.1 at a speed of 260. With noise between 0 and 1 that moves the root by
// at most 0.05 along each axis and rolls it by at most 0.2 degrees. The two shifts read different
// lines of the noise, so they do not move in step.
void VEXA_Camera::SpeedShake() {
  if (!TPSShake) return;
  platform::Transform& root = transform();
  const float k = Mathf::Clamp01(ActiveVehicle()->absoluteSpeed() / 260.0f) * 0.1f;
  const float t = Time::time();
  root.SetPosition(root.position() + root.right() * (k * (Perlin::Noise2D(3.0f * t, 0.0f) - 0.5f)) +
                   root.up() * (k * (Perlin::Noise2D(0.0f, 3.0f * t) - 0.5f)));
  root.SetRotation(root.rotation() *
                   Quaternion::Euler(0.0f, 0.0f, 2.0f * k * (2.0f * Perlin::Noise2D(3.0f * t, 3.0f * t) - 1.0f)));
}

// Sets only the target value, linear up to a speed of 260 and flat beyond: with limits of 40 and
// 60, a speed of 130 gives 50.
void VEXA_Camera::SpeedFOV() {
  targetFieldOfView = TPSMinimumFOV + (TPSMaximumFOV - TPSMinimumFOV) *
                                          Mathf::Min(std::fabs(ActiveVehicle()->absoluteSpeed()) / 260.0f, 1.0f);
}

void VEXA_Camera::PlaceFPS() {
  // Runs before the hood's transform is read, and also when there is no hood camera; ApplyHoodPose
  // comes last, once the root has been placed.
  RemoveHoodPose();
  VEXA_HoodCamera* hood = cameraTarget.HoodCamera();
  if (hood == nullptr) {
    FallBackToTPS();
    return;
  }
  platform::Transform& root = transform();
  const Quaternion look =
      useOrbitInHoodCameraMode ? Quaternion::Euler(orbitY_Smoothed, orbitX_Smoothed, 0.0f) : Quaternion::identity();
  // Look-around is multiplied on the right, so it turns relative to the hood mount and not to the
  // world.
  root.SetPositionAndRotation(hood->transform().position(), hood->transform().rotation() * look);
  if (const VEXA_HoodMotionSettings* settings = HoodSettingsThatApply()) ApplyHoodPose(settings);
}

void VEXA_Camera::PlaceWheel() {
  VEXA_WheelCamera* wheel = cameraTarget.WheelCamera();
  if (wheel == nullptr) {
    FallBackToTPS();
    return;
  }
  transform().SetPositionAndRotation(wheel->transform().position(), wheel->transform().rotation());
  if (useOcclusion) {
    occluded = OcclusionPoint();
    // A blocked wheel view is given up for the chase view, since moving the camera would lose the
    // close-up.
    if (NonZero(occluded)) ChangeCamera(CameraMode::TPS);
  }
}

void VEXA_Camera::PlaceFixed() {
  VEXA_FixedCamera* fixed = FixedCamera();
  if (fixed == nullptr) {
    FallBackToTPS();
    return;
  }
  // Detaches the fixed camera but keeps its world pose, so no parent can carry it along. The root
  // is not moved here; an occlusion hit shifts the fixed camera itself.
  if (fixed->transform().parent() != nullptr) fixed->transform().SetParent(nullptr, true);
  if (useOcclusion) {
    occluded = OcclusionPoint();
    if (NonZero(occluded)) fixed->transform().SetPosition(occluded);
  }
}

void VEXA_Camera::PlaceCinematic() {
  VEXA_CinematicCamera* cinematic = CinematicCamera();
  if (cinematic == nullptr) {
    FallBackToTPS();
    return;
  }
  if (cinematic->transform().parent() != nullptr) cinematic->transform().SetParent(nullptr, true);
  // The rig's field of view is taken over each frame, so an animated value reaches the player
  // camera through this target.
  targetFieldOfView = cinematic->targetFOV;
  if (useOcclusion) {
    occluded = OcclusionPoint();
    if (NonZero(occluded)) ChangeCamera(CameraMode::TPS);
  }
}

void VEXA_Camera::PlaceTop() {
  VEXA_CarController& vehicle = *ActiveVehicle();
  platform::Camera* camera = actualCamera.get();
  camera->SetOrthographic(useOrthoForTopCamera);

  const float s = Mathf::Clamp01(vehicle.absoluteSpeed() / 100.0f);
  topCameraDistanceOffset = maximumZDistanceOffset * s;
  // In this mode the target doubles as the orthographic size, which the lines below ease towards:
  // limits of 10 and 20 at a speed of 50 aim for 15.
  targetFieldOfView = minimumOrtSize + (maximumOrtSize - minimumOrtSize) * s;

  const float dt = CameraSmoothDelta();
  const float size = camera->orthographicSize();
  camera->SetOrthographicSize(size + (targetFieldOfView - size) * Mathf::Clamp01(3.0f * dt));

  platform::Transform& root = transform();
  // The aim point moves ahead of the player as speed rises, showing more of the road in front.
  targetPosition = GetPlayerPosition() + GetPlayerRotation() * Vector3::forward() * topCameraDistanceOffset;
  root.SetPosition(root.position() + (targetPosition - root.position()) * Mathf::Clamp01(15.0f * dt));
  root.SetRotation(Quaternion::Slerp(root.rotation(), Quaternion::Euler(topCameraAngle), 15.0f * dt));
  // The root sits at the aim point itself; the viewing distance comes from pushing the pivot back
  // along the root's own z axis.
  pivotBaseLocalPosition = Vector3(0.0f, 0.0f, -topCameraDistance);
}

}  // namespace QuorvaneGames
