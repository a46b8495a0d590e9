/*
 * Turns binding path text into a device test plus a list of control names, and checks controls
 * against both. Parse is where the text is validated, so the member matchers work on parts that
 * are already well formed. A match tests the device first, then walks from the control up through
 * its parents while going through the names from last to first. The static forms parse their text
 * on every call, so code that tests one path many times does less work with a kept
 * InputControlPath.
 */
#include "vexa/platform/input/control_path.h"

#include "vexa/platform/input/input_device.h"
#include "vexa/platform/input/input_names.h"

namespace platform {

namespace {

// Refusing an empty name is what makes Parse reject "<Gamepad>/a//b" and a path with a trailing
// slash.
bool IsName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!input_detail::IsNameChar(c)) return false;
  return true;
}

}  // namespace

std::optional<InputControlPath> InputControlPath::Parse(std::string_view text) {
  InputControlPath p;
  std::string_view rest;
  if (text.starts_with('<')) {
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos) return std::nullopt;
    p.deviceMatch_ = DeviceMatch::Layout;
    p.device_ = std::string(text.substr(1, close - 1));
    rest = text.substr(close + 1);
  } else if (text.starts_with("*/")) {
    p.deviceMatch_ = DeviceMatch::Any;
    rest = text.substr(1);
  } else if (text.starts_with('/')) {
    const std::size_t slash = text.find('/', 1);
    if (slash == std::string_view::npos) return std::nullopt;
    p.deviceMatch_ = DeviceMatch::Name;
    p.device_ = std::string(text.substr(1, slash - 1));
    rest = text.substr(slash);
  } else {
    return std::nullopt;
  }
  if (p.deviceMatch_ != DeviceMatch::Any && !IsName(p.device_)) return std::nullopt;
  // The control part: "/name/name...", at least one name.
  if (!rest.starts_with('/') || rest.size() < 2) return std::nullopt;
  rest.remove_prefix(1);
  p.controlPath_ = std::string(rest);
  while (true) {
    const std::size_t slash = rest.find('/');
    // For the last name slash is npos, and substr then takes all that is left.
    const std::string_view part = rest.substr(0, slash);
    if (part != "*" && !IsName(part)) return std::nullopt;
    p.parts_.emplace_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return p;
}

bool InputControlPath::MatchesDevice(const InputDevice& device) const {
  switch (deviceMatch_) {
    case DeviceMatch::Any: return true;
    case DeviceMatch::Name: return input_detail::EqualsIgnoreCase(device.name(), device_);
    case DeviceMatch::Layout: return InputLayouts::IsFirstLayoutBasedOnSecond(device.layout(), device_);
  }
  return false;
}

// Names and parents must run out together. "leftStick/x" matches x below leftStick, but "x" alone
// does not, since a parent is left over when the names end.
bool InputControlPath::PartsMatch(const InputControl& control) const {
  const InputControl* c = &control;
  for (std::size_t i = parts_.size(); i-- > 0;) {
    if (c == nullptr) return false;
    if (parts_[i] != "*" && !c->MatchesName(parts_[i])) return false;
    c = c->parent();
  }
  return c == nullptr;
}

bool InputControlPath::Matches(const InputControl& control) const {
  return MatchesDevice(control.device()) && PartsMatch(control);
}

bool InputControlPath::MatchesPrefix(const InputControl& control) const {
  if (!MatchesDevice(control.device())) return false;
  // Each ancestor is tried as a full match, so "<Gamepad>/leftStick" accepts the stick's x control
  // through its parent.
  for (const InputControl* c = &control; c != nullptr; c = c->parent())
    if (PartsMatch(*c)) return true;
  return false;
}

// Appends without clearing out, which lets a caller gather the matches of several devices in one
// vector.
void InputControlPath::FindControls(const InputDevice& device, std::vector<InputControl*>& out) const {
  if (!MatchesDevice(device)) return;
  for (InputControl* c : device.allControls())
    if (PartsMatch(*c)) out.push_back(c);
}

bool InputControlPath::Matches(std::string_view path, const InputControl& control) {
  const auto parsed = Parse(path);
  return parsed && parsed->Matches(control);
}

bool InputControlPath::MatchesPrefix(std::string_view path, const InputControl& control) {
  const auto parsed = Parse(path);
  return parsed && parsed->MatchesPrefix(control);
}

std::string InputControlPath::For(const InputControl& control) {
  // Built from the layout and not the device's name, so the path also fits the same control on
  // other devices of that layout.
  return "<" + control.device().layout() + ">/" + control.localPath();
}

}  // namespace platform
