/*
 * Turns static calls into work on scene objects by three routes. Calls that name a vehicle pass a
 * null guard, then where needed a guard on the component they use, and end in a field write or a
 * method call on it. Scene-wide calls go to a manager's shared instance, and replay control goes
 * to whichever director is current at that moment. Objects are looked up again on every call, so
 * nothing is cached between calls. Commands mostly warn when their target is missing, while
 * queries just return a default.
 */
#include "vexa/core/VEXA.h"

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

// Begins with a colon because callers put the operation's name in front, as in "VEXA.StartReplay:
// no VEXA_ReplayDirector...".
constexpr const char* kNoDirector =
    ": no VEXA_ReplayDirector in the scene. Add one via Tools > Quorvane Games > Vexadrive 2 > Add to Scene > "
    "Replay Director.";

// TouchScreen leaves the switch and shares the final return with any value outside the enum. With
// no default label, compilers can warn when a new enumerator is not handled.
const char* MobileControllerName(VEXA_Settings::MobileController controller) {
  switch (controller) {
    case VEXA_Settings::MobileController::Gyro:
      return "Gyro";
    case VEXA_Settings::MobileController::SteeringWheel:
      return "SteeringWheel";
    case VEXA_Settings::MobileController::Joystick:
      return "Joystick";
    case VEXA_Settings::MobileController::TouchScreen:
      break;
  }
  return "TouchScreen";
}

// Reads the stored settings even while playing, unlike BehaviorSettings. Missing settings count as
// not verbose.
bool Verbose() {
  const VEXA_Settings* stored = VEXA_Settings::Instance();
  return stored != nullptr && stored->verboseLog;
}

}  // namespace

// The guard for calls that name a vehicle: true means the reference may be dereferenced. On
// failure it logs, for example, "VEXA.SetControl skipped: target vehicle is null."
bool VEXA::Require(const platform::Ref<VEXA_CarController>& vehicle, const char* caller) {
  if (vehicle) return true;
  platform::Debug::LogWarning(std::string("VEXA.") + caller + " skipped: target vehicle is null.");
  return false;
}

// Dereferences vehicle straight away, so callers run the vehicle guard first. The container is
// checked before the recorder, so the warning names the first link that is missing.
VEXA_Recorder* VEXA::RecorderOf(VEXA_CarController* vehicle, const char* caller) {
  platform::Ref<VEXA_OtherAddons> addOns = vehicle->OtherAddonsManager();
  if (!Require(static_cast<bool>(addOns), "OtherAddonsManager", vehicle, caller)) return nullptr;
  VEXA_Recorder* recorder = addOns->Recorder().get();
  if (!Require(recorder != nullptr, "Recorder", vehicle, caller)) return nullptr;
  return recorder;
}

// The caller does the null test and passes its result, which lets one guard serve every component
// type. A car named Coupe without damage logs "VEXA.Repair skipped: no Damage on 'Coupe'."
bool VEXA::Require(bool componentExists, const char* componentName, const VEXA_CarController* vehicle,
                   const char* caller) {
  if (componentExists) return true;
  const std::string name = vehicle != nullptr ? vehicle->gameObject().name() : "null";
  platform::Debug::LogWarning(std::string("VEXA.") + caller + " skipped: no " + componentName + " on '" + name + "'.");
  return false;
}

// ---------------------------------------------------------------------------
// Vehicles and the player

VEXA_CarController* VEXA::SpawnVEXO(const VEXA_CarController* vehicleTemplate, platform::Vector3 position,
                                    platform::Quaternion rotation, bool registerAsPlayerVehicle, bool isControllable,
                                    bool isEngineRunning) {
  if (vehicleTemplate == nullptr) {
    platform::Debug::LogError("VEXA: the vehicle template is null, so nothing can be spawned.");
    return nullptr;
  }
  // Has to precede Instantiate: the flag is static and is meant for the vehicle about to be
  // created, which does not exist yet.
  VEXA_CarController::SetPendingNeverAutoRegister(!registerAsPlayerVehicle);
  platform::GameObject* copy = platform::Instantiate(vehicleTemplate->gameObject(), position, rotation);
  VEXA_CarController* vehicle = copy != nullptr ? copy->GetComponent<VEXA_CarController>() : nullptr;
  if (vehicle == nullptr) {
    // No vehicle came out of the copy, so the pending flag is cleared; otherwise it could apply to
    // an unrelated vehicle created later.
    VEXA_CarController::ResetPendingNeverAutoRegister();
    return nullptr;
  }
  // Makes the vehicle active even if the template is kept inactive, before control, registration
  // and engine are applied to it.
  copy->SetActive(true);
  vehicle->canControl = isControllable;
  if (registerAsPlayerVehicle) VEXA_SceneManager::Instance()->RegisterPlayer(vehicle);
  // The engine is put into the requested state either way, so a template's own engine state does
  // not decide the result.
  if (isEngineRunning)
    vehicle->StartEngine();
  else
    vehicle->KillEngine();
  return vehicle;
}

// Passes neither control nor engine state, leaving both to the scene manager's one-argument
// overload.
void VEXA::RegisterPlayerVehicle(const platform::Ref<VEXA_CarController>& vehicle) {
  if (Require(vehicle, "RegisterPlayerVehicle")) VEXA_SceneManager::Instance()->RegisterPlayer(vehicle.get());
}

// Chooses control but says nothing about the engine.
void VEXA::RegisterPlayerVehicle(const platform::Ref<VEXA_CarController>& vehicle, bool isControllable) {
  if (Require(vehicle, "RegisterPlayerVehicle"))
    VEXA_SceneManager::Instance()->RegisterPlayer(vehicle.get(), isControllable);
}

void VEXA::RegisterPlayerVehicle(const platform::Ref<VEXA_CarController>& vehicle, bool isControllable, bool engineState) {
  if (Require(vehicle, "RegisterPlayerVehicle"))
    VEXA_SceneManager::Instance()->RegisterPlayer(vehicle.get(), isControllable, engineState);
}

void VEXA::DeRegisterPlayerVehicle() { VEXA_SceneManager::Instance()->DeRegisterPlayer(); }

// Writes the flag directly and leaves the engine and the player registration untouched.
void VEXA::SetControl(const platform::Ref<VEXA_CarController>& vehicle, bool isControllable) {
  if (Require(vehicle, "SetControl")) vehicle->canControl = isControllable;
}

void VEXA::SetExternalControl(const platform::Ref<VEXA_CarController>& vehicle, bool isExternal) {
  if (Require(vehicle, "SetExternalControl")) vehicle->externalControl = isExternal;
}

// Goes through the start and kill methods instead of writing engineRunning, which is a telemetry
// field on the vehicle.
void VEXA::SetEngine(const platform::Ref<VEXA_CarController>& vehicle, bool engineState) {
  if (!Require(vehicle, "SetEngine")) return;
  if (engineState)
    vehicle->StartEngine();
  else
    vehicle->KillEngine();
}

// Takes no vehicle, because the choice is made for the whole scene. The change is applied whether
// or not logging is on.
void VEXA::SetMobileController(VEXA_Settings::MobileController mobileController) {
  VEXA_SceneManager::Instance()->SetMobileController(mobileController);
  if (Verbose())
    platform::Debug::Log(std::string("Mobile Controller has been changed to ") + MobileControllerName(mobileController));
}

// Shorthand for two transmission types, true for Automatic and false for Manual; any other type
// needs the enum overload. The null guard runs there.
void VEXA::SetAutomaticGear(const platform::Ref<VEXA_CarController>& vehicle, bool state) {
  SetAutomaticGear(vehicle, state ? VEXA_Gearbox::TransmissionType::Automatic : VEXA_Gearbox::TransmissionType::Manual);
}

// Two guards in order: the vehicle must exist before its gearbox can be asked for. If either is
// missing, the transmission type stays as it was.
void VEXA::SetAutomaticGear(const platform::Ref<VEXA_CarController>& vehicle, VEXA_Gearbox::TransmissionType transmissionType) {
  if (!Require(vehicle, "SetAutomaticGear")) return;
  VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  if (Require(gearbox != nullptr, "Gearbox", vehicle.get(), "SetAutomaticGear")) gearbox->transmissionType = transmissionType;
}

// The assist flag lives on the vehicle's input component, not on the vehicle, hence the second
// guard.
void VEXA::SetHillStartAssist(const platform::Ref<VEXA_CarController>& vehicle, bool state) {
  if (!Require(vehicle, "SetHillStartAssist")) return;
  VEXA_Input* input = vehicle->Inputs().get();
  if (Require(input != nullptr, "Inputs", vehicle.get(), "SetHillStartAssist")) input->hillStartAssist = state;
}

// Only switches the flag and supplies no target speed; use the overload with targetSpeed to give
// one.
void VEXA::SetCruiseControl(const platform::Ref<VEXA_CarController>& vehicle, bool state) {
  if (!Require(vehicle, "SetCruiseControl")) return;
  VEXA_Input* input = vehicle->Inputs().get();
  if (Require(input != nullptr, "Inputs", vehicle.get(), "SetCruiseControl")) input->cruiseControl = state;
}

// Hands state and speed over in one call instead of writing the flag. The speed is passed on
// without a range check here.
void VEXA::SetCruiseControl(const platform::Ref<VEXA_CarController>& vehicle, bool state, float targetSpeed) {
  if (!Require(vehicle, "SetCruiseControl")) return;
  VEXA_Input* input = vehicle->Inputs().get();
  if (Require(input != nullptr, "Inputs", vehicle.get(), "SetCruiseControl")) input->SetCruiseControl(state, targetSpeed);
}

// The same Record call is sent for starting and stopping, so which one happens is up to the
// recorder, not this function.
void VEXA::StartStopRecord(const platform::Ref<VEXA_CarController>& vehicle) {
  if (!Require(vehicle, "StartStopRecord")) return;
  if (VEXA_Recorder* recorder = RecorderOf(vehicle.get(), "StartStopRecord")) recorder->Record();
}

// Plays without naming a clip, so the choice of clip is left to the recorder.
void VEXA::StartStopReplay(const platform::Ref<VEXA_CarController>& vehicle) {
  if (!Require(vehicle, "StartStopReplay")) return;
  if (VEXA_Recorder* recorder = RecorderOf(vehicle.get(), "StartStopReplay")) recorder->Play();
}

void VEXA::StartStopReplay(const platform::Ref<VEXA_CarController>& vehicle, const VEXA_Recorder::RecordedClip& recordedClip) {
  if (!Require(vehicle, "StartStopReplay")) return;
  if (VEXA_Recorder* recorder = RecorderOf(vehicle.get(), "StartStopReplay")) recorder->Play(recordedClip);
}

void VEXA::StopRecordReplay(const platform::Ref<VEXA_CarController>& vehicle) {
  if (!Require(vehicle, "StopRecordReplay")) return;
  if (VEXA_Recorder* recorder = RecorderOf(vehicle.get(), "StopRecordReplay")) recorder->Stop();
}

// ---------------------------------------------------------------------------
// Replays

VEXA_ReplayStartResult VEXA::StartReplay() {
  // The director is fetched on each call, so one that was added or replaced since the last call is
  // picked up.
  VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  if (director == nullptr) {
    platform::Debug::LogWarning(std::string("VEXA.StartReplay") + kNoDirector);
    return VEXA_ReplayStartResult::NoDirector;
  }
  return director->StartReplay();
}

// Without a director this does nothing and logs nothing, so it can be called unconditionally
// during clean-up.
void VEXA::StopReplay() {
  if (VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current()) director->StopReplay();
}

bool VEXA::IsReplayActive() { return VEXA_ReplayDirector::IsActive(); }

// False covers both a missing director and one that declined to resume; neither is logged here.
bool VEXA::ResumeFromReplay() {
  VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  return director != nullptr && director->ResumeFromReplay();
}

bool VEXA::CanResumeReplay() {
  const VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  return director != nullptr && director->CanResume();
}

// Returns only success or failure. The path filled in by SaveClip is not handed back, and its
// error text goes into the warning.
bool VEXA::SaveReplayClip(const std::string& name) {
  VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  if (director == nullptr) {
    platform::Debug::LogWarning(std::string("VEXA.SaveReplayClip") + kNoDirector);
    return false;
  }
  std::string path, error;
  if (director->SaveClip(name, path, error)) return true;
  platform::Debug::LogWarning("VEXA.SaveReplayClip: the clip was not saved. " + error);
  return false;
}

// NoDirector is the one result produced here; any other outcome comes from the director's
// PlayClip.
VEXA_ReplayStartResult VEXA::PlayReplayClip(const VEXA_ReplayClip& clip) {
  VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  if (director == nullptr) {
    platform::Debug::LogWarning(std::string("VEXA.PlayReplayClip") + kNoDirector);
    return VEXA_ReplayStartResult::NoDirector;
  }
  return director->PlayClip(clip);
}

// Needs no director, so clips can be listed in a scene that cannot play them.
std::vector<std::string> VEXA::ListReplayClips() { return VEXA_ReplayClipIO::List(); }

// ---------------------------------------------------------------------------
// Behaviour presets

const VEXA_Settings* VEXA::BehaviorSettings() {
  // Either source may yield null, so both lookups below test the result before reading the
  // presets.
  return platform::Application::isPlaying() ? VEXA_RuntimeSettings::VEXASettingsInstance() : VEXA_Settings::Instance();
}

// The index is forwarded without a range check here. The name overload only gets this far with an
// index found in the preset list.
void VEXA::SetBehavior(int behaviorIndex) {
  VEXA_SceneManager::Instance()->SetBehavior(behaviorIndex);
  if (Verbose()) platform::Debug::Log("Behavior has been changed to " + std::to_string(behaviorIndex));
}

// An empty name, missing settings and an unknown name all come back as -1, so they share one
// warning and leave the current behaviour in place.
void VEXA::SetBehavior(const std::string& behaviorName) {
  const int index = GetBehaviorIndexByName(behaviorName);
  if (index < 0) {
    platform::Debug::LogWarning("Behavior preset '" + behaviorName + "' not found.");
    return;
  }
  SetBehavior(index);
}

void VEXA::ClearBehavior() { VEXA_SceneManager::Instance()->ClearBehavior(); }

// An empty name is rejected first, so it cannot match a preset whose own name is blank. With
// presets Drift and Race, "race" returns 1; if two names differ only in case, the lower index
// wins.
int VEXA::GetBehaviorIndexByName(const std::string& behaviorName) {
  if (behaviorName.empty()) return -1;
  const VEXA_Settings* settings = BehaviorSettings();
  if (settings == nullptr) return -1;
  for (std::size_t i = 0; i < settings->behaviorTypes.size(); ++i)
    if (platform::EqualsIgnoreCase(settings->behaviorTypes[i].behaviorName, behaviorName)) return static_cast<int>(i);
  return -1;
}

// The settings are fetched a second time after the lookup, so the index is checked again against
// the list actually being read. The result points into that vector, so do not keep it across a
// change to the presets.
const VEXA_Settings::BehaviorType* VEXA::GetBehaviorByName(const std::string& behaviorName) {
  const int index = GetBehaviorIndexByName(behaviorName);
  const VEXA_Settings* settings = BehaviorSettings();
  if (settings == nullptr || index < 0 || index >= static_cast<int>(settings->behaviorTypes.size())) return nullptr;
  return &settings->behaviorTypes[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------
// Camera, transport, skid marks, repair

void VEXA::ChangeCamera() { VEXA_SceneManager::Instance()->ChangeCamera(); }

void VEXA::Transport(platform::Vector3 position, platform::Quaternion rotation) {
  VEXA_SceneManager::Instance()->Transport(position, rotation);
}

// Resets the velocity by default, since the last argument is true; use the next overload to keep
// the car's motion.
void VEXA::Transport(const platform::Ref<VEXA_CarController>& vehicle, platform::Vector3 position, platform::Quaternion rotation) {
  if (Require(vehicle, "Transport")) VEXA_SceneManager::Instance()->Transport(vehicle.get(), position, rotation, true);
}

void VEXA::Transport(const platform::Ref<VEXA_CarController>& vehicle, platform::Vector3 position, platform::Quaternion rotation,
                     bool resetVelocity) {
  if (Require(vehicle, "Transport"))
    VEXA_SceneManager::Instance()->Transport(vehicle.get(), position, rotation, resetVelocity);
}

void VEXA::CleanSkidmarks() { VEXA_SkidmarksManager::Instance()->CleanSkidmarks(); }

void VEXA::CleanSkidmarks(int index) { VEXA_SkidmarksManager::Instance()->CleanSkidmarks(index); }

// Only raises a request flag on the damage component; no repair is done within this call, so
// IsRepaired need not be true straight after it.
void VEXA::Repair(const platform::Ref<VEXA_CarController>& carController) {
  if (!Require(carController, "Repair")) return;
  VEXA_Damage* damage = carController->Damage().get();
  if (Require(damage != nullptr, "Damage", carController.get(), "Repair")) damage->repairNow = true;
}

// With no active player vehicle, the reference is empty and the overload's guard logs the warning.
void VEXA::Repair() { Repair(VEXA_SceneManager::Instance()->activePlayerVehicle); }

// A query, so it skips the logging guards and can be polled without filling the log.
bool VEXA::IsRepaired(const platform::Ref<VEXA_CarController>& carController) {
  if (!carController) return true;
  const VEXA_Damage* damage = carController->Damage().get();
  return damage == nullptr || damage->repaired;
}

// ---------------------------------------------------------------------------
// Photo mode and the crash camera

void VEXA::EnterPhotoMode() { VEXA_PhotoMode::Instance()->EnterPhotoMode(); }
void VEXA::ExitPhotoMode() { VEXA_PhotoMode::Instance()->ExitPhotoMode(); }
std::string VEXA::CapturePhoto() { return VEXA_PhotoMode::Instance()->CapturePhoto(); }
void VEXA::SetPhotoCameraMode(VEXA_PhotoMode::PhotoCameraMode mode) { VEXA_PhotoMode::Instance()->SetCameraMode(mode); }
void VEXA::CyclePhotoCameraMode() { VEXA_PhotoMode::Instance()->CyclePhotoCameraMode(); }
void VEXA::SetPhotoFieldOfView(float fieldOfView) { VEXA_PhotoMode::Instance()->SetFieldOfView(fieldOfView); }

// Uses Existing instead of Instance and tests for null, so a scene without a manager simply gives
// false.
bool VEXA::TriggerCrashCam() {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  if (player == nullptr) return false;
  const platform::Vector3 p = player->transform().position();
  const platform::Vector3 f = player->transform().forward();
  // Passes a point ahead of the car and a direction facing back at it, like the surface normal of
  // a wall it has hit. A car at the origin facing (0, 0, 1) gives (0, 0, 2) and (0, 0, -1).
  return VEXA_CrashCamera::Instance()->BeginSequence(player, p + f * 2.0f, -f);
}

// The two flags are tested separately because time recovery can still be running when the shot is
// not. With neither set, the camera instance is not touched.
void VEXA::CancelCrashCam() {
  if (VEXA_CrashCamera::IsActive || VEXA_CrashCamera::OwnsTimeNow) VEXA_CrashCamera::Instance()->EndSequenceImmediate();
}

bool VEXA::IsCrashCamActive() { return VEXA_CrashCamera::IsActive; }

// ---------------------------------------------------------------------------
// Audio routing

bool VEXA::SetAudioOutputBus(platform::AudioMixerGroup* hostGroup) { return VEXA_Audio::SetOutputBus(hostGroup); }
void VEXA::ClearAudioOutputBus() { VEXA_Audio::ClearOutputBus(); }
// The volume is not clamped here, and the result of SetCategoryVolume is returned unchanged.
bool VEXA::SetAudioVolume(VEXA_AudioCategory category, float volume01) {
  return VEXA_Audio::SetCategoryVolume(category, volume01);
}
void VEXA::ClearAudioVolume(VEXA_AudioCategory category) { VEXA_Audio::ClearCategoryVolume(category); }

}  // namespace QuorvaneGames
