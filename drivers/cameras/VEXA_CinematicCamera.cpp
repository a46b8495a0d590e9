/*
 * Keeps a camera rig facing the vehicle that the active player camera follows, while a second
 * component passes its animated field of view to the rig it finds on itself or above. Each update
 * turns the rig first and then places it from the new rotation. Without a manager, camera or
 * vehicle the rig stays as it is.
 */
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {
using platform::Quaternion;
using platform::Vector3;
}  // namespace

void VEXA_CinematicCamera::Awake() {
  if (pivot.get() != nullptr) return;
  platform::GameObject* p = platform::GameObject::Create("Pivot", &transform());
  p->transform().SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
  pivot = platform::Ref<platform::GameObject>(p);
}

void VEXA_CinematicCamera::Update() {
  VEXA_SceneManager* manager = VEXASceneManager();
  VEXA_Camera* camera = manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
  VEXA_CarController* vehicle = camera != nullptr ? camera->TargetVehicle() : nullptr;
  if (vehicle == nullptr) return;
  platform::Transform& self = transform();
  const Vector3 own = self.eulerAngles();
  // Only the yaw follows the vehicle, turned to face it: a vehicle at 30 degrees gives 210. Pitch
  // and roll stay the rig's own.
  const Quaternion facing = Quaternion::Euler(own.x, vehicle->transform().eulerAngles().y + 180.0f, own.z);
  self.SetRotation(Quaternion::Slerp(self.rotation(), facing, 3.0f * platform::Time::deltaTime()));
  // Uses the rotation just blended, so the rig swings round the vehicle on a 10 m radius while its
  // turn catches up.
  targetPosition = vehicle->transform().position() - (self.rotation() * Vector3::forward()) * 10.0f;
  self.SetPosition(targetPosition);
}

void VEXA_FOVForCinematicCamera::Awake() {
  cinematicCamera = platform::Ref<VEXA_CinematicCamera>(GetComponentInParent<VEXA_CinematicCamera>(true));
}

void VEXA_FOVForCinematicCamera::Update() {
  if (VEXA_CinematicCamera* rig = cinematicCamera.get()) rig->targetFOV = FOV;
}

}  // namespace QuorvaneGames
