#pragma once
// Cursor: the mouse cursor's lock state and visibility, as data. Headless
// they are only kept and read back; a window honours them at the start of
// each frame and when it opens, through SDL: locked is relative mouse mode
// (the cursor hidden and held in place, the mouse still giving deltas),
// confined grabs the mouse inside the window, and a hidden cursor is not
// shown. Each runtime starts at none and visible. Main thread only.

namespace platform {

enum class CursorLockMode {
  None,      // free
  Locked,    // hidden and held in place
  Confined,  // kept inside the window
};

struct Cursor {
  static CursorLockMode lockState();
  static void SetLockState(CursorLockMode mode);
  static bool visible();
  static void SetVisible(bool visible);
};

}  // namespace platform
