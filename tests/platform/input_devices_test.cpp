/*
 * Covers the device side of input: layout inheritance and display names, the controls each device
 * offers, and how queued state becomes readable. State posted with Press, Release, QueueValue,
 * QueueDelta, QueueTouch or QueueReset waits until rt().Frame() takes a sample, so the tests queue
 * first, run a frame and then read. Values, held state and the pressed and released edges are all
 * judged relative to that sample. The later tests cover touch slots, sensors that must be enabled,
 * the choice of current device, and removal.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/input_test_support.h"

namespace {

using namespace platform;
using platform_test::InputTest;

TEST(InputLayouts, InheritanceAndKinds) {
  struct Case {
    const char* first;
    const char* second;
    bool based;
  };
  // The relation ignores case, holds between a layout and itself, and runs only from derived to
  // base. A name that is not a known layout gives false on either side.
  const Case cases[] = {
      {"DualSenseGamepadHID", "Gamepad", true}, {"dualsensegamepadhid", "GAMEPAD", true},
      {"Gamepad", "DualSenseGamepadHID", false}, {"Gamepad", "Gamepad", true},
      {"Mouse", "Pointer", true},                {"Touchscreen", "Pointer", true},
      {"Keyboard", "Pointer", false},            {"SteeringWheel", "Joystick", false},
      {"NoSuchLayout", "Gamepad", false},        {"Gamepad", "NoSuchLayout", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InputSystem::IsFirstLayoutBasedOnSecond(c.first, c.second), c.based) << c.first << " on " << c.second;

  struct Kind {
    const char* layout;
    InputDeviceKind kind;
  };
  const Kind kinds[] = {{"Keyboard", InputDeviceKind::Keyboard},     {"Mouse", InputDeviceKind::Pointer},
                        {"Touchscreen", InputDeviceKind::Pointer},   {"Gamepad", InputDeviceKind::Gamepad},
                        {"DualSenseGamepadHID", InputDeviceKind::Gamepad}, {"HShifter", InputDeviceKind::Other},
                        {"SteeringWheel", InputDeviceKind::Other},   {"Joystick", InputDeviceKind::Other},
                        {"Accelerometer", InputDeviceKind::Other}};
  // The result of Find is dereferenced unchecked, so the table may list only layouts that exist.
  for (const Kind& k : kinds) EXPECT_EQ(InputLayouts::Find(k.layout)->kind, k.kind) << k.layout;
}

TEST(InputLayouts, DisplayNamesFollowTheDerivedLayout) {
  struct Case {
    const char* layout;
    const char* path;
    const char* display;
  };
  // A derived layout can relabel an inherited control, as with "A" and "Cross", and an alias gives
  // the same label as the main name. Nested paths join the labels with a slash, and an unknown
  // control gives an empty string.
  const Case cases[] = {
      {"Gamepad", "buttonSouth", "A"},
      {"DualSenseGamepadHID", "buttonSouth", "Cross"},
      {"DualSenseGamepadHID", "cross", "Cross"},
      {"DualSenseGamepadHID", "leftStick", "Left Stick"},  // inherited unchanged
      {"Gamepad", "leftStick/x", "Left Stick/X"},
      {"Gamepad", "dpad/up", "D-Pad/Up"},
      {"Keyboard", "leftShift", "Left Shift"},
      {"Keyboard", "f6", "F6"},
      {"Touchscreen", "touch1/position/x", "Touch #1/Position/X"},
      {"Gamepad", "cross", ""},  // only the DualSense layout knows that name
      {"Gamepad", "leftStick/q", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InputLayouts::ControlDisplayName(c.layout, c.path), c.display) << c.layout << " " << c.path;
}

TEST_F(InputTest, DevicesGetUniqueNamesAndControlPaths) {
  Gamepad& a = input().AddDevice<Gamepad>();
  Gamepad& b = input().AddDevice<Gamepad>("DualSenseGamepadHID");
  // The plain name is already taken by the first pad, so this one gets a number. The second pad
  // did not use it up, because its default name comes from its own layout.
  Gamepad& c = input().AddDevice<Gamepad>();
  EXPECT_EQ(a.name(), "Gamepad");
  EXPECT_EQ(b.name(), "DualSenseGamepadHID");
  EXPECT_EQ(c.name(), "Gamepad1");
  EXPECT_EQ(c.leftStick().children()[0]->path(), "/Gamepad1/leftStick/x");
  // An alias leads to the very same control object, not to a copy with equal state.
  EXPECT_EQ(b.TryGetChildControl("cross"), &b.buttonSouth());
  ASSERT_NE(b.TryGetChildControl("touchpadButton"), nullptr);
  EXPECT_EQ(a.TryGetChildControl("touchpadButton"), nullptr);
  EXPECT_EQ(b.buttonSouth().displayName(), "Cross");
  EXPECT_EQ(b.layout(), "DualSenseGamepadHID");
}

TEST_F(InputTest, ValuesChangeOnlyAtTheSample) {
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.leftStick(), Vector2(-0.6f, 0.8f));
  input().QueueValue(pad.rightTrigger(), 0.8f);
  // Still zero, because the queued value has not been sampled yet.
  EXPECT_EQ(pad.rightTrigger().ReadValue(), 0.0f);
  rt().Frame();
  EXPECT_EQ(pad.rightTrigger().ReadValue(), 0.8f);
  const InputControl& stick = pad.leftStick();
  EXPECT_EQ(stick.ReadVector2(), Vector2(-0.6f, 0.8f));
  // The square root of 0.36 + 0.64 is 1.
  EXPECT_FLOAT_EQ(stick.magnitude(), 1.0f);
  // Each direction reads its half of an axis as a positive amount: x = -0.6 gives left 0.6 and
  // right 0.
  EXPECT_EQ(pad.TryGetChildControl("leftStick/left")->ReadValue(), 0.6f);
  EXPECT_EQ(pad.TryGetChildControl("leftStick/right")->ReadValue(), 0.0f);
  EXPECT_EQ(pad.TryGetChildControl("leftStick/up")->ReadValue(), 0.8f);
  EXPECT_TRUE(pad.TryGetChildControl("leftStick/up")->isPressed());

  input().QueueValue(pad.dpad(), Vector2(1.0f, -1.0f));
  rt().Frame();
  EXPECT_EQ(pad.dpad().ReadVector2(), Vector2(1.0f, -1.0f));
  EXPECT_TRUE(pad.TryGetChildControl("dpad/right")->isPressed());
  EXPECT_TRUE(pad.TryGetChildControl("dpad/down")->isPressed());
  EXPECT_FALSE(pad.TryGetChildControl("dpad/up")->isPressed());
}

TEST_F(InputTest, PressedAndReleasedThisFrameFollowTheFrame) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  InputControl& o = kb[Key::O];
  input().Press(o);
  rt().Frame();
  EXPECT_TRUE(o.wasPressedThisFrame());
  EXPECT_TRUE(kb.anyKey().isPressed());
  // A frame with no new input keeps the key held but ends the pressed edge.
  rt().Frame();
  EXPECT_TRUE(o.isPressed());
  EXPECT_FALSE(o.wasPressedThisFrame());
  input().Release(o);
  rt().Frame();
  EXPECT_FALSE(o.isPressed());
  EXPECT_TRUE(o.wasReleasedThisFrame());
  EXPECT_FALSE(kb.anyKey().isPressed());
}

// Key changes posted between two frames, as the window delivers them, and
// what the key reads in the frames that follow: a key that went down keeps
// its next change for the next sample, so a tap shorter than a frame reads
// held for one frame (to readers of "pressed this frame", of the held state
// and to actions alike) and its release comes one frame later.
TEST_F(InputTest, AKeyTappedBetweenTwoFramesReadsPressedInTheNextAndReleasedInTheOneAfter) {
  struct Reading {
    bool held, pressed, released;  // isPressed, wasPressedThisFrame, wasReleasedThisFrame
  };
  struct Case {
    const char* name;
    bool heldBefore;
    const char* posted;  // O down '+', O up '-', P down 'p', the keyboard reset 'r'
    Reading o[3];        // key O in the three frames after
    bool pInFirst;       // P held in the first frame
  };
  // kBoth is a frame in which the key was released and pressed again: both edges are set and it
  // ends up held.
  constexpr Reading kUp{false, false, false}, kDown{true, false, false}, kPress{true, true, false},
      kRelease{false, false, true}, kBoth{true, true, true};
  // In "two taps", frame 1 takes the first press and holds back the rest. Frame 2 takes the
  // release and the second press, hence kBoth, and again holds back what follows. Frame 3 takes
  // the last release. A key that was already held has no fresh press to protect, so "-+" fits into
  // a single frame. A reset right after a press waits in the same way as a release.
  const Case cases[] = {
      {"a tap", false, "+-", {kPress, kRelease, kUp}, false},
      {"two taps", false, "+-+-", {kPress, kBoth, kRelease}, false},
      {"a press", false, "+", {kPress, kDown, kDown}, false},
      {"a release", true, "-", {kRelease, kUp, kUp}, false},
      {"a held key let go and pressed again", true, "-+", {kBoth, kDown, kDown}, false},
      {"a tap, then another key goes down", false, "+-p", {kPress, kRelease, kUp}, true},
      {"a press, then the focus is lost", false, "+r", {kPress, kRelease, kUp}, false},
  };
  Keyboard& kb = input().AddDevice<Keyboard>();
  InputControl& o = kb[Key::O];
  InputControl& p = kb[Key::P];
  for (const Case& c : cases) {
    // Clears what the previous case left down, such as O after "a press" or P after the tap with
    // another key.
    input().QueueReset(kb);
    if (c.heldBefore) input().Press(o);
    rt().Frame();
    // The first frame applies the reset and the optional press; this second one lets their edges
    // expire, so the case starts with a steady key.
    rt().Frame();
    // No frame runs inside this loop, so all the posted changes fall between the same two samples.
    for (const char* step = c.posted; *step != '\0'; ++step) {
      if (*step == '+') input().Press(o);
      if (*step == '-') input().Release(o);
      if (*step == 'p') input().Press(p);
      if (*step == 'r') input().QueueReset(kb);
    }
    for (int frame = 0; frame < 3; ++frame) {
      rt().Frame();
      const Reading& want = c.o[frame];
      EXPECT_EQ(o.isPressed(), want.held) << c.name << ", frame " << frame + 1;
      EXPECT_EQ(o.wasPressedThisFrame(), want.pressed) << c.name << ", frame " << frame + 1;
      EXPECT_EQ(o.wasReleasedThisFrame(), want.released) << c.name << ", frame " << frame + 1;
      // Holding back O's release must not delay P, although P's press was queued after it.
      if (frame == 0) {
        EXPECT_EQ(p.isPressed(), c.pInFirst) << c.name << ": other keys are not held back";
      }
    }
  }
}

TEST_F(InputTest, AButtonActionSeesAKeyTappedBetweenTwoFramesAcrossTwoFrames) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  InputAction action("Tap", InputActionType::Button, "<Keyboard>/o");
  platform_test::CallbackLog log;
  log.Attach(action);
  action.Enable();
  // An idle frame with the action enabled, so that the tap falls between two samples.
  rt().Frame();
  input().Press(kb[Key::O]);
  input().Release(kb[Key::O]);
  rt().Frame();
  // The release was queued already, but the action sees only the press in this frame; canceled
  // follows in the next.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"started /Keyboard/o", "performed /Keyboard/o"}));
  EXPECT_TRUE(action.IsPressed());
  rt().Frame();
  EXPECT_EQ(log.lines.back(), "canceled /Keyboard/o");
  EXPECT_FALSE(action.IsPressed());
}

TEST_F(InputTest, DeltasAndScrollReturnToZeroEachSample) {
  Mouse& mouse = input().AddDevice<Mouse>();
  input().QueueDelta(mouse.delta(), Vector2(3.0f, 1.0f));
  input().QueueDelta(mouse.delta(), Vector2(2.0f, -4.0f));
  input().QueueDelta(mouse.scroll(), Vector2(0.0f, 120.0f));
  input().QueueValue(mouse.position(), Vector2(100.0f, 50.0f));
  rt().Frame();
  // Deltas queued within one frame add up: (3, 1) + (2, -4) = (5, -3).
  EXPECT_EQ(mouse.delta().ReadVector2(), Vector2(5.0f, -3.0f));
  EXPECT_EQ(mouse.scroll().ReadVector2().y, 120.0f);
  rt().Frame();
  EXPECT_EQ(mouse.delta().ReadVector2(), Vector2(0.0f, 0.0f));
  EXPECT_EQ(mouse.scroll().ReadVector2().y, 0.0f);
  EXPECT_EQ(mouse.position().ReadVector2(), Vector2(100.0f, 50.0f));  // positions stay

  // press is the left button on a mouse
  input().Press(mouse.leftButton());
  rt().Frame();
  EXPECT_TRUE(mouse.press().isPressed());
}

TEST_F(InputTest, TouchFingersTakeSlotsAndTheFirstIsThePrimary) {
  Touchscreen& screen = input().AddDevice<Touchscreen>();
  // 41 and 7 are finger ids, not slot numbers. Slots fill in order of arrival from zero, so finger
  // 7 appears under touch1.
  input().QueueTouch(screen, 41, true, Vector2(10.0f, 20.0f));
  input().QueueTouch(screen, 7, true, Vector2(300.0f, 40.0f));
  rt().Frame();
  EXPECT_EQ(screen.touchCount(), 2);
  EXPECT_EQ(screen.position().ReadVector2(), Vector2(10.0f, 20.0f));
  EXPECT_EQ(screen.TryGetChildControl("touch1/touchId")->ReadValue(), 7.0f);
  input().QueueTouch(screen, 41, true, Vector2(14.0f, 23.0f));
  rt().Frame();
  // The primary finger moved from (10, 20) to (14, 23).
  EXPECT_EQ(screen.delta().ReadVector2(), Vector2(4.0f, 3.0f));
  input().QueueTouch(screen, 41, false, Vector2(14.0f, 23.0f));
  input().QueueTouch(screen, 99, false, Vector2());  // never went down: ignored
  rt().Frame();
  EXPECT_EQ(screen.touchCount(), 1);
  // Finger 7 is still down, yet press reads false, because it follows the primary finger and that
  // one has lifted.
  EXPECT_FALSE(screen.press().isPressed());
  EXPECT_EQ(Touchscreen::current(), &screen);
  // A touchscreen is also a pointer, so it is found through the base type as well.
  EXPECT_EQ(Pointer::current(), &screen);
}

TEST_F(InputTest, SensorsStartDisabledAndIgnoreStateUntilEnabled) {
  Accelerometer& acc = input().AddDevice<Accelerometer>();
  EXPECT_FALSE(acc.enabled());
  input().QueueValue(acc.acceleration(), Vector3(0.25f, -1.0f, 0.0f));
  rt().Frame();
  // State queued while the sensor is disabled is dropped, not kept for later, which is why the
  // value is queued again after enabling.
  EXPECT_EQ(acc.acceleration().ReadVector3().x, 0.0f);
  input().EnableDevice(acc);
  input().QueueValue(acc.acceleration(), Vector3(0.25f, -1.0f, 0.0f));
  rt().Frame();
  EXPECT_EQ(acc.acceleration().ReadVector3().x, 0.25f);
  EXPECT_EQ(acc.TryGetChildControl("acceleration/y")->ReadValue(), -1.0f);
  input().DisableDevice(acc);
  // Disabling clears the reading at once; no frame is needed in between.
  EXPECT_EQ(acc.acceleration().ReadVector3().x, 0.0f);
}

TEST_F(InputTest, CurrentIsTheDeviceUsedLastAndRemovedDevicesReadZero) {
  EXPECT_EQ(Keyboard::current(), nullptr);  // no keyboard: a query makes nothing
  // Checked before the test first calls input(), while no input system exists yet.
  EXPECT_EQ(InputSystem::CurrentOrNull(), nullptr);
  Gamepad& a = input().AddDevice<Gamepad>();
  Gamepad& b = input().AddDevice<Gamepad>();
  // Before any input arrives, the device added last counts as current.
  EXPECT_EQ(Gamepad::current(), &b);
  input().Press(a.buttonNorth());
  rt().Frame();
  EXPECT_EQ(Gamepad::current(), &a);
  input().RemoveDevice(a);
  // The reference stays usable after removal: the device reports that it is no longer added, and
  // its controls read as released.
  EXPECT_FALSE(a.added());
  EXPECT_FALSE(a.buttonNorth().isPressed());
  // With the current device gone, the query falls back to the pad that remains.
  EXPECT_EQ(Gamepad::current(), &b);
  input().Press(a.buttonNorth());  // a removed device takes no state
  rt().Frame();
  EXPECT_FALSE(a.buttonNorth().isPressed());
  EXPECT_EQ(input().devices().size(), 1u);
}

TEST_F(InputTest, ResetReleasesEverything) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  input().Press(kb[Key::W]);
  input().Press(kb[Key::LeftShift]);
  rt().Frame();
  input().QueueReset(kb);
  rt().Frame();
  EXPECT_FALSE(kb[Key::W].isPressed());
  // A reset gives held keys an ordinary release edge, so code that waits for a release still sees
  // one.
  EXPECT_TRUE(kb[Key::W].wasReleasedThisFrame());
  EXPECT_FALSE(kb.anyKey().isPressed());
}

}  // namespace
