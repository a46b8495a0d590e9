#pragma once
// VEXA_InputManager: the one place where player devices are read. Once per
// frame (priority -50, before the vehicles' input stages) it samples the
// polled actions of the maps "Vehicle" and "Camera" (or, with the mobile
// controller on, the touch controls) into the shared VEXA_Inputs record.
// Buttons never touch the record: their action callbacks raise the 27 static
// input events below, which on-screen controls raise too through the raise
// operations. One manager per process: created by its first user, its object
// survives scene loads, and a second one that wakes later removes itself.
//
// While a text field has keyboard focus the six driving axes read 0, button
// callbacks raise nothing, and only the releases of held camera buttons
// ("Look Back", "Hold") still arrive. Every call into the input-action system
// is wrapped: a failure is logged as an error and the manager goes on.

#include <limits>
#include <memory>
#include <string_view>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_InputManager : public VEXA_Singleton<VEXA_InputManager> {
  PLATFORM_TYPE(VEXA_InputManager, VEXA_Singleton<VEXA_InputManager>, "QuorvaneGames.VEXA_InputManager", -50)

 public:
  VEXA_InputManager() = default;
  // A copy holds no run-time state: it starts as a new manager.
  VEXA_InputManager(const VEXA_InputManager& other) : VEXA_Singleton<VEXA_InputManager>(other) {}

  // Map names.
  static constexpr std::string_view DRIVING_MAP_NAME = "Vehicle";
  static constexpr std::string_view CAMERA_MAP_NAME = "Camera";
  static constexpr std::string_view REPLAY_MAP_NAME = "Optional";
  // Actions of "Vehicle".
  static constexpr std::string_view ACTION_THROTTLE = "Throttle";
  static constexpr std::string_view ACTION_BRAKE = "Brake";
  static constexpr std::string_view ACTION_STEER = "Steering";
  static constexpr std::string_view ACTION_HANDBRAKE = "Handbrake";
  static constexpr std::string_view ACTION_NOS = "NOS";
  static constexpr std::string_view ACTION_CLUTCH = "Clutch";
  static constexpr std::string_view ACTION_START_ENGINE = "Start/Stop Engine";
  static constexpr std::string_view ACTION_LOW_BEAM = "Low Beam Lights";
  static constexpr std::string_view ACTION_HIGH_BEAM = "High Beam Lights";
  static constexpr std::string_view ACTION_INDICATOR_RIGHT = "Indicator Right";
  static constexpr std::string_view ACTION_INDICATOR_LEFT = "Indicator Left";
  static constexpr std::string_view ACTION_INDICATORS = "Indicator Hazard";
  static constexpr std::string_view ACTION_GEAR_SHIFT_UP = "Gear Shift Up";
  static constexpr std::string_view ACTION_GEAR_SHIFT_DOWN = "Gear Shift Down";
  static constexpr std::string_view ACTION_TRAIL_DETACH = "Trail Detach";
  static constexpr std::string_view ACTION_N_GEAR = "Gear_N";
  static constexpr std::string_view ACTION_1ST_GEAR = "Gear_1";
  static constexpr std::string_view ACTION_2ND_GEAR = "Gear_2";
  static constexpr std::string_view ACTION_3RD_GEAR = "Gear_3";
  static constexpr std::string_view ACTION_4TH_GEAR = "Gear_4";
  static constexpr std::string_view ACTION_5TH_GEAR = "Gear_5";
  static constexpr std::string_view ACTION_6TH_GEAR = "Gear_6";
  static constexpr std::string_view ACTION_R_GEAR = "Gear_R";
  // Actions of "Camera".
  static constexpr std::string_view ACTION_MOUSE_INPUT = "MouseInput";
  static constexpr std::string_view ACTION_CHANGE_CAMERA = "Change Camera";
  static constexpr std::string_view ACTION_LOOK_BACK = "Look Back";
  static constexpr std::string_view ACTION_ORBIT_CAMERA_HOLD = "Hold";
  // Actions of "Optional".
  static constexpr std::string_view ACTION_RECORD = "Record";
  static constexpr std::string_view ACTION_REPLAY = "Replay";
  static constexpr std::string_view ACTION_FEATURE_LAB = "Feature Lab";

  // hShifterGear while no shifter gate is held.
  static constexpr int NO_GATE = std::numeric_limits<int>::min();

  // Handler signatures, one per event.
  using onGearShiftedUp = void();
  using onGearShiftedDown = void();
  using onGearShiftedTo = void(int gearIndex);
  using onGearShiftedToN = void();
  using onGearToggle = void(VEXA_Gearbox::TransmissionType transmissionType);
  using onAutomaticGear = void(VEXA_Gearbox::SemiAutomaticDNRPGear semiAutomaticDNRPGear);
  using onChangedCamera = void();
  using onLookBackCamera = void(bool state);
  using onHoldOrbitCamera = void(bool state);
  using onPressedLowBeamLights = void();
  using onPressedHighBeamLights = void();
  using onPressedLeftIndicatorLights = void();
  using onPressedRightIndicatorLights = void();
  using onPressedIndicatorLights = void();
  using onStartEngine = void();
  using onStopEngine = void();
  using onSteeringHelper = void();
  using onTractionHelper = void();
  using onAngularDragHelper = void();
  using onABS = void();
  using onESP = void();
  using onTCS = void();
  using onRecord = void();
  using onReplay = void();
  using onTrailerDetach = void();
  using onOptions = void();
  using onFeatureLab = void();

  // The 27 input events, in declaration order (Subscribe and Unsubscribe
  // attach and detach one handler). Emptied before any scene loads.
  static platform::Event<> OnGearShiftedUp;
  static platform::Event<> OnGearShiftedDown;
  static platform::Event<int> OnGearShiftedTo;  // 0 first gear to 5 sixth, -1 reverse
  static platform::Event<> OnGearShiftedToN;
  static platform::Event<VEXA_Gearbox::TransmissionType> OnGearToggle;
  static platform::Event<VEXA_Gearbox::SemiAutomaticDNRPGear> OnAutomaticGear;
  static platform::Event<> OnChangedCamera;
  static platform::Event<bool> OnLookBackCamera;
  static platform::Event<bool> OnHoldOrbitCamera;
  static platform::Event<> OnPressedLowBeamLights;
  static platform::Event<> OnPressedHighBeamLights;
  static platform::Event<> OnPressedLeftIndicatorLights;
  static platform::Event<> OnPressedRightIndicatorLights;
  static platform::Event<> OnPressedIndicatorLights;
  static platform::Event<> OnStartEngine;
  static platform::Event<> OnStopEngine;
  static platform::Event<> OnSteeringHelper;
  static platform::Event<> OnTractionHelper;
  static platform::Event<> OnAngularDragHelper;
  static platform::Event<> OnABS;
  static platform::Event<> OnESP;
  static platform::Event<> OnTCS;
  static platform::Event<> OnRecord;
  static platform::Event<> OnReplay;
  static platform::Event<> OnTrailerDetach;
  static platform::Event<> OnOptions;
  static platform::Event<> OnFeatureLab;

  // State (run time; a copy starts from these defaults).
  bool eventsSubscribed = false;  // the action callbacks of the three maps are attached
  int hShifterGear = NO_GATE;     // gear index of the shifter gate held (-1 reverse, 0..5), or NO_GATE
  std::shared_ptr<VEXA_Inputs> inputs = std::make_shared<VEXA_Inputs>();  // the shared record
  platform::Ref<platform::InputActionAsset> inputActionsInstance;  // taken from VEXA_InputActions when enabled
  bool overrideInputs = false;  // an outside record is installed: sampling stops writing it
  platform::InputActionMap* drivingMap = nullptr;  // "Vehicle", inside inputActionsInstance
  platform::InputActionMap* cameraMap = nullptr;   // "Camera"
  platform::InputActionMap* replayMap = nullptr;   // "Optional"

  // Makes `record` the shared record (by reference) and stops sampling into
  // it; a missing record is refused with a warning.
  void OverrideInputs(std::shared_ptr<VEXA_Inputs> record);
  // Sampling resumes, into the record given to OverrideInputs.
  void DisableOverrideInputs();
  const std::shared_ptr<VEXA_Inputs>& GetInputs() const { return inputs; }

  // The last orbit input came from a pointer device (mouse, pen, touch) or
  // from no device.
  bool OrbitInputIsPointer() const { return orbitInputIsPointer_; }
  void SetOrbitInputIsPointer(bool pointer) { orbitInputIsPointer_ = pointer; }

  // True while the interface's current selection is a text field with
  // keyboard focus; every raw-key handler asks it before acting.
  static bool IsTypingInInputField();

  // Raise operations: each raises its event (nothing when nobody listens).
  void GearShiftUp();
  void GearShiftDown();
  void GearShiftToN();
  void ToggleGear(VEXA_Gearbox::TransmissionType transmissionType);
  void AutomaticGear(VEXA_Gearbox::SemiAutomaticDNRPGear semiAutomaticDNRPGear);
  void ChangeCamera();
  void LookBackCamera(bool state);
  void HoldOrbitCamera(bool state);
  void LowBeamHeadlights();
  void HighBeamHeadlights();
  void IndicatorLeftlights();
  void IndicatorRightlights();
  void Indicatorlights();
  void StartEngine();
  void StopEngine();
  void SteeringHelper();
  void TractionHelper();
  void AngularDragHelper();
  void ABS();
  void ESP();
  void TCS();
  void Record();
  void Replay();
  void TrailDetach();
  void Options();
  void FeatureLab();

  // Attach and detach the action callbacks of the three maps (the manager
  // calls them when enabled and disabled).
  void SubscribeToInputEvents();
  void UnsubscribeFromInputEvents();

  // Empties all 27 events; runs before any scene loads.
  static void ResetEvents();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

 private:
  friend struct VEXA_InputManagerHooks;  // the action vocabulary table
  using Context = platform::InputAction::CallbackContext;

  void InitializeInputSystem();
  void CacheActionMaps();
  void ReadDeviceInputs();
  void ReadMobileInputs();

  // Action callbacks.
  void ButtonPerformed(const Context& context);
  void GearGatePerformed(const Context& context);
  void GearGateReleased(const Context& context);
  void LookBackReleased(const Context& context);
  void HoldReleased(const Context& context);
  // What ButtonPerformed raises for the actions that need more than a raise.
  void GearNeutralSelected();
  void LookBackPressed();
  void HoldPressed();

  bool orbitInputIsPointer_ = true;
};

}  // namespace QuorvaneGames
