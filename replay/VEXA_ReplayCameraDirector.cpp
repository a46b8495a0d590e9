/*
 * Drives the camera while a replay plays. Begin saves the camera's mode, target and parent,
 * allocates the trackside plan and picks a car to follow; Tick then keeps focus, shot and rig up
 * to date, and End gives the camera back. Chase, Hood, Top and Cinematic use the camera's own
 * modes, while TV, Orbit, Free and Impact move a rig that the camera is parked under.
 * selectedShot_ is what was asked for and activeShot_ what is shown; they differ under Auto and
 * where TV has no coverage.
 */
#include "vexa/replay/VEXA_ReplayCameraDirector.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"
#include "vexa/platform/app/clock.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;

namespace {

// Serves as the score that any real candidate beats, and as the time of the last triggered impact
// when there is none.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();

bool HasHood(const VEXA_CarController* vehicle) {
  return vehicle != nullptr && vehicle->GetComponentInChildren<VEXA_HoodCamera>() != nullptr;
}

bool HasWheelCamera(const VEXA_CarController* vehicle) {
  return vehicle != nullptr && vehicle->GetComponentInChildren<VEXA_WheelCamera>() != nullptr;
}

// The horizontal part of a direction, normalised; world forward when it is
// (nearly) vertical or zero.
Vector3 Flat(Vector3 v) {
  v.y = 0.0f;
  // The limit is on the squared length, so a horizontal part shorter than 0.001 counts as none.
  // Normalising it would give an arbitrary or zero direction.
  return v.sqrMagnitude() < 1e-6f ? Vector3::forward() : v.normalized();
}

// Places the transform at the spot looking at the point, or only moves it
// there when the two (nearly) coincide.
void PlaceLooking(platform::Transform& t, Vector3 spot, Vector3 look) {
  // A look rotation needs a direction; when there is none the transform keeps the rotation it had.
  if ((look - spot).sqrMagnitude() > 1e-6f)
    t.SetPositionAndRotation(spot, Quaternion::LookRotation(look - spot, Vector3::up()));
  else
    t.SetPosition(spot);
}

}  // namespace

VEXA_ReplayCameraDirector::VEXA_ReplayCameraDirector(VEXA_ReplayDirector* director) : director_(director) {}

VEXA_ReplayCameraDirector::~VEXA_ReplayCameraDirector() = default;

// ---- Helpers ----

Vector3 VEXA_ReplayCameraDirector::LookPoint(const VEXA_CarController& vehicle) {
  // Raised along the world's up, not the car's, so the point stays above the root when the car has
  // rolled over.
  return vehicle.transform().position() + Vector3::up() * LOOK_HEIGHT;
}

VEXA_CarController* VEXA_ReplayCameraDirector::FocusCar() const {
  if (focusSlot_ < 0 || playback_ == nullptr) return nullptr;
  return playback_->SlotVehicle(focusSlot_);
}

float VEXA_ReplayCameraDirector::TimelineSeconds() const {
  if (playback_ == nullptr || buffer_ == nullptr) return 0.0f;
  // Counted from the start of the window: at frame 1250 of a window starting at 1000, a step of
  // 0.02 gives 5 seconds. Impact times are compared with this value.
  return static_cast<float>(playback_->Frame() - playback_->WindowStart()) * buffer_->StepSeconds;
}

int VEXA_ReplayCameraDirector::WholeSteps(float seconds, float stepSeconds) {
  if (!(stepSeconds > 0.0f)) return 1;
  // Halves go to the even neighbour: 1.25 s at a step of 0.5 is 2.5 and becomes 2, while 1.75 s is
  // 3.5 and becomes 4. The result is at least 1 because callers divide by it and use it as a loop
  // stride, where 0 would never end.
  const float steps = std::nearbyint(seconds / stepSeconds);  // the default rounding: half to even
  return steps >= 1.0f ? static_cast<int>(steps) : 1;
}

bool VEXA_ReplayCameraDirector::SightlineBlocked(Vector3 from, Vector3 to, const platform::Transform* subject,
                                                 bool& subjectCrosses) {
  // hits_ is scratch space shared with FindGround, so hits of an earlier cast must be used up
  // before this is called.
  return VEXA_ShotScoring::IsSightlineBlocked(from, to, OCCLUSION_MASK, subject, hits_, subjectCrosses);
}

bool VEXA_ReplayCameraDirector::Blocked(Vector3 from, Vector3 to, const platform::Transform* subject) {
  bool crosses = false;
  return SightlineBlocked(from, to, subject, crosses);
}

bool VEXA_ReplayCameraDirector::SphereOccupied(Vector3 at) {
  // Only the number of overlaps matters, so it does no harm if the array is too small to hold them
  // all. Triggers do not count as obstacles.
  return platform::Physics::OverlapSphereNonAlloc(at, TV_CAMERA_RADIUS, overlaps_, OCCLUSION_MASK,
                                                  platform::QueryTriggerInteraction::Ignore) > 0;
}

// ---- Life cycle ----

void VEXA_ReplayCameraDirector::ResetShotState() {
  retargetPending_ = false;
  // SetFocus ignores the slot that is already in focus, so this has to be -1 for the first
  // SetFocus in Begin to take effect.
  focusSlot_ = -1;
  slowMo_ = false;
  lastTriggeredImpactTime = kMinusInfinity;
  slowMoPreviousFocus = -1;
  selectedShot_ = ReplayShot::Auto;
  activeShot_ = ReplayShot::Chase;
  slowMoRestoreFocus = false;
  impactReady = false;
  impactHiddenSeconds = impactRetrySeconds = 0.0f;
  autoCutIndex = 0;
  autoHoldElapsed = autoHoldDuration = autoNextAttempt = tvLostSeconds = 0.0f;
  orbitPitch = 15.0f;
  orbitDistance = 7.0f;
  orbitAppliedDistance = 0.0f;
  freeMoveInput = freeLookInput = platform::Vector2();
  // With no planned slots the segment queries answer "none" until AllocatePlan has run for the new
  // replay.
  planSlots_ = 0;
  DebugTvCandidatesEvaluated = 0;
  DebugTvPlanMilliseconds = 0.0;
}

void VEXA_ReplayCameraDirector::Begin() {
  // Both flags fall first, so if Begin gives up below, Tick does nothing and End leaves the
  // camera's state alone.
  running_ = savedValid_ = false;
  buffer_ = director_ != nullptr ? director_->Buffer() : nullptr;
  if (testFaults.planOnRecordingBuffer && director_ != nullptr && director_->IsPlayingClip())
    buffer_ = director_->RecordingBuffer();
  playback_ = director_ != nullptr ? director_->Playback() : nullptr;
  capture_ = director_ != nullptr ? director_->Capture() : nullptr;
  VEXA_SceneManager* manager = director_ != nullptr ? director_->CachedSceneManager() : nullptr;
  if (manager == nullptr) manager = VEXA_SceneManager::Instance();
  playerCamera_ = manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
  ResetShotState();
  VEXA_Camera* camera = Camera();
  if (camera == nullptr || buffer_ == nullptr || playback_ == nullptr || capture_ == nullptr) {
    if (VEXA_RuntimeSettings::VerboseLog())
      platform::Debug::Log(
          "VEXA_ReplayCameraDirector: no active VEXA_Camera in the scene, so the replay plays without camera "
          "direction.");
    return;
  }
  // Has to be read before SetFocus and SelectShot, which change the camera's target, mode and
  // parent.
  savedMode_ = camera->cameraMode;
  savedTarget_ = camera->TargetVehicle();
  savedParent_ = camera->transform().parent();
  savedValid_ = true;
  cinematicCamera_ = platform::FindObjectOfType<VEXA_CinematicCamera>();
  // The order matters: SetFocus plans the slot's trackside positions, which PlanSlot refuses until
  // the plan has its size, and SelectShot returns at once unless running_ is set.
  AllocatePlan();
  running_ = true;
  SetFocus(playback_->FocusSlot >= 0 ? playback_->FocusSlot : 0);
  SelectShot(ReplayShot::Auto);
}

void VEXA_ReplayCameraDirector::End() {
  running_ = false;
  // Slow motion belongs to the director, so it has to be switched off there or it would outlast
  // the replay's camera.
  if (slowMo_) {
    slowMo_ = false;
    if (director_ != nullptr) director_->SetCrashSlowMo(false);
  }
  slowMoRestoreFocus = false;
  lastTriggeredImpactTime = kMinusInfinity;
  VEXA_Camera* camera = Camera();
  if (savedValid_ && camera != nullptr && !testFaults.keepCameraOnEnd) {
    VEXA_SceneManager* manager = director_ != nullptr ? director_->CachedSceneManager() : nullptr;
    if (manager == nullptr) manager = VEXA_SceneManager::Instance();
    VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    VEXA_CarController* saved = savedTarget_.get();
    // If the player changed cars since Begin, the camera goes to the car driven now; otherwise it
    // returns to the saved one.
    VEXA_CarController* vehicle =
        player != nullptr && player != saved && !testFaults.restoreSavedTarget ? player : saved;
    camera->cameraMode = savedMode_;
    if (vehicle != nullptr) {
      // The car given back may not be the one the mode was saved with. Hood and wheel modes need a
      // matching camera on the car, so without one the mode becomes TPS.
      if (savedMode_ == CameraMode::FPS && !HasHood(vehicle)) camera->cameraMode = CameraMode::TPS;
      if (savedMode_ == CameraMode::WHEEL && !HasWheelCamera(vehicle)) camera->cameraMode = CameraMode::TPS;
      if (camera->gameObject().activeInHierarchy()) {
        camera->SetTarget(vehicle);
      } else {
        // SetTarget is kept for an active camera, as in Retarget. An inactive one gets a fresh
        // target with the vehicle written in directly.
        camera->cameraTarget = VEXA_Camera::CameraTarget{};
        camera->cameraTarget.playerVehicle = vehicle;
      }
      camera->ResetCamera();
    } else {
      camera->RemoveTarget();
      if (savedMode_ != CameraMode::FPS && savedMode_ != CameraMode::WHEEL) camera->ResetCamera();
    }
    platform::Transform& t = camera->transform();
    platform::Transform* rig = director_ != nullptr ? director_->ExistingCameraRig() : nullptr;
    platform::Transform* savedParent = savedParent_.get();
    // The parent is restored only where this replay can have changed it: the camera still hangs
    // under the rig, or it has no parent and the saved mode is one of those listed in
    // ModeUnparents. A parent from elsewhere, such as a mount on the car, is kept. The world pose
    // is preserved.
    if ((rig != nullptr && t.parent() == rig) ||
        (t.parent() == nullptr && savedParent != nullptr && ModeUnparents(savedMode_)))
      t.SetParent(savedParent, true);
  }
  // From here a second End finds nothing saved and does not touch the camera again.
  savedValid_ = false;
  savedTarget_ = nullptr;
  savedParent_ = nullptr;
  playerCamera_ = nullptr;
  buffer_ = nullptr;
  playback_ = nullptr;
  capture_ = nullptr;
  cinematicCamera_ = nullptr;
  focusSlot_ = -1;
  selectedShot_ = ReplayShot::Auto;
  activeShot_ = ReplayShot::Chase;
}

void VEXA_ReplayCameraDirector::ForceCameraUpdate() {
  if (VEXA_Camera* camera = Camera()) camera->forceUpdateWhileFrozen = true;
}

void VEXA_ReplayCameraDirector::Tick(float unscaledDeltaTime) {
  if (!running_) return;
  VEXA_Camera* camera = Camera();
  if (camera == nullptr) {
    running_ = false;  // nothing can be given back to a destroyed camera
    return;
  }
  if (testFaults.tickAllocationBytes > 0) testAllocation_ = std::make_unique<std::byte[]>(testFaults.tickAllocationBytes);
  // A NaN or infinite time counts as 0, and a long hitch is cut to MAX_FRAME_SECONDS so that the
  // orbits and easing below do not jump.
  const float dt = std::isfinite(unscaledDeltaTime) ? std::clamp(unscaledDeltaTime, 0.0f, MAX_FRAME_SECONDS) : 0.0f;
  // Makes up for a Retarget that found the camera inactive.
  if (retargetPending_ && camera->gameObject().activeInHierarchy()) Retarget();
  // Comes before the shot logic, because trackside coverage and the rig both depend on which slot
  // is in focus.
  EnsureFocusPresent();
  // Detects a jump back in time: after an impact triggered at 12 s, a playhead below 10.5 s
  // forgets it, so the same impact can trigger again. The margin of 1.5 s keeps small steps back
  // from doing so.
  if (TimelineSeconds() < lastTriggeredImpactTime - 1.5f) lastTriggeredImpactTime = kMinusInfinity;
  if (selectedShot_ == ReplayShot::Auto && !VEXA_PhotoMode::IsActive)
    TickAuto(dt);
  else if (testFaults.slowOnPickedShots && selectedShot_ != ReplayShot::Auto && director_ != nullptr)
    director_->SetCrashSlowMo(FindUpcomingImpact(TimelineSeconds()) >= 0);
  // While TV is selected, the view falls back to Chase where no segment covers the playhead and
  // returns to TV where one does. The selection itself stays TV, which is what makes the return
  // possible.
  if (selectedShot_ == ReplayShot::TV) {
    const bool covered = HasValidSegmentAtPlayhead();
    if (!covered && activeShot_ == ReplayShot::TV && !testFaults.tvWithoutPlan)
      EnterShot(ReplayShot::Chase);
    else if ((covered || testFaults.tvWithoutPlan) && activeShot_ != ReplayShot::TV)
      EnterShot(ReplayShot::TV);
  }
  if (IsDirectorShot(activeShot_)) {
    // Repeated on each tick; once the camera is in REPLAY mode and under the rig this changes
    // nothing, but it takes the camera back if something moved it away.
    ParkUnderRig(*camera);
    UpdateRig(dt);
  }
}

void VEXA_ReplayCameraDirector::UpdateRig(float dt) {
  if (director_ == nullptr) return;
  if (testFaults.moveDirectorObject)
    director_->transform().SetPosition(director_->transform().position() + Vector3::up() * 0.01f);
  platform::Transform* rig = director_->CameraRig();
  if (rig == nullptr) return;
  switch (activeShot_) {
    case ReplayShot::TV: UpdateTv(*rig, FocusCar()); break;
    case ReplayShot::Orbit: UpdateOrbit(*rig, FocusCar(), dt); break;
    case ReplayShot::Free: UpdateFree(*rig, dt); break;
    case ReplayShot::Impact: UpdateImpact(*rig, FocusCar(), dt); break;
    default: break;
  }
}

// ---- Shots ----

bool VEXA_ReplayCameraDirector::IsDirectorShot(ReplayShot shot) {
  // These shots are placed by UpdateRig. The others leave the placing to one of the camera's own
  // modes.
  return shot == ReplayShot::TV || shot == ReplayShot::Orbit || shot == ReplayShot::Free ||
         shot == ReplayShot::Impact;
}

bool VEXA_ReplayCameraDirector::ModeUnparents(CameraMode mode) {
  return mode == CameraMode::TPS || mode == CameraMode::TOP || mode == CameraMode::TRUCKTRAILER;
}

const char* VEXA_ReplayCameraDirector::ShotName(ReplayShot shot) {
  switch (shot) {
    case ReplayShot::Auto: return "Auto";
    case ReplayShot::TV: return "TV";
    case ReplayShot::Chase: return "Chase";
    case ReplayShot::Orbit: return "Orbit";
    case ReplayShot::Free: return "Free";
    case ReplayShot::Hood: return "Hood";
    case ReplayShot::Impact: return "Impact";
    case ReplayShot::Top: return "Top";
    case ReplayShot::Cinematic: return "Cinematic";
  }
  return "Unknown";
}

bool VEXA_ReplayCameraDirector::IsShotAvailable(ReplayShot shot) const {
  if (!running_ || Camera() == nullptr) return false;
  // Asked before the focus car is looked at, because choosing an impact sets the focus to the slot
  // of its event.
  if (shot == ReplayShot::Impact) return playback_ != nullptr && playback_->ImpactCount() > 0;
  const VEXA_CarController* car = FocusCar();
  if (car == nullptr) return false;
  switch (shot) {
    case ReplayShot::Auto:
    case ReplayShot::Chase:
    case ReplayShot::Orbit:
    case ReplayShot::Free:
    case ReplayShot::Top: return true;
    // One valid segment anywhere in the window is enough. SelectShot shows Chase for as long as
    // the playhead is outside the valid ones.
    case ReplayShot::TV: return SlotHasValidSegment(focusSlot_);
    // Looked at now, not taken from the focus change: a hood camera can be
    // switched on or off while its car stays in focus.
    case ReplayShot::Hood: return HasHood(car);
    case ReplayShot::Cinematic: {
      const VEXA_CinematicCamera* cinematic = cinematicCamera_.get();
      return cinematic != nullptr && cinematic->isActiveAndEnabled() && cinematic->pivot.get() != nullptr;
    }
    default: return false;
  }
}

std::string VEXA_ReplayCameraDirector::UnavailableReason(ReplayShot shot) const {
  // The tests follow the order of IsShotAvailable, so the text names the condition that failed
  // first.
  if (!running_ || Camera() == nullptr) return "there is no active VEXA_Camera.";
  if (FocusCar() == nullptr && shot != ReplayShot::Impact) return "no recorded vehicle is in focus.";
  switch (shot) {
    case ReplayShot::TV: return "no trackside position sees the focused vehicle's recorded path.";
    case ReplayShot::Hood: return "the focused vehicle has no Hood Camera.";
    case ReplayShot::Impact: return "the replay window has no impact.";
    case ReplayShot::Cinematic: return "the scene has no active VEXA_CinematicCamera.";
    default: return "it is not available.";
  }
}

void VEXA_ReplayCameraDirector::SelectShot(ReplayShot shot) {
  if (!running_) return;
  if (!IsShotAvailable(shot)) {
    platform::Debug::LogWarning(std::string("VEXA_ReplayDirector: SelectShot(") + ShotName(shot) + ") ignored - " +
                                UnavailableReason(shot));
    return;
  }
  EndSlowMo(false);
  // Kept so that a failed impact search can put the selection back. activeShot_ has not changed by
  // then, so the current view simply goes on.
  const ReplayShot previous = selectedShot_;
  selectedShot_ = shot;
  ReplayShot enter = shot;
  if (shot == ReplayShot::Impact) {
    if (!SetupNearestImpact()) {
      selectedShot_ = previous;
      platform::Debug::LogWarning(
          "VEXA_ReplayDirector: SelectShot(Impact) ignored - no unoccluded camera position exists around the impact.");
      return;
    }
  } else if (shot == ReplayShot::TV) {
    enter = HasValidSegmentAtPlayhead() ? ReplayShot::TV : ReplayShot::Chase;
  } else if (shot == ReplayShot::Auto) {
    autoCutIndex = 0;
    autoHoldElapsed = 0.0f;
    // The hold time and the next attempt start out equal, both counted from the reset
    // autoHoldElapsed.
    autoHoldDuration = autoNextAttempt = AutoCutSeconds(0);
    enter = NextAutoShot(ReplayShot::Auto, 0);
  }
  EnterShot(enter);
}

bool VEXA_ReplayCameraDirector::SetupNearestImpact() {
  if (playback_ == nullptr || buffer_ == nullptr) return false;
  const float now = TimelineSeconds();
  int best = -1;
  float bestGap = std::numeric_limits<float>::infinity();
  for (int i = 0; i < playback_->ImpactCount(); ++i) {
    const float gap = std::fabs(playback_->ImpactTime(i) - now);
    // Distance in time counts in both directions, and a tie keeps the impact found first: at 10 s,
    // impacts at 8 s and 12 s listed in that order give the one at 8 s.
    if (gap < bestGap) {
      bestGap = gap;
      best = i;
    }
  }
  if (best < 0) return false;
  const int eventIndex = playback_->ImpactEventIndex(best);
  // The framing is settled before the focus moves, so a search without result leaves the followed
  // car unchanged.
  if (eventIndex < 0 || !SetupImpact(best)) return false;
  SetFocus(buffer_->EventAt(eventIndex).slot);
  return true;
}

void VEXA_ReplayCameraDirector::EnterShot(ReplayShot shot) {
  // Must be set before EnterReplayMode below, whose UpdateRig picks the shot to place from this
  // field.
  activeShot_ = shot;
  if (Camera() == nullptr) return;
  switch (shot) {
    case ReplayShot::Chase: EnterCameraMode(CameraMode::TPS); break;
    case ReplayShot::Orbit:
      // Seeding comes first because EnterReplayMode places the rig from the seeded values straight
      // away. The Free shot follows the same order.
      SeedOrbit();
      EnterReplayMode();
      break;
    case ReplayShot::TV:
    case ReplayShot::Impact: EnterReplayMode(); break;
    case ReplayShot::Free:
      SeedFree();
      EnterReplayMode();
      break;
    case ReplayShot::Hood: EnterCameraMode(CameraMode::FPS); break;
    case ReplayShot::Top: EnterCameraMode(CameraMode::TOP); break;
    case ReplayShot::Cinematic: EnterCameraMode(CameraMode::CINEMATIC); break;
    case ReplayShot::Auto: break;
  }
}

void VEXA_ReplayCameraDirector::EnterCameraMode(CameraMode mode) {
  VEXA_Camera* camera = Camera();
  if (camera == nullptr) return;
  camera->cameraMode = mode;
  // Called after the mode is set, since Retarget checks the mode against the car and may turn FPS
  // into TPS.
  Retarget();
  VEXA_CarController* car = FocusCar();
  // With time stopped, the camera is put directly at the estimated chase position instead of being
  // left where the previous shot had it.
  if (mode == CameraMode::TPS && platform::Time::timeScale() <= 0.0f && car != nullptr)
    PlaceLooking(camera->transform(), ChaseEstimate(*car), LookPoint(*car));
}

void VEXA_ReplayCameraDirector::EnterReplayMode() {
  VEXA_Camera* camera = Camera();
  if (camera == nullptr) return;
  // The rig is placed first, so the camera joins it at the new spot. The second update follows the
  // mode change and reset in ParkUnderRig and so has the last word on placement and field of view.
  // A time of 0 keeps the impact orbit from advancing.
  UpdateRig(0.0f);
  ParkUnderRig(*camera);
  UpdateRig(0.0f);
}

void VEXA_ReplayCameraDirector::ParkUnderRig(VEXA_Camera& camera) {
  // The reset happens only on the change of mode, not on each tick that passes through here.
  if (camera.cameraMode != CameraMode::REPLAY) {
    camera.cameraMode = CameraMode::REPLAY;
    camera.ResetCamera();
  }
  // The camera's own REPLAY mode leaves the parenting to the director.
  if (testFaults.cameraOffRig) return;
  platform::Transform* rig = director_ != nullptr ? director_->CameraRig() : nullptr;
  platform::Transform& t = camera.transform();
  if (rig == nullptr || t.parent() == rig) return;
  t.SetParent(rig, false);
  // With a zero local pose the camera coincides with the rig, so moving the rig moves the view.
  t.SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
}

Vector3 VEXA_ReplayCameraDirector::ChaseEstimate(const VEXA_CarController& vehicle) const {
  const VEXA_Camera* camera = Camera();
  const float distance = camera != nullptr ? camera->TPSDistance : 0.0f;
  const float height = camera != nullptr ? camera->TPSHeight : 0.0f;
  const platform::Transform& t = vehicle.transform();
  // The forward direction is flattened first, so the distance stays horizontal on a slope. For a
  // car at the origin facing +z, a distance of 6 and a height of 2 give (0, 2, -6).
  return t.position() - Flat(t.forward()) * distance + Vector3::up() * height;
}

void VEXA_ReplayCameraDirector::SetFieldOfView(float fov) {
  VEXA_Camera* camera = Camera();
  if (camera == nullptr) return;
  camera->targetFieldOfView = fov;
  // The rendering camera is set along with the target value, so the angle holds at once after a
  // cut.
  if (platform::Camera* render = camera->actualCamera.get()) render->SetFieldOfView(fov);
}

// ---- Focus ----

void VEXA_ReplayCameraDirector::SetFocus(int slot) {
  if (slot == focusSlot_ || playback_ == nullptr) return;
  VEXA_CarController* vehicle = playback_->SlotVehicle(slot);
  // A slot without a vehicle leaves the former focus in place.
  if (vehicle == nullptr) return;
  focusSlot_ = slot;
  const bool hasHood = HasHood(vehicle);
  if (VEXA_Camera* camera = Camera()) {
    if ((camera->cameraMode == CameraMode::WHEEL && !HasWheelCamera(vehicle)) ||
        (camera->cameraMode == CameraMode::FPS && !hasHood))
      camera->cameraMode = CameraMode::TPS;
  }
  Retarget();
  // The trackside plan is made here, the first time a slot gets the focus, and before the test
  // below, which reads it.
  PlanSlot(slot);
  if ((activeShot_ == ReplayShot::TV && !SlotHasValidSegment(slot)) ||
      (activeShot_ == ReplayShot::Hood && !hasHood))
    EnterShot(ReplayShot::Chase);
}

void VEXA_ReplayCameraDirector::Retarget() {
  VEXA_Camera* camera = Camera();
  VEXA_CarController* car = FocusCar();
  if (camera == nullptr || car == nullptr) return;
  if (!camera->gameObject().activeInHierarchy()) {
    // Tick retries once the camera is active again. Until then the camera keeps its old target
    // although focusSlot_ has already moved.
    retargetPending_ = true;
    return;
  }
  retargetPending_ = false;
  if (camera->cameraMode == CameraMode::FPS && !HasHood(car)) camera->cameraMode = CameraMode::TPS;
  camera->SetTarget(car);
}

void VEXA_ReplayCameraDirector::EnsureFocusPresent() {
  if (playback_ == nullptr) return;
  const std::int64_t frame = playback_->Frame();
  // The focus is kept while its slot is present at the playhead. Otherwise the playback's own
  // focus slot is tried, then the lowest slot present; if no slot is present, nothing changes.
  if (focusSlot_ >= 0 && playback_->IsSlotPresent(focusSlot_, frame)) return;
  const int fallback = playback_->FocusSlot;
  if (fallback >= 0 && playback_->IsSlotPresent(fallback, frame)) {
    SetFocus(fallback);
    return;
  }
  const int slots = buffer_ != nullptr ? buffer_->MaxVehicles() : 0;
  for (int slot = 0; slot < slots; ++slot) {
    if (playback_->IsSlotPresent(slot, frame)) {
      SetFocus(slot);
      return;
    }
  }
}

void VEXA_ReplayCameraDirector::StepFocus(int direction) {
  if (!running_ || planSlots_ <= 0 || playback_ == nullptr) return;
  const int n = planSlots_;
  const int from = focusSlot_ >= 0 ? focusSlot_ : 0;
  const std::int64_t frame = playback_->Frame();
  for (int i = 1; i <= n; ++i) {
    // The second remainder handles steps below zero: with 4 slots, going back from slot 0 gives
    // -1, then 3. The loop runs to n so that it ends at the starting slot, which means no other
    // car is present.
    const int slot = (((from + i * direction) % n) + n) % n;
    if (!playback_->IsSlotPresent(slot, frame)) continue;
    if (slot == focusSlot_) return;
    // A focus chosen by hand must not be undone when slow motion ends.
    slowMoRestoreFocus = false;
    SetFocus(slot);
    return;
  }
}

// ---- Trackside plan ----

VEXA_ReplayCameraDirector::PlanSizes VEXA_ReplayCameraDirector::ComputePlanSizes(float stepSeconds,
                                                                                 std::int64_t windowFrames) {
  PlanSizes sizes;
  const float step = stepSeconds > 0.0f ? stepSeconds : 0.02f;
  sizes.sampleFrames = WholeSteps(TV_SAMPLE_SECONDS, step);
  sizes.minSegmentFrames = WholeSteps(TV_SEGMENT_MIN_SECONDS, step);
  // An upper bound: no segment is planned shorter than the minimum unless the window itself runs
  // out. A window of 1000 frames with a minimum of 150 gives 6 + 2 = 8.
  sizes.maxSegments = static_cast<int>(std::max<std::int64_t>(windowFrames, 0) / sizes.minSegmentFrames) + 2;
  // Room for ten seconds of samples: at a step of 0.02 with a sample every 25 frames, 500 / 25 =
  // 20, plus 2 makes 22. PlanSegment stops sampling when the room is used up.
  sizes.maxSamples = static_cast<int>(std::ceil(10.0f / step / static_cast<float>(sizes.sampleFrames))) + 2;
  return sizes;
}

std::int64_t VEXA_ReplayCameraDirector::SegmentEndFrame(int index, std::int64_t start, std::int64_t windowEnd,
                                                        float stepSeconds, int minSegmentFrames) {
  // The index is scattered into a fraction, so lengths vary yet come out the same for the same
  // index: index 0 gives 0, index 1 gives 0.919 and index 2 gives 0.838 of the span between the
  // shortest and longest segment.
  const float length = TV_SEGMENT_MIN_SECONDS + static_cast<float>((index * 7919) % 1000) / 1000.0f *
                                                    (TV_SEGMENT_MAX_SECONDS - TV_SEGMENT_MIN_SECONDS);
  const std::int64_t e = start + WholeSteps(length, stepSeconds) - 1;
  // A remainder shorter than the minimum is joined to this segment: with the window ending at
  // 1000, a minimum of 150 and an end at 900, only 100 frames would be left, so the segment runs
  // to 1000.
  return windowEnd - e < minSegmentFrames || e >= windowEnd ? windowEnd : e;
}

void VEXA_ReplayCameraDirector::AllocatePlan() {
  const float step = buffer_ != nullptr ? buffer_->StepSeconds : 0.02f;
  const int maxVehicles = buffer_ != nullptr ? std::max(buffer_->MaxVehicles(), 1) : 1;
  const std::int64_t windowFrames =
      playback_ != nullptr ? std::max<std::int64_t>(playback_->WindowEnd() - playback_->WindowStart() + 1, 0) : 0;
  const PlanSizes sizes = ComputePlanSizes(step, windowFrames);
  planSampleFrames_ = sizes.sampleFrames;
  planMinSegmentFrames_ = sizes.minSegmentFrames;
  planMaxSegments_ = sizes.maxSegments;
  planMaxSamples_ = sizes.maxSamples;
  const std::size_t segments = static_cast<std::size_t>(planMaxSegments_) * static_cast<std::size_t>(maxVehicles);
  // The arrays grow but do not shrink, so a later replay of the same size or smaller allocates
  // nothing. Old contents do not matter: the slot counts are zeroed below, and PlanSegment
  // rewrites an entry before it is counted.
  if (segmentStart_.size() < segments) {
    segmentStart_.assign(segments, 0);
    segmentEnd_.assign(segments, 0);
    segmentAnchor_.assign(segments, -1);
    segmentPosition_.assign(segments, Vector3::zero());
    segmentValid_.assign(segments, 0);
    segmentScore_.assign(segments, kMinusInfinity);
    segmentClear_.assign(segments, 0);
    segmentSamples_.assign(segments, 0);
  }
  if (slotPlanned_.size() < static_cast<std::size_t>(maxVehicles)) {
    slotPlanned_.assign(static_cast<std::size_t>(maxVehicles), 0);
    slotSegmentCount_.assign(static_cast<std::size_t>(maxVehicles), 0);
    slotValidCount_.assign(static_cast<std::size_t>(maxVehicles), 0);
  }
  if (sampleRoots_.size() < static_cast<std::size_t>(planMaxSamples_)) {
    sampleRoots_.assign(static_cast<std::size_t>(planMaxSamples_), Vector3::zero());
    sampleTargets_.assign(static_cast<std::size_t>(planMaxSamples_), Vector3::zero());
  }
  planSlots_ = maxVehicles;
  // Forces each slot to be planned again, because the window and its frames may be different ones.
  std::fill(slotPlanned_.begin(), slotPlanned_.end(), 0);
  std::fill(slotSegmentCount_.begin(), slotSegmentCount_.end(), 0);
  std::fill(slotValidCount_.begin(), slotValidCount_.end(), 0);
}

void VEXA_ReplayCameraDirector::PlanSlot(int slot) {
  if (slot < 0 || slot >= planSlots_ || slotPlanned_[static_cast<std::size_t>(slot)] != 0) return;
  // Marked before the checks that follow, so a slot without a vehicle is tried once and not again
  // until the next AllocatePlan.
  slotPlanned_[static_cast<std::size_t>(slot)] = 1;
  if (playback_ == nullptr || buffer_ == nullptr) return;
  VEXA_CarController* vehicle = playback_->SlotVehicle(slot);
  if (vehicle == nullptr) return;
  const std::int64_t started = platform::Clock::Timestamp();
  DebugTvNoGroundColumns = DebugTvRejectedPath = DebugTvRejectedInside = DebugTvRejectedAnchor = 0;
  DebugTvSightlinesTested = DebugTvSightlinesBlocked = 0;
  int candidates = 0;
  const std::int64_t windowEnd = playback_->WindowEnd();
  std::int64_t s = playback_->WindowStart();
  const std::int64_t first = capture_ != nullptr ? capture_->SlotFirstFrame(slot) : -1;
  // A car that appeared after the window began is planned from its first captured frame; earlier
  // segments would have no car to film.
  if (first > s) s = first;
  int planned = 0;
  int valid = 0;
  for (int i = 0; s <= windowEnd && i < planMaxSegments_; ++i) {
    const std::int64_t e = SegmentEndFrame(i, s, windowEnd, buffer_->StepSeconds, planMinSegmentFrames_);
    if (PlanSegment(slot, slot * planMaxSegments_ + i, s, e, &vehicle->transform(), candidates)) ++valid;
    ++planned;
    // Each segment starts right after the previous one, in ascending order. The binary search in
    // CurrentSegment depends on that.
    s = e + 1;
  }
  if (testFaults.tvPlanDropsLast && planned > 1) {
    const auto last = static_cast<std::size_t>(slot * planMaxSegments_ + planned - 1);
    if (segmentValid_[last] != 0) --valid;
    segmentValid_[last] = 0;
  }
  slotSegmentCount_[static_cast<std::size_t>(slot)] = planned;
  slotValidCount_[static_cast<std::size_t>(slot)] = valid;
  // These figures describe the slot planned last, not a sum over all slots.
  DebugTvCandidatesEvaluated = candidates;
  DebugTvPlanMilliseconds = platform::Clock::SecondsBetween(started, platform::Clock::Timestamp()) * 1000.0;
}

bool VEXA_ReplayCameraDirector::PlanSegment(int slot, int index, std::int64_t a, std::int64_t b,
                                            const platform::Transform* subject, int& evaluated) {
  if (index < 0 || static_cast<std::size_t>(index) >= segmentStart_.size()) return false;
  const auto k = static_cast<std::size_t>(index);
  // The whole entry is reset first, so the early returns below leave an invalid segment rather
  // than an old result.
  segmentStart_[k] = a;
  segmentEnd_[k] = b;
  segmentAnchor_[k] = -1;
  segmentValid_[k] = 0;
  segmentScore_[k] = kMinusInfinity;
  segmentClear_[k] = 0;
  segmentSamples_[k] = 0;
  if (b < a || playback_ == nullptr || buffer_ == nullptr) return false;

  std::int64_t anchor = -1;
  const std::int64_t c = a + (b - a) / 2;
  // Searches outwards from the middle for a frame with the car present, the earlier one first: for
  // 100 to 110 the order is 105, 104, 106, 103 and so on. The car's pose there stands for the
  // whole segment.
  for (std::int64_t j = 0; j <= b - a && anchor < 0; ++j) {
    if (c - j >= a && playback_->IsSlotPresent(slot, c - j))
      anchor = c - j;
    else if (c + j <= b && playback_->IsSlotPresent(slot, c + j))
      anchor = c + j;
  }
  if (anchor < 0) return false;
  segmentAnchor_[k] = anchor;

  const VEXA_ReplayVehicleFrame& record = buffer_->Vehicle(anchor, slot);
  const Vector3 p = record.position;
  Vector3 f = record.velocity;
  f.y = 0.0f;
  // The limit is a speed of 0.5, squared. Below it the direction of travel says little, so the
  // car's facing is used.
  if (f.sqrMagnitude() < 0.25f) f = Flat(record.rotation * Vector3::forward());
  else f = f.normalized();
  // The right-hand side of the travel direction: for f = (0, 0, 1) this gives (1, 0, 0).
  const Vector3 r = Vector3::Cross(Vector3::up(), f);
  const Vector3 look = p + Vector3::up() * LOOK_HEIGHT;

  int samples = 0;
  for (std::int64_t frame = a; frame <= b && samples < planMaxSamples_; frame += planSampleFrames_) {
    if (!playback_->IsSlotPresent(slot, frame)) continue;
    const Vector3 root = buffer_->Vehicle(frame, slot).position;
    sampleRoots_[static_cast<std::size_t>(samples)] = root;
    sampleTargets_[static_cast<std::size_t>(samples)] = root + Vector3::up() * LOOK_HEIGHT;
    ++samples;
  }
  segmentSamples_[k] = samples;

  // One column per lateral offset beside the anchor, plus two farther ahead, one on each side.
  constexpr int kColumns = static_cast<int>(TV_LATERAL_OFFSETS.size()) + 2;
  for (int col = 0; col < kColumns; ++col) {
    Vector3 column;
    if (col < static_cast<int>(TV_LATERAL_OFFSETS.size()))
      column = p + r * TV_LATERAL_OFFSETS[static_cast<std::size_t>(col)];
    else
      column = p + f * TV_AHEAD_DISTANCE + r * (col == kColumns - 2 ? -TV_AHEAD_LATERAL : TV_AHEAD_LATERAL);
    float groundY = 0.0f;
    if (!FindGround(column, p.y, groundY)) {
      ++DebugTvNoGroundColumns;
      // Without ground there is no base for the heights, so the whole column is given up.
      continue;
    }
    for (const float h : TV_HEIGHTS) {
      ++evaluated;
      const Vector3 candidate(column.x, groundY + h, column.z);
      // The tests run from cheap to costly: plain arithmetic, one overlap query, one sightline to
      // the anchor, and only then a sightline for each sample.
      if (!ClearOfPath(candidate, samples)) {
        ++DebugTvRejectedPath;
        continue;
      }
      if (SphereOccupied(candidate)) {
        ++DebugTvRejectedInside;
        continue;
      }
      if (Blocked(look, candidate, subject)) {
        ++DebugTvRejectedAnchor;
        continue;
      }
      int clear = 0;
      for (int t = 0; t < samples; ++t)
        if (!Blocked(sampleTargets_[static_cast<std::size_t>(t)], candidate, subject)) ++clear;
      DebugTvSightlinesTested += samples;
      DebugTvSightlinesBlocked += samples - clear;
      // Each clear sightline is worth one point, and distance from the ideal costs a little. If
      // the weight were 0.1, 8 clear lines at 5 units off the ideal would score 8 - 0.5 = 7.5.
      const float score = static_cast<float>(clear) -
                          TV_DISTANCE_WEIGHT * std::fabs(Vector3::Distance(look, candidate) - TV_IDEAL_DISTANCE);
      // The strict comparison keeps the earlier candidate on a tie. Since the score starts at
      // minus infinity, a single surviving candidate makes the segment valid, even one whose
      // sampled sightlines are all blocked.
      if (score > segmentScore_[k]) {
        segmentScore_[k] = score;
        segmentPosition_[k] = candidate;
        segmentClear_[k] = clear;
        segmentValid_[k] = 1;
      }
    }
  }
  return segmentValid_[k] != 0;
}

bool VEXA_ReplayCameraDirector::FindGround(Vector3 column, float anchorY, float& groundY) {
  groundY = 0.0f;
  // The ray starts a limited height above the car's own level, so a bridge or roof higher than
  // that is not taken for the ground.
  const Vector3 origin(column.x, anchorY + TV_GROUND_START, column.z);
  const int count = platform::Physics::RaycastNonAlloc(platform::Ray(origin, Vector3::down()), hits_, TV_GROUND_RANGE,
                                                       OCCLUSION_MASK, platform::QueryTriggerInteraction::Ignore);
  float nearest = std::numeric_limits<float>::infinity();
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const platform::RaycastHit& hit = hits_[static_cast<std::size_t>(i)];
    if (hit.collider() == nullptr || hit.rigidbody() != nullptr) continue;  // loose props and vehicles are no ground
    // The hits come in no particular order, so the nearest one has to be searched for.
    if (hit.distance < nearest) {
      nearest = hit.distance;
      groundY = hit.point.y;
      found = true;
    }
  }
  return found;
}

bool VEXA_ReplayCameraDirector::ClearOfPath(Vector3 candidate, int samples) const {
  const float clearance = TV_MIN_PATH_CLEARANCE * TV_MIN_PATH_CLEARANCE;
  for (int i = 0; i < samples; ++i) {
    const Vector3& root = sampleRoots_[static_cast<std::size_t>(i)];
    const float dx = candidate.x - root.x;
    const float dz = candidate.z - root.z;
    // Only the horizontal distance counts, so a spot high above the path is refused as well. The
    // clearance is squared to match.
    if (dx * dx + dz * dz < clearance) return false;
  }
  return true;
}

int VEXA_ReplayCameraDirector::CurrentSegment(int slot, std::int64_t frame) const {
  if (slot < 0 || slot >= planSlots_) return -1;
  const int count = slotSegmentCount_[static_cast<std::size_t>(slot)];
  if (count <= 0) return -1;
  const int base = slot * planMaxSegments_;
  int lo = 0;
  int hi = count - 1;
  while (lo < hi) {  // the last segment starting at or before the frame
    // Rounded up so that lo = mid makes progress: with lo 3 and hi 4, rounding down would give 3
    // again and the loop would not end.
    const int mid = lo + (hi - lo + 1) / 2;
    if (segmentStart_[static_cast<std::size_t>(base + mid)] <= frame)
      lo = mid;
    else
      hi = mid - 1;
  }
  const auto k = static_cast<std::size_t>(base + lo);
  // The result indexes the arrays shared by all slots, not the segments of this slot. The frame is
  // tested once more because it may lie before the first segment or after the last.
  return segmentStart_[k] <= frame && frame <= segmentEnd_[k] && segmentValid_[k] != 0 ? base + lo : -1;
}

bool VEXA_ReplayCameraDirector::SlotHasValidSegment(int slot) const {
  return slot >= 0 && slot < planSlots_ && slotValidCount_[static_cast<std::size_t>(slot)] > 0;
}

bool VEXA_ReplayCameraDirector::HasValidSegmentAtPlayhead() const {
  return playback_ != nullptr && CurrentSegment(focusSlot_, playback_->Frame()) >= 0;
}

void VEXA_ReplayCameraDirector::UpdateTv(platform::Transform& rig, VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return;
  const int segment = playback_ != nullptr ? CurrentSegment(focusSlot_, playback_->Frame()) : -1;
  // Without a segment the rig stays where it is and only turns after the car.
  const Vector3 spot = segment >= 0 ? segmentPosition_[static_cast<std::size_t>(segment)] : rig.position();
  const Vector3 look = LookPoint(*vehicle);
  const float d = Vector3::Distance(spot, look);
  PlaceLooking(rig, spot, look);
  SetFieldOfView(TvFieldOfView(d));
}

float VEXA_ReplayCameraDirector::TvFieldOfView(float distance) {
  const float fov =
      2.0f * std::atan(TV_FRAMED_LENGTH / (2.0f * std::max(distance, 0.01f))) * platform::Mathf::Rad2Deg;
  // The angle shrinks with distance so that a fixed length fills the view: if that length were 10,
  // a distance of 50 would give about 11.4 degrees before the limits apply.
  return std::clamp(fov, TV_MIN_FOV, TV_MAX_FOV);
}

int VEXA_ReplayCameraDirector::DebugTvSegmentCount() const {
  return running_ && focusSlot_ >= 0 && focusSlot_ < planSlots_ ? slotValidCount_[static_cast<std::size_t>(focusSlot_)]
                                                                : 0;
}

int VEXA_ReplayCameraDirector::DebugTvPlannedSegments() const {
  return running_ && focusSlot_ >= 0 && focusSlot_ < planSlots_
             ? slotSegmentCount_[static_cast<std::size_t>(focusSlot_)]
             : 0;
}

bool VEXA_ReplayCameraDirector::DebugTvSegment(int index, bool& valid, Vector3& position, std::int64_t& startFrame,
                                               std::int64_t& endFrame, std::int64_t& anchorFrame, float& score,
                                               int& clearSightlines, int& samples) const {
  // The outputs are set before the index is checked, so a caller gets defined values together with
  // false.
  valid = false;
  position = Vector3::zero();
  startFrame = endFrame = anchorFrame = -1;
  score = 0.0f;
  clearSightlines = samples = 0;
  if (index < 0 || index >= DebugTvPlannedSegments()) return false;
  const auto k = static_cast<std::size_t>(focusSlot_ * planMaxSegments_ + index);
  valid = segmentValid_[k] != 0;
  position = segmentPosition_[k];
  startFrame = segmentStart_[k];
  endFrame = segmentEnd_[k];
  anchorFrame = segmentAnchor_[k];
  score = segmentScore_[k];
  clearSightlines = segmentClear_[k];
  samples = segmentSamples_[k];
  return true;
}

// ---- Impact framing ----

bool VEXA_ReplayCameraDirector::SetupImpact(int impact) {
  if (playback_ == nullptr || buffer_ == nullptr) return false;
  const int eventIndex = playback_->ImpactEventIndex(impact);
  if (eventIndex < 0) return false;
  const VEXA_ReplayEvent& event = buffer_->EventAt(eventIndex);
  VEXA_CarController* vehicle = playback_->SlotVehicle(event.slot);
  // The event may outlast a usable frame record, and Vehicle would then return the row of another
  // frame without notice.
  if (vehicle == nullptr || !buffer_->Contains(event.frame)) return false;
  const VEXA_ReplayVehicleFrame& record = buffer_->Vehicle(event.frame, event.slot);
  const Vector3 p = record.position;
  const Quaternion q = record.rotation;
  // The pose recorded at the impact is used, not the car's present one, because the playhead may
  // be well before or after it.
  Vector3 n = q * event.localNormal;
  if (n.sqrMagnitude() < 1e-6f) n = q * Vector3::back();  // no surface normal: the rear is the damaged side
  n = n.magnitude() > 1e-5f ? n.normalized() : Vector3::zero();
  const platform::Transform& t = vehicle->transform();
  const Vector3 world = p + q * Vector3::Scale(event.localPoint, t.lossyScale());
  const Vector3 anchor = world + n * IMPACT_ANCHOR_CLEARANCE;
  const Vector3 centre = p + Vector3::up() * LOOK_HEIGHT;

  Vector3 spot;
  const bool scored = VEXA_ShotScoring::SelectImpactShot(anchor, n, centre, IMPACT_SHOT_DISTANCE, OCCLUSION_MASK, &t,
                                                         hits_, spot);
  // The scored spot has to pass the director's own tests too; if it fails, a ring search takes
  // over. The return on failure comes before any impact field is written, so an earlier framing
  // stays intact.
  if (!scored || !ImpactCandidateValid(&t, spot, anchor, centre)) {
    if (!SelectValidatedImpactShot(&t, spot, anchor, n, centre)) return false;
  }
  impactAnchor = anchor;
  impactCentre = centre;
  impactTimeSeconds = playback_->ImpactTime(impact);
  // The lower limit keeps the division for the elevation below from being by zero.
  impactDistance = std::max((spot - anchor).magnitude(), 0.001f);
  // The spot is kept as angles and a distance around the anchor so that UpdateImpact can orbit by
  // changing the azimuth. Zero points along +z: 5 to the right and 5 ahead is 45 degrees.
  impactAzimuth = std::atan2(spot.x - anchor.x, spot.z - anchor.z) * platform::Mathf::Rad2Deg;
  impactElevation = std::asin(std::clamp((spot.y - anchor.y) / impactDistance, -1.0f, 1.0f)) * platform::Mathf::Rad2Deg;
  const Vector3 carLook = LookPoint(*vehicle);
  // The look starts on the car if it can be seen and the impact is still to come, otherwise on the
  // point of impact.
  impactLook = ImpactArrived() || Blocked(carLook, spot, &t) ? anchor : carLook;
  return true;
}

bool VEXA_ReplayCameraDirector::ImpactCandidateValid(const platform::Transform* subject, Vector3 candidate,
                                                     Vector3 anchor, Vector3 centre) {
  return !Blocked(candidate, anchor, subject) && !Blocked(centre, candidate, subject) && !SphereOccupied(candidate);
}

bool VEXA_ReplayCameraDirector::SelectValidatedImpactShot(const platform::Transform* subject, Vector3& position,
                                                          Vector3 anchor, Vector3 normal, Vector3 centre) {
  float best = kMinusInfinity;
  position = Vector3::zero();
  bool found = false;
  const std::array<float, 2> radii{IMPACT_SHOT_DISTANCE, IMPACT_SHOT_DISTANCE * 0.5f};
  const std::array<float, 2> penalties{0.0f, 0.5f};
  // The ring at half the distance is tried only when the full distance gave nothing. Its penalty
  // applies to each candidate alike, so it lowers the scores without changing their order.
  for (std::size_t pass = 0; pass < radii.size() && !found; ++pass) {
    for (int j = 0; j < IMPACT_RING_AZIMUTHS; ++j) {
      for (const float elevation : IMPACT_RING_ELEVATIONS) {
        const Vector3 k = VEXA_ShotScoring::CandidatePosition(anchor, static_cast<float>(j) * 30.0f, elevation,
                                                              radii[pass]);
        // Spots more than 0.5 below the anchor are refused before the costlier scene queries.
        if (k.y < anchor.y - 0.5f || !ImpactCandidateValid(subject, k, anchor, centre)) continue;
        bool selfOccluded = false;
        // Called for the flag alone. The line is already known to be unblocked, but a crossing of
        // the car itself still costs the candidate points.
        SightlineBlocked(k, anchor, subject, selfOccluded);
        const Vector3 toAnchor = anchor - k;
        const Vector3 toCentre = centre - k;
        const Vector3 u = toAnchor.magnitude() >= 1e-5f ? toAnchor.normalized() : Vector3::zero();
        const Vector3 v = toCentre.magnitude() >= 1e-5f ? toCentre.normalized() : Vector3::zero();
        // Favours looking straight at the struck face with the car's centre behind it. Facing the
        // normal exactly, with the centre in line, gives 1 + 0.6 = 1.6 in the first pass without a
        // penalty.
        const float score = -Vector3::Dot(u, normal) + 0.6f * Vector3::Dot(u, v) - penalties[pass] -
                            (selfOccluded ? VEXA_ShotScoring::SelfOcclusionPenalty : 0.0f);
        if (score > best) {
          best = score;
          position = k;
          found = true;
        }
      }
    }
  }
  return found;
}

bool VEXA_ReplayCameraDirector::ImpactSeesCar() {
  VEXA_CarController* car = FocusCar();
  if (car == nullptr) return false;
  // Uses the current orbit position, which may have moved on since SetupImpact tested the first
  // one.
  const Vector3 spot =
      VEXA_ShotScoring::CandidatePosition(impactAnchor, impactAzimuth, impactElevation, impactDistance);
  return !Blocked(LookPoint(*car), spot, &car->transform());
}

bool VEXA_ReplayCameraDirector::ImpactArrived() const {
  // Counts as arrived slightly early: if the handoff were 0.5 s, an impact at 12 s would count
  // from 11.5 s.
  return TimelineSeconds() >= impactTimeSeconds - IMPACT_LOOK_HANDOFF_SECONDS;
}

Vector3 VEXA_ReplayCameraDirector::BiasedImpactLook(Vector3 x, Vector3 carCentre) const {
  const Vector3 anchor = impactAnchor;
  const Vector3 a = anchor - x;
  // With the camera practically on the anchor there is no direction to limit, so the anchor itself
  // is returned.
  if (a.magnitude() < 0.001f) return anchor;
  const Vector3 m = anchor + (carCentre - anchor) * IMPACT_LOOK_CAR_BIAS;
  const Vector3 b = m - x;
  if (b.magnitude() < 0.001f) return anchor;
  if (a.magnitude() * b.magnitude() < 1e-15f) return m;
  if (Vector3::Angle(a, b) <= IMPACT_LOOK_MAX_ANCHOR_ANGLE) return m;
  // The look may lean from the anchor towards the car only by the permitted angle, which keeps the
  // impact near the middle of the view. The infinite length step limits the turn alone, not the
  // distance.
  return x + Vector3::RotateTowards(a, b, IMPACT_LOOK_MAX_ANCHOR_ANGLE * platform::Mathf::Deg2Rad,
                                    std::numeric_limits<float>::infinity());
}

void VEXA_ReplayCameraDirector::UpdateImpact(platform::Transform& rig, VEXA_CarController* vehicle, float dt) {
  const platform::Transform* subject = vehicle != nullptr ? &vehicle->transform() : nullptr;
  const float azimuth = impactAzimuth + IMPACT_ORBIT_DEGREES_PER_SECOND * dt;
  Vector3 k = VEXA_ShotScoring::CandidatePosition(impactAnchor, azimuth, impactElevation, impactDistance);
  // At a time of 0 the position is the one already in use, so the scene queries are skipped.
  // Otherwise a blocked next position keeps the old azimuth, and the orbit waits there instead of
  // moving behind an obstacle.
  if (dt > 0.0f &&
      (Blocked(k, impactAnchor, subject) || Blocked(impactCentre, k, subject) || SphereOccupied(k))) {
    k = VEXA_ShotScoring::CandidatePosition(impactAnchor, impactAzimuth, impactElevation, impactDistance);
  } else {
    impactAzimuth = std::fmod(azimuth, 360.0f);
    // fmod keeps the sign, so -10 becomes 350 and the azimuth stays from 0 up to 360.
    if (impactAzimuth < 0.0f) impactAzimuth += 360.0f;
  }
  Vector3 target = impactAnchor;
  if (vehicle != nullptr) {
    const Vector3 carLook = LookPoint(*vehicle);
    // If the car is hidden from here, the view stays on the anchor. If it is visible, the view
    // follows the car until the handoff and then the point between the impact and the car.
    if (!Blocked(carLook, k, subject))
      target = TimelineSeconds() < impactTimeSeconds - IMPACT_LOOK_HANDOFF_SECONDS ? carLook
                                                                                   : BiasedImpactLook(k, carLook);
  }
  if (dt > 0.0f) {
    // Exponential easing, so the speed of the turn does not depend on the frame rate: at a
    // sharpness of 5, a step of 0.1 s covers about 39 percent of the way, and two steps of 0.05 s
    // cover the same.
    const float t = std::clamp(1.0f - std::exp(-IMPACT_LOOK_SHARPNESS * dt), 0.0f, 1.0f);
    impactLook = impactLook + (target - impactLook) * t;
  } else {
    // On entering the shot the look jumps straight to the target, so it does not sweep in from an
    // old point.
    impactLook = target;
  }
  PlaceLooking(rig, k, impactLook);
  SetFieldOfView(IMPACT_FOV);
}

}  // namespace QuorvaneGames
