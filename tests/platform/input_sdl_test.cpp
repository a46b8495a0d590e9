/*
 * Feeds hand-made SDL events to the SDL input feed and checks what the devices report. Small
 * builders fill the events, and the feed turns them into queued changes on a keyboard, mouse,
 * gamepad, wheel, shifter, touchscreen or accelerometer. Control values are read after a frame,
 * since queued input shows up at the next sample, whereas removing a device is seen at once.
 * Devices other than the keyboard, mouse and touchscreen are connected by hand under an instance
 * id, and later events reach them by that id.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <SDL.h>

#include "vexa/platform/input/sdl/sdl_input.h"
#include "tests/platform/input_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace platform;
using platform_test::InputTest;

// Value-initialization zeroes the event, so fields not set here read as 0.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat;
  return e;
}

// Coordinates are SDL's: pixels from the top left with y growing downward. The tests expect the
// opposite direction from the feed.
SDL_Event Motion(int x, int y, int dx, int dy, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = which;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  return e;
}

SDL_Event MouseButton(Uint32 type, Uint8 button, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.which = which;
  return e;
}

// SDL_Event is a union, so the type decides which member is filled. Types other than controller
// axis motion are written as joystick events.
SDL_Event Axis(Uint32 type, SDL_JoystickID which, Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_CONTROLLERAXISMOTION) {
    e.caxis.which = which;
    e.caxis.axis = axis;
    e.caxis.value = value;
  } else {
    e.jaxis.which = which;
    e.jaxis.axis = axis;
    e.jaxis.value = value;
  }
  return e;
}

// Works like Axis: controller down and up use cbutton, and other types use jbutton. The button
// numbers differ too, being named SDL buttons for a controller and raw indexes for a joystick.
SDL_Event PadButton(Uint32 type, SDL_JoystickID which, Uint8 button) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_CONTROLLERBUTTONDOWN || type == SDL_CONTROLLERBUTTONUP) {
    e.cbutton.which = which;
    e.cbutton.button = button;
  } else {
    e.jbutton.which = which;
    e.jbutton.button = button;
  }
  return e;
}

class SdlInputTest : public InputTest {
 protected:
  // The window size matters for results below: its height turns y around, and both sides scale
  // finger positions.
  SdlInputTest() : sdl(input()) { sdl.SetWindowSize(800, 600); }
  // Also fails when the feed reports an event as not handled, so events that are ignored on
  // purpose still have to return true.
  void Feed(const SDL_Event& e) { EXPECT_TRUE(sdl.HandleEvent(e)); }
  SdlInput sdl;
};

TEST_F(SdlInputTest, KeysByScancode) {
  struct Case {
    SDL_Scancode code;
    platform::Key key;
  };
  // The zeros deserve their own rows: SDL numbers the digit keys 1 to 9 and then 0, on the main
  // row and on the keypad alike, so an offset counted from 0 would be wrong.
  const Case cases[] = {
      {SDL_SCANCODE_W, platform::Key::W},           {SDL_SCANCODE_1, platform::Key::Digit1},
      {SDL_SCANCODE_0, platform::Key::Digit0},      {SDL_SCANCODE_F6, platform::Key::F6},
      {SDL_SCANCODE_ESCAPE, platform::Key::Escape}, {SDL_SCANCODE_LSHIFT, platform::Key::LeftShift},
      {SDL_SCANCODE_LEFTBRACKET, platform::Key::LeftBracket}, {SDL_SCANCODE_KP_ENTER, platform::Key::NumpadEnter},
      {SDL_SCANCODE_RETURN, platform::Key::Enter},  {SDL_SCANCODE_KP_0, platform::Key::Numpad0},
      {SDL_SCANCODE_KP_9, platform::Key::Numpad9},  {SDL_SCANCODE_UP, platform::Key::UpArrow},
  };
  Keyboard& kb = sdl.keyboard();
  for (const Case& c : cases) {
    Feed(KeyEvent(SDL_KEYDOWN, c.code));
    rt().Frame();
    EXPECT_TRUE(kb[c.key].wasPressedThisFrame()) << KeyControlName(c.key);
    // The repeat and the release are sampled in the same frame, which must report a release and no
    // new press.
    Feed(KeyEvent(SDL_KEYDOWN, c.code, 1));  // a repeat changes nothing
    Feed(KeyEvent(SDL_KEYUP, c.code));
    rt().Frame();
    EXPECT_TRUE(kb[c.key].wasReleasedThisFrame()) << KeyControlName(c.key);
  }
  Feed(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F24));  // no such key of ours: handled, ignored
  rt().Frame();
  EXPECT_FALSE(kb.anyKey().isPressed());
}

TEST_F(SdlInputTest, TypedTextIsTheKeyboardsTextForOneFrame) {
  Keyboard& kb = sdl.keyboard();
  // Two text events arrive before one frame and must be joined in order. The second ends in a
  // two-byte UTF-8 character, which has to come through whole.
  for (const char* typed : {"th", "r\xC3\xA9"}) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // SDL's text field is a fixed array. The size limit keeps the copy inside it and ends it with
    // a zero.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", typed);
    Feed(e);
  }
  EXPECT_EQ(kb.text(), "");  // queued until the next sample
  rt().Frame();
  EXPECT_EQ(kb.text(), "thr\xC3\xA9");
  // A frame without new text empties it, so text is never reported twice.
  rt().Frame();
  EXPECT_EQ(kb.text(), "");
}

TEST_F(SdlInputTest, MouseFromTheLowerLeftWithYUp) {
  Mouse& mouse = sdl.mouse();
  Feed(Motion(100, 150, 4, 5));
  Feed(Motion(102, 140, 2, -10));
  Feed(Motion(700, 10, 50, 50, SDL_TOUCH_MOUSEID));  // made up from a touch: ignored
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1.0f;
  // Flipped means the wheel values have the opposite sign, so 1 step becomes -1, and at 120 units
  // a step the scroll reads -120.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Feed(wheel);
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
  Feed(MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1));
  rt().Frame();
  // The last motion wins for the position: y is 600 - 140 = 460. Had the touch motion counted, x
  // would be 700.
  EXPECT_EQ(mouse.position().ReadVector2(), Vector2(102.0f, 460.0f));
  // Deltas add up over the frame with y turned around: x is 4 + 2 = 6, and y is -(5 - 10) = 5.
  EXPECT_EQ(mouse.delta().ReadVector2(), Vector2(6.0f, 5.0f));
  EXPECT_EQ(mouse.scroll().ReadVector2().y, -120.0f);
  EXPECT_TRUE(mouse.rightButton().isPressed());
  EXPECT_TRUE(mouse.backButton().isPressed());
  EXPECT_FALSE(mouse.leftButton().isPressed());

  // Losing the focus releases keys and buttons.
  Feed(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_W));
  rt().Frame();
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  // No key-up or button-up event is sent, so the release seen after the next frame comes from the
  // focus loss alone.
  Feed(focus);
  rt().Frame();
  EXPECT_FALSE(sdl.keyboard()[platform::Key::W].isPressed());
  EXPECT_FALSE(mouse.rightButton().isPressed());
}

TEST_F(SdlInputTest, ControllersMapToGamepadControls) {
  Gamepad& pad = sdl.ConnectGamepad(7, false, "Pad");
  Gamepad& ps = sdl.ConnectGamepad(8, true, "DualSense Wireless Controller");
  // Connecting an instance id that is already known returns the existing device instead of adding
  // a second one.
  EXPECT_EQ(&sdl.ConnectGamepad(7, false, "Pad"), &pad);
  EXPECT_EQ(ps.layout(), "DualSenseGamepadHID");
  EXPECT_EQ(ps.productName(), "DualSense Wireless Controller");
  struct Case {
    Uint8 button;
    const char* control;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, "buttonSouth"},       {SDL_CONTROLLER_BUTTON_B, "buttonEast"},
      {SDL_CONTROLLER_BUTTON_X, "buttonWest"},        {SDL_CONTROLLER_BUTTON_Y, "buttonNorth"},
      {SDL_CONTROLLER_BUTTON_BACK, "select"},         {SDL_CONTROLLER_BUTTON_START, "start"},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, "leftStickPress"}, {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "leftShoulder"},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "dpad/up"},     {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "dpad/right"},
      {SDL_CONTROLLER_BUTTON_TOUCHPAD, "touchpadButton"},
  };
  for (const Case& c : cases) {
    Feed(PadButton(SDL_CONTROLLERBUTTONDOWN, 8, c.button));
    rt().Frame();
    // The result is used without a null check, so each name in the table must exist on this pad's
    // layout.
    EXPECT_TRUE(ps.TryGetChildControl(c.control)->isPressed()) << c.control;
    Feed(PadButton(SDL_CONTROLLERBUTTONUP, 8, c.button));
    rt().Frame();
    EXPECT_FALSE(ps.TryGetChildControl(c.control)->isPressed()) << c.control;
  }
  // Neither event has a control to go to, yet both count as handled. The second would press
  // buttonSouth on the generic pad if the instance id were not checked.
  Feed(PadButton(SDL_CONTROLLERBUTTONDOWN, 7, SDL_CONTROLLER_BUTTON_TOUCHPAD));  // no such control on a generic pad
  Feed(PadButton(SDL_CONTROLLERBUTTONDOWN, 99, SDL_CONTROLLER_BUTTON_A));         // unknown instance
  rt().Frame();
  EXPECT_FALSE(pad.buttonSouth().isPressed());

  // Sticks: y up, a radial dead zone; triggers 0 to 1.
  Feed(Axis(SDL_CONTROLLERAXISMOTION, 7, SDL_CONTROLLER_AXIS_LEFTX, 32767));
  // SDL's stick y is negative when pushed up, so the lowest value must read as +1.
  Feed(Axis(SDL_CONTROLLERAXISMOTION, 7, SDL_CONTROLLER_AXIS_RIGHTY, -32768));
  // 26214 / 32767 is about 0.80001, which the tolerance below accepts as 0.8.
  Feed(Axis(SDL_CONTROLLERAXISMOTION, 7, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 26214));
  rt().Frame();
  EXPECT_EQ(pad.leftStick().ReadVector2(), Vector2(1.0f, 0.0f));
  EXPECT_EQ(pad.rightStick().ReadVector2(), Vector2(0.0f, 1.0f));
  EXPECT_NEAR(pad.rightTrigger().ReadValue(), 0.8f, 1e-4f);
  // 3000 / 32767 is about 0.09, under the dead zone's edge of 0.125, so the stick reads exactly
  // zero.
  Feed(Axis(SDL_CONTROLLERAXISMOTION, 7, SDL_CONTROLLER_AXIS_LEFTX, 3000));  // inside the dead zone
  rt().Frame();
  EXPECT_EQ(pad.leftStick().ReadVector2(), Vector2(0.0f, 0.0f));
  Feed(Axis(SDL_CONTROLLERAXISMOTION, 7, SDL_CONTROLLER_AXIS_LEFTX, 16384));
  rt().Frame();
  // Half deflection is rescaled from the edge of the dead zone: (0.5 - 0.125) / 0.8 = 0.469. Since
  // the span is 0.8, full output is already reached at 0.925.
  EXPECT_NEAR(pad.leftStick().ReadVector2().x, (0.5f - 0.125f) / 0.8f, 1e-3f);

  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 7;
  Feed(removed);
  // No frame is needed for the removal. The reference can still be asked whether the device is
  // added, and the other pad becomes the current one.
  EXPECT_FALSE(pad.added());
  EXPECT_EQ(Gamepad::current(), &ps);
}

TEST_F(SdlInputTest, WheelPedalsPaddlesAndShifterGates) {
  SdlInputOptions options;
  // The position in the list gives the gate, counted from 1: button 13 is at index 1 and so
  // presses gate 2.
  options.wheel.gateButtons = {12, 13, 14, 15, 16, 17, -1, 18};
  // The options are given at construction, so this test uses its own feed. The fixture's Feed goes
  // to the other one, hence feed1 below.
  SdlInput feed(input(), options);
  SteeringWheel& wheel = feed.ConnectWheel(3, "Wheel");
  // Connecting the wheel also adds a shifter for its gate buttons. It is fetched here, before the
  // separate shifter is connected and could become the current one.
  HShifter& onWheel = *HShifter::current();
  HShifter& shifter = feed.ConnectShifter(4, "USB Shifter");
  auto feed1 = [&](const SDL_Event& e) { EXPECT_TRUE(feed.HandleEvent(e)); };
  feed1(Axis(SDL_JOYAXISMOTION, 3, 0, -32768));
  // Pedals run backwards: -32768 is fully pressed and reads 1, 32767 is released and reads 0.
  feed1(Axis(SDL_JOYAXISMOTION, 3, 1, -32768));  // throttle floored (inverted pedals)
  feed1(Axis(SDL_JOYAXISMOTION, 3, 2, 32767));   // brake released
  // One button drives two controls: raw index 4 is the upshift paddle and also "button5", since
  // the generic names count from 1.
  feed1(PadButton(SDL_JOYBUTTONDOWN, 3, 4));
  feed1(PadButton(SDL_JOYBUTTONDOWN, 3, 13));   // gate 2 through the wheel
  feed1(PadButton(SDL_JOYBUTTONDOWN, 4, 7));    // reverse on the separate shifter
  rt().Frame();
  EXPECT_EQ(wheel.steer().ReadValue(), -1.0f);
  EXPECT_EQ(wheel.throttle().ReadValue(), 1.0f);
  EXPECT_EQ(wheel.brake().ReadValue(), 0.0f);
  EXPECT_TRUE(wheel.shiftUp().isPressed());
  EXPECT_TRUE(wheel.TryGetChildControl("button5")->isPressed());
  EXPECT_TRUE(onWheel.gate(2).isPressed());
  EXPECT_TRUE(shifter.reverse().isPressed());
  EXPECT_EQ(onWheel.kind(), InputDeviceKind::Other);

  SDL_Event removed{};
  removed.type = SDL_JOYDEVICEREMOVED;
  removed.jdevice.which = 3;
  // Removing instance 3 takes the wheel and the shifter that came with it, while the shifter under
  // instance 4 stays.
  feed1(removed);
  EXPECT_FALSE(wheel.added());
  EXPECT_FALSE(onWheel.added());
  EXPECT_TRUE(shifter.added());
}

TEST_F(SdlInputTest, FingersAndAccelerometer) {
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  // This id does not fit in 32 bits and could not be held exactly in a float control, so it has to
  // be replaced by a small one.
  finger.tfinger.fingerId = 123456789012LL;
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.75f;
  Feed(finger);
  rt().Frame();
  ASSERT_NE(sdl.touchscreen(), nullptr);
  EXPECT_EQ(sdl.touchscreen()->touchCount(), 1);
  // Finger positions are fractions of the window with y downward: 0.25 * 800 = 200, and (1 - 0.75)
  // * 600 = 150.
  EXPECT_EQ(sdl.touchscreen()->position().ReadVector2(), Vector2(200.0f, 150.0f));
  // Finger pointer ids count from 0 (negative ids are the mouse's).
  SDL_Event second = finger;
  second.tfinger.fingerId = 5;
  Feed(second);
  rt().Frame();
  // Ids are handed out in order of arrival: the first finger gets 0 and the second gets 1,
  // whatever SDL called them.
  EXPECT_EQ(sdl.touchscreen()->TryGetChildControl("touch0/touchId")->ReadValue(), 0.0f);
  EXPECT_TRUE(sdl.touchscreen()->touch(0).isPressed());
  EXPECT_EQ(sdl.touchscreen()->TryGetChildControl("touch1/touchId")->ReadValue(), 1.0f);
  second.type = SDL_FINGERUP;
  Feed(second);
  finger.type = SDL_FINGERUP;
  Feed(finger);
  rt().Frame();
  EXPECT_EQ(sdl.touchscreen()->touchCount(), 0);

  Accelerometer& acc = sdl.ConnectAccelerometer(9, "Accelerometer");
  // The sensor is switched on explicitly before its first event is fed.
  input().EnableDevice(acc);
  SDL_Event sensor{};
  sensor.type = SDL_SENSORUPDATE;
  sensor.sensor.which = 9;
  // SDL reports m/s², and the control reads in units of g with the sign turned: 4.903325 / 9.80665
  // = 0.5, and upright gives -1 on y.
  sensor.sensor.data[0] = -4.903325f;
  sensor.sensor.data[1] = 9.80665f;  // held upright
  Feed(sensor);
  rt().Frame();
  EXPECT_NEAR(acc.acceleration().ReadVector3().x, 0.5f, 1e-6f);
  EXPECT_NEAR(acc.acceleration().ReadVector3().y, -1.0f, 1e-6f);
}

TEST_F(SdlInputTest, DevicesThatCannotBeOpenedAreSkipped) {
  // Without SDL's joystick subsystem nothing opens; the feed logs and goes on.
  platform_test::LogCapture logs;
  SDL_Event added{};
  added.type = SDL_CONTROLLERDEVICEADDED;
  added.cdevice.which = 0;
  Feed(added);
  added.type = SDL_JOYDEVICEADDED;
  Feed(added);
  EXPECT_EQ(input().devices().size(), 2u);  // the keyboard and the mouse
  SDL_Event other{};
  other.type = SDL_DROPFILE;
  // An event that has nothing to do with input returns false, so the caller can tell that the feed
  // did not take it.
  EXPECT_FALSE(sdl.HandleEvent(other));
}

}  // namespace
