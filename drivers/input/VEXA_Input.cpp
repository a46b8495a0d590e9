/*
 * Turns a raw input record into the pedal and steering values of one vehicle. Each Update settles
 * who supplies the record, filters it through the deadzones and then lets the driving aids, cruise
 * control and hill hold adjust the result in that order. Other scripts can supply records directly
 * or through a control handle, which works only while its generation number matches the current
 * one. During a replay lock, the live record belongs to the replay, and writes by others go to
 * shadow copies that take effect when the lock ends.
 */
#include "vexa/drivers/input/VEXA_Input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

namespace {

constexpr float kAutoReverseSpeed = 3.0f;        // km/h either side of standstill where one pedal selects the gear
constexpr float kAutoReverseBrake = 0.75f;       // raw brake pedal that asks for reverse
constexpr float kCounterSteerSnap = 0.02f;       // steering below this after the correction reads as centred
constexpr float kMinTractionStiffness = 0.05f;   // floor of the traction helper's grip factor in the grip limit
constexpr float kCruiseBrakeCancel = 0.1f;       // raw brake pedal that switches cruise control off
constexpr float kKmhPerMs = 3.6f;

// Bumps a generation, wrapping instead of overflowing.
int NextGeneration(int generation) {
  return static_cast<int>(static_cast<unsigned>(generation) + 1u);
}

bool LiveAndEnabled(const VEXA_WheelCollider* wheel) {
  return wheel != nullptr && wheel->IsLive() && wheel->isActiveAndEnabled();
}

}  // namespace

// ---------------------------------------------------------------------------
// Owners and handles

std::string VEXA_Input::ControlOwnerRef::ShortTypeName(const std::type_info& type) {
  std::string name = platform::Demangled(type.name());
  // Keep the type's own name, without its namespaces.
  int depth = 0;
  std::size_t start = 0;
  // Only a "::" outside brackets moves the start, so "a::B<c::D>" gives "B<c::D>" and not "D>".
  // Testing i + 1 against the size also copes with an empty name, where size() - 1 would wrap.
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth == 0 && c == ':' && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

std::string VEXA_Input::ControlOwnerRef::Description() const {
  if (!set_) return "null";
  // The object's name can be read only while it lives; after its destruction the stored type name
  // still identifies the owner in warnings.
  if (const platform::Object* live = object()) return live->name() + " (" + typeName_ + ")";
  return typeName_;
}

bool operator==(const VEXA_Input::ControlOwnerRef& a, const VEXA_Input::ControlOwnerRef& b) {
  // Two unset owners are equal. A platform object never equals a plain address, even if both refer
  // to the same memory.
  if (a.set_ != b.set_) return false;
  if (!a.set_) return true;
  if (a.isObject_ != b.isObject_) return false;
  if (a.isObject_) return a.object_ == b.object_;
  return a.address_ == b.address_;
}

bool VEXA_Input::ControlHandle::IsValid() const {
  const VEXA_Input* stage = input.get();
  // The generation changes on every acquisition and every drop, so an older handle fails here even
  // if the same owner has since taken control again.
  return stage != nullptr && stage->controlGeneration == generation && stage->controlOwner.IsSet();
}

VEXA_Input::ControlOwnerRef VEXA_Input::ControlHandle::Owner() const {
  const VEXA_Input* stage = input.get();
  // The generation is not checked, so a handle that has lost control reports whoever holds it now.
  return stage != nullptr ? stage->controlOwner : ControlOwnerRef{};
}

bool VEXA_Input::ControlHandle::Set(std::shared_ptr<VEXA_Inputs> record) const {
  VEXA_Input* stage = input.get();
  return stage != nullptr && stage->SetControlled(generation, std::move(record));
}

void VEXA_Input::ControlHandle::Release() const {
  if (VEXA_Input* stage = input.get()) stage->ReleaseControl(generation);
}

// ---------------------------------------------------------------------------
// Construction

VEXA_Input::VEXA_Input(const VEXA_Input& other)
    : VEXA_Component(other), inputManager_(other.inputManager_) {
  // Copied by hand: the input record, the control owner and the replay lock are left out, so a
  // copy does not start out driven by the original's owner or replay. A new setting must be added
  // to this list, or copies will lose it.
  throttleInput = other.throttleInput;
  steerInput = other.steerInput;
  brakeInput = other.brakeInput;
  handbrakeInput = other.handbrakeInput;
  clutchInput = other.clutchInput;
  nosInput = other.nosInput;
  steeringCurve = other.steeringCurve;
  steeringLimiter = other.steeringLimiter;
  steeringLimiterMultiplier = other.steeringLimiterMultiplier;
  counterSteering = other.counterSteering;
  counterSteerFactor = other.counterSteerFactor;
  applyBrakeOnDisable = other.applyBrakeOnDisable;
  applyHandBrakeOnDisable = other.applyHandBrakeOnDisable;
  overridePlayerInputs = other.overridePlayerInputs;
  overrideExternalInputs = other.overrideExternalInputs;
  gripSteeringLimit = other.gripSteeringLimit;
  gripSteeringMargin = other.gripSteeringMargin;
  autoReverse = other.autoReverse;
  inverseThrottleBrakeOnReverse = other.inverseThrottleBrakeOnReverse;
  cutThrottleWhenShifting = other.cutThrottleWhenShifting;
  hillStartAssist = other.hillStartAssist;
  hillStartMinSlope = other.hillStartMinSlope;
  hillStartSpeedThreshold = other.hillStartSpeedThreshold;
  hillStartReleaseThrottle = other.hillStartReleaseThrottle;
  cruiseControl = other.cruiseControl;
  cruiseTargetSpeed = other.cruiseTargetSpeed;
  cruiseThrottleGain = other.cruiseThrottleGain;
  steeringDeadzone = other.steeringDeadzone;
  throttleDeadzone = other.throttleDeadzone;
  brakeDeadzone = other.brakeDeadzone;
  handbrakeDeadzone = other.handbrakeDeadzone;
  nosDeadzone = other.nosDeadzone;
  clutchDeadzone = other.clutchDeadzone;
}

void VEXA_Input::Reset() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  // A shared curve with fewer than three keys is passed over in favour of the built-in one.
  if (settings != nullptr && settings->defaultSteeringCurve.length() >= 3) {
    steeringCurve = settings->defaultSteeringCurve;
    return;
  }
  // Keys are speed in km/h and the share of steering left: all of it at standstill, 0.2 at 100 and
  // 0.15 at 200.
  steeringCurve = platform::AnimationCurve{{0.0f, 1.0f, 0.0f, -0.0135f},
                                           {100.0f, 0.2f, -0.0015f, -0.001f},
                                           {200.0f, 0.15f, 0.0f, 0.0f}};
}

// ---------------------------------------------------------------------------
// Helpers

float VEXA_Input::Deadzone(float x, float d) {
  const float zone = std::max(d, 0.0f);
  const float magnitude = std::fabs(x);
  // A zone of 1 or more swallows the whole range; returning here also avoids dividing by zero
  // below.
  if (magnitude < zone || zone >= 1.0f) return 0.0f;
  // Rescaling lets the output rise from 0 at the edge of the zone and still reach 1, without a
  // jump. With a zone of 0.2, an input of 0.6 gives 0.4 / 0.8 = 0.5.
  const float scaled = (magnitude - zone) / (1.0f - zone);
  return x < 0.0f ? -scaled : scaled;
}

std::string VEXA_Input::VehicleName() {
  if (VEXA_CarController* root = CarController()) return root->gameObject().name();
  return gameObject().name();
}

VEXA_InputManager* VEXA_Input::InputManager() {
  // The cached reference is resolved again once the manager it pointed to is gone.
  if (VEXA_InputManager* cached = inputManager_->get()) return cached;
  *inputManager_ = platform::Ref<VEXA_InputManager>(VEXA_InputManager::Instance());
  return inputManager_->get();
}

void VEXA_Input::NoteDeferredWrite() {
  if (replayLockDeferredWriteLogged) return;
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr || !settings->verboseLog) return;
  // Set only when the message is really logged, so turning verbose logging on in mid-replay still
  // yields one message. BeginReplayLock arms it again.
  replayLockDeferredWriteLogged = true;
  platform::Debug::Log("VEXA_Input: '" + VehicleName() +
                           "' is locked by a replay; input writes from other scripts are deferred until the replay ends.",
                       this);
}

// Writers assign through the returned reference, which is the live record or, during a replay
// lock, its shadow. The two override accessors below work the same way. Fetch the reference anew
// for each write, because the right target changes when a lock begins or ends.
std::shared_ptr<VEXA_Inputs>& VEXA_Input::WrittenRecord() {
  if (!replayLocked) return inputs;
  NoteDeferredWrite();
  return shadowInputs;
}

bool& VEXA_Input::WrittenPlayerOverride() {
  if (!replayLocked) return overridePlayerInputs;
  NoteDeferredWrite();
  return shadowOverridePlayerInputs;
}

bool& VEXA_Input::WrittenExternalOverride() {
  if (!replayLocked) return overrideExternalInputs;
  NoteDeferredWrite();
  return shadowOverrideExternalInputs;
}

// Ends ownership but leaves the player override alone, as callers differ there: a release clears
// it, while a direct OverrideInputs call sets it. The new generation invalidates the handle still
// held by the former owner.
void VEXA_Input::DropOwner() {
  controlOwner = {};
  controlGeneration = NextGeneration(controlGeneration);
  WrittenExternalOverride() = overrideExternalInputsBeforeControl;
}

// ---------------------------------------------------------------------------
// Control ownership

void VEXA_Input::OverrideInputs(std::shared_ptr<VEXA_Inputs> record) {
  if (record == nullptr) {
    // No record to drive from: end the override and leave nothing stale in
    // place (a vehicle must not keep the last throttle it was given).
    DisableOverrideInputs();
    WrittenRecord() = std::make_shared<VEXA_Inputs>();
    return;
  }
  if (controlOwner.IsSet()) {
    platform::Debug::LogWarning("VEXA_Input: control of '" + VehicleName() + "' was taken from '" +
                                    controlOwner.Description() +
                                    "' by a direct OverrideInputs() call. That handle is now invalid; check "
                                    "ControlHandle.IsValid if the previous owner still expects to be driving.",
                                this);
    // Must follow the warning, which still needs the owner's description. It also puts the
    // external override back to its value from before control was acquired.
    DropOwner();
  }
  WrittenPlayerOverride() = true;
  WrittenRecord() = std::move(record);
}

void VEXA_Input::DisableOverrideInputs() {
  if (controlOwner.IsSet()) DropOwner();
  WrittenPlayerOverride() = false;
}

std::optional<VEXA_Input::ControlHandle> VEXA_Input::AcquireControl(const ControlOwnerRef& owner,
                                                                    bool bypassInputProcessing) {
  if (!owner.IsSet()) {
    platform::Debug::LogWarning(
        "VEXA_Input.AcquireControl: owner cannot be null. Pass 'this' so a second claimant can be reported.", this);
    return std::nullopt;
  }
  if (controlOwner.IsSet()) {
    // The same owner may acquire again without a warning, but it too gets a new generation and
    // must use the new handle.
    if (!(controlOwner == owner))
      platform::Debug::LogWarning("VEXA_Input: control of '" + VehicleName() + "' passed from '" +
                                      controlOwner.Description() + "' to '" + owner.Description() +
                                      "'. The previous handle is now invalid.",
                                  this);
  } else {
    // Saved only when nobody holds control. On a takeover the flag may already carry the first
    // owner's bypass, and saving that would make it permanent after the release. During a replay
    // the live flag is forced on, so the shadow holds the real setting.
    overrideExternalInputsBeforeControl = replayLocked ? shadowOverrideExternalInputs : overrideExternalInputs;
  }
  controlOwner = owner;
  controlGeneration = NextGeneration(controlGeneration);
  WrittenPlayerOverride() = true;
  if (bypassInputProcessing) WrittenExternalOverride() = true;
  return ControlHandle{platform::Ref<VEXA_Input>(this), controlGeneration};
}

void VEXA_Input::ReleaseControl(int generation) {
  // A late release through an outdated handle does nothing, so a former owner cannot take the
  // vehicle away from its successor.
  if (!controlOwner.IsSet() || generation != controlGeneration) return;
  DropOwner();
  WrittenPlayerOverride() = false;
}

bool VEXA_Input::SetControlled(int generation, std::shared_ptr<VEXA_Inputs> record) {
  if (!controlOwner.IsSet() || generation != controlGeneration) return false;
  // An absent record drives from zeros rather than freezing the last values.
  WrittenRecord() = record != nullptr ? std::move(record) : std::make_shared<VEXA_Inputs>();
  // Set again with every record, so the owner keeps driving even if other code has cleared the
  // flag since the acquisition.
  WrittenPlayerOverride() = true;
  return true;
}

// ---------------------------------------------------------------------------
// Replay lock

void VEXA_Input::BeginReplayLock() {
  // A second call must not get past this point: it would save the forced flags and the replay's
  // record as if they were the vehicle's own.
  if (replayLocked) return;
  shadowInputs = inputs;
  shadowOverridePlayerInputs = overridePlayerInputs;
  shadowOverrideExternalInputs = overrideExternalInputs;
  overridePlayerInputs = true;
  overrideExternalInputs = true;
  // Comes after the shadows are filled, because from here on the Written accessors hand them out.
  replayLocked = true;
  replayLockDeferredWriteLogged = false;
}

void VEXA_Input::SetReplayInputs(std::shared_ptr<VEXA_Inputs> record) {
  if (!replayLocked) return;
  inputs = std::move(record);
  // The values are published at once, so readers need not wait for the next Update.
  if (const VEXA_Inputs* raw = inputs.get()) TakeRaw(*raw);
}

void VEXA_Input::EndReplayLock() {
  if (!replayLocked) return;
  // The shadows include whatever other scripts wrote during the replay, so their latest request
  // takes effect now, not the state from before the lock.
  inputs = shadowInputs;
  replayLocked = false;
  overridePlayerInputs = shadowOverridePlayerInputs;
  overrideExternalInputs = shadowOverrideExternalInputs;
}

// ---------------------------------------------------------------------------
// Other operations

void VEXA_Input::ResetInputs() {
  // During a replay only the shadow record is cleared. The outputs below still drop to zero, until
  // the replay's record fills them again.
  WrittenRecord() = std::make_shared<VEXA_Inputs>();
  throttleInput = 0.0f;
  steerInput = 0.0f;
  brakeInput = 0.0f;
  handbrakeInput = 0.0f;
  clutchInput = 0.0f;
  nosInput = 0.0f;
}

void VEXA_Input::SetCruiseControl(bool state, float targetSpeed) {
  cruiseControl = state;
  cruiseTargetSpeed = targetSpeed < 0.0f ? 0.0f : targetSpeed;
}

bool VEXA_Input::HasSolverSteeredWheels() {
  VEXA_CarController* root = CarController();
  if (root == nullptr) return false;
  const VEXA_Axles* manager = root->AxleManager().get();
  if (manager == nullptr) return false;
  for (const platform::Ref<VEXA_Axle>& ref : manager->Axles) {
    const VEXA_Axle* axle = ref.get();
    if (axle == nullptr || !axle->isSteer) continue;
    // One live, enabled, solver-driven wheel on a steered axle is enough.
    for (const VEXA_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()})
      if (wheel != nullptr && wheel->solverDriven && LiveAndEnabled(wheel)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Per frame

void VEXA_Input::OnEnable() {
  VEXA_Component::OnEnable();
  SubscribeButtonHandlers();
  if (VEXA_CarController* root = CarController()) {
    // Taking the current flags as the baseline keeps the first Update from seeing a change that
    // happened while disabled and clearing the record.
    oldCanControl = root->canControl;
    oldExternalControl = root->externalControl;
  }
}

void VEXA_Input::OnDisable() {
  VEXA_Component::OnDisable();
  UnsubscribeButtonHandlers();
}

void VEXA_Input::Update() {
  // Without this check the override would stay on and the vehicle would go on driving from the
  // dead owner's last record.
  if (controlOwner.IsDestroyed()) {
    platform::Debug::LogWarning("VEXA_Input: control owner of '" + VehicleName() +
                                    "' was destroyed while still holding the vehicle. Releasing it back to normal "
                                    "input handling.",
                                this);
    ReleaseControl(controlGeneration);
  }

  VEXA_CarController* root = CarController();
  if (root != nullptr) {
    // A change of who may control the car starts from a zeroed record, so a held throttle does not
    // carry over. During a replay the shadow is replaced and the replay's own record stays.
    if (root->canControl != oldCanControl || root->externalControl != oldExternalControl) {
      (replayLocked ? shadowInputs : inputs) = std::make_shared<VEXA_Inputs>();
      oldCanControl = root->canControl;
      oldExternalControl = root->externalControl;
    }

    if (!overridePlayerInputs) {
      const bool player = root->IsControllableByPlayer();
      if (player) {
        if (VEXA_InputManager* manager = InputManager()) inputs = manager->GetInputs();
      } else if (wasPlayerInputs) {
        // Zeroed only on the frame the player loses control. Clearing it every frame would wipe
        // records that other code places on a vehicle without a player.
        inputs = std::make_shared<VEXA_Inputs>();
      }
      wasPlayerInputs = player;
    }
  }

  // The outputs are rebuilt from the raw record before the aids change them, so corrections do not
  // pile up from frame to frame.
  ApplyDeadzones();
  if (root == nullptr) return;
  if (!overrideExternalInputs) VehicleSideAids();
  // The recorded values must play back unchanged. BeginReplayLock already turns the aids off
  // through the external override, but that flag does not stop cruise control and hill hold, which
  // also run for an owner that bypasses processing.
  if (replayLocked) return;
  CruiseControl();
  HillHold();
}

void VEXA_Input::TakeRaw(const VEXA_Inputs& raw) {
  throttleInput = raw.throttleInput;
  brakeInput = raw.brakeInput;
  steerInput = raw.steerInput;
  handbrakeInput = raw.handbrakeInput;
  clutchInput = raw.clutchInput;
  nosInput = raw.nosInput;
}

void VEXA_Input::ApplyDeadzones() {
  const VEXA_Inputs* raw = inputs.get();
  if (raw == nullptr) return;
  // A deadzone would alter the recorded values, so a replay takes them as they are.
  if (replayLocked) {
    TakeRaw(*raw);
    return;
  }
  throttleInput = Deadzone(raw->throttleInput, throttleDeadzone);
  brakeInput = Deadzone(raw->brakeInput, brakeDeadzone);
  steerInput = Deadzone(raw->steerInput, steeringDeadzone);
  clutchInput = Deadzone(raw->clutchInput, clutchDeadzone);
  handbrakeInput = Deadzone(raw->handbrakeInput, handbrakeDeadzone);
  nosInput = Deadzone(raw->nosInput, nosDeadzone);
}

void VEXA_Input::VehicleSideAids() {
  // The controller must exist; Update returns before this call when it does not.
  VEXA_CarController& root = *CarController();
  VEXA_Gearbox* gearbox = root.Gearbox().get();
  const VEXA_Inputs* raw = inputs.get();
  const bool automatic =
      gearbox != nullptr && gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Automatic;

  // One pedal brakes and, at a standstill, selects reverse; letting go of it
  // while barely moving backwards selects first gear again.
  if (automatic && autoReverse && raw != nullptr) {
    // Uses the raw pedals, because the outputs are swapped in reverse further down. With the brake
    // at 0.8 and a speed of 2 km/h the box goes into reverse, and holding the pedal keeps it
    // there. Easing off to 0.5 selects first gear once the car rolls backwards at 3 km/h or less;
    // at -10 it stays in reverse.
    if (root.speed <= kAutoReverseSpeed && raw->brakeInput >= kAutoReverseBrake && !root.shiftingNow) {
      if (!root.reversingNow) gearbox->ShiftReverse();
    } else if (root.speed >= -kAutoReverseSpeed && root.reversingNow && !root.shiftingNow) {
      gearbox->ShiftToGear(0);
    }
  }

  if (root.shiftingNow) {
    const float pedal = cutThrottleWhenShifting ? 0.0f : throttleInput;
    float throttle = 0.0f;
    // The gearbox may supply its own throttle for the shift. If it declines, the pedal is either
    // cut to zero or passed through unchanged.
    if (gearbox != nullptr && gearbox->TryGetShiftThrottle(root.engineRPM, pedal, throttle))
      throttleInput = throttle;
    else if (cutThrottleWhenShifting)
      throttleInput = 0.0f;
  }

  if (inverseThrottleBrakeOnReverse && root.reversingNow && (gearbox == nullptr || automatic) && raw != nullptr) {
    // In reverse the brake pedal drives and the throttle pedal brakes. Each pedal keeps its own
    // deadzone although its role has changed. A manual gearbox is left out, but a vehicle without
    // a gearbox is included.
    throttleInput = Deadzone(raw->brakeInput, brakeDeadzone);
    brakeInput = Deadzone(raw->throttleInput, throttleDeadzone);
  }

  if (counterSteering) {
    float slip = 0.0f;
    if (const VEXA_Axle* front = root.FrontAxle().get()) {
      int count = 0;
      for (const VEXA_WheelCollider* wheel : {front->leftWheelCollider.get(), front->rightWheelCollider.get()})
        if (wheel != nullptr) {
          slip += wheel->SidewaysSlip();
          ++count;
        }
      // Averages over the wheels present, so an axle with a single wheel still gives a full
      // reading and an empty one avoids a division by zero.
      if (count > 0) slip /= static_cast<float>(count);
    }
    const float correction = std::clamp(slip * counterSteerFactor, -1.0f, 1.0f);
    // The correction uses only the steering travel that is left, so the sum stays within ±1.
    // Steering of 0.5 with a correction of 0.4 becomes 0.5 + 0.4 * 0.5 = 0.7.
    steerInput += correction * (1.0f - std::fabs(steerInput));
    if (std::fabs(steerInput) < kCounterSteerSnap) steerInput = 0.0f;
  }

  // Applied after the counter-steer, so that correction shrinks with speed too. An empty curve
  // leaves the steering as it is.
  if (steeringCurve.length() > 0) steerInput *= steeringCurve.Evaluate(root.absoluteSpeed());

  // Comes last so that it caps the final angle, whatever the steps above added.
  if (gripSteeringLimit) steerInput = GripSteerLimit(steerInput);
}

float VEXA_Input::GripSteerLimit(float steer) {
  VEXA_CarController& root = *CarController();
  const VEXA_Axle* front = root.FrontAxle().get();
  const VEXA_Axle* rear = root.RearAxle().get();
  // Returns the steering unchanged whenever the limit cannot be worked out; a single axle, for
  // example, has no wheelbase.
  if (front == nullptr || rear == nullptr || front == rear || !front->isSteer) return steer;
  const VEXA_WheelCollider* frontLeft = front->leftWheelCollider.get();
  const VEXA_WheelCollider* frontRight = front->rightWheelCollider.get();
  // Either rear wheel will do, because the wheelbase is measured along the car's forward axis and
  // a sideways offset drops out.
  const VEXA_WheelCollider* rearWheel =
      rear->leftWheelCollider ? rear->leftWheelCollider.get() : rear->rightWheelCollider.get();
  if (frontLeft == nullptr || frontRight == nullptr || rearWheel == nullptr) return steer;

  const float fullAngle = front->maxSteerAngle * std::fabs(front->steerMultiplier);
  // Guards the division by fullAngle below and also rejects NaN.
  if (!(fullAngle > 0.0f)) return steer;

  if (const VEXA_Settings::BehaviorType* preset = root.GetVehicleBehaviorType())
    if (preset->driftMode) return steer;
  if (VEXA_OtherAddons* addOns = root.OtherAddonsManager().get())
    if (const VEXA_AI* ai = addOns->AI().get())
      if (ai->isActiveAndEnabled()) return steer;

  float grip = 0.0f;
  int live = 0;
  for (const VEXA_WheelCollider* wheel : {frontLeft, frontRight})
    if (LiveAndEnabled(wheel)) {
      grip += wheel->publishedPeakGripLateral;
      ++live;
    }
  if (live == 0) return steer;
  // Mean peak grip of the live front wheels, divided by the traction helper's factor: grips of 1.0
  // and 1.2 with a factor of 0.5 give 2.2. The floor keeps a factor near zero from inflating the
  // result without bound.
  const float mu = grip / static_cast<float>(live) / std::max(front->tractionHelpedSidewaysStiffness, kMinTractionStiffness);

  const platform::Vector3 frontMid = (frontLeft->transform().position() + frontRight->transform().position()) * 0.5f;
  const float wheelbase = platform::Vector3::Dot(frontMid - rearWheel->transform().position(), root.transform().forward());
  const float speed = root.absoluteSpeed() / kKmhPerMs;
  const float gravity = platform::Physics::gravity().magnitude();

  const float limit = VEXA_WheelSolverMath::GripSteerLimitDeg(wheelbase, mu, speed, gravity, gripSteeringMargin);
  // Converts the limit from degrees to a share of full lock. A limit of 7 degrees on a 35 degree
  // axle gives 0.2, so steering of 0.6 is cut to 0.2.
  const float share = limit / fullAngle;
  if (share >= 1.0f) return steer;
  return std::clamp(steer, -share, share);
}

void VEXA_Input::CruiseControl() {
  if (!cruiseControl) return;
  // Reads the raw pedal, so a brake value changed by the aids cannot cancel cruise control. The
  // switch stays off after the pedal is let go.
  if (inputs != nullptr && inputs->brakeInput >= kCruiseBrakeCancel) {
    cruiseControl = false;
    return;
  }
  const VEXA_CarController& root = *CarController();
  // Shifts and gears other than forward only pause the control; it resumes by itself afterwards.
  if (root.direction != 1 || root.shiftingNow) return;
  // Adds throttle but never brakes: above the target the result is 0. With a gain of 0.05, being
  // 10 km/h short asks for 0.5, and the driver can still press harder.
  const float added = std::clamp((cruiseTargetSpeed - root.speed) * cruiseThrottleGain, 0.0f, 1.0f);
  throttleInput = std::max(throttleInput, added);
}

void VEXA_Input::HillHold() {
  if (!hillStartAssist) {
    hillHoldActive = false;
    return;
  }
  VEXA_CarController& root = *CarController();
  // Rounding can push the component slightly past 1, where asin would return NaN.
  const float rise = std::clamp(root.transform().forward().y, -1.0f, 1.0f);
  // The absolute value treats nose-up and nose-down alike. A forward.y of 0.1 is a slope of about
  // 5.7 degrees.
  const float slope = std::fabs(std::asin(rise)) * platform::Mathf::Rad2Deg;
  // Each of these conditions ends the hold. Throttle added by cruise control counts towards the
  // release, because that step has already run.
  if (std::fabs(root.speed) > hillStartSpeedThreshold || !root.IsGrounded() || root.direction != 1 ||
      throttleInput >= hillStartReleaseThrottle) {
    hillHoldActive = false;
    return;
  }
  // The hold latches: once on, it stays on even if the slope reading falls below the minimum,
  // until one of the conditions above clears it. This avoids flicker around the threshold.
  if (slope >= hillStartMinSlope) hillHoldActive = true;
  if (hillHoldActive) brakeInput = std::max(brakeInput, 1.0f);
}

}  // namespace QuorvaneGames
