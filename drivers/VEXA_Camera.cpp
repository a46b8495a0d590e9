/*
 * Keeps track of the followed vehicle: SetTarget stores a reference to it, TargetVehicle reads it
 * back, and RemoveTarget detaches the camera root, keeping its world pose, before clearing the
 * reference.
 */
#include "drivers/VEXA_Camera.h"

#include "core/VEXA_CarController.h"
#include "platform/scene/game_object.h"

namespace QuorvaneGames {

void VEXA_Camera::SetTarget(VEXA_CarController* player) { cameraTarget = CameraTarget{platform::Ref<VEXA_CarController>(player)}; }

void VEXA_Camera::RemoveTarget() {
  ResetHoodMotion();
  transform().SetParent(nullptr, true);
  cameraTarget.playerVehicle.Reset();
}

VEXA_CarController* VEXA_Camera::TargetVehicle() const { return cameraTarget.playerVehicle.get(); }

void VEXA_Camera::ResetHoodMotion() {}

void VEXA_Camera::ChangeCamera() {}

void VEXA_Camera::TriggerCollisionShake(float /*intensity*/) {}

}  // namespace QuorvaneGames
