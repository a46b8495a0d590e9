#pragma once
// Screen: the size in pixels of the surface the cameras draw to. The window
// reports its drawable size here; headless runs and tests keep the default or
// set a simulated size. Back to the default when a runtime starts and ends.

namespace platform {

class Screen {
 public:
  static constexpr int kDefaultWidth = 1280;  // pixels
  static constexpr int kDefaultHeight = 720;  // pixels

  static int width();   // pixels, >= 1
  static int height();  // pixels, >= 1
  // Sizes below 1 pixel are raised to 1.
  static void SetSize(int width, int height);
  static void Reset();
};

}  // namespace platform
