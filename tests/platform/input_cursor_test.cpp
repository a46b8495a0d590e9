// The mouse cursor's lock state and visibility: data headless, honoured by a
// window through SDL.
#include <SDL.h>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "vexa/platform/input/cursor.h"
#include "vexa/platform/render/gl/window.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

TEST(CursorTest, StateReadsBackAsSetAndEachRuntimeStartsFreeAndVisible) {
  {
    platform::Runtime runtime;
    EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
    EXPECT_TRUE(Cursor::visible());
    for (const CursorLockMode mode : {CursorLockMode::Locked, CursorLockMode::Confined, CursorLockMode::None}) {
      Cursor::SetLockState(mode);
      EXPECT_EQ(Cursor::lockState(), mode);
    }
    Cursor::SetLockState(CursorLockMode::Locked);
    Cursor::SetVisible(false);
    EXPECT_FALSE(Cursor::visible());
  }
  platform::Runtime next;
  EXPECT_EQ(Cursor::lockState(), CursorLockMode::None);
  EXPECT_TRUE(Cursor::visible());
}

class CursorWindowGpuTest : public platform_test::RuntimeTest {};

TEST_F(CursorWindowGpuTest, AWindowLocksConfinesAndHidesTheCursorAndGivesEachBack) {
  WindowOptions options;
  options.width = 160;
  options.height = 120;
  options.backend = WindowBackend::SdlOnly;
  Window& window = rt().AddService<Window>(options);
  if (!window.Open()) GTEST_SKIP() << "no SDL window could be opened";
  // Relative mode and grabbing need a window on a display with the input
  // focus; SDL's offscreen driver has neither, but shows and hides a cursor.
  // (SDL falls back to the offscreen driver itself when there is no display.)
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view driverName = driver != nullptr ? driver : "";
  const bool onDisplay =
      window.surface() == WindowSurface::SdlWindow && driverName != "offscreen" && driverName != "dummy";
  struct Step {
    CursorLockMode lock;
    bool visible;
  };
  const Step steps[] = {
      {CursorLockMode::None, false},   {CursorLockMode::None, true},  {CursorLockMode::Locked, true},
      {CursorLockMode::None, true},    {CursorLockMode::Confined, true}, {CursorLockMode::None, true},
  };
  for (const Step& step : steps) {
    if (step.lock != CursorLockMode::None && !onDisplay) continue;
    SCOPED_TRACE(static_cast<int>(step.lock) * 10 + (step.visible ? 1 : 0));
    Cursor::SetLockState(step.lock);
    Cursor::SetVisible(step.visible);
    rt().Frame();
    EXPECT_EQ(SDL_GetRelativeMouseMode() == SDL_TRUE, step.lock == CursorLockMode::Locked);
    EXPECT_EQ(SDL_GetGrabbedWindow() != nullptr, step.lock == CursorLockMode::Confined);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE, step.visible && step.lock != CursorLockMode::Locked);
  }
  if (!onDisplay) GTEST_SKIP() << "visibility checked; locking and confining need a display";
}

}  // namespace
