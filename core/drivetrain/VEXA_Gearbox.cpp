/*
 * Carries out shifts as timed operations and passes the clutch torque on through the engaged
 * ratio. The public requests and the automatic logic check their conditions and end in ShiftTo,
 * which records a pending shift and raises shiftingNow. A coroutine polls that record and engages
 * the gear once the time has passed, while FixedUpdate holds neutral as long as the flag is up.
 * FixedUpdate settles the gear state first, then scales the torque last stored by ReceiveOutput
 * and invokes the output event. Reload stops the coroutine, so OnEnable has to start it again
 * before shifts can finish.
 */
#include "vexa/core/drivetrain/VEXA_Gearbox.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

// ---------------------------------------------------------------------------
// Ratios and speeds

float VEXA_Gearbox::RatioAt(int gear) const {
  // Without this exit last would be -1, and std::clamp needs its lower bound not to exceed its
  // upper one.
  if (gearRatios.empty()) return 0.0f;
  const int last = static_cast<int>(gearRatios.size()) - 1;
  return gearRatios[static_cast<std::size_t>(std::clamp(gear, 0, last))];
}

float VEXA_Gearbox::CurrentGearRatio() const {
  if (gearRatios.empty()) return 0.0f;
  // The minus sign reverses the torque in FixedUpdate. Neutral and park still report a table ratio
  // here; gearInput is what stops their torque.
  if (IsInReverseGear()) return -ReverseGearRatio();
  return RatioAt(currentGear);
}

float VEXA_Gearbox::ReverseGearRatio() const {
  if (useDedicatedReverseRatio && reverseGearRatio > 0.0f) return reverseGearRatio;
  return gearRatios.empty() ? 0.0f : gearRatios.front();
}

float VEXA_Gearbox::LastForwardGearRatio() const { return gearRatios.empty() ? 0.0f : gearRatios.back(); }

// Scales the vehicle's top speed by last ratio over gear ratio. With 240 km/h and the default
// table, first gear gets 240 / 4.35 * 0.85 = 46.9 km/h and the last gear 240. The returned
// reference is to the member, which the next call rewrites.
const std::vector<float>& VEXA_Gearbox::TargetSpeeds() {
  if (targetSpeeds.size() != gearRatios.size()) targetSpeeds.assign(gearRatios.size(), 0.0f);
  VEXA_CarController* car = CarController();
  const float topSpeed = car != nullptr ? car->maximumSpeed : 0.0f;
  const float last = LastForwardGearRatio();
  for (std::size_t i = 0; i < gearRatios.size(); ++i)
    targetSpeeds[i] = gearRatios[i] > 0.0f ? topSpeed / gearRatios[i] * last : 0.0f;
  return targetSpeeds;
}

std::vector<float> VEXA_Gearbox::GearRPMs() {
  std::vector<float> rpms(gearRatios.size(), 0.0f);
  VEXA_CarController* car = CarController();
  const VEXA_Engine* engine = car != nullptr ? car->GetComponentInChildren<VEXA_Engine>(true) : nullptr;
  if (engine != nullptr)
    for (std::size_t i = 0; i < gearRatios.size(); ++i)
      rpms[i] = gearRatios[i] > 0.0f ? engine->maxEngineRPM / gearRatios[i] : 0.0f;
  gearRPMs = rpms;
  return rpms;
}

float VEXA_Gearbox::SignedSpeed() {
  VEXA_CarController* car = CarController();
  return car != nullptr ? car->speed : 0.0f;
}

void VEXA_Gearbox::InitGears(int totalGears) {
  switch (totalGears) {
    case 1: gearRatios = {1.0f}; break;
    case 2: gearRatios = {2.0f, 1.0f}; break;
    case 3: gearRatios = {2.0f, 1.5f, 1.0f}; break;
    case 4: gearRatios = {2.86f, 1.62f, 1.0f, 0.72f}; break;
    case 5: gearRatios = {4.23f, 2.52f, 1.66f, 1.22f, 1.0f}; break;
    case 6: gearRatios = {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f}; break;
    case 7: gearRatios = {4.5f, 2.5f, 1.66f, 1.23f, 1.0f, 0.9f, 0.8f}; break;
    case 8: gearRatios = {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f}; break;
    // Other counts give a table of zeros, which transmits no torque until ratios are filled in.
    // The max keeps a negative count from becoming a huge unsigned size.
    default: gearRatios.assign(static_cast<std::size_t>(std::max(totalGears, 0)), 0.0f); break;
  }
}

// ---------------------------------------------------------------------------
// Shift requests

void VEXA_Gearbox::ShiftUp() {
  if (shiftingNow || forceToNGear) return;
  if (transmissionType == TransmissionType::Automatic_DNRP && automaticGearSelector != SemiAutomaticDNRPGear::D)
    return;
  // The index is 0 in reverse as well, so without this branch an upshift out of reverse would land
  // in second gear.
  if (IsInReverseGear()) {
    ShiftTo(0);
    return;
  }
  // An empty table gives a limit of -1, so this also rejects upshifts without ratios.
  if (currentGear >= static_cast<int>(gearRatios.size()) - 1) return;
  ShiftTo(currentGear + 1);
}

void VEXA_Gearbox::ShiftDown() {
  if (shiftingNow || forceToNGear) return;
  if (transmissionType == TransmissionType::Automatic_DNRP && automaticGearSelector != SemiAutomaticDNRPGear::D)
    return;
  // Below first gear comes reverse, subject to ShiftReverse's own checks. In Automatic_DNRP this
  // point is reached only with the selector in D, and ShiftReverse wants R, so the request then
  // does nothing.
  if (currentGear <= 0) {
    ShiftReverse();
    return;
  }
  ShiftTo(currentGear - 1);
}

void VEXA_Gearbox::ShiftReverse() {
  if (shiftingNow) return;
  if (transmissionType == TransmissionType::Automatic_DNRP && automaticGearSelector != SemiAutomaticDNRPGear::R)
    return;
  // The speed is signed, so a vehicle already rolling backwards passes at any speed.
  if (SignedSpeed() > maxSpeedToShiftReverse) return;
  ShiftTo(-1);
}

void VEXA_Gearbox::ShiftToGear(int gear) {
  if (shiftingNow) return;
  if (gear < 0 && SignedSpeed() > maxSpeedToShiftReverse) return;
  ShiftTo(gear);
}

// Switches at once, without a timed shift; from park or reverse the first call gives neutral. In
// Automatic_DNRP, SelectorStep writes the state again on the next step that is not overridden.
void VEXA_Gearbox::ShiftToN() {
  if (shiftingNow) return;
  currentGearState.gearState =
      currentGearState.gearState == GearState::Neutral ? GearState::InForwardGear : GearState::Neutral;
}

void VEXA_Gearbox::ShiftTo(int gear) {
  // Must come before shiftingNow is raised: with no routine to end the shift, the gearbox would
  // stay in neutral.
  if (!EnsureShiftRoutine()) return;
  VEXA_CarController* car = CarController();
  shiftingNow = true;
  targetGear_ = gear;
  shiftEntryThrottle = car != nullptr ? car->throttleInput_P : 0.0f;
  shiftStartTime = platform::Time::time();
  shiftEntryRPM = car != nullptr ? car->engineRPM : 0.0f;
  PendingShift& shift = *pending_;
  shift.running = true;
  shift.gear = gear;
  shift.startTicks = platform::CoroutineClock::GameTicks();
  // The wait is fixed here, so a later change of shiftingTime does not move the end of this shift.
  shift.waitTicks = platform::SecondsToTicks(shiftingTime);
  shift.startFrame = platform::CoroutineClock::Frame();
}

bool VEXA_Gearbox::ShiftElapsed::ready() const {
  const PendingShift& shift = *gearbox->pending_;
  // Requiring a later frame means that even a shiftingTime of 0 does not complete in the frame it
  // began.
  return shift.running && platform::CoroutineClock::Frame() > shift.startFrame &&
         platform::CoroutineClock::GameTicks() - shift.startTicks >= shift.waitTicks;
}

platform::Coroutine VEXA_Gearbox::ShiftRoutine() {
  // Clears the flag however the routine ends (stopped, or its object gone).
  struct Live {
    bool& flag;
    explicit Live(bool& f) : flag(f) { flag = true; }
    ~Live() { flag = false; }
  } live(*shiftRoutineLive_);
  for (;;) {
    co_await ShiftElapsed{this};
    PendingShift& shift = *pending_;
    shift.running = false;
    // Starts a one-second pause for the automatic logic, counted down in Update.
    lastTimeShifted = 1.0f;
    // Any negative target is reverse, as the shift throttle reads it.
    currentGearState.gearState = shift.gear < 0 ? GearState::InReverseGear : GearState::InForwardGear;
    // The floor of 0 keeps the clamp valid for an empty table; a reverse target of -1 is stored as
    // index 0.
    const int last = std::max(static_cast<int>(gearRatios.size()) - 1, 0);
    currentGear = std::clamp(shift.gear, 0, last);
    shiftingNow = false;
  }
}

bool VEXA_Gearbox::EnsureShiftRoutine() {
  if (!*shiftRoutineLive_) StartCoroutine(ShiftRoutine());
  // Read again because the routine itself raises the flag when it begins to run.
  return *shiftRoutineLive_;
}

// FixedUpdate leaves these values alone while the flag is set, but still computes and hands on
// torque from them.
void VEXA_Gearbox::OverrideGear(int targetGear, float targetGearInput, GearState gearState) {
  currentGear = targetGear;
  gearInput = targetGearInput;
  currentGearState.gearState = gearState;
  overrideGear = true;
}

// ---------------------------------------------------------------------------
// Shift throttle

bool VEXA_Gearbox::TryGetShiftThrottle(float currentEngineRPM, float rawPedal, float& throttle) {
  throttle = 0.0f;
  VEXA_CarController* car = CarController();
  if (!revMatchOnShift || !shiftingNow || overrideGear || car == nullptr) return false;
  if (gearRatios.empty()) return false;
  const float ratio = targetGear_ < 0 ? ReverseGearRatio() : RatioAt(targetGear_);
  if (ratio == 0.0f) return false;

  // Engine speed the driven wheels would impose in the target gear; the ratio is positive even for
  // reverse.
  const float target = car->GetAverageDrivenWheelEngineRPM(std::fabs(ratio));
  platform::Ref<VEXA_Engine> engine = car->Engine();
  const float idle = engine ? engine->minEngineRPM : 0.0f;
  const float max = engine ? engine->maxEngineRPM : idle + 5000.0f;
  if (target <= idle) return false;

  // Downshift part: at gain 0.001, an engine 600 RPM below the target gets 0.6. On an upshift the
  // target normally lies below the current RPM, so this is 0 and the hold decides.
  const float blip = platform::Mathf::Clamp01((target - currentEngineRPM) * revMatchGain);
  const float phase = (platform::Time::time() - shiftStartTime) / std::max(shiftingTime, 0.0001f);
  const float holdActive = phase < shiftThrottleHoldFraction ? 1.0f : 0.0f;
  // The flare stops at the lower limit: entering at 6500 with a 7000 maximum gives min(6900, 6750)
  // = 6750 RPM.
  const float ceiling = std::min(shiftEntryRPM + revMatchFlareRise, max - revMatchLimiterHeadroom);
  const float span = std::max(0.03f * (max - idle), 150.0f);
  // Fades out linearly below the ceiling. With idle 750 and maximum 7000 the span is 187.5, so
  // 6600 RPM under a 6750 ceiling gives 0.8, times 0.5 and a full entry throttle = 0.4.
  const float hold = platform::Mathf::Clamp01((ceiling - currentEngineRPM) / span) * holdActive * shiftThrottleHold * shiftEntryThrottle;
  const float shiftThrottle = std::min(std::max(blip, hold), maxShiftThrottle);
  // Blends from the pedal at strength 0 to the shift throttle alone at strength 1.
  throttle = platform::Mathf::Clamp01(rawPedal + (shiftThrottle - rawPedal) * platform::Mathf::Clamp01(revMatchStrength));
  return true;
}

// ---------------------------------------------------------------------------
// Lifecycle and per-step logic

void VEXA_Gearbox::Reload() {
  StopAllCoroutines();
  *pending_ = PendingShift{};
  // The stopped routine can no longer clear this flag, and leaving it up would block further
  // shifts.
  shiftingNow = false;
  currentGearState.gearState = defaultGearState;
  lastTimeShifted = 0.0f;
  currentGear = 0;
  gearInput = 0.0f;
  receivedTorqueAsNM = 0.0f;
  producedTorqueAsNM = 0.0f;
  targetGear_ = 0;
  shiftEntryThrottle = 0.0f;
  shiftStartTime = 0.0f;
  shiftEntryRPM = 0.0f;
}

void VEXA_Gearbox::OnEnable() {
  VEXA_Component::OnEnable();  // reloads, which stops any routine
  EnsureShiftRoutine();
}

void VEXA_Gearbox::Update() {
  lastTimeShifted = std::clamp(lastTimeShifted - platform::Time::deltaTime(), 0.0f, 10.0f);
}

void VEXA_Gearbox::FixedUpdate() {
  if (!overrideGear) {
    if (transmissionType == TransmissionType::Automatic) {
      AutomaticTransmission();
    } else if (transmissionType == TransmissionType::Automatic_DNRP) {
      // Runs first so that the automatic logic sees the state the selector asks for.
      SelectorStep();
      AutomaticTransmission();
    }
    // The order sets the priority: forced reverse beats forced neutral, and a running shift beats
    // both.
    if (forceToNGear) currentGearState.gearState = GearState::Neutral;
    if (forceToRGear) currentGearState.gearState = GearState::InReverseGear;
    if (shiftingNow) currentGearState.gearState = GearState::Neutral;
    const GearState state = currentGearState.gearState;
    gearInput = state == GearState::Park || state == GearState::Neutral ? 0.0f : 1.0f;
  }

  producedTorqueAsNM = receivedTorqueAsNM * CurrentGearRatio() * gearInput;
  VEXA_CarController* car = CarController();
  const int differentials = car != nullptr ? car->ActiveDifferentials() : 0;
  // For example, 200 N·m in a 4.35 gear is 870, or 435 for each of two differentials. With none
  // active the output is 0, which avoids dividing by zero.
  output.NM = differentials >= 1 ? producedTorqueAsNM / static_cast<float>(differentials) : 0.0f;
  outputEvent.Invoke(output);
}

void VEXA_Gearbox::SelectorStep() {
  GearState& state = currentGearState.gearState;
  switch (automaticGearSelector) {
    case SemiAutomaticDNRPGear::D: state = GearState::InForwardGear; break;
    case SemiAutomaticDNRPGear::N: state = GearState::Neutral; break;
    case SemiAutomaticDNRPGear::P: state = GearState::Park; break;
    case SemiAutomaticDNRPGear::R:
      // The speed is checked only on entering reverse. Above the limit the gearbox waits in
      // neutral and tries again each step.
      if (state != GearState::InReverseGear)
        state = SignedSpeed() > maxSpeedToShiftReverse ? GearState::Neutral : GearState::InReverseGear;
      break;
  }
}

void VEXA_Gearbox::AutomaticTransmission() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  const std::vector<float>& speeds = TargetSpeeds();
  bool upshift = false;
  if (!shiftingNow && !IsInReverseGear() && currentGear >= 0 && currentGear < static_cast<int>(speeds.size())) {
    const float threshold = speeds[static_cast<std::size_t>(currentGear)] * shiftThreshold;
    // Wheel speed and road speed must both reach the threshold, so spinning wheels alone cause no
    // upshift. In the 46.9 km/h first gear it is 37.5 km/h at a shiftThreshold of 0.8.
    upshift = car->engineRPM >= shiftUpRPM && car->wheelRPM2Speed >= threshold && car->speed >= threshold;
  }
  const int down = AutomaticDownshiftGear();
  if (!dontShiftTimer) lastTimeShifted = 0.0f;
  if (shiftingNow || lastTimeShifted > 0.02f) return;
  // A downshift goes first; once it starts, ShiftUp returns because shiftingNow is up.
  if (down < currentGear) ShiftToGear(down);
  if (upshift) ShiftUp();
}

int VEXA_Gearbox::AutomaticDownshiftGear() {
  if (currentGear < 1 || shiftingNow || forceToNGear || forceToRGear ||
      currentGearState.gearState != GearState::InForwardGear || gearRatios.empty())
    return currentGear;
  VEXA_CarController* car = CarController();
  if (car == nullptr) return currentGear;

  const std::vector<float>& speeds = TargetSpeeds();
  const float speed = car->speed;
  // Above every gear's target speed the top gear is the eligible one.
  int eligible = static_cast<int>(speeds.size()) - 1;
  if (speed < 0.0f) {
    eligible = 0;
  } else {
    // Finds the lowest gear whose target speed exceeds the road speed. With targets of 46.9, 81.6
    // and 122.9 km/h, 70 km/h gives index 1, so a downshift can skip gears.
    for (std::size_t i = 0; i < speeds.size(); ++i)
      if (speeds[i] > speed) {
        eligible = static_cast<int>(i);
        break;
      }
  }

  // The min keeps a faster road speed from turning this into an upshift.
  if (car->engineRPM <= shiftDownRPM) return std::min(eligible, currentGear);

  // At walking pace an automatic clutch lets the gearbox drop to the gear the
  // wheels can still turn the engine in.
  platform::Ref<VEXA_Clutch> clutch = car->Clutch();
  if (!clutch || !clutch->automaticClutch || clutch->overrideClutch || car->absoluteSpeed() > 10.0f)
    return currentGear;
  if (eligible < currentGear) {
    const float wheelRPM = car->GetAverageDrivenWheelEngineRPM(RatioAt(eligible));
    platform::Ref<VEXA_Engine> engine = car->Engine();
    // Refuses a gear in which the wheels would drive the engine to its upshift point or its
    // maximum.
    if (wheelRPM < shiftUpRPM && (!engine || wheelRPM < engine->maxEngineRPM)) return eligible;
  }
  return currentGear;
}

}  // namespace QuorvaneGames
