/*
 * Owns the devices, takes posted input and turns it into action processing once per sample. The
 * Queue methods change no state slots; Update returns per-frame slots to zero, swaps in typed
 * text, runs the first check of newly enabled actions and applies the queued events in order. A
 * change that took effect is stamped on the controls, then routed to enabled actions and rebinding
 * operations. Callbacks can unregister actions in the middle of this, so list entries are blanked
 * instead of erased while routing_ is above zero.
 */
#include "vexa/platform/input/input_system.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/input/input_names.h"
#include "vexa/platform/input/rebinding.h"

namespace platform {

namespace {

// The device type a layout makes: the first known type up its chain of bases.
std::unique_ptr<InputDevice> MakeDevice(const InputDeviceLayout& layout) {
  // Tests one layout name per turn, then moves to its base: DualSenseGamepadHID matches nothing,
  // its base Gamepad does. The device is still built from the layout asked for, so it keeps the
  // derived controls and names.
  for (const InputDeviceLayout* l = &layout; l != nullptr; l = l->base.empty() ? nullptr : InputLayouts::Find(l->base)) {
    const std::string& n = l->name;
    if (n == "Keyboard") return std::make_unique<Keyboard>(layout);
    if (n == "Mouse") return std::make_unique<Mouse>(layout);
    if (n == "Touchscreen") return std::make_unique<Touchscreen>(layout);
    if (n == "Pointer") return std::make_unique<Pointer>(layout);
    if (n == "Gamepad") return std::make_unique<Gamepad>(layout);
    if (n == "Joystick") return std::make_unique<Joystick>(layout);
    if (n == "SteeringWheel") return std::make_unique<SteeringWheel>(layout);
    if (n == "HShifter") return std::make_unique<HShifter>(layout);
    if (n == "Accelerometer") return std::make_unique<Accelerometer>(layout);
  }
  return nullptr;
}

// NaN compares unequal to itself, so Write would report it as a change every time, and an infinity
// in a slot could not be undone by later deltas.
float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Logs what a listener throws instead of letting it unwind through the caller's loop, which in
// ResolveAll would leave later actions unrefreshed.
template <class F>
void Guarded(F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogUnknownException();
  }
}

}  // namespace

InputSystem::InputSystem() {
  queue_.reserve(256);
  applying_.reserve(256);
  heldBack_.reserve(16);
  heldDevices_.reserve(4);
  enabled_.reserve(64);
  destroyed_.reserve(16);
}

InputSystem::~InputSystem() {
  // Whatever is still enabled lets go without callbacks: the runtime is going.
  for (InputAction* a : enabled_) {
    if (a == nullptr) continue;
    // The action may outlive the system, and its bound controls belong to devices that go with
    // owned_, so both links are cut here.
    a->system_ = nullptr;
    a->phase_ = InputActionPhase::Disabled;
    a->ResetState();
    a->bound_.clear();
    a->controls_.clear();
    a->entries_.clear();
  }
  for (InputActionRebindingOperation* op : rebinds_)
    if (op != nullptr) op->started_ = false;
}

InputSystem& InputSystem::Current() {
  Runtime& rt = Runtime::Current();
  if (InputSystem* s = rt.GetService<InputSystem>()) return *s;
  return rt.AddService<InputSystem>();
}

InputSystem* InputSystem::CurrentOrNull() {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt != nullptr ? rt->GetService<InputSystem>() : nullptr;
}

// ---------------------------------------------------------------------------
// Devices

InputDevice* InputSystem::TryAddDevice(std::string_view layoutName, std::string name) {
  const InputDeviceLayout* layout = InputLayouts::Find(layoutName);
  if (layout == nullptr) {
    Debug::LogWarning("InputSystem: there is no device layout '" + std::string(layoutName) + "'; no device was added.");
    return nullptr;
  }
  std::unique_ptr<InputDevice> device = MakeDevice(*layout);
  InputDevice& d = *device;
  std::string base = name.empty() ? layout->name : std::move(name);
  std::string unique = base;
  // With Gamepad taken the tries are Gamepad1, Gamepad2 and so on. GetDevice ignores case and
  // looks at added devices only, so the name of a removed device is free again.
  for (int n = 1; GetDevice(unique) != nullptr; ++n) unique = base + std::to_string(n);
  d.name_ = std::move(unique);
  // Ids rise in step with owned_: device n sits at owned_[n - 1], which Apply and
  // WaitsForNextSample index directly. Erasing from owned_, or using up an id without a push,
  // would send events to the wrong device.
  d.deviceId_ = nextDeviceId_++;
  d.system_ = this;
  d.added_ = true;
  d.lastUse_ = ++useSerial_;
  for (InputControl* c : d.controls_) c->path_ = "/" + d.name_ + "/" + c->localPath_;
  owned_.push_back(std::move(device));
  devices_.push_back(&d);
  ResolveAll();
  return &d;
}

InputDevice& InputSystem::AddDeviceOfLayout(std::string_view layout, std::string name, std::string_view fallback) {
  if (InputLayouts::Find(layout) == nullptr) {
    PLATFORM_ASSERT(false, "AddDevice with a layout that does not exist");
    layout = fallback.empty() ? std::string_view("Gamepad") : fallback;
  }
  return *TryAddDevice(layout, std::move(name));
}

void InputSystem::RemoveDevice(InputDevice& device) {
  if (!device.added_ || device.system_ != this) return;
  // Set first, so that Queue refuses new changes for the device and Apply drops those already
  // queued. The object stays in owned_, which keeps pointers and ids valid.
  device.added_ = false;
  std::erase(devices_, &device);
  if (device.Clear()) device.NotePressChanges(0, device.slotCount(), updateCount_);
  ResolveAll();
}

InputDevice* InputSystem::GetDevice(std::string_view name) const {
  for (InputDevice* d : devices_)
    if (input_detail::EqualsIgnoreCase(d->name(), name)) return d;
  return nullptr;
}

void InputSystem::EnableDevice(InputDevice& device) { device.enabled_ = true; }

void InputSystem::DisableDevice(InputDevice& device) {
  if (!device.enabled_) return;
  // Routing happens while enabled_ is still true, so actions get to process the fall to zero
  // before the device goes quiet. The range covers all slots, since any of them may have changed.
  if (device.Clear()) {
    device.NotePressChanges(0, device.slotCount(), updateCount_);
    ++eventSerial_;
    Route(device, 0, device.slotCount());
  }
  device.enabled_ = false;
}

// ---------------------------------------------------------------------------
// Feeding

void InputSystem::Queue(InputControl& control, int count, const float* values, bool add) {
  InputDevice& d = control.device();
  if (!d.added_ || d.system_ != this) return;
  StateEvent e;
  e.deviceId = d.deviceId_;
  e.slot = control.a_;
  e.count = count;
  e.add = add;
  for (int i = 0; i < count; ++i) e.values[i] = FiniteOrZero(values[i]);
  queue_.push_back(e);
}

void InputSystem::QueueValue(InputControl& control, float value) {
  if (control.eval_ != InputControl::Eval::Slot) {
    Debug::LogWarning("InputSystem: '" + control.path() + "' is not set by a single value; the value is ignored.");
    return;
  }
  Queue(control, 1, &value, false);
}

void InputSystem::QueueValue(InputControl& control, Vector2 value) {
  if (control.eval_ == InputControl::Eval::DpadPair) {
    // Each direction takes the positive part of its side: (-1, 0.5) becomes up 0.5, down 0, left
    // 1, right 0.
    const float v[4] = {std::max(value.y, 0.0f), std::max(-value.y, 0.0f), std::max(-value.x, 0.0f),
                        std::max(value.x, 0.0f)};
    Queue(control, 4, v, false);  // up, down, left, right
    return;
  }
  if (control.eval_ != InputControl::Eval::Pair) {
    Debug::LogWarning("InputSystem: '" + control.path() + "' is not set by two values; the value is ignored.");
    return;
  }
  const float v[2] = {value.x, value.y};
  Queue(control, 2, v, false);
}

void InputSystem::QueueValue(InputControl& control, Vector3 value) {
  if (control.eval_ != InputControl::Eval::Triple) {
    Debug::LogWarning("InputSystem: '" + control.path() + "' is not set by three values; the value is ignored.");
    return;
  }
  const float v[3] = {value.x, value.y, value.z};
  Queue(control, 3, v, false);
}

void InputSystem::QueueDelta(InputControl& control, Vector2 delta) {
  if (control.eval_ != InputControl::Eval::Pair) {
    Debug::LogWarning("InputSystem: '" + control.path() + "' does not take a delta; it is ignored.");
    return;
  }
  // Added to the slots when applied, so from zero the deltas (3, 1) and (2, -1) in one sample end
  // as (5, 0).
  const float v[2] = {delta.x, delta.y};
  Queue(control, 2, v, true);
}

void InputSystem::QueueTouch(Touchscreen& screen, int fingerId, bool down, Vector2 position) {
  int slot = -1;
  // A negative id marks a free slot, so finger ids must be 0 or more. Finger 7 going down at (10,
  // 20) takes the first free slot with delta (0, 0); moving to (13, 18) finds that slot again and
  // posts (3, -2).
  for (int i = 0; i < Touchscreen::kMaxTouches; ++i)
    if (screen.fingerIds_[static_cast<std::size_t>(i)] == fingerId) slot = i;
  const bool known = slot >= 0;
  if (!known && down)
    for (int i = 0; i < Touchscreen::kMaxTouches && slot < 0; ++i)
      if (screen.fingerIds_[static_cast<std::size_t>(i)] < 0) slot = i;
  if (slot < 0) return;  // an unknown finger going up, or more fingers than slots
  const auto s = static_cast<std::size_t>(slot);
  InputControl& touch = screen.touch(slot);
  const Vector2 delta = known ? Vector2(position.x - screen.fingerPositions_[s].x,
                                        position.y - screen.fingerPositions_[s].y)
                              : Vector2();
  // The press goes last: each event is applied and routed by itself, so an action that reacts to
  // the press already finds the new id, position and delta.
  QueueValue(*screen.TryGetChildControl(touch.localPath() + "/touchId"), static_cast<float>(fingerId));
  QueueValue(*screen.TryGetChildControl(touch.localPath() + "/position"), position);
  QueueDelta(*screen.TryGetChildControl(touch.localPath() + "/delta"), delta);
  QueueValue(*screen.TryGetChildControl(touch.localPath() + "/press"), down ? 1.0f : 0.0f);
  screen.fingerPositions_[s] = position;
  // The slot is freed at posting time, so another finger may take it before the next Update; the
  // queue keeps both touches in order.
  screen.fingerIds_[s] = down ? fingerId : -1;
}

void InputSystem::QueueReset(InputDevice& device) {
  if (!device.added_ || device.system_ != this) return;
  StateEvent e;
  e.deviceId = device.deviceId_;
  // Slot -1 stands for the whole device. Going through the queue keeps the reset behind changes
  // posted earlier.
  e.slot = -1;
  queue_.push_back(e);
}

void InputSystem::QueueText(Keyboard& keyboard, std::string_view utf8) {
  if (!keyboard.added_ || keyboard.system_ != this) return;
  keyboard.queuedText_.append(utf8);
}

// ---------------------------------------------------------------------------
// Sampling

void InputSystem::Update() {
  ++updateCount_;
  if (Runtime* rt = Runtime::CurrentOrNull()) updateTime_ = TicksToSeconds(rt->time().unscaledTimeTicks);

  // Deltas and scroll return to zero: one change per run of adjacent slots.
  for (std::size_t di = 0; di < devices_.size(); ++di) {
    InputDevice& d = *devices_[di];
    const std::vector<int>& slots = d.resetSlots_;
    for (std::size_t i = 0; i < slots.size();) {
      // Relies on ascending slots: 3, 4 and 8 give the runs [3, 5) and [8, 9), so a two-axis delta
      // reaches actions as one change, not two.
      std::size_t j = i + 1;
      while (j < slots.size() && slots[j] == slots[j - 1] + 1) ++j;
      bool changed = false;
      for (std::size_t k = i; k < j; ++k) {
        float& v = d.state_[static_cast<std::size_t>(slots[k])];
        if (v != 0.0f) {
          v = 0.0f;
          changed = true;
        }
      }
      if (changed) {
        const int first = slots[i], end = slots[j - 1] + 1;
        ++eventSerial_;
        d.NotePressChanges(first, end, updateCount_);
        Route(d, first, end);
      }
      i = j;
    }
  }

  // Typed text lasts one frame; swapping keeps both buffers' room.
  for (InputDevice* d : devices_) {
    auto* keyboard = dynamic_cast<Keyboard*>(d);
    // Old text alone is reason enough to go on, since the swap with an empty buffer is what
    // removes it.
    if (keyboard == nullptr || (keyboard->text_.empty() && keyboard->queuedText_.empty())) continue;
    keyboard->text_.swap(keyboard->queuedText_);
    keyboard->queuedText_.clear();
    if (!keyboard->enabled_) keyboard->text_.clear();
  }

  // Actions enabled since the last sample look at the state they find.
  for (std::size_t i = 0; i < enabled_.size(); ++i) {
    InputAction* a = enabled_[i];
    if (a == nullptr || !a->needsInitialCheck_) continue;
    // Cleared before Process, so that a callback which enables the action anew can set it again.
    a->needsInitialCheck_ = false;
    BeginRouting();
    a->Process(nullptr);
    EndRouting();
  }

  // The queued changes, in order; changes posted meanwhile wait for the next
  // sample, ahead of them the ones a key that went down in this sample holds
  // back.
  applying_.swap(queue_);
  heldBack_.clear();
  heldDevices_.clear();
  // Queue posts into queue_, never into applying_, so this loop walks a fixed list. The wait is
  // decided right before each event because it depends on those already applied: with W down, W
  // up, D down queued, W and D go down now and W up waits.
  for (const StateEvent& e : applying_) {
    if (WaitsForNextSample(e))
      heldBack_.push_back(e);
    else
      Apply(e);
  }
  applying_.clear();
  if (!heldBack_.empty()) queue_.insert(queue_.begin(), heldBack_.begin(), heldBack_.end());
  // An Update called from inside a callback must leave the holes, as the outer loops still go by
  // index.
  if (listsHaveHoles_ && routing_ == 0) CompactLists();
}

// A key that went down in this sample takes no further change in it: a
// press and release between two frames (a tap shorter than a frame) then
// reads held for one frame and released in the next, so every reader sees
// it, whether it asks for "pressed this frame", for the held state or
// through an action. A reset that waits holds back the rest of its device's
// changes, so they keep their order.
bool InputSystem::WaitsForNextSample(const StateEvent& e) {
  if (e.deviceId <= 0 || static_cast<std::size_t>(e.deviceId) > owned_.size()) return false;
  const InputDevice& d = *owned_[static_cast<std::size_t>(e.deviceId - 1)];
  if (d.kind_ != InputDeviceKind::Keyboard || !d.added_ || !d.enabled_) return false;
  if (std::find(heldDevices_.begin(), heldDevices_.end(), e.deviceId) != heldDevices_.end()) return true;
  const bool reset = e.slot < 0;
  // A release queued with its press in sample 12 waits; in sample 13 the press stamp is still 12,
  // so it goes through. A reset asks about all slots, as it would release every key.
  if (!d.HoldsKeyPressedIn(reset ? 0 : e.slot, reset ? d.slotCount() : e.slot + e.count, updateCount_)) return false;
  if (reset) heldDevices_.push_back(e.deviceId);
  return true;
}

void InputSystem::Apply(const StateEvent& e) {
  if (e.deviceId <= 0 || static_cast<std::size_t>(e.deviceId) > owned_.size()) return;
  InputDevice& d = *owned_[static_cast<std::size_t>(e.deviceId - 1)];
  if (!d.added_ || !d.enabled_) return;
  int first = 0, end = d.slotCount();
  bool changed;
  if (e.slot < 0) {
    changed = d.Clear();
  } else {
    first = e.slot;
    end = e.slot + e.count;
    changed = d.Write(e.slot, e.count, e.values, e.add);
  }
  if (!changed) return;  // a key held down again changes nothing
  ++eventSerial_;
  d.lastUpdate_ = updateCount_;
  d.lastUse_ = ++useSerial_;
  // Stamps come before Route, so callbacks that ask about presses in this sample get the new
  // answer.
  d.NotePressChanges(first, end, updateCount_);
  Route(d, first, end);
}

void InputSystem::Route(InputDevice& device, int first, int end) {
  BeginRouting();
  // Fixed up front, so actions enabled by a callback do not get this change.
  const std::size_t count = enabled_.size();
  for (std::size_t i = 0; i < count && i < enabled_.size(); ++i) {
    InputAction* a = enabled_[i];
    if (a == nullptr) continue;
    InputControl* trigger = nullptr;
    // The first bound control whose slots overlap stands for the change, so an action bound to
    // both leftStick and leftStick/x is processed once.
    for (const InputAction::Bound& b : a->bound_) {
      const InputControl* c = b.control;
      if (c->device_ == &device && c->firstSlot_ < end && c->endSlot_ > first) {
        trigger = b.control;
        break;
      }
    }
    if (trigger != nullptr) a->Process(trigger);
  }
  for (std::size_t i = 0; i < rebinds_.size(); ++i)
    if (InputActionRebindingOperation* op = rebinds_[i]) op->OnStateChange(device, first, end, eventSerial_);
  EndRouting();
}

// ---------------------------------------------------------------------------
// Actions

void InputSystem::ResolveAll() {
  for (std::size_t i = 0; i < enabled_.size(); ++i) {
    InputAction* a = enabled_[i];
    if (a == nullptr) continue;
    BeginRouting();
    const bool alive = a->Refresh();
    EndRouting();
    // The action may be gone after Refresh, so it is used again only when the result was true.
    if (alive) Notify(InputActionChange::BoundControlsChanged, a, nullptr, nullptr);
  }
}

void InputSystem::Register(InputAction& action) {
  if (std::find(enabled_.begin(), enabled_.end(), &action) == enabled_.end()) enabled_.push_back(&action);
}

void InputSystem::Unregister(InputAction& action) {
  const auto it = std::find(enabled_.begin(), enabled_.end(), &action);
  if (it == enabled_.end()) return;
  // A running loop goes by index, so erasing here would make it skip the next action; CompactLists
  // removes the hole at the end of an Update.
  if (routing_ > 0) {
    *it = nullptr;
    listsHaveHoles_ = true;
  } else {
    enabled_.erase(it);
  }
}

void InputSystem::Forget(InputAction& action) {
  Unregister(action);
  // Remembered only while routing, for code further up the call stack that still holds the
  // pointer. WasDestroyed compares addresses and never reads through them.
  if (routing_ > 0) destroyed_.push_back(&action);
}

bool InputSystem::WasDestroyed(const InputAction* action) const {
  return std::find(destroyed_.begin(), destroyed_.end(), action) != destroyed_.end();
}

void InputSystem::EndRouting() {
  // Only the outermost call forgets the addresses; kept longer, they could match a new action
  // placed at the same address.
  if (--routing_ == 0) destroyed_.clear();
}

void InputSystem::CompactLists() {
  std::erase(enabled_, nullptr);
  std::erase(rebinds_, nullptr);
  listsHaveHoles_ = false;
}

void InputSystem::Notify(InputActionChange change, InputAction* action, InputActionMap* map,
                         InputActionAsset* asset) {
  if (!onActionChange.HasListeners()) return;
  InputActionChangeInfo info;
  info.change = change;
  info.action = action;
  info.map = map;
  info.asset = asset;
  Guarded([&] { onActionChange.Invoke(info); });
}

}  // namespace platform
