/*
 * Keeps one process-wide cursor state that the static Cursor functions read and write, with a
 * registered reset that puts it back to its defaults.
 */
#include "vexa/platform/input/cursor.h"

#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {

struct CursorState {
  CursorLockMode lock = CursorLockMode::None;
  bool visible = true;
};

CursorState g_cursor;

void ResetCursor() { g_cursor = CursorState{}; }

// The constant exists for its initialiser, which registers the reset during static initialisation.
const bool g_cursorResets = StaticResets::Register(&ResetCursor);

}  // namespace

CursorLockMode Cursor::lockState() { return g_cursor.lock; }
void Cursor::SetLockState(CursorLockMode mode) { g_cursor.lock = mode; }
bool Cursor::visible() { return g_cursor.visible; }
void Cursor::SetVisible(bool visible) { g_cursor.visible = visible; }

}  // namespace platform
