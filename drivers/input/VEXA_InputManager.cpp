/*
 * Turns device and touch input into a polled record and a set of static events. Update fills the
 * shared record from the action maps or the mobile controls, unless an outside record is
 * installed. Buttons take another path: one table ties action names to member functions, Apply
 * attaches them, and a performed action is looked up by name and raises its event. Enabling has a
 * fixed order: take the asset, cache its maps, enable it, then subscribe; disabling unsubscribes
 * before the maps are forgotten. hShifterGear links gate presses to gate releases, so that only
 * the lever leaving its current gate selects neutral.
 */
#include "vexa/drivers/input/VEXA_InputManager.h"

#include <exception>
#include <optional>
#include <span>
#include <string>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/input/input_control.h"
#include "vexa/platform/input/input_device.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"

namespace QuorvaneGames {

// Being static, the events can be subscribed to without a manager instance, and their handlers
// outlast any one manager. An event added here also needs its declaration in the class and its own
// line in ResetEvents.
platform::Event<> VEXA_InputManager::OnGearShiftedUp;
platform::Event<> VEXA_InputManager::OnGearShiftedDown;
platform::Event<int> VEXA_InputManager::OnGearShiftedTo;
platform::Event<> VEXA_InputManager::OnGearShiftedToN;
platform::Event<VEXA_Gearbox::TransmissionType> VEXA_InputManager::OnGearToggle;
platform::Event<VEXA_Gearbox::SemiAutomaticDNRPGear> VEXA_InputManager::OnAutomaticGear;
platform::Event<> VEXA_InputManager::OnChangedCamera;
platform::Event<bool> VEXA_InputManager::OnLookBackCamera;
platform::Event<bool> VEXA_InputManager::OnHoldOrbitCamera;
platform::Event<> VEXA_InputManager::OnPressedLowBeamLights;
platform::Event<> VEXA_InputManager::OnPressedHighBeamLights;
platform::Event<> VEXA_InputManager::OnPressedLeftIndicatorLights;
platform::Event<> VEXA_InputManager::OnPressedRightIndicatorLights;
platform::Event<> VEXA_InputManager::OnPressedIndicatorLights;
platform::Event<> VEXA_InputManager::OnStartEngine;
platform::Event<> VEXA_InputManager::OnStopEngine;
platform::Event<> VEXA_InputManager::OnSteeringHelper;
platform::Event<> VEXA_InputManager::OnTractionHelper;
platform::Event<> VEXA_InputManager::OnAngularDragHelper;
platform::Event<> VEXA_InputManager::OnABS;
platform::Event<> VEXA_InputManager::OnESP;
platform::Event<> VEXA_InputManager::OnTCS;
platform::Event<> VEXA_InputManager::OnRecord;
platform::Event<> VEXA_InputManager::OnReplay;
platform::Event<> VEXA_InputManager::OnTrailerDetach;
platform::Event<> VEXA_InputManager::OnOptions;
platform::Event<> VEXA_InputManager::OnFeatureLab;

namespace {

// The events live in this file, so whoever uses one links the reset too.
const bool g_inputManagerResets = platform::StaticResets::Register(&VEXA_InputManager::ResetEvents);

// Runs `work`; a failure is logged as an error: `lead` plus its message.
template <class Work>
void Guarded(std::string_view lead, const VEXA_InputManager& context, Work&& work) {
  // An exception ends `work` at the point of the throw; what it did before that stays done, and
  // the caller carries on after Guarded as if it had returned normally.
  try {
    work();
  } catch (const std::exception& e) {
    platform::Debug::LogError(std::string(lead) + e.what(), &context);
  } catch (...) {
    platform::Debug::LogError(std::string(lead) + "unknown error", &context);
  }
}

// A shifter gate: a control on a device other than a keyboard, gamepad or
// pointer (a wheel's shifter, a joystick, another generic device).
bool IsGate(const platform::InputControl* control) {
  // A null control counts as no gate, so an action without a known source is handled like a key
  // press.
  return control != nullptr && control->device().kind() == platform::InputDeviceKind::Other;
}

// "Gear_1" to "Gear_6" give 0 to 5, "Gear_R" gives -1.
std::optional<int> GateIndex(std::string_view action) {
  using M = VEXA_InputManager;
  // The position in this array is the gear index sent to listeners, so the order must stay first
  // to sixth.
  constexpr std::string_view gears[] = {M::ACTION_1ST_GEAR, M::ACTION_2ND_GEAR, M::ACTION_3RD_GEAR,
                                        M::ACTION_4TH_GEAR, M::ACTION_5TH_GEAR, M::ACTION_6TH_GEAR};
  for (int i = 0; i < 6; ++i)
    if (action == gears[i]) return i;
  if (action == M::ACTION_R_GEAR) return -1;
  // An empty optional marks an unknown name because -1 is already taken by reverse.
  return std::nullopt;
}

// Reads a polled axis when its action exists and is enabled; otherwise the
// field keeps its value.
void ReadAxis(const platform::InputActionMap& map, std::string_view action, float& field) {
  const platform::InputAction* a = map.FindAction(action);
  if (a != nullptr && a->enabled()) field = a->ReadValue<float>();
}

}  // namespace

// The action vocabulary: which callbacks each button action gets. A hook
// with a press operation raises through ButtonPerformed; one without is a
// shifter gate.
struct VEXA_InputManagerHooks {
  using M = VEXA_InputManager;
  // Since `press` takes no arguments, an operation that needs a value is wrapped in a small method
  // that supplies it, as LookBackPressed does with true.
  struct Hook {
    std::string_view action;
    void (M::*press)();                       // raised when performed (not while typing); nullptr for a gate
    void (M::*released)(const M::Context&);  // attached to the release, or nullptr
  };

  // Action names have to be unique across the three tables: Find gets only a name and returns the
  // first match, whichever map it belongs to.
  static constexpr Hook driving[] = {
      {M::ACTION_START_ENGINE, &M::StartEngine, nullptr},
      {M::ACTION_LOW_BEAM, &M::LowBeamHeadlights, nullptr},
      {M::ACTION_HIGH_BEAM, &M::HighBeamHeadlights, nullptr},
      {M::ACTION_INDICATOR_RIGHT, &M::IndicatorRightlights, nullptr},
      {M::ACTION_INDICATOR_LEFT, &M::IndicatorLeftlights, nullptr},
      {M::ACTION_INDICATORS, &M::Indicatorlights, nullptr},
      {M::ACTION_GEAR_SHIFT_UP, &M::GearShiftUp, nullptr},
      {M::ACTION_GEAR_SHIFT_DOWN, &M::GearShiftDown, nullptr},
      {M::ACTION_TRAIL_DETACH, &M::TrailDetach, nullptr},
      {M::ACTION_N_GEAR, &M::GearNeutralSelected, nullptr},
      {M::ACTION_1ST_GEAR, nullptr, &M::GearGateReleased},
      {M::ACTION_2ND_GEAR, nullptr, &M::GearGateReleased},
      {M::ACTION_3RD_GEAR, nullptr, &M::GearGateReleased},
      {M::ACTION_4TH_GEAR, nullptr, &M::GearGateReleased},
      {M::ACTION_5TH_GEAR, nullptr, &M::GearGateReleased},
      {M::ACTION_6TH_GEAR, nullptr, &M::GearGateReleased},
      {M::ACTION_R_GEAR, nullptr, &M::GearGateReleased},
  };
  static constexpr Hook camera[] = {
      {M::ACTION_CHANGE_CAMERA, &M::ChangeCamera, nullptr},
      {M::ACTION_LOOK_BACK, &M::LookBackPressed, &M::LookBackReleased},
      {M::ACTION_ORBIT_CAMERA_HOLD, &M::HoldPressed, &M::HoldReleased},
  };
  static constexpr Hook replay[] = {
      {M::ACTION_RECORD, &M::Record, nullptr},
      {M::ACTION_REPLAY, &M::Replay, nullptr},
      {M::ACTION_FEATURE_LAB, &M::FeatureLab, nullptr},
  };

  struct MapHooks {
    // A pointer to member rather than a map pointer: the table is a compile-time constant, while
    // the maps are found at run time and set back to null on disable.
    platform::InputActionMap* M::*map;
    std::span<const Hook> hooks;
    std::string_view subscribeFailure;
    std::string_view unsubscribeFailure;
  };
  static constexpr MapHooks maps[] = {
      {&M::drivingMap, driving, "Failed to subscribe to driving map events: ",
       "Failed to unsubscribe from driving map events: "},
      {&M::cameraMap, camera, "Failed to subscribe to camera map events: ",
       "Failed to unsubscribe from camera map events: "},
      {&M::replayMap, replay, "Failed to subscribe to replay map events: ",
       "Failed to unsubscribe from replay map events: "},
  };

  // Attaches (or detaches) the callbacks of every hook whose action exists.
  static void Apply(M& manager, const MapHooks& entry, bool attach) {
    platform::InputActionMap* map = manager.*entry.map;
    // A map that was not found is skipped, and the other maps still get their callbacks.
    if (map == nullptr) return;
    // The guard is per map: a throw skips the remaining hooks of this map only, and the next map
    // is still handled.
    Guarded(attach ? entry.subscribeFailure : entry.unsubscribeFailure, manager, [&] {
      for (const Hook& hook : entry.hooks) {
        platform::InputAction* action = map->FindAction(hook.action);
        if (action == nullptr) continue;
        // Chosen once for both directions, so detaching names exactly the function that was
        // attached. "Low Beam Lights" has a press operation and gets ButtonPerformed; "Gear_3" has
        // none and gets GearGatePerformed.
        void (M::*performed)(const M::Context&) = hook.press != nullptr ? &M::ButtonPerformed : &M::GearGatePerformed;
        if (attach) {
          action->performed.Subscribe(&manager, performed);
          if (hook.released != nullptr) action->canceled.Subscribe(&manager, hook.released);
        } else {
          action->performed.Unsubscribe(&manager, performed);
          if (hook.released != nullptr) action->canceled.Unsubscribe(&manager, hook.released);
        }
      }
    });
  }

  static const Hook* Find(std::string_view action) {
    for (const MapHooks& entry : maps)
      for (const Hook& hook : entry.hooks)
        if (hook.action == action) return &hook;
    return nullptr;
  }
};

// --- Record override

void VEXA_InputManager::OverrideInputs(std::shared_ptr<VEXA_Inputs> record) {
  // Refusing null keeps the current record and the current mode, so a failed call does not stop
  // sampling.
  if (!record) {
    platform::Debug::LogWarning("Cannot override inputs with null value", this);
    return;
  }
  // Swaps the pointer, not the contents. Code that kept its own copy of the earlier shared_ptr
  // still sees the earlier record and must call GetInputs again.
  inputs = std::move(record);
  overrideInputs = true;
}

void VEXA_InputManager::DisableOverrideInputs() { overrideInputs = false; }

bool VEXA_InputManager::IsTypingInInputField() { return platform::EventSystem::IsTypingInTextField(); }

// --- Lifecycle

void VEXA_InputManager::Awake() {
  if (Instance() == this) {
    inputs = std::make_shared<VEXA_Inputs>();
    platform::DontDestroyOnLoad(&gameObject());
    return;
  }
  // A second manager: it lets go of the asset so its OnDisable touches
  // nothing of the first one's, and removes itself.
  inputActionsInstance = nullptr;
  platform::Destroy(this);
}

void VEXA_InputManager::OnEnable() {
  // A second manager stops here, so it never takes the asset or attaches callbacks that would
  // raise each event twice.
  if (Instance() != this) return;
  InitializeInputSystem();
}

void VEXA_InputManager::InitializeInputSystem() {
  Guarded("Failed to initialize input system: ", *this, [&] {
    VEXA_InputActions* registry = VEXA_InputActions::Instance();
    // The returns in this block leave only the lambda. Nothing has been subscribed by then, so
    // eventsSubscribed is unchanged and the next enable tries again.
    if (registry == nullptr) {
      platform::Debug::LogWarning("VEXA_InputActions.Instance is null. Input system will not be initialized.", this);
      return;
    }
    inputActionsInstance = registry->inputActions;
    platform::InputActionAsset* asset = inputActionsInstance.get();
    if (asset == nullptr) {
      platform::Debug::LogWarning("InputActions asset is null in VEXA_InputActions.Instance", this);
      return;
    }
    // Must precede subscribing, because Apply reaches the actions through the cached map pointers
    // and skips a null one.
    CacheActionMaps();
    asset->Enable();
    if (!eventsSubscribed) SubscribeToInputEvents();
  });
}

void VEXA_InputManager::CacheActionMaps() {
  Guarded("Failed to cache action maps: ", *this, [&] {
    // Dereferenced without a check: the caller must have made sure that the asset is present, as
    // InitializeInputSystem does.
    const platform::InputActionAsset& asset = *inputActionsInstance.get();
    drivingMap = asset.FindActionMap(DRIVING_MAP_NAME);
    cameraMap = asset.FindActionMap(CAMERA_MAP_NAME);
    replayMap = asset.FindActionMap(REPLAY_MAP_NAME);
    // A missing map is logged but does not stop the set-up.
    for (auto [map, name] : {std::pair{drivingMap, DRIVING_MAP_NAME}, std::pair{cameraMap, CAMERA_MAP_NAME},
                             std::pair{replayMap, REPLAY_MAP_NAME}})
      if (map == nullptr) platform::Debug::LogError("Could not find action map: " + std::string(name), this);
  });
}

void VEXA_InputManager::OnDisable() {
  if (platform::InputActionAsset* asset = inputActionsInstance.get()) {
    // Has to run while the map pointers are still set; after they are cleared, Apply would find no
    // map and leave the handlers attached.
    UnsubscribeFromInputEvents();
    asset->Disable();
  }
  drivingMap = cameraMap = replayMap = nullptr;
}

void VEXA_InputManager::OnApplicationPause(bool paused) {
  platform::InputActionAsset* asset = inputActionsInstance.get();
  // With an outside record installed, a pause neither clears that record nor touches the asset.
  if (asset == nullptr || overrideInputs) return;
  Guarded("VEXA_InputManager: Error handling application pause: ", *this, [&] {
    if (paused) {
      if (asset->enabled()) {
        asset->Disable();
        // ReadAxis leaves a field alone while its action is disabled, so a throttle held at the
        // moment of the pause would otherwise stay in the record.
        if (inputs) inputs->Clear();
      }
    } else if (!asset->enabled()) {
      asset->Enable();
    }
  });
}

// --- Sampling

void VEXA_InputManager::Update() {
  // Comes before the override check so that a record exists in either mode; the read methods
  // dereference it unchecked.
  if (!inputs) inputs = std::make_shared<VEXA_Inputs>();
  // Also skips the typing rule below: an installed record keeps its axis values while the player
  // types.
  if (overrideInputs) return;
  const VEXA_Settings* settings = VEXASettings();
  // Without settings the devices are read, not the touch controls.
  if (settings != nullptr && settings->mobileControllerEnabled)
    ReadMobileInputs();
  else
    ReadDeviceInputs();
  // Runs after sampling, so it wins over what was just read: a throttle of 0.8 ends the same frame
  // as 0. mouseInput is left alone, so orbit input continues during text entry.
  if (IsTypingInInputField()) {
    VEXA_Inputs& r = *inputs;
    r.throttleInput = r.brakeInput = r.steerInput = r.handbrakeInput = r.nosInput = r.clutchInput = 0.0f;
  }
}

void VEXA_InputManager::ReadDeviceInputs() {
  // Both maps are required: without the camera map the driving axes are not sampled either and
  // keep their values.
  if (inputActionsInstance.get() == nullptr || drivingMap == nullptr || cameraMap == nullptr) return;
  Guarded("Error reading keyboard inputs: ", *this, [&] {
    VEXA_Inputs& r = *inputs;
    ReadAxis(*drivingMap, ACTION_THROTTLE, r.throttleInput);
    ReadAxis(*drivingMap, ACTION_BRAKE, r.brakeInput);
    ReadAxis(*drivingMap, ACTION_STEER, r.steerInput);
    ReadAxis(*drivingMap, ACTION_HANDBRAKE, r.handbrakeInput);
    ReadAxis(*drivingMap, ACTION_NOS, r.nosInput);
    ReadAxis(*drivingMap, ACTION_CLUTCH, r.clutchInput);
    const platform::InputAction* orbit = cameraMap->FindAction(ACTION_MOUSE_INPUT);
    if (orbit == nullptr || !orbit->enabled()) return;
    r.mouseInput = orbit->ReadValue<platform::Vector2>();
    const platform::InputControl* control = orbit->activeControl();
    // Judged by the control that drives the action now: a mouse gives true, a gamepad stick false.
    // When the orbit action is missing or disabled, the return above keeps the last answer.
    orbitInputIsPointer_ = control == nullptr || control->device().kind() == platform::InputDeviceKind::Pointer;
  });
}

void VEXA_InputManager::ReadMobileInputs() {
  const VEXA_MobileInputs* mobile = VEXA_MobileInputs::Instance();
  if (mobile == nullptr) return;
  // clutchInput and mouseInput have no touch source here and keep whatever the record held.
  VEXA_Inputs& r = *inputs;
  r.throttleInput = mobile->throttleInput;
  r.brakeInput = mobile->brakeInput;
  r.steerInput = mobile->steerInput;
  r.handbrakeInput = mobile->ebrakeInput;
  r.nosInput = mobile->nosInput;
}

// --- Action callbacks

void VEXA_InputManager::SubscribeToInputEvents() {
  // Makes repeated calls harmless; a second round would attach handlers that are already there.
  if (eventsSubscribed) return;
  for (const auto& entry : VEXA_InputManagerHooks::maps) VEXA_InputManagerHooks::Apply(*this, entry, true);
  eventsSubscribed = true;
}

void VEXA_InputManager::UnsubscribeFromInputEvents() {
  if (!eventsSubscribed) return;
  for (const auto& entry : VEXA_InputManagerHooks::maps) VEXA_InputManagerHooks::Apply(*this, entry, false);
  eventsSubscribed = false;
}

void VEXA_InputManager::ButtonPerformed(const Context& context) {
  if (IsTypingInInputField()) return;
  // One callback serves all the buttons; the action's name decides which operation runs. "Gear_N",
  // for example, leads to GearNeutralSelected.
  const VEXA_InputManagerHooks::Hook* hook = VEXA_InputManagerHooks::Find(context.action().name());
  if (hook != nullptr && hook->press != nullptr) (this->*hook->press)();
}

void VEXA_InputManager::GearGatePerformed(const Context& context) {
  if (IsTypingInInputField()) return;
  const std::optional<int> index = GateIndex(context.action().name());
  if (!index) return;
  // A wheel lever pushed into "Gear_3" stores 2; the same action from a keyboard stores NO_GATE,
  // so letting go of the key will not select neutral. Both send 2 to listeners, and the field is
  // set first so that handlers see the new state.
  hShifterGear = IsGate(context.control()) ? *index : NO_GATE;
  OnGearShiftedTo.Invoke(*index);
}

// Pulling a lever out of the gate it holds returns to neutral; a key release,
// or the late release of a gate already left, changes nothing.
void VEXA_InputManager::GearGateReleased(const Context& context) {
  // There is no typing check, so a lever pulled out during text entry still selects neutral.
  if (hShifterGear == NO_GATE || !IsGate(context.control())) return;
  const std::optional<int> index = GateIndex(context.action().name());
  // When a lever moves from third to fourth and the fourth gate reports first, the field already
  // holds 3; the late release of third gives 2, does not match, and fourth stays selected.
  if (!index || *index != hShifterGear) return;
  hShifterGear = NO_GATE;
  GearShiftToN();
}

// Releases are not typing-guarded: a release during text entry still ends the hold.
void VEXA_InputManager::LookBackReleased(const Context&) { LookBackCamera(false); }
void VEXA_InputManager::HoldReleased(const Context&) { HoldOrbitCamera(false); }

void VEXA_InputManager::GearNeutralSelected() {
  // Forgets the held gate. Otherwise its later release would select neutral again, even if the
  // player had shifted up in the meantime.
  hShifterGear = NO_GATE;
  GearShiftToN();
}
void VEXA_InputManager::LookBackPressed() { LookBackCamera(true); }
void VEXA_InputManager::HoldPressed() { HoldOrbitCamera(true); }

// --- Raise operations

void VEXA_InputManager::GearShiftUp() { OnGearShiftedUp.Invoke(); }
void VEXA_InputManager::GearShiftDown() { OnGearShiftedDown.Invoke(); }
// Leaves hShifterGear as it is; GearNeutralSelected is the variant that also drops the held gate.
void VEXA_InputManager::GearShiftToN() { OnGearShiftedToN.Invoke(); }
// No action is bound to this operation or to AutomaticGear; their events are raised by direct
// calls.
void VEXA_InputManager::ToggleGear(VEXA_Gearbox::TransmissionType transmissionType) {
  OnGearToggle.Invoke(transmissionType);
}
void VEXA_InputManager::AutomaticGear(VEXA_Gearbox::SemiAutomaticDNRPGear semiAutomaticDNRPGear) {
  OnAutomaticGear.Invoke(semiAutomaticDNRPGear);
}
void VEXA_InputManager::ChangeCamera() { OnChangedCamera.Invoke(); }
void VEXA_InputManager::LookBackCamera(bool state) { OnLookBackCamera.Invoke(state); }
void VEXA_InputManager::HoldOrbitCamera(bool state) { OnHoldOrbitCamera.Invoke(state); }
void VEXA_InputManager::LowBeamHeadlights() { OnPressedLowBeamLights.Invoke(); }
void VEXA_InputManager::HighBeamHeadlights() { OnPressedHighBeamLights.Invoke(); }
void VEXA_InputManager::IndicatorLeftlights() { OnPressedLeftIndicatorLights.Invoke(); }
void VEXA_InputManager::IndicatorRightlights() { OnPressedRightIndicatorLights.Invoke(); }
void VEXA_InputManager::Indicatorlights() { OnPressedIndicatorLights.Invoke(); }
// The action "Start/Stop Engine" leads here on each press. StopEngine has no action of its own, so
// a button press does not raise OnStopEngine.
void VEXA_InputManager::StartEngine() { OnStartEngine.Invoke(); }
void VEXA_InputManager::StopEngine() { OnStopEngine.Invoke(); }
// From here to TCS, and for Options, no table entry exists. Direct calls to raise operations
// bypass the typing check, which sits in the action callbacks.
void VEXA_InputManager::SteeringHelper() { OnSteeringHelper.Invoke(); }
void VEXA_InputManager::TractionHelper() { OnTractionHelper.Invoke(); }
void VEXA_InputManager::AngularDragHelper() { OnAngularDragHelper.Invoke(); }
void VEXA_InputManager::ABS() { OnABS.Invoke(); }
void VEXA_InputManager::ESP() { OnESP.Invoke(); }
void VEXA_InputManager::TCS() { OnTCS.Invoke(); }
void VEXA_InputManager::Record() { OnRecord.Invoke(); }
void VEXA_InputManager::Replay() { OnReplay.Invoke(); }
void VEXA_InputManager::TrailDetach() { OnTrailerDetach.Invoke(); }
void VEXA_InputManager::Options() { OnOptions.Invoke(); }
void VEXA_InputManager::FeatureLab() { OnFeatureLab.Invoke(); }

// Drops the handlers of all listeners at once, so anyone still interested must subscribe again.
// The manager's own state, such as hShifterGear and eventsSubscribed, is not touched.
void VEXA_InputManager::ResetEvents() {
  OnGearShiftedUp.Clear();
  OnGearShiftedDown.Clear();
  OnGearShiftedTo.Clear();
  OnGearShiftedToN.Clear();
  OnGearToggle.Clear();
  OnAutomaticGear.Clear();
  OnChangedCamera.Clear();
  OnLookBackCamera.Clear();
  OnHoldOrbitCamera.Clear();
  OnPressedLowBeamLights.Clear();
  OnPressedHighBeamLights.Clear();
  OnPressedLeftIndicatorLights.Clear();
  OnPressedRightIndicatorLights.Clear();
  OnPressedIndicatorLights.Clear();
  OnStartEngine.Clear();
  OnStopEngine.Clear();
  OnSteeringHelper.Clear();
  OnTractionHelper.Clear();
  OnAngularDragHelper.Clear();
  OnABS.Clear();
  OnESP.Clear();
  OnTCS.Clear();
  OnRecord.Clear();
  OnReplay.Clear();
  OnTrailerDetach.Clear();
  OnOptions.Clear();
  OnFeatureLab.Clear();
}

}  // namespace QuorvaneGames
