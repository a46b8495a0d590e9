#include "vexa/ui/VEXA_UI_RebindInput.h"

namespace QuorvaneGames {

void VEXA_UI_RebindInput::UpdateBindingDisplay() {
  updateBindingUIEvent.Invoke(this, displayText_, deviceLayout_, controlPath_);
}

}  // namespace QuorvaneGames
