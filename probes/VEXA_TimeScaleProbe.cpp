/*
 * Drives the scene's car at several time scales and then with time frozen, and judges whether its
 * sound survives: no engine silence, no one-shot sources left over, skid sound present while the
 * tires slip. RunAllRoutine snapshots the state it will disturb, awaits DrivePhase once per scale
 * and FreezePhase once, gathers their results into a report and puts the state back. The snapshot
 * flag doubles as the "run in progress" mark, shared by RunAll, OnDisable and the phases. Phase
 * lengths are counted in unscaled time, since scaled time would crawl or stop.
 */
#include "vexa/probes/VEXA_TimeScaleProbe.h"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

// Empty when the wheel class has no such field; SampleSkid then fails the phase with a note
// instead of dereferencing it.
std::optional<VEXA_TimeScaleProbe::SkidSourceHandle> VEXA_TimeScaleProbe::skidSourceField =
    platform::FindFieldHandle<platform::Ref<platform::AudioSource>, VEXA_WheelCollider>("skidAudioSource");

namespace {

// Scale 0 is left out because DrivePhase needs a moving car; FreezePhase covers it.
constexpr std::array<float, 4> kTimeScaleProbeScales = {1.0f, 2.0f, 0.2f, 0.02f};

std::string TimeScaleProbeLine(std::string_view text) { return ProbeLine(VEXA_TimeScaleProbe::ClassName, text); }

}  // namespace

// A call during a run is ignored, since a second snapshot would record the probe's own settings. A
// run refused by the early checks takes no snapshot, so it can simply be requested again.
void VEXA_TimeScaleProbe::RunAll() {
  if (hasSnapshot) return;
  StartCoroutine(RunAllRoutine());
}

// The coroutines stop before the restore; in the other order a phase could resume and overwrite
// the time scale or inputs just given back.
void VEXA_TimeScaleProbe::OnDisable() {
  StopAllCoroutines();
  RestoreAll();
}

// Needs `car` and `carInput` to be set already. A missing component is recorded as null, false or
// 0, and RestoreAll skips it.
void VEXA_TimeScaleProbe::CaptureState() {
  if (hasSnapshot) return;
  savedTimeScale = platform::Time::timeScale();
  VEXA_CarController* vehicle = car.get();
  VEXA_Input* input = carInput.get();
  savedOverride = input != nullptr && input->overridePlayerInputs;
  savedExternalOverride = input != nullptr && input->overrideExternalInputs;
  // The pointer is kept, not a copy of the record, so the phases must drive through records of
  // their own and leave this one untouched.
  savedInputs = input != nullptr ? input->inputs : nullptr;
  VEXA_Damage* damage = vehicle != nullptr ? vehicle->GetComponentInChildren<VEXA_Damage>(true) : nullptr;
  disabledDamage = damage;
  savedDamageEnabled = damage != nullptr && damage->enabled();
  VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
  savedEngine = engine;
  savedEngineRunning = engine != nullptr && engine->engineRunning;
  VEXA_Gearbox* gearbox = vehicle != nullptr ? vehicle->Gearbox().get() : nullptr;
  savedGearbox = gearbox;
  savedGear = gearbox != nullptr ? gearbox->currentGear : 0;
  savedGearInput = gearbox != nullptr ? gearbox->gearInput : 0.0f;
  savedGearOverride = gearbox != nullptr && gearbox->overrideGear;
  savedGearState = gearbox != nullptr ? static_cast<int>(gearbox->currentGearState.gearState) : 0;
  hasSnapshot = true;
}

// Reached both from OnDisable and from the end of the routine; without a held snapshot it does
// nothing, so saved values are not applied twice.
void VEXA_TimeScaleProbe::RestoreAll() {
  if (!GiveBackOnce(hasSnapshot)) return;
  platform::Time::SetTimeScale(savedTimeScale);
  if (VEXA_Input* input = carInput.get()) {
    // The earlier record goes back first, then overriding is switched off if it was off at
    // capture.
    input->OverrideInputs(savedInputs);
    if (!savedOverride) input->DisableOverrideInputs();
    input->overrideExternalInputs = savedExternalOverride;
  }
  if (VEXA_Damage* damage = disabledDamage.get()) damage->SetEnabled(savedDamageEnabled);
  VEXA_CarController* vehicle = car.get();
  if (savedEngine && vehicle != nullptr) vehicle->SetEngine(savedEngineRunning);
  if (VEXA_Gearbox* gearbox = savedGearbox.get()) {
    // Stopping comes first so the shift cannot continue over the restored gear; the flag is then
    // cleared by hand because the stopped routine will no longer do it.
    gearbox->StopAllCoroutines();  // a shift in progress
    gearbox->shiftingNow = false;
    gearbox->OverrideGear(savedGear, savedGearInput, static_cast<VEXA_Gearbox::GearState>(savedGearState));
    if (!savedGearOverride) gearbox->DisableOverride();
  }
  savedInputs = nullptr;
}

// The refusals come before CaptureState, so an early return leaves nothing to undo. A missing
// input component is no refusal: the run goes on without driving inputs and logs it as MISSING.
platform::Coroutine VEXA_TimeScaleProbe::RunAllRoutine() {
  VEXA_CarController* vehicle = platform::FindObjectOfType<VEXA_CarController>();
  if (vehicle == nullptr) {
    platform::Debug::LogError(TimeScaleProbeLine("no VEXA_CarController in the scene."), this);
    co_return;
  }
  VEXA_Input* input = vehicle->GetComponentInChildren<VEXA_Input>(true);
  if (input != nullptr && input->IsControlled()) {
    platform::Debug::LogError(TimeScaleProbeLine("release the existing input control owner before running the probe."),
                              this);
    co_return;
  }
  VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  // A snapshot taken in the middle of a shift would hold a passing gear state, and RestoreAll
  // would later force the gearbox back into it.
  if (gearbox != nullptr && gearbox->shiftingNow) {
    platform::Debug::LogError(TimeScaleProbeLine("wait for the current gear change before running the probe."), this);
    co_return;
  }
  car = vehicle;
  carInput = input;
  CaptureState();

  // From here on every way out of the routine gives the snapshot back; an
  // exception of a phase (awaited inside this block) is logged with the
  // probe as context and leaves no report.
  try {
    VEXA_Damage* damage = disabledDamage.get();
    if (damage != nullptr) damage->SetEnabled(false);
    platform::Debug::Log(TimeScaleProbeLine("target vehicle '" + vehicle->gameObject().name() + "', input=" +
                                            (input != nullptr ? "ok" : "MISSING") +
                                            ", damage disabled=" + platform::FormatBool(damage != nullptr)),
                         this);
    ProbeReport report;
    report.vehicleName = vehicle->gameObject().name();
    report.allPass = true;
    vehicle->SetEngine(true);
    if (gearbox != nullptr) gearbox->ShiftToGear(0);

    PhaseResult finished;
    // The phases return nothing through co_await, so each hands its result to this callback just
    // before it ends. `finished` lives in this coroutine's frame and therefore outlasts the
    // awaits.
    auto keep = [&finished](const PhaseResult& r) { finished = r; };
    for (const float scale : kTimeScaleProbeScales) {
      co_await DrivePhase(scale, keep);
      report.phases.push_back(finished);
      // A failed phase clears the overall verdict but does not end the run; the later scales are
      // still measured.
      report.allPass = report.allPass && finished.pass;
    }
    co_await FreezePhase(keep);
    report.phases.push_back(finished);
    report.allPass = report.allPass && finished.pass;

    if (const auto path = WriteProbeReport(ClassName, ProbeReportFileName(), report, this))
      LogProbeDone(ClassName, report.allPass, *path, this);
  } catch (const std::exception& error) {
    platform::Debug::LogException(error, this);
  } catch (...) {
    platform::Debug::LogUnknownException(this);
  }
  RestoreAll();
}

platform::Coroutine VEXA_TimeScaleProbe::DrivePhase(float scale, std::function<void(const PhaseResult&)> done) {
  PhaseResult r;
  r.timescale = scale;
  platform::Time::SetTimeScale(scale);
  const auto record = std::make_shared<VEXA_Inputs>();
  float elapsed = 0.0f;
  while (elapsed < driveSeconds) {
    if (onPhaseFrame) {
      onPhaseFrame(scale);
      if (!hasSnapshot) co_await platform::NextFrame{};  // disabled from the hook: the stop ends the routine here
    }
    elapsed += platform::Time::unscaledDeltaTime();
    record->throttleInput = 1.0f;
    record->steerInput = probeSteer;
    record->brakeInput = 0.0f;
    record->handbrakeInput = 0.0f;
    if (VEXA_Input* input = carInput.get()) input->OverrideInputs(record);
    // The start of the phase goes unsampled while the car responds to the new scale and inputs;
    // JudgeDrivePhase subtracts the same span from its driving time.
    if (elapsed > UnsampledSeconds) {
      ++r.ticks;
      SampleEngineAudio(r);
      SampleOneShots(r);
      SampleSkid(r);
    }
    co_await platform::NextFrame{};
  }

  // Back to scale 1, rolling freely, until the sound has settled.
  platform::Time::SetTimeScale(1.0f);
  if (VEXA_Input* input = carInput.get()) {
    record->throttleInput = 0.0f;
    record->steerInput = 0.0f;
    input->OverrideInputs(record);
  }
  float settled = 0.0f;
  while (settled < SettleSeconds) {
    co_await platform::NextFrame{};
    settled += platform::Time::unscaledDeltaTime();
  }

  // Counted after settling, so a one-shot that should have ended by now shows up as residue. No
  // baseline is subtracted here, unlike in FreezePhase.
  r.oneShotResidue = CountOneShots();
  JudgeDrivePhase(r, driveSeconds);
  if (done) done(r);
}

// Works on the counters alone. A single silent tick is enough to fail: 3 silent out of 60 eligible
// gives a ratio of 0.05, and anything above 0 fails. Without eligible ticks the ratio is 0.
void VEXA_TimeScaleProbe::JudgeDrivePhase(PhaseResult& r, float driveSeconds) {
  r.silentRatio = r.engineAudibleEligibleTicks > 0
                      ? static_cast<float>(r.engineSilentTicks) / static_cast<float>(r.engineAudibleEligibleTicks)
                      : 0.0f;
  r.recoverySeconds = 0.0f;
  // Slip needs simulated time to build up. With 10 s sampled, scale 0.2 yields 2 s of driving, but
  // 0.02 yields just 0.2 s, short of the 1 s named in the note, so the skid check is waived.
  const float scaledDriving = (driveSeconds - UnsampledSeconds) * r.timescale;
  r.skidCheckSkipped = scaledDriving < MinSkidCheckSeconds;
  // Must be read before the lines below append to the note; a note present at this point comes
  // from SampleSkid and means the skid check could not be made, which fails the phase even when
  // the check is skipped.
  const bool earlierNote = !r.note.empty();
  const bool enoughSlip = r.lightSlipTicks >= MinLightSlipTicks;
  const bool skidOk = !earlierNote && (r.skidCheckSkipped || (enoughSlip && r.maxSkidVolume > MinSkidVolume));
  r.pass = skidOk && r.silentRatio <= 0.0f && r.oneShotResidue == 0;
  if (r.skidCheckSkipped)
    r.note += "skid check skipped (" + platform::Format(scaledDriving, "0.##") + " s of scaled driving, need 1 s); ";
  if (!r.skidCheckSkipped && !enoughSlip)
    r.note += "too few light-slip samples (n=" + std::to_string(r.lightSlipTicks) + ", need 50); ";
  if (!earlierNote && !r.skidCheckSkipped && enoughSlip && !skidOk)
    r.note += "SKID MUTED DURING LIGHT SLIP (skid sound audible while the tires slip lightly); ";
  if (r.silentRatio > 0.0f) r.note += "ENGINE SILENCE (regression); ";
}

// Counts the one-shots that pile up while time stands still, then returns to scale 1 under full
// throttle and times how long the car takes to become audible again.
platform::Coroutine VEXA_TimeScaleProbe::FreezePhase(std::function<void(const PhaseResult&)> done) {
  PhaseResult r;
  r.timescale = 0.0f;
  platform::Time::SetTimeScale(0.0f);
  float elapsed = 0.0f;
  const int atStart = CountOneShots();
  while (elapsed < freezeSeconds) {
    if (onPhaseFrame) {
      onPhaseFrame(0.0f);
      if (!hasSnapshot) co_await platform::NextFrame{};
    }
    elapsed += platform::Time::unscaledDeltaTime();
    ++r.ticks;
    SampleOneShots(r);
    co_await platform::NextFrame{};
  }
  const int accumulated = CountOneShots() - atStart;

  platform::Time::SetTimeScale(1.0f);
  if (VEXA_Input* input = carInput.get()) {
    const auto record = std::make_shared<VEXA_Inputs>();
    record->throttleInput = 1.0f;
    input->OverrideInputs(record);
  }
  float recovery = 0.0f;
  // The time is added before the test, so a car that is audible at once still reports one frame's
  // worth. The give-up limit ends the loop for a car that stays silent, and the verdict then rests
  // on the recovery time reached.
  while (true) {
    recovery += platform::Time::unscaledDeltaTime();
    if (MaxVehicleVolume() > AudibleVolume) break;
    co_await platform::NextFrame{};
    if (recovery >= RecoveryGiveUpSeconds) break;
  }
  r.recoverySeconds = recovery;
  // One-shots that expire during the freeze can make the difference negative: 3 at the start and 1
  // at the end gives -2, which counts as 0 residue, while the note still prints -2.
  r.oneShotResidue = std::max(accumulated, 0);
  r.pass = r.recoverySeconds <= MaxRecoverySeconds && r.oneShotResidue == 0;
  r.note = std::string(r.pass ? "" : "freeze phase failed: ") + "recovery=" + platform::Format(recovery, "F2") +
           "s, accumulatedOneShots=" + std::to_string(accumulated);
  if (done) done(r);
}

// Takes any playing source with a clip under the car, not just the engine's. A vanished car reads
// as 0, meaning silent.
float VEXA_TimeScaleProbe::MaxVehicleVolume() {
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) return 0.0f;
  std::vector<platform::AudioSource*>& sources = sourceScratch_.get();
  vehicle->GetComponentsInChildren(sources, false);
  float loudest = 0.0f;
  for (const platform::AudioSource* source : sources)
    if (source->isPlaying() && source->clip != nullptr) loudest = std::max(loudest, source->volume);
  return loudest;
}

// Ticks below the audible RPM are left out entirely, so an idle or stopped engine is not mistaken
// for lost sound.
void VEXA_TimeScaleProbe::SampleEngineAudio(PhaseResult& r) {
  VEXA_CarController* vehicle = car.get();
  const VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
  if (engine == nullptr || engine->engineRPM < EngineAudibleRpm) return;
  ++r.engineAudibleEligibleTicks;
  if (MaxVehicleVolume() < AudibleVolume) ++r.engineSilentTicks;
}

// Searches the whole scene, so one-shots not belonging to the car count as well.
int VEXA_TimeScaleProbe::CountOneShots() {
  int live = 0;
  for (const VEXA_AudioSourceAutoDestroy* oneShot : platform::FindObjectsOfType<VEXA_AudioSourceAutoDestroy>(false))
    if (oneShot->gameObject().activeInHierarchy()) ++live;
  return live;
}

void VEXA_TimeScaleProbe::SampleOneShots(PhaseResult& r) { r.oneShotMax = std::max(r.oneShotMax, CountOneShots()); }

// The first failure writes the note, which stops skid sampling for the rest of the phase and makes
// JudgeDrivePhase fail it.
void VEXA_TimeScaleProbe::SampleSkid(PhaseResult& r) {
  if (!r.note.empty()) return;
  if (!skidSourceField) {
    r.note = "SKID CHECK FAIL: missing skidAudioSource field; ";
    return;
  }
  const VEXA_GroundMaterials* surfaces = VEXA_GroundMaterials::Instance();
  if (surfaces == nullptr || surfaces->frictions.empty()) {
    r.note = "SKID CHECK FAIL: ground friction table is missing; ";
    return;
  }
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) return;
  const int length = static_cast<int>(surfaces->frictions.size());
  std::vector<VEXA_WheelCollider*>& wheels = wheelScratch_.get();
  vehicle->GetComponentsInChildren(wheels, false);
  float skidVolume = 0.0f;
  float maxExcess = 0.0f;
  for (VEXA_WheelCollider* wheel : wheels) {
    const int index = wheel->groundIndex;
    if (index < 0 || index >= length) {
      r.note = "SKID CHECK FAIL: wheel '" + wheel->gameObject().name() + "' groundIndex=" + std::to_string(index) +
               " outside frictions (length=" + std::to_string(length) + "); ";
      return;
    }
    // Slip beyond what this wheel's ground tolerates: a total of 0.5 on a surface with slip 0.35
    // gives 0.15. The index check above keeps the table access in range.
    const float excess = wheel->TotalSlip() - surfaces->frictions[static_cast<std::size_t>(index)].slip;
    const platform::AudioSource* source = skidSourceField->Get(*wheel).get();
    if (source == nullptr) {
      r.note = "SKID CHECK FAIL: wheel '" + wheel->gameObject().name() + "' has null skidAudioSource; ";
      return;
    }
    skidVolume = std::max(skidVolume, source->volume);
    maxExcess = std::max(maxExcess, excess);
  }
  r.maxSkidVolume = std::max(r.maxSkidVolume, skidVolume);
  // The worst wheel decides, with both bounds exclusive: one wheel sliding past the upper bound
  // disqualifies the tick even if the others slip lightly.
  if (maxExcess > LightSlipMin && maxExcess < LightSlipMax) {
    ++r.lightSlipTicks;
    if (skidVolume <= 0.0f) ++r.skidMutedDuringLightSlipTicks;
  }
}

}  // namespace QuorvaneGames
