// The user-flown shots of the replay camera director. Orbit circles the
// focused vehicle at the requested pitch and distance, drifting slowly and
// pulling in in front of obstacles (the vehicle's own colliders never pull
// it in); Free flies through the scene within a sphere around the focused
// vehicle on the replay panel's input, keyboard, mouse and gamepad. Both
// start from the view on screen, so a cut to them does not jump, and both
// run on real time, so they move while the replay is paused.

#include <algorithm>
#include <cmath>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector2;
using platform::Vector3;

namespace {

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Longer than 1: normalised; non-finite components count as 0.
Vector2 Limited(Vector2 v) {
  v = Vector2(FiniteOrZero(v.x), FiniteOrZero(v.y));
  return v.sqrMagnitude() > 1.0f ? v.normalized() : v;
}

Vector3 Limited(Vector3 v) {
  v = Vector3(FiniteOrZero(v.x), FiniteOrZero(v.y), FiniteOrZero(v.z));
  return v.sqrMagnitude() > 1.0f ? v.normalized() : v;
}

float Wrap360(float degrees) {
  float w = std::fmod(degrees, 360.0f);
  if (w < 0.0f) w += 360.0f;
  return w;
}

bool Held(const platform::Keyboard* keys, platform::Key key) { return keys != nullptr && (*keys)[key].isPressed(); }

// The transform the view is seen from: the player camera's rendering camera,
// else the player camera itself.
const platform::Transform& ViewTransform(const VEXA_Camera& camera) {
  const platform::Camera* render = camera.actualCamera.get();
  return render != nullptr ? render->transform() : camera.transform();
}

}  // namespace

// ---- Orbit ----

void VEXA_ReplayCameraDirector::OrbitInput(Vector2 deltaPixels, float zoomDelta) {
  orbitYaw += FiniteOrZero(deltaPixels.x) * ORBIT_DEGREES_PER_PIXEL;
  orbitPitch = std::clamp(orbitPitch - FiniteOrZero(deltaPixels.y) * ORBIT_DEGREES_PER_PIXEL, ORBIT_MIN_PITCH,
                          ORBIT_MAX_PITCH);
  orbitDistance = std::clamp(orbitDistance + FiniteOrZero(zoomDelta), ORBIT_MIN_DISTANCE, ORBIT_MAX_DISTANCE);
}

void VEXA_ReplayCameraDirector::SeedOrbit() {
  const VEXA_CarController* car = FocusCar();
  const VEXA_Camera* camera = Camera();
  if (car == nullptr || camera == nullptr) return;
  const Vector3 offset = ViewTransform(*camera).position() - LookPoint(*car);
  const float d = offset.magnitude();
  if (d < 0.01f) {
    orbitYaw = car->transform().eulerAngles().y;
    orbitPitch = 15.0f;
    orbitDistance = 7.0f;
    return;
  }
  orbitDistance = std::clamp(d, ORBIT_MIN_DISTANCE, ORBIT_MAX_DISTANCE);
  orbitPitch = std::clamp(std::asin(std::clamp(offset.y / d, -1.0f, 1.0f)) * platform::Mathf::Rad2Deg,
                          ORBIT_MIN_PITCH, ORBIT_MAX_PITCH);
  orbitYaw = std::atan2(-offset.x, -offset.z) * platform::Mathf::Rad2Deg;
}

void VEXA_ReplayCameraDirector::UpdateOrbit(platform::Transform& rig, VEXA_CarController* vehicle, float dt) {
  if (vehicle == nullptr) return;
  orbitYaw = Wrap360(orbitYaw + ORBIT_AUTO_DEGREES_PER_SECOND * dt);
  // Euler (pitch, yaw, 0) applied to world back: a positive pitch is above.
  const Vector3 direction = Quaternion::Euler(orbitPitch, orbitYaw, 0.0f) * Vector3::back();
  const Vector3 origin = LookPoint(*vehicle);
  float hit = orbitDistance;
  const float applied = NearestForeignHit(origin, direction, orbitDistance, &vehicle->transform(), hit)
                            ? std::max(hit - ORBIT_PULL_IN, ORBIT_CLOSEST)
                            : orbitDistance;
  orbitAppliedDistance = applied;
  rig.SetPositionAndRotation(origin + direction * applied, Quaternion::LookRotation(-direction, Vector3::up()));
  SetFieldOfView(ORBIT_FOV);
}

bool VEXA_ReplayCameraDirector::NearestForeignHit(Vector3 origin, Vector3 direction, float maxDistance,
                                                  const platform::Transform* subject, float& distance) {
  distance = maxDistance;
  const int count = platform::Physics::RaycastNonAlloc(platform::Ray(origin, direction), hits_, maxDistance,
                                                       OCCLUSION_MASK, platform::QueryTriggerInteraction::Ignore);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const platform::RaycastHit& h = hits_[static_cast<std::size_t>(i)];
    const platform::Collider* collider = h.collider();
    if (collider == nullptr || (subject != nullptr && collider->transform().IsChildOf(*subject))) continue;
    if (h.distance < distance) {
      distance = h.distance;
      found = true;
    }
  }
  return found;
}

// ---- Free camera ----

void VEXA_ReplayCameraDirector::FreeInput(Vector3 move, Vector2 look) {
  freeMoveInput = Limited(move);
  freeLookInput = Limited(look);
}

void VEXA_ReplayCameraDirector::SeedFree() {
  const VEXA_Camera* camera = Camera();
  if (camera == nullptr) return;
  const platform::Transform& view = ViewTransform(*camera);
  const Vector3 euler = view.rotation().eulerAngles();
  freePosition = view.position();
  freeYaw = Wrap360(euler.y);
  const float pitch = Wrap360(euler.x);
  freePitch = std::clamp(pitch > 180.0f ? pitch - 360.0f : pitch, -89.0f, 89.0f);
  const platform::Camera* render = camera->actualCamera.get();
  freeFieldOfView = render != nullptr ? std::clamp(render->fieldOfView(), 30.0f, 70.0f) : 60.0f;
  freeMoveInput = Vector3::zero();
  freeLookInput = Vector2::zero();
}

void VEXA_ReplayCameraDirector::UpdateFree(platform::Transform& rig, float dt) {
  using platform::Key;
  // The keyboard counts only while no text field has keyboard focus.
  const platform::Keyboard* keys = VEXA_InputManager::IsTypingInInputField() ? nullptr : platform::Keyboard::current();
  const platform::Mouse* mouse = platform::Mouse::current();
  const platform::Gamepad* pad = platform::Gamepad::current();

  Vector2 rate = freeLookInput;
  if (pad != nullptr) rate = rate + pad->rightStick().ReadVector2();
  freeYaw += rate.x * FREE_LOOK_DEGREES_PER_SECOND * dt;
  freePitch -= rate.y * FREE_LOOK_DEGREES_PER_SECOND * dt;
  // The mouse delta is this frame's movement: applied once per tick, not by
  // the zero-time placements made when the shot is entered.
  if (dt > 0.0f && mouse != nullptr && mouse->rightButton().isPressed()) {
    const Vector2 delta = mouse->delta().ReadVector2();
    freeYaw += FiniteOrZero(delta.x) * FREE_MOUSE_DEGREES_PER_PIXEL;
    freePitch -= FiniteOrZero(delta.y) * FREE_MOUSE_DEGREES_PER_PIXEL;
  }
  freePitch = std::clamp(freePitch, -89.0f, 89.0f);

  Vector3 move = freeMoveInput;
  if (Held(keys, Key::W)) move = move + Vector3::forward();
  if (Held(keys, Key::S)) move = move - Vector3::forward();
  if (Held(keys, Key::A)) move = move - Vector3::right();
  if (Held(keys, Key::D)) move = move + Vector3::right();
  if (Held(keys, Key::E)) move = move + Vector3::up();
  if (Held(keys, Key::Q)) move = move - Vector3::up();
  if (pad != nullptr) {
    const Vector2 stick = pad->leftStick().ReadVector2();
    move = move + Vector3(stick.x, 0.0f, stick.y);
    if (pad->rightShoulder().isPressed()) move = move + Vector3::up();
    if (pad->leftShoulder().isPressed()) move = move - Vector3::up();
  }
  if (move.sqrMagnitude() > 1.0f) move = move.normalized();
  const bool boost = Held(keys, Key::LeftShift) || Held(keys, Key::RightShift) ||
                     (pad != nullptr && pad->leftStickButton().isPressed());
  const float speed = FREE_SPEED * (boost ? FREE_BOOST : 1.0f);

  const Quaternion rotation = Quaternion::Euler(freePitch, freeYaw, 0.0f);
  freePosition = freePosition + rotation * move * speed * dt;
  if (const VEXA_CarController* car = FocusCar()) {
    const Vector3 centre = car->transform().position();
    const Vector3 away = freePosition - centre;
    const float length = away.magnitude();
    if (length > FREE_MAX_RADIUS) freePosition = length < 1e-5f ? centre : centre + away / length * FREE_MAX_RADIUS;
  }
  rig.SetPositionAndRotation(freePosition, rotation);
  SetFieldOfView(freeFieldOfView);
}

}  // namespace QuorvaneGames
