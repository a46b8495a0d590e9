#pragma once
// The touch controls of the Drive scene: the canvas with the on-screen
// buttons, steering wheel and joystick that a phone build drives with,
// shown while the settings' mobile controller is on. In a window the mouse
// acts as a finger (press and drag with the left button).

#include <string_view>

#include "vexa/core/assets/VEXA_Settings.h"

namespace platform {
class GameObject;
}

namespace demo_app {

// "buttons", "tilt", "wheel" or "joystick"; false for any other name.
bool ParseTouchKind(std::string_view name, QuorvaneGames::VEXA_Settings::MobileController& kind);

// Turns the mobile controller on with that kind, in the runtime settings.
void EnableTouchControls(QuorvaneGames::VEXA_Settings::MobileController kind);

// The event system fed by the mouse and touch devices, and the canvas
// "VEXA UI Canvas" with the touch controls; returns the canvas object.
platform::GameObject& AddTouchControls();

}  // namespace demo_app
