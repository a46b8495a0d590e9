/*
 * Reads the screen's orientation and safe area at their defaults, under simulated values and after
 * a new runtime. The steps share one static state, so each expectation depends on the calls before
 * it.
 */
#include <gtest/gtest.h>

#include "vexa/platform/render/screen.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Rect;
using platform::Screen;
using platform::ScreenOrientation;

using ScreenTest = platform_test::RuntimeTest;

TEST_F(ScreenTest, AWindowIsLandscapeAndWhollySafeUntilTestsSimulateAPhone) {
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1280, 720));
  Screen::SetSize(800, 600);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 800, 600));  // follows the size

  Screen::SetOrientation(ScreenOrientation::Portrait);
  Screen::SetSafeArea(Rect(0, 80, 800, 480));
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::Portrait);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 80, 800, 480));
  // Replaces the simulated portrait with the landscape default, while the safe area stays
  // overridden until it is cleared.
  Screen::SetOrientation(ScreenOrientation::AutoRotation);  // a device setting, not an orientation
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  Screen::ClearSafeArea();
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 800, 600));

  // Both values are moved off their defaults first, so that anything carried over into the new
  // runtime would show.
  Screen::SetSafeArea(Rect(10, 10, 20, 20));
  Screen::SetOrientation(ScreenOrientation::LandscapeRight);
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();  // a new runtime starts from the defaults
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Screen::safeArea(), Rect(0, 0, 1280, 720));
}

}  // namespace
