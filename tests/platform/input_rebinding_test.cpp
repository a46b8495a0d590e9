/*
 * Drives interactive rebinding from start to end: an operation is started on one binding,
 * simulated input is queued, and a frame lets the operation see it. It then either completes and
 * writes the chosen control into the binding's override path, or is canceled and leaves the
 * binding as it was. The fixture owns the current operation and keeps a list of endings that
 * outlives it, so tests can tell completion, cancellation and silent disposal apart. Later tests
 * replace or destroy the operation from inside its own completion callback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/input_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace platform;
using platform_test::InputTest;

class RebindingTest : public InputTest {
 protected:
  RebindingTest() : kb(input().AddDevice<Keyboard>()), pad(input().AddDevice<Gamepad>("DualSenseGamepadHID")) {}
  // Starts a default rebinding of `action`'s binding and records how it ends.
  InputActionRebindingOperation& Start(InputAction& action, int index) {
    // Assigning here destroys the operation from an earlier Start. The callbacks write to the
    // fixture's list, which stays until a test clears it.
    op = action.PerformInteractiveRebinding(index);
    op->OnComplete([this](InputActionRebindingOperation& o) { ends.push_back("complete " + o.selectedControl()->path()); })
        .OnCancel([this](InputActionRebindingOperation&) { ends.push_back("cancel"); });
    op->Start();
    return *op;
  }
  Keyboard& kb;
  Gamepad& pad;
  std::unique_ptr<InputActionRebindingOperation> op;
  std::vector<std::string> ends;
};

TEST_F(RebindingTest, ThePressedControlBecomesTheOverride) {
  InputAction up("Gear Shift Up", InputActionType::Button, "<Keyboard>/leftShift", "", "", "Button");
  Start(up, 0);
  EXPECT_TRUE(op->started());
  EXPECT_EQ(op->expectedControlType(), "Button");
  // A nudge of the stick does not press its direction; a stick is no button.
  input().QueueValue(pad.leftStick(), Vector2(0.4f, 0.0f));
  rt().Frame();
  EXPECT_TRUE(op->started());
  input().Press(pad.buttonSouth());
  rt().Frame();
  EXPECT_TRUE(op->completed());
  EXPECT_FALSE(op->started());
  EXPECT_EQ(ends, (std::vector<std::string>{"complete /DualSenseGamepadHID/buttonSouth"}));
  // The control's path names the device, while the override names its layout in angle brackets, so
  // it can match another device of that layout.
  EXPECT_EQ(up.bindings()[0].overridePath, "<DualSenseGamepadHID>/buttonSouth");
  std::string layout, path;
  // The last two arguments are outputs: the layout and the control path within it.
  EXPECT_EQ(up.GetBindingDisplayString(0, InputBindingDisplayOptions::None, layout, path), "Cross");
  EXPECT_EQ(layout, "DualSenseGamepadHID");
  EXPECT_EQ(path, "buttonSouth");
  EXPECT_TRUE(InputSystem::IsFirstLayoutBasedOnSecond(layout, "Gamepad"));
}

TEST_F(RebindingTest, ThresholdsExclusionsAndCancels) {
  InputAction throttle("Throttle", InputActionType::Value, "<Keyboard>/w", "", "", "Axis");
  // The exclusion is added after the start but still counts, because no input is looked at before
  // the next frame. It names the base layout and covers the derived pad as well.
  Start(throttle, 0).WithControlsExcluding("<Gamepad>/leftTrigger");
  input().QueueValue(pad.rightTrigger(), 0.1f);  // below the threshold
  input().QueueValue(pad.leftTrigger(), 1.0f);   // excluded
  rt().Frame();
  EXPECT_TRUE(op->started());
  input().QueueValue(pad.rightTrigger(), 0.9f);
  rt().Frame();
  EXPECT_EQ(throttle.bindings()[0].overridePath, "<DualSenseGamepadHID>/rightTrigger");

  ends.clear();
  Start(throttle, 0);
  input().Press(kb[Key::Escape]);
  rt().Frame();
  EXPECT_EQ(ends, (std::vector<std::string>{"cancel"}));
  EXPECT_TRUE(op->canceled());
  // Canceling keeps the override from the earlier completed run and does not fall back to the
  // original path.
  EXPECT_EQ(throttle.bindings()[0].overridePath, "<DualSenseGamepadHID>/rightTrigger");

  ends.clear();
  Start(throttle, 0);
  op->Cancel();
  // A second cancel does nothing, so the list holds one entry.
  op->Cancel();
  EXPECT_EQ(ends, (std::vector<std::string>{"cancel"}));
  // A key held before the start does not count; only changes after it do.
  input().Release(kb[Key::Escape]);
  input().Press(kb[Key::G]);
  rt().Frame();
  Start(throttle, 0);
  // G is still down but has not changed since the start, so this frame must not complete the
  // operation.
  rt().Frame();
  EXPECT_TRUE(op->started());
  // Disposing ends the operation without either callback: the one "cancel" in the list is from the
  // run before, and H adds nothing.
  op->Dispose();
  input().Press(kb[Key::H]);
  rt().Frame();
  EXPECT_EQ(ends, (std::vector<std::string>{"cancel"}));
  EXPECT_FALSE(op->started());
}

TEST_F(RebindingTest, CompositePartsOneAfterAnother) {
  // Binding 0 is the composite, and its parts up, down, left and right are bindings 1 to 4.
  InputAction move("Move", InputActionType::Value, "", "", "", "Vector2");
  move.AddCompositeBinding("2DVector")
      .With("up", "<Keyboard>/w")
      .With("down", "<Keyboard>/s")
      .With("left", "<Keyboard>/a")
      .With("right", "<Keyboard>/d");
  // Each completion starts the next part, as a rebinding page does.
  int index = 1;
  // A std::function lets the lambda call itself by name. From the second part on, it replaces the
  // operation whose callback is still running.
  std::function<void()> next = [&] {
    op = move.PerformInteractiveRebinding(index);
    op->OnComplete([&](InputActionRebindingOperation&) {
      // The index goes 2, 3, 4 and starts the next part each time. After the fourth completion it
      // is 5 and the chain ends.
      if (++index <= 4) next();
    });
    op->Start();
  };
  next();
  EXPECT_EQ(op->expectedControlType(), "Button");
  for (Key k : {Key::I, Key::K, Key::J, Key::L}) {
    input().Press(kb[k]);
    rt().Frame();
    // The next operation is already listening when the key goes up, so this also shows that a
    // release is not taken as a choice.
    input().Release(kb[k]);
    rt().Frame();
  }
  EXPECT_EQ(index, 5);
  EXPECT_EQ(move.GetBindingDisplayString(0), "I/K/J/L");

  // A composite itself is not rebound as a whole.
  platform_test::LogCapture logs;
  auto whole = move.PerformInteractiveRebinding(0);
  whole->Start();
  EXPECT_FALSE(whole->started());
  EXPECT_TRUE(logs.Contains(LogKind::Warning, "rebound part by part"));
}

TEST_F(RebindingTest, TheOperationMayBeDestroyedInItsCallback) {
  InputAction fire("Fire", InputActionType::Button, "<Keyboard>/space");
  op = fire.PerformInteractiveRebinding(0);
  bool done = false;
  op->OnComplete([&](InputActionRebindingOperation&) {
    // The flag is set after the reset through the callback's own capture, so the callback has to
    // outlive the operation that ran it.
    op.reset();
    done = true;
  });
  op->Start();
  input().Press(kb[Key::Enter]);
  rt().Frame();
  EXPECT_TRUE(done);
  EXPECT_EQ(op, nullptr);
  EXPECT_EQ(fire.bindings()[0].overridePath, "<Keyboard>/enter");
}

}  // namespace
