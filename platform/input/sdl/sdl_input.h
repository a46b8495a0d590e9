#pragma once
// SdlInput: feeds SDL events into the input system for the windowed demo.
// The window loop passes every event it polls to HandleEvent; the changes
// are queued and take effect at the next frame's sample, like every feed.
//
// Mapping:
//   keys            by scancode (the key's place, whatever the keyboard layout); repeats ignored
//   typed text      the keyboard's text of the frame (UTF-8), from text-input events
//   mouse           position in pixels from the lower-left corner (needs the window size),
//                   delta with y up, buttons, wheel at 120 per notch; mouse events SDL makes
//                   up from touches are ignored (the touches arrive as fingers)
//   fingers         a Touchscreen, made at the first finger
//   game controllers a Gamepad, or DualSenseGamepadHID for a PS5 controller; sticks
//                   with a radial dead zone and y up; triggers 0 to 1
//   joysticks       by kind: a wheel (SDL's wheel type) becomes a SteeringWheel, plus an
//                   HShifter when its mapping names gate buttons; a joystick whose name
//                   contains "shifter" an HShifter; others a Joystick
//   sensors         an accelerometer, in g
//   window          losing focus releases every key and mouse button; a size change
//                   updates the size
//
// Main thread only; SDL must be initialised by the caller for devices to open.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/platform/math/vector2.h"

union SDL_Event;

namespace platform {

class Accelerometer;
class Gamepad;
class HShifter;
class InputDevice;
class InputSystem;
class Joystick;
class Keyboard;
class Mouse;
class SteeringWheel;
class Touchscreen;

// Joystick axis and button numbers of a wheel; -1 for none.
struct SdlWheelMapping {
  int steerAxis = 0;
  int throttleAxis = 1;
  int brakeAxis = 2;
  int clutchAxis = 3;
  bool pedalsInverted = true;  // most wheels report a released pedal at the top of the range
  int shiftUpButton = 4;       // the right paddle
  int shiftDownButton = 5;     // the left paddle
  // Buttons of gates 1 to 7 and reverse for a shifter wired through the wheel.
  std::array<int, 8> gateButtons{-1, -1, -1, -1, -1, -1, -1, -1};
};

struct SdlInputOptions {
  float stickDeadZone = 0.125f;     // 0 to 1: stick deflections below read 0
  float stickDeadZoneMax = 0.925f;  // 0 to 1: deflections above read 1
  SdlWheelMapping wheel;
  // Buttons of gates 1 to 7 and reverse on a separate shifter.
  std::array<int, 8> shifterGateButtons{0, 1, 2, 3, 4, 5, 6, 7};
};

class SdlInput {
 public:
  // Adds a keyboard and a mouse to the input system.
  explicit SdlInput(InputSystem& input, SdlInputOptions options = {});
  // Closes the SDL devices it opened.
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  void SetWindowSize(int width, int height);
  // Maps one event; false when it is nothing this feed handles.
  bool HandleEvent(const SDL_Event& event);
  // Opens the accelerometers SDL knows (SDL_INIT_SENSOR must be on).
  void OpenSensors();
  // Starts SDL's game controller and joystick handling (stopped again by the
  // destructor), so controllers present now or plugged in later arrive as
  // device events; false when SDL cannot start it.
  bool StartControllers();

  // The devices behind SDL instance ids; HandleEvent makes them when SDL
  // reports a device and opens it. They are public so a feed can also be set
  // up without hardware (tests, recorded sessions).
  Gamepad& ConnectGamepad(std::int32_t instanceId, bool dualSense, std::string productName);
  SteeringWheel& ConnectWheel(std::int32_t instanceId, std::string productName);
  HShifter& ConnectShifter(std::int32_t instanceId, std::string productName);
  Joystick& ConnectJoystick(std::int32_t instanceId, std::string productName);
  Accelerometer& ConnectAccelerometer(std::int32_t instanceId, std::string productName);
  // Removes the devices of an instance id from the input system.
  void Disconnect(std::int32_t instanceId);

  Keyboard& keyboard() const { return *keyboard_; }
  Mouse& mouse() const { return *mouse_; }
  Touchscreen* touchscreen() const { return touch_; }

 private:
  enum class Kind : std::uint8_t { Gamepad, Wheel, Shifter, Joystick, Accelerometer };
  struct Connected {
    std::int32_t instanceId;
    Kind kind;
    InputDevice* device;
    HShifter* shifter;      // a wheel's shifter, if its mapping has gates
    void* handle;           // the SDL controller, joystick or sensor to close; may be null
    float stick[2][2];      // a gamepad's raw stick axes, -1 to 1
  };

  Connected* Find(std::int32_t instanceId, Kind kind);
  Connected& Add(std::int32_t instanceId, Kind kind, InputDevice& device);
  void OnControllerAdded(int deviceIndex);
  void OnJoystickAdded(int deviceIndex);
  void OnControllerAxis(Connected& c, int axis, std::int16_t value);
  void OnControllerButton(Connected& c, int button, bool down);
  void OnJoystickAxis(Connected& c, int axis, std::int16_t value);
  void OnJoystickButton(Connected& c, int button, bool down);
  void OnFinger(std::int64_t fingerId, bool down, float x, float y);
  Vector2 DeadZone(float x, float y) const;
  void Close(Connected& c);

  InputSystem& input_;
  SdlInputOptions options_;
  Keyboard* keyboard_;
  Mouse* mouse_;
  Touchscreen* touch_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<Connected> connected_;
  std::vector<std::pair<std::int64_t, int>> fingers_;  // SDL finger id to our finger id
  int nextFinger_ = 0;  // finger pointer ids count from 0; negative ids are the mouse
  bool controllersStarted_ = false;
};

}  // namespace platform
