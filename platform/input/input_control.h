#pragma once
// InputControl: one named control of an input device (a key, a button, a
// trigger axis, a stick, a d-pad, a pointer position, an acceleration). A
// control reads the device's sampled state; its value changes only while the
// input system samples the devices at the start of a frame.
//
// Controls form a tree below their device: "leftStick" has the children "x",
// "y", "up", "down", "left" and "right"; their local path is "leftStick/x".
// Names are matched without regard to case.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"

namespace platform {

class InputDevice;

// What a control is; a binding's expected control type names one of these.
enum class InputControlType : std::uint8_t {
  Button,   // 0 or 1 (analog buttons 0 to 1), pressed at its press point
  Key,      // a keyboard key: a button
  Axis,     // one float (-1 to 1 for stick axes, 0 to 1 for triggers and pedals)
  Stick,    // a two-axis stick: x, y and the four directions as children
  Dpad,     // four direction buttons with x and y as children
  Vector2,  // two floats (positions, deltas, scroll)
  Vector3,  // three floats (acceleration)
  Touch,    // one finger of a touch screen: press, position, delta and touchId as children
};

// The layout name of a control type: "Button", "Key", "Axis", "Stick",
// "Dpad", "Vector2", "Vector3", "Touch".
std::string_view ControlTypeName(InputControlType type);

// The kind of value a control gives.
enum class InputValueType : std::uint8_t { Float, Vector2, Vector3 };

// The value type of a control type (Touch gives its press as a float).
InputValueType ValueTypeOf(InputControlType type);

class InputControl {
 public:
  InputControl(const InputControl&) = delete;
  InputControl& operator=(const InputControl&) = delete;

  const std::string& name() const { return name_; }                // "x"
  const std::string& localPath() const { return localPath_; }      // "leftStick/x"
  const std::string& path() const { return path_; }                // "/Gamepad/leftStick/x"
  const std::string& displayName() const { return displayName_; }  // "Left Stick/X"
  InputControlType type() const { return type_; }
  std::string_view layout() const { return ControlTypeName(type_); }
  InputValueType valueType() const { return ValueTypeOf(type_); }
  InputDevice& device() const { return *device_; }
  InputControl* parent() const { return parent_; }
  const std::vector<InputControl*>& children() const { return children_; }
  // Alternative names this control answers to in paths ("cross" for a
  // DualSense gamepad's buttonSouth).
  const std::vector<std::string>& aliases() const { return aliases_; }
  bool MatchesName(std::string_view name) const;

  // Noisy controls change without the user meaning to (pointer positions,
  // deltas, acceleration); synthetic ones are derived from others ("anyKey").
  // Interactive rebinding ignores both.
  bool noisy() const { return noisy_; }
  bool synthetic() const { return synthetic_; }

  // Values of the last sample. ReadValue gives the float of a Float control
  // (0 for vector controls); ReadVector2 the x and y of a Vector2 control (a
  // float control gives (value, 0)); ReadVector3 likewise.
  float ReadValue() const;
  Vector2 ReadVector2() const;
  Vector3 ReadVector3() const;
  // Actuation: the absolute value of a float control, the length of a vector.
  float magnitude() const;

  // Pressed: actuation at or above the press point (0.5). Pressed and
  // released this frame: the control crossed its press point during this
  // frame's sample (a press and a release in one frame give both, except on
  // a keyboard key, whose release then comes in the next frame).
  float pressPoint() const { return pressPoint_; }
  bool isPressed() const { return magnitude() >= pressPoint_; }
  bool wasPressedThisFrame() const;
  bool wasReleasedThisFrame() const;

 private:
  friend class InputDevice;
  friend class InputSystem;
  friend class InputActionRebindingOperation;
  InputControl() = default;

  // How the value is computed from the device's state slots.
  enum class Eval : std::uint8_t {
    Slot,        // state[a]
    Positive,    // max(state[a], 0)
    Negative,    // max(-state[a], 0)
    Difference,  // state[a] - state[b]
    Pair,        // (state[a], state[b])
    DpadPair,    // (state[d] - state[c], state[a] - state[b]) for up a, down b, left c, right d
    Triple,      // (state[a], state[b], state[c])
    AnyOf,       // 1 when any slot in [first, end) is at 0.5 or more
  };

  std::string name_;
  std::string localPath_;
  std::string path_;
  std::string displayName_;
  std::vector<std::string> aliases_;
  InputControlType type_ = InputControlType::Button;
  Eval eval_ = Eval::Slot;
  int a_ = 0, b_ = 0, c_ = 0, d_ = 0;
  int firstSlot_ = 0, endSlot_ = 0;  // the state slots the value depends on
  float pressPoint_ = 0.5f;         // 0 to 1
  bool noisy_ = false;
  bool synthetic_ = false;
  bool wasPressed_ = false;              // pressed at the last state change
  std::uint64_t pressedUpdate_ = 0;      // sample count of the last press
  std::uint64_t releasedUpdate_ = 0;     // sample count of the last release
  InputDevice* device_ = nullptr;
  InputControl* parent_ = nullptr;
  const InputControl* source_ = nullptr;  // the control whose state this one shares, if any
  std::vector<InputControl*> children_;
};

}  // namespace platform
