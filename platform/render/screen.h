#pragma once
// Screen: the size in pixels of the surface the cameras draw to, its
// orientation and its safe area (the part no notch, rounded corner or system
// bar covers). The window reports its drawable size here; a window is
// landscape and wholly safe. Headless runs and tests keep the defaults or set
// a simulated size, orientation and safe area (a rotated phone, a notch).
// Back to the defaults when a runtime starts and ends.

#include "vexa/platform/math/rect.h"

namespace platform {

enum class ScreenOrientation {
  Portrait,
  PortraitUpsideDown,
  LandscapeLeft,
  LandscapeRight,
  AutoRotation,  // follows the device; never reported by orientation()
};

class Screen {
 public:
  static constexpr int kDefaultWidth = 1280;  // pixels
  static constexpr int kDefaultHeight = 720;  // pixels

  static int width();   // pixels, >= 1
  static int height();  // pixels, >= 1
  // Sizes below 1 pixel are raised to 1.
  static void SetSize(int width, int height);

  // LandscapeLeft unless set.
  static ScreenOrientation orientation();
  // AutoRotation is kept as LandscapeLeft.
  static void SetOrientation(ScreenOrientation orientation);

  // Pixels from the lower left, y up: the set safe area, or the whole screen
  // when none is set.
  static Rect safeArea();
  static void SetSafeArea(const Rect& area);
  // Back to the whole screen, whatever its size.
  static void ClearSafeArea();

  static void Reset();
};

}  // namespace platform
