#pragma once
// The heads-up canvas's button feel: a VEXA_UI_ButtonTransition on the HUD
// canvas gives its buttons and toggles the eased hover and press scale and
// label tint. A headless run logs how many controls it took on
// ("HUD: button transitions on 12 controls") and each control that settles
// at a new scale ("HUD transition: 'Camera' settled at scale 1.020").

namespace platform {
class GameObject;
}

namespace demo_app {

// `hudCanvas` is the object carrying the HUD's drawn canvas.
void AddHudTransitions(platform::GameObject& hudCanvas);

}  // namespace demo_app
