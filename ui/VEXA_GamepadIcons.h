#pragma once
// VEXA_GamepadIcons: shows a gamepad button picture instead of the binding
// text on the rebinding rows below it. When enabled it listens to every row's
// display event and has each row refresh. On each event it picks an icon set
// by the device layout (`ps4` for DualSense pads and layouts derived from
// them, `xbox` for every other gamepad, none for other devices) and the icon
// by the control path; with an icon the row's binding text is hidden and the
// image "ActionBindingIcon" beside it shows the icon, without one the text
// shows and the image is hidden. A row without that image keeps its text.

#include <string>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/render/texture.h"

namespace QuorvaneGames {

class VEXA_UI_RebindInput;

class VEXA_GamepadIcons : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_GamepadIcons, VEXA_GenericComponent, "QuorvaneGames.VEXA_GamepadIcons", 0)

 public:
  VEXA_GamepadIcons() = default;
  VEXA_GamepadIcons(const VEXA_GamepadIcons&) = default;

  // One picture per control; an entry without a texture shows the binding
  // as text.
  struct GamepadIcons {
    platform::Sprite buttonSouth;
    platform::Sprite buttonNorth;
    platform::Sprite buttonEast;
    platform::Sprite buttonWest;
    platform::Sprite startButton;
    platform::Sprite selectButton;
    platform::Sprite leftTrigger;
    platform::Sprite rightTrigger;
    platform::Sprite leftShoulder;
    platform::Sprite rightShoulder;
    platform::Sprite dpad;
    platform::Sprite dpadUp;
    platform::Sprite dpadDown;
    platform::Sprite dpadLeft;
    platform::Sprite dpadRight;
    platform::Sprite leftStick;
    platform::Sprite rightStick;
    platform::Sprite leftStickPress;
    platform::Sprite rightStickPress;

    // The entry of a control path ("buttonSouth", "dpad/up",
    // "leftTriggerButton"; exact case); nothing for any other path or an
    // empty entry.
    const platform::Sprite* GetSprite(const std::string& controlPath) const;
  };

  GamepadIcons xbox;  // every gamepad that is not a DualSense
  GamepadIcons ps4;   // DualSense gamepads

  // The handler of each row's display event.
  void OnUpdateBindingDisplay(VEXA_UI_RebindInput* row, const std::string& bindingDisplayString,
                              const std::string& deviceLayoutName, const std::string& controlPath);

 protected:
  void OnEnable() override;
};

}  // namespace QuorvaneGames
