#pragma once
// VEXA_WheelBlur: the wheel blur visuals; an add-on of the vehicle.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_WheelBlur : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelBlur, VEXA_Component, "QuorvaneGames.VEXA_WheelBlur", 6)

 public:
  VEXA_WheelBlur() = default;
  VEXA_WheelBlur(const VEXA_WheelBlur&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
