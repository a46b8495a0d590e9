/*
 * Computes a control's value from its device's state slots on each call, with no cached copy of
 * its own. The private eval_ selects the formula, while the public type decides which reader
 * magnitude uses, so the two must agree for a control. Press and release queries compare stored
 * sample counts with the device's current one.
 */
#include "vexa/platform/input/input_control.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/input/input_device.h"
#include "vexa/platform/input/input_names.h"

namespace platform {

std::string_view ControlTypeName(InputControlType type) {
  switch (type) {
    case InputControlType::Button: return "Button";
    case InputControlType::Key: return "Key";
    case InputControlType::Axis: return "Axis";
    case InputControlType::Stick: return "Stick";
    case InputControlType::Dpad: return "Dpad";
    case InputControlType::Vector2: return "Vector2";
    case InputControlType::Vector3: return "Vector3";
    case InputControlType::Touch: return "Touch";
  }
  return "Button";
}

InputValueType ValueTypeOf(InputControlType type) {
  switch (type) {
    case InputControlType::Stick:
    case InputControlType::Dpad:
    case InputControlType::Vector2: return InputValueType::Vector2;
    case InputControlType::Vector3: return InputValueType::Vector3;
    default: return InputValueType::Float;
  }
}

bool InputControl::MatchesName(std::string_view name) const {
  if (input_detail::EqualsIgnoreCase(name_, name)) return true;
  return std::any_of(aliases_.begin(), aliases_.end(),
                     [&](const std::string& alias) { return input_detail::EqualsIgnoreCase(alias, name); });
}

float InputControl::ReadValue() const {
  const InputDevice& d = *device_;
  switch (eval_) {
    case Eval::Slot: return d.slot(a_);
    case Eval::Positive: return std::max(d.slot(a_), 0.0f);
    case Eval::Negative: return std::max(-d.slot(a_), 0.0f);
    case Eval::Difference: return d.slot(a_) - d.slot(b_);
    // The result is a plain 0 or 1, with each slot judged against a fixed 0.5, not the control's
    // own press point.
    case Eval::AnyOf:
      for (int s = firstSlot_; s < endSlot_; ++s)
        if (d.slot(s) >= 0.5f) return 1.0f;
      return 0.0f;
    case Eval::Pair:
    case Eval::DpadPair:
    case Eval::Triple: return 0.0f;
  }
  return 0.0f;
}

Vector2 InputControl::ReadVector2() const {
  const InputDevice& d = *device_;
  switch (eval_) {
    case Eval::Pair:
    case Eval::Triple: return {d.slot(a_), d.slot(b_)};
    // Opposite directions cancel: right and up held give (1, 1), and left and right together give
    // x = 0.
    case Eval::DpadPair: return {d.slot(d_) - d.slot(c_), d.slot(a_) - d.slot(b_)};
    default: return {ReadValue(), 0.0f};
  }
}

Vector3 InputControl::ReadVector3() const {
  if (eval_ == Eval::Triple) return {device_->slot(a_), device_->slot(b_), device_->slot(c_)};
  const Vector2 v = ReadVector2();
  return {v.x, v.y, 0.0f};
}

float InputControl::magnitude() const {
  switch (valueType()) {
    // The absolute value lets an axis at -0.7 count as pressed with a press point of 0.5.
    case InputValueType::Float: return std::fabs(ReadValue());
    case InputValueType::Vector2: {
      const Vector2 v = ReadVector2();
      return std::sqrt(v.x * v.x + v.y * v.y);
    }
    case InputValueType::Vector3: {
      const Vector3 v = ReadVector3();
      return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
  }
  return 0.0f;
}

// Before the first sample both counts are 0 and would match, so a zero count is ruled out first.
bool InputControl::wasPressedThisFrame() const {
  const std::uint64_t sample = device_->sampleCount();
  return sample != 0 && pressedUpdate_ == sample;
}

bool InputControl::wasReleasedThisFrame() const {
  const std::uint64_t sample = device_->sampleCount();
  return sample != 0 && releasedUpdate_ == sample;
}

}  // namespace platform
