#pragma once
// VEXA_UI_RebindInput: one row of the input-rebinding page.

#include <string>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/graphics.h"

namespace QuorvaneGames {

class VEXA_UI_RebindInput : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_RebindInput, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_RebindInput", 0)

 public:
  VEXA_UI_RebindInput() = default;
  VEXA_UI_RebindInput(const VEXA_UI_RebindInput&) = default;

  // The label showing the binding; its object's sibling "ActionBindingIcon"
  // carries the image the gamepad icons show in its place.
  platform::Ref<platform::Text> bindingText;

  // Raised when the row refreshes: (row, binding display text, device layout
  // name, control path).
  platform::Event<VEXA_UI_RebindInput*, const std::string&, const std::string&, const std::string&>
      updateBindingUIEvent;

  // Refreshes the row's text and raises updateBindingUIEvent.
  void UpdateBindingDisplay();

 private:
  std::string displayText_;
  std::string deviceLayout_;
  std::string controlPath_;
};

}  // namespace QuorvaneGames
