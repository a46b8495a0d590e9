/*
 * Lets a player choose a new control for a binding by using it. An operation is set up through
 * chained calls, and Start puts it on the input system's list; from then on it is shown state
 * changes through OnStateChange until one picks a control, cancels it, or Stop takes it off. A
 * pick is written to the action as a binding override before the completion callback runs.
 * Callbacks may destroy the operation, so nothing touches its members after calling one.
 */
#include "vexa/platform/input/rebinding.h"

#include <algorithm>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/control_path.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/input/input_names.h"
#include "vexa/platform/input/input_system.h"

namespace platform {

using input_detail::EqualsIgnoreCase;

// Returns an operation that is set up but not started; the caller may adjust it, must call Start,
// and has to keep it alive, as destroying it stops it. A bad index is let through here and refused
// by Start.
std::unique_ptr<InputActionRebindingOperation> InputAction::PerformInteractiveRebinding(int bindingIndex) {
  auto op = std::make_unique<InputActionRebindingOperation>();
  static const std::string kCancelPath = "<Keyboard>/escape";
  op->WithAction(*this).WithTargetBinding(bindingIndex).WithCancelingThrough(kCancelPath);
  std::string expected = expectedControlType_;
  if (bindingIndex >= 0 && static_cast<std::size_t>(bindingIndex) < bindings_.size() &&
      bindings_[static_cast<std::size_t>(bindingIndex)].isPartOfComposite) {
    // A part of a two-axis composite takes a button; a part of a one-axis one any single value.
    expected = "Axis";
    // The parts of a composite follow its own entry, so the nearest composite at or before the
    // index is the owner. With "2DVector" at 0 and its parts at 1 to 4, index 3 walks back to 0
    // and expects a button. Only the start of the path is compared, so text after the kind doesn't
    // matter.
    for (int i = bindingIndex; i >= 0; --i)
      if (bindings_[static_cast<std::size_t>(i)].isComposite) {
        const std::string& kind = bindings_[static_cast<std::size_t>(i)].path;
        if (kind.starts_with("2DVector") || kind.starts_with("Dpad")) expected = "Button";
        break;
      }
  }
  op->WithExpectedControlType(std::move(expected));
  return op;
}

InputActionRebindingOperation::~InputActionRebindingOperation() { Stop(); }

InputActionRebindingOperation& InputActionRebindingOperation::WithAction(InputAction& action) {
  action_ = &action;
  return *this;
}
InputActionRebindingOperation& InputActionRebindingOperation::WithTargetBinding(int bindingIndex) {
  bindingIndex_ = bindingIndex;
  return *this;
}
InputActionRebindingOperation& InputActionRebindingOperation::WithExpectedControlType(std::string type) {
  expectedControlType_ = std::move(type);
  return *this;
}
InputActionRebindingOperation& InputActionRebindingOperation::WithControlsExcluding(std::string path) {
  excluded_.push_back(std::move(path));
  return *this;
}
InputActionRebindingOperation& InputActionRebindingOperation::WithCancelingThrough(std::string path) {
  cancelPaths_.push_back(std::move(path));
  return *this;
}
InputActionRebindingOperation& InputActionRebindingOperation::WithMagnitudeHavingToBeGreaterThan(float magnitude) {
  // A negative threshold becomes 0. The comparison is strict, so a control at rest is not picked
  // even then.
  threshold_ = std::max(0.0f, magnitude);
  return *this;
}
InputActionRebindingOperation& InputActionRebindingOperation::OnComplete(Callback callback) {
  onComplete_ = std::move(callback);
  return *this;
}
InputActionRebindingOperation& InputActionRebindingOperation::OnCancel(Callback callback) {
  onCancel_ = std::move(callback);
  return *this;
}

// Does nothing while already running. A finished or canceled operation can be started again, which
// clears its earlier result.
void InputActionRebindingOperation::Start() {
  if (started_) return;
  if (action_ == nullptr || bindingIndex_ < 0 ||
      static_cast<std::size_t>(bindingIndex_) >= action_->bindings().size()) {
    Debug::LogWarning("Interactive rebinding needs an action and one of its bindings; it does not start.");
    return;
  }
  if (action_->bindings()[static_cast<std::size_t>(bindingIndex_)].isComposite) {
    Debug::LogWarning("InputAction '" + action_->ToString() +
                      "': a composite binding is rebound part by part; the rebinding does not start.");
    return;
  }
  InputSystem& system = InputSystem::Current();
  started_ = true;
  completed_ = false;
  canceled_ = false;
  selected_ = nullptr;
  // Changes applied up to now are ignored, so input that came before the start can't be taken as
  // the player's choice.
  startSerial_ = system.eventSerial_;
  system.rebinds_.push_back(this);
}

// Leaves an empty place in the list instead of erasing, because the list may be being walked when
// a callback stops or destroys an operation. The flag tells the system there are places to close
// up. The lookup must not create an input system, as this also runs from the destructor.
void InputActionRebindingOperation::Stop() {
  if (!started_) return;
  started_ = false;
  if (InputSystem* system = InputSystem::CurrentOrNull()) {
    auto& list = system->rebinds_;
    const auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) {
      *it = nullptr;
      system->listsHaveHoles_ = true;
    }
  }
}

// Has no effect once the operation has completed or stopped, so the cancel callback can't follow a
// completion.
void InputActionRebindingOperation::Cancel() {
  if (!started_) return;
  Stop();
  canceled_ = true;
  if (!onCancel_) return;
  const Callback callback = onCancel_;  // this object may be destroyed inside the call
  callback(*this);
}

// Ends the operation silently: neither callback is raised, and whatever they captured is released.
void InputActionRebindingOperation::Dispose() {
  Stop();
  onComplete_ = nullptr;
  onCancel_ = nullptr;
}

// An empty type accepts any control. "Button" also takes keys, and a name outside the three known
// ones has to equal the control's layout.
bool InputActionRebindingOperation::Fits(const InputControl& control) const {
  const std::string& e = expectedControlType_;
  if (e.empty()) return true;
  const InputControlType t = control.type();
  using Kind = InputControlType;
  if (EqualsIgnoreCase(e, "Button")) return t == Kind::Button || t == Kind::Key;
  if (EqualsIgnoreCase(e, "Axis")) return control.valueType() == InputValueType::Float && t != Kind::Touch;
  if (EqualsIgnoreCase(e, "Vector2")) return t == Kind::Stick || t == Kind::Dpad || t == Kind::Vector2;
  return EqualsIgnoreCase(e, control.layout());
}

void InputActionRebindingOperation::OnStateChange(InputDevice& device, int first, int end, std::uint64_t serial) {
  if (!started_ || serial <= startSerial_) return;
  InputControl* best = nullptr;
  float bestMagnitude = threshold_;
  for (InputControl* c : device.allControls()) {
    // Both ranges exclude their end: for a change of slots 4 to 6, a control ending at 4 or
    // starting at 6 is untouched.
    if (c->endSlot_ <= first || c->firstSlot_ >= end) continue;
    if (c->noisy() || c->synthetic()) continue;
    // Canceling is checked before the type and the exclusions, so Escape cancels even when a stick
    // is expected, and it wins over a candidate already found.
    if (c->isPressed() &&
        std::any_of(cancelPaths_.begin(), cancelPaths_.end(),
                    [&](const std::string& p) { return InputControlPath::MatchesPrefix(p, *c); })) {
      Cancel();
      return;
    }
    if (!Fits(*c)) continue;
    // Excluding a control also excludes the controls that share its state.
    if (std::any_of(excluded_.begin(), excluded_.end(), [&](const std::string& p) {
          return InputControlPath::MatchesPrefix(p, *c) ||
                 (c->source_ != nullptr && InputControlPath::MatchesPrefix(p, *c->source_));
        }))
      continue;
    // Buttons count once pressed; other controls above the threshold.
    const bool button = c->type() == InputControlType::Button || c->type() == InputControlType::Key;
    if (button && !c->isPressed()) continue;
    const float m = c->magnitude();
    // Starting from the threshold, the strongest control wins and the earlier one keeps a tie.
    // With 0.5 as the threshold, 0.4 is passed over, 0.7 is taken and a second 0.7 changes
    // nothing. Pressed buttons must exceed it too.
    if (m > bestMagnitude) {
      bestMagnitude = m;
      best = c;
    }
  }
  if (best == nullptr) return;
  // Stopped before the override is applied, so that code reacting to the changed binding or the
  // callback sees a finished operation and can start it again.
  Stop();
  completed_ = true;
  selected_ = best;
  action_->ApplyBindingOverride(bindingIndex_, InputControlPath::For(*best));
  if (!onComplete_) return;
  const Callback callback = onComplete_;  // this object may be destroyed inside the call
  callback(*this);
}

}  // namespace platform
