#pragma once
// VEXA_Axle: one axle line with its left and right wheel; turns the driver's
// requests into per-wheel motor, steering, brake and handbrake requests.

#include "core/VEXA_Component.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_WheelCollider;

class VEXA_Axle : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Axle, VEXA_Component, "QuorvaneGames.VEXA_Axle", -2)

 public:
  VEXA_Axle() = default;
  VEXA_Axle(const VEXA_Axle&) = default;

  platform::Ref<VEXA_WheelCollider> leftWheelCollider;   // the left wheel
  platform::Ref<VEXA_WheelCollider> rightWheelCollider;  // the right wheel
  bool isPower = false;      // a differential drives this axle
  bool isSteer = false;      // the wheels steer
  bool isBrake = false;      // the brake acts on the wheels
  bool isHandbrake = false;  // the handbrake acts on the wheels

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
