#pragma once
// The demo's photo-mode overlay on the heads-up canvas, built in code: along
// the bottom edge the capture button, the camera-mode button with the mode's
// name, the field-of-view slider with its value and the exit button; with
// the mobile controller on, two joysticks (orbit or move, zoom or look) and
// the up and down buttons of the free camera. While photo mode is on the
// dashboard and the settings sheet are hidden. The settings sheet's "Photo
// Mode" shortcut toggles it.

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_UI_ModernDashboard;
class VEXA_UI_PhotoMode;

struct VEXA_DemoPhotoPanel {
  // The panel on `hudCanvas` (the drawn heads-up canvas holding the
  // dashboard and the settings sheet), its overlay hidden.
  static VEXA_UI_PhotoMode* Build(platform::GameObject& hudCanvas, VEXA_UI_ModernDashboard& ui);
};

}  // namespace QuorvaneGames
