// The built-in device layouts and the layout queries.

#include <utility>

#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_device.h"
#include "vexa/platform/input/input_names.h"

namespace platform {

namespace {

using T = InputControlType;

// One row of the key table: the control name that binding paths use and the text shown to players.
// Both are string literals, so views of them stay valid for the whole run.
struct KeyName {
  const char* name;
  const char* display;
};

// In the order of the Key enumeration.
constexpr KeyName kKeys[] = {
    {"space", "Space"}, {"enter", "Enter"}, {"tab", "Tab"}, {"backquote", "`"}, {"quote", "'"},
    {"semicolon", ";"}, {"comma", ","}, {"period", "."}, {"slash", "/"}, {"backslash", "\\"},
    {"leftBracket", "["}, {"rightBracket", "]"}, {"minus", "-"}, {"equals", "="},
    {"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}, {"e", "E"}, {"f", "F"}, {"g", "G"}, {"h", "H"}, {"i", "I"},
    {"j", "J"}, {"k", "K"}, {"l", "L"}, {"m", "M"}, {"n", "N"}, {"o", "O"}, {"p", "P"}, {"q", "Q"}, {"r", "R"},
    {"s", "S"}, {"t", "T"}, {"u", "U"}, {"v", "V"}, {"w", "W"}, {"x", "X"}, {"y", "Y"}, {"z", "Z"},
    {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"6", "6"}, {"7", "7"}, {"8", "8"}, {"9", "9"},
    {"0", "0"},
    {"leftShift", "Left Shift"}, {"rightShift", "Right Shift"}, {"leftAlt", "Left Alt"}, {"rightAlt", "Right Alt"},
    {"leftCtrl", "Left Control"}, {"rightCtrl", "Right Control"}, {"leftMeta", "Left System"},
    {"rightMeta", "Right System"}, {"contextMenu", "Context Menu"},
    {"escape", "Escape"}, {"leftArrow", "Left Arrow"}, {"rightArrow", "Right Arrow"}, {"upArrow", "Up Arrow"},
    {"downArrow", "Down Arrow"}, {"backspace", "Backspace"}, {"pageDown", "Page Down"}, {"pageUp", "Page Up"},
    {"home", "Home"}, {"end", "End"}, {"insert", "Insert"}, {"delete", "Delete"},
    {"capsLock", "Caps Lock"}, {"numLock", "Num Lock"}, {"printScreen", "Print Screen"},
    {"scrollLock", "Scroll Lock"}, {"pause", "Pause"},
    {"numpadEnter", "Numpad Enter"}, {"numpadDivide", "Numpad /"}, {"numpadMultiply", "Numpad *"},
    {"numpadPlus", "Numpad +"}, {"numpadMinus", "Numpad -"}, {"numpadPeriod", "Numpad ."},
    {"numpadEquals", "Numpad ="},
    {"numpad0", "Numpad 0"}, {"numpad1", "Numpad 1"}, {"numpad2", "Numpad 2"}, {"numpad3", "Numpad 3"},
    {"numpad4", "Numpad 4"}, {"numpad5", "Numpad 5"}, {"numpad6", "Numpad 6"}, {"numpad7", "Numpad 7"},
    {"numpad8", "Numpad 8"}, {"numpad9", "Numpad 9"},
    {"f1", "F1"}, {"f2", "F2"}, {"f3", "F3"}, {"f4", "F4"}, {"f5", "F5"}, {"f6", "F6"}, {"f7", "F7"},
    {"f8", "F8"}, {"f9", "F9"}, {"f10", "F10"}, {"f11", "F11"}, {"f12", "F12"},
};
// Catches a key added to the enumeration without a row here, or the reverse. It compares counts
// only: two swapped rows still compile, and KeyControlName would then answer with the wrong key's
// name.
static_assert(std::size(kKeys) == static_cast<std::size_t>(Key::Count), "one name per key");

// Starts an entry with the three common fields and leaves the others at their defaults. With an
// empty display name, ControlDisplayName falls back to the control's name.
InputControlEntry Entry(std::string name, T type, std::string display = {}) {
  InputControlEntry s;
  s.name = std::move(name);
  s.type = type;
  s.displayName = std::move(display);
  return s;
}

// For a derived layout that labels a base control differently. The entry keeps the base name, so
// Derive puts it in the base entry's place and lookups by that name still work, while the aliases
// add further names: on the DualSense layout "buttonSouth" and "cross" both find the entry shown
// as "Cross".
InputControlEntry Renamed(std::string name, T type, std::string display, std::vector<std::string> aliases) {
  InputControlEntry s = Entry(std::move(name), type, std::move(display));
  s.aliases = std::move(aliases);
  return s;
}

// An entry that has no state of its own but reads another control of the same device. The source
// is a path within the device and may reach into a child, as "touch0/position" does.
InputControlEntry Shared(std::string name, T type, std::string display, std::string source) {
  InputControlEntry s = Entry(std::move(name), type, std::move(display));
  s.source = std::move(source);
  return s;
}

// Takes the entry by value so that it can wrap Entry or Shared inside a list. Both flags are
// written, so passing false also clears a reset set earlier. Interactive rebinding passes over
// noisy controls.
InputControlEntry Noisy(InputControlEntry s, bool resetEachFrame) {
  s.noisy = true;
  s.resetEachFrame = resetEachFrame;
  return s;
}

// Merges a derived layout's own entries into its base's list: an entry
// replaces the base entry of the same name where that one stood, others follow.
InputDeviceLayout Derive(const InputDeviceLayout& base, std::string name, std::vector<InputControlEntry> own) {
  // Starting from a copy carries over the base's kind and other settings as well as its controls;
  // the name, the base link and the merged entries are what differ.
  InputDeviceLayout out = base;
  out.name = std::move(name);
  out.base = base.name;
  for (InputControlEntry& entry : own) {
    bool replaced = false;
    for (InputControlEntry& existing : out.controls)
      if (input_detail::EqualsIgnoreCase(existing.name, entry.name)) {
        // The replacement is whole, not field by field: flags, aliases and source of the base
        // entry are lost unless the new entry repeats them. That is why Touchscreen marks its
        // position and delta as noisy again.
        existing = std::move(entry);
        replaced = true;
        break;
      }
    // Reached with an entry that is still intact, since a replaced one was moved from above. The
    // Gamepad layout has 15 controls; the DualSense list replaces 12 of them and adds 5, which
    // gives 20.
    if (!replaced) out.controls.push_back(std::move(entry));
  }
  return out;
}

// Builds the whole table once for Layouts. A base has to be complete before Derive is called on
// it, because Derive copies it at that moment and later additions to the base would not reach the
// derived layout.
std::vector<InputDeviceLayout> MakeLayouts() {
  std::vector<InputDeviceLayout> all;

  InputDeviceLayout keyboard{"Keyboard", "", InputDeviceKind::Keyboard, true, {}};
  // Keys go in first and in table order, so a key's entry sits at the index of its Key value.
  for (const KeyName& k : kKeys) keyboard.controls.push_back(Entry(k.name, T::Key, k.display));
  // Added after the keys so that it doesn't shift their positions. The flag, not the name, marks
  // it as the control that stands for the whole keyboard.
  InputControlEntry any = Entry("anyKey", T::Button, "Any Key");
  any.anyKey = true;
  keyboard.controls.push_back(any);
  all.push_back(keyboard);

  InputDeviceLayout pointer{"Pointer", "", InputDeviceKind::Pointer, true, {}};
  // The position keeps its value between samples, while the delta returns to zero at each one, so
  // movement queued with QueueDelta doesn't pile up over frames.
  pointer.controls = {Noisy(Entry("position", T::Vector2, "Position"), false),
                      Noisy(Entry("delta", T::Vector2, "Delta"), true), Entry("press", T::Button, "Press")};
  all.push_back(pointer);

  InputControlEntry scroll = Entry("scroll", T::Vector2, "Scroll Wheel");
  // Scrolling is a per-frame amount like the pointer's delta, but it isn't marked noisy.
  scroll.resetEachFrame = true;
  // The base's "press" becomes another name for the left button, so a binding to a pointer's press
  // also works with a mouse. It keeps its third place in the list, and the buttons and scroll
  // follow it.
  all.push_back(Derive(pointer, "Mouse",
                       {Shared("press", T::Button, "Press", "leftButton"), Entry("leftButton", T::Button, "Left Button"),
                        Entry("rightButton", T::Button, "Right Button"), Entry("middleButton", T::Button, "Middle Button"),
                        Entry("forwardButton", T::Button, "Forward"), Entry("backButton", T::Button, "Back"), scroll}));

  // Holds the fingers first and then the three pointer controls, but Derive puts the latter in the
  // base's places: the finished order is position, delta, press, touch0, touch1 and so on. A
  // shared control can therefore come before the control it reads.
  std::vector<InputControlEntry> touches;
  for (int i = 0; i < Touchscreen::kMaxTouches; ++i)
    touches.push_back(Entry("touch" + std::to_string(i), T::Touch, "Touch #" + std::to_string(i)));
  // These three make the first touch act as the pointer, so bindings written for a pointer follow
  // touch0. The names must match the base's, or Derive would add them beside the base entries
  // instead of replacing those.
  touches.push_back(Noisy(Shared("position", T::Vector2, "Position", "touch0/position"), false));
  touches.push_back(Noisy(Shared("delta", T::Vector2, "Delta", "touch0/delta"), false));
  touches.push_back(Shared("press", T::Button, "Press", "touch0/press"));
  all.push_back(Derive(pointer, "Touchscreen", std::move(touches)));

  InputDeviceLayout gamepad{"Gamepad", "", InputDeviceKind::Gamepad, true, {}};
  gamepad.controls = {
      Entry("buttonSouth", T::Button, "A"),          Entry("buttonEast", T::Button, "B"),
      Entry("buttonWest", T::Button, "X"),           Entry("buttonNorth", T::Button, "Y"),
      Entry("leftShoulder", T::Button, "Left Shoulder"), Entry("rightShoulder", T::Button, "Right Shoulder"),
      Entry("leftTrigger", T::Button, "Left Trigger"), Entry("rightTrigger", T::Button, "Right Trigger"),
      Entry("start", T::Button, "Start"),            Entry("select", T::Button, "Select"),
      Entry("leftStickPress", T::Button, "Left Stick Press"), Entry("rightStickPress", T::Button, "Right Stick Press"),
      Entry("leftStick", T::Stick, "Left Stick"),    Entry("rightStick", T::Stick, "Right Stick"),
      Entry("dpad", T::Dpad, "D-Pad"),
  };
  all.push_back(gamepad);
  // Sticks and the D-pad are not listed and come unchanged from the gamepad. The two trigger
  // buttons share the state of the triggers, so they add names but no values of their own.
  all.push_back(Derive(gamepad, "DualSenseGamepadHID",
                       {Renamed("buttonSouth", T::Button, "Cross", {"cross"}),
                        Renamed("buttonEast", T::Button, "Circle", {"circle"}),
                        Renamed("buttonWest", T::Button, "Square", {"square"}),
                        Renamed("buttonNorth", T::Button, "Triangle", {"triangle"}),
                        Renamed("leftShoulder", T::Button, "L1", {"L1"}),
                        Renamed("rightShoulder", T::Button, "R1", {"R1"}),
                        Renamed("leftTrigger", T::Button, "L2", {"L2"}),
                        Renamed("rightTrigger", T::Button, "R2", {"R2"}),
                        Renamed("start", T::Button, "Options", {"options"}),
                        Renamed("select", T::Button, "Create", {"create", "share"}),
                        Renamed("leftStickPress", T::Button, "L3", {"L3"}),
                        Renamed("rightStickPress", T::Button, "R3", {"R3"}),
                        Shared("leftTriggerButton", T::Button, "L2 Button", "leftTrigger"),
                        Shared("rightTriggerButton", T::Button, "R2 Button", "rightTrigger"),
                        Entry("touchpadButton", T::Button, "Touchpad Press"), Entry("systemButton", T::Button, "PS"),
                        Entry("micButton", T::Button, "Mic Mute")}));

  InputDeviceLayout joystick{"Joystick", "", InputDeviceKind::Other, true, {}};
  joystick.controls = {Entry("stick", T::Stick, "Stick"), Entry("trigger", T::Button, "Trigger")};
  // Numbering starts at 2, giving button2 to button8; there is no "button1" in this layout.
  for (int i = 2; i <= 8; ++i)
    joystick.controls.push_back(Entry("button" + std::to_string(i), T::Button, "Button " + std::to_string(i)));
  all.push_back(joystick);

  InputDeviceLayout wheel{"SteeringWheel", "", InputDeviceKind::Other, true, {}};
  wheel.controls = {Entry("steer", T::Axis, "Steering"),   Entry("throttle", T::Axis, "Throttle"),
                    Entry("brake", T::Axis, "Brake"),      Entry("clutch", T::Axis, "Clutch"),
                    Entry("shiftUp", T::Button, "Shift Up"), Entry("shiftDown", T::Button, "Shift Down")};
  for (int i = 1; i <= 12; ++i)
    wheel.controls.push_back(Entry("button" + std::to_string(i), T::Button, "Button " + std::to_string(i)));
  all.push_back(wheel);

  InputDeviceLayout shifter{"HShifter", "", InputDeviceKind::Other, true, {}};
  // Gates are numbered from 1, so gear1 is at index 0 and reverse follows the last forward gate.
  for (int i = 1; i <= HShifter::kForwardGates; ++i)
    shifter.controls.push_back(Entry("gear" + std::to_string(i), T::Button, "Gear " + std::to_string(i)));
  shifter.controls.push_back(Entry("reverse", T::Button, "Reverse"));
  all.push_back(shifter);

  InputDeviceLayout accelerometer{"Accelerometer", "", InputDeviceKind::Other, false, {}};
  // Marked noisy, since a sensor's reading changes all the time and would otherwise win an
  // interactive rebinding without the player doing anything.
  accelerometer.controls = {Noisy(Entry("acceleration", T::Vector3, "Acceleration"), false)};
  all.push_back(accelerometer);
  return all;
}

// The table is built on first use and never changed afterwards. Pointers and string views into it,
// which Find and Names hand out, rely on that.
const std::vector<InputDeviceLayout>& Layouts() {
  static const std::vector<InputDeviceLayout> layouts = MakeLayouts();
  return layouts;
}

// Entries are tried in order, each by name and then by its aliases, without regard to case. The
// first hit wins, so an alias must not repeat the name of a later control. The result points into
// the layout.
const InputControlEntry* FindSpec(const InputDeviceLayout& layout, std::string_view name) {
  for (const InputControlEntry& entry : layout.controls) {
    if (input_detail::EqualsIgnoreCase(entry.name, name)) return &entry;
    for (const std::string& alias : entry.aliases)
      if (input_detail::EqualsIgnoreCase(alias, name)) return &entry;
  }
  return nullptr;
}

// Display names of the children that controls of each type make.
const char* ChildDisplayName(InputControlType type, std::string_view child) {
  static constexpr std::pair<const char*, const char*> kChildren[] = {
      {"x", "X"},         {"y", "Y"},         {"z", "Z"},           {"up", "Up"},         {"down", "Down"},
      {"left", "Left"},   {"right", "Right"}, {"press", "Press"},   {"position", "Position"},
      {"delta", "Delta"}, {"touchId", "Touch Id"}};
  // Single-value controls have no children, so a longer path below them is an error for the
  // caller. For the other types the one table is searched whatever the type.
  if (type == InputControlType::Button || type == InputControlType::Key || type == InputControlType::Axis)
    return nullptr;
  for (const auto& [name, display] : kChildren)
    if (input_detail::EqualsIgnoreCase(name, child)) return display;
  return nullptr;
}

}  // namespace

// A value outside the table, such as Key::Count, gives an empty view.
std::string_view KeyControlName(Key key) {
  const auto index = static_cast<std::size_t>(key);
  return index < std::size(kKeys) ? kKeys[index].name : std::string_view();
}

// Ignores case and returns nullptr for an unknown name. The pointer stays valid because the table
// is never changed.
const InputDeviceLayout* InputLayouts::Find(std::string_view name) {
  for (const InputDeviceLayout& layout : Layouts())
    if (input_detail::EqualsIgnoreCase(layout.name, name)) return &layout;
  return nullptr;
}

// Walks from the first layout up its chain of bases. A known layout counts as based on itself;
// "Mouse" against "Pointer" fails on Mouse, moves to its base and succeeds. An unknown first name
// gives false.
bool InputLayouts::IsFirstLayoutBasedOnSecond(std::string_view first, std::string_view second) {
  for (const InputDeviceLayout* layout = Find(first); layout != nullptr;
       layout = layout->base.empty() ? nullptr : Find(layout->base))
    if (input_detail::EqualsIgnoreCase(layout->name, second)) return true;
  return false;
}

// Turns a path within a device into the text shown to players: "touch0/position/x" on Touchscreen
// gives "Touch #0/Position/X", and "cross" on the DualSense layout gives "Cross". An unknown
// layout, control or child gives an empty string, never a partial name.
std::string InputLayouts::ControlDisplayName(std::string_view layoutName, std::string_view localPath) {
  const InputDeviceLayout* layout = Find(layoutName);
  if (layout == nullptr) return {};
  const std::size_t slash = localPath.find('/');
  const InputControlEntry* entry = FindSpec(*layout, localPath.substr(0, slash));
  if (entry == nullptr) return {};
  std::string display = entry->displayName.empty() ? entry->name : entry->displayName;
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : localPath.substr(slash + 1);
  // Touch children nest one level deeper than the other kinds ("touch0/position/x").
  InputControlType type = entry->type;
  // Each turn consumes one path part. The type moves down with it: position and delta are vectors
  // with children of their own, anything else is a single value, so a part after "x" finds no
  // child and the result is empty.
  while (!rest.empty()) {
    const std::size_t next = rest.find('/');
    const std::string_view part = rest.substr(0, next);
    const char* child = ChildDisplayName(type, part);
    if (child == nullptr) return {};
    display += "/";
    display += child;
    type = input_detail::EqualsIgnoreCase(part, "position") || input_detail::EqualsIgnoreCase(part, "delta")
               ? InputControlType::Vector2
               : InputControlType::Axis;
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
  }
  return display;
}

// Names in table order, a base before the layouts derived from it. The views point into the static
// table.
std::vector<std::string_view> InputLayouts::Names() {
  std::vector<std::string_view> names;
  for (const InputDeviceLayout& layout : Layouts()) names.push_back(layout.name);
  return names;
}

}  // namespace platform
