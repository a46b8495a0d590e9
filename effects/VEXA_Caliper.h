#pragma once
// VEXA_Caliper: makes a brake caliper model follow its wheel's suspension
// travel, steering, camber and caster, but not the wheel's spin. When it
// wakes it hangs the caliper on a pivot "Pivot_" + its name, made at the
// centre of the wheel model's renderer bounds under the wheel component;
// every late pass the pivot takes the wheel model's position and the wheel's
// non-spinning rotation, in a frame that draws the vehicle (the model is
// placed only then).

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_WheelCollider;

class VEXA_Caliper : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Caliper, VEXA_GenericComponent, "QuorvaneGames.VEXA_Caliper", 0)

 public:
  // Its late step poses its own pivot from its own wheel: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Caliper> kUnitHooks{platform::TypeInfo::kLateUpdateHook};

  platform::Ref<VEXA_WheelCollider> wheelCollider;  // required
  platform::Ref<platform::Transform> newPivot;      // made when the component wakes

  VEXA_Caliper() = default;
  VEXA_Caliper(const VEXA_Caliper&) = default;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  // The pivot on the wheel model's position and the wheel's frame.
  void Follow();
  static void CatchUpPivot(platform::Component& owner, int part);
};

}  // namespace QuorvaneGames
