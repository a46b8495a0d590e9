#include "platform/render/screen.h"

#include <algorithm>

#include "platform/runtime/runtime.h"

namespace platform {

namespace {
struct ScreenState {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
};

ScreenState& State() {
  static ScreenState state;
  static const bool registered = [] {
    StaticResets::Register(&Screen::Reset);
    return true;
  }();
  (void)registered;
  return state;
}
}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }

void Screen::SetSize(int width, int height) {
  ScreenState& s = State();
  s.width = std::max(width, 1);
  s.height = std::max(height, 1);
}

void Screen::Reset() { State() = ScreenState{}; }

}  // namespace platform
