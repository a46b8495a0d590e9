#pragma once
// VEXA: the static entry point through which game code, the demo and the test
// harnesses drive the system without knowing its modules: spawning, the
// player vehicle, control and engine, gearbox mode and driver aids, the
// per-car recorder, replays, behaviour presets, the camera, transport, skid
// marks, repair, photo mode, the crash camera and audio routing. Every
// operation is a validated forward to the part that owns the feature; a
// missing target vehicle or module logs a warning naming the operation and
// does nothing. It holds no state and never throws.

#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/effects/VEXA_AudioCategory.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayStartResult.h"

namespace platform {
class AudioMixerGroup;
}

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_ReplayClip;

class VEXA {
 public:
  VEXA() = delete;

  // Vehicles and the player.
  static VEXA_CarController* SpawnVEXO(const VEXA_CarController* vehicleTemplate, platform::Vector3 position,
                                       platform::Quaternion rotation, bool registerAsPlayerVehicle,
                                       bool isControllable, bool isEngineRunning);
  static void RegisterPlayerVehicle(const platform::Ref<VEXA_CarController>& vehicle);
  static void RegisterPlayerVehicle(const platform::Ref<VEXA_CarController>& vehicle, bool isControllable);
  static void RegisterPlayerVehicle(const platform::Ref<VEXA_CarController>& vehicle, bool isControllable, bool engineState);
  static void DeRegisterPlayerVehicle();
  static void SetControl(const platform::Ref<VEXA_CarController>& vehicle, bool isControllable);
  static void SetExternalControl(const platform::Ref<VEXA_CarController>& vehicle, bool isExternal);
  static void SetEngine(const platform::Ref<VEXA_CarController>& vehicle, bool engineState);
  static void SetMobileController(VEXA_Settings::MobileController mobileController);
  static void SetAutomaticGear(const platform::Ref<VEXA_CarController>& vehicle, bool state);
  static void SetAutomaticGear(const platform::Ref<VEXA_CarController>& vehicle, VEXA_Gearbox::TransmissionType transmissionType);
  static void SetHillStartAssist(const platform::Ref<VEXA_CarController>& vehicle, bool state);
  static void SetCruiseControl(const platform::Ref<VEXA_CarController>& vehicle, bool state);
  static void SetCruiseControl(const platform::Ref<VEXA_CarController>& vehicle, bool state, float targetSpeed);
  static void StartStopRecord(const platform::Ref<VEXA_CarController>& vehicle);
  static void StartStopReplay(const platform::Ref<VEXA_CarController>& vehicle);
  static void StartStopReplay(const platform::Ref<VEXA_CarController>& vehicle, const VEXA_Recorder::RecordedClip& recordedClip);
  static void StopRecordReplay(const platform::Ref<VEXA_CarController>& vehicle);

  // Replays, through the scene's current replay director.
  static VEXA_ReplayStartResult StartReplay();
  static void StopReplay();
  static bool IsReplayActive();
  static bool ResumeFromReplay();
  static bool CanResumeReplay();
  static bool SaveReplayClip(const std::string& name);
  static VEXA_ReplayStartResult PlayReplayClip(const VEXA_ReplayClip& clip);
  // The saved clip files, newest first.
  static std::vector<std::string> ListReplayClips();

  // Behaviour presets.
  static void SetBehavior(int behaviorIndex);
  static void SetBehavior(const std::string& behaviorName);
  static void ClearBehavior();
  // The first preset whose name equals behaviorName ignoring case, or -1.
  static int GetBehaviorIndexByName(const std::string& behaviorName);
  static const VEXA_Settings::BehaviorType* GetBehaviorByName(const std::string& behaviorName);

  // Camera, transport, skid marks, repair.
  static void ChangeCamera();
  static void Transport(platform::Vector3 position, platform::Quaternion rotation);
  static void Transport(const platform::Ref<VEXA_CarController>& vehicle, platform::Vector3 position, platform::Quaternion rotation);
  static void Transport(const platform::Ref<VEXA_CarController>& vehicle, platform::Vector3 position, platform::Quaternion rotation,
                        bool resetVelocity);
  static void CleanSkidmarks();
  static void CleanSkidmarks(int index);
  static void Repair(const platform::Ref<VEXA_CarController>& carController);
  static void Repair();
  // True for an absent vehicle or one without damage.
  static bool IsRepaired(const platform::Ref<VEXA_CarController>& carController);

  // Photo mode and the crash camera.
  static void EnterPhotoMode();
  static void ExitPhotoMode();
  static std::string CapturePhoto();
  static void SetPhotoCameraMode(VEXA_PhotoMode::PhotoCameraMode mode);
  static void CyclePhotoCameraMode();
  static void SetPhotoFieldOfView(float fieldOfView);
  // A shot of the player vehicle hitting a point 2 m ahead of it; false
  // without a player vehicle or when the crash camera refuses.
  static bool TriggerCrashCam();
  // Ends a running shot or a running time recovery at once.
  static void CancelCrashCam();
  static bool IsCrashCamActive();

  // Audio routing.
  static bool SetAudioOutputBus(platform::AudioMixerGroup* hostGroup);
  static void ClearAudioOutputBus();
  static bool SetAudioVolume(VEXA_AudioCategory category, float volume01);
  static void ClearAudioVolume(VEXA_AudioCategory category);

 private:
  static bool Require(const platform::Ref<VEXA_CarController>& vehicle, const char* caller);
  static bool Require(bool componentExists, const char* componentName, const VEXA_CarController* vehicle,
                      const char* caller);
  // The vehicle's recorder, after the add-on container's and its own guard.
  static VEXA_Recorder* RecorderOf(VEXA_CarController* vehicle, const char* caller);
  // The presets: the runtime copy while playing, the stored asset otherwise.
  static const VEXA_Settings* BehaviorSettings();
};

}  // namespace QuorvaneGames
