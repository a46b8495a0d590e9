/*
 * Builds a device's controls from a layout and keeps the float slots they read. The constructor
 * makes the controls with slots of their own through AddControl, which calls itself for children,
 * and LinkSources then adds those that read slots already there. Controls hold slot indexes, so a
 * single Write can change what several of them read. Write and Clear touch only the slots; the
 * input system follows a change with NotePressChanges, which stamps presses and releases with the
 * sample number.
 */
#include "vexa/platform/input/input_device.h"

#include <algorithm>
#include <climits>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/input_names.h"
#include "vexa/platform/input/input_system.h"

namespace platform {

std::string_view DeviceKindName(InputDeviceKind kind) {
  switch (kind) {
    case InputDeviceKind::Keyboard: return "Keyboard";
    case InputDeviceKind::Gamepad: return "Gamepad";
    case InputDeviceKind::Pointer: return "Pointer";
    case InputDeviceKind::Other: return "Other";
  }
  return "Other";
}

InputDevice::InputDevice(const InputDeviceLayout& layout)
    : name_(layout.name), layout_(layout.name), kind_(layout.kind), enabled_(layout.enabledByDefault) {
  // Controls with their own state first; those sharing another control's
  // state once every control exists.
  for (const InputControlEntry& entry : layout.controls)
    if (entry.source.empty() && !entry.anyKey)
      AddControl(entry, entry.name, entry.type, nullptr, entry.displayName.empty() ? entry.name : entry.displayName, true);
  LinkSources(layout);
}

InputDevice::~InputDevice() = default;

InputControl* InputDevice::AddControl(const InputControlEntry& entry, std::string_view name, InputControlType type,
                                      InputControl* parent, std::string displayName, bool ownState) {
  auto owned = std::unique_ptr<InputControl>(new InputControl());
  InputControl* c = owned.get();
  // owned_ keeps each control on the heap, so the raw pointers in controls_, children_ and parent_
  // stay valid while the vectors grow. A control enters controls_ before its children are made,
  // which puts parents first.
  owned_.push_back(std::move(owned));
  controls_.push_back(c);
  c->name_ = std::string(name);
  c->localPath_ = parent != nullptr ? parent->localPath_ + "/" + c->name_ : c->name_;
  c->displayName_ = parent != nullptr ? parent->displayName_ + "/" + displayName : std::move(displayName);
  if (parent == nullptr) c->aliases_ = entry.aliases;
  c->type_ = type;
  c->noisy_ = entry.noisy;
  c->device_ = this;
  c->parent_ = parent;
  if (parent != nullptr) parent->children_.push_back(c);
  if (!ownState) return c;  // the caller points it at existing slots

  // Appends zeroed slots to state_ and makes them this control's range, end exclusive. state_ only
  // grows, so the indexes in resetSlots_ are ascending, which lets Update clear neighbours as one
  // run.
  auto slots = [&](int count) {
    const int first = static_cast<int>(state_.size());
    state_.resize(state_.size() + static_cast<std::size_t>(count), 0.0f);
    if (entry.resetEachFrame)
      for (int i = 0; i < count; ++i) resetSlots_.push_back(first + i);
    c->firstSlot_ = first;
    c->endSlot_ = first + count;
    return first;
  };
  // A child computed from slots its parent already owns.
  auto derived = [&](const char* childName, const char* childDisplay, InputControlType childType,
                     InputControl::Eval eval, int a, int b) {
    // With ownState false the inner call returns before its switch and allocates nothing. The
    // range set below decides which writes concern the child: a dpad with up at slot 0 has x on
    // right 3 and left 2, giving [2, 4), so a change of up leaves x alone.
    InputControl* child = AddControl(entry, childName, childType, c, childDisplay, false);
    child->eval_ = eval;
    child->a_ = a;
    child->b_ = b;
    child->firstSlot_ = std::min(a, b);
    child->endSlot_ = std::max(a, b) + 1;
  };

  switch (type) {
    case InputControlType::Button:
    case InputControlType::Key:
    case InputControlType::Axis:
      c->eval_ = InputControl::Eval::Slot;
      c->a_ = slots(1);
      break;
    case InputControlType::Stick: {
      const int x = slots(2), y = x + 1;
      c->eval_ = InputControl::Eval::Pair;
      c->a_ = x;
      c->b_ = y;
      using E = InputControl::Eval;
      derived("x", "X", InputControlType::Axis, E::Slot, x, x);
      derived("y", "Y", InputControlType::Axis, E::Slot, y, y);
      derived("up", "Up", InputControlType::Button, E::Positive, y, y);
      derived("down", "Down", InputControlType::Button, E::Negative, y, y);
      derived("left", "Left", InputControlType::Button, E::Negative, x, x);
      derived("right", "Right", InputControlType::Button, E::Positive, x, x);
      break;
    }
    case InputControlType::Dpad: {
      // The order up, down, left, right is fixed: QueueValue for a Vector2 writes four values from
      // the up slot in this order.
      const int up = slots(4), down = up + 1, left = up + 2, right = up + 3;
      c->eval_ = InputControl::Eval::DpadPair;
      c->a_ = up;
      c->b_ = down;
      c->c_ = left;
      c->d_ = right;
      using E = InputControl::Eval;
      derived("up", "Up", InputControlType::Button, E::Slot, up, up);
      derived("down", "Down", InputControlType::Button, E::Slot, down, down);
      derived("left", "Left", InputControlType::Button, E::Slot, left, left);
      derived("right", "Right", InputControlType::Button, E::Slot, right, right);
      derived("x", "X", InputControlType::Axis, E::Difference, right, left);
      derived("y", "Y", InputControlType::Axis, E::Difference, up, down);
      break;
    }
    case InputControlType::Vector2:
    case InputControlType::Vector3: {
      const bool three = type == InputControlType::Vector3;
      const int x = slots(three ? 3 : 2);
      c->eval_ = three ? InputControl::Eval::Triple : InputControl::Eval::Pair;
      c->a_ = x;
      c->b_ = x + 1;
      c->c_ = three ? x + 2 : 0;
      using E = InputControl::Eval;
      derived("x", "X", InputControlType::Axis, E::Slot, x, x);
      derived("y", "Y", InputControlType::Axis, E::Slot, x + 1, x + 1);
      if (three) derived("z", "Z", InputControlType::Axis, E::Slot, x + 2, x + 2);
      break;
    }
    case InputControlType::Touch: {
      // Six consecutive slots: with first at 10, press is 10, position 11 and 12, delta 13 and 14,
      // touchId 15, and the range becomes [10, 16). The parts must be added back to back for the
      // range to cover nothing else.
      const int first = static_cast<int>(state_.size());
      InputControlEntry part;
      part.name = "press";
      InputControl* press = AddControl(part, "press", InputControlType::Button, c, "Press", true);
      part.noisy = true;
      AddControl(part, "position", InputControlType::Vector2, c, "Position", true);
      part.resetEachFrame = true;
      AddControl(part, "delta", InputControlType::Vector2, c, "Delta", true);
      part.resetEachFrame = false;
      AddControl(part, "touchId", InputControlType::Axis, c, "Touch Id", true);
      c->eval_ = InputControl::Eval::Slot;
      // The touch as a whole reads its press slot, while its wider range makes a change of any
      // part count as a change of the touch.
      c->a_ = press->a_;
      c->firstSlot_ = first;
      c->endSlot_ = static_cast<int>(state_.size());
      break;
    }
  }
  return c;
}

void InputDevice::LinkSources(const InputDeviceLayout& layout) {
  // The range runs from the lowest to the highest slot of a Key control: keys at 3, 4 and 7 give
  // [3, 8). Without keys the any-key control gets the empty range [0, 0), which no write overlaps.
  int firstKey = INT_MAX, endKey = 0;
  for (const InputControl* c : controls_)
    if (c->type_ == InputControlType::Key) {
      firstKey = std::min(firstKey, c->firstSlot_);
      endKey = std::max(endKey, c->endSlot_);
    }
  for (const InputControlEntry& entry : layout.controls) {
    if (entry.source.empty() && !entry.anyKey) continue;
    const std::string display = entry.displayName.empty() ? entry.name : entry.displayName;
    if (entry.anyKey) {
      InputControl* any = AddControl(entry, entry.name, InputControlType::Button, nullptr, display, false);
      any->eval_ = InputControl::Eval::AnyOf;
      any->synthetic_ = true;
      any->firstSlot_ = firstKey <= endKey ? firstKey : 0;
      any->endSlot_ = firstKey <= endKey ? endKey : 0;
      continue;
    }
    // The source may be a child path with a slash. A source that is itself linked is found only
    // when its entry comes earlier, since this loop adds linked controls one by one.
    const InputControl* source = TryGetChildControl(entry.source);
    PLATFORM_ASSERT(source != nullptr, "a layout control shares the state of a control the layout lacks");
    if (source == nullptr) continue;
    InputControl* c = AddControl(entry, entry.name, entry.type, nullptr, display, false);
    c->source_ = source;
    c->eval_ = source->eval_;
    c->a_ = source->a_;
    c->b_ = source->b_;
    c->c_ = source->c_;
    c->d_ = source->d_;
    c->firstSlot_ = source->firstSlot_;
    c->endSlot_ = source->endSlot_;
  }
}

InputControl* InputDevice::TryGetChildControl(std::string_view localPath) const {
  const InputControl* parent = nullptr;
  InputControl* found = nullptr;
  // Takes one path segment per turn, first among controls without a parent, then among the last
  // match's children; the first match in layout order wins. An empty path gives nullptr.
  while (!localPath.empty()) {
    const std::size_t slash = localPath.find('/');
    const std::string_view part = localPath.substr(0, slash);
    found = nullptr;
    if (parent == nullptr) {
      for (InputControl* c : controls_)
        if (c->parent_ == nullptr && c->MatchesName(part)) {
          found = c;
          break;
        }
    } else {
      for (InputControl* c : parent->children_)
        if (c->MatchesName(part)) {
          found = c;
          break;
        }
    }
    if (found == nullptr) return nullptr;
    parent = found;
    localPath = slash == std::string_view::npos ? std::string_view() : localPath.substr(slash + 1);
  }
  return found;
}

InputControl& InputDevice::Control(std::string_view localPath) const {
  InputControl* c = TryGetChildControl(localPath);
  PLATFORM_ASSERT(c != nullptr, "a device layout lacks a control its device type needs");
  return *c;
}

bool InputDevice::Write(int first, int count, const float* values, bool add) {
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    float& s = state_[static_cast<std::size_t>(first + i)];
    const float v = add ? s + values[i] : values[i];
    // An equal value is no change, and a false result lets Apply stop before any action runs.
    if (v != s) {
      s = v;
      changed = true;
    }
  }
  return changed;
}

void InputDevice::NotePressChanges(int first, int end, std::uint64_t sample) {
  for (InputControl* c : controls_) {
    // Skips controls whose half-open range does not overlap [first, end). Linked controls carry
    // their source's range, so they are stamped along with it.
    if (c->endSlot_ <= first || c->firstSlot_ >= end) continue;
    const bool pressed = c->isPressed();
    // Only a flip against wasPressed_ is stamped, so a control that changes value while held keeps
    // the sample in which it went down.
    if (pressed == c->wasPressed_) continue;
    c->wasPressed_ = pressed;
    (pressed ? c->pressedUpdate_ : c->releasedUpdate_) = sample;
  }
}

// Reads the stamps left by NotePressChanges, not the slots. A key pressed in sample 12 gives true
// for 12 and false for 13, even if still held.
bool InputDevice::HoldsKeyPressedIn(int first, int end, std::uint64_t sample) const {
  for (const InputControl* c : controls_)
    if (c->type_ == InputControlType::Key && c->endSlot_ > first && c->firstSlot_ < end && c->wasPressed_ &&
        c->pressedUpdate_ == sample)
      return true;
  return false;
}

// Leaves wasPressed_ as it was, so that NotePressChanges can still find the releases afterwards.
bool InputDevice::Clear() {
  bool changed = false;
  for (float& s : state_)
    if (s != 0.0f) {
      s = 0.0f;
      changed = true;
    }
  return changed;
}

std::uint64_t InputDevice::sampleCount() const { return system_ != nullptr ? system_->updateCount() : 0; }

}  // namespace platform
