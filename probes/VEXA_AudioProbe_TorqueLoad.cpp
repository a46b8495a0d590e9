// The audio probe's torque-load section: the player vehicle's engine sound is
// switched to the torque-ratio load axis and five scripted situations are
// sampled once per physics step: parked at idle, full throttle against the
// rev limiter with the handbrake on, a closed-throttle coast in gear, the same
// coast with engine braking off and with neutral forced as controls of the
// overrun value's coupling gate, and steady part throttle. The load source
// and blend, engine braking and forced neutral go back in the section's own
// clean-up step, however it ends.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kTorqueLoadSection = "RunTorqueLoad";
constexpr float kTorqueLoadCoastSpeed = 35.0f;  // km/h the coast starts from
constexpr float kTorqueLoadCoastRPM = 3800.0f;  // RPM the coast starts from
// Has to lead to a fuelInput strictly between 0.2 and 0.9, the band the part-throttle wait
// accepts.
constexpr float kTorqueLoadPartThrottle = 0.5f;

std::string TorqueLoadF(float value, const char* pattern) { return platform::Format(value, pattern); }

// Left unclamped, so callers that need 0..1 clamp it themselves. The floor of 0.001 keeps a
// maximum torque of 0 from dividing by zero: 0 / 0.001 reads 0.
float TorqueLoadRawRatio(const VEXA_Engine& engine) {
  return engine.producedTorqueAsNM / std::max(engine.maximumTorqueAsNM, 0.001f);
}

}  // namespace

// Multiplies a pedal fade, an RPM fade, the clutch release and the braking coefficient, and
// deliberately asks neither whether engine braking is on nor whether a gear is engaged. The
// control windows need exactly that: it shows how much overrun there would have been for the gate
// to suppress. A null engine gives 0.
float VEXA_AudioProbe::UngatedOverrun(VEXA_Engine* engine, float throttleInput_P) {
  if (engine == nullptr) return 0.0f;
  const float cutoff = engine->engineBrakingThrottleCutoff;
  // Fades from 1 with the pedal up to 0 at the cutoff; with a cutoff of 0.1 and a pedal of 0.05 it
  // is 0.5. A cutoff of 0 or less has no width to fade over, so it becomes a plain on/off test
  // instead of a division by zero.
  const float thrFade = cutoff > 0.0f ? platform::Mathf::Clamp01(1.0f - throttleInput_P / cutoff)
                                      : (throttleInput_P <= 0.0f ? 1.0f : 0.0f);
  // The fade starts at a fraction of the maximum RPM. With a maximum of 7000 and a factor of 0.3,
  // minR is 2100, and 4550 RPM gives 2450 / 4900 = 0.5. If minR is not below the maximum there is
  // no range, and the result is 0.
  const float minR = engine->engineBrakingMinRPMFactor * engine->maxEngineRPM;
  const float rpmFade = engine->maxEngineRPM > minR
                            ? platform::Mathf::Clamp01((engine->engineRPM - minR) / (engine->maxEngineRPM - minR))
                            : 0.0f;
  const float clutch = engine->GetEffectiveClutchInput();
  // A coefficient of 0.15 or more counts as full strength; 0.075 gives half.
  const float coef = platform::Mathf::Clamp01(engine->engineBrakingCoefficient / 0.15f);
  return thrFade * rpmFade * (1.0f - clutch) * coef;
}

// Takes the pedal from the current car. Without a car it reads as released, which leaves the pedal
// fade at its largest.
float VEXA_AudioProbe::UngatedOverrun(VEXA_Engine* engine) const {
  const VEXA_CarController* vehicle = car.get();
  return UngatedOverrun(engine, vehicle != nullptr ? vehicle->throttleInput_P : 0.0f);
}

// Runs one measuring window and leaves its results in the sample fields. The next window clears
// them all, so callers copy what they still need before starting another. The window ends at
// targetSteps physics steps or after realtimeCap seconds of real time, whichever comes first; a
// caller can tell a short window by sampleSteps.
platform::Coroutine VEXA_AudioProbe::SampleLoadWindow(VEXA_Audio* audio, int targetSteps, float realtimeCap) {
  sampleSteps = 0;
  sampleSeconds = 0.0f;
  sampleMaxLoad = 0.0f;
  // Starts at the largest float so that the first step replaces it; a window without steps is set
  // to 0 at the end.
  sampleMinLoad = std::numeric_limits<float>::max();
  sampleFallingEdges = 0;
  samplePedalFallingEdges = 0;
  sampleMaxOverrun = 0.0f;
  sampleMaxRPM = 0.0f;
  sampleMaxRawTorqueRatio = 0.0f;
  sampleMaxUngatedOverrun = 0.0f;
  sampleMaxGearInput = 0.0f;
  sampleLateMaxLoad = 0.0f;
  sampleMaxTorqueAxisDeviation = 0.0f;
  sampleTorqueAxisSamples = 0;
  // The steps are sampled by a routine of their own that waits for each
  // physics step; this one watches the count and the cap once per frame, so
  // the cap also ends a window in which no step comes (a time scale of 0).
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  const platform::CoroutineHandle sampler = StartCoroutine(SampleEachStep(audio, targetSteps));
  while (sampleSteps < targetSteps &&
         platform::Time::realtimeSinceStartupAsDouble() - start < static_cast<double>(realtimeCap)) {
    co_await platform::NextFrame{};
    if (onSectionStep) {
      onSectionStep(kTorqueLoadSection);
      if (!enabled()) co_await platform::NextFrame{};  // stopped from the hook: the run ends here
    }
  }
  // A window ended by the cap leaves the sampler waiting. Without this stop it would go on
  // counting into the fields of the following window.
  StopCoroutine(sampler);
  // Time is derived from the step count, not from the real clock: 100 steps of 0.02 s are 2 s.
  // Rates computed from it therefore do not depend on how fast the machine ran.
  sampleSeconds = platform::Time::fixedDeltaTime() * static_cast<float>(sampleSteps);
  if (sampleSteps == 0) sampleMinLoad = 0.0f;
}

// Does the per-step sampling for SampleLoadWindow, which resets the fields beforehand and watches
// the limits. Objects are held by reference and looked up again after each wait, since they may be
// gone by the time the coroutine resumes.
platform::Coroutine VEXA_AudioProbe::SampleEachStep(VEXA_Audio* audio, int targetSteps) {
  const platform::Ref<VEXA_Audio> audioRef(audio);
  VEXA_CarController* owner = car.get();
  const platform::Ref<VEXA_Engine> engineRef = owner != nullptr ? owner->Engine() : platform::Ref<VEXA_Engine>();
  bool wasHigh = false;
  bool pedalWasHigh = false;
  bool first = true;
  // Below any real physics time, so the first step is accepted.
  double lastPhysicsTime = -1.0;
  while (sampleSteps < targetSteps) {
    co_await platform::WaitForFixedUpdate{};
    const double physicsTime = platform::Time::fixedTimeAsDouble();
    if (physicsTime == lastPhysicsTime) continue;  // each physics step once
    lastPhysicsTime = physicsTime;
    VEXA_Audio* sampled = audioRef.get();
    const VEXA_CarController* vehicle = car.get();
    // Leaving here stops the count from rising, so the surrounding window then runs until its
    // real-time cap.
    if (sampled == nullptr || vehicle == nullptr) co_return;
    // Counted before the half-window test below, which relies on numbering from 1.
    ++sampleSteps;
    const float load = sampled->CurrentEngineLoad();
    const float pedal = vehicle->throttleInput_V;
    sampleMaxLoad = std::max(sampleMaxLoad, load);
    sampleMinLoad = std::min(sampleMinLoad, load);
    // Second half only, to leave out the transition at the start. With 75 target steps, step 37
    // gives 74 and is skipped, while step 38 gives 76 and is the first one taken.
    if (2 * sampleSteps > targetSteps) sampleLateMaxLoad = std::max(sampleLateMaxLoad, load);
    VEXA_Engine* engine = engineRef.get();
    // The load is expected to equal the plain torque ratio only while no idle enrichment is added
    // and fuel is not cut. Other steps are left out of the deviation and of its sample count.
    if (engine != nullptr && engine->idleInput <= 0.0f && !engine->cutFuel) {
      const float ratio = platform::Mathf::Clamp01(TorqueLoadRawRatio(*engine));
      // The ratio is clamped first because the raw value can leave 0..1, which would otherwise
      // show up as a deviation of the load.
      sampleMaxTorqueAxisDeviation = std::max(sampleMaxTorqueAxisDeviation, std::fabs(load - ratio));
      ++sampleTorqueAxisSamples;
    }
    sampleMaxOverrun = std::max(sampleMaxOverrun, sampled->EngineOverrun01());
    sampleMaxRPM = std::max(sampleMaxRPM, vehicle->engineRPM);
    sampleMaxGearInput = std::max(sampleMaxGearInput, vehicle->gearInput_V);
    if (engine != nullptr) {
      sampleMaxRawTorqueRatio = std::max(sampleMaxRawTorqueRatio, TorqueLoadRawRatio(*engine));
      sampleMaxUngatedOverrun = std::max(sampleMaxUngatedOverrun, UngatedOverrun(engine));
    }
    // The first step has no predecessor in this window, so it sets the state without counting an
    // edge.
    if (!first) {
      // A falling edge is one step above the threshold followed by one that is not. Load values of
      // 0.8, 0.0, 0.0, 0.7, 0.0 count as two edges, since staying low adds nothing.
      if (wasHigh && !(load > LoadLowThreshold)) ++sampleFallingEdges;
      if (pedalWasHigh && !(pedal > LoadLowThreshold)) ++samplePedalFallingEdges;
    }
    // Updated only after the edge tests, which need the previous step's state.
    wasHigh = load > LoadLowThreshold;
    pedalWasHigh = pedal > LoadLowThreshold;
    first = false;
  }
}

// Prepares and cleans up around TorqueLoadOnVehicle, which does the measuring. The configuration
// is saved before anything is changed and restored on both the normal and the exceptional way out.
platform::Coroutine VEXA_AudioProbe::RunTorqueLoad() {
  VEXA_CarController* vehicle = car.get();
  VEXA_Audio* audio = vehicle != nullptr ? vehicle->Audio().get() : nullptr;
  VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
  if (audio == nullptr || engine == nullptr) {
    // Recorded as a pass under a name of its own: a vehicle without these parts is not a failure,
    // but the report still shows that nothing was measured.
    Check("audio-load-torque-section-skipped", true,
          "Vehicle has no VEXA_Engine; the torque-ratio load axis has nothing to sample.");
    co_return;
  }
  // Saved only if no earlier change is still outstanding; saving again would take the probe's own
  // values for the originals.
  if (!loadConfigMutated) {
    loadAudioUnderTest = audio;
    savedLoadSource = audio->engineLoadSource;
    savedLoadBlend = audio->engineLoadBlend;
    loadConfigMutated = true;
  }
  // The section's clean-up step: the load configuration and the drivetrain
  // controls go back however the rest ends (a stopped run gives them back
  // through RestoreAll).
  try {
    co_await TorqueLoadOnVehicle(*audio, *engine);
  } catch (...) {
    // The same two calls stand here and after the block, because C++ has no finally; the exception
    // then travels on to the caller.
    RestoreLoadConfig();
    RestoreDrivetrainControls();
    throw;
  }
  RestoreLoadConfig();
  RestoreDrivetrainControls();
}

// Works through the situations in a fixed order, each starting from the state the last one left.
// The two coast controls in particular carry on the same coast without speeding up again, so
// moving or lengthening a window changes the speed and RPM the later ones see. References replace
// the parameters because the objects may vanish across a wait.
platform::Coroutine VEXA_AudioProbe::TorqueLoadOnVehicle(VEXA_Audio& target, VEXA_Engine& engineModule) {
  const platform::Ref<VEXA_Audio> audioRef(&target);
  const platform::Ref<VEXA_Engine> engineRef(&engineModule);
  target.engineLoadSource = VEXA_Audio::EngineLoadSource::TorqueRatio;
  target.engineLoadBlend = 1.0f;
  if (!engineModule.engineRunning)
    if (VEXA_CarController* vehicle = car.get()) vehicle->StartEngine();

  // What the detail texts read from the car and the engine now.
  const auto carValue = [this](float VEXA_CarController::*field) {
    const VEXA_CarController* vehicle = car.get();
    return vehicle != nullptr ? vehicle->*field : 0.0f;
  };
  const auto engineValue = [&engineRef](float VEXA_Engine::*field) {
    const VEXA_Engine* engine = engineRef.get();
    return engine != nullptr ? engine->*field : 0.0f;
  };
  const auto engineTorque = [&] {
    return TorqueLoadF(engineValue(&VEXA_Engine::producedTorqueAsNM), "F1") + "/" +
           TorqueLoadF(engineValue(&VEXA_Engine::maximumTorqueAsNM), "F1");
  };

  // ---- Idle ----
  OverrideCarInputs(0.0f, 0.0f, 1.0f);
  bool settled = false;
  // Idle counts as reached below a speed of 2 with RPM at most 20% above the idle speed, for
  // example 960 for an idle of 800. A timeout does not skip the window: it is sampled for the
  // report, and settled being false fails the check.
  co_await PollUntil(kTorqueLoadSection, 12.0f, [&] {
    const VEXA_Engine* engine = engineRef.get();
    return engine != nullptr && std::fabs(carValue(&VEXA_CarController::speed)) < 2.0f &&
           carValue(&VEXA_CarController::engineRPM) <= engine->minEngineRPM * 1.2f;
  }, settled);
  co_await SampleLoadWindow(audioRef.get(), 50, 5.0f);
  {
    const float raw = sampleMaxRawTorqueRatio;
    const float load = sampleMaxLoad;
    // With hardly any raw torque, half of it is too small a bar to tell anything, so the
    // comparison is dropped. Otherwise it can be stricter than the fixed threshold: a raw peak of
    // 0.06 allows a load of only 0.03.
    const bool armed = raw > 0.005f;
    const bool ok = load <= raw * 0.5f || !armed;
    Check("audio-load-torque-limiter-idle", load < LoadLowThreshold && settled && ok,
          "parked at idle on TorqueRatio: peak load over " + std::to_string(sampleSteps) + " fixed steps (" +
              TorqueLoadF(sampleSeconds, "F2") + " s) = " + TorqueLoadF(load, "F5") +
              " (must be < 0.05). settledToIdle=" + platform::FormatBool(settled) +
              " engineRPM=" + TorqueLoadF(carValue(&VEXA_CarController::engineRPM), "F0") + " (idle " +
              TorqueLoadF(engineValue(&VEXA_Engine::minEngineRPM), "F0") +
              ") speed=" + TorqueLoadF(carValue(&VEXA_CarController::speed), "F1") +
              " idleInput=" + TorqueLoadF(engineValue(&VEXA_Engine::idleInput), "F3") +
              " fuelInput=" + TorqueLoadF(engineValue(&VEXA_Engine::fuelInput), "F3") +
              " producedNm=" + engineTorque() +
              ". CONTROL: peak UNSTRIPPED torque ratio over the same window = " + TorqueLoadF(raw, "F5") +
              ", armed=" + platform::FormatBool(armed) + " -> load must be <= " + TorqueLoadF(raw * 0.5f, "F5") +
              ", ok=" + platform::FormatBool(ok) +
              ". This is what fails if idle enrichment is not stripped as (fuel - idle)/(1 - idle): no stripping "
              "leaves the full ratio, a bare (1 - idleInput) multiplier leaves most of it, and neither would be "
              "caught by the 0.05 bar alone.");
  }

  // ---- Limiter (control A) ----
  bool overrunControlMeasured = false;
  // These outlive the limiter block because the overrun check near the end uses them as its
  // control A. Without a rev limiter they stay at 0 and that control counts as met.
  float overrunControlPeak = 0.0f;
  float overrunControlUngated = 0.0f;
  if (engineRef.get() != nullptr && engineRef->engineRevLimiter) {
    OverrideCarInputs(1.0f, 0.0f, 1.0f);
    // The wait ends 100 RPM short of the maximum, since the cuts may keep the engine from resting
    // at the maximum itself: 6900 for a maximum of 7000.
    const float cutThreshold = engineRef->maxEngineRPM - 100.0f;
    bool reachedLimiter = false;
    co_await PollUntil(kTorqueLoadSection, 12.0f, [&] {
      return carValue(&VEXA_CarController::engineRPM) >= cutThreshold;
    }, reachedLimiter);
    co_await SampleLoadWindow(audioRef.get(), 100, 10.0f);
    const float cutFrequency = engineValue(&VEXA_Engine::revLimiterCutFrequency);
    // Edges per second of physics time: 12 edges in 100 steps of 0.02 s are 6 Hz. A window without
    // steps gives 0 instead of dividing by zero.
    const float rate = sampleSeconds > 0.0f ? static_cast<float>(sampleFallingEdges) / sampleSeconds : 0.0f;
    const float pedalRate = sampleSeconds > 0.0f ? static_cast<float>(samplePedalFallingEdges) / sampleSeconds : 0.0f;
    // A cut frequency of 10 asks for at least 5 Hz. At a frequency of 0 the bar is 0, no pedal
    // rate lies below it, and the check fails.
    const float bar = cutFrequency * 0.5f;
    Check("audio-load-torque-limiter", pedalRate < bar && rate >= bar && reachedLimiter,
          "WOT against the limiter on TorqueRatio: " + std::to_string(sampleFallingEdges) + " falling edges over " +
              std::to_string(sampleSteps) + " fixed steps (" + TorqueLoadF(sampleSeconds, "F2") +
              " s) = " + TorqueLoadF(rate, "F2") + " Hz, required >= " + TorqueLoadF(bar, "F2") +
              " (revLimiterCutFrequency " + TorqueLoadF(cutFrequency, "F1") +
              " x 0.5). reachedLimiter=" + platform::FormatBool(reachedLimiter) +
              " peakRPM=" + TorqueLoadF(sampleMaxRPM, "F0") + " cutThreshold=" + TorqueLoadF(cutThreshold, "F0") +
              " load range " + TorqueLoadF(sampleMinLoad, "F3") + ".." + TorqueLoadF(sampleMaxLoad, "F3") +
              ". CONTROL: the pedal-derived load (throttleInput_V) over the same window shows " +
              std::to_string(samplePedalFallingEdges) + " falling edges (" + TorqueLoadF(pedalRate, "F2") +
              " Hz), which must stay BELOW the same bar \u2014 the pedal is held at 1 throughout, so a load that "
              "still listened to it could not produce these edges. NOTE the sample rate is the fixed step (" +
              TorqueLoadF(1.0f / std::max(platform::Time::fixedDeltaTime(), 0.0001f), "F0") +
              " Hz) against a cut window of only " + TorqueLoadF(300.0f / cutFrequency, "F1") +
              " ms, so some cuts fall between samples and the observed rate is legitimately below "
              "revLimiterCutFrequency; the 0.5 factor in the bar is what absorbs that.");
    // The limiter window doubles as an overrun control; its peaks are copied here because the
    // coast window resets the fields.
    overrunControlMeasured = true;
    overrunControlPeak = sampleMaxOverrun;
    overrunControlUngated = sampleMaxUngatedOverrun;
  } else {
    Check("audio-load-torque-limiter-skipped", true,
          "engineRevLimiter is disabled on this vehicle, so there is no duty cycle to observe. The oscillation "
          "assertion is not armed.");
  }

  // ---- Coast ----
  OverrideCarInputs(1.0f, 0.0f, 0.0f);
  bool upToSpeed = false;
  // A shift in progress is excluded so that the coast starts with the gear change finished. On a
  // timeout the coast is still sampled, but upToSpeed stays false: the overrun check then fails
  // and the drive-load check disarms.
  co_await PollUntil(kTorqueLoadSection, 12.0f, [&] {
    const VEXA_CarController* vehicle = car.get();
    return vehicle != nullptr && std::fabs(vehicle->speed) >= kTorqueLoadCoastSpeed &&
           vehicle->engineRPM >= kTorqueLoadCoastRPM && !vehicle->shiftingNow;
  }, upToSpeed);
  OverrideCarInputs(0.0f, 0.0f, 0.0f);
  // Sampling begins right after the lift with no settling time, so the first steps still carry the
  // decaying pedal. The whole-window peak and the second-half peak are kept apart for that reason.
  co_await SampleLoadWindow(audioRef.get(), 75, 6.0f);
  // The coast figures are copied now, as the two control windows below reuse the same fields
  // before the checks report them.
  const float overrunPeak = sampleMaxOverrun;
  const float coastSpeed = carValue(&VEXA_CarController::speed);
  const float coastPeakRPM = sampleMaxRPM;
  const float coastPeakLoad = sampleMaxLoad;
  const float coastSettledLoad = sampleLateMaxLoad;
  const int coastSteps = sampleSteps;

  // ---- Control B: engine braking off ----
  float brakeCtlPeak = 0.0f;
  float brakeCtlUngated = 0.0f;
  if (VEXA_Engine* engine = engineRef.get()) {
    // The original is stored once, together with the engine it belongs to, so a clean-up elsewhere
    // can restore the right object.
    if (!engineBrakingMutated) {
      overrunEngineUnderTest = engine;
      savedEngineBraking = engine->engineBraking;
      engineBrakingMutated = true;
    }
    engine->engineBraking = false;
  }
  // Only 25 steps, a third of the coast window, so that enough RPM is left for this control and
  // for the neutral one after it.
  co_await SampleLoadWindow(audioRef.get(), 25, 3.0f);
  brakeCtlPeak = sampleMaxOverrun;
  brakeCtlUngated = sampleMaxUngatedOverrun;
  // A zero overrun proves something only if the ungated value is clearly above zero in the same
  // window. If it is not, the control is reported as unarmed and does not fail the check.
  const bool brakeCtlArmed = brakeCtlUngated > LoadLowThreshold;
  // Exactly 0 is demanded, because a closed gate removes the value altogether; a small remainder
  // would mean it was merely scaled down.
  const bool brakeCtlOk = !brakeCtlArmed || brakeCtlPeak == 0.0f;
  // Engine braking has to be back before the neutral control. Left off, it would hold the overrun
  // at zero by itself, and the neutral window would pass without testing the gear term.
  if (GiveBackOnce(engineBrakingMutated))
    if (VEXA_Engine* engine = overrunEngineUnderTest.get()) engine->engineBraking = savedEngineBraking;

  // ---- Control C: forced neutral ----
  bool neutralMeasured = false;
  bool neutralArmed = false;
  // Starts as true so that a vehicle without a gearbox leaves this control unmeasured instead of
  // failing the check.
  bool neutralOk = true;
  bool neutralReached = false;
  float neutralPeak = 0.0f;
  float neutralUngated = 0.0f;
  float neutralMaxGear = 0.0f;
  VEXA_CarController* coastCar = car.get();
  if (VEXA_Gearbox* gearbox = coastCar != nullptr ? coastCar->Gearbox().get() : nullptr) {
    if (!forceNGearMutated) {
      overrunGearboxUnderTest = gearbox;
      savedForceToNGear = gearbox->forceToNGear;
      forceNGearMutated = true;
    }
    gearbox->forceToNGear = true;
    // Waits by physics step, for up to 3 s of real time, until the gear input has fallen to 0;
    // forcing neutral is a request and may take some steps to show. The section hook is called
    // here as in the sampling window, so a run can be stopped during this wait too.
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (platform::Time::realtimeSinceStartupAsDouble() - start < 3.0) {
      co_await platform::WaitForFixedUpdate{};
      if (onSectionStep) {
        onSectionStep(kTorqueLoadSection);
        if (!enabled()) co_await platform::NextFrame{};
      }
      if (carValue(&VEXA_CarController::gearInput_V) <= 0.0f) {
        neutralReached = true;
        break;
      }
    }
    // Sampled even if neutral was never reached, so that the report has figures; the arming test
    // below then disarms the control.
    co_await SampleLoadWindow(audioRef.get(), 25, 3.0f);
    neutralMeasured = true;
    neutralPeak = sampleMaxOverrun;
    neutralUngated = sampleMaxUngatedOverrun;
    neutralMaxGear = sampleMaxGearInput;
    // The largest gear input of the window must be 0, so a single step with a gear engaged is
    // enough to disarm the control, as overrun would be legitimate in that step.
    neutralArmed = neutralUngated > LoadLowThreshold && neutralReached && neutralMaxGear <= 0.0f;
    neutralOk = !neutralArmed || neutralPeak == 0.0f;
    // Given back here and not just in the section's clean-up, because the part-throttle stage that
    // follows has to drive in gear.
    if (GiveBackOnce(forceNGearMutated))
      if (VEXA_Gearbox* given = overrunGearboxUnderTest.get()) given->forceToNGear = savedForceToNGear;
  }

  // With full throttle held, overrun must be exactly 0; an unmeasured control does not count
  // against the vehicle.
  const bool controlAOk = !overrunControlMeasured || overrunControlPeak == 0.0f;
  const bool coastOk = upToSpeed && overrunPeak > 0.3f;
  // Read after the setting was given back, so the text reports the vehicle's own value and not the
  // false forced for control B.
  const bool engineBraking = engineRef.get() != nullptr && engineRef->engineBraking;
  // One verdict from four windows: the coast must show overrun, and each control that is armed
  // must show none. The positive part matters, because a signal stuck at 0 would satisfy all three
  // controls.
  Check("audio-load-torque-limiter-overrun", controlAOk && coastOk && brakeCtlOk && neutralOk,
        "closed-throttle coast in gear: peak EngineOverrun01 over " + std::to_string(coastSteps) +
            " fixed steps = " + TorqueLoadF(overrunPeak, "F3") +
            " (must be > 0.3). reachedCoastEntry=" + platform::FormatBool(upToSpeed) +
            " peakRPM during coast=" + TorqueLoadF(coastPeakRPM, "F0") + " speed=" + TorqueLoadF(coastSpeed, "F1") +
            " gearInput_V=" + TorqueLoadF(carValue(&VEXA_CarController::gearInput_V), "F2") +
            " gearRatio=" + TorqueLoadF(carValue(&VEXA_CarController::currentGearRatio), "F2") +
            " engineBraking=" + platform::FormatBool(engineBraking) +
            " coefficient=" + TorqueLoadF(engineValue(&VEXA_Engine::engineBrakingCoefficient), "F3") +
            " (overrun scales as coefficient/0.15, clamped to 1). Peak drive load during the same coast = " +
            TorqueLoadF(coastPeakLoad, "F4") +
            ". Coasting reads about 0 drive load; each negative control below reports the value a form without "
            "the coupling gate would read (\"ungated\"), and a window whose ungated value is itself about 0 is not "
            "armed. (A) WOT + handbrake: peak=" +
            TorqueLoadF(overrunControlPeak, "F5") + " ungated=" + TorqueLoadF(overrunControlUngated, "F5") +
            " measured=" + platform::FormatBool(overrunControlMeasured) +
            " -> WEAK/unarmed by construction, because throttle 1 against cutoff " +
            TorqueLoadF(engineValue(&VEXA_Engine::engineBrakingThrottleCutoff), "F3") +
            " zeroes thrFade on its own; it catches a constant or throttle-ungated signal, NOT the gate. (B) "
            "engineBraking forced false, same coast: peak=" +
            TorqueLoadF(brakeCtlPeak, "F5") + " ungated=" + TorqueLoadF(brakeCtlUngated, "F5") +
            " armed=" + platform::FormatBool(brakeCtlArmed) + " ok=" + platform::FormatBool(brakeCtlOk) +
            " -> the only window that covers the engineBraking term. (C) forced neutral, same coast: peak=" +
            TorqueLoadF(neutralPeak, "F5") + " ungated=" + TorqueLoadF(neutralUngated, "F5") +
            " armed=" + platform::FormatBool(neutralArmed) + " ok=" + platform::FormatBool(neutralOk) +
            " measured=" + platform::FormatBool(neutralMeasured) +
            " neutralReached=" + platform::FormatBool(neutralReached) +
            " maxGearInput_V during window=" + TorqueLoadF(neutralMaxGear, "F2") +
            " (witness: must be 0 for the whole window or the control disarms)  -> covers the gearInput_V term. "
            "STILL UNCOVERED by any window: the engineRunning and currentGearRatio terms of 'coupled', and the "
            "clutch < 0.9 threshold \u2014 inspection only.");
  // Passes unarmed if the coast speed was not reached; that case already fails the overrun check
  // above, so it is not reported as a second failure.
  Check("audio-load-torque-coast-drive-zero", !upToSpeed || coastSettledLoad < LoadLowThreshold,
        "closed-throttle coast in gear on TorqueRatio: settled drive load (peak over the SECOND HALF of the "
        "window) = " +
            TorqueLoadF(coastSettledLoad, "F4") + " (must be < 0.05). For contrast the whole-window peak is " +
            TorqueLoadF(coastPeakLoad, "F4") +
            ", which carries the pedal still decaying from the lift and is deliberately NOT what is asserted. "
            "armed=" +
            platform::FormatBool(upToSpeed) +
            ". WHAT FAILS THIS: a drive axis that keeps reading the pedal, or one whose idle-enrichment strip "
            "leaves a residue at closed throttle - either way the on-clip stays up while coasting and the overrun "
            "clip never takes over.");

  // ---- Steady half throttle ----
  OverrideCarInputs(kTorqueLoadPartThrottle, 0.0f, 0.0f);
  bool partArmed = false;
  // Waits for a state in which the torque ratio is comparable: no idle enrichment, no cut, no
  // shift, and fuel well away from both ends. Near 0 or 1 a value and its square almost coincide,
  // and the check could not tell them apart.
  co_await PollUntil(kTorqueLoadSection, 10.0f, [&] {
    const VEXA_Engine* engine = engineRef.get();
    const VEXA_CarController* vehicle = car.get();
    return engine != nullptr && vehicle != nullptr && engine->idleInput <= 0.0f && engine->fuelInput > 0.2f &&
           engine->fuelInput < 0.9f && !engine->cutFuel && !vehicle->shiftingNow;
  }, partArmed);
  co_await SampleLoadWindow(audioRef.get(), 50, 5.0f);
  const float dev = sampleMaxTorqueAxisDeviation;
  const int n = sampleTorqueAxisSamples;
  // At a ratio of 0.5 a squared pedal would read 0.25, a deviation of 0.25 against the allowed
  // 0.02. The minimum of 10 samples is needed because a window without usable steps leaves the
  // deviation at 0 and would otherwise pass empty.
  Check("audio-load-torque-axis-not-squared", dev <= 0.02f && n >= 10 && partArmed,
        "part throttle (0.5) on TorqueRatio: max |CurrentEngineLoad - producedTorqueAsNM / maximumTorqueAsNM| over " +
            std::to_string(n) + " above-idle uncut fixed steps = " + TorqueLoadF(dev, "F4") +
            " (must be <= 0.02, and at least 10 samples). armed=" + platform::FormatBool(partArmed) +
            " fuelInput=" + TorqueLoadF(engineValue(&VEXA_Engine::fuelInput), "F3") +
            " idleInput=" + TorqueLoadF(engineValue(&VEXA_Engine::idleInput), "F3") +
            " engineRPM=" + TorqueLoadF(carValue(&VEXA_CarController::engineRPM), "F0") +
            " speed=" + TorqueLoadF(carValue(&VEXA_CarController::speed), "F1") + " producedNm=" + engineTorque() +
            ". WHAT FAILS THIS: multiplying the idle-stripped pedal onto a torque ratio that already carries "
            "fuelInput. That squares the pedal, so at half throttle the axis reads about half the raw ratio and "
            "this deviation grows to roughly half of it, biasing the blend toward the overrun clip across the "
            "whole part-throttle range.");
}

}  // namespace QuorvaneGames
