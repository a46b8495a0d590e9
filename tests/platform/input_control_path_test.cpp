/*
 * Checks the path strings that name input controls, first as plain text and then against controls
 * of real devices. Parsing splits a string into a way of matching the device, a device name and a
 * control path, or yields no value when the form is wrong. Matching adds what text alone cannot
 * tell: derived layouts, aliases and device names, which is why those cases need added devices.
 * Both tests are tables, so a new rule is normally covered by a new row.
 */
#include <gtest/gtest.h>

#include "vexa/platform/input/control_path.h"
#include "tests/platform/input_test_support.h"

namespace {

using namespace platform;
using platform_test::InputTest;

TEST(InputControlPath, Parsing) {
  struct Case {
    const char* text;
    bool valid;
    InputControlPath::DeviceMatch match;
    const char* device;
    const char* controls;
  };
  using M = InputControlPath::DeviceMatch;
  const Case cases[] = {
      {"<Keyboard>/w", true, M::Layout, "Keyboard", "w"},
      {"<Gamepad>/leftStick/x", true, M::Layout, "Gamepad", "leftStick/x"},
      {"/Gamepad1/buttonSouth", true, M::Name, "Gamepad1", "buttonSouth"},
      {"*/press", true, M::Any, "", "press"},
      {"<Keyboard>/*", true, M::Layout, "Keyboard", "*"},
      {"<Keyboard>/1", true, M::Layout, "Keyboard", "1"},
      {"", false, M::Any, "", ""},
      {"<Keyboard>", false, M::Any, "", ""},
      {"<Keyboard>/", false, M::Any, "", ""},
      {"<Keyboard/w", false, M::Any, "", ""},
      {"<>/w", false, M::Any, "", ""},
      {"Keyboard/w", false, M::Any, "", ""},
      {"<Keyboard>/w//x", false, M::Any, "", ""},
      {"<Keyboard>/left shift", false, M::Any, "", ""},
      {"/Gamepad", false, M::Any, "", ""},
      {"1DAxis", false, M::Any, "", ""},
  };
  for (const Case& c : cases) {
    const auto p = InputControlPath::Parse(c.text);
    ASSERT_EQ(p.has_value(), c.valid) << c.text;
    // Rejected rows end here, so their match, device and controls columns are never compared.
    if (!p) continue;
    EXPECT_EQ(p->deviceMatch(), c.match) << c.text;
    EXPECT_EQ(p->device(), c.device) << c.text;
    EXPECT_EQ(p->controlPath(), c.controls) << c.text;
  }
}

TEST_F(InputTest, PathsMatchThroughLayoutsNamesAndAliases) {
  // One plain gamepad and one with a derived layout, so that a path can be shown to match one and
  // not the other.
  Gamepad& generic = input().AddDevice<Gamepad>();
  Gamepad& dualSense = input().AddDevice<Gamepad>("DualSenseGamepadHID");
  Keyboard& kb = input().AddDevice<Keyboard>();
  struct Case {
    const char* path;
    const InputControl* control;
    bool matches;
  };
  const Case cases[] = {
      {"<Gamepad>/buttonSouth", &generic.buttonSouth(), true},
      {"<Gamepad>/buttonSouth", &dualSense.buttonSouth(), true},  // derived layout
      {"<DualSenseGamepadHID>/cross", &dualSense.buttonSouth(), true},
      {"<DualSenseGamepadHID>/buttonSouth", &generic.buttonSouth(), false},
      {"<Gamepad>/cross", &generic.buttonSouth(), false},
      {"<gamepad>/BUTTONSOUTH", &generic.buttonSouth(), true},
      {"/DualSenseGamepadHID/buttonSouth", &dualSense.buttonSouth(), true},
      {"/Gamepad/buttonSouth", &dualSense.buttonSouth(), false},
      {"*/buttonSouth", &dualSense.buttonSouth(), true},
      {"<Gamepad>/leftStick", dualSense.TryGetChildControl("leftStick/x"), false},
      {"<Gamepad>/leftStick/*", dualSense.TryGetChildControl("leftStick/x"), true},
      {"<Keyboard>/w", &kb[Key::W], true},
      {"<Keyboard>/w", &generic.buttonSouth(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(InputControlPath::Matches(c.path, *c.control), c.matches) << c.path;

  // A prefix covers the children.
  EXPECT_TRUE(InputControlPath::MatchesPrefix("<Gamepad>/leftStick", *generic.TryGetChildControl("leftStick/x")));
  // The prefix rule runs one way: a path to the x axis does not cover the whole stick.
  EXPECT_FALSE(InputControlPath::MatchesPrefix("<Gamepad>/leftStick/x", generic.leftStick()));
  // The path is built from the device's own layout and the control's main name, so it gives
  // buttonSouth and not the alias cross.
  EXPECT_EQ(InputControlPath::For(dualSense.buttonSouth()), "<DualSenseGamepadHID>/buttonSouth");
  EXPECT_EQ(InputControlPath::For(*generic.TryGetChildControl("dpad/up")), "<Gamepad>/dpad/up");
}

}  // namespace
