/*
 * Turns throttle, clutch, gear and wheel speed into engine RPM and torque, one physics step at a
 * time. FixedUpdate samples the drivetrain once, then runs fuel, RPM, turbo, temperature, torque,
 * engine braking and output in that order, because the later stages read what the earlier ones
 * wrote. RPM is kept twice: wantedEngineRPMRaw takes the pushes of fuel, friction, limiters and
 * wheels, and engineRPM follows it smoothly. Starting runs as a coroutine whose handle is shared
 * by start, stop and reload. Outside the physics step, the code also converts between top speed
 * and the differentials' final drive.
 */
#include "vexa/core/drivetrain/VEXA_Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_DriveSample.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

constexpr float kTwoPi = 2.0f * 3.14159265358979f;
// Below this magnitude a ratio or a wheel speed counts as zero.
constexpr float kAlmostZero = std::numeric_limits<float>::denorm_min() * 8.0f;


// Cubic ease from 0 to 1 with a flat slope at both ends, so whatever it blends starts and stops
// without a kink. An input of 0.25 gives 0.0625 * 2.5 = 0.156.
float SmoothStep01(float t) {
  t = platform::Mathf::Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}

// Share of the cut cadence's period that has passed: a cut runs while it is
// below 0.3. A frequency at or below zero counts as a very slow cadence.
bool InCutWindow(float timer, float frequency) {
  // At a frequency of 10 the period is 0.1 s and the cut covers its first 0.03 s. The floor of
  // 0.01 keeps the division finite and caps the period at 100 s.
  const float period = 1.0f / std::max(frequency, 0.01f);
  return std::fmod(timer, period) < 0.3f * period;
}

// Mean radius of the axle's wheels (m), live or not: the engine wakes before
// its wheels join the solver, and the top speed is a matter of their size.
float AuthoredWheelRadius(const VEXA_Axle& axle) {
  float sum = 0.0f;
  int count = 0;
  for (const auto* side : {&axle.leftWheelCollider, &axle.rightWheelCollider})
    if (const VEXA_WheelCollider* wheel = side->get()) {
      sum += wheel->Radius();
      ++count;
    }
  // Only references that resolve are counted, so an axle with one wheel returns that wheel's
  // radius. An axle with none returns 0 rather than dividing by zero.
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and stop

void VEXA_Engine::StartEngine() {
  // A second call during the delay or while running does nothing, so at most one start routine is
  // pending and its handle is never overwritten.
  if (engineRunning || engineStarting || !CanStartEngine()) return;
  const platform::CoroutineHandle handle = StartCoroutine(StartEngineDelayed());
  // The routine clears the handle itself when it ends within its first step.
  if (engineStarting) *startEngineRoutine = handle;
}

// Holds the starting state for one second, then decides again whether the engine may run, since a
// fire can reach full intensity during the wait. A refused start leaves both flags false.
platform::Coroutine VEXA_Engine::StartEngineDelayed() {
  engineRunning = false;
  engineStarting = true;
  co_await platform::WaitForSeconds(1.0f);
  engineStarting = false;
  engineRunning = CanStartEngine();
  *startEngineRoutine = {};
}

void VEXA_Engine::StopEngine() {
  // The pending routine has to end here; otherwise it would wake after the delay and set
  // engineRunning again. RPM is not touched: EngineRPM lets it run down over the next steps.
  if (*startEngineRoutine) StopCoroutine(*startEngineRoutine);
  *startEngineRoutine = {};
  engineRunning = false;
  engineStarting = false;
}

bool VEXA_Engine::CanStartEngine() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return true;
  const VEXA_DamageMechanics* mechanics = car->DamageMechanics().get();
  if (mechanics == nullptr || !mechanics->isActiveAndEnabled()) return true;
  // Only a fire at full intensity blocks the start. A missing vehicle, or damage mechanics that
  // are missing or disabled, allow it.
  return !(mechanics->fireDamage && mechanics->IsOnFire() && mechanics->FireIntensity01() >= 1.0f);
}

// ---------------------------------------------------------------------------
// Small operations

void VEXA_Engine::OverrideRPM(float targetRPM) {
  // Both RPM values are pinned together, so once the override ends the smoothing carries on from
  // the same speed instead of chasing an old target. While the flag is set, FixedUpdate skips
  // EngineRPM.
  engineRPM = targetRPM;
  wantedEngineRPMRaw = targetRPM;
  overrideEngineRPM = true;
}

// The lowest cap requested wins, whatever the order of calls. FixedUpdate takes the cap and resets
// it to 1, so a lasting limit has to be requested again for each step.
void VEXA_Engine::LimitFuel(float maxFuel) { fuelLimit = std::min(fuelLimit, platform::Mathf::Clamp01(maxFuel)); }

// Position of an RPM between minimum (0) and maximum (1), clamped outside that range. With limits
// of 1000 and 7000, 4000 gives 0.5; equal limits give 0.
float VEXA_Engine::NormalizedRPM(float rpm) const {
  const float span = maxEngineRPM - minEngineRPM;
  if (span == 0.0f) return 0.0f;
  return platform::Mathf::Clamp01((rpm - minEngineRPM) / span);
}

float VEXA_Engine::GetEffectiveClutchInput() {
  VEXA_CarController* car = CarController();
  return car != nullptr ? EffectiveClutchInput(car, car->Clutch().get()) : 0.0f;
}

// 0 means fully engaged and 1 fully pressed. A missing vehicle or clutch counts as engaged, and
// forceToPressClutch wins over the pedal value and the automatic presses.
float VEXA_Engine::EffectiveClutchInput(const VEXA_CarController* car, const VEXA_Clutch* clutch) const {
  if (car == nullptr || clutch == nullptr) return 0.0f;
  if (clutch->forceToPressClutch) return 1.0f;
  float value = clutch->clutchInput;
  const bool shifting = clutch->pressClutchWhileShiftingGears && car->shiftingNow;
  const bool handbraking = clutch->pressClutchWhileHandbraking &&
                           (car->handbrakeInput_P >= 0.75f || car->handbrakeInput_V >= 0.75f);
  if (shifting || handbraking) value = 1.0f;
  return platform::Mathf::Clamp01(value);
}

float VEXA_Engine::GetDrivetrainDisengagement() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return 0.0f;
  return DrivetrainDisengagement(car, car->Clutch().get(), car->Gearbox().get());
}

// The more open of clutch and gear decides: a clutch at 0.5 with gearInput at 0.2 gives max(0.5,
// 0.8) = 0.8. Without a gearbox only the clutch counts.
float VEXA_Engine::DrivetrainDisengagement(const VEXA_CarController* car, const VEXA_Clutch* clutch,
                                           const VEXA_Gearbox* gearbox) const {
  float value = EffectiveClutchInput(car, clutch);
  if (car != nullptr && gearbox != nullptr) value = std::max(value, 1.0f - platform::Mathf::Clamp01(gearbox->gearInput));
  return platform::Mathf::Clamp01(value);
}

// True when the wheels would turn the engine no faster than its minimum while the driver asks for
// power. WheelFeedback then lets the engine rev above the wheels instead of tying it to them.
bool VEXA_Engine::IsLaunching(float equivalentEngineRPM) {
  VEXA_CarController* car = CarController();
  const float throttle = car != nullptr ? car->throttleInput_P : 0.0f;
  return equivalentEngineRPM <= minEngineRPM && throttle > 0.1f;
}

float VEXA_Engine::GetLaunchRPM() {
  VEXA_CarController* car = CarController();
  return LaunchRPM(car, car != nullptr ? car->Clutch().get() : nullptr);
}

// RPM held while pulling away, rising with throttle from the base to the torque peak. With a
// minimum of 800, no clutch and a peak of 5000, half throttle gives 1600 + 3400 * 0.5 = 3300. A
// peak below the base is raised to the base, so more throttle never lowers the result.
float VEXA_Engine::LaunchRPM(const VEXA_CarController* car, const VEXA_Clutch* clutch) const {
  const float base = std::max(minEngineRPM, clutch != nullptr ? clutch->engageRPM : 2.0f * minEngineRPM);
  const float throttle = car != nullptr ? car->throttleInput_P : 0.0f;
  float result = base + (std::max(base, peakRPM) - base) * platform::Mathf::Clamp01(throttle);
  if (launchControlActive) result = std::max(result, launchControlRPM);
  return result;
}

// A fuelled, running engine shakes at 0.15 at least and reaches 1 at full throttle, fuel and load.
// A fuel cut returns 0, so the vibration pulses along with the limiters.
float VEXA_Engine::EngineVibrationIntensity() {
  if (!isActiveAndEnabled() || !engineRunning || engineRPM <= 0.0f || fuelInput <= 0.0f) return 0.0f;
  VEXA_CarController* car = CarController();
  if (car == nullptr) return 0.0f;
  const float product = std::min(platform::Mathf::Clamp01(car->throttleInput_P), platform::Mathf::Clamp01(fuelInput)) * platform::Mathf::Clamp01(engineLoad);
  if (product < 0.0f) return 0.15f;
  return 0.15f + 0.85f * product;
}

float VEXA_Engine::EngineVibration() {
  // The phase is advanced only in Update, so reading this several times within a frame does not
  // speed the vibration up.
  return EngineVibrationIntensity() * std::sin(kTwoPi * engineVibrationPhase);
}

// ---------------------------------------------------------------------------
// Torque curve and final drive

void VEXA_Engine::CheckAndCreateNMCurve() {
  if (!autoCreateNMCurve) return;
  const float min = minEngineRPM;
  const float peak = peakRPM;
  const float max = maxEngineRPM;
  // Values are shares of maximumTorqueAsNM, and the middle keys sit at fixed fractions of the two
  // RPM spans. With 1000, 5000 and 7000 the keys fall at 1000, 3200, 5000, 5900 and 7000. The keys
  // rise in RPM only if minimum, peak and maximum do.
  NMCurve.SetKeys({{min, 0.38f},
                   {min + 0.55f * (peak - min), 0.82f},
                   {peak, 1.0f},
                   {peak + 0.45f * (max - peak), 0.82f},
                   {max, 0.5f}});
  for (int i = 0; i < NMCurve.length(); ++i) NMCurve.SmoothTangents(i, 0.0f);
}

// Fills the shared differentials_ list and the mean wheel circumference in metres, and returns the
// top gear's ratio. A return of 0 can mean an empty list, so callers check the ratio before they
// use either.
float VEXA_Engine::TopGearAndDifferentials(float& meanCircumference) {
  meanCircumference = 0.0f;
  std::vector<VEXA_Differential*>& list = *differentials_;
  list.clear();
  VEXA_CarController* car = CarController();
  if (car == nullptr) return 0.0f;
  const VEXA_Gearbox* gearbox = car->GetComponentInChildren<VEXA_Gearbox>(true);
  if (gearbox == nullptr || gearbox->gearRatios.empty()) return 0.0f;
  car->GetComponentsInChildren<VEXA_Differential>(list, true);
  // Dropping entries without an axle is what allows the loop below to dereference connectedAxle.
  // The test is on the object being active, so a disabled differential on an active object stays
  // in.
  std::erase_if(list, [](const VEXA_Differential* d) {
    return !d->gameObject().activeInHierarchy() || !d->connectedAxle;
  });
  if (list.empty()) return 0.0f;
  for (const VEXA_Differential* differential : list)
    meanCircumference += kTwoPi * AuthoredWheelRadius(*differential->connectedAxle);
  meanCircumference /= static_cast<float>(list.size());
  return gearbox->LastForwardGearRatio();
}

void VEXA_Engine::UpdateMaximumSpeed() {
  float circumference = 0.0f;
  const float lastRatio = TopGearAndDifferentials(circumference);
  // Without a wheel radius the derivation would write a final drive of 0 and
  // cut every wheel off the engine.
  if (maximumSpeed <= 0.0f || lastRatio <= 0.0f || circumference <= 0.0f) return;

  // Metres per turn times wheel turns per minute times 60 / 1000 is km/h. With 2 m, 7000 RPM and a
  // top ratio of 0.8, a final drive of 1 would give 1050 km/h; for a maximumSpeed of 250 the final
  // drive becomes 4.2.
  const float finalDrive = circumference * (maxEngineRPM / lastRatio) * 60.0f / 1000.0f / maximumSpeed;
  for (VEXA_Differential* differential : *differentials_) {
    // The comparison runs before the ratio is overwritten, because the message shows the old and
    // the new value. The flag is set only when a message is really written, so enabling verboseLog
    // later still gets one.
    if (!_maxSpeedLoggedOnce && std::fabs(differential->finalDriveRatio - finalDrive) > 0.01f &&
        platform::Application::isPlaying()) {
      const VEXA_Settings* stored = VEXA_Settings::Instance();
      if (stored != nullptr && stored->verboseLog) {
        _maxSpeedLoggedOnce = true;
        platform::Debug::Log("[VEXA] autoCalculateDifferentialRatio on '" + CarController()->gameObject().name() +
                                 "': finalDriveRatio " + platform::Format(differential->finalDriveRatio, "0.00") +
                                 "→" + platform::Format(finalDrive, "0.00") +
                                 " (maximumSpeed=" + platform::FormatFloat(maximumSpeed) +
                                 "). Disable the flag on VEXA_Engine to author finalDriveRatio manually.",
                             this);
      }
    }
    differential->finalDriveRatio = finalDrive;
  }
}

// The inverse of UpdateMaximumSpeed: derives the top speed from the final drives already set,
// using their mean when there are several. With 2 m, 7000 RPM, a ratio of 0.8 and a final drive of
// 4.2 it yields 250 km/h.
void VEXA_Engine::RetrieveMaximumSpeed() {
  float circumference = 0.0f;
  const float lastRatio = TopGearAndDifferentials(circumference);
  if (lastRatio <= 0.0f) return;
  float finalDrive = 0.0f;
  for (const VEXA_Differential* differential : *differentials_) finalDrive += differential->finalDriveRatio;
  // The list holds at least one entry here, since a positive ratio is returned only after the
  // empty-list check.
  finalDrive /= static_cast<float>(differentials_->size());
  if (finalDrive <= 0.0f) return;
  maximumSpeed = circumference * (maxEngineRPM / lastRatio / finalDrive) * 60.0f / 1000.0f;
  // Keeping the old value in step stops Update from taking this result for an edit and rewriting
  // every final drive from it.
  maximumSpeed_Old = maximumSpeed;
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_Engine::Awake() {
  VEXA_Component::Awake();
  maximumSpeed_Old = maximumSpeed;
  if (autoCalculateDifferentialRatio) UpdateMaximumSpeed();
}

void VEXA_Engine::Start() {
  VEXA_Component::Start();
  // EngineRPM writes engineAccelerationRate anew from this base in each step. Scaling the rate
  // itself would compound the factor from step to step.
  if (enableDynamicAcceleration) baseEngineAccelerationRate = engineAccelerationRate;
  if (autoCreateNMCurve) CheckAndCreateNMCurve();
}

void VEXA_Engine::Reload() {
  // A start delay left running would later mark the engine running without
  // it having been starting; the reload ends it with the starting state.
  if (*startEngineRoutine) StopCoroutine(*startEngineRoutine);
  *startEngineRoutine = {};
  engineStarting = false;
  // A running engine stays running through a reload and resumes at minimum RPM. The raw RPM and
  // the smoothing velocity are reset with it, so the next SmoothDamp starts at rest on its target.
  engineRPM = engineRunning ? minEngineRPM : 0.0f;
  wantedEngineRPMRaw = engineRPM;
  engineVelocity = 0.0f;
  multiplier = 1.0f;
  damageTorqueMultiplier = 1.0f;
  fuelInput = 0.0f;
  idleInput = 0.0f;
  producedTorqueAsNM = 0.0f;
  cutFuel = false;
  revLimiterTimer = 0.0f;
  launchControlActive = false;
  launchControlTimer = 0.0f;
  if (turboCharged) {
    turboChargePsi = 0.0f;
    turboChargePsi_Old = 0.0f;
    turboBlowOut = false;
  }
  if (simulateEngineTemperature) engineTemperature = ambientTemperature + 20.0f;
  engineLoad = 0.0f;
  engineVibrationPhase = 0.0f;
  knockFactor = 0.0f;
  sensitiveEngineInertia = engineInertia;
}

void VEXA_Engine::Update() {
  // The final drive is derived again only when maximumSpeed changes. The old value is refreshed
  // even with the flag off, so an edit made meanwhile is not picked up when the flag is turned on
  // later.
  if (autoCalculateDifferentialRatio && maximumSpeed != maximumSpeed_Old) UpdateMaximumSpeed();
  maximumSpeed_Old = maximumSpeed;
  if (!engineRunning || engineRPM <= 0.0f) {
    engineVibrationPhase = 0.0f;
    return;
  }
  // Vibration runs from 8 cycles per second at minimum RPM to 18 at maximum.
  const float frequency = 8.0f + 10.0f * NormalizedRPM(engineRPM);
  const float phase = engineVibrationPhase + frequency * platform::Time::deltaTime();
  // Only the fraction is kept: a phase of 1.31 becomes 0.31. The sine is unchanged by whole turns,
  // and the float keeps its precision over a long session.
  engineVibrationPhase = phase - std::floor(phase);
}

// ---------------------------------------------------------------------------
// Per physics step

void VEXA_Engine::FixedUpdate() {
  static const VEXA_DriveSample kNoVehicle;
  VEXA_CarController* car = CarController();
  const StepInputs in{car, car != nullptr ? car->SampleDrivetrain() : kNoVehicle};
  // The cap is taken and cleared before any stage runs, so it lasts for one step, and a limit set
  // during the stages below counts for the next step.
  const float fuelCap = fuelLimit;
  fuelLimit = 1.0f;
  FuelInputs(fuelCap, in);
  // A pinned RPM skips only this stage; turbo, temperature, torque and braking go on working from
  // the pinned value.
  if (!overrideEngineRPM) EngineRPM(in);
  Turbo();
  Temperature();
  Torque(in);
  EngineBrake(in);
  Output();
}

// Combines throttle and idle fuel, applies the cuts, then the cap. Under a plain RPM override the
// previous fuelInput is kept; with replayOverrideKeepsInputs it is computed again, but the cut
// comes from replayCutFuel instead of the limiters.
void VEXA_Engine::FuelInputs(float fuelCap, const StepInputs& in) {
  if (!overrideEngineRPM || replayOverrideKeepsInputs) {
    const float hi = 1.1f * minEngineRPM;
    const float lo = 0.9f * minEngineRPM;
    if (engineRPM <= hi) {
      // Idle fuel fades out across a band of 10 percent around minimum RPM. For a minimum of 1000
      // it is 1 at 900, 0.5 at 1000 and 0 from 1100 up, which holds a running engine near idle
      // without throttle.
      const float d = hi == lo ? 0.0f : platform::Mathf::Clamp01((engineRPM - lo) / (hi - lo));
      idleInput = 1.0f - d;
    } else {
      idleInput = 0.0f;
    }
    const float throttle = in.car != nullptr ? in.car->throttleInput_P : 0.0f;
    fuelInput = platform::Mathf::Clamp01(throttle + idleInput);
    if (replayOverrideKeepsInputs) {
      cutFuel = replayCutFuel;
      if (cutFuel) fuelInput = 0.0f;
    } else {
      RevLimiter(in);
      LaunchControl(in);
    }
    // The cap comes after the limiters and can only lower the fuel, so it never undoes a cut.
    fuelInput = std::min(fuelInput, fuelCap);
  }
  // A stopped engine takes no fuel, also while its RPM is pinned.
  if (!engineRunning) {
    fuelInput = 0.0f;
    idleInput = 0.0f;
  }
}

// Cuts fuel near the redline in one of two ways: steadily when the wheels force the RPM, in pulses
// when the engine revs itself there. Each exit that is not pulsing clears the timer, so the next
// pulse train starts at the beginning of a period, with a cut.
void VEXA_Engine::RevLimiter(const StepInputs& in) {
  if (!engineRevLimiter) {
    cutFuel = false;
    revLimiterTimer = 0.0f;
    return;
  }
  const float dt = platform::Time::fixedDeltaTime();
  const VEXA_Gearbox* gearbox = in.drive.gearbox;
  if (gearbox != nullptr && gearbox->gearInput > 0.0f) {
    const float ratio = gearbox->CurrentGearRatio();
    if (ratio != 0.0f && in.drive.DrivenWheelEngineRPM(std::fabs(ratio)) >= maxEngineRPM) {
      // The wheels drive the engine past the redline: cut without pulsing.
      fuelInput = 0.0f;
      cutFuel = true;
      revLimiterTimer = 0.0f;
      return;
    }
  }
  if (engineRPM >= maxEngineRPM - 100.0f) {
    revLimiterTimer += dt;
    if (InCutWindow(revLimiterTimer, revLimiterCutFrequency)) {
      // Fuel alone would let the raw RPM hang at the limit, so a cut under power also pulls it
      // down by 20000 RPM per second, or 400 in a step of 0.02 s. This has to be tested before
      // fuelInput is zeroed on the next line.
      if (fuelInput >= 0.5f) wantedEngineRPMRaw -= 20000.0f * dt;
      fuelInput = 0.0f;
      cutFuel = true;
    } else {
      cutFuel = false;
    }
    return;
  }
  cutFuel = false;
  revLimiterTimer = 0.0f;
}

void VEXA_Engine::LaunchControl(const StepInputs& in) {
  if (!launchControlEnabled || !engineRunning) {
    launchControlTimer = 0.0f;
    launchControlActive = false;
    return;
  }
  const VEXA_CarController* car = in.car;
  const float throttle = car != nullptr ? car->throttleInput_P : 0.0f;
  const float speed = car != nullptr ? car->absoluteSpeed() : 0.0f;
  const int direction = car != nullptr ? car->direction : 1;
  // Active means the conditions are met, even while RPM is still below the target; LaunchRPM uses
  // the flag to raise its result. Fuel is pulsed only once engineRPM reaches launchControlRPM.
  launchControlActive = throttle >= launchControlMinThrottle && speed <= launchControlMaxSpeed && direction != -1;
  if (!launchControlActive || engineRPM < launchControlRPM) {
    launchControlTimer = 0.0f;
    return;
  }
  const float dt = platform::Time::fixedDeltaTime();
  launchControlTimer += dt;
  if (InCutWindow(launchControlTimer, revLimiterCutFrequency)) {
    cutFuel = true;
    fuelInput = 0.0f;
    // The pull-down applies only above the target, so the cut trims overshoot and does not keep
    // dragging the raw RPM lower.
    if (wantedEngineRPMRaw > launchControlRPM) wantedEngineRPMRaw -= 20000.0f * dt;
  } else {
    cutFuel = false;
  }
}

void VEXA_Engine::EngineRPM(const StepInputs& in) {
  const float dt = platform::Time::fixedDeltaTime();
  const VEXA_CarController* car = in.car;
  const float throttle = car != nullptr ? car->throttleInput_P : 0.0f;
  const float n = NormalizedRPM(engineRPM);

  // engineLoad still holds the previous step's value here, as it is renewed further down. High RPM
  // and load make the engine up to 25 percent lighter, which shortens the smoothing time below.
  const float inertiaBlend = 0.7f * n + 0.3f * platform::Mathf::Clamp01(engineLoad);
  sensitiveEngineInertia = engineInertia * (1.0f - 0.25f * platform::Mathf::Clamp01(inertiaBlend));

  const float disengagement = DrivetrainDisengagement(car, in.drive.clutch, in.drive.gearbox);
  const bool hasClutch = car != nullptr && in.drive.clutch != nullptr;
  // An engaged drivetrain adds load even without throttle: a disengagement of 0.2 adds 0.8 * 0.3 =
  // 0.24. From 0.5 on nothing is added.
  const float coupledLoad = hasClutch && disengagement < 0.5f ? (1.0f - disengagement) * 0.3f : 0.0f;
  engineLoad = platform::Mathf::Clamp01(throttle + coupledLoad);
  if (enableDynamicAcceleration) engineAccelerationRate = baseEngineAccelerationRate * (1.2f - 0.5f * engineLoad);

  if (!enableKnockDetection) {
    knockFactor = 0.0f;
  } else {
    const float max = maxEngineRPM;
    const float span = 0.6f * max - 0.3f * max;
    // Knock needs load at low RPM: its weight is full up to 30 percent of maximum RPM and gone at
    // 60 percent. With a maximum of 7000, full load at 3150 gives 0.5 * 0.8 = 0.4.
    const float lowRpm = span == 0.0f ? 0.0f : platform::Mathf::Clamp01((engineRPM - 0.3f * max) / span);
    float knock = platform::Mathf::Clamp01((1.0f - lowRpm) * engineLoad * 0.8f);
    if (simulateEngineTemperature && engineTemperature > optimalTemperature + 10.0f)
      knock = platform::Mathf::Clamp01(knock + (engineTemperature - optimalTemperature - 10.0f) / 40.0f);
    knockFactor = knock;
  }

  float temperatureFactor = 1.0f;
  if (simulateEngineTemperature) {
    const float warm = optimalTemperature + 20.0f;
    if (engineTemperature < optimalTemperature) {
      const float span = optimalTemperature - ambientTemperature;
      // A cold engine has up to 1.5 times the friction, easing to 1 at the optimal temperature.
      // Equal ambient and optimal values would divide by zero, hence the separate case.
      temperatureFactor =
          span == 0.0f ? 1.5f : 1.5f - 0.5f * platform::Mathf::Clamp01((engineTemperature - ambientTemperature) / span);
    } else if (engineTemperature > warm) {
      const float span = 150.0f - warm;
      temperatureFactor = span == 0.0f ? 1.0f : 1.0f + 0.3f * platform::Mathf::Clamp01((engineTemperature - warm) / span);
    }
  }
  const float friction = (engineFriction + 0.3f * n) * temperatureFactor;

  float& raw = wantedEngineRPMRaw;
  if (engineRunning) {
    // Measures how freely the engine spins: 0 up to a disengagement of 0.85, 1 from 0.95. At 1,
    // fuel raises the RPM 8.5 times as fast and friction lowers it 7.2 times as fast as when
    // coupled.
    const float open = SmoothStep01((disengagement - 0.85f) / 0.1f);
    raw += dt * fuelInput * (1.0f + 7.5f * open) * engineAccelerationRate * 1000.0f;
    raw -= dt * friction * (1.0f + 6.2f * open) * engineDecelerationRate * 1000.0f;
    if (fuelInput <= 0.1f) raw -= dt * 200.0f * open * n;
    // The wheels act after fuel and friction, so their pull corrects the result of both within the
    // same step.
    WheelFeedback(in);
  } else {
    raw -= 5000.0f * dt;
  }
  // The headroom of 100 RPM lets the raw value pass the redline a little; wheels that impose more
  // than that cannot drag the engine further.
  raw = std::clamp(raw, 0.0f, maxEngineRPM + 100.0f);

  // engineVelocity carries the smoothing speed from step to step, so other code must not reset it
  // in between without also settling the RPM.
  engineRPM = platform::Mathf::SmoothDamp(engineRPM, raw, engineVelocity, 0.35f * sensitiveEngineInertia,
                                          std::numeric_limits<float>::infinity(), dt);
}

// Pulls the raw RPM toward the speed the driven wheels impose through gear and final drive. It
// does nothing with the clutch almost fully pressed, without an engaged gear or at a zero ratio.
void VEXA_Engine::WheelFeedback(const StepInputs& in) {
  const VEXA_CarController* car = in.car;
  const float effectiveClutch = EffectiveClutchInput(car, in.drive.clutch);
  if (effectiveClutch >= 0.95f) return;
  if (car == nullptr) return;
  const VEXA_Gearbox* gearbox = in.drive.gearbox;
  if (gearbox == nullptr || gearbox->gearInput <= 0.0f) return;
  const float ratio = gearbox->CurrentGearRatio();
  if (ratio == 0.0f) return;

  const float imposed = in.drive.DrivenWheelEngineRPM(std::fabs(ratio));
  const float slip = in.drive.PoweredWheelSlip();
  const float spin = slip * car->throttleInput_V;
  // Squaring makes the sign of the slip irrelevant: a slip of 0.5 at full throttle gives 0.5, and
  // about 0.71 already gives 1.
  const float wheelspin = platform::Mathf::Clamp01(2.0f * spin * spin);
  const float lockup = car->brakeInput_V > 0.0f && slip < 0.0f ? platform::Mathf::Clamp01(-slip * car->brakeInput_V) : 0.0f;
  const float loose = platform::Mathf::Clamp01(std::max(wheelspin, lockup));
  // Wheels that spin or lock say little about road speed, so the coupling factor falls from 2.7
  // with full grip to 1 when fully loose.
  const float k = (2.7f - 1.7f * loose) * (1.0f - effectiveClutch) * engineCouplingToWheelsRate;
  // Limiting the share to 1 means a step can reach the target but never overshoot it, however high
  // the coupling rate or long the step.
  const float alpha = platform::Mathf::Clamp01(k * platform::Time::fixedDeltaTime());

  float& raw = wantedEngineRPMRaw;
  if (IsLaunching(imposed)) {
    const float launch = LaunchRPM(car, in.drive.clutch);
    // While launching, the RPM is only drawn down to the launch value; below it, fuel alone brings
    // the engine up.
    if (raw > launch) raw += (launch - raw) * alpha;
  } else {
    // The floor at minimum RPM keeps slow wheels from dragging a running engine below idle.
    raw += (std::max(imposed, minEngineRPM) - raw) * alpha;
  }
}

void VEXA_Engine::Turbo() {
  const float dt = platform::Time::fixedDeltaTime();
  if (!engineRunning || !turboCharged) {
    turboBlowOut = false;
    // The last fuel value is tracked even while the turbo is off, so switching it on does not
    // report a throttle lift from long ago.
    lastFuelInput = fuelInput;
    turboChargePsi = platform::Mathf::MoveTowards(turboChargePsi, 0.0f, 10.0f * dt);
    return;
  }
  const float lo = 1.5f * minEngineRPM;
  const float hi = 0.8f * maxEngineRPM;
  const float r = hi == lo ? 0.0f : platform::Mathf::Clamp01((engineRPM - lo) / (hi - lo));
  // The exponent makes boost build late: a quarter of the way through the spool range gives 0.125
  // of maximum pressure at full fuel.
  const float target = std::pow(r, 1.5f) * maxTurboChargePsi * fuelInput;
  turboChargePsi = platform::Mathf::MoveTowards(turboChargePsi, target, dt * (10.0f + 10.0f * platform::Mathf::Clamp01(fuelInput)));
  // True only in the step where fuel falls through the threshold with enough pressure left. It
  // watches fuelInput, not the pedal, so a limiter cut can trigger it too.
  turboBlowOut = lastFuelInput >= throttleLiftThreshold && fuelInput < throttleLiftThreshold &&
                 turboChargePsi > turboBlowOffMinPsi;
  lastFuelInput = fuelInput;
}

void VEXA_Engine::Temperature() {
  if (!simulateEngineTemperature) return;
  const float target = engineRunning ? ambientTemperature + 65.0f + 30.0f * engineLoad : ambientTemperature;
  const float rate = engineRunning ? 2.0f : 5.0f;
  engineTemperature =
      platform::Mathf::MoveTowards(engineTemperature, target, rate * platform::Time::fixedDeltaTime());
  // std::clamp requires its lower bound not to exceed the upper one, so an ambient temperature
  // above 150 raises the upper bound as well.
  engineTemperature = std::clamp(engineTemperature, ambientTemperature, std::max(ambientTemperature, 150.0f));
}

void VEXA_Engine::Torque(const StepInputs& in) {
  if (!engineRunning) {
    producedTorqueAsNM = 0.0f;
    multiplier = 1.0f;
    return;
  }

  float heat = 1.0f;
  if (simulateEngineTemperature) {
    const float hot = optimalTemperature + 15.0f;
    if (engineTemperature < optimalTemperature) {
      const float span = optimalTemperature - ambientTemperature;
      heat = span == 0.0f ? 0.85f : 0.85f + 0.15f * platform::Mathf::Clamp01((engineTemperature - ambientTemperature) / span);
    } else if (engineTemperature > hot) {
      const float span = 150.0f - hot;
      heat = span == 0.0f ? 1.0f : 1.0f - 0.3f * platform::Mathf::Clamp01((engineTemperature - hot) / span);
    }
  }
  const float vvt =
      enableVVT && engineRPM >= vvtOptimalRange.x && engineRPM <= vvtOptimalRange.y ? vvtTorqueMultiplier : 1.0f;
  // Scales with the share of maximum pressure: half pressure with a coefficient of 1.5 gives 1.25.
  const float boost = turboCharged && turboChargePsi > 0.0f && maxTurboChargePsi > 0.0f
                          ? 1.0f + turboChargePsi / maxTurboChargePsi * (turboChargerCoEfficient - 1.0f)
                          : 1.0f;

  float feedback = 1.0f;
  const VEXA_CarController* car = in.car;
  const VEXA_Gearbox* gearbox = in.drive.gearbox;
  if (car != nullptr && gearbox != nullptr && !in.drive.poweredAxles.empty() && in.drive.anyDifferential &&
      gearbox->gearInput > 0.0f) {
    const float ratio = gearbox->CurrentGearRatio();
    const float wheelRPM = in.drive.DrivenWheelRPMSigned();
    if (std::fabs(ratio) > kAlmostZero && std::fabs(wheelRPM) > kAlmostZero) {
      // In reverse the sign is flipped, so a negative value means rolling against the chosen
      // direction. Torque then fades with wheel speed: half is left at 250 RPM and none from 500.
      const float signedRPM = car->direction == -1 ? -wheelRPM : wheelRPM;
      if (signedRPM < -50.0f) feedback = 1.0f - std::min(std::fabs(wheelRPM) / 500.0f, 1.0f);
      const float imposed = in.drive.DrivenWheelEngineRPM(std::fabs(ratio));
      // An engine well ahead of its wheels loses up to half its torque: at 4000 RPM against an
      // imposed 3000 the factor is 0.75.
      if (imposed > 100.0f && engineRPM > 1.2f * imposed)
        feedback *= 1.0f - 0.5f * platform::Mathf::Clamp01((engineRPM - imposed) / 2000.0f);
      feedback = platform::Mathf::Clamp01(feedback);
    }
  }

  const float torque = NMCurve.Evaluate(engineRPM) * maximumTorqueAsNM * fuelInput * heat * vvt *
                       (1.0f - 0.3f * knockFactor) * boost * feedback * multiplier *
                       platform::Mathf::Clamp01(damageTorqueMultiplier);
  // The absolute value keeps the lower bound below the upper one even for a negative
  // maximumTorqueAsNM. The bound caps what stacked turbo, valve timing and multiplier factors can
  // produce.
  const float bound = 1.8f * std::fabs(maximumTorqueAsNM);
  producedTorqueAsNM = std::clamp(torque, -bound, bound);
  // The multiplier counts for one step; whoever scales the torque has to set it again before the
  // next one.
  multiplier = 1.0f;
}

// Brakes the powered wheels directly through AddEngineBrakeTorque, so this torque is not part of
// producedTorqueAsNM. It needs an engaged gear, a mostly closed clutch, little throttle and enough
// RPM.
void VEXA_Engine::EngineBrake(const StepInputs& in) {
  if (!engineBraking || !engineRunning) return;
  VEXA_CarController* car = in.car;
  if (car == nullptr) return;
  const VEXA_Gearbox* gearbox = in.drive.gearbox;
  if (gearbox == nullptr || !in.drive.anyDifferential || in.drive.clutch == nullptr) return;
  const std::vector<VEXA_Axle*>& powered = in.drive.poweredAxles;
  if (powered.empty()) return;

  const float effectiveClutch = EffectiveClutchInput(car, in.drive.clutch);
  const float ratio = gearbox->CurrentGearRatio();
  if (effectiveClutch >= 0.9f || gearbox->gearInput <= 0.0f || ratio == 0.0f) return;

  const float throttle = car->throttleInput_P;
  float throttleFactor = 1.0f;
  if (engineBrakingThrottleCutoff > 0.0f) {
    // Braking fades as throttle nears the cutoff: a throttle of 0.05 with a cutoff of 0.2 leaves
    // 0.75. With a cutoff of 0 or less, any throttle ends it.
    throttleFactor = 1.0f - throttle / engineBrakingThrottleCutoff;
    if (throttleFactor <= 0.0f) return;
    throttleFactor = std::min(throttleFactor, 1.0f);
  } else if (throttle > 0.0f) {
    return;
  }

  const float start = engineBrakingMinRPMFactor * maxEngineRPM;
  if (!(maxEngineRPM > start)) return;
  float rpmFactor = (engineRPM - start) / (maxEngineRPM - start);
  if (rpmFactor <= 0.0f) return;
  rpmFactor = std::min(rpmFactor, 1.0f);

  float torque = (1.0f - effectiveClutch) * throttleFactor * rpmFactor * engineBrakingCoefficient * maximumTorqueAsNM;
  if (maxEngineRPM > 0.0f && overRevEngineBrakingMultiplier > 1.0f) {
    const float imposed = in.drive.DrivenWheelEngineRPM(std::fabs(ratio));
    // Grows from 0 at maximum RPM to 1 at 1.8 times that. With a maximum of 7000, wheels imposing
    // 9800 give 0.5, so a multiplier of 3 doubles the braking.
    const float overRev = platform::Mathf::Clamp01((imposed - maxEngineRPM) / (1.8f * maxEngineRPM - maxEngineRPM));
    torque *= 1.0f + (overRevEngineBrakingMultiplier - 1.0f) * overRev;
  }
  if (torque <= 0.0f) return;

  int count = 0;
  for (const VEXA_Axle* axle : powered) {
    for (const auto* side : {&axle->leftWheelCollider, &axle->rightWheelCollider}) {
      const VEXA_WheelCollider* wheel = side->get();
      if (wheel != nullptr && wheel->isActiveAndEnabled()) ++count;
    }
  }
  if (count == 0) return;

  // The gear ratio raises the torque before it is shared among the active wheels; the final drive
  // follows per axle. A torque of 50 at ratio 2 over two wheels is 50 each, or 200 with a final
  // drive of 4.
  const float perWheel = std::fabs(ratio) * torque / static_cast<float>(count);
  const std::vector<platform::Ref<VEXA_Differential>>& differentials = car->Differentials();
  for (const VEXA_Axle* axle : powered) {
    float finalDrive = 1.0f;
    for (const platform::Ref<VEXA_Differential>& differential : differentials)
      if (differential && differential->connectedAxle.get() == axle && differential->finalDriveRatio > 0.0f) {
        // The first differential found for the axle decides, so two on one axle do not multiply.
        // Without a match the factor stays 1.
        finalDrive = differential->finalDriveRatio;
        break;
      }
    for (const auto* side : {&axle->leftWheelCollider, &axle->rightWheelCollider})
      if (VEXA_WheelCollider* wheel = side->get()) wheel->AddEngineBrakeTorque(perWheel * finalDrive);
  }
}

void VEXA_Engine::Output() {
  // The torque is stored before the event fires, so listeners receive this step's value; a stopped
  // engine still sends 0 and clears what they held.
  output.NM = producedTorqueAsNM;
  outputEvent.Invoke(output);
}

}  // namespace QuorvaneGames
