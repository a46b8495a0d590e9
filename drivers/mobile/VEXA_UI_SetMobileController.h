#pragma once
// VEXA_UI_SetMobileController: the settings page's choice of touch controls.
// Bound to a dropdown's change event, it selects the controller kind of
// that index (0 buttons, 1 tilt, 2 steering wheel, 3 joystick) in the
// runtime settings; when enabled, the dropdown on its object shows the
// current kind without raising its change event.

#include "vexa/core/vehicle/VEXA_UIComponent.h"

namespace QuorvaneGames {

class VEXA_UI_SetMobileController : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_SetMobileController, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_SetMobileController", 0)

 public:
  VEXA_UI_SetMobileController() = default;
  VEXA_UI_SetMobileController(const VEXA_UI_SetMobileController&) = default;

  // Indices other than 0 to 3 are ignored.
  void SetMobileController(int index);

 protected:
  void OnEnable() override;
};

}  // namespace QuorvaneGames
