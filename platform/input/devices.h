#pragma once
// The device types: Keyboard, Pointer (Mouse, Touchscreen), Gamepad,
// Joystick, SteeringWheel, HShifter and Accelerometer, with named access to
// their controls. Devices are made by the input system (InputSystem::
// AddDevice); current() is the device of that type that was used (or added)
// last in the current runtime, nullptr when there is none.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vexa/platform/input/input_device.h"

namespace platform {

enum class Key : std::uint8_t {
  Space, Enter, Tab, Backquote, Quote, Semicolon, Comma, Period, Slash, Backslash, LeftBracket, RightBracket,
  Minus, Equals,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  LeftShift, RightShift, LeftAlt, RightAlt, LeftCtrl, RightCtrl, LeftMeta, RightMeta, ContextMenu,
  Escape, LeftArrow, RightArrow, UpArrow, DownArrow, Backspace, PageDown, PageUp, Home, End, Insert, Delete,
  CapsLock, NumLock, PrintScreen, ScrollLock, Pause,
  NumpadEnter, NumpadDivide, NumpadMultiply, NumpadPlus, NumpadMinus, NumpadPeriod, NumpadEquals,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Count
};

// The control name of a key: "space", "w", "1", "leftShift", "numpadEnter", "f6".
std::string_view KeyControlName(Key key);

class Keyboard : public InputDevice {
 public:
  explicit Keyboard(const InputDeviceLayout& layout);
  static Keyboard* current();

  InputControl& operator[](Key key) const { return *keys_[static_cast<std::size_t>(key)]; }
  InputControl& anyKey() const { return *anyKey_; }
  // The text typed in the latest sampled frame (UTF-8), in the order typed;
  // empty when none was. Posted with InputSystem::QueueText.
  const std::string& text() const { return text_; }

 private:
  friend class InputSystem;
  std::array<InputControl*, static_cast<std::size_t>(Key::Count)> keys_{};
  InputControl* anyKey_ = nullptr;
  std::string text_;        // the latest sample's
  std::string queuedText_;  // typed since then
};

// Positions are in screen pixels from the lower-left corner, y up; deltas
// are the movement since the last sample.
class Pointer : public InputDevice {
 public:
  explicit Pointer(const InputDeviceLayout& layout);
  static Pointer* current();

  InputControl& position() const { return *position_; }
  InputControl& delta() const { return *delta_; }
  InputControl& press() const { return *press_; }

 private:
  InputControl* position_;
  InputControl* delta_;
  InputControl* press_;
};

// Scroll: 120 per wheel notch, y positive away from the user.
class Mouse : public Pointer {
 public:
  explicit Mouse(const InputDeviceLayout& layout);
  static Mouse* current();

  InputControl& leftButton() const { return *left_; }
  InputControl& rightButton() const { return *right_; }
  InputControl& middleButton() const { return *middle_; }
  InputControl& forwardButton() const { return *forward_; }
  InputControl& backButton() const { return *back_; }
  InputControl& scroll() const { return *scroll_; }

 private:
  InputControl* left_;
  InputControl* right_;
  InputControl* middle_;
  InputControl* forward_;
  InputControl* back_;
  InputControl* scroll_;
};

class Touchscreen : public Pointer {
 public:
  static constexpr int kMaxTouches = 10;
  explicit Touchscreen(const InputDeviceLayout& layout);
  static Touchscreen* current();

  // One finger: press, position, delta and touchId (the feeder's finger id) below it.
  InputControl& touch(int index) const { return *touches_[static_cast<std::size_t>(index)]; }
  // Fingers down in the last sample.
  int touchCount() const;

 private:
  friend class InputSystem;
  std::array<InputControl*, kMaxTouches> touches_{};
  // Feed side: the finger id held by each touch slot (-1 free) and its last position.
  std::array<int, kMaxTouches> fingerIds_{};
  std::array<Vector2, kMaxTouches> fingerPositions_{};
};

class Gamepad : public InputDevice {
 public:
  explicit Gamepad(const InputDeviceLayout& layout);
  static Gamepad* current();

  InputControl& buttonSouth() const { return *south_; }
  InputControl& buttonEast() const { return *east_; }
  InputControl& buttonWest() const { return *west_; }
  InputControl& buttonNorth() const { return *north_; }
  InputControl& leftShoulder() const { return *leftShoulder_; }
  InputControl& rightShoulder() const { return *rightShoulder_; }
  InputControl& leftTrigger() const { return *leftTrigger_; }    // 0 to 1
  InputControl& rightTrigger() const { return *rightTrigger_; }  // 0 to 1
  InputControl& startButton() const { return *start_; }
  InputControl& selectButton() const { return *select_; }
  InputControl& leftStickButton() const { return *leftStickPress_; }
  InputControl& rightStickButton() const { return *rightStickPress_; }
  InputControl& leftStick() const { return *leftStick_; }    // -1 to 1 each axis, y up
  InputControl& rightStick() const { return *rightStick_; }
  InputControl& dpad() const { return *dpad_; }

 private:
  InputControl *south_, *east_, *west_, *north_, *leftShoulder_, *rightShoulder_, *leftTrigger_, *rightTrigger_,
      *start_, *select_, *leftStickPress_, *rightStickPress_, *leftStick_, *rightStick_, *dpad_;
};

class Joystick : public InputDevice {
 public:
  explicit Joystick(const InputDeviceLayout& layout);
  static Joystick* current();

  InputControl& stick() const { return *stick_; }
  InputControl& trigger() const { return *trigger_; }

 private:
  InputControl* stick_;
  InputControl* trigger_;
};

class SteeringWheel : public InputDevice {
 public:
  explicit SteeringWheel(const InputDeviceLayout& layout);
  static SteeringWheel* current();

  InputControl& steer() const { return *steer_; }        // -1 full left to 1 full right
  InputControl& throttle() const { return *throttle_; }  // 0 released to 1 floored
  InputControl& brake() const { return *brake_; }
  InputControl& clutch() const { return *clutch_; }
  InputControl& shiftUp() const { return *shiftUp_; }
  InputControl& shiftDown() const { return *shiftDown_; }

 private:
  InputControl *steer_, *throttle_, *brake_, *clutch_, *shiftUp_, *shiftDown_;
};

// An H-pattern shifter: one button per gate, pressed while the lever sits in it.
class HShifter : public InputDevice {
 public:
  static constexpr int kForwardGates = 7;
  explicit HShifter(const InputDeviceLayout& layout);
  static HShifter* current();

  // The gate of forward gear 1 to 7.
  InputControl& gate(int gear) const { return *gates_[static_cast<std::size_t>(gear - 1)]; }
  InputControl& reverse() const { return *reverse_; }

 private:
  std::array<InputControl*, kForwardGates> gates_{};
  InputControl* reverse_;
};

class Accelerometer : public InputDevice {
 public:
  explicit Accelerometer(const InputDeviceLayout& layout);
  static Accelerometer* current();

  // In g; gravity pulls along -y for a device held upright.
  InputControl& acceleration() const { return *acceleration_; }

 private:
  InputControl* acceleration_;
};

}  // namespace platform
