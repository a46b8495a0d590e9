/*
 * Passes a dropdown index to the settings as a controller kind and shows the stored kind when
 * enabled.
 */
#include "vexa/drivers/mobile/VEXA_UI_SetMobileController.h"

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

void VEXA_UI_SetMobileController::SetMobileController(int index) {
  // The check comes before the cast, so an index outside the list never becomes an enum value.
  if (index < 0 || index > 3) return;
  VEXA::SetMobileController(static_cast<VEXA_Settings::MobileController>(index));
}

void VEXA_UI_SetMobileController::OnEnable() {
  platform::Dropdown* dropdown = GetComponent<platform::Dropdown>();
  const VEXA_Settings* settings = VEXASettings();
  if (dropdown == nullptr || settings == nullptr) return;
  const int kind = static_cast<int>(settings->mobileController);
  // A kind outside the range leaves the dropdown's selection as it is.
  if (kind >= 0 && kind <= 3) dropdown->SetValueWithoutNotify(kind);
}

}  // namespace QuorvaneGames
