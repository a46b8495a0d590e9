#pragma once
// The demo's heads-up canvas, built in code: the canvas manager with its
// pages (dashboard, an empty settings page and an empty customization page,
// the rebinding page, the hidden spawn panels), the needle gauge with speed,
// RPM and gear readouts, status icons, nitrous and fuel bars, recorder
// badges, gear buttons and the D/N/R/P slider, a row of dashboard buttons,
// the message popup with the credits line and the damage panel (its zones
// named on the car's outline, shaded through amber to red). It is laid
// out for 1920 x 1080 and scaled to the screen by its canvas scaler. The
// manager and the damage panel sit on the given heads-up canvas object
// (beside the touch-control input); the drawn parts on a canvas of their own
// that lies above the touch controls.

#include <string>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/rect.h"

namespace platform {
class GameObject;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UIManager;

struct VEXA_DemoHud {
  static constexpr const char* CanvasName = "VEXA HUD Canvas";
  static constexpr float kReferenceWidth = 1920.0f;
  static constexpr float kReferenceHeight = 1080.0f;
  // The driving HUD keeps the middle of the view clear for the road: the
  // gauge panel (dial, speed, gear, status icons and bars) sits low in the
  // right corner with the gear controls beside it, the button row small
  // along the top left edge, the damage panel at the left edge. While the
  // touch controls are shown they take the lower corners, so the gauge
  // panel and the gear controls move up to the top right corner. Rectangles
  // in reference pixels from the lower left of a 1920 x 1080 screen, for the
  // layout without touch controls.
  static constexpr platform::Rect kGaugePanelRect{1090.0f, 30.0f, 800.0f, 250.0f};
  static constexpr platform::Rect kSpeedRect{1350.0f, 120.0f, 240.0f, 100.0f};
  static constexpr platform::Rect kGearRect{1620.0f, 140.0f, 110.0f, 100.0f};
  static constexpr platform::Rect kGearControlsRect{980.0f, 40.0f, 90.0f, 230.0f};

  // Makes `object` (a rectangle) a dark plate as wide as its label, which it
  // returns: a label over the view reads on it whatever lies behind.
  static platform::Text* TextPlate(platform::GameObject& object, const std::string& text, float fontSize,
                                   platform::Color color);

  // Builds the HUD; `uiCanvas` carries the manager and the damage panel,
  // `mobileControllers` (may be null) is the touch-control page.
  static VEXA_UIManager* Build(platform::GameObject& uiCanvas, platform::GameObject* mobileControllers);
};

}  // namespace QuorvaneGames
