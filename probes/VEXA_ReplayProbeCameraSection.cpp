// The replay probe's camera section: a drive that parks a second car beside
// the player car and runs the car into a wall, then one replay of that ring
// buffer in which the camera director is judged: its trackside plan, the
// camera mode and rig of every shot, its own object left where it stands,
// the change-camera action ignored, focus re-targeting the camera, crash
// slow motion (VEXA_ReplayProbeCameraSlowMo.cpp), a Tick that allocates
// nothing, and the camera given back when the replay stops.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

using Shot = VEXA_ReplayDirector::ReplayShot;
using Mode = VEXA_Camera::CameraMode;

constexpr const char* kCameraTvPlannedGate = "replay-camera-tv-planned";
constexpr const char* kCameraRestoredGate = "replay-camera-restored";
constexpr const char* kCameraAllocGate = "replay-camera-alloc-free";
constexpr const char* kCameraNoSession = "no director, or a replay is still active";
constexpr const char* kCameraNoCamera = "no active VEXA_Camera";
// The settling loop ends once the car is at or below this speed, or after 15 s of real time if it
// never slows that far.
constexpr float kCameraSettleSpeed = 0.5f;           // m/s
constexpr double kCameraSettleRealSeconds = 15.0;
constexpr double kCameraRunGameSeconds = 8.0, kCameraRunRealSeconds = 30.0;
constexpr float kCameraSecondCarSide = 12.0f, kCameraSecondCarLift = 0.3f;  // m
// The lift is added to the height of the car's origin. The wall is 3 m high and centred there, so
// it spans from 0.5 m below that origin to 2.5 m above it.
constexpr float kCameraWallAhead = 50.0f, kCameraWallLift = 1.0f;           // m
// Bounds the focus stepping, so a slot that never takes the focus cannot keep the loop running.
constexpr int kCameraFocusSteps = 16;
// The positive control must show at least this much per object, otherwise the allocation counter
// counts as dead and the gate fails.
constexpr float kCameraMinBytesPerObject = 8.0f;
// Allocations an amplified frame may make over the quiet floor: the counter
// reports bytes asked for, so small per-tick allocations (1000 ticks of 1 B
// stay under the byte tolerance) are caught by their number.
constexpr std::int64_t kCameraAllocCountTolerance = VEXA_ReplayProbe::CAMERA_ALLOC_TICKS / 100;

constexpr const char* kCameraTvPlannedWhatFails =
    "The trackside plan is empty (the start does not plan the focus slot, the segment walk ignores the present flag "
    "or the slot's first frame, or every candidate is thrown away), a planned position cannot see the car at its "
    "segment's middle frame (the sightline is not a hard reject, or it is cast only from the camera to the car), a "
    "planned position sits inside geometry, or the plan reads the wrong buffer or frames outside the window.";
constexpr const char* kCameraRestoredWhatFails =
    "Ending the replay does not give back the camera's mode, target or parent (it stays in REPLAY under the rig or "
    "keeps following the last focused car); a director shot does not hang the camera under a dedicated rig root; a "
    "shot that uses one of the player camera's own modes sets the wrong one; the director moves its own object; the "
    "change-camera action works during a replay; or a focus change does not re-target the camera.";
constexpr const char* kCameraAllocWhatFails =
    "The camera director allocates per frame: a text built in its tick, a physics query that allocates its results, "
    "a component lookup or scene-wide object search per frame, a closure or a container made in the per-frame path; "
    "or the positive control was not seen (the counter is dead).";

double CamSectionRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

std::string CamSectionObjectName(const platform::Transform* t) {
  return t != nullptr ? t->gameObject().name() : "null";
}

VEXA_CarController* CamSectionTarget(const VEXA_Camera& cam) { return cam.cameraTarget.playerVehicle.get(); }

// The shot tour's field-of-view text: "F1", or "?" without a render camera.
std::string CamSectionFov(const VEXA_Camera& cam) {
  const platform::Camera* render = cam.actualCamera.get();
  return render != nullptr ? platform::Format(render->fieldOfView(), "F1") : "?";
}

// The drive's closing step: impact counting off, the listener gone, control released.
struct CameraDriveClosing {
  // Built only after the listener is subscribed and counting is on, since the destructor undoes
  // both. The probe is held as a plain pointer and has to outlive this object.
  explicit CameraDriveClosing(VEXA_ReplayProbe* p) : probe(p) {}
  // A copy would run the closing step a second time, possibly in the middle of a later drive.
  CameraDriveClosing(const CameraDriveClosing&) = delete;
  CameraDriveClosing& operator=(const CameraDriveClosing&) = delete;
  VEXA_ReplayProbe* probe;
  // Runs on the explicit reset at the end of the drive, and also when the coroutine is destroyed
  // while it is suspended. After the reset the optional is empty, so the step is not repeated.
  ~CameraDriveClosing() {
    probe->countImpacts = false;
    VEXA_Events::OnVEXACollisionEnter.Unsubscribe(probe, &VEXA_ReplayProbe::OnProbeCollisionEnter);
    probe->ReleaseControl();
  }
};

// The allocation gate's closing step: the control sink emptied (the
// per-frame counter needs no ending).
struct CameraAllocClosing {
  VEXA_ReplayProbe* probe;
  // Covers the ways out that do not reach the gate's own emptying of the sink, such as the
  // coroutine being destroyed during a wait.
  ~CameraAllocClosing() {
    for (auto& slot : probe->controlSink) slot.reset();
  }
};

// The replay flag cleared for the bypassed call; the camera's mode and
// switch count put back with it on every way out of the guard test.
class CameraCycleRestore {
 public:
  // The count is passed in by the caller because it has to be read before the test zeroes it.
  CameraCycleRestore(VEXA_Camera& cam, int savedCount) : cam_(cam), savedCount_(savedCount) {}
  // The override goes first, so the replay flag is back before the camera fields are written. The
  // mode is set to TPS, not to a remembered value, so the guard test must be entered from the
  // Chase shot in that mode.
  ~CameraCycleRestore() {
    flag_.reset();
    cam_.cameraMode = Mode::TPS;
    cam_.cameraSwitchCount = savedCount_;
  }
  CameraCycleRestore(const CameraCycleRestore&) = delete;
  CameraCycleRestore& operator=(const CameraCycleRestore&) = delete;
  void Bypass() { flag_.emplace(false); }
  // Ends the override early; the destructor's own reset then finds an empty optional and does
  // nothing.
  void EndBypass() { flag_.reset(); }

 private:
  VEXA_Camera& cam_;
  int savedCount_;
  std::optional<VEXA_ReplayDirector::ActiveFlagOverride> flag_;
};

}  // namespace

std::string VEXA_ReplayProbe::CarNameOrNull(const VEXA_CarController* vehicle) {
  return vehicle != nullptr ? vehicle->gameObject().name() : "null";
}

void VEXA_ReplayProbe::LogCameraSection() {
  const platform::Scene* scene = platform::SceneManager::GetActiveScene();
  platform::Debug::Log(ProbeLine(ClassName, "camera section on '" + CarNameOrNull(car.get()) + "' in scene '" +
                                                (scene != nullptr ? scene->name() : std::string()) + "'"),
                       this);
}

// A negative slot means the car was not recorded, and the focus is left alone. The loop stops as
// soon as the slot matches, so a slot already in focus costs no step. Reaching the step limit is
// not reported.
void VEXA_ReplayProbe::StepFocusTo(VEXA_ReplayDirector& d, int slot) {
  if (slot < 0) return;
  for (int i = 0; i < kCameraFocusSteps && d.FocusSlot() != slot; ++i) d.FocusNext();
}

platform::Coroutine VEXA_ReplayProbe::RunCameraGates() {
  // The drive comes first because the session gates replay the ring buffer it fills. Each gate is
  // awaited to its end before the next begins, and the session gates refuse to run while a replay
  // is still active.
  co_await RecordCameraDrive();
  co_await RunCameraSessionGates();
  co_await RunCameraClipModeGate();
  co_await RunCameraTvHandoverGate();
  co_await RunCameraNoCrashHijackGate();
  co_await RunCameraFollowsNewPlayerGate();
  co_await RunCameraTeardownGate();
}

platform::Coroutine VEXA_ReplayProbe::RecordCameraDrive() {
  // Cleared before the early return, so a drive that cannot run does not leave an earlier clip
  // behind.
  cameraClip.reset();
  VEXA_ReplayDirector* d = director.get();
  VEXA_CarController* vehicle = car.get();
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || vehicle == nullptr) co_return;

  // The second car is spawned once and kept for later runs. It stands 12 m along the player car's
  // right with the same rotation, and is raised slightly. Without a template or a successful spawn
  // the drive goes on alone.
  if (!cameraSecondCar) {
    const platform::Transform& t = vehicle->transform();
    if (const VEXA_CarController* source = PrototypeTemplate()) {
      VEXA_CarController* second = VEXA::SpawnVEXO(
          source, t.position() + t.right() * kCameraSecondCarSide + platform::Vector3::up() * kCameraSecondCarLift,
          t.rotation(), false, false, true);
      cameraSecondCar = second;
      if (second != nullptr) second->gameObject().SetName(CameraSecondCarName);
    }
  }
  // The box is removed before counting begins, since a contact with it could be taken for the
  // crash into the wall.
  if (platform::GameObject* box = dropBox.get()) platform::Destroy(box);
  dropBox = nullptr;

  AcquireDriveControl();
  liveImpacts = 0;
  countImpacts = true;
  VEXA_Events::OnVEXACollisionEnter.Subscribe(this, &VEXA_ReplayProbe::OnProbeCollisionEnter);
  // Made right after the subscription with no wait between, so no way out from here skips the
  // closing step. It is an optional so that it can be ended before the function does.
  std::optional<CameraDriveClosing> closing;
  closing.emplace(this);
  float peakKmh = 0.0f;

  const double settleStart = CamSectionRealNow();
  for (;;) {
    // The car is looked up on each pass because it may vanish during the wait. A missing car or
    // body ends the loop like a settled one does.
    VEXA_CarController* c = car.get();
    const platform::Rigidbody* body = c != nullptr ? c->Rigid().get() : nullptr;
    if (body == nullptr || body->velocity().magnitude() <= kCameraSettleSpeed ||
        CamSectionRealNow() - settleStart >= kCameraSettleRealSeconds)
      break;
    SetHold();
    co_await waitFixed;
  }
  co_await WaitGameSeconds(2.0f, true);
  liveImpacts = 0;  // contacts while settling and held do not count

  vehicle = car.get();
  // An existing wall is reused where it stands; only a missing one is built from the car's present
  // heading.
  if (vehicle != nullptr && !cameraWall) {
    platform::Vector3 ahead = vehicle->transform().forward();
    // The heading is flattened so that a pitched car does not place the wall above or below the
    // road. A heading with almost no horizontal part cannot be normalised or used for a look
    // rotation, hence the zero and identity fallbacks.
    ahead.y = 0.0f;
    ahead = ahead.magnitude() <= 0.00001f ? platform::Vector3::zero() : ahead.normalized();
    platform::GameObject* wall = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
    wall->SetName(CameraWallName);
    wall->transform().SetPositionAndRotation(
        vehicle->transform().position() + ahead * kCameraWallAhead + platform::Vector3::up() * kCameraWallLift,
        ahead == platform::Vector3::zero() ? platform::Quaternion::identity()
                                           : platform::Quaternion::LookRotation(ahead, platform::Vector3::up()));
    // The scale is in the wall's own axes: 8 m across the path, 3 m high and 1 m thick along the
    // heading, so the broad face meets the car.
    wall->transform().SetLocalScale({8.0f, 3.0f, 1.0f});
    cameraWall = wall;
    // Gives physics the new pose at once, so the collider is in place before the run starts.
    platform::Physics::SyncTransforms();
  }

  const double start = platform::Time::timeAsDouble();
  const double realStart = CamSectionRealNow();
  // The first counted impact ends the run. The two time budgets end it when the car never reaches
  // the wall or the game clock crawls.
  while (liveImpacts == 0 && platform::Time::timeAsDouble() - start < kCameraRunGameSeconds &&
         CamSectionRealNow() - realStart < kCameraRunRealSeconds) {
    HandOverInputs(1.0f, 0.0f, 0.0f, 0.0f);
    VEXA_CarController* c = car.get();
    // Speed is sampled before each step, and the loop is left on the first impact, so the slowed
    // car after the crash is not sampled. The factor turns m/s into km/h: 20 m/s becomes 72.
    if (const platform::Rigidbody* body = c != nullptr ? c->Rigid().get() : nullptr)
      peakKmh = std::max(peakKmh, body->velocity().magnitude() * 3.6f);
    co_await waitFixed;
  }
  co_await WaitGameSeconds(1.5f, true);  // the crash and the moments after it are in the buffer
  // Control and the listener are released before the buffer is captured, so the early return below
  // leaves nothing attached.
  closing.reset();

  d = director.get();
  if (d == nullptr) co_return;
  std::string error;
  cameraClip = d->CaptureClip(CameraClipName, error);
  const VEXA_ReplayCapture* capture = d->Capture();
  // A car without a slot and a lost capture both read -1. The metric prints "none" instead for a
  // second car that does not exist.
  const auto slotOf = [capture](const VEXA_CarController* c) {
    return capture != nullptr && c != nullptr ? capture->SlotOf(c) : -1;
  };
  std::string value = "impactsOnPlayer=" + std::to_string(liveImpacts) +
                      " peakSpeedBeforeWall=" + platform::Format(peakKmh, "F1") +
                      "km/h recordedSeconds=" + platform::Format(d->RecordedSeconds(), "F1") +
                      " playerSlot=" + std::to_string(slotOf(car.get())) + " secondCarSlot=" +
                      (cameraSecondCar ? std::to_string(slotOf(cameraSecondCar.get())) : std::string("none")) +
                      " clip=";
  // A failed capture is not a gate failure here; its error text goes into the metric in place of
  // the clip's figures.
  if (const VEXA_ReplayClip* clip = cameraClip.get())
    value += std::to_string(clip->frameCount) + " frames, " + std::to_string(clip->VehicleCount()) + " vehicles, " +
             std::to_string(clip->events.size()) + " events";
  else
    value += "none (" + error + ")";
  AddMetric("camera.drive", value);
}

// Calls the action twice: once as a replay leaves it, then once with the replay flag cleared as a
// control. The first result shows whether the action was ignored, the second that it would have
// done something otherwise. There is no wait inside, so no frame passes while the flag is cleared.
VEXA_ReplayProbe::CameraCycleResult VEXA_ReplayProbe::TestChangeCameraGuard(
    VEXA_Camera& cam, const std::function<void(VEXA_Camera&)>& changeCamera) {
  CameraCycleResult result;
  // Takes the current count as an argument before the next line zeroes it; on return the
  // destructor puts it back.
  CameraCycleRestore restore(cam, cam.cameraSwitchCount);
  cam.cameraSwitchCount = 0;
  changeCamera(cam);
  result.switchCountAfter = cam.cameraSwitchCount;
  result.modeAfterCycle = cam.cameraMode;
  // Zeroed again so that the second figure holds only what the unguarded call added.
  cam.cameraSwitchCount = 0;
  restore.Bypass();
  changeCamera(cam);
  restore.EndBypass();
  result.unguardedMode = cam.cameraMode;
  result.unguardedCount = cam.cameraSwitchCount;
  return result;
}

platform::Coroutine VEXA_ReplayProbe::RunCameraSessionGates() {
  VEXA_ReplayDirector* d = director.get();
  // Both gates are reported as failed here, so a session that could not start still shows up under
  // each of their names.
  if (d == nullptr || VEXA_ReplayDirector::IsActive()) {
    Check(kCameraTvPlannedGate, false, kCameraNoSession, kCameraTvPlannedWhatFails);
    Check(kCameraRestoredGate, false, kCameraNoSession, kCameraRestoredWhatFails);
    co_return;
  }
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  platform::Ref<VEXA_Camera> camRef = manager != nullptr ? manager->activePlayerCamera : platform::Ref<VEXA_Camera>{};
  if (!camRef) {
    Check(kCameraTvPlannedGate, false, kCameraNoCamera, kCameraTvPlannedWhatFails);
    Check(kCameraRestoredGate, false, kCameraNoCamera, kCameraRestoredWhatFails);
    co_return;
  }
  VEXA_Camera* cam = camRef.get();
  // The mode, target and parent are read before the replay starts, because the replay changes
  // them. They are the yardstick for the comparison after the stop.
  const Mode preMode = cam->cameraMode;
  const platform::Ref<VEXA_CarController> preTarget = cam->cameraTarget.playerVehicle;
  const platform::Ref<platform::Transform> preParent = cam->transform().parent();
  const std::string preTargetName = CarNameOrNull(preTarget.get());
  const platform::Vector3 directorPosition = d->transform().position();
  const platform::Quaternion directorRotation = d->transform().rotation();

  const VEXA_ReplayStartResult started = d->StartReplay();
  const bool running = started == VEXA_ReplayStartResult::Started;
  std::string planText = "not started";
  bool planOk = false;
  // The plan is looked up only after a successful start. Otherwise the text stays "not started"
  // and the gate fails on the start result.
  if (running) planOk = EvaluateTvPlan(*DirectorTvPlan(d), planText);
  Check(kCameraTvPlannedGate, running && planOk,
        std::string("result=") + VEXA_ReplayStartResultName(started) + " message='" + d->LastStartMessage() + "' " +
            planText,
        kCameraTvPlannedWhatFails);
  AddMetric("camera.tvPlan", planText);
  if (!running) {
    Check(kCameraRestoredGate, false,
          std::string("StartReplay=") + VEXA_ReplayStartResultName(started) + " '" + d->LastStartMessage() + "'",
          kCameraRestoredWhatFails);
    co_return;
  }

  // The selected shot is what was asked for and the active shot is what is on screen. A fresh
  // replay has to show Auto selected while Chase is active in TPS mode.
  const bool beganInAuto =
      d->SelectedShot() == Shot::Auto && d->ActiveShot() == Shot::Chase && cam->cameraMode == Mode::TPS;
  d->SetPaused(true);
  // The playhead is parked at 80% of the timeline, 8 s into a 10 s one, so the whole shot tour is
  // judged at one fixed moment.
  d->Seek(0.8f * d->TimelineLength());
  co_await platform::NextFrame{};

  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;  // the scene took them away; RestoreAll ends the replay
  platform::Transform* rig = d->CameraRig();
  // The rig has to be a scene root. Under the director's own transform, or being that transform,
  // it could not move without disturbing the object that must stay where it stands.
  const bool rigDedicated =
      rig != nullptr && rig != &d->transform() && rig->parent() == nullptr && !rig->IsChildOf(d->transform());

  static constexpr std::array<Shot, 8> kOrder = {Shot::TV,  Shot::Orbit, Shot::Free,      Shot::Chase,
                                                 Shot::Top, Shot::Hood,  Shot::Cinematic, Shot::Impact};
  std::string shots;
  bool shotsRight = true, sawReplayUnderRig = false, requiredAvailable = true;
  for (const Shot shot : kOrder) {
    d = director.get();
    cam = camRef.get();
    if (d == nullptr || cam == nullptr) co_return;
    // These shots must be available for the gate to pass. Hood and Cinematic may be absent, and
    // Impact is demanded only if the recording holds an impact.
    const bool required = shot == Shot::TV || shot == Shot::Chase || shot == Shot::Orbit || shot == Shot::Free ||
                          shot == Shot::Top || (shot == Shot::Impact && d->ImpactCount() > 0);
    const std::string name = VEXA_ReplayCameraDirector::ShotName(shot);
    if (!d->IsShotAvailable(shot)) {
      shots += " " + name + ":unavailable";
      if (required) requiredAvailable = false;
      continue;
    }
    d->SelectShot(shot);
    // Orbit and Free get some input so they are judged while being steered. Free's input is set
    // back to zero after the wait, so it does not carry into later shots.
    if (shot == Shot::Orbit) d->OrbitInput({40.0f, -10.0f}, 2.0f);
    if (shot == Shot::Free) d->FreeInput({0.0f, 0.0f, 1.0f}, {0.0f, 0.0f});
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    d = director.get();
    cam = camRef.get();
    if (d == nullptr || cam == nullptr) co_return;
    if (shot == Shot::Free) d->FreeInput({}, {});
    const VEXA_ReplayCameraDirector* cameraDirector = d->CameraDirector();
    Shot expected = shot;
    // Trackside has a shot to show only where a planned segment covers the playhead. Elsewhere the
    // director is expected to fall back to Chase while TV stays selected.
    if (shot == Shot::TV && !(cameraDirector != nullptr && TvCoversPlayhead(*DirectorTvPlan(d)))) expected = Shot::Chase;
    const Mode expectedMode = ExpectedCameraMode(static_cast<int>(expected));
    const Mode mode = cam->cameraMode;
    // Two other modes are accepted: TRUCKTRAILER when Chase is expected, and TPS during Cinematic.
    const bool modeRight = mode == expectedMode || (expected == Shot::Chase && mode == Mode::TRUCKTRAILER) ||
                           (mode == Mode::TPS && shot == Shot::Cinematic);
    rig = d->CameraRig();
    // The parent matters only for shots that use the REPLAY mode; the player camera's own modes
    // pass this test whatever they hang under.
    const bool rigRight = expectedMode != Mode::REPLAY || cam->transform().parent() == rig;
    const bool directorRight = d->ActiveShot() == expected && d->SelectedShot() == shot;
    // Remembers that at least one REPLAY shot really hung under the rig. Without it the gate could
    // pass on a tour that never put the camera there.
    if (modeRight && expectedMode == Mode::REPLAY && rigRight) sawReplayUnderRig = true;
    if (!(modeRight && directorRight && rigRight)) shotsRight = false;
    shots += " " + name + ":" + VEXA_Camera::ModeName(mode);
    if (expectedMode == Mode::REPLAY) shots += rigRight ? "/rig" : "/NOT-RIG";
    if (!directorRight) shots += std::string("/active=") + VEXA_ReplayCameraDirector::ShotName(d->ActiveShot());
    shots += " fov=" + CamSectionFov(*cam);
  }

  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;
  const platform::Vector3 moved = d->transform().position() - directorPosition;
  const platform::Quaternion q = d->transform().rotation();
  // The dot product of two unit quaternions is 1 for equal rotations and drops as they part. The
  // position limit is a squared length, so it allows a shift of about 0.01 mm.
  const float dot = q.x * directorRotation.x + q.y * directorRotation.y + q.z * directorRotation.z +
                    q.w * directorRotation.w;
  const bool directorUnmoved = moved.sqrMagnitude() < 1e-10f && dot > 0.999999f;

  // Chase is picked first because the guard test compares against TPS and leaves the camera in
  // that mode.
  d->SelectShot(Shot::Chase);
  co_await platform::NextFrame{};
  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;
  const CameraCycleResult cycle = TestChangeCameraGuard(*cam, [](VEXA_Camera& c) { c.ChangeCamera(); });
  co_await platform::NextFrame{};
  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;
  // The control call must have changed both mode and count; otherwise an action that does nothing
  // at all would look suppressed. The last two terms check that the frame after the test still
  // shows Chase.
  const bool cycleSuppressed = cycle.unguardedMode != Mode::TPS && cycle.unguardedCount != 0 &&
                               cycle.modeAfterCycle == Mode::TPS && cycle.switchCountAfter == 0 &&
                               cam->cameraMode == Mode::TPS && d->ActiveShot() == Shot::Chase;
  shots += std::string(" | ChangeCamera() from cameraSwitchCount 0 under Chase -> ") +
           VEXA_Camera::ModeName(cycle.modeAfterCycle) + " count " + std::to_string(cycle.switchCountAfter) +
           " (must stay TPS / 0); control with the guard bypassed -> " +
           VEXA_Camera::ModeName(cycle.unguardedMode) + " count " + std::to_string(cycle.unguardedCount) +
           " (must move); cycle suppressed=" + platform::FormatBool(cycleSuppressed);

  const platform::Ref<VEXA_CarController> focusBefore = d->FocusVehicle();
  const VEXA_ReplayCapture* capture = d->Capture();
  // Stays -1 when the second car is missing or was not recorded. The check on which car got the
  // focus is then waived, and the later step to this slot leaves the focus alone.
  const int secondSlot =
      cameraSecondCar && capture != nullptr ? capture->SlotOf(cameraSecondCar.get()) : -1;
  d->SelectShot(Shot::Chase);
  d->FocusNext();
  co_await platform::NextFrame{};
  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;
  const platform::Ref<VEXA_CarController> focusNext = d->FocusVehicle();
  // It is not enough that the director reports a new focus; the camera's own target has to be that
  // same car.
  const bool nextRetargeted = focusNext && CamSectionTarget(*cam) == focusNext.get();
  // The second car, or another recorded car of the scene's own slotted between the two.
  const bool nextIsSecond = secondSlot < 0 || (focusNext && focusNext.get() == cameraSecondCar.get()) ||
                            (focusNext && focusNext.get() != focusBefore.get() && capture != nullptr &&
                             capture->SlotOf(focusNext.get()) >= 0);
  const VEXA_ReplayCameraDirector* cameraDirector = d->CameraDirector();
  // Read while the next car still has the focus, before stepping back. It goes into the report
  // only and does not affect the verdict.
  const int secondPlanned = cameraDirector != nullptr ? cameraDirector->DebugTvPlannedSegments() : 0;
  d->FocusPrevious();
  co_await platform::NextFrame{};
  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;
  // Stepping back must return both the director's focus and the camera's target to the first car.
  const bool back = d->FocusVehicle() == focusBefore.get() && CamSectionTarget(*cam) == focusBefore.get();
  const bool focusOk = back && nextRetargeted && nextIsSecond;
  const std::string focusDetail =
      "focus " + CarNameOrNull(focusBefore.get()) + " -> " + CarNameOrNull(focusNext.get()) +
      " (secondCarSlot=" + std::to_string(secondSlot) + ", its TV segments=" + std::to_string(secondPlanned) +
      ", cameraTarget follows=" + platform::FormatBool(nextRetargeted) + ") -> back=" + platform::FormatBool(back);
  d->SelectShot(Shot::Auto);
  co_await platform::NextFrame{};

  // Both sub-gates run inside the replay started above and need it active, so they have to stay
  // ahead of the stop.
  co_await RunCameraSlowMoGates(camRef, secondSlot);
  co_await RunCameraAllocGate();

  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;
  d->SetPaused(true);
  // Moves the camera away from its starting state before the stop: onto the second car if it was
  // recorded, and under the rig through Orbit. If it were still following its first target, the
  // restore test could pass without anything being given back.
  StepFocusTo(*d, secondSlot);
  d->SelectShot(Shot::Orbit);
  co_await platform::NextFrame{};
  d = director.get();
  cam = camRef.get();
  if (d == nullptr || cam == nullptr) co_return;
  const std::string beforeStop = std::string("before StopReplay mode=") + VEXA_Camera::ModeName(cam->cameraMode) +
                                 " target=" + CarNameOrNull(CamSectionTarget(*cam)) + " underRig=" +
                                 platform::FormatBool(cam->transform().parent() == d->ExistingCameraRig() &&
                                                      d->ExistingCameraRig() != nullptr);
  d->StopReplay();
  co_await platform::NextFrame{};
  cam = camRef.get();
  if (cam == nullptr) co_return;

  const Mode postMode = cam->cameraMode;
  const VEXA_CarController* postTarget = CamSectionTarget(*cam);
  const platform::Transform* postParent = cam->transform().parent();
  // Targets and parents are compared by identity, so two null pointers match: a camera that had no
  // parent before must have none afterwards.
  const bool targetRestored = postTarget == preTarget.get();
  const bool modeRestored = postMode == preMode;
  const bool parentRestored = postParent == preParent.get();
  const bool pass = targetRestored && rigDedicated && sawReplayUnderRig && cycleSuppressed && shotsRight &&
                    requiredAvailable && directorUnmoved && beganInAuto && focusOk && modeRestored && parentRestored;
  const std::string preModeName = VEXA_Camera::ModeName(preMode);
  const std::string postModeName = VEXA_Camera::ModeName(postMode);
  Check(kCameraRestoredGate, pass,
        "pre mode=" + preModeName + " target=" + preTargetName + " parent=" + CamSectionObjectName(preParent.get()) +
            " | beganInAuto(Chase/TPS)=" + platform::FormatBool(beganInAuto) +
            " rigIsDedicatedRoot=" + platform::FormatBool(rigDedicated) +
            " directorTransformUnmoved=" + platform::FormatBool(directorUnmoved) + " | shots:" + shots +
            " | sawReplayUnderRig=" + platform::FormatBool(sawReplayUnderRig) +
            " shotsRight=" + platform::FormatBool(shotsRight) +
            " requiredAvailable=" + platform::FormatBool(requiredAvailable) + " | " + focusDetail + " | " +
            beforeStop + " | after StopReplay mode=" + postModeName + " target=" + CarNameOrNull(postTarget) +
            " parent=" + CamSectionObjectName(postParent) + " parentRestored=" + platform::FormatBool(parentRestored) +
            " | modeRestored=" + platform::FormatBool(modeRestored) + " (pre=" + preModeName + " post=" +
            postModeName + ") targetRestored=" + platform::FormatBool(targetRestored) + " (pre=" + preTargetName +
            " post=" + CarNameOrNull(postTarget) + ")",
        kCameraRestoredWhatFails);
}

// Measures by amplification: many ticks are packed into one frame, and that frame's allocations
// are held against a quiet frame's. A small cost per tick, lost in the noise of a single one, then
// stands out. A batch of known allocations proves that the counter sees anything at all.
platform::Coroutine VEXA_ReplayProbe::RunCameraAllocGate() {
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || !VEXA_ReplayDirector::IsActive() || d->CameraDirector() == nullptr) {
    Check(kCameraAllocGate, false, "no replay running", kCameraAllocWhatFails);
    co_return;
  }
  // Playback is stopped at the end of the timeline, so quiet and amplified frames differ chiefly
  // by the added ticks.
  d->SetPaused(true);
  d->Seek(d->TimelineLength());
  co_await platform::NextFrame{};

  static constexpr std::array<Shot, 5> kShots = {Shot::TV, Shot::Orbit, Shot::Free, Shot::Impact, Shot::Auto};
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::array<std::int64_t, kShots.size()> best{}, bestCount{};
  std::array<bool, kShots.size()> measured{};
  std::int64_t baselineMin = kMax, controlBest = kMax, baselineCountMin = kMax;
  const CameraAllocClosing closing{this};
  // Without a counter nothing can be measured, and the gate fails rather than passing on absent
  // figures.
  if (!platform::AllocationCounter::FrameCounterAvailable()) {
    Check(kCameraAllocGate, false,
          "the per-frame allocation counter is not available in this runtime; the camera director was not measured",
          kCameraAllocWhatFails);
    co_return;
  }
  // The counters describe the frame that has finished. Work is therefore done first, a frame is
  // awaited, and only then is the figure read.
  const auto lastFrame = [] { return static_cast<std::int64_t>(platform::AllocationCounter::LastFrameBytes()); };
  const auto lastCount = [] { return static_cast<std::int64_t>(platform::AllocationCounter::LastFrameCount()); };

  // Lets the cost of the seek and of the setup above drop out of the last-frame figures before the
  // floor is taken.
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};
  for (int i = 0; i < ALLOC_BASELINE_FRAMES; ++i) {
    // The minimum is kept because unrelated work can only add to a frame's figure; the lowest one
    // is closest to the true floor.
    baselineMin = std::min(baselineMin, lastFrame());
    baselineCountMin = std::min(baselineCountMin, lastCount());
    co_await platform::NextFrame{};
  }
  for (int r = 0; r < ALLOC_REPEATS; ++r) {
    RunPositiveControl();
    co_await platform::NextFrame{};
    controlBest = std::min(controlBest, lastFrame());
  }
  for (std::size_t s = 0; s < kShots.size(); ++s) {
    // Starts at the largest value so that any reading replaces it. A shot skipped below keeps it,
    // and the measured flag stops it from being read as a result.
    best[s] = bestCount[s] = kMax;
    d = director.get();
    if (d == nullptr || !d->IsShotAvailable(kShots[s])) continue;
    d->SelectShot(kShots[s]);
    // These frames keep the cost of switching shots out of the first amplified reading.
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    measured[s] = true;
    for (int r = 0; r < ALLOC_REPEATS; ++r) {
      d = director.get();
      if (VEXA_ReplayCameraDirector* cameraDirector = d != nullptr ? d->CameraDirector() : nullptr)
        for (int i = 0; i < CAMERA_ALLOC_TICKS; ++i) cameraDirector->Tick(0.016f);
      co_await platform::NextFrame{};
      best[s] = std::min(best[s], lastFrame());
      bestCount[s] = std::min(bestCount[s], lastCount());
    }
  }
  for (auto& slot : controlSink) slot.reset();

  // The floor is subtracted before dividing. With 1000 control objects, a floor of 2000 B and a
  // control frame of 18000 B, this would give 16 B per object, which is enough to count as alive.
  const double perObject = static_cast<double>(controlBest - baselineMin) / ALLOC_CONTROL_OBJECTS;
  const bool instrumentAlive = perObject >= static_cast<double>(kCameraMinBytesPerObject);
  d = director.get();
  const int impacts = d != nullptr ? d->ImpactCount() : 0;
  bool allZero = true, missing = false;
  std::string entries;
  for (std::size_t s = 0; s < kShots.size(); ++s) {
    const std::string name = VEXA_ReplayCameraDirector::ShotName(kShots[s]);
    if (!measured[s]) {
      entries += " " + name + ":not available";
      // An unmeasured shot fails the gate, except Impact when the recording holds no impacts to
      // show.
      if (!(kShots[s] == Shot::Impact && impacts == 0)) missing = true;
      continue;
    }
    const std::int64_t over = best[s] - baselineMin;
    const std::int64_t overCount = bestCount[s] - baselineCountMin;
    // Bytes and allocation count must both stay near the floor. One small allocation every 50
    // ticks may pass the byte test, yet it makes 20 allocations in 1000 ticks against a tolerance
    // of 10, and fails.
    const bool zero = best[s] <= baselineMin + ALLOC_TOLERANCE_BYTES && overCount <= kCameraAllocCountTolerance;
    allZero = allZero && zero;
    entries += " " + name + "=" + std::to_string(best[s]) + " B (" + std::to_string(over) + " over floor, " +
               platform::Format(static_cast<double>(over) / CAMERA_ALLOC_TICKS, "F3") +
               " B/tick, " + std::to_string(overCount) + " allocations over floor, zero=" +
               platform::FormatBool(zero) + ")";
  }
  // Hands the session back in Auto, the same shot that was selected before this gate was called.
  if (d != nullptr) d->SelectShot(Shot::Auto);
  Check(kCameraAllocGate, allZero && !missing && instrumentAlive,
        "baselineFrameMin=" + std::to_string(baselineMin) + " B; control=" + std::to_string(controlBest) + " B -> " +
            platform::Format(perObject, "F1") + " B/object (instrumentAlive=" + platform::FormatBool(instrumentAlive) +
            "); " + std::to_string(CAMERA_ALLOC_TICKS) + " Ticks per amplified frame:" + entries +
            "; rule: min(amplified) <= min(quiet) + " + std::to_string(ALLOC_TOLERANCE_BYTES) + " B and " +
            std::to_string(kCameraAllocCountTolerance) + " allocations",
        kCameraAllocWhatFails);
}

}  // namespace QuorvaneGames
