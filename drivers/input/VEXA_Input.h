#pragma once
// VEXA_Input: the vehicle's input stage. Once per frame it takes a raw
// VEXA_Inputs record from the player (the input manager's shared record, while
// the vehicle is controllable by the player), from an outside driver (a record
// handed in by OverrideInputs or through a control handle) or from a replay
// (while replay-locked), applies per-axis dead zones, the vehicle-side driver
// aids (automatic reverse, shift throttle, pedal swap in reverse,
// counter-steering, steering curve, grip steering limit), then cruise control
// and hill hold, and stores the six processed values the vehicle root copies
// in the following physics steps.
//
// Control handles: AcquireControl gives the caller a handle that stays valid
// until anyone else claims the stage, overrides it directly or releases it.
// Every takeover and release bumps the generation, which invalidates every
// earlier handle. While a replay holds the lock, other writers land in a
// shadow record and shadow flags that take over when the lock ends.
//
// Button handlers: while enabled, the stage listens to 22 of the input
// manager's static button events. Every stage hears every press, so each
// handler acts only when its vehicle is the one the player drives and has the
// module the button works on; with the settings' useInputDebugger on, it also
// announces what it did through VEXA_Events' informer event.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_InputManager;
class VEXA_Lights;
class VEXA_Stability;

class VEXA_Input : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Input, VEXA_Component, "QuorvaneGames.VEXA_Input", 0)

 public:
  // Who holds a control handle: a platform object (compared by identity and
  // read as destroyed once it is gone) or any other object (compared by
  // address, never destroyed as far as the stage can tell).
  class ControlOwnerRef {
   public:
    ControlOwnerRef() = default;
    template <class T>
    static ControlOwnerRef Of(const T* owner);

    bool IsSet() const { return set_; }
    // A platform object that no longer exists.
    bool IsDestroyed() const { return set_ && isObject_ && object_.get() == nullptr; }
    // The platform object, while it exists.
    const platform::Object* object() const { return isObject_ ? object_.get() : nullptr; }
    // "null" without an owner; "name (Type)" for a live platform object; the
    // bare type name for anything else.
    std::string Description() const;

    friend bool operator==(const ControlOwnerRef& a, const ControlOwnerRef& b);

   private:
    static std::string ShortTypeName(const std::type_info& type);

    bool set_ = false;
    bool isObject_ = false;
    platform::Ref<const platform::Object> object_;
    const void* address_ = nullptr;
    std::string typeName_;
  };

  // A claim on one input stage, valid while the stage exists, still has an
  // owner and its generation equals the handle's.
  struct ControlHandle {
    platform::Ref<VEXA_Input> input;  // the stage claimed
    int generation = 0;               // the stage's generation when the claim was made

    bool IsValid() const;
    // The stage's current owner; none when the stage is gone.
    ControlOwnerRef Owner() const;
    // While valid, drives the stage from `record` (held by reference); an
    // absent record drives it from an all-zero one. Returns the validity.
    bool Set(std::shared_ptr<VEXA_Inputs> record) const;
    // While valid, hands the vehicle back.
    void Release() const;
  };

  VEXA_Input() = default;
  // A copy takes the authored settings; it gets its own all-zero record, no
  // owner and no replay lock.
  VEXA_Input(const VEXA_Input& other);

  // Processed inputs, handed to the root each physics step.
  float throttleInput = 0.0f;   // 0..1
  float steerInput = 0.0f;      // -1..1
  float brakeInput = 0.0f;      // 0..1
  float handbrakeInput = 0.0f;  // 0..1
  float clutchInput = 0.0f;     // 0..1, 1 = pedal fully pressed
  float nosInput = 0.0f;        // 0..1

  // Sources and overrides.
  bool overridePlayerInputs = false;    // the player record is ignored; a script drives
  bool overrideExternalInputs = false;  // vehicle-side aids skipped; dead zones, cruise and hill hold still apply
  std::shared_ptr<VEXA_Inputs> inputs = std::make_shared<VEXA_Inputs>();  // the raw record, shared with its source

  // Steering aids.
  // Share of the full steer angle (0..1) by speed (km/h).
  platform::AnimationCurve steeringCurve{{0.0f, 1.0f, 0.0f, 0.0f},
                                         {100.0f, 0.2f, 0.0f, 0.0f},
                                         {200.0f, 0.15f, 0.0f, 0.0f}};
  bool steeringLimiter = true;             // wheel-level limit while steered wheels slide
  float steeringLimiterMultiplier = 1.0f;  // strength of that limit, 0..1
  bool counterSteering = true;             // steer into a slide automatically
  float counterSteerFactor = 0.5f;         // share of the slide correction made for the driver, 0..1
  bool gripSteeringLimit = true;   // limit the steer angle at speed to the front tires' grip angle
  float gripSteeringMargin = 1.0f; // degrees 0..5 allowed above the grip-limit angle

  // Pedal aids.
  bool autoReverse = true;                    // one pedal brakes and selects reverse (automatic gearbox only)
  bool inverseThrottleBrakeOnReverse = true;  // swap throttle and brake while reversing (automatic gearbox only)
  bool cutThrottleWhenShifting = true;        // throttle 0 during a gear change
  bool applyBrakeOnDisable = false;           // full brake while the root's canControl is off
  bool applyHandBrakeOnDisable = true;        // full handbrake while the root's canControl is off

  // Hill hold.
  bool hillStartAssist = false;           // hold the brake when stopped on a slope
  float hillStartMinSlope = 2.0f;         // degrees 0.5..20, smallest slope that starts a hold
  float hillStartSpeedThreshold = 1.0f;   // km/h >= 0, below it the vehicle counts as stopped
  float hillStartReleaseThrottle = 0.25f; // 0.05..1, throttle that releases the hold
  bool hillHoldActive = false;            // the hold is active (run time)

  // Cruise control.
  bool cruiseControl = false;         // add throttle to keep the target speed
  float cruiseTargetSpeed = 80.0f;    // km/h, >= 10 when authored
  float cruiseThrottleGain = 0.25f;   // 0.01..1 throttle per km/h below the target

  // Dead zones, 0..0.2 each.
  float steeringDeadzone = 0.05f;
  float throttleDeadzone = 0.05f;
  float brakeDeadzone = 0.05f;
  float handbrakeDeadzone = 0.05f;
  float nosDeadzone = 0.05f;
  float clutchDeadzone = 0.05f;

  // Run-time state.
  bool oldCanControl = false;       // the root's canControl seen in the last frame
  bool oldExternalControl = false;  // the root's externalControl seen in the last frame
  bool replayLocked = false;        // a replay owns the stage
  std::shared_ptr<VEXA_Inputs> shadowInputs;  // other writers' record during a replay lock; none before
  bool shadowOverridePlayerInputs = false;    // other writers' player override during a lock
  bool shadowOverrideExternalInputs = false;  // other writers' external override during a lock
  bool replayLockDeferredWriteLogged = false; // the deferred-write note of this lock was given
  ControlOwnerRef controlOwner;               // the holder of the current control handle, or none
  int controlGeneration = 0;                  // bumped on every takeover and release
  bool overrideExternalInputsBeforeControl = false;  // overrideExternalInputs when the first owner took control
  bool wasPlayerInputs = false;               // the vehicle was controllable by the player in the last frame

  // The player override under its other name.
  bool overrideInternalInputs() const { return overridePlayerInputs; }
  void SetOverrideInternalInputs(bool value) { overridePlayerInputs = value; }

  // Drives the stage from `record` (held by reference, see the control
  // rules); an absent record ends the override and puts an all-zero record in
  // place, so no stale value keeps driving the vehicle.
  void OverrideInputs(std::shared_ptr<VEXA_Inputs> record);
  // Back to player input (the next frame takes the player record).
  void DisableOverrideInputs();

  // Claims the vehicle for `owner` (pass `this`); with bypassInputProcessing
  // the vehicle-side aids are skipped as well. An absent owner is refused
  // with a warning and gives no handle.
  template <class T>
  std::optional<ControlHandle> AcquireControl(const T* owner, bool bypassInputProcessing = true) {
    return AcquireControl(owner != nullptr ? ControlOwnerRef::Of(owner) : ControlOwnerRef{}, bypassInputProcessing);
  }
  std::optional<ControlHandle> AcquireControl(std::nullptr_t, bool bypassInputProcessing = true) {
    return AcquireControl(ControlOwnerRef{}, bypassInputProcessing);
  }
  std::optional<ControlHandle> AcquireControl(const ControlOwnerRef& owner, bool bypassInputProcessing = true);

  bool IsControlled() const { return controlOwner.IsSet(); }
  const ControlOwnerRef& ControlOwner() const { return controlOwner; }
  int ControlGeneration() const { return controlGeneration; }

  // Replay lock: while locked the replay feeds records through
  // SetReplayInputs; everyone else writes into the shadow state.
  void BeginReplayLock();
  void SetReplayInputs(std::shared_ptr<VEXA_Inputs> record);
  void EndReplayLock();
  bool ReplayLocked() const { return replayLocked; }

  // New all-zero raw record (the shadow one while replay-locked) and all six
  // processed values 0.
  void ResetInputs();

  void SetCruiseControl(bool state) { cruiseControl = state; }
  // Target in km/h; a negative target is taken as 0.
  void SetCruiseControl(bool state, float targetSpeed);

  // The vehicle has a steering axle with a wheel that the wheel solver drives
  // and that is live, active and enabled.
  bool HasSolverSteeredWheels();

  // Authoring reset: the steering curve from the stored settings' default
  // curve when that has at least three keys, else the built-in curve.
  void Reset();

  // The dead zone d applied to x: 0 inside it, the rest rescaled to 0..1 with
  // x's sign.
  static float Deadzone(float x, float d);

  // Button handlers, attached to the input manager's events of the same name
  // while the stage is enabled.
  void VEXA_InputManager_OnStartEngine();
  void VEXA_InputManager_OnStopEngine();
  void VEXA_InputManager_OnSteeringHelper();
  void VEXA_InputManager_OnTractionHelper();
  void VEXA_InputManager_OnAngularDragHelper();
  void VEXA_InputManager_OnABS();
  void VEXA_InputManager_OnESP();
  void VEXA_InputManager_OnTCS();
  void VEXA_InputManager_OnGearShiftedUp();
  void VEXA_InputManager_OnGearShiftedDown();
  void VEXA_InputManager_OnGearShiftedTo(int gear);  // 0 first gear, -1 reverse
  void VEXA_InputManager_OnGearShiftedToN();
  void VEXA_InputManager_OnGearToggle(VEXA_Gearbox::TransmissionType transmissionType);
  void VEXA_InputManager_OnAutomaticGearChanged(VEXA_Gearbox::SemiAutomaticDNRPGear semiAutomaticDNRPGear);
  void VEXA_InputManager_OnPressedLowBeamLights();
  void VEXA_InputManager_OnPressedHighBeamLights();
  void VEXA_InputManager_OnPressedLeftIndicatorLights();
  void VEXA_InputManager_OnPressedRightIndicatorLights();
  void VEXA_InputManager_OnPressedIndicatorLights();
  void VEXA_InputManager_OnTrailerDetach();
  void VEXO_InputManager_OnRecord();
  void VEXO_InputManager_OnReplay();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void ReloadOnEnableDisable() override { ResetInputs(); }

 private:
  std::string VehicleName();
  // Gives the deferred-write note once per lock (with the verbose log on).
  void NoteDeferredWrite();
  // Where writes of other parties land: the shadow state while replay-locked.
  std::shared_ptr<VEXA_Inputs>& WrittenRecord();
  bool& WrittenPlayerOverride();
  bool& WrittenExternalOverride();
  // Clears the owner, bumps the generation and restores the external override
  // from its value before control was taken.
  void DropOwner();
  // The release of a handle of generation `generation` (ignored when stale).
  void ReleaseControl(int generation);
  // A handle's Set for generation `generation`; false when stale.
  bool SetControlled(int generation, std::shared_ptr<VEXA_Inputs> record);

  // The six raw axes, unchanged, as the processed values (replay playback).
  void TakeRaw(const VEXA_Inputs& raw);
  void ApplyDeadzones();
  void VehicleSideAids();
  float GripSteerLimit(float steer);
  void CruiseControl();
  void HillHold();
  VEXA_InputManager* InputManager();

  // Attaches (or detaches) the button handlers, in the manager's order.
  void SubscribeButtonHandlers();
  void UnsubscribeButtonHandlers();
  // The root when the player drives this vehicle, else none.
  VEXA_CarController* PlayerRoot();
  VEXA_Gearbox* PlayerGearbox();
  // Raises `text` on the informer when the settings' useInputDebugger is on.
  void Inform(const std::string& text);
  // Flips `value` and announces "Switched <what> To True|False".
  void Toggle(bool& value, const char* what);
  // Toggles a stability assist or a lamp switch of the player's vehicle (an
  // indicator mode clears the other two).
  void ToggleAssist(bool VEXA_Stability::*assist, const char* what);
  void ToggleLamps(bool VEXA_Lights::*lamps, const char* what);

  platform::Transient<platform::Ref<VEXA_InputManager>> inputManager_;
};

template <class T>
VEXA_Input::ControlOwnerRef VEXA_Input::ControlOwnerRef::Of(const T* owner) {
  ControlOwnerRef ref;
  if (owner == nullptr) return ref;
  ref.set_ = true;
  if constexpr (std::is_base_of_v<platform::Object, T>) {
    const platform::Object* object = owner;
    ref.isObject_ = true;
    ref.object_ = platform::Ref<const platform::Object>(object);
    ref.address_ = object;
    ref.typeName_ = std::string(object->GetType().name);
  } else {
    ref.address_ = owner;
    if constexpr (std::is_polymorphic_v<T>)
      ref.typeName_ = ShortTypeName(typeid(*owner));
    else
      ref.typeName_ = ShortTypeName(typeid(T));
  }
  return ref;
}

}  // namespace QuorvaneGames
