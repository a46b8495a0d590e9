#pragma once
// VEXA_WheelCamera: the wheel close-up mount of a vehicle. The player camera
// takes its pose in WHEEL.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/runtime/coroutine.h"

namespace QuorvaneGames {

class VEXA_WheelCamera : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelCamera, VEXA_Component, "QuorvaneGames.VEXA_WheelCamera", 0)

 public:
  VEXA_WheelCamera() = default;
  VEXA_WheelCamera(const VEXA_WheelCamera&) = default;

  // With a rigid body on the mount: after one physics step its interpolation
  // goes off, after one more it comes back on (settles the body's pose).
  void FixShake();

 private:
  platform::Coroutine FixShakeDelayed();
};

}  // namespace QuorvaneGames
