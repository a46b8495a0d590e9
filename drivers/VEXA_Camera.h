#pragma once
// VEXA_Camera: the player camera. It follows the player vehicle in one of nine
// modes; the scene manager points it at the player vehicle and clears it.

#include "core/VEXA_GenericComponent.h"
#include "core/detail/module_contracts.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_Camera : public VEXA_GenericComponent, public detail::PlayerCameraContract {
  PLATFORM_TYPE(VEXA_Camera, VEXA_GenericComponent, "QuorvaneGames.VEXA_Camera", 5)

 public:
  enum class CameraMode { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5, TRUCKTRAILER = 6, CRASH = 7, REPLAY = 8 };

  // The followed vehicle.
  struct CameraTarget {
    platform::Ref<VEXA_CarController> playerVehicle;
  };

  VEXA_Camera() = default;
  VEXA_Camera(const VEXA_Camera&) = default;

  CameraTarget cameraTarget;               // the followed vehicle
  CameraMode cameraMode = CameraMode::TPS; // current mode

  // Follows the vehicle from now on.
  void SetTarget(VEXA_CarController* player) override;
  // Stops following: the hood sway is reset, the camera root leaves its
  // parent and the target is cleared.
  void RemoveTarget() override;
  // Puts the hood-view sway back to rest.
  void ResetHoodMotion() override;
  // Next view of the cycle.
  void ChangeCamera() override;
  // A shake from outside (exhaust pops, replayed impacts), intensity 0..1.
  void TriggerCollisionShake(float intensity) override;
  VEXA_CarController* TargetVehicle() const override;
};

}  // namespace QuorvaneGames
