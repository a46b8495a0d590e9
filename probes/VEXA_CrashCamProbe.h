#pragma once
// VEXA_CrashCamProbe: checks the crash camera's slow-motion shot on the
// scene's player vehicle. RunAll() stages shots through the crash camera's
// own operations and the facade (no collision is needed) in nine sections,
// in this order, each followed by a wait until the crash camera is idle:
//
//   CameraMode          the player camera goes to CRASH and back;
//   TimeRestore         the time scale and the physics step are slowed and
//                       given back exactly, also when a shot starts while
//                       the clock is still ramping back;
//   Trigger             scrapes, the cooldown, a missing vehicle, a
//                       non-player vehicle and photo mode start nothing;
//   Facade              VEXA::TriggerCrashCam starts a shot;
//   ShotSelection       an open viewpoint is found, none inside a sealed
//                       box, and a shot into the box changes nothing;
//   CameraMotion        the shot moves, closes in and keeps its sightline;
//   Exit                the duration, input and settled exits;
//   Audio               the mixer pitch is given back;
//   PhotoModeInterplay  photo mode freezes the clock during a shot or its
//                       recovery, and the clock is exact afterwards.
//
// Each check is one named "crashcam-" result with its log line; the report
// (every check in recording order and allPass) goes to "VEXA_CrashCamProbe"
// under the persistent data folder, followed by the DONE line.
//
// The run refuses to start (one failed "setup" check in the report, nothing
// captured) without a player vehicle or camera, in photo mode, or while a
// shot runs or the clock is still recovering. Otherwise it captures the
// time scale, the physics step, four crash-camera fields, photo mode and the
// camera mode, and gives them back when it ends, when any nested routine
// throws (logged with the probe as context; no report then) and when the
// probe is disabled (no report either). The run is driven by RunGuarded,
// which steps the nested routines itself so that an exception anywhere ends
// the whole run cleanly. Main thread only; every wait counts real time.

#include <functional>
#include <string>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/json_record.h"

namespace platform {
class Collider;
}

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Camera;
class VEXA_CrashCamera;

class VEXA_CrashCamProbe : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_CrashCamProbe, platform::Behaviour, "QuorvaneGames.VEXA_CrashCamProbe", 0)

 public:
  static constexpr const char* ClassName = "VEXA_CrashCamProbe";
  static constexpr const char* BoxName = "CrashCamProbeBox";  // the sealed box of the shot-selection section
  static constexpr float IdleGiveUpSeconds = 10.0f;          // s a wait for the idle crash camera lasts at most
  static constexpr const char* DeclinedDetail = "BeginSequence declined - no viable shot in this scene.";
  static constexpr const char* RefusedBusyDetail =
      "Close photo mode and wait for the crash camera to become idle before running the probe.";
  static constexpr const char* RefusedNoPlayerDetail = "No active player vehicle or camera in scene.";

  struct CheckResult {
    std::string name;
    bool pass = false;
    std::string detail;
  };
  struct ProbeReport {
    bool allPass = true;
    std::vector<CheckResult> checks;  // in recording order
  };

  VEXA_CrashCamProbe() = default;
  VEXA_CrashCamProbe(const VEXA_CrashCamProbe&) = default;

  std::vector<CheckResult> results;          // the current run's checks
  platform::Ref<VEXA_CarController> car;     // the player vehicle, taken at the start of the run
  platform::Ref<VEXA_Camera> cam;            // the player camera, taken at the start of the run
  platform::Ref<VEXA_CrashCamera> crashCam;  // the scene's crash camera

  // The snapshot given back by RestoreAll (one capture, one give-back).
  bool hasSnapshot = false;
  float savedTimeScale = 1.0f;
  float savedFixedDeltaTime = 0.02f;
  bool savedAutoTrigger = false;
  float savedMaximumDuration = 0.0f;
  float savedMinimumDuration = 0.0f;
  bool savedCancelOnInput = false;
  bool savedPhotoActive = false;
  int savedCameraMode = 0;  // VEXA_Camera::CameraMode; TPS without a camera

  // Called with the section's name (empty outside the sections) at the
  // start of every wait of the run (tests make a section throw or disable
  // the probe through it).
  std::function<void(const std::string& section)> onSectionWait;

  // Starts a run unless one holds its snapshot. The run's first step (the
  // set-up and the capture) runs within the call.
  void RunAll();
  // The run, its nested routines stepped by hand; gives the snapshot back
  // however the run ends.
  platform::Coroutine RunGuarded();
  platform::Coroutine RunAllRoutine();

  // Records a check and writes its log line.
  void Check(const std::string& name, bool pass, const std::string& detail);
  void CaptureState();
  // Gives the snapshot back; does nothing without one.
  void RestoreAll();

  // Resumes once per frame until `seconds` of real time have passed.
  static platform::Coroutine WaitReal(float seconds);
  // At least one frame, then frames while the crash camera is in a shot or
  // recovering its clock, for at most 10 s of real time.
  platform::Coroutine WaitForTimeIdle();
  // A point 1 m in front of the vehicle's front-most collider, at least 3 m
  // ahead of its origin.
  platform::Vector3 SyntheticAnchorAhead();
  void WriteReport();

  platform::Coroutine SectionCameraMode();
  platform::Coroutine SectionTimeRestore();
  platform::Coroutine SectionTrigger();
  platform::Coroutine SectionFacade();
  platform::Coroutine SectionShotSelection();
  platform::Coroutine SectionCameraMotion();
  platform::Coroutine SectionExit();
  platform::Coroutine SectionAudio();
  platform::Coroutine SectionPhotoModeInterplay();

 protected:
  void OnDisable() override;

 private:
  // The section's waits: the hook, then WaitReal.
  platform::Coroutine Pause(float seconds);
  platform::Coroutine WaitOutRecovery();
  // One frame of a section's own poll, after the hook.
  platform::Coroutine PollFrame();
  void SectionHook();
  // The run's actors; throws when one has gone, which ends the run.
  VEXA_CarController& Car();
  VEXA_Camera& Cam();
  VEXA_CrashCamera& Crash();
  platform::Vector3 ImpactNormal();
  bool BeginShot(platform::Vector3 anchor);
  // Ends a shot that a check said must not start, so the next checks judge
  // their own stimulus.
  platform::Coroutine EndStrayShot();
  // Photo mode opened for 0.3 s: the time scale in it, and once the crash
  // camera is idle again and 0.2 s more have passed.
  platform::Coroutine PhotoModeFreeze(float& duringPhoto, float& afterPhoto);

  std::string section_;
  platform::Transient<std::vector<platform::Collider*>> colliderScratch_;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_CrashCamProbe::CheckResult, name, pass, detail)
PLATFORM_FIELDS(QuorvaneGames::VEXA_CrashCamProbe::ProbeReport, allPass, checks)
