#pragma once
// The demo's heads-up canvas, built in code: the canvas manager with its
// pages (dashboard, an empty settings page and an empty customization page,
// the rebinding page, the hidden spawn panels), the needle gauge with speed,
// RPM and gear readouts, status icons, nitrous and fuel bars, recorder
// badges, gear buttons and the D/N/R/P slider, a row of dashboard buttons,
// the message popup with the credits line and the damage panel. It is laid
// out for 1920 x 1080 and scaled to the screen by its canvas scaler. The
// manager and the damage panel sit on the given heads-up canvas object
// (beside the touch-control input); the drawn parts on a canvas of their own
// that lies above the touch controls.

#include "platform/math/rect.h"

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_UIManager;

struct VEXA_DemoHud {
  static constexpr const char* CanvasName = "VEXA HUD Canvas";
  static constexpr float kReferenceWidth = 1920.0f;
  static constexpr float kReferenceHeight = 1080.0f;
  // The gauge panel hangs below the button row at the top centre, clear of
  // the car in the middle of the view, its shadow and the touch controls in
  // the lower corners. Rectangles in reference pixels from the lower left of
  // a 1920 x 1080 screen.
  static constexpr platform::Rect kGaugePanelRect{560.0f, 720.0f, 800.0f, 250.0f};
  static constexpr platform::Rect kSpeedRect{820.0f, 810.0f, 240.0f, 100.0f};
  static constexpr platform::Rect kGearRect{1090.0f, 830.0f, 110.0f, 100.0f};

  // Builds the HUD; `uiCanvas` carries the manager and the damage panel,
  // `mobileControllers` (may be null) is the touch-control page.
  static VEXA_UIManager* Build(platform::GameObject& uiCanvas, platform::GameObject* mobileControllers);
};

}  // namespace QuorvaneGames
