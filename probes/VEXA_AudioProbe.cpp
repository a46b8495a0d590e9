// VEXA_AudioProbe: the run, the restore discipline, the report and the
// engine-source helpers. The reference gates are in VEXA_AudioProbe_Gates.cpp,
// the equal-power section in VEXA_AudioProbe_EqualPower.cpp.

#include "vexa/probes/VEXA_AudioProbe.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

// Drives one probe run as a coroutine: the two immediate gates first, then the vehicle check, then
// the equal-power section. Each verdict passes through Check into results, which WriteReport turns
// into the report. Whatever a section changes is described by a flag, a saved value and a
// reference to its owner, and RestoreAll works from those alone, so the same path serves a
// finished run, a throwing one and a disabled probe. runActive_ spans the whole run and keeps a
// second one from overwriting the saved values.
std::string AudioProbeLine(std::string_view text) {
  return ProbeLine(VEXA_AudioProbe::ClassName, text);
}

}  // namespace

void VEXA_AudioProbe::RunAll() {
  if (runActive_) {
    platform::Debug::LogWarning(AudioProbeLine("a run is already active; RunAll ignored."), this);
    return;
  }
  // Raised before the start, so that a routine which already ends inside StartCoroutine can lower
  // it again and it stays lowered.
  runActive_ = true;
  if (!StartCoroutine(RunAllRoutine())) runActive_ = false;  // refused on an inactive object
}

void VEXA_AudioProbe::OnDisable() {
  // The run ends here without a report; what it changed goes back at once.
  StopAllCoroutines();
  // A stopped routine never reaches its own reset, so without this line every later RunAll would
  // be ignored.
  runActive_ = false;
  RestoreAll();
}

platform::Coroutine VEXA_AudioProbe::RunAllRoutine() {
  // A run that begins idle forgets the flags of an earlier one (which gave
  // everything back when it ended or was stopped).
  results.clear();
  inputsOverriddenByUs = false;
  timeScaleMutated = false;
  crashCameraDisabledByUs = false;
  blendConfigMutated = false;
  loadConfigMutated = false;
  engineBrakingMutated = false;
  forceNGearMutated = false;
  autoReverseMutated = false;
  turboChargedMutated = false;
  limiterClipsMutated = false;
  frameRateMutated = false;

  // Tells the handler below whether the run got past the vehicle check; before that point an
  // exception only lowers runActive_ and travels on.
  bool sectionsBegan = false;
  try {
    RunLegacyBitwiseGate();
    RunDefaultLadderGate();

    const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
    // Kept as a member because RestoreAll resolves it again later, possibly frames after this
    // local pointer was taken.
    car = manager != nullptr ? manager->activePlayerVehicle : platform::Ref<VEXA_CarController>();
    VEXA_CarController* vehicle = car.get();
    const bool audio = vehicle != nullptr && vehicle->Audio().IsPresent();
    const bool inputs = vehicle != nullptr && vehicle->Inputs().IsPresent();
    if (!audio || !inputs) {
      Check("setup", false,
            "No player vehicle with both VEXA_Audio and VEXA_Input in scene. car=" +
                platform::FormatBool(vehicle != nullptr) + " audio=" + platform::FormatBool(audio) +
                " inputs=" + platform::FormatBool(inputs));
      WriteReport();
      runActive_ = false;
      co_return;
    }

    sectionsBegan = true;
    // Turns an exception inside the section into a failed check, so allPass becomes false while
    // the routine carries on to its normal end.
    const auto threw = [this](const std::string& detail) { Check("section-threw", false, detail); };
    co_await RunProbeSection(RunEqualPowerBlend(), "RunEqualPowerBlend", this, threw);
  } catch (...) {
    // The run's own steps threw: give back and report before the exception
    // leaves the routine (the runtime logs it with the probe as context).
    if (sectionsBegan) {
      RestoreAll();
      WriteReport();
    }
    runActive_ = false;
    throw;
  }
  // Settings go back before the report is written, so the scene is no longer altered during the
  // file work.
  RestoreAll();
  WriteReport();
  runActive_ = false;
}

void VEXA_AudioProbe::Check(std::string name, bool pass, std::string detail) {
  // Logging must come first: the next line moves name and detail away.
  LogProbeCheck(ClassName, pass, name, detail, this);
  results.push_back({std::move(name), pass, std::move(detail)});
}

void VEXA_AudioProbe::RestoreAll() {
  // One flag covers both time values, so both must be saved before it is raised.
  if (GiveBackOnce(timeScaleMutated)) {
    platform::Time::SetTimeScale(savedTimeScale);
    platform::Time::SetFixedDeltaTime(savedFixedDeltaTime);
  }
  if (GiveBackOnce(inputsOverriddenByUs)) {
    VEXA_CarController* vehicle = car.get();
    if (VEXA_Input* input = vehicle != nullptr ? vehicle->Inputs().get() : nullptr) input->DisableOverrideInputs();
  }
  if (GiveBackOnce(crashCameraDisabledByUs))
    if (VEXA_CrashCamera* crashCamera = crashCameraUnderTest.get()) crashCamera->SetEnabled(true);
  if (GiveBackOnce(frameRateMutated)) {
    platform::FrameRate::SetTargetFrameRate(savedTargetFrameRate);
    platform::FrameRate::SetVSyncCount(savedVSyncCount);
  }
  if (GiveBackOnce(autoReverseMutated))
    if (VEXA_Input* input = autoReverseInputUnderTest.get()) input->autoReverse = savedAutoReverse;
  if (GiveBackOnce(turboChargedMutated))
    if (VEXA_Engine* engine = turboEngineUnderTest.get()) engine->turboCharged = savedTurboCharged;
  // These groups can also be given back on their own before the run ends; their flags are then
  // down and the calls here do nothing.
  RestoreLimiterClips();
  RestoreBlendConfig();
  RestoreLoadConfig();
  RestoreDrivetrainControls();
}

void VEXA_AudioProbe::RestoreLimiterClips() {
  // The flag is consumed before the component is looked up, so if the component is gone the saved
  // clips are dropped and not tried again.
  if (!GiveBackOnce(limiterClipsMutated)) return;
  if (VEXA_Audio* audio = limiterAudioUnderTest.get()) audio->limiterSound.audioClips = savedLimiterClips;
}

void VEXA_AudioProbe::RestoreLoadConfig() {
  if (!GiveBackOnce(loadConfigMutated)) return;
  if (VEXA_Audio* audio = loadAudioUnderTest.get()) {
    audio->engineLoadSource = savedLoadSource;
    audio->engineLoadBlend = savedLoadBlend;
  }
}

void VEXA_AudioProbe::RestoreDrivetrainControls() {
  // Engine and gearbox carry separate flags, so either can be given back when only one was changed
  // or only one still exists.
  if (GiveBackOnce(engineBrakingMutated))
    if (VEXA_Engine* engine = overrunEngineUnderTest.get()) engine->engineBraking = savedEngineBraking;
  if (GiveBackOnce(forceNGearMutated))
    if (VEXA_Gearbox* gearbox = overrunGearboxUnderTest.get()) gearbox->forceToNGear = savedForceToNGear;
}

void VEXA_AudioProbe::WriteReport() {
  ProbeReport report;
  report.checks = results;
  // An empty list counts as a pass; a single failed check, "setup" included, makes it false.
  report.allPass = std::all_of(results.begin(), results.end(), [](const CheckResult& r) { return r.pass; });
  // The DONE line needs the path of the written file, so it is left out when no path comes back.
  if (const auto path = WriteProbeReport(ClassName, ProbeReportFileName(), report, this))
    LogProbeDone(ClassName, report.allPass, *path, this);
}

// Counting unscaled time keeps the length of the wait independent of any time scale set during the
// run.
platform::Coroutine VEXA_AudioProbe::WaitRealtime(float seconds) { return WaitUnscaledSeconds(seconds); }

// ---- Engine sources ----

void VEXA_AudioProbe::CollectEngineSources(const VEXA_Audio* audio) {
  std::vector<platform::Ref<platform::AudioSource>>& sources = *engineSources_;
  // The list is rebuilt on each call, so a null component leaves it empty and no sources of an
  // earlier vehicle remain.
  sources.clear();
  if (audio == nullptr) return;
  for (const std::optional<EngineSound>& layer : audio->engineSounds) {
    if (!layer) continue;
    // On and off sources are added independently: four layers with both give eight entries, and a
    // layer with only one gives a single entry.
    if (layer->audioSourceOn->IsPresent()) sources.push_back(*layer->audioSourceOn);
    if (layer->audioSourceOff->IsPresent()) sources.push_back(*layer->audioSourceOff);
  }
}

// Changes volume only and leaves playback running; works on the list from the last
// CollectEngineSources call and skips sources that no longer exist.
void VEXA_AudioProbe::ZeroEngineSources() {
  for (const platform::Ref<platform::AudioSource>& ref : *engineSources_)
    if (platform::AudioSource* source = ref.get()) source->volume = 0.0f;
}

float VEXA_AudioProbe::LoudestVolume() const {
  // Starting at zero makes an empty list read as silent; volumes of 0.2 and 0.7 give 0.7.
  float loudest = 0.0f;
  for (const platform::Ref<platform::AudioSource>& ref : *engineSources_)
    if (const platform::AudioSource* source = ref.get()) loudest = std::max(loudest, source->volume);
  return loudest;
}

VEXA_AudioProbe::EngineSound VEXA_AudioProbe::MakeLayer(float minRPM, float maxRPM, float minPitch, float maxPitch,
                                                        float maxVolume) {
  // Fields not passed in, the audio sources among them, keep the record's defaults.
  EngineSound layer;
  layer.minRPM = minRPM;
  layer.maxRPM = maxRPM;
  layer.minPitch = minPitch;
  layer.maxPitch = maxPitch;
  layer.maxVolume = maxVolume;
  return layer;
}

bool VEXA_AudioProbe::ReadUseProportionalBlend(const VEXA_Audio* audio) {
  // Looked up once and reused by later calls. The name is a plain string, so renaming the field
  // still compiles but makes this function return false, just as a blend that is off does.
  static const auto field = platform::FindFieldHandle<bool, VEXA_Audio>("useProportionalBlend");
  return audio != nullptr && field.has_value() && field->Get(*audio);
}

}  // namespace QuorvaneGames
