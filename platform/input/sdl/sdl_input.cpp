/*
 * Turns SDL events into changes queued on the input system, and keeps the list that ties SDL
 * instance ids to input devices. HandleEvent is the entry point: keyboard, mouse and finger events
 * go straight to their devices, while controller, joystick and sensor events are first matched to
 * an entry of connected_ by id and kind. Device-added events open the hardware and create the
 * entry through the Connect methods, and Disconnect undoes both. The SDL handle is stored on the
 * newest entry right after it is added. Mouse and finger positions depend on the size last given
 * to SetWindowSize.
 */
#include "vexa/platform/input/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/input_system.h"

namespace platform {

namespace {

constexpr float kStandardGravity = 9.80665f;  // m/s² per g
// SDL counts the wheel in notches, possibly fractional: half a notch is queued as 60.
constexpr float kScrollPerNotch = 120.0f;

// The key at a scancode; Key::Count for keys we do not name.
Key KeyOf(SDL_Scancode code) {
  // Each range check maps by offset, so Key must list these runs in SDL's order without gaps.
  // SDL_SCANCODE_C is A + 2 and lands two places after Key::A; inserting a key inside a run would
  // shift every key behind it.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)  // 1..9 then 0, as in Key
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (code - SDL_SCANCODE_1));
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
  // SDL puts KP_0 after KP_9, but it has its own case below, so Key::Numpad0 may stand anywhere in
  // the enum.
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Numpad1) + (code - SDL_SCANCODE_KP_1));
  switch (code) {
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Enter;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_GRAVE: return Key::Backquote;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_LCTRL: return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL: return Key::RightCtrl;
    case SDL_SCANCODE_LGUI: return Key::LeftMeta;
    case SDL_SCANCODE_RGUI: return Key::RightMeta;
    case SDL_SCANCODE_APPLICATION: return Key::ContextMenu;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_CAPSLOCK: return Key::CapsLock;
    case SDL_SCANCODE_NUMLOCKCLEAR: return Key::NumLock;
    case SDL_SCANCODE_PRINTSCREEN: return Key::PrintScreen;
    case SDL_SCANCODE_SCROLLLOCK: return Key::ScrollLock;
    case SDL_SCANCODE_PAUSE: return Key::Pause;
    case SDL_SCANCODE_KP_ENTER: return Key::NumpadEnter;
    case SDL_SCANCODE_KP_DIVIDE: return Key::NumpadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return Key::NumpadMultiply;
    case SDL_SCANCODE_KP_PLUS: return Key::NumpadPlus;
    case SDL_SCANCODE_KP_MINUS: return Key::NumpadMinus;
    case SDL_SCANCODE_KP_PERIOD: return Key::NumpadPeriod;
    case SDL_SCANCODE_KP_EQUALS: return Key::NumpadEquals;
    case SDL_SCANCODE_KP_0: return Key::Numpad0;
    // Key::Count is the "no key" mark: it must be tested before indexing the keyboard, as
    // HandleEvent does.
    default: return Key::Count;
  }
}

// A stick axis, -32768 to 32767, as -1 to 1.
float StickAxis(std::int16_t v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }

// A trigger, 0 to 32767, as 0 to 1.
float TriggerAxis(std::int16_t v) { return std::clamp(static_cast<float>(v) / 32767.0f, 0.0f, 1.0f); }

// A pedal over the whole axis range as 0 (released) to 1 (floored).
float PedalAxis(std::int16_t v, bool inverted) {
  // Shifts the signed range to start at 0: -32768 gives 0, 32767 gives 1. With inverted set, 32767
  // becomes 0, a released pedal, and -32768 becomes 1.
  const float up = (static_cast<float>(v) + 32768.0f) / 65535.0f;
  return std::clamp(inverted ? 1.0f - up : up, 0.0f, 1.0f);
}

// Ignores case in the name only, so part must be given in lower case. The name is taken by value
// because it is lowered in place.
bool NameContains(std::string name, const char* part) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // UTF-8 bytes in a product name can be where char is signed.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.find(part) != std::string::npos;
}

}  // namespace

SdlInput::SdlInput(InputSystem& input, SdlInputOptions options)
    : input_(input),
      options_(options),
      keyboard_(&input.AddDevice<Keyboard>()),
      mouse_(&input.AddDevice<Mouse>()) {}

// Handles are closed before the subsystem that owns them is shut down. The subsystem is quit only
// if StartControllers succeeded, since SDL counts starts and stops and the caller may hold its
// own.
SdlInput::~SdlInput() {
  for (Connected& c : connected_) Close(c);
  if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
}

bool SdlInput::StartControllers() {
  // Repeated calls start SDL once, which keeps the single quit in the destructor balanced. After a
  // failure the flag stays false, so a later call tries again.
  if (!controllersStarted_) controllersStarted_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) == 0;
  return controllersStarted_;
}

// Until this is called the size is 0 by 0, and finger positions come out as (0, 0). Negative sizes
// are taken as 0.
void SdlInput::SetWindowSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
}

void SdlInput::OpenSensors() {
  for (int i = 0; i < SDL_NumSensors(); ++i) {
    if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_ACCEL) continue;
    SDL_Sensor* sensor = SDL_SensorOpen(i);
    if (sensor == nullptr) continue;
    const char* name = SDL_SensorGetName(sensor);
    // The loop index only serves to open the sensor; update events name it by instance id, so that
    // is the key stored. A null name becomes "" because a std::string cannot be built from null.
    ConnectAccelerometer(SDL_SensorGetInstanceID(sensor), name != nullptr ? name : "");
    connected_.back().handle = sensor;
  }
}

// ---------------------------------------------------------------------------
// Devices

SdlInput::Connected* SdlInput::Find(std::int32_t instanceId, Kind kind) {
  // The kind is part of the key because SDL numbers sensors apart from joysticks, so an
  // accelerometer and a wheel can both have id 0. The pointer leads into a vector: adding or
  // removing an entry can invalidate it.
  for (Connected& c : connected_)
    if (c.instanceId == instanceId && c.kind == kind) return &c;
  return nullptr;
}

SdlInput::Connected& SdlInput::Add(std::int32_t instanceId, Kind kind, InputDevice& device) {
  // Handle and shifter start as null and the stick axes at rest. The handle stays null for devices
  // connected without hardware, which Close accepts.
  connected_.push_back({instanceId, kind, &device, nullptr, nullptr, {{0, 0}, {0, 0}}});
  return connected_.back();
}

Gamepad& SdlInput::ConnectGamepad(std::int32_t instanceId, bool dualSense, std::string productName) {
  // An id that is already connected returns its existing device; the layout flag and the name of
  // the second call are then ignored. The other Connect methods treat repeats the same way.
  if (Connected* c = Find(instanceId, Kind::Gamepad)) return static_cast<Gamepad&>(*c->device);
  // The layout chosen here decides which optional child controls OnControllerButton will find
  // later.
  Gamepad& pad = input_.AddDevice<Gamepad>(dualSense ? "DualSenseGamepadHID" : "Gamepad");
  pad.SetProductName(std::move(productName));
  Add(instanceId, Kind::Gamepad, pad);
  return pad;
}

// A wheel may yield two devices but makes only one entry: the shifter hangs on the wheel's entry,
// so both share the id and are removed together.
SteeringWheel& SdlInput::ConnectWheel(std::int32_t instanceId, std::string productName) {
  if (Connected* c = Find(instanceId, Kind::Wheel)) return static_cast<SteeringWheel&>(*c->device);
  SteeringWheel& wheel = input_.AddDevice<SteeringWheel>();
  // Copied here rather than moved, since the shifter below may need the same name.
  wheel.SetProductName(productName);
  Connected& c = Add(instanceId, Kind::Wheel, wheel);
  const auto& gates = options_.wheel.gateButtons;
  // One mapped gate is enough to create the shifter; with the default mapping of all -1 there is
  // none.
  if (std::any_of(gates.begin(), gates.end(), [](int b) { return b >= 0; })) {
    c.shifter = &input_.AddDevice<HShifter>();
    c.shifter->SetProductName(std::move(productName));
  }
  return wheel;
}

HShifter& SdlInput::ConnectShifter(std::int32_t instanceId, std::string productName) {
  if (Connected* c = Find(instanceId, Kind::Shifter)) return static_cast<HShifter&>(*c->device);
  HShifter& shifter = input_.AddDevice<HShifter>();
  shifter.SetProductName(std::move(productName));
  Add(instanceId, Kind::Shifter, shifter);
  return shifter;
}

Joystick& SdlInput::ConnectJoystick(std::int32_t instanceId, std::string productName) {
  if (Connected* c = Find(instanceId, Kind::Joystick)) return static_cast<Joystick&>(*c->device);
  Joystick& stick = input_.AddDevice<Joystick>();
  stick.SetProductName(std::move(productName));
  Add(instanceId, Kind::Joystick, stick);
  return stick;
}

Accelerometer& SdlInput::ConnectAccelerometer(std::int32_t instanceId, std::string productName) {
  if (Connected* c = Find(instanceId, Kind::Accelerometer)) return static_cast<Accelerometer&>(*c->device);
  Accelerometer& acc = input_.AddDevice<Accelerometer>();
  acc.SetProductName(std::move(productName));
  Add(instanceId, Kind::Accelerometer, acc);
  return acc;
}

// The handle is an untyped pointer, so the kind must match the way it was opened. Wheels, shifters
// and joysticks all come from SDL_JoystickOpen and share the default case. Clearing the handle
// makes a second call do nothing.
void SdlInput::Close(Connected& c) {
  if (c.handle == nullptr) return;
  switch (c.kind) {
    case Kind::Gamepad: SDL_GameControllerClose(static_cast<SDL_GameController*>(c.handle)); break;
    case Kind::Accelerometer: SDL_SensorClose(static_cast<SDL_Sensor*>(c.handle)); break;
    default: SDL_JoystickClose(static_cast<SDL_Joystick*>(c.handle)); break;
  }
  c.handle = nullptr;
}

void SdlInput::Disconnect(std::int32_t instanceId) {
  for (auto it = connected_.begin(); it != connected_.end();) {
    // Accelerometers are passed over because the ids given here are joystick ids: unplugging
    // joystick 0 must not take sensor 0 with it. An unknown id removes nothing.
    if (it->instanceId != instanceId || it->kind == Kind::Accelerometer) {
      ++it;
      continue;
    }
    input_.RemoveDevice(*it->device);
    // A wheel's shifter has no entry of its own, so this is the only place that removes it. Both
    // removals read the entry and must come before the erase.
    if (it->shifter != nullptr) input_.RemoveDevice(*it->shifter);
    Close(*it);
    it = connected_.erase(it);
  }
}

// deviceIndex is SDL's current position in its device list and is good only for opening. The
// instance id read from the opened controller is what later events carry.
void SdlInput::OnControllerAdded(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) {
    Debug::LogWarning(std::string("SdlInput: a game controller could not be opened: ") + SDL_GetError());
    return;
  }
  const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (Find(id, Kind::Gamepad) != nullptr) {  // SDL also reports controllers present at start
    // SDL counts opens of the same controller, so this gives back only the extra one; the handle
    // in the existing entry stays open.
    SDL_GameControllerClose(controller);
    return;
  }
  const char* name = SDL_GameControllerName(controller);
  ConnectGamepad(id, SDL_GameControllerGetType(controller) == SDL_CONTROLLER_TYPE_PS5, name != nullptr ? name : "");
  // Find returned null above, so ConnectGamepad has just appended an entry and back() is that one.
  connected_.back().handle = controller;
}

void SdlInput::OnJoystickAdded(int deviceIndex) {
  if (SDL_IsGameController(deviceIndex)) return;  // a gamepad: the controller events handle it
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (joystick == nullptr) {
    Debug::LogWarning(std::string("SdlInput: a joystick could not be opened: ") + SDL_GetError());
    return;
  }
  const std::int32_t id = SDL_JoystickInstanceID(joystick);
  const char* raw = SDL_JoystickName(joystick);
  const std::string name = raw != nullptr ? raw : "";
  // The size tells whether a Connect call added an entry or found an old one. Going from 2 to 3
  // means the handle belongs to the new last entry; staying at 2 means the joystick was known, and
  // the extra open is closed again. A wheel with a shifter still adds just one entry.
  const std::size_t before = connected_.size();
  // The type is tested before the name, so a wheel with "shifter" in its name is still a wheel.
  if (SDL_JoystickGetType(joystick) == SDL_JOYSTICK_TYPE_WHEEL) {
    ConnectWheel(id, name);
  } else if (NameContains(name, "shifter")) {
    ConnectShifter(id, name);
  } else {
    ConnectJoystick(id, name);
  }
  if (connected_.size() > before)
    connected_.back().handle = joystick;
  else
    SDL_JoystickClose(joystick);
}

// ---------------------------------------------------------------------------
// State

Vector2 SdlInput::DeadZone(float x, float y) const {
  const float length = std::sqrt(x * x + y * y);
  // Keeps the upper limit above the lower one, so the division below never divides by zero even if
  // the options set both equal.
  const float low = options_.stickDeadZone, high = std::max(options_.stickDeadZoneMax, low + 0.001f);
  // With a dead zone of 0 or more this also catches a centred stick, whose length of 0 could not
  // be divided by below.
  if (length <= low) return {};
  // Rescales so that output grows from 0 at the edge of the dead zone instead of jumping. With the
  // defaults, (0.3, 0.4) has length 0.5, scaled is 0.375 / 0.8 = 0.46875, and the result is
  // (0.28125, 0.375). Capping at 1 turns a full diagonal (1, 1) into about (0.707, 0.707).
  const float scaled = std::min((length - low) / (high - low), 1.0f);
  return {x / length * scaled, y / length * scaled};
}

// SDL reports one axis per event, but the dead zone needs both. The entry therefore keeps the raw
// axes, and each event queues the whole stick from the new value and the last one of its partner.
// The raw values must be stored, not the result, or the dead zone would be applied repeatedly.
void SdlInput::OnControllerAxis(Connected& c, int axis, std::int16_t value) {
  auto& pad = static_cast<Gamepad&>(*c.device);
  switch (axis) {
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: input_.QueueValue(pad.leftTrigger(), TriggerAxis(value)); return;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: input_.QueueValue(pad.rightTrigger(), TriggerAxis(value)); return;
    case SDL_CONTROLLER_AXIS_LEFTX: c.stick[0][0] = StickAxis(value); break;
    case SDL_CONTROLLER_AXIS_LEFTY: c.stick[0][1] = -StickAxis(value); break;  // SDL's y points down
    case SDL_CONTROLLER_AXIS_RIGHTX: c.stick[1][0] = StickAxis(value); break;
    case SDL_CONTROLLER_AXIS_RIGHTY: c.stick[1][1] = -StickAxis(value); break;
    default: return;
  }
  // Triggers and unknown axes have returned by now, so an axis that is not on the left stick is on
  // the right one.
  const bool left = axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY;
  const float* raw = c.stick[left ? 0 : 1];
  input_.QueueValue(left ? pad.leftStick() : pad.rightStick(), DeadZone(raw[0], raw[1]));
}

void SdlInput::OnControllerButton(Connected& c, int button, bool down) {
  auto& pad = static_cast<Gamepad&>(*c.device);
  InputControl* control = nullptr;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: control = &pad.buttonSouth(); break;
    case SDL_CONTROLLER_BUTTON_B: control = &pad.buttonEast(); break;
    case SDL_CONTROLLER_BUTTON_X: control = &pad.buttonWest(); break;
    case SDL_CONTROLLER_BUTTON_Y: control = &pad.buttonNorth(); break;
    case SDL_CONTROLLER_BUTTON_BACK: control = &pad.selectButton(); break;
    case SDL_CONTROLLER_BUTTON_START: control = &pad.startButton(); break;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: control = &pad.leftStickButton(); break;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: control = &pad.rightStickButton(); break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: control = &pad.leftShoulder(); break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: control = &pad.rightShoulder(); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: control = pad.TryGetChildControl("dpad/up"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: control = pad.TryGetChildControl("dpad/down"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: control = pad.TryGetChildControl("dpad/left"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: control = pad.TryGetChildControl("dpad/right"); break;
    // Only the DualSense layout has these; a generic gamepad has no control for them.
    case SDL_CONTROLLER_BUTTON_GUIDE: control = pad.TryGetChildControl("systemButton"); break;
    case SDL_CONTROLLER_BUTTON_TOUCHPAD: control = pad.TryGetChildControl("touchpadButton"); break;
    case SDL_CONTROLLER_BUTTON_MISC1: control = pad.TryGetChildControl("micButton"); break;
    default: break;
  }
  // Buttons without a control on this pad leave the pointer null and are dropped.
  if (control != nullptr) input_.QueueValue(*control, down ? 1.0f : 0.0f);
}

void SdlInput::OnJoystickAxis(Connected& c, int axis, std::int16_t value) {
  if (c.kind == Kind::Wheel) {
    auto& wheel = static_cast<SteeringWheel&>(*c.device);
    const SdlWheelMapping& m = options_.wheel;
    // Separate tests rather than else-if, so one axis may drive several controls. An axis mapped
    // to -1 matches nothing, as SDL counts axes from 0.
    if (axis == m.steerAxis) input_.QueueValue(wheel.steer(), StickAxis(value));
    if (axis == m.throttleAxis) input_.QueueValue(wheel.throttle(), PedalAxis(value, m.pedalsInverted));
    if (axis == m.brakeAxis) input_.QueueValue(wheel.brake(), PedalAxis(value, m.pedalsInverted));
    if (axis == m.clutchAxis) input_.QueueValue(wheel.clutch(), PedalAxis(value, m.pedalsInverted));
  } else if (c.kind == Kind::Joystick && (axis == 0 || axis == 1)) {
    auto& stick = static_cast<Joystick&>(*c.device);
    // As with gamepad sticks, each event brings one axis and the other is remembered, but no dead
    // zone is applied here. The check for axis 0 or 1 also keeps the index inside the array.
    c.stick[0][axis] = axis == 1 ? -StickAxis(value) : StickAxis(value);
    input_.QueueValue(stick.stick(), Vector2(c.stick[0][0], c.stick[0][1]));
  }
}

void SdlInput::OnJoystickButton(Connected& c, int button, bool down) {
  const float v = down ? 1.0f : 0.0f;
  // Position in the array names the gate: entry 0 is gate 1, and entries from kForwardGates on are
  // reverse. With the default shifter buttons, button 3 works gate 4. The loop does not stop at a
  // match, so a button listed twice moves both gates.
  auto gates = [&](HShifter& shifter, const std::array<int, 8>& buttons) {
    for (int g = 0; g < 8; ++g)
      if (buttons[static_cast<std::size_t>(g)] == button)
        input_.QueueValue(g < HShifter::kForwardGates ? shifter.gate(g + 1) : shifter.reverse(), v);
  };
  switch (c.kind) {
    case Kind::Wheel: {
      auto& wheel = static_cast<SteeringWheel&>(*c.device);
      const SdlWheelMapping& m = options_.wheel;
      // A button can act twice: with the default mapping, button 4 queues both shiftUp and the
      // control "button5". SDL counts buttons from 0, the control names from 1.
      if (button == m.shiftUpButton) input_.QueueValue(wheel.shiftUp(), v);
      if (button == m.shiftDownButton) input_.QueueValue(wheel.shiftDown(), v);
      if (button >= 0 && button < 12)
        input_.QueueValue(*wheel.TryGetChildControl("button" + std::to_string(button + 1)), v);
      if (c.shifter != nullptr) gates(*c.shifter, m.gateButtons);
      break;
    }
    case Kind::Shifter: gates(static_cast<HShifter&>(*c.device), options_.shifterGateButtons); break;
    case Kind::Joystick: {
      auto& stick = static_cast<Joystick&>(*c.device);
      // Button 0 is the trigger, so the numbered controls begin with SDL's button 1 as "button2"
      // and end with 7 as "button8".
      if (button == 0) input_.QueueValue(stick.trigger(), v);
      if (button >= 1 && button < 8)
        input_.QueueValue(*stick.TryGetChildControl("button" + std::to_string(button + 1)), v);
      break;
    }
    default: break;
  }
}

void SdlInput::OnFinger(std::int64_t fingerId, bool down, float x, float y) {
  if (touch_ == nullptr) touch_ = &input_.AddDevice<Touchscreen>();
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.first == fingerId; });
  if (it == fingers_.end()) {
    // A release for a finger that was never seen down has nothing to end. Motion counts as down,
    // so a finger first seen moving is still registered.
    if (!down) return;
    fingers_.emplace_back(fingerId, nextFinger_++);
    it = fingers_.end() - 1;
  }
  // Copied out before the erase, which invalidates the iterator. The id is not handed out again,
  // because nextFinger_ only counts up.
  const int id = it->second;
  if (!down) fingers_.erase(it);
  // SDL's finger positions are shares of the window from its top-left corner.
  const Vector2 position(x * static_cast<float>(width_), (1.0f - y) * static_cast<float>(height_));
  // The release is queued too, with its last position. In an 800 by 600 window, SDL's (0.25, 0.25)
  // becomes (200, 450).
  input_.QueueTouch(*touch_, id, down, position);
}

// True means the event is of a type dealt with here, even if it changed nothing, such as a key
// repeat or an event from an unknown device.
bool SdlInput::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat != 0) return true;
      const Key key = KeyOf(e.key.keysym.scancode);
      if (key != Key::Count) input_.QueueValue((*keyboard_)[key], e.type == SDL_KEYDOWN ? 1.0f : 0.0f);
      return true;
    }
    case SDL_TEXTINPUT:
      input_.QueueText(*keyboard_, e.text.text);
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      // SDL measures y down from the top: in a window 600 high, y = 100 is queued as 500.
      input_.QueueValue(mouse_->position(),
                        Vector2(static_cast<float>(e.motion.x), static_cast<float>(height_ - e.motion.y)));
      input_.QueueDelta(mouse_->delta(),
                        Vector2(static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)));
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      InputControl* control = nullptr;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: control = &mouse_->leftButton(); break;
        case SDL_BUTTON_RIGHT: control = &mouse_->rightButton(); break;
        case SDL_BUTTON_MIDDLE: control = &mouse_->middleButton(); break;
        case SDL_BUTTON_X1: control = &mouse_->backButton(); break;
        case SDL_BUTTON_X2: control = &mouse_->forwardButton(); break;
        default: break;
      }
      if (control != nullptr) input_.QueueValue(*control, e.type == SDL_MOUSEBUTTONDOWN ? 1.0f : 0.0f);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      // SDL negates the amounts when the system scrolls in the flipped direction; multiplying by
      // -1 turns them back. A flipped 0.5 gives -60.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      input_.QueueDelta(mouse_->scroll(), Vector2(e.wheel.preciseX * flip * kScrollPerNotch,
                                                  e.wheel.preciseY * flip * kScrollPerNotch));
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      OnFinger(e.tfinger.fingerId, e.type != SDL_FINGERUP, e.tfinger.x, e.tfinger.y);
      return true;
    // The added event carries a device index in which, but the removed event carries an instance
    // id, so the two values are not interchangeable.
    case SDL_CONTROLLERDEVICEADDED: OnControllerAdded(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: Disconnect(e.cdevice.which); return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Connected* c = Find(e.caxis.which, Kind::Gamepad)) OnControllerAxis(*c, e.caxis.axis, e.caxis.value);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Connected* c = Find(e.cbutton.which, Kind::Gamepad))
        OnControllerButton(*c, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_JOYDEVICEADDED: OnJoystickAdded(e.jdevice.which); return true;
    // The two removal events work in either order: if the controller event came first, the entry
    // is already gone and Disconnect finds nothing.
    case SDL_JOYDEVICEREMOVED:
      // A gamepad's joystick side goes too; its controller event removes it.
      if (Find(e.jdevice.which, Kind::Gamepad) == nullptr) Disconnect(e.jdevice.which);
      return true;
    // SDL sends raw joystick events for opened gamepads as well; skipping that kind keeps them to
    // their controller events. An accelerometer with the same id passes the filter, but
    // OnJoystickAxis has no branch for it.
    case SDL_JOYAXISMOTION:
      for (Connected& c : connected_)
        if (c.instanceId == e.jaxis.which && c.kind != Kind::Gamepad) OnJoystickAxis(c, e.jaxis.axis, e.jaxis.value);
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      for (Connected& c : connected_)
        if (c.instanceId == e.jbutton.which && c.kind != Kind::Gamepad)
          OnJoystickButton(c, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
      return true;
    case SDL_SENSORUPDATE:
      if (Connected* c = Find(e.sensor.which, Kind::Accelerometer)) {
        // SDL gives the reaction to gravity in m/s²; the device reads the pull of gravity in g.
        const float* d = e.sensor.data;
        // At rest with SDL's y axis pointing up, the sensor gives y = 9.80665, which is queued as
        // -1.
        input_.QueueValue(static_cast<Accelerometer&>(*c->device).acceleration(),
                          Vector3(-d[0] / kStandardGravity, -d[1] / kStandardGravity, -d[2] / kStandardGravity));
      }
      return true;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Keys released while another window has the focus never reach us.
        input_.QueueReset(*keyboard_);
        // Only the buttons are released; the pointer position keeps its last value.
        for (InputControl* b : {&mouse_->leftButton(), &mouse_->rightButton(), &mouse_->middleButton(),
                                &mouse_->backButton(), &mouse_->forwardButton()})
          input_.QueueValue(*b, 0.0f);
        return true;
      }
      // The new size applies at once, not at the next sample, so mouse and finger events handled
      // after this one are converted with it.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        SetWindowSize(e.window.data1, e.window.data2);
        return true;
      }
      // Other window events are reported as not handled, which leaves them to the caller.
      return false;
    default: return false;
  }
}

}  // namespace platform
