#pragma once
// Binding paths name controls:
//
//   "<Gamepad>/leftStick/x"   on any device whose layout is Gamepad or based on it
//   "/Gamepad1/buttonSouth"   on the device named Gamepad1
//   "*/press"                 on any device
//
// After the device part come control names (or their aliases), separated by
// '/'; "*" matches any control at its level. Names are matched without
// regard to case. An empty path, or one that does not parse, names nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class InputControl;
class InputDevice;

class InputControlPath {
 public:
  enum class DeviceMatch { Layout, Name, Any };

  static std::optional<InputControlPath> Parse(std::string_view text);

  DeviceMatch deviceMatch() const { return deviceMatch_; }
  // The layout or device name of the device part; empty for "*".
  const std::string& device() const { return device_; }
  // The control part, "leftStick/x".
  const std::string& controlPath() const { return controlPath_; }

  bool MatchesDevice(const InputDevice& device) const;
  // True when the path names exactly this control.
  bool Matches(const InputControl& control) const;
  // True when the path names this control or one of its parents.
  bool MatchesPrefix(const InputControl& control) const;
  // Appends the controls of `device` that the path names, in the device's order.
  void FindControls(const InputDevice& device, std::vector<InputControl*>& out) const;

  // Convenience forms of the above for a path in text; false when it does not parse.
  static bool Matches(std::string_view path, const InputControl& control);
  static bool MatchesPrefix(std::string_view path, const InputControl& control);

  // The binding path of a control: "<" + its device's layout + ">/" + its local path.
  static std::string For(const InputControl& control);

 private:
  bool PartsMatch(const InputControl& control) const;

  DeviceMatch deviceMatch_ = DeviceMatch::Any;
  std::string device_;
  std::string controlPath_;
  std::vector<std::string> parts_;
};

}  // namespace platform
