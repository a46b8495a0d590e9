/*
 * Builds each device type by looking up its controls by name once and keeping pointers to them, so
 * the accessors only follow a pointer. The InputDevice base is constructed from the layout before
 * the lookups run, and the names used here have to agree with the names in that layout. Each
 * current() asks the input system for the device of its own type and keeps no state here.
 */
#include "vexa/platform/input/devices.h"

#include "vexa/platform/input/input_system.h"

namespace platform {

Keyboard::Keyboard(const InputDeviceLayout& layout) : InputDevice(layout) {
  // The slot number is the Key's own value, which is what lets operator[] index with the key.
  // Key::Count sizes the array and is not looked up itself.
  for (std::size_t i = 0; i < keys_.size(); ++i) keys_[i] = &Control(KeyControlName(static_cast<Key>(i)));
  anyKey_ = &Control("anyKey");
}
Keyboard* Keyboard::current() { return InputSystem::CurrentDevice<Keyboard>(); }

Pointer::Pointer(const InputDeviceLayout& layout)
    : InputDevice(layout), position_(&Control("position")), delta_(&Control("delta")), press_(&Control("press")) {}
Pointer* Pointer::current() { return InputSystem::CurrentDevice<Pointer>(); }

// The Pointer constructor runs first and finds position, delta and press, so a mouse layout must
// offer those as well as the buttons and scroll.
Mouse::Mouse(const InputDeviceLayout& layout)
    : Pointer(layout),
      left_(&Control("leftButton")),
      right_(&Control("rightButton")),
      middle_(&Control("middleButton")),
      forward_(&Control("forwardButton")),
      back_(&Control("backButton")),
      scroll_(&Control("scroll")) {}
Mouse* Mouse::current() { return InputSystem::CurrentDevice<Mouse>(); }

Touchscreen::Touchscreen(const InputDeviceLayout& layout) : Pointer(layout) {
  // The names run from "touch0" to "touch9", matching the index that touch() takes.
  for (int i = 0; i < kMaxTouches; ++i) touches_[static_cast<std::size_t>(i)] = &Control("touch" + std::to_string(i));
  // The array starts out as zeros, and 0 would read as a held finger id, so the slots are marked
  // free explicitly.
  fingerIds_.fill(-1);
}
Touchscreen* Touchscreen::current() { return InputSystem::CurrentDevice<Touchscreen>(); }

// Counted afresh on each call from the pressed state of the touch controls, not from the feed-side
// finger ids.
int Touchscreen::touchCount() const {
  int count = 0;
  for (const InputControl* t : touches_)
    if (t->isPressed()) ++count;
  return count;
}

// These pointers have no default value in the class, so a control added there needs its lookup in
// this list too.
Gamepad::Gamepad(const InputDeviceLayout& layout)
    : InputDevice(layout),
      south_(&Control("buttonSouth")),
      east_(&Control("buttonEast")),
      west_(&Control("buttonWest")),
      north_(&Control("buttonNorth")),
      leftShoulder_(&Control("leftShoulder")),
      rightShoulder_(&Control("rightShoulder")),
      leftTrigger_(&Control("leftTrigger")),
      rightTrigger_(&Control("rightTrigger")),
      start_(&Control("start")),
      select_(&Control("select")),
      leftStickPress_(&Control("leftStickPress")),
      rightStickPress_(&Control("rightStickPress")),
      leftStick_(&Control("leftStick")),
      rightStick_(&Control("rightStick")),
      dpad_(&Control("dpad")) {}
Gamepad* Gamepad::current() { return InputSystem::CurrentDevice<Gamepad>(); }

Joystick::Joystick(const InputDeviceLayout& layout)
    : InputDevice(layout), stick_(&Control("stick")), trigger_(&Control("trigger")) {}
Joystick* Joystick::current() { return InputSystem::CurrentDevice<Joystick>(); }

SteeringWheel::SteeringWheel(const InputDeviceLayout& layout)
    : InputDevice(layout),
      steer_(&Control("steer")),
      throttle_(&Control("throttle")),
      brake_(&Control("brake")),
      clutch_(&Control("clutch")),
      shiftUp_(&Control("shiftUp")),
      shiftDown_(&Control("shiftDown")) {}
SteeringWheel* SteeringWheel::current() { return InputSystem::CurrentDevice<SteeringWheel>(); }

HShifter::HShifter(const InputDeviceLayout& layout) : InputDevice(layout), reverse_(&Control("reverse")) {
  // Slots count from 0 and gears from 1: slot 0 holds "gear1" and slot 6 holds "gear7". gate()
  // subtracts one to match.
  for (int i = 0; i < kForwardGates; ++i) gates_[static_cast<std::size_t>(i)] = &Control("gear" + std::to_string(i + 1));
}
HShifter* HShifter::current() { return InputSystem::CurrentDevice<HShifter>(); }

Accelerometer::Accelerometer(const InputDeviceLayout& layout)
    : InputDevice(layout), acceleration_(&Control("acceleration")) {}
Accelerometer* Accelerometer::current() { return InputSystem::CurrentDevice<Accelerometer>(); }

}  // namespace platform
