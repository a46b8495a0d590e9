#pragma once
// VEXA_HoodCamera: the hood-view mount of a vehicle. The player camera takes
// its pose in FPS. The mount may sway on a configurable joint with its own
// rigid body; a joint with nothing to hang from is removed at start.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/drivers/cameras/VEXA_HoodMotionSettings.h"
#include "vexa/platform/runtime/coroutine.h"

namespace QuorvaneGames {

class VEXA_HoodCamera : public VEXA_Component {
  PLATFORM_TYPE(VEXA_HoodCamera, VEXA_Component, "QuorvaneGames.VEXA_HoodCamera", 0)

 public:
  VEXA_HoodCamera() = default;
  VEXA_HoodCamera(const VEXA_HoodCamera&) = default;

  bool overrideHoodMotion = false;      // use hoodMotion below instead of the player camera's settings
  VEXA_HoodMotionSettings hoodMotion;   // this mount's sway settings

  // After one physics step, turns the mount body's interpolation off (it
  // would lag the view behind the hood).
  void FixShake();

 protected:
  void Awake() override;
  void Start() override;

 private:
  // Connects a joint without a body to the vehicle above, or removes it
  // (and the mount's body) when there is none.
  void CheckJoint();
  platform::Coroutine FixShakeDelayed();
};

}  // namespace QuorvaneGames
