/*
 * Keeps the simulated or reported screen in one static state that the setters correct on the way
 * in, so the getters can return it as it stands.
 */
#include "vexa/platform/render/screen.h"

#include <algorithm>

#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {
struct ScreenState {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  bool hasSafeArea = false;
  Rect safeArea;
};

// The first call from any method also registers Reset, once, so the state cannot be used without
// being put back by the static resets.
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

ScreenOrientation Screen::orientation() { return State().orientation; }

void Screen::SetOrientation(ScreenOrientation orientation) {
  State().orientation = orientation == ScreenOrientation::AutoRotation ? ScreenOrientation::LandscapeLeft : orientation;
}

Rect Screen::safeArea() {
  const ScreenState& s = State();
  if (s.hasSafeArea) return s.safeArea;
  // Built from the current size on each call, so it follows SetSize; a set area stays as given.
  return Rect(0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height));
}

void Screen::SetSafeArea(const Rect& area) {
  ScreenState& s = State();
  s.hasSafeArea = true;
  s.safeArea = area;
}

// The old rectangle stays stored, but the flag hides it.
void Screen::ClearSafeArea() { State().hasSafeArea = false; }

void Screen::Reset() { State() = ScreenState{}; }

}  // namespace platform
