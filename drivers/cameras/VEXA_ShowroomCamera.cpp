/*
 * Orbits a menu camera around a target from two angles that dragging and automatic rotation both
 * change. LateUpdate limits the pitch, turns the angles into a pose behind the target and either
 * eases towards it or jumps there.
 */
#include "vexa/drivers/cameras/VEXA_ShowroomCamera.h"

#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {
using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;
}  // namespace

float VEXA_ShowroomCamera::ClampAngle(float angle, float min, float max) {
  // At most one turn is taken off: 370 becomes 10 before the clamp.
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return Mathf::Clamp(angle, min, max);
}

void VEXA_ShowroomCamera::OnDrag(platform::Vector2 delta) {
  // With the default dragSpeed, 10 pixels turn the orbit by 2 degrees.
  orbitX += delta.x * dragSpeed * 0.02f;
  orbitY -= delta.y * dragSpeed * 0.02f;
}

void VEXA_ShowroomCamera::Update() { VEXA_InputManager::Instance(); }

void VEXA_ShowroomCamera::LateUpdate() {
  platform::GameObject* center = target.get();
  if (center == nullptr) {
    platform::Debug::LogWarning("Camera target not found!", this);
    // Disabling the component keeps the warning from repeating every frame.
    SetEnabled(false);
    return;
  }
  const float dt = platform::Time::unscaledDeltaTime();
  if (orbitingNow) orbitX += dt * orbitSpeed;
  orbitY = ClampAngle(orbitY, minY, maxY);
  const Quaternion rotation = Quaternion::Euler(orbitY, orbitX, 0.0f);
  const Vector3 position = rotation * Vector3(0.0f, 0.0f, -distance) + center->transform().position();
  platform::Transform& self = transform();
  if (smooth) {
    // At 60 frames per second each frame closes about a sixth of the remaining gap.
    self.SetRotation(Quaternion::Slerp(self.rotation(), rotation, dt * 10.0f));
    self.SetPosition(Vector3::Lerp(self.position(), position, Mathf::Clamp01(dt * 10.0f)));
  } else {
    self.SetPositionAndRotation(position, rotation);
  }
}

}  // namespace QuorvaneGames
