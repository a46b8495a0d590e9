// The player camera's effects: the collision spring with its rumble and
// zoom kick, the occlusion query, the automatic framing routine and the
// interior muffle.

#include <array>
#include <cmath>
#include <span>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/audio/audio_filters.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/perlin.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;
using platform::Quaternion;
using platform::Time;
using platform::Vector3;

// An impulse of exactly 500 still counts and gives a strength of 500 / 20000 = 0.025.
constexpr float kMinImpulse = 500.0f;        // N·s below which an impact moves nothing
constexpr float kFullImpulse = 20000.0f;     // N·s of full strength
constexpr float kImpactCooldown = 0.4f;      // s between two impacts that count
// The same value sizes the probe and pushes the result off the surface, so a camera put at the
// returned point keeps one probe radius of clearance.
constexpr float kOcclusionRadius = 0.2f;     // m, radius of the view probe and gap kept in front of a blocker
constexpr float kOpenCutoff = 22000.0f;      // Hz, the muffle filter open
// The fade closes only a fraction of the gap per frame and may never land on 22000 exactly, so
// this lower mark ends it.
constexpr float kOffCutoff = 21500.0f;       // Hz at which an opening filter switches off

// Stiffness, damping, twist and offset scales of the collision spring per mode.
struct SpringScale {
  float stiffness, damping, twist, offset;
};
// Indexed by the numeric value of CameraMode, so the rows must keep the order of the enumeration
// and a new mode needs its own row. With the default spring, FPS gets a stiffness of 1.4 * 60 = 84
// and a damping of 1.2 * 15 = 18.
constexpr std::array<SpringScale, 9> kSpringScales{{
    {1.0f, 1.0f, 1.0f, 1.0f},    // TPS
    {1.4f, 1.2f, 1.8f, 0.15f},   // FPS
    {2.5f, 1.5f, 0.4f, 0.05f},   // WHEEL
    {1.0f, 1.0f, 0.2f, 0.1f},    // FIXED
    {1.0f, 1.0f, 0.2f, 0.1f},    // CINEMATIC
    {1.0f, 1.0f, 0.2f, 0.1f},    // TOP
    {1.0f, 1.0f, 1.0f, 1.0f},    // TRUCKTRAILER
    {1.0f, 1.0f, 1.0f, 1.0f},    // CRASH
    {1.0f, 1.0f, 0.0f, 0.0f},    // REPLAY
}};

// Perlin noise mapped to [-1, 1].
float Q(float x, float y) { return 2.0f * platform::Perlin::Noise2D(x, y) - 1.0f; }

// Half of the spring for one axis.
void StepAxis(float& position, float& velocity, float stiffness, float damping, float dt) {
  // Solves for the velocity at the end of the step, so the divisor is at least 1 for non-negative
  // stiffness and damping, and a long step cannot blow the spring up. With stiffness 60, damping
  // 15, dt 0.1, position 1 and velocity 0, it gives -6 / 3.1 = -1.94, and the position falls to
  // about 0.81.
  velocity = (velocity - stiffness * dt * position) / (1.0f + damping * dt + stiffness * dt * dt);
  position += velocity * dt;
}

// Finishes at once. It gives callers of AutoFocus a valid routine to start even when there is
// nothing to frame.
platform::Coroutine Nothing() { co_return; }

}  // namespace

// --- Collision spring -----------------------------------------------------

void VEXA_Camera::OnCollision(VEXA_CarController* vehicle, const platform::Collision& collision) {
  ApplyImpact(vehicle, collision.impulse());
}

void VEXA_Camera::ApplyImpact(VEXA_CarController* vehicle, Vector3 impulse) {
  if (TargetVehicle() == nullptr || vehicle != TargetVehicle() || !enableCollisionEffects) return;
  // The cool-down runs down in ApplyCollisionOffset, so a scrape that reports many impacts in a
  // row kicks the spring once per 0.4 s at most.
  if (cameraMode == CameraMode::FIXED || cameraMode == CameraMode::CINEMATIC || collisionCooldown > 0.0f) return;
  const float m = impulse.magnitude();
  // This also keeps the division by m below away from zero.
  if (m < kMinImpulse) return;
  collisionCooldown = kImpactCooldown;
  const float s = Mathf::Clamp01(m / kFullImpulse);
  // The pivot is offset in the root's local axes, so the world impulse is turned into them before
  // it reaches the spring.
  const Vector3 d = transform().InverseTransformDirection(impulse / m);
  // The kick goes into the velocity, not the position, so the view swings out smoothly. An impulse
  // of 10000 has strength 0.5 and adds 10 m/s at multiplier 1.
  collisionPosVelocity += d * (s * collisionTranslationMultiplier * 20.0f);
  // Pitch comes from the fore-aft part of the hit, yaw and roll from the sideways part; a purely
  // vertical hit twists nothing.
  collisionRotVelocity += Vector3(200.0f * s * d.z, 96.0f * s * d.x, -240.0f * s * d.x) * collisionRotationMultiplier;
  // Hits add up but stop at 1; a single impulse of about 13,300 already fills the rumble.
  collisionRumbleDecay = Mathf::Clamp01(collisionRumbleDecay + 1.5f * s);
}

// Unlike ApplyImpact, this checks neither mode nor cool-down and starts no cool-down, so quick
// repeated calls add up while effects are on.
void VEXA_Camera::TriggerCollisionShake(float intensity) {
  if (pivot.get() == nullptr) return;
  if (enableCollisionEffects) {
    collisionPosVelocity += Vector3(0.0f, 0.3f * intensity, -1.5f * intensity);
    collisionRotVelocity.x += 15.0f * intensity;
    collisionRotVelocity.y += platform::Random::Range(-8.0f * intensity, 8.0f * intensity);
    collisionRumbleDecay = Mathf::Clamp01(collisionRumbleDecay + 0.2f * intensity);
    collisionFOVKickDecay = Mathf::Clamp01(collisionFOVKickDecay + 0.15f * intensity);
  } else {
    // With effects off no spring runs, so the displaced pose is set directly and
    // ApplyCollisionOffset fades it out. A second call replaces the first instead of adding to it.
    collisionPos = Vector3(0.0f, 0.1f * intensity, -0.5f * intensity);
    collisionRot = Quaternion::Euler(5.0f * intensity, platform::Random::Range(-2.0f * intensity, 2.0f * intensity), 0.0f);
  }
}

void VEXA_Camera::StepCollisionSpring(Vector3& position, Vector3& velocity, float stiffness, float damping, float dt) {
  StepAxis(position.x, velocity.x, stiffness, damping, dt);
  StepAxis(position.y, velocity.y, stiffness, damping, dt);
  StepAxis(position.z, velocity.z, stiffness, damping, dt);
}

void VEXA_Camera::ApplyCollisionOffset(float decaySpeed) {
  platform::GameObject* p = pivot.get();
  if (p == nullptr) return;
  platform::Transform& pivotTransform = p->transform();
  const float dt = Time::deltaTime();
  // At time scale 0 the pivot keeps its pose and no timer runs; the negated test also rejects a
  // NaN.
  if (!(dt > 0.0f)) return;

  if (!enableCollisionEffects) {
    // Two stages: the stored offset decays to zero while the pivot eases toward it, so a pose set
    // in one frame does not show as a jump.
    collisionPos = Vector3::Lerp(collisionPos, Vector3::zero(), Mathf::Clamp01(dt * decaySpeed));
    collisionRot = Quaternion::Lerp(collisionRot, Quaternion::identity(), dt * decaySpeed);
    pivotTransform.SetLocalPosition(
        Vector3::Lerp(pivotTransform.localPosition(), pivotBaseLocalPosition + collisionPos, Mathf::Clamp01(10.0f * dt)));
    pivotTransform.SetLocalRotation(Quaternion::Lerp(pivotTransform.localRotation(), collisionRot, 10.0f * dt));
    return;
  }

  // A long frame advances the spring by 0.1 s at most. The timers below use the same step, so they
  // too run slower than the clock on such frames.
  const float h = Mathf::Min(dt, 0.1f);
  const SpringScale& scale = kSpringScales[static_cast<std::size_t>(cameraMode)];
  const float stiffness = scale.stiffness * collisionSpringStiffness;
  const float damping = scale.damping * collisionSpringDamping;
  // The spring state is shared by all modes; offset and twist scales apply only to the output
  // below, so a mode change does not reset a swing in progress.
  StepCollisionSpring(collisionPos, collisionPosVelocity, stiffness, damping, h);
  StepCollisionSpring(collisionRotEuler, collisionRotVelocity, stiffness, damping, h);

  // A full rumble dies out in 0.25 s, a full zoom kick in about 0.29 s.
  collisionRumbleDecay = Mathf::Max(collisionRumbleDecay - 4.0f * h, 0.0f);
  collisionFOVKickDecay = Mathf::Max(collisionFOVKickDecay - 3.5f * h, 0.0f);
  collisionCooldown = Mathf::Max(collisionCooldown - h, 0.0f);

  Vector3 offset = collisionPos * (scale.offset * collisionTranslationMultiplier);
  Vector3 twist = collisionRotEuler * (scale.twist * collisionRotationMultiplier);
  // The rumble is added to the output only and never fed back into the spring, so it cannot build
  // up. A fast layer of 1.5 cm and a slower one of 3 cm overlap; the added constants make the axes
  // read different parts of the noise.
  if (collisionRumbleDecay > 0.0f) {
    const float t = Time::time();
    const float a = 35.0f * t;
    const float b = 15.0f * t;
    offset += Vector3(Q(a, 0.0f) * 0.015f + Q(b + 5.0f, 0.0f) * 0.03f,
                      Q(0.0f, a) * 0.015f + Q(0.0f, b + 15.0f) * 0.03f,
                      Q(a, a) * 0.015f + Q(b + 25.0f, b + 25.0f) * 0.03f) *
              (scale.offset * collisionRumbleDecay * collisionRumbleIntensity);
    twist += Vector3(Q(a + 50.0f, 0.0f), Q(0.0f, a + 60.0f), Q(a + 70.0f, a + 80.0f)) *
             (scale.twist * collisionRumbleDecay * 1.5f * collisionRumbleIntensity);
  }
  // Written from the rest position each time, not added to the current pose, so errors cannot pile
  // up.
  pivotTransform.SetLocalPositionAndRotation(pivotBaseLocalPosition + offset, Quaternion::Euler(twist));
}

// --- Occlusion ------------------------------------------------------------

Vector3 VEXA_Camera::OcclusionPoint() {
  // The probe runs from the vehicle toward the camera, so the smallest hit distance belongs to the
  // blocker nearest the vehicle.
  const Vector3 from = GetPlayerPosition();
  const Vector3 v = transform().position() - from;
  const float length = v.magnitude();
  if (length < 0.01f) return Vector3::zero();
  const Vector3 dir = v / length;

  // The layer numbers are looked up once; the lookup repeats on later calls while the vehicle
  // layer is still negative.
  if (cachedVEXALayer < 0) {
    if (const VEXA_Settings* settings = VEXA_Settings::Instance()) {
      cachedVEXALayer = platform::LayerMask::NameToLayer(settings->VEXALayer);
      cachedVEXAPropLayer = platform::LayerMask::NameToLayer(settings->VEXAPropLayer);
      cachedVEXADetachableLayer = platform::LayerMask::NameToLayer(settings->VEXADetachablePartLayer);
    }
  }
  std::int32_t mask = occlusionLayerMask.value;
  // Clears one bit per known layer, so layer 8 removes 0x100. The range test keeps an unresolved
  // -1 out of the shift.
  for (int layer : {cachedVEXALayer, cachedVEXAPropLayer, cachedVEXADetachableLayer})
    if (layer >= 0 && layer < platform::LayerMask::kLayerCount) mask &= ~(std::int32_t{1} << layer);

  const int count = platform::Physics::SphereCastNonAlloc(from, kOcclusionRadius, dir, std::span(occlusionHits),
                                                          length, mask);
  VEXA_CarController* vehicle = TargetVehicle();
  const platform::RaycastHit* best = nullptr;
  // The loop picks the nearest usable hit itself and does not rely on the order of the buffer,
  // which holds 16 hits.
  for (int i = 0; i < count; ++i) {
    const platform::RaycastHit& hit = occlusionHits[static_cast<std::size_t>(i)];
    const platform::Collider* collider = hit.collider();
    if (collider == nullptr || collider->isTrigger()) continue;
    // Skips the vehicle's own colliders, even those on layers that are still in the mask.
    if (vehicle != nullptr && collider->transform().IsChildOf(vehicle->transform())) continue;
    if (!(hit.distance > 0.0f)) continue;
    if (best == nullptr || hit.distance < best->distance) best = &hit;
  }
  // Moves the point 0.2 m out along the surface normal. A zero vector is the signal for a clear
  // view.
  return best != nullptr ? best->point + best->normal * kOcclusionRadius : Vector3::zero();
}

// --- Automatic framing ----------------------------------------------------

platform::Coroutine VEXA_Camera::AutoFocus(float duration) {
  VEXA_CarController* vehicle = TargetVehicle();
  if (vehicle == nullptr) return Nothing();
  return AutoFocus(vehicle->transform(), duration);
}

namespace {
// The wheel models of the vehicle on `target`, if any, where a drawn frame
// puts them: the framing measures the vehicle's renderers.
void PlaceWheelModelsOf(platform::Transform& target) {
  // This must run before the bounds are measured, or wheels at an outdated place would change the
  // size.
  if (auto* car = target.GetComponent<VEXA_CarController>()) VEXA_VehicleView::PlaceWheelModels(car->AllWheelColliders());
}
}  // namespace

platform::Coroutine VEXA_Camera::AutoFocus(platform::Transform& target, float duration) {
  PlaceWheelModelsOf(target);
  const float extent = VEXA_GetBounds::MaxBoundsExtent(target);
  // A body that draws nothing has no size to frame: the chase keeps its distance.
  if (!(extent > 0.0f)) return Nothing();
  const platform::Bounds bounds = VEXA_GetBounds::GetBounds(target);
  const Vector3 follow = calculateCenterPosition ? bounds.center() : target.position();
  // The height is 0.66 of the extent, but at least 0.75 m above the top of the bounds. For an
  // extent of 2.5 with the top 0.8 m above the follow point, 1.65 beats 1.55.
  const float height = Mathf::Max(extent * 0.6f * 1.1f, (bounds.max().y - follow.y) + 0.75f);
  return AutoFocusInternal(extent * 2.65f, height, duration, bounds, follow, target.rotation());
}

platform::Coroutine VEXA_Camera::AutoFocus(platform::Transform& vehicle, platform::Transform& trailer, float duration) {
  PlaceWheelModelsOf(vehicle);
  const float extent = VEXA_GetBounds::MaxBoundsExtent(vehicle) + VEXA_GetBounds::MaxBoundsExtent(trailer);
  // The extents are summed, so one drawn body is enough to go on.
  if (!(extent > 0.0f)) return Nothing();
  platform::Bounds bounds = VEXA_GetBounds::GetBounds(vehicle);
  const platform::Bounds trailerBounds = VEXA_GetBounds::GetBounds(trailer);
  bounds.Encapsulate(trailerBounds);
  // Aims halfway between the vehicle's origin and the middle of the trailer, while the heading
  // comes from the vehicle alone.
  const Vector3 follow = (vehicle.position() + trailerBounds.center()) * 0.5f;
  const float height = Mathf::Max(extent * 0.6f * 1.1f, (bounds.max().y - follow.y) + 0.75f);
  return AutoFocusInternal(extent * 2.65f, height, duration, bounds, follow, vehicle.rotation());
}

void VEXA_Camera::StartAutoFocus(platform::Coroutine routine) {
  if (*autoFocusRoutine) StopCoroutine(*autoFocusRoutine);
  // Cleared before the active check, so no handle to a stopped routine stays behind when the
  // object is inactive and the new routine is dropped.
  autoFocusRoutine.get() = {};
  if (!gameObject().activeInHierarchy()) return;
  autoFocusRoutine.get() = StartCoroutine(std::move(routine));
}

// The bounds and pose arrive by value, so the routine holds no reference to the vehicle across
// frames and plans for the pose it was given.
platform::Coroutine VEXA_Camera::AutoFocusInternal(float targetDistance, float targetHeight, float duration,
                                                   platform::Bounds targetBounds, Vector3 followPosition,
                                                   Quaternion followRotation) {
  targetDistance *= 1.05f;
  const Vector3 planned = followPosition + followRotation * TPSOffset -
                          (followRotation * Vector3::forward()) * targetDistance + Vector3::up() * targetHeight;
  const Quaternion inverse = Quaternion::Inverse(followRotation);
  const Vector3 c = targetBounds.center();
  const Vector3 e = targetBounds.extents();
  float largest = -90.0f;
  // The three bits of the index choose the sign on each axis. The loop finds the corner that lies
  // furthest below the horizon as seen from the planned camera; flooring the depth at 0.01 makes a
  // corner beside or behind the camera count as almost straight down.
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3 point(c.x + ((corner & 1) != 0 ? e.x : -e.x), c.y + ((corner & 2) != 0 ? e.y : -e.y),
                        c.z + ((corner & 4) != 0 ? e.z : -e.z));
    const Vector3 local = inverse * (point - planned);
    largest = Mathf::Max(largest, std::atan2(-local.y, Mathf::Max(local.z, 0.01f)) * Mathf::Rad2Deg);
  }
  const float half = TPSMinimumFOV * 0.5f;
  // The largest tilt that keeps the horizon no more than halfway up from the centre of the
  // picture: about 10.3 degrees for a 40 degree field of view.
  const float limit = std::atan(std::tan(half * Mathf::Deg2Rad) * 0.5f) * Mathf::Rad2Deg;
  // Tilts until the lowest corner sits 2 degrees inside the lower edge at the narrowest view. A
  // corner 26 degrees down with a half angle of 20 gives 26 - 20 + 2 = 8.
  const float targetPitch = Mathf::Clamp(largest - half + 2.0f, 0.0f, limit);
  const float startDistance = TPSDistance;
  const float startHeight = TPSHeight;
  const float startPitch = TPSPitch;
  float elapsed = 0.0f;

  for (;;) {
    // Tested before the division, so a duration of zero or less sets the final values at once. It
    // also ends each run on the exact targets.
    if (elapsed >= duration) {
      TPSDistance = targetDistance;
      TPSHeight = targetHeight;
      TPSPitch = targetPitch;
      co_return;
    }
    elapsed += Time::deltaTime();
    const float u = Mathf::Clamp01(elapsed / duration);
    // Eases in and out: a quarter of the time gives 0.156 of the way, half the time gives 0.5.
    const float w = u * u * (3.0f - 2.0f * u);
    TPSDistance = startDistance + (targetDistance - startDistance) * w;
    TPSHeight = startHeight + (targetHeight - startHeight) * w;
    TPSPitch = startPitch + (targetPitch - startPitch) * w;
    co_await platform::NextFrame{};
  }
}

// --- Interior muffle ------------------------------------------------------

void VEXA_Camera::MuffleStep() {
  platform::AudioLowPassFilter* filter = interiorLowPassFilter.get();
  if (!useInteriorAudioMuffle) {
    // Turning the feature off opens the filter at once, without a fade.
    if (filter != nullptr && filter->enabled()) {
      filter->SetCutoffFrequency(kOpenCutoff);
      filter->SetEnabled(false);
    }
    return;
  }
  platform::Camera* camera = actualCamera.get();
  if (camera == nullptr) return;
  if (filter == nullptr) {
    filter = camera->GetComponent<platform::AudioLowPassFilter>();
    if (filter == nullptr) filter = camera->gameObject().AddComponent<platform::AudioLowPassFilter>();
    if (filter == nullptr) return;
    interiorLowPassFilter = platform::Ref<platform::AudioLowPassFilter>(filter);
    // A newly found or added filter starts open, so the first muffled view fades down from clear
    // sound.
    filter->SetCutoffFrequency(kOpenCutoff);
  }
  const bool muffled = (cameraMode == CameraMode::WHEEL && muffleInWheelCamera) ||
                       (cameraMode == CameraMode::FPS && muffleInFPSCamera);
  filter->SetEnabled(true);
  const float goal = muffled ? interiorLowPassCutoff : kOpenCutoff;
  const float cutoff = filter->cutoffFrequency();
  // At 0.02 s per frame and a rate of 8, each frame closes 16% of the gap: 22000 drops to 18832 on
  // the way to 2200. The clamp stops a long frame from overshooting.
  filter->SetCutoffFrequency(cutoff + (goal - cutoff) * Mathf::Clamp01(Time::deltaTime() * muffleSmoothness));
  if (!muffled && filter->cutoffFrequency() >= kOffCutoff) {
    filter->SetCutoffFrequency(kOpenCutoff);
    filter->SetEnabled(false);
  }
}

}  // namespace QuorvaneGames
