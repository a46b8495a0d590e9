#pragma once
// InputDevice and device layouts. A layout names a device type and lists its
// controls; a layout may be based on another one and then has all of the
// base's controls, with its own entries replacing base entries of the same
// name (to rename "buttonSouth" to "Cross", say) and adding new ones. The
// built-in layouts:
//
//   Keyboard                       keys by name ("w", "space", "leftShift", "f6", "1"), anyKey
//   Pointer                        position, delta, press
//     Mouse                        + leftButton, rightButton, middleButton, forwardButton,
//                                    backButton, scroll; press is the left button
//     Touchscreen                  + touch0 .. touch9 (press, position, delta, touchId);
//                                    position, delta and press follow touch0
//   Gamepad                        buttonSouth/East/West/North, leftShoulder, rightShoulder,
//                                  leftTrigger, rightTrigger, start, select, leftStickPress,
//                                  rightStickPress, leftStick, rightStick, dpad
//     DualSenseGamepadHID          the same controls named Cross, Circle, Square, Triangle,
//                                  L1, R1, L2, R2, Options, Create, L3, R3 (also usable as path
//                                  names), + leftTriggerButton, rightTriggerButton,
//                                  touchpadButton, systemButton, micButton
//   Joystick                       stick, trigger, button2 .. button8
//   SteeringWheel                  steer (-1 left to 1 right), throttle, brake, clutch (0 to 1),
//                                  shiftUp, shiftDown, button1 .. button12
//   HShifter                       gear1 .. gear7, reverse: one button per gate
//   Accelerometer                  acceleration (in g, x right, y up, z towards the user);
//                                  a sensor, disabled until enabled
//
// Device kinds: Keyboard, Gamepad (Gamepad and its derived layouts), Pointer
// (Pointer, Mouse, Touchscreen) and Other (joysticks, wheels, shifters,
// sensors).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/input/input_control.h"

namespace platform {

class InputSystem;

enum class InputDeviceKind : std::uint8_t { Keyboard, Gamepad, Pointer, Other };

// "Keyboard", "Gamepad", "Pointer" or "Other".
std::string_view DeviceKindName(InputDeviceKind kind);

// One control of a layout as authored. Stick, Dpad, Vector2, Vector3 and Touch
// entries make their children themselves.
struct InputControlEntry {
  std::string name;                  // "leftStick"; letters, digits and '_'
  InputControlType type = InputControlType::Button;
  std::string displayName;           // "Left Stick"; empty: the name
  std::vector<std::string> aliases;  // other names in paths
  std::string source;                // share the state of this control ("leftButton") instead of own state
  bool noisy = false;                // see InputControl::noisy
  bool resetEachFrame = false;       // back to 0 at the start of every sample (deltas, scroll)
  bool anyKey = false;               // pressed while any Key control of the device is pressed
};

struct InputDeviceLayout {
  std::string name;  // "DualSenseGamepadHID"
  std::string base;  // "Gamepad"; empty for a root layout
  InputDeviceKind kind = InputDeviceKind::Other;
  bool enabledByDefault = true;  // false for sensors
  std::vector<InputControlEntry> controls;  // the whole list, base entries merged in
};

class InputLayouts {
 public:
  // The built-in layout of that name (case-insensitive), or nullptr.
  static const InputDeviceLayout* Find(std::string_view name);
  // True when `first` is `second` or based on it, directly or through other
  // layouts ("DualSenseGamepadHID" on "Gamepad": true). Unknown names: false.
  static bool IsFirstLayoutBasedOnSecond(std::string_view first, std::string_view second);
  // The display name of a control path below a layout ("<Gamepad>" and
  // "leftStick/x" give "Left Stick/X"); empty when the layout or control is unknown.
  static std::string ControlDisplayName(std::string_view layout, std::string_view localPath);
  // The names of all built-in layouts, base layouts first.
  static std::vector<std::string_view> Names();
};

class InputDevice {
 public:
  virtual ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  const std::string& name() const { return name_; }      // unique among added devices: "Gamepad", "Gamepad1"
  const std::string& layout() const { return layout_; }  // "DualSenseGamepadHID"
  const std::string& productName() const { return productName_; }  // what the hardware calls itself; may be empty
  void SetProductName(std::string name) { productName_ = std::move(name); }
  int deviceId() const { return deviceId_; }             // unique per input system, from 1
  InputDeviceKind kind() const { return kind_; }
  // In the input system's device list; a removed device keeps existing (and
  // reads zero) until the input system goes, so pointers to it stay valid.
  bool added() const { return added_; }
  // Disabled devices ignore state changes and read zero.
  bool enabled() const { return enabled_; }

  // Every control, parents before children, in layout order.
  const std::vector<InputControl*>& allControls() const { return controls_; }
  // The control at a local path ("leftStick/x", "cross"), or nullptr.
  InputControl* TryGetChildControl(std::string_view localPath) const;

  // The input system's sample count when this device last changed state (0: never).
  std::uint64_t lastUpdate() const { return lastUpdate_; }

  // Raw state slot access, for the input system.
  int slotCount() const { return static_cast<int>(state_.size()); }
  float slot(int index) const { return state_[static_cast<std::size_t>(index)]; }

 protected:
  explicit InputDevice(const InputDeviceLayout& layout);
  // A control the layout must have (an assertion otherwise).
  InputControl& Control(std::string_view localPath) const;

 private:
  friend class InputSystem;
  friend class InputControl;

  // Builds a control of one entry (and its children) below `parent`; with
  // ownState it gets state slots of its own, else the caller points it at
  // existing ones.
  InputControl* AddControl(const InputControlEntry& entry, std::string_view name, InputControlType type,
                           InputControl* parent, std::string displayName, bool ownState);
  void LinkSources(const InputDeviceLayout& layout);
  // Writes `count` slots from `first` (adding when `add`); true when a value changed.
  bool Write(int first, int count, const float* values, bool add);
  // Notes presses and releases of the controls reading [first, end).
  void NotePressChanges(int first, int end, std::uint64_t sample);
  // A key reading a slot in [first, end) went down in `sample` and is still down.
  bool HoldsKeyPressedIn(int first, int end, std::uint64_t sample) const;
  // Sets every slot to 0 (when removed or disabled); true when a value changed.
  bool Clear();
  std::uint64_t sampleCount() const;

  std::string name_;
  std::string layout_;
  std::string productName_;
  InputDeviceKind kind_ = InputDeviceKind::Other;
  int deviceId_ = 0;
  bool added_ = false;
  bool enabled_ = true;
  std::uint64_t lastUpdate_ = 0;
  std::uint64_t lastUse_ = 0;  // the input system's use serial at adding or the latest change
  InputSystem* system_ = nullptr;
  std::vector<std::unique_ptr<InputControl>> owned_;
  std::vector<InputControl*> controls_;
  std::vector<float> state_;
  std::vector<int> resetSlots_;  // slots set back to 0 at every sample
};

}  // namespace platform
