/*
 * Drives the live player camera through its modes and checks where the pivot comes to rest. RunAll
 * starts RunAllRoutine, which finds the camera, keeps its settings and awaits RunCase per mode and
 * effects value; each case hands its record back through a callback into the report. The camera is
 * shared with the scene, so cameraKept_ marks that its settings are owed back: the routine's end,
 * its scope exit and OnDisable call GiveBackCamera, and the first call with the marker set does
 * the work.
 */
#include "vexa/probes/VEXA_CameraModeProbe.h"

#include <stdexcept>
#include <utility>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

// The camera under test with its pivot; a case cannot go on without both.
VEXA_Camera& CameraModeProbeCamera(const platform::Ref<VEXA_Camera>& cam) {
  // Looked up afresh on each call because the camera can be destroyed while a case waits; RunCase
  // therefore calls this again after its waits instead of keeping the old pointer.
  VEXA_Camera* camera = cam.get();
  if (camera == nullptr || camera->pivot.get() == nullptr)
    throw std::runtime_error("the camera or its pivot is gone");
  return *camera;
}

platform::Vector3 CameraModeProbePivot(const VEXA_Camera& camera) {
  return camera.pivot.get()->transform().localPosition();
}

}  // namespace

platform::Vector3 VEXA_CameraModeProbe::ExpectedBase(CameraMode mode) const {
  const VEXA_Camera* camera = cam.get();
  // Read at the moment of the call, so a changed topCameraDistance counts at once: with 12 the TOP
  // base is (0, 0, -12). A missing camera gives zero rather than an exception.
  if (mode != CameraMode::TOP || camera == nullptr) return platform::Vector3::zero();
  return {0.0f, 0.0f, -camera->topCameraDistance};
}

void VEXA_CameraModeProbe::RunAll() {
  // A second run would keep the first run's test mode and switch as the ones to give back.
  if (running_.get()) {
    platform::Debug::LogWarning(ProbeLine(ClassName, "a run is already active; RunAll ignored."), this);
    return;
  }
  StartCoroutine(RunAllRoutine());
}

void VEXA_CameraModeProbe::OnDisable() {
  // The routine is stopped first, so no case can change the camera after it has been given back.
  StopAllCoroutines();
  GiveBackCamera();
  running_.get() = false;
}

void VEXA_CameraModeProbe::GiveBackCamera() {
  // Without the marker nothing was kept, as after a run refused for want of a camera, and the kept
  // fields must not be written to a camera.
  if (!GiveBackOnce(cameraKept_.get())) return;
  VEXA_Camera* camera = cam.get();
  if (camera == nullptr) return;
  camera->enableCollisionEffects = keptCollisionEffects_;
  camera->ChangeCamera(keptMode_);
}

platform::Coroutine VEXA_CameraModeProbe::RunAllRoutine() {
  running_.get() = true;
  // The camera's switch and mode come back however the run ends: here, by
  // an exception, or when the probe is disabled and the routine destroyed.
  const ProbeScopeExit end(this, [this] {
    GiveBackCamera();
    running_.get() = false;
  });

  VEXA_Camera* camera = platform::FindObjectOfType<VEXA_Camera>();
  cam = camera;
  if (camera == nullptr || camera->pivot.get() == nullptr) {
    platform::Debug::LogError(ProbeLine(ClassName, "no VEXA_Camera (with pivot) in the scene."), this);
    co_return;
  }
  VEXA_CarController* vehicle = camera->cameraTarget.playerVehicle.get();
  if (vehicle == nullptr) {
    platform::Debug::LogError(ProbeLine(ClassName, "VEXA_Camera has no player vehicle."), this);
    co_return;
  }

  // Cleared only once camera and vehicle are found, so a refused run leaves the previous report in
  // place.
  report = ProbeReport{};
  report.vehicleName = vehicle->gameObject().name();
  keptCollisionEffects_ = camera->enableCollisionEffects;
  keptMode_ = camera->cameraMode;
  // Set after both values are kept; set earlier, a give-back could write stale ones.
  cameraKept_.get() = true;

  // Two cases per mode: 4 in all without hood and wheel cameras, 8 with both.
  std::vector<CameraMode> modes = {CameraMode::TPS, CameraMode::TOP};
  if (camera->cameraTarget.HoodCamera() != nullptr) modes.push_back(CameraMode::FPS);
  if (camera->cameraTarget.WheelCamera() != nullptr) modes.push_back(CameraMode::WHEEL);

  const auto append = [this](const CaseResult& result) { report.cases.push_back(result); };
  for (const CameraMode mode : modes) {
    for (const bool effects : {true, false}) {
      // A case that throws is recorded failed with the exception as its note.
      const auto threw = [this, mode, effects](const std::string& detail) {
        // The distances keep their defaults here, so a settledError of 0 in such a record is no
        // measurement.
        CaseResult failed;
        failed.cameraMode = VEXA_Camera::ModeName(mode);
        failed.collisionEffects = effects;
        failed.pass = false;
        failed.note = detail;
        report.cases.push_back(std::move(failed));
      };
      co_await RunProbeSection(RunCase(mode, effects, append), "case", this, threw);
    }
  }

  // Given back before the report is written; the scope exit then finds the marker cleared.
  GiveBackCamera();
  report.allPass = true;
  for (const CaseResult& result : report.cases) report.allPass = report.allPass && result.pass;
  const std::string fileName = ProbeText(ReportFilePrefix, ProbeTimeStamp(), ".json");
  if (const auto path = WriteProbeReport(ClassName, fileName, report, this))
    platform::Debug::Log(ProbeLine(ClassName, ProbeText(report.allPass ? "ALL PASS" : "FAILURES", " (",
                                                        static_cast<int>(report.cases.size()),
                                                        " cases). Report: ", path->string())),
                         this);
}

platform::Coroutine VEXA_CameraModeProbe::RunCase(CameraMode mode, bool effects,
                                                  std::function<void(const CaseResult&)> done) {
  CaseResult result;
  result.cameraMode = VEXA_Camera::ModeName(mode);
  result.collisionEffects = effects;
  result.postShakeError = -1.0f;

  VEXA_Camera* camera = &CameraModeProbeCamera(cam);
  // Switch and mode are both set before the wait, so one settle time covers both changes.
  camera->enableCollisionEffects = effects;
  camera->ChangeCamera(mode);
  co_await platform::WaitForSecondsRealtime(settleSeconds);
  if (onCaseSettled) {
    onCaseSettled(mode, effects);
    // Disabled from the hook: the stop takes effect at the next suspension,
    // before the case touches the camera again.
    if (!enabled()) co_await platform::NextFrame{};
  }

  camera = &CameraModeProbeCamera(cam);
  result.expectedBase = ExpectedBase(mode);
  result.settledPivotLocalPos = CameraModeProbePivot(*camera);
  result.settledError = platform::Vector3::Distance(result.settledPivotLocalPos, result.expectedBase);
  // The limit itself passes. With a TOP base of (0, 0, -12) and tolerance 0.25, a pivot at z -11.8
  // is 0.2 m off and passes; one left at zero is 12 m off and fails.
  const bool settled = result.settledError <= positionTolerance;

  // Stays true with effects off, where no shake is started and the settled distance alone decides.
  bool shakeReturned = true;
  if (effects) {
    camera->TriggerCollisionShake(1.0f);
    co_await platform::WaitForSecondsRealtime(shakeDecaySeconds);
    camera = &CameraModeProbeCamera(cam);
    result.postShakeError = platform::Vector3::Distance(CameraModeProbePivot(*camera), ExpectedBase(mode));
    shakeReturned = result.postShakeError <= positionTolerance;
  }

  result.pass = settled && shakeReturned;
  // When both readings fail, the note names only the settle failure; postShakeError still holds
  // the second distance.
  if (!settled)
    result.note = ProbeText("Pivot settled ", platform::Format(result.settledError, "F3"),
                            " away from the expected base \u2014 collision system is stomping the mode-authored "
                            "pivot offset.");
  else if (shakeReturned)
    result.note = "OK";
  else
    result.note = ProbeText("Pivot did not return to the mode base after a collision shake (error ",
                            platform::Format(result.postShakeError, "F3"), ").");
  if (done) done(result);
}

}  // namespace QuorvaneGames
