#pragma once
// Interactive rebinding: waits for the player to actuate a control and makes
// it the override path of one binding of an action.
//
//   auto op = action.PerformInteractiveRebinding(index);  // defaults set up
//   op->OnComplete([](InputActionRebindingOperation& o) { ... })
//      .OnCancel([](InputActionRebindingOperation& o) { ... });
//   op->Start();
//
// While started, every state change the input system samples is offered to
// the operation: a control that changes to an actuation above the threshold
// (0.2 by default; buttons must reach their press point), fits the expected
// control type, is neither noisy nor synthetic nor below an excluded path
// (nor sharing the state of an excluded control), completes it (its path
// "<Layout>/control" becomes the binding's override); a press on a
// canceling path (by default "<Keyboard>/escape") cancels it. Only changes
// sampled after Start count. The callbacks run on the main thread, during
// the sample or inside Cancel(); the operation may be destroyed inside them.
//
// Expected control types: "" any; "Button" buttons and keys (triggers are
// analog buttons); "Axis" every control with one float; "Key" keys; "Vector2"
// sticks, d-pads and two-float controls; "Stick", "Dpad", "Vector3" those.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class InputAction;
class InputControl;
class InputDevice;

class InputActionRebindingOperation {
 public:
  using Callback = std::function<void(InputActionRebindingOperation&)>;

  InputActionRebindingOperation() = default;
  // Stops a running operation without callbacks.
  ~InputActionRebindingOperation();
  InputActionRebindingOperation(const InputActionRebindingOperation&) = delete;
  InputActionRebindingOperation& operator=(const InputActionRebindingOperation&) = delete;

  InputActionRebindingOperation& WithAction(InputAction& action);
  InputActionRebindingOperation& WithTargetBinding(int bindingIndex);
  InputActionRebindingOperation& WithExpectedControlType(std::string type);
  InputActionRebindingOperation& WithControlsExcluding(std::string path);
  InputActionRebindingOperation& WithCancelingThrough(std::string path);
  InputActionRebindingOperation& WithMagnitudeHavingToBeGreaterThan(float magnitude);
  InputActionRebindingOperation& OnComplete(Callback callback);
  InputActionRebindingOperation& OnCancel(Callback callback);

  // Begins waiting; without an action or with a binding index out of range it
  // logs a warning and does not start.
  void Start();
  // Ends a started operation as canceled (OnCancel runs).
  void Cancel();
  // Ends it without callbacks; a disposed operation can be set up and started again.
  void Dispose();

  bool started() const { return started_; }
  bool completed() const { return completed_; }
  bool canceled() const { return canceled_; }
  InputAction* action() const { return action_; }
  int bindingIndex() const { return bindingIndex_; }
  const std::string& expectedControlType() const { return expectedControlType_; }
  // The control that completed the operation.
  InputControl* selectedControl() const { return selected_; }

 private:
  friend class InputSystem;
  // A change of [first, end) of `device`, sampled as change number `serial`.
  void OnStateChange(InputDevice& device, int first, int end, std::uint64_t serial);
  bool Fits(const InputControl& control) const;
  void Stop();

  InputAction* action_ = nullptr;
  int bindingIndex_ = -1;
  std::string expectedControlType_;
  std::vector<std::string> excluded_;
  std::vector<std::string> cancelPaths_;
  float threshold_ = 0.2f;
  Callback onComplete_;
  Callback onCancel_;
  bool started_ = false;
  bool completed_ = false;
  bool canceled_ = false;
  std::uint64_t startSerial_ = 0;
  InputControl* selected_ = nullptr;
};

}  // namespace platform
