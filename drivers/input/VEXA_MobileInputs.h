#pragma once
// VEXA_MobileInputs: the per-frame aggregate of the on-screen touch controls
// (throttle, steer, brake, handbrake, nitrous), read by the input manager
// while the mobile controller is on. Only its values and the registered
// instance exist so far; the controls that fill them come with the touch
// interface.

#include "core/vehicle/VEXA_GenericComponent.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_MobileInputs : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_MobileInputs, VEXA_GenericComponent, "QuorvaneGames.VEXA_MobileInputs", 0)

 public:
  VEXA_MobileInputs() = default;
  VEXA_MobileInputs(const VEXA_MobileInputs&) = default;

  float throttleInput = 0.0f;  // 0 to 1
  float steerInput = 0.0f;     // -1 left to 1 right
  float brakeInput = 0.0f;     // 0 to 1
  float ebrakeInput = 0.0f;    // handbrake, 0 to 1
  float nosInput = 0.0f;       // 0 to 1

  inline static platform::Ref<VEXA_MobileInputs> instance;  // the registered instance

  // The registered instance; nullptr while none is registered.
  static VEXA_MobileInputs* Instance();
};

}  // namespace QuorvaneGames
