#pragma once
// VEXA_CameraModeProbe: checks that the player camera's collision effects
// leave the pivot offset of each camera mode alone. RunAll() takes the first
// player camera with a pivot and its target vehicle and runs two cases per
// mode (collision effects on, then off) for TPS and TOP, and for FPS and
// WHEEL when the vehicle carries a hood or a wheel camera: it switches the
// camera to the mode, lets it settle for `settleSeconds` of real time and
// measures how far the pivot's local position lies from the mode's base;
// with effects on it then starts a collision shake, waits `shakeDecaySeconds`
// and measures again.
//
// The run writes one JSON report "CameraModeProbe_<yyyyMMdd_HHmmss>.json"
// under "VEXA_CameraModeProbe" in the persistent data folder (two runs in
// one second leave the later) and the final line "VEXA_CameraModeProbe: ALL
// PASS|FAILURES (<n> cases). Report: <path>". Without a camera or a player
// vehicle it writes one error line and no report.
//
// One run at a time: RunAll during a run is ignored with a warning. The
// camera's mode and collision-effects switch are given back however the run
// ends, also when the probe is disabled mid-run (then no report is
// written). A mode the camera refuses to enter (the crash and replay modes)
// cannot be given back: the camera then stays in the last tested mode. A
// case that throws is recorded failed with the exception in its note and
// the run goes on. Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

class VEXA_CameraModeProbe : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_CameraModeProbe, platform::Behaviour, "QuorvaneGames.VEXA_CameraModeProbe", 0)

 public:
  using CameraMode = VEXA_Camera::CameraMode;
  static constexpr const char* ClassName = "VEXA_CameraModeProbe";
  static constexpr const char* ReportFilePrefix = "CameraModeProbe_";

  struct CaseResult {
    std::string cameraMode;               // "TPS", "TOP", "FPS" or "WHEEL"
    bool collisionEffects = false;        // the case ran with collision effects on
    platform::Vector3 expectedBase;       // m, the pivot's base in its parent's space
    platform::Vector3 settledPivotLocalPos;  // m, the pivot after the settle wait
    float settledError = 0.0f;            // m, settled pivot to base
    float postShakeError = -1.0f;         // m, pivot to base after the shake decay; -1 without a shake
    bool pass = false;
    std::string note;                     // "OK" or why the case failed
  };
  struct ProbeReport {
    std::string vehicleName;         // the camera's target vehicle's object name
    std::vector<CaseResult> cases;   // in the order run
    bool allPass = true;
  };

  VEXA_CameraModeProbe() = default;
  VEXA_CameraModeProbe(const VEXA_CameraModeProbe&) = default;

  float settleSeconds = 2.0f;       // s of real time after a change of mode or effects
  float shakeDecaySeconds = 4.0f;   // s of real time for the shake spring to decay
  float positionTolerance = 0.25f;  // m, largest pivot-to-base distance of a passing case
  platform::Ref<VEXA_Camera> cam;   // the camera under test, found by the run

  // The last run's report (kept until the next run starts).
  ProbeReport report;

  // Called in every case after the settle wait, before the reading (tests
  // make a case throw there, or disable the probe).
  std::function<void(CameraMode mode, bool effects)> onCaseSettled;

  // Starts a run unless one is under way (then warns and starts nothing).
  void RunAll();
  // True from the start of a run until it has ended or been stopped.
  bool running() const { return running_.get(); }

  platform::Coroutine RunAllRoutine();
  // One case; hands the finished record to `done`.
  platform::Coroutine RunCase(CameraMode mode, bool effects, std::function<void(const CaseResult&)> done);
  // The pivot's base in `mode`: (0, 0, -topCameraDistance) for TOP, else zero.
  platform::Vector3 ExpectedBase(CameraMode mode) const;

 protected:
  void OnDisable() override;

 private:
  // Gives the kept collision-effects switch and mode back to the camera, once.
  void GiveBackCamera();

  platform::Transient<bool> running_;
  platform::Transient<bool> cameraKept_;  // marker for the two kept values below
  bool keptCollisionEffects_ = false;
  CameraMode keptMode_ = CameraMode::TPS;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_CameraModeProbe::CaseResult, cameraMode, collisionEffects, expectedBase,
                settledPivotLocalPos, settledError, postShakeError, pass, note)
PLATFORM_FIELDS(QuorvaneGames::VEXA_CameraModeProbe::ProbeReport, vehicleName, cases, allPass)
