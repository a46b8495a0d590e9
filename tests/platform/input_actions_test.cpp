/*
 * Drives input actions through virtual devices and checks the values, phases, callbacks and
 * display strings they produce. A test adds devices, enables actions, queues control changes and
 * runs a frame; the changes take effect only when that frame samples them. A callback log records
 * phase and control path as text, so that order and source can be compared exactly. Later tests
 * put callbacks under stress by letting them throw, disable actions or destroy them in the middle
 * of a sample. The last one checks that sampling without changes does not allocate.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "tests/platform/input_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace platform;
using platform_test::CallbackLog;
using platform_test::InputTest;
using platform_test::LogCapture;

TEST_F(InputTest, ValueActionReadsTheStrongestBindingAfterTheSample) {
  Gamepad& pad = input().AddDevice<Gamepad>();
  Keyboard& kb = input().AddDevice<Keyboard>();
  InputAction throttle("Throttle", InputActionType::Value, "<Gamepad>/rightTrigger", "", "", "Axis");
  throttle.AddBinding("<Keyboard>/w");
  throttle.Enable();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  // Queuing alone changes nothing: the value stays 0 until the frame below takes the sample.
  EXPECT_EQ(throttle.ReadValue<float>(), 0.0f);
  rt().Frame();
  EXPECT_EQ(throttle.ReadValue<float>(), 0.8f);
  EXPECT_EQ(throttle.activeControl(), &pad.rightTrigger());
  EXPECT_TRUE(throttle.IsPressed());
  input().Press(kb[Key::W]);
  rt().Frame();
  // The key counts as 1.0 and beats the trigger's 0.8, so the action switches both its value and
  // its active control while the trigger is still held.
  EXPECT_EQ(throttle.ReadValue<float>(), 1.0f);
  EXPECT_EQ(throttle.activeControl(), &kb[Key::W]);
  // The path given to the constructor is binding 0; the one added afterwards is binding 1.
  EXPECT_EQ(throttle.GetBindingIndexForControl(kb[Key::W]), 1);
  input().Release(kb[Key::W]);
  input().QueueValue(pad.rightTrigger(), 0.0f);
  rt().Frame();
  EXPECT_EQ(throttle.ReadValue<float>(), 0.0f);
  EXPECT_EQ(throttle.activeControl(), nullptr);
  EXPECT_EQ(throttle.phase(), InputActionPhase::Waiting);
}

TEST_F(InputTest, CallbacksCarryTheTriggeringControlInOrder) {
  Gamepad& pad = input().AddDevice<Gamepad>();
  struct Case {
    InputActionType type;
    std::vector<float> values;
    std::vector<std::string> expected;
  };
  const std::string t = "/Gamepad/rightTrigger";
  // Value: 0.3 starts and performs, 0.6 performs, the repeated 0.6 is no change and gives nothing,
  // and 0 cancels. Button: 0.3 only starts, 0.6 presses, 0.45 holds, 0.2 cancels, and the final 0
  // adds nothing. PassThrough performs on each change, including the one to 0, and has no start or
  // cancel.
  const Case cases[] = {
      {InputActionType::Value,
       {0.3f, 0.6f, 0.6f, 0.0f},
       {"started " + t, "performed " + t, "performed " + t, "canceled " + t}},
      {InputActionType::Button,
       {0.3f, 0.6f, 0.45f, 0.2f, 0.0f},  // 0.45 is above the release point 0.375
       {"started " + t, "performed " + t, "canceled " + t}},
      {InputActionType::Button, {0.3f, 0.0f}, {"started " + t, "canceled " + t}},
      {InputActionType::PassThrough,
       {0.3f, 0.6f, 0.0f},
       {"performed " + t, "performed " + t, "performed " + t}},
  };
  // The rows share one gamepad. They all end with the trigger at 0, so the next action starts from
  // rest; a new row must do the same.
  for (const Case& c : cases) {
    InputAction action("A", c.type, "<Gamepad>/rightTrigger");
    action.Enable();
    CallbackLog log;
    log.Attach(action);
    for (float v : c.values) {
      input().QueueValue(pad.rightTrigger(), v);
      rt().Frame();
    }
    EXPECT_EQ(log.lines, c.expected) << ActionTypeName(c.type);
    action.Disable();
  }
}

TEST_F(InputTest, ButtonPressedThisFrameAndDisableCancels) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  InputAction look("Look Back", InputActionType::Button, "<Keyboard>/b");
  look.Enable();
  CallbackLog log;
  log.Attach(look);
  input().Press(kb[Key::B]);
  rt().Frame();
  EXPECT_TRUE(look.WasPressedThisFrame());
  EXPECT_TRUE(look.triggered());
  // A second frame with the key still down separates the press itself, reported for one frame,
  // from the held state, which lasts.
  rt().Frame();
  EXPECT_FALSE(look.WasPressedThisFrame());
  EXPECT_TRUE(look.IsPressed());
  // Disabling while held ends it with a cancel from the held control.
  look.Disable();
  EXPECT_EQ(log.lines, (std::vector<std::string>{"started /Keyboard/b", "performed /Keyboard/b", "canceled /Keyboard/b"}));
  EXPECT_FALSE(look.enabled());
  EXPECT_FALSE(look.IsPressed());
  // A button held while enabled does not fire; its release does nothing either.
  look.Enable();
  rt().Frame();
  input().Release(kb[Key::B]);
  rt().Frame();
  EXPECT_EQ(log.lines.size(), 3u);
}

TEST_F(InputTest, ValueActionChecksTheStateItFindsWhenEnabled) {
  Gamepad& pad = input().AddDevice<Gamepad>();
  // The trigger is already at 0.5 before the action exists. A value action picks that up on the
  // first frame after it is enabled, while a button action ignores a control that was held before.
  input().QueueValue(pad.leftTrigger(), 0.5f);
  rt().Frame();
  InputAction brake("Brake", InputActionType::Value, "<Gamepad>/leftTrigger");
  CallbackLog log;
  log.Attach(brake);
  brake.Enable();
  rt().Frame();
  EXPECT_EQ(brake.ReadValue<float>(), 0.5f);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"started /Gamepad/leftTrigger", "performed /Gamepad/leftTrigger"}));
}

TEST_F(InputTest, Composites) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  Gamepad& pad = input().AddDevice<Gamepad>();
  struct Case {
    const char* composite;
    std::vector<std::pair<const char*, const char*>> parts;
    std::vector<InputControl*> held;
    // The 1D rows are compared as a vector too: the axis goes into x, and y is 0.
    Vector2 expected;
  };
  InputControl* a = &kb[Key::A];
  InputControl* d = &kb[Key::D];
  InputControl* w = &kb[Key::W];
  const auto axis = std::vector<std::pair<const char*, const char*>>{{"negative", "<Keyboard>/a"},
                                                                     {"positive", "<Keyboard>/d"}};
  const auto wasd = std::vector<std::pair<const char*, const char*>>{
      {"up", "<Keyboard>/w"}, {"down", "<Keyboard>/s"}, {"left", "<Keyboard>/a"}, {"right", "<Keyboard>/d"}};
  // One over the square root of two: by default an up and right pair is scaled back to length 1.
  const float h = 0.70710677f;
  // With both sides of an axis held, the default cancels to 0, whichSideWins=1 gives the positive
  // side and 2 the negative. The mode=2 row holds no keys and passes trigger strengths through:
  // right is the left trigger at 0.25 and up is the right trigger at 0.5.
  const Case cases[] = {
      {"1DAxis", axis, {d}, {1, 0}},
      {"1DAxis", axis, {a}, {-1, 0}},
      {"1DAxis", axis, {a, d}, {0, 0}},
      {"1DAxis(whichSideWins=1)", axis, {a, d}, {1, 0}},
      {"1DAxis(whichSideWins=2)", axis, {a, d}, {-1, 0}},
      {"2DVector", wasd, {w, d}, {h, h}},
      {"2DVector(mode=1)", wasd, {w, d}, {1, 1}},
      // A parameter out of the int range saturates (a plain cast of it is undefined): no known mode, as mode 1.
      {"2DVector(mode=1e30)", wasd, {w, d}, {1, 1}},
      {"1DAxis(whichSideWins=-1e30)", axis, {a, d}, {0, 0}},
      {"Dpad", wasd, {a}, {-1, 0}},
      {"2DVector(mode=2)", {{"up", "<Gamepad>/rightTrigger"}, {"right", "<Gamepad>/leftTrigger"}}, {}, {0.25f, 0.5f}},
  };
  for (const Case& c : cases) {
    const bool vector = std::string(c.composite).find("1DAxis") == std::string::npos;
    InputAction action("Move", InputActionType::Value, "", "", "", vector ? "Vector2" : "Axis");
    auto syntax = action.AddCompositeBinding(c.composite);
    for (const auto& [part, path] : c.parts) syntax.With(part, path);
    action.Enable();
    for (InputControl* k : c.held) input().Press(*k);
    // The triggers are queued for all rows but are bound only in the mode=2 row.
    input().QueueValue(pad.rightTrigger(), 0.5f);
    input().QueueValue(pad.leftTrigger(), 0.25f);
    rt().Frame();
    const Vector2 v = vector ? action.ReadValue<Vector2>() : Vector2(action.ReadValue<float>(), 0.0f);
    EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.composite;
    EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.composite;
    EXPECT_EQ(action.GetBindingDisplayString(0).empty(), false);
    // Keys and gamepad return to rest before the next row, whose action would otherwise find
    // controls still held. The magnitude of 0 confirms it.
    for (InputControl* k : c.held) input().Release(*k);
    input().QueueReset(pad);
    rt().Frame();
    EXPECT_EQ(action.GetControlMagnitude(), 0.0f) << c.composite;
  }
}

TEST_F(InputTest, ProcessorsApplyInOrder) {
  Gamepad& pad = input().AddDevice<Gamepad>();
  struct Case {
    const char* processors;
    float in;
    float out;
  };
  // Processors run from left to right: 0.5 scaled by 3 is 1.5, then clamped to 1.0; the other way
  // round the result would be 1.5. A factor that is not a number leaves the value unscaled.
  const Case cases[] = {
      {"", 0.5f, 0.5f},          {"invert", 0.5f, -0.5f},       {"scale(factor=3)", 0.5f, 1.5f},
      {"scale(factor=3);clamp(min=0,max=1)", 0.5f, 1.0f},       {"clamp(min=-1,max=0.25)", 0.5f, 0.25f},
      {"invert;scale(factor=2)", 0.25f, -0.5f},                 {"scale(factor=bad)", 0.5f, 0.5f},
  };
  for (const Case& c : cases) {
    InputAction action("A", InputActionType::Value, "<Gamepad>/leftStick/x", "", c.processors);
    action.Enable();
    // The whole stick is queued, while the action is bound to its x part, so a change to the
    // parent control must reach the child.
    input().QueueValue(pad.leftStick(), Vector2(c.in, 0.0f));
    rt().Frame();
    EXPECT_FLOAT_EQ(action.ReadValue<float>(), c.out) << c.processors;
    input().QueueReset(pad);
    rt().Frame();
  }
  InputAction orbit("Orbit", InputActionType::Value, "<Gamepad>/rightStick", "", "invertVector2(invertX=false);scaleVector2(x=2,y=3)");
  orbit.Enable();
  input().QueueValue(pad.rightStick(), Vector2(0.5f, 0.25f));
  rt().Frame();
  // x is not inverted: 0.5 * 2 = 1. y is inverted by default and then scaled: -0.25 * 3 = -0.75.
  EXPECT_EQ(orbit.ReadValue<Vector2>(), Vector2(1.0f, -0.75f));
}

// A number a processor would ignore (and replace by its default) makes the
// text's numbers not finite; words are no numbers at all.
TEST(InputProcessorNumbers, NaNInfinitiesAndOutOfRangeNumbersAreNotFinite) {
  struct Case {
    const char* processors;
    bool finite;
  };
  // 1e39 is an ordinary double but lies beyond the largest float, about 3.4e38, so it counts as
  // not finite. The word "bad" is not a number at all and does not count against the text.
  const Case cases[] = {
      {"", true},
      {"invert;scale(factor=-2.5e3);clamp(min=0,max=1)", true},
      {"invertVector2(invertX=true,invertY=false)", true},
      {"scale(factor=bad)", true},
      {"scale(factor=NaN)", false},
      {"invert;scale(factor=nan)", false},
      {"clamp(min=-inf,max=1)", false},
      {"scaleVector2(x=1,y=1e39)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ProcessorNumbersFinite(c.processors), c.finite) << c.processors;
}

TEST_F(InputTest, MisfitBindingsAndReadsAreLoggedAndSafe) {
  Gamepad& pad = input().AddDevice<Gamepad>();
  LogCapture logs;
  // Three bindings with one problem apiece: a stick where an axis is expected, a malformed path
  // and an unsupported interaction. The first two resolve to no control. The third keeps its
  // trigger and only loses the interaction, so the trigger is the single control left.
  InputAction throttle("Throttle", InputActionType::Value, "<Gamepad>/leftStick", "", "", "Axis");
  throttle.AddBinding("not a path");
  throttle.AddBinding("<Gamepad>/rightTrigger", "hold(duration=1)");
  throttle.Enable();
  EXPECT_TRUE(logs.Contains(LogKind::Warning, "does not fit the expected control type 'Axis'"));
  EXPECT_TRUE(logs.Contains(LogKind::Warning, "'not a path' is not valid"));
  EXPECT_TRUE(logs.Contains(LogKind::Warning, "the interaction 'hold' is not supported"));
  EXPECT_EQ(throttle.controls(), (std::vector<InputControl*>{&pad.rightTrigger()}));

  InputAction orbit("MouseInput", InputActionType::Value, "<Gamepad>/rightStick", "", "", "Vector2");
  orbit.Enable();
  input().QueueValue(pad.rightStick(), Vector2(1.0f, 0.0f));
  rt().Frame();
  // Cleared so that the count below covers only the two reads of the wrong type, which return 0
  // and together log one warning.
  logs.Clear();
  EXPECT_EQ(orbit.ReadValue<float>(), 0.0f);
  EXPECT_EQ(orbit.ReadValue<float>(), 0.0f);
  EXPECT_EQ(logs.Count(LogKind::Warning, "ReadValue<float>"), 1u);
  EXPECT_EQ(orbit.ReadValue<Vector2>(), Vector2(1.0f, 0.0f));
}

struct Thrower {
  int calls = 0;
  void Throw(const InputAction::CallbackContext&) {
    ++calls;
    throw std::runtime_error("handler failed");
  }
};

TEST_F(InputTest, AThrowingCallbackIsLoggedAndInputGoesOn) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  InputAction a("A", InputActionType::Button, "<Keyboard>/space");
  InputAction b("B", InputActionType::Button, "<Keyboard>/space");
  Thrower thrower;
  CallbackLog log;
  a.performed.Subscribe(&thrower, &Thrower::Throw);
  log.Attach(b);
  // Enabled before the logging action, so the exception comes up while the other action still has
  // the same key press to handle.
  a.Enable();
  b.Enable();
  LogCapture logs;
  input().Press(kb[Key::Space]);
  rt().Frame();
  EXPECT_EQ(thrower.calls, 1);
  EXPECT_TRUE(logs.Contains(LogKind::Exception, "handler failed"));
  EXPECT_EQ(log.lines.size(), 2u);  // the other action still ran
  // The exception does not undo the action's own state: it counts as pressed, and the later
  // release brings it back to waiting.
  EXPECT_TRUE(a.IsPressed());
  input().Release(kb[Key::Space]);
  rt().Frame();
  EXPECT_EQ(a.phase(), InputActionPhase::Waiting);
}

struct Disabler {
  InputAction* target = nullptr;
  void Disable(const InputAction::CallbackContext&) { target->Disable(); }
};

TEST_F(InputTest, ACallbackMayDisableActionsWhileTheSampleRuns) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  InputAction first("First", InputActionType::Button, "<Keyboard>/f6");
  InputAction second("Second", InputActionType::Button, "<Keyboard>/f6");
  Disabler disabler{&second};
  first.performed.Subscribe(&disabler, &Disabler::Disable);
  CallbackLog log;
  log.Attach(second);
  first.Enable();
  second.Enable();
  input().Press(kb[Key::F6]);
  rt().Frame();
  // Both actions listen to the same key. The first one's callback disables the second before the
  // second has handled the press, so the second logs neither a start nor a cancel.
  EXPECT_TRUE(log.lines.empty());
  EXPECT_FALSE(second.enabled());
  EXPECT_EQ(input().enabledActions().size(), 1u);
  second.Enable();
  // Release and press are queued for the same frame and handled in order. The first action
  // therefore sees a fresh press and performs again, although the key is down both before and
  // after the frame.
  input().Release(kb[Key::F6]);
  input().Press(kb[Key::F6]);
  rt().Frame();
  EXPECT_EQ(log.lines.size(), 0u);  // first disables it again at its performed
}

struct Owner {
  std::unique_ptr<InputAction> own;    // destroyed by its own callback
  std::unique_ptr<InputAction> other;  // destroyed by another action's callback
  int calls = 0;
  void DropOwn(const InputAction::CallbackContext&) {
    ++calls;
    // Destroys the action whose callback is still running, so whatever raised the callback must
    // not touch that action after it returns.
    own.reset();
  }
  void DropOther(const InputAction::CallbackContext&) {
    ++calls;
    other.reset();
  }
};

TEST_F(InputTest, ACallbackMayDestroyActions) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  Owner owner;
  owner.own = std::make_unique<InputAction>("Map", InputActionType::Button, "<Keyboard>/f6");
  owner.other = std::make_unique<InputAction>("Close", InputActionType::Value, "<Keyboard>/f6");
  InputAction first("First", InputActionType::Button, "<Keyboard>/f6");
  first.Enable();
  owner.own->Enable();
  owner.other->Enable();
  // The first action's performed destroys the "Close" action during the sample, and the "Map"
  // action destroys itself at its started, before it could perform. That makes two calls, and only
  // the first action is left in the enabled list.
  first.performed.Subscribe(&owner, &Owner::DropOther);
  owner.own->started.Subscribe(&owner, &Owner::DropOwn);
  input().Press(kb[Key::F6]);
  rt().Frame();
  EXPECT_EQ(owner.calls, 2);
  EXPECT_EQ(owner.own, nullptr);
  EXPECT_EQ(owner.other, nullptr);
  EXPECT_EQ(input().enabledActions(), (std::vector<InputAction*>{&first}));
  // Destroyed by the cancel its own Disable raises.
  owner.own = std::make_unique<InputAction>("Map", InputActionType::Button, "<Keyboard>/f6");
  owner.own->canceled.Subscribe(&owner, &Owner::DropOwn);
  owner.own->Enable();
  // The new action was enabled while the key was down, so it needs a release before a press can
  // start it.
  input().Release(kb[Key::F6]);
  input().Press(kb[Key::F6]);
  rt().Frame();
  owner.own->Disable();
  EXPECT_EQ(owner.own, nullptr);
  // Two calls came from the first part. The new press makes the first action call DropOther again,
  // now on an empty pointer, which makes three. The cancel raised by Disable is the fourth.
  EXPECT_EQ(owner.calls, 4);
}

TEST_F(InputTest, DevicesArrivingAndLeavingRebindEnabledActions) {
  InputAction fire("Fire", InputActionType::Button, "<Gamepad>/buttonSouth");
  fire.Enable();
  // An action may be enabled before a matching device exists; it just has no controls until one
  // arrives.
  EXPECT_TRUE(fire.controls().empty());
  CallbackLog log;
  log.Attach(fire);
  // The given name heads the control paths in the log, while the binding to the general gamepad
  // layout still matches. The action gains the control without being enabled again.
  Gamepad& pad = input().AddDevice<Gamepad>("DualSenseGamepadHID");
  ASSERT_EQ(fire.controls().size(), 1u);
  input().Press(pad.buttonSouth());
  rt().Frame();
  // The button is still held, so removing its device must end the press with a cancel from the
  // departing control, outside any frame.
  input().RemoveDevice(pad);
  EXPECT_TRUE(fire.controls().empty());
  EXPECT_EQ(log.lines, (std::vector<std::string>{"started /DualSenseGamepadHID/buttonSouth",
                                                 "performed /DualSenseGamepadHID/buttonSouth",
                                                 "canceled /DualSenseGamepadHID/buttonSouth"}));
  EXPECT_EQ(fire.phase(), InputActionPhase::Waiting);
}

TEST_F(InputTest, DisplayStrings) {
  InputAction action("A", InputActionType::Value);
  action.AddBinding("<Keyboard>/w");
  action.AddBinding("<DualSenseGamepadHID>/buttonSouth");
  action.AddBinding("<Gamepad>/dpad/up");
  // A composite takes one index for itself and one for each part: 3 for the axis, 4 and 5 for its
  // two keys. The binding added after it is therefore number 6.
  action.AddCompositeBinding("1DAxis").With("negative", "<Keyboard>/a").With("positive", "<Keyboard>/d");
  action.AddBinding("<SomeDevice>/knob");
  struct Case {
    int index;
    InputBindingDisplayOptions options;
    const char* text;
    const char* layout;
    const char* path;
  };
  // Index 3 joins the parts and has no single layout or path. Index 6 names an unknown device, so
  // the control's name is shown as written. Index 9 is past the end and gives empty strings, not
  // an error.
  const Case cases[] = {
      {0, InputBindingDisplayOptions::None, "W", "Keyboard", "w"},
      {0, InputBindingDisplayOptions::DontOmitDevice, "W [Keyboard]", "Keyboard", "w"},
      {1, InputBindingDisplayOptions::None, "Cross", "DualSenseGamepadHID", "buttonSouth"},
      {2, InputBindingDisplayOptions::None, "D-Pad/Up", "Gamepad", "dpad/up"},
      {3, InputBindingDisplayOptions::None, "A/D", "", ""},
      {4, InputBindingDisplayOptions::None, "A", "Keyboard", "a"},
      {6, InputBindingDisplayOptions::None, "knob", "SomeDevice", "knob"},
      {9, InputBindingDisplayOptions::None, "", "", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a call which leaves the outputs untouched is caught, above all in
    // the rows that expect them empty.
    std::string layout = "x", path = "x";
    EXPECT_EQ(action.GetBindingDisplayString(c.index, c.options, layout, path), c.text) << c.index;
    EXPECT_EQ(layout, c.layout) << c.index;
    EXPECT_EQ(path, c.path) << c.index;
  }
  action.ApplyBindingOverride(0, "<Keyboard>/t");
  EXPECT_EQ(action.GetBindingDisplayString(0), "T");
  // The override changes what is shown by default, but the authored path is kept and can still be
  // asked for.
  EXPECT_EQ(action.GetBindingDisplayString(0, InputBindingDisplayOptions::IgnoreBindingOverrides), "W");
  action.ApplyBindingOverride(0, "");
  EXPECT_EQ(action.GetBindingDisplayString(0), "");
}

TEST_F(InputTest, SamplingWithoutChangesAllocatesNothing) {
  Keyboard& kb = input().AddDevice<Keyboard>();
  Mouse& mouse = input().AddDevice<Mouse>();
  input().AddDevice<Gamepad>();
  InputAction steer("Steering", InputActionType::Value, "<Gamepad>/leftStick/x", "", "", "Axis");
  steer.AddCompositeBinding("1DAxis").With("negative", "<Keyboard>/a").With("positive", "<Keyboard>/d");
  InputAction orbit("MouseInput", InputActionType::Value, "<Mouse>/delta", "", "", "Vector2");
  InputAction gear("Gear_3", InputActionType::Button, "<Keyboard>/3");
  CallbackLog log;
  log.Attach(gear);
  for (InputAction* a : {&steer, &orbit, &gear}) a->Enable();
  // Warm up with input, then go quiet.
  input().Press(kb[Key::D]);
  input().QueueDelta(mouse.delta(), Vector2(4.0f, 2.0f));
  rt().RunFrames(3);
  input().Release(kb[Key::D]);
  rt().RunFrames(3);
  AllocationScope scope;
  for (int i = 0; i < 20; ++i) {
    // Calls the input update directly instead of running a frame, so only sampling and the reads
    // below are counted. No input is queued in the loop.
    input().Update();
    (void)steer.ReadValue<float>();
    (void)orbit.ReadValue<Vector2>();
    (void)gear.WasPressedThisFrame();
    (void)Keyboard::current();
  }
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
