#include <SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/platform/app/application.h"
#include "vexa/platform/render/gl/window.h"
#include "tests/support/runtime_fixture.h"

namespace {

using WindowEventTest = platform_test::RuntimeTest;

SDL_Event EventOfType(Uint32 type) {
  SDL_Event e{};
  e.type = type;
  return e;
}

// The pump's hand-over works without any surface: these windows never open.
TEST_F(WindowEventTest, ListenersHearEventsInOrderAndMayChangeTheListWhileTheyRun) {
  platform::Window window;
  std::vector<std::string> heard;
  int a = 0, b = 0, c = 0;
  window.AddEventListener(&a, [&](const SDL_Event&) {
    heard.push_back("a");
    // Replacing itself (in place) and adding another take effect from the
    // next event.
    window.AddEventListener(&a, [&](const SDL_Event&) { heard.push_back("a2"); });
    window.AddEventListener(&c, [&](const SDL_Event&) { heard.push_back("c"); });
  });
  window.AddEventListener(&b, [&](const SDL_Event&) {
    heard.push_back("b");
    window.RemoveEventListener(&b);
  });
  window.DispatchEvent(EventOfType(SDL_KEYDOWN));
  window.DispatchEvent(EventOfType(SDL_KEYUP));
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a2", "c"}));
  EXPECT_EQ(window.eventListenerCount(), 2);
  window.RemoveEventListener(&a);
  window.RemoveEventListener(&a);  // a second removal changes nothing
  EXPECT_EQ(window.eventListenerCount(), 1);
}

TEST_F(WindowEventTest, AQuitEventAsksTheApplicationToQuitAndStillReachesTheListeners) {
  platform::Window window;
  Uint32 seen = 0;
  window.AddEventListener(&seen, [&](const SDL_Event& e) { seen = e.type; });
  window.DispatchEvent(EventOfType(SDL_KEYDOWN));
  EXPECT_FALSE(platform::Application::quitRequested());
  window.DispatchEvent(EventOfType(SDL_QUIT));
  EXPECT_TRUE(platform::Application::quitRequested());
  EXPECT_EQ(seen, static_cast<Uint32>(SDL_QUIT));
  EXPECT_FALSE(window.isOpen());
  window.PumpEvents();  // nothing to pump without a surface
}

}  // namespace
