#pragma once
// InputSystem: the runtime's input service. It owns the devices, keeps the
// queue of state changes that feeders (the simulated-device API below, the
// SDL adapter) post between frames, and samples once per frame, at the start
// of the frame before the fixed steps (BeginFrame): it applies the queued
// changes in order and hands each one to the enabled actions bound to the
// changed controls, which raise their callbacks right there on the main
// thread. Values, "pressed this frame" flags and callbacks therefore follow
// the frame. A keyboard key that goes down in a sample keeps its next change
// for the next sample: a press and release between two frames reads held and
// pressed in the next frame and released in the one after, for every reader.
// With no queued change a sample allocates nothing.
//
// One per runtime: InputSystem::Current() makes it on first use. Main thread
// only.
//
// Simulated devices: tests and headless runs add devices and post values:
//
//   auto& pad = InputSystem::Current().AddDevice<Gamepad>();
//   InputSystem::Current().QueueValue(pad.rightTrigger(), 0.8f);
//   rt.Frame();   // the action bound to "<Gamepad>/rightTrigger" now reads 0.8
//
// Press/Release post 1 and 0; QueueDelta adds to a control that returns to 0
// at every sample (pointer deltas, scroll); QueueTouch drives a touch screen's
// fingers by finger id; QueueText posts typed text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/input/input_device.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/event.h"

namespace platform {

class InputActionAsset;
class InputActionMap;
class InputActionRebindingOperation;

enum class InputActionChange : std::uint8_t {
  BoundControlsChanged,  // an action's bindings now reach other controls (devices, overrides)
  ActionEnabled,
  ActionDisabled,
};

// What changed: exactly one of action, map and asset is set (the asset for a
// change that touched all of its actions at once).
struct InputActionChangeInfo {
  InputActionChange change = InputActionChange::BoundControlsChanged;
  InputAction* action = nullptr;
  InputActionMap* map = nullptr;
  InputActionAsset* asset = nullptr;
};

class InputSystem final : public RuntimeService {
 public:
  InputSystem();
  ~InputSystem() override;
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // The current runtime's input system, made on first use.
  static InputSystem& Current();
  // Without making one; nullptr with no runtime or no input system yet.
  static InputSystem* CurrentOrNull();

  // --- Devices

  // Adds a device of a built-in layout (or one based on it), named after the
  // layout with a number when the name is taken ("Gamepad1"). The C++ type
  // follows the layout: AddDevice<Gamepad>("DualSenseGamepadHID").
  template <class T = InputDevice>
  T& AddDevice(std::string_view layout = DefaultLayout<T>(), std::string name = {}) {
    InputDevice& d = AddDeviceOfLayout(layout, std::move(name), DefaultLayout<T>());
    T* typed = dynamic_cast<T*>(&d);
    PLATFORM_ASSERT(typed != nullptr, "the layout's device type is not the one asked for");
    return *typed;
  }
  // nullptr (and a warning) for an unknown layout.
  InputDevice* TryAddDevice(std::string_view layout, std::string name = {});
  // Takes a device out of the list: its controls read zero, actions let go of
  // it (canceling what it drove), and it stays in memory until the input
  // system goes.
  void RemoveDevice(InputDevice& device);
  const std::vector<InputDevice*>& devices() const { return devices_; }
  InputDevice* GetDevice(std::string_view name) const;
  // The added device of type T used (or added) last; nullptr when none.
  template <class T>
  T* GetCurrent() const {
    T* best = nullptr;
    for (InputDevice* d : devices_)
      if (auto* t = dynamic_cast<T*>(d); t != nullptr && (best == nullptr || d->lastUse_ >= best->lastUse_)) best = t;
    return best;
  }
  // Through the current runtime; nullptr without a runtime.
  template <class T>
  static T* CurrentDevice() {
    InputSystem* s = CurrentOrNull();
    return s != nullptr ? s->GetCurrent<T>() : nullptr;
  }
  void EnableDevice(InputDevice& device);
  void DisableDevice(InputDevice& device);
  static bool IsFirstLayoutBasedOnSecond(std::string_view first, std::string_view second) {
    return InputLayouts::IsFirstLayoutBasedOnSecond(first, second);
  }

  // --- Feeding state (applied at the next sample, in the order posted)

  void QueueValue(InputControl& control, float value);
  void QueueValue(InputControl& control, Vector2 value);
  void QueueValue(InputControl& control, Vector3 value);
  void Press(InputControl& control) { QueueValue(control, 1.0f); }
  void Release(InputControl& control) { QueueValue(control, 0.0f); }
  void QueueDelta(InputControl& control, Vector2 delta);
  // A finger down (or moving) at `position` (pixels, lower-left origin), or up.
  void QueueTouch(Touchscreen& screen, int fingerId, bool down, Vector2 position);
  // Every control of the device back to zero (a window losing focus).
  void QueueReset(InputDevice& device);
  // Text typed on the keyboard (UTF-8): the keyboard's text() at the next
  // sample holds everything queued since the last one.
  void QueueText(Keyboard& keyboard, std::string_view utf8);
  std::size_t queuedEvents() const { return queue_.size(); }

  // --- Sampling

  void BeginFrame() override { Update(); }
  // Applies the queued changes (BeginFrame calls it).
  void Update();
  // Samples done so far; "this frame" means the latest one.
  std::uint64_t updateCount() const { return updateCount_; }
  // Unscaled runtime seconds at the latest sample (the callbacks' time).
  double updateTime() const { return updateTime_; }

  // --- Actions

  // Raised after enabling, disabling, and whenever bound controls change.
  Event<const InputActionChangeInfo&> onActionChange;
  const std::vector<InputAction*>& enabledActions() const { return enabled_; }

 private:
  friend class InputAction;
  friend class InputActionAsset;
  friend class InputActionRebindingOperation;
  friend class InputDevice;

  template <class T>
  static constexpr std::string_view DefaultLayout() {
    if constexpr (std::is_same_v<T, Keyboard>) return "Keyboard";
    else if constexpr (std::is_same_v<T, Mouse>) return "Mouse";
    else if constexpr (std::is_same_v<T, Touchscreen>) return "Touchscreen";
    else if constexpr (std::is_same_v<T, Pointer>) return "Pointer";
    else if constexpr (std::is_same_v<T, Gamepad>) return "Gamepad";
    else if constexpr (std::is_same_v<T, Joystick>) return "Joystick";
    else if constexpr (std::is_same_v<T, SteeringWheel>) return "SteeringWheel";
    else if constexpr (std::is_same_v<T, HShifter>) return "HShifter";
    else if constexpr (std::is_same_v<T, Accelerometer>) return "Accelerometer";
    else return "";
  }

  struct StateEvent {
    int deviceId = 0;
    int slot = 0;    // first slot; -1 resets the whole device
    int count = 0;   // 1 to 4 slots
    bool add = false;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  };

  // An unknown layout is a programming error (asserted); `fallback` is added then.
  InputDevice& AddDeviceOfLayout(std::string_view layout, std::string name, std::string_view fallback);
  void Queue(InputControl& control, int count, const float* values, bool add);
  void Apply(const StateEvent& e);
  // The change touches a key of a keyboard that went down in this sample.
  bool WaitsForNextSample(const StateEvent& e);
  // Hands a change of device slots [first, end) to the actions and rebinding operations.
  void Route(InputDevice& device, int first, int end);
  void ResolveAll();
  void Register(InputAction& action);
  void Unregister(InputAction& action);
  // An action going away: unregistered, and noted while callbacks run.
  void Forget(InputAction& action);
  bool WasDestroyed(const InputAction* action) const;
  // Brackets work during which the action and rebinding lists must keep their places.
  void BeginRouting() { ++routing_; }
  void EndRouting();
  void Notify(InputActionChange change, InputAction* action, InputActionMap* map, InputActionAsset* asset);
  void CompactLists();

  std::vector<std::unique_ptr<InputDevice>> owned_;  // added and removed devices
  std::vector<InputDevice*> devices_;                // added ones, in order of addition
  std::vector<StateEvent> queue_;
  std::vector<StateEvent> applying_;
  std::vector<StateEvent> heldBack_;  // this sample's changes left for the next one
  std::vector<int> heldDevices_;      // devices whose reset waits, so all their changes do
  std::vector<InputAction*> enabled_;                // may hold nullptr while routing
  std::vector<InputActionRebindingOperation*> rebinds_;
  std::vector<const InputAction*> destroyed_;        // destroyed while routing
  int nextDeviceId_ = 1;
  std::uint64_t updateCount_ = 0;
  std::uint64_t useSerial_ = 0;
  std::uint64_t eventSerial_ = 0;  // state changes applied so far
  double updateTime_ = 0.0;
  int routing_ = 0;                // nesting depth of Route
  bool listsHaveHoles_ = false;
};

}  // namespace platform
