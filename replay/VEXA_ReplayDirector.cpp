/*
 * Records vehicles and props into a ring buffer during fixed steps and, on request, swaps the live
 * world for a playback of that buffer. Awake builds the parts. While recording, FixedUpdate opens
 * a buffer frame and takes the early samples, and a companion component on the same object
 * finishes that frame through LatePhaseStep. StartReplay saves the clock, captures and freezes the
 * world and starts the playback; StopReplay returns to the live moment, while ResumeFromReplay
 * goes live from the playhead and drops the later frames. state_ selects which of the two jobs a
 * step does, and the statics isActive_ and g_current are shared by all directors so that a second
 * replay is refused.
 */
#include "vexa/replay/VEXA_ReplayDirector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames {

namespace {

// The director that Current() answers with. OnEnable sets it and OnDisable clears it, but only if
// it still refers to the director being disabled.
platform::Ref<VEXA_ReplayDirector> g_current;

// Registers ResetStatics during static initialization, so the shared state can be cleared without
// any director existing.
const bool g_replayDirectorResets = platform::StaticResets::Register(&VEXA_ReplayDirector::ResetStatics);

// A setting read outside its allowed range (or NaN) is brought into it.
float Within(float value, float low, float high) {
  if (!std::isgreaterequal(value, low)) return low;  // NaN too, without a floating-point trap
  return value > high ? high : value;
}
int Within(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

// Constructor and destructor are defined here, where the headers of the parts held by unique_ptr
// are included: destroying a unique_ptr needs the complete type.
VEXA_ReplayDirector::VEXA_ReplayDirector() = default;

// A copy takes the authored settings only; its parts are made when it wakes.
VEXA_ReplayDirector::VEXA_ReplayDirector(const VEXA_ReplayDirector& o)
    : VEXA_GenericComponent(o),
      bufferSeconds(o.bufferSeconds),
      maxVehicles(o.maxVehicles),
      recordWhenNoPlayer(o.recordWhenNoPlayer),
      recordProps(o.recordProps),
      propRadius(o.propRadius),
      maxProps(o.maxProps),
      damageSnapshotBudgetMB(o.damageSnapshotBudgetMB),
      slowMoOnCrashes(o.slowMoOnCrashes),
      allowResume(o.allowResume),
      openAtCurrentMoment(o.openAtCurrentMoment),
      maxResumes(o.maxResumes),
      crashSlowMoScale(o.crashSlowMoScale),
      rewindSpeed(o.rewindSpeed),
      autoCutMinSeconds(o.autoCutMinSeconds),
      autoCutMaxSeconds(o.autoCutMaxSeconds),
      autoHideSeconds(o.autoHideSeconds),
      clipVehiclePrefabs(o.clipVehiclePrefabs) {}

VEXA_ReplayDirector::~VEXA_ReplayDirector() = default;

// ---- Statics ----

platform::Event<VEXA_ReplayDirector*>& VEXA_ReplayDirector::OnStateChanged() {
  // Built on first use, so a subscriber running during static initialization never meets an
  // unconstructed event.
  static platform::Event<VEXA_ReplayDirector*> event;
  return event;
}

// Clears the shared state only; a director's own state_, buffer and saved clock are not touched.
void VEXA_ReplayDirector::ResetStatics() {
  (void)g_replayDirectorResets;
  isActive_ = false;
  g_current.Reset();
  OnStateChanged().Clear();
}

bool VEXA_ReplayDirector::IsActive() { return isActive_; }

VEXA_ReplayDirector* VEXA_ReplayDirector::Current() { return g_current.get(); }

// While the crash camera owns the clock, the current fixed step may be its own, so the step it
// captured beforehand is preferred. A missing camera or a captured step that is not positive falls
// back to the current one.
float VEXA_ReplayDirector::ResolveBaseFixedDeltaTime() {
  if (VEXA_CrashCamera::OwnsTimeNow) {
    const VEXA_CrashCamera* crash = VEXA_CrashCamera::Existing();
    if (crash != nullptr && crash->CapturedFixedDeltaTime() > 0.0f) return crash->CapturedFixedDeltaTime();
  }
  return platform::Time::fixedDeltaTime();
}

// ---- Lifecycle ----

void VEXA_ReplayDirector::Awake() {
  const float step = ResolveBaseFixedDeltaTime();
  const float seconds = Within(bufferSeconds, 10.0f, 300.0f);
  const int vehicles = Within(maxVehicles, 1, 16);
  const int props = recordProps ? Within(maxProps, 0, 128) : 0;
  // Rounded up so the buffer holds at least the asked time. In float32, 10 s at 0.02 s gives
  // exactly 500 frames; dividing in double would give 500.00001, because 0.02f lies slightly below
  // 0.02, and ceil would make it 501.
  const double frames = std::ceil(static_cast<double>(seconds / step));  // the quotient in float32
  const std::int64_t capacity = frames >= 1.0 ? static_cast<std::int64_t>(frames) : 1;
  const std::int64_t events = std::int64_t{vehicles} * EVENTS_PER_SLOT;
  // Worked out in 64 bits before allocating, so the error message can name the size even when the
  // allocation fails.
  const std::int64_t bytes =
      VEXA_ReplayBuffer::EstimateBytes(capacity, vehicles, MaxWheelsPerVehicle, props, events);
  try {
    // The buffer takes a 32-bit capacity; a count that would be cut by the cast joins the ordinary
    // out-of-memory path instead.
    if (capacity > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
    ownBuffer_ = std::make_unique<VEXA_ReplayBuffer>(static_cast<std::int32_t>(capacity), vehicles,
                                                     MaxWheelsPerVehicle, props, static_cast<std::int32_t>(events),
                                                     step);
  } catch (const std::bad_alloc&) {
    ownBuffer_.reset();
  } catch (const std::length_error&) {
    ownBuffer_.reset();
  }
  // Without a buffer the component switches itself off and buffer_, capture_ and playback_ stay
  // null, which is why the other methods test these pointers before using them.
  if (!ownBuffer_) {
    platform::Debug::LogError("VEXA_ReplayDirector: '" + gameObject().name() + "' could not allocate its replay buffer (" +
                                  std::to_string(bytes) + " bytes asked for); the director is disabled.",
                              this);
    SetEnabled(false);
    return;
  }
  // The rest of the class works through the raw buffer_ and capture_; ownership stays with
  // ownBuffer_ and ownCapture_. The capture and the playback receive the raw buffer pointer, so
  // the buffer has to be made first.
  buffer_ = ownBuffer_.get();
  ownCapture_ = std::make_unique<VEXA_ReplayCapture>(this, buffer_);
  capture_ = ownCapture_.get();
  worldState_ = std::make_unique<VEXA_ReplayWorldState>(this);
  playback_ = std::make_unique<VEXA_ReplayPlayback>(this, buffer_, capture_);
  // Parking a replayed car or prop adds a pending interpolation: room for
  // every slot and prop, so a playing step that parks one allocates nothing.
  const std::size_t parkable = static_cast<std::size_t>(buffer_->MaxVehicles()) * 2u +
                               static_cast<std::size_t>(buffer_->MaxProps()) + 16u;
  pendingBodies_.reserve(parkable);
  pendingModes_.reserve(parkable);
  pendingSteps_.reserve(parkable);
  cameraDirector_ = std::make_unique<VEXA_ReplayCameraDirector>(this);

  // An existing late-phase component is reused, so the object does not gain a second one that
  // would run LatePhaseStep twice in a step.
  VEXA_ReplayLatePhase* late = GetComponent<VEXA_ReplayLatePhase>();
  if (late == nullptr) late = gameObject().AddComponent<VEXA_ReplayLatePhase>();
  if (late != nullptr) {
    late->SetHiddenInInspector(true);
    late->director = platform::Ref<VEXA_ReplayDirector>(this);
  }
  late_ = platform::Ref<VEXA_ReplayLatePhase>(late);
  state_ = ReplayState::Recording;
}

void VEXA_ReplayDirector::OnEnable() {
  recordingStepAccumulator_ = 0.0f;
  VEXA_ReplayDirector* current = Current();
  // While no replay runs, the director enabled last becomes the current one. During a replay the
  // reference must not move, since StartReplay and the replay input act only for the current
  // director.
  if (current == nullptr || !isActive_) {
    g_current = platform::Ref<VEXA_ReplayDirector>(this);
  } else if (current != this) {
    platform::Debug::LogWarning("VEXA_ReplayDirector: '" + gameObject().name() + "' was enabled while '" +
                                    current->gameObject().name() +
                                    "' is replaying, so it did NOT become the current director — stopping that "
                                    "replay through the VEXA facade has to keep working. A scene should hold one "
                                    "director; remove the extra one.",
                                this);
  }
  // Nothing was recorded while the component was disabled, so the next frame does not continue the
  // one before it and is marked as a cut.
  if (buffer_ != nullptr) buffer_->MarkCut(buffer_->NextFrame());
  if (!subscribedToReplayInput_) {
    VEXA_InputManager::OnReplay.Subscribe(this, &VEXA_ReplayDirector::InputManager_OnReplay);
    subscribedToReplayInput_ = true;
  }
}

void VEXA_ReplayDirector::Start() { Refresh(); }

// StopReplay runs before g_current is cleared, so listeners of the ending events still find this
// director through Current(). Pending interpolation is flushed here because no later FixedUpdate
// of a disabled director would hand it back.
void VEXA_ReplayDirector::OnDisable() {
  if (subscribedToReplayInput_) {
    VEXA_InputManager::OnReplay.Unsubscribe(this, &VEXA_ReplayDirector::InputManager_OnReplay);
    subscribedToReplayInput_ = false;
  }
  StopReplay();
  if (worldState_) worldState_->ReleaseOverrides();
  FlushPendingInterpolation();
  if (Current() == this) g_current.Reset();
  recordingStepAccumulator_ = 0.0f;
  // Frame numbers are forgotten so that ImpactFrame does not attach an impact to a frame from
  // before the gap.
  currentFrame_ = -1;
  lastRecordedFrame_ = -1;
}

void VEXA_ReplayDirector::OnDestroy() {
  EndClip();
  if (ownCapture_) ownCapture_->Dispose();
  if (platform::GameObject* rig = cameraRig_.get()) {
    // The rig's children (a parked camera) stay where they are, unless the rig
    // is being freed with this director's own tree: then they cannot leave it.
    rig->transform().DetachChildren();
    platform::Destroy(rig);
  }
  cameraRig_.Reset();
}

void VEXA_ReplayDirector::OnApplicationQuit() { StopReplay(); }

void VEXA_ReplayDirector::OnApplicationPause(bool paused) {
  // Only the pausing half is handled: when the application comes back, the replay stays paused
  // until something calls SetPaused(false).
  if (paused && state_ == ReplayState::Replaying) SetPaused(true);
}

// ---- Per step ----

bool VEXA_ReplayDirector::ShouldRecord() {
  // Without recordWhenNoPlayer, recording needs both a known scene manager and an active player
  // vehicle; as long as Refresh has found no manager, nothing is recorded.
  if (recordWhenNoPlayer) return true;
  const VEXA_SceneManager* manager = sceneManager_.get();
  return manager != nullptr && manager->activePlayerVehicle.get() != nullptr;
}

void VEXA_ReplayDirector::FixedUpdate() {
  // Reset on every step, so LatePhaseStep samples only if this same step opened a frame further
  // down. The early returns below rely on it.
  currentFrame_ = -1;
  ++fixedStepCounter_;
  // Done before the branch on state_, so bodies parked during a replay and bodies parked around
  // its end are both released on time.
  if (!pendingBodies_.empty()) ProcessPendingInterpolation(false);
  if (worldState_) worldState_->TickPendingRelease();

  if (state_ == ReplayState::Replaying) {
    if (worldState_) worldState_->HoldSkidmarksOff();
    if (playback_) {
      // Rewinding overrides the pause. A paused replay can still receive fixed steps, for instance
      // when photo mode keeps ApplyTimeScale from setting the scale to 0, and then the playback is
      // held instead of advanced.
      if (paused_ && !rewinding)
        playback_->HoldStep();
      else
        playback_->EarlyStep();
    }
    return;
  }
  if (buffer_ == nullptr) return;
  if (!ShouldRecord()) {
    recordingStepAccumulator_ = 0.0f;
    // Remembers the gap; the first frame recorded after it is marked as a cut, so two unconnected
    // moments are not treated as neighbours.
    resumeCutPending_ = true;
    lastRecordedFrame_ = -1;
    return;
  }
  recordingStepAccumulator_ += platform::Time::fixedDeltaTime();
  // Recording keeps the buffer's own step even if the physics step changes. With StepSeconds 0.02
  // and a fixed step of 0.01, every second step records a frame. The small tolerance keeps a sum
  // that rounding left just under the step from delaying the frame by a whole step.
  if (recordingStepAccumulator_ < buffer_->StepSeconds - 0.000001f) return;
  // Subtracting instead of zeroing carries the remainder over, so the average rate stays right
  // when the two steps do not divide evenly.
  recordingStepAccumulator_ -= buffer_->StepSeconds;
  const std::int64_t f = buffer_->BeginFrame();
  if (resumeCutPending_) {
    buffer_->MarkCut(f);
    resumeCutPending_ = false;
  }
  if (capture_ != nullptr) capture_->SampleEarly(f);
  // Set only after the early samples are in, because a non-negative currentFrame_ is what tells
  // LatePhaseStep and IsRecordingStep that a frame is open.
  currentFrame_ = lastRecordedFrame_ = f;
}

void VEXA_ReplayDirector::LatePhaseStep() {
  // The second half of a fixed step: it completes the frame FixedUpdate opened, or lets the
  // playback finish its step. A step that recorded nothing has currentFrame_ at -1 and is skipped.
  if (!isActiveAndEnabled()) return;
  if (state_ == ReplayState::Recording) {
    if (currentFrame_ >= 0 && capture_ != nullptr) capture_->SampleLate(currentFrame_);
  } else if (playback_) {
    playback_->LateStep();
  }
}

void VEXA_ReplayLatePhase::FixedUpdate() {
  VEXA_ReplayDirector* owner = director.get();
  if (owner != nullptr && owner->isActiveAndEnabled()) owner->LatePhaseStep();
}

// ---- Per frame ----

void VEXA_ReplayDirector::Update() {
  if (state_ == ReplayState::Recording && capture_ != nullptr &&
      platform::Time::unscaledTime() >= nextRefreshTime_)
    Refresh();
}

void VEXA_ReplayDirector::Refresh() {
  // Uses unscaled time, so slow motion does not stretch the interval. The next time is set before
  // the early returns, so a call that finds nothing to do also waits its turn.
  nextRefreshTime_ = platform::Time::unscaledTime() + REFRESH_INTERVAL;
  if (sceneManager_.get() == nullptr) sceneManager_ = platform::Ref<VEXA_SceneManager>(VEXA_SceneManager::Instance());
  if (capture_ == nullptr) return;
  if (IsPlayingClip()) return;  // a clip's slots and props are fixed when it starts
  capture_->RefreshParticipants();
  if (recordProps) capture_->RefreshProps();
}

void VEXA_ReplayDirector::LateUpdate() {
  if (state_ != ReplayState::Replaying) {
    photoModeWasActive_ = false;
    return;
  }
  // Photo mode kept the clock; the replay's time scale comes back with the
  // first frame after it.
  const bool photo = VEXA_PhotoMode::IsActive;
  // SetPaused, SetPlaybackSpeed and the like change their values under photo mode without touching
  // the clock; this one call after it ends applies whatever they were left at.
  if (photoModeWasActive_ && !photo) ApplyTimeScale();
  photoModeWasActive_ = photo;
  // Fed with unscaled time, so the replay camera keeps moving while the replay is paused or
  // slowed.
  if (cameraDirector_) cameraDirector_->Tick(platform::Time::unscaledDeltaTime());
}

// ---- Read-outs and helpers ----

VEXA_SceneManager* VEXA_ReplayDirector::CachedSceneManager() const { return sceneManager_.get(); }

float VEXA_ReplayDirector::RecordedSeconds() const {
  // Counts frames, not the intervals between them: 500 frames at 0.02 s are 10 s here, whereas
  // TimelineLength of a window over the same frames is one step shorter.
  return buffer_ != nullptr ? buffer_->StepSeconds * static_cast<float>(buffer_->Count()) : 0.0f;
}

bool VEXA_ReplayDirector::IsRecordingStep() const {
  return state_ == ReplayState::Recording && currentFrame_ >= 0 && isActiveAndEnabled();
}

// Gives the frame an impact belongs to. Between two recorded frames this is the last recorded one;
// -1 means a replay, a disabled director, or nothing recorded since the last gap.
std::int64_t VEXA_ReplayDirector::ImpactFrame() const {
  if (state_ != ReplayState::Recording || !isActiveAndEnabled()) return -1;
  return currentFrame_ >= 0 ? currentFrame_ : lastRecordedFrame_;
}

// Switches interpolation off for a body and schedules restingMode to come back at the start of the
// second fixed step from now: parked at counter 10, it is released when the counter reaches 12.
void VEXA_ReplayDirector::ParkInterpolation(platform::Rigidbody* body, platform::RigidbodyInterpolation restingMode) {
  if (body == nullptr) return;
  for (std::size_t i = 0; i < pendingBodies_.size(); ++i)
    if (pendingBodies_[i].get() == body) {
      // A body already waiting keeps the mode stored first and only has its release pushed back.
      // The new restingMode is ignored, since by now the body itself reads None and a caller may
      // have taken the mode from it.
      pendingSteps_[i] = fixedStepCounter_ + 2;
      body->SetInterpolation(platform::RigidbodyInterpolation::None);
      return;
    }
  body->SetInterpolation(platform::RigidbodyInterpolation::None);
  // A body that rests without interpolation has nothing to be given back, so it takes no place in
  // the lists.
  if (restingMode == platform::RigidbodyInterpolation::None) return;
  pendingBodies_.emplace_back(body);
  pendingModes_.push_back(restingMode);
  pendingSteps_.push_back(fixedStepCounter_ + 2);
}

void VEXA_ReplayDirector::ProcessPendingInterpolation(bool all) {
  // Runs backwards, so erasing an entry only shifts entries already visited. The three lists are
  // parallel and must be erased at the same index; a body destroyed meanwhile is dropped without
  // being touched.
  for (std::size_t i = pendingBodies_.size(); i-- > 0;) {
    if (!all && fixedStepCounter_ < pendingSteps_[i]) continue;
    if (platform::Rigidbody* body = pendingBodies_[i].get()) body->SetInterpolation(pendingModes_[i]);
    pendingBodies_.erase(pendingBodies_.begin() + static_cast<std::ptrdiff_t>(i));
    pendingModes_.erase(pendingModes_.begin() + static_cast<std::ptrdiff_t>(i));
    pendingSteps_.erase(pendingSteps_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void VEXA_ReplayDirector::FlushPendingInterpolation() { ProcessPendingInterpolation(true); }

bool VEXA_ReplayDirector::IsParticipantPart(const platform::Rigidbody* body) const {
  return worldState_ != nullptr && worldState_->IsParticipantPart(body);
}

void VEXA_ReplayDirector::CopyFrozenBodies(std::vector<platform::Rigidbody*>& list) const {
  if (worldState_) worldState_->CopyFrozenBodies(list);
}

bool VEXA_ReplayDirector::HasDamageSnapshotFor(const VEXA_CarController* vehicle) const {
  return capture_ != nullptr && capture_->HasSnapshotFor(vehicle);
}

void VEXA_ReplayDirector::AfterReplayDamageRestore() {
  if (!worldState_) return;
  worldState_->RestoreDetachedPartsKinematic();
  worldState_->RefreshCollisionIsolation(capture_);
}

// A playback holding at an end reports it every step: only a change counts.
void VEXA_ReplayDirector::PlaybackReachedEnd(VEXA_ReplayPlayback& /*playback*/) {
  if (paused_) return;
  SetPaused(true);
}

// A rewind that reaches the start ends as a released one does: the playback
// re-seeks its frame, so the damage is that frame's own and later impacts
// apply again when the playhead passes them.
void VEXA_ReplayDirector::PlaybackReachedStart(VEXA_ReplayPlayback& playback) {
  playback.Rewinding = false;
  // The playback's flag is cleared first in either case. If the director is neither rewinding nor
  // unpaused, the report is a repeat and must not raise another state change.
  if (!rewinding && paused_) return;
  SetRewinding(false);
  SetPaused(true);
}

void VEXA_ReplayDirector::RaiseStateChanged() {
  if (OnStateChanged().HasListeners()) OnStateChanged().Invoke(this);
}

// The replay key toggles the replay, but only for the current director, and it is left alone when
// the player's vehicle carries a VEXA_Recorder.
void VEXA_ReplayDirector::InputManager_OnReplay() {
  if (Current() != this) return;
  if (const VEXA_SceneManager* manager = sceneManager_.get()) {
    if (VEXA_CarController* player = manager->activePlayerVehicle.get()) {
      VEXA_OtherAddons* addons = player->OtherAddonsManager().get();
      if (addons != nullptr && addons->Recorder().get() != nullptr) return;
    }
  }
  if (state_ == ReplayState::Replaying) {
    StopReplay();
    return;
  }
  if (StartReplay() != VEXA_ReplayStartResult::Started && !lastStartMessage_.empty())
    VEXA_Events::Event_OnVEXAUIInformer(lastStartMessage_);
}

platform::Transform* VEXA_ReplayDirector::ExistingCameraRig() const {
  platform::GameObject* rig = cameraRig_.get();
  return rig != nullptr ? &rig->transform() : nullptr;
}

platform::Transform* VEXA_ReplayDirector::CameraRig() {
  platform::GameObject* rig = cameraRig_.get();
  if (rig == nullptr) {
    rig = platform::GameObject::Create(CAMERA_RIG_NAME);
    // The rig is made on first use and moved to the director's own scene, so it is unloaded
    // together with it and not with whichever scene was active.
    platform::Scene* own = gameObject().scene();
    if (own != nullptr && own->isLoaded() && own != rig->scene())
      platform::SceneManager::MoveGameObjectToScene(rig, own);
    if (testFaults.rigUnderDirector) rig->transform().SetParent(&transform(), false);
    cameraRig_ = platform::Ref<platform::GameObject>(rig);
  }
  return &rig->transform();
}

// ---- Replay control ----

namespace {

const char* ResultName(VEXA_ReplayStartResult result) { return VEXA_ReplayStartResultName(result); }

// Every photo-mode component of a loaded scene, inactive ones included,
// leaves photo mode.
void LeavePhotoMode() {
  if (!VEXA_PhotoMode::IsActive) return;
  for (VEXA_PhotoMode* photo : platform::FindObjectsOfType<VEXA_PhotoMode>(true)) {
    const platform::Scene* scene = photo->gameObject().scene();
    if (scene != nullptr && scene->isLoaded()) photo->ExitPhotoMode();
  }
}

// Runs one step of an ending replay; an exception is logged and the ending goes on.
template <typename F>
void Guarded(F&& step, const platform::Object* context) {
  try {
    step();
  } catch (const std::exception& e) {
    platform::Debug::LogException(e, platform::Ref<const platform::Object>(context));
  } catch (...) {
    platform::Debug::LogUnknownException(platform::Ref<const platform::Object>(context));
  }
}

std::string TwoDecimals(float value) {
  char text[32];
  // snprintf cuts a number too long for the buffer and still terminates it, so even a huge value
  // gives a valid string.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

}  // namespace

VEXA_ReplayStartResult VEXA_ReplayDirector::Fail(VEXA_ReplayStartResult result, const std::string& message) {
  // The message is kept even when verbose logging is off, because InputManager_OnReplay shows it
  // to the player.
  lastStartMessage_ = message;
  if (VEXA_RuntimeSettings::VerboseLog())
    platform::Debug::Log(std::string("VEXA_ReplayDirector: StartReplay refused (") + ResultName(result) + "): " + message,
                         this);
  return result;
}

bool VEXA_ReplayDirector::RecordedRecorderBusy() const {
  if (capture_ == nullptr) return false;
  for (const platform::Ref<VEXA_CarController>& slot : capture_->Slots()) {
    VEXA_CarController* car = slot.get();
    if (car == nullptr) continue;
    VEXA_OtherAddons* addons = car->OtherAddonsManager().get();
    const VEXA_Recorder* recorder = addons != nullptr ? addons->Recorder().get() : nullptr;
    if (recorder != nullptr && recorder->mode != VEXA_Recorder::RecorderMode::Neutral) return true;
  }
  return false;
}

// Every refusal comes before the first change to the clock or the world, so a refused start needs
// no undoing. From the freeze onwards, a failure goes through RollBackStart instead.
VEXA_ReplayStartResult VEXA_ReplayDirector::StartReplay() {
  using R = VEXA_ReplayStartResult;
  lastStartMessage_.clear();
  // isActive_ is shared, so a replay run by another director blocks this one too.
  if (isActive_ || state_ == ReplayState::Replaying) return Fail(R::AlreadyActive, "A replay is already running.");
  if (Current() != this) return Fail(R::Failed, NotCurrentMessage);
  if (VEXA_PhotoMode::IsActive) return Fail(R::PhotoModeActive, "Exit photo mode first.");
  if (buffer_ == nullptr || playback_ == nullptr || worldState_ == nullptr ||
      buffer_->StepSeconds * static_cast<float>(buffer_->Count()) < MIN_WINDOW_SECONDS)
    return Fail(R::BufferTooShort, "Less than 1 second has been recorded.");
  if (RecordedRecorderBusy())
    return Fail(R::LegacyRecorderBusy, "An VEXA_Recorder on a recorded vehicle is recording or playing.");
  Refresh();
  const float playable = playback_->PrepareWindow(buffer_->OldestFrame(), buffer_->NewestFrame());
  // Written as a negated comparison so that a NaN length is refused as well. Recorded and playable
  // time are checked separately, since the window the playback can prepare may be shorter than
  // what the buffer holds.
  if (!(playable >= MIN_WINDOW_SECONDS)) {
    std::string message = "Less than 1 second is playable (" + TwoDecimals(playable) + " s).";
    if (!lastStartMessage_.empty()) message += " " + lastStartMessage_;
    return Fail(R::BufferTooShort, message);
  }

  // The clock and the world become the replay's.
  if (VEXA_CrashCamera::OwnsTimeNow)
    if (VEXA_CrashCamera* crash = VEXA_CrashCamera::Existing()) crash->EndSequenceImmediate();
  worldState_->ReleaseOverrides();
  FlushPendingInterpolation();
  VEXA_Events::ReleaseSceneTimeOverride();
  // Read only after the crash camera has ended its sequence and the scene's time override is
  // released; otherwise a scale they had set could be saved as the normal one and put back when
  // the replay ends.
  savedTimeScale_ = platform::Time::timeScale();
  savedAudioPause_ = platform::AudioListener::pause();
  // Closes any open frame, so neither a late phase still due in this step nor a rollback to
  // Recording samples into it.
  currentFrame_ = -1;
  recordingStepAccumulator_ = 0.0f;

  try {
    // Capture comes before Freeze so that it takes the world as it was before the freeze changes
    // it. state_ turns to Replaying before the playback begins, because ApplyTimeScale and the
    // controls do nothing in any other state.
    worldState_->Capture(capture_);
    worldState_->Freeze(capture_);
    state_ = ReplayState::Replaying;
    isActive_ = true;
    paused_ = rewinding = false;
    playback_->Begin();
    crashSlowMo_ = false;
    speed_ = 1.0f;
    if (openAtCurrentMoment) {
      // paused_ is set directly and not through SetPaused, which would announce a state change
      // before the start has succeeded; ApplyTimeScale below then sets the scale to 0.
      playback_->SeekTo(playback_->WindowEnd());
      paused_ = true;
    }
    ResetSlotWheels();
    ApplyTimeScale();
    if (cameraDirector_) cameraDirector_->Begin();
    if (startFaultForTesting_) startFaultForTesting_();
  } catch (const std::exception& e) {
    platform::Debug::LogException(e, this);
    RollBackStart();
    return Fail(R::Failed, std::string("The replay could not start and the live world was restored: ") + e.what());
  } catch (...) {
    platform::Debug::LogUnknownException(this);
    RollBackStart();
    return Fail(R::Failed, "The replay could not start and the live world was restored: unknown error");
  }
  VEXA_Events::Event_OnVEXAReplayStarted();
  RaiseStateChanged();
  return R::Started;
}

// Undoes a partly completed start. Each step is guarded on its own, so an exception in one cannot
// keep the clock or the state flags from being put back. No ended event is sent, because the
// started event has not gone out.
void VEXA_ReplayDirector::RollBackStart() {
  crashSlowMo_ = false;
  Guarded([&] { if (cameraDirector_) cameraDirector_->End(); }, this);
  Guarded([&] { playback_->End(); }, this);
  Guarded([&] { worldState_->Restore(); }, this);
  Guarded([&] { worldState_->ReleaseOverrides(); }, this);
  FlushPendingInterpolation();
  RestoreClock();
  state_ = ReplayState::Recording;
  isActive_ = false;
  paused_ = rewinding = false;
  if (playback_) playback_->Rewinding = false;
}

void VEXA_ReplayDirector::RestoreClock() {
  platform::Time::SetTimeScale(savedTimeScale_);
  platform::AudioListener::SetPause(savedAudioPause_);
}

// Does nothing unless a replay runs, so OnDisable and OnApplicationQuit can call it freely. Photo
// mode is left and the assists are given back first; the saved clock is written later, so it has
// the last word over anything photo mode sets on leaving.
void VEXA_ReplayDirector::StopReplay() {
  if (state_ != ReplayState::Replaying) return;
  LeavePhotoMode();
  GiveBackRewindAssists();
  crashSlowMo_ = false;
  if (playback_) playback_->End();
  if (worldState_) worldState_->Restore();
  Guarded([&] { if (cameraDirector_) cameraDirector_->End(); }, this);
  RestoreClock();
  // The flags change before the events below, so a listener already sees the director recording
  // and may start another replay.
  state_ = ReplayState::Recording;
  isActive_ = false;
  paused_ = rewinding = false;
  if (playback_) playback_->Rewinding = false;
  EndClip();
  recordingStepAccumulator_ = 0.0f;
  lastRecordedFrame_ = -1;
  // No frames were recorded during the replay, so the next one starts after a cut.
  if (buffer_ != nullptr) buffer_->MarkCut(buffer_->NextFrame());
  VEXA_Events::Event_OnVEXAReplayEnded();
  RaiseStateChanged();
}

bool VEXA_ReplayDirector::CanResume() const {
  // A limit of zero or less means unlimited resumes; a playing clip can never be resumed from.
  return state_ == ReplayState::Replaying && allowResume && !PlayingClip() &&
         (maxResumes <= 0 || resumesUsed_ < maxResumes);
}

// Ends the replay by continuing live from the playhead. What is present in that frame keeps its
// replayed state, everything else is restored, and recording goes on from there as if the later
// frames had never happened.
bool VEXA_ReplayDirector::ResumeFromReplay() {
  if (!CanResume() || playback_ == nullptr || buffer_ == nullptr) return false;
  LeavePhotoMode();
  if (rewinding) {
    rewinding = false;
    playback_->Rewinding = false;
  }
  GiveBackRewindAssists();
  crashSlowMo_ = false;

  const std::int64_t frame = playback_->Frame();
  ++resumesUsed_;
  lastResumeDiscardedSeconds_ =
      std::max(0.0f, buffer_->StepSeconds * static_cast<float>(playback_->WindowEnd() - frame));
  playback_->SeekTo(frame);
  ResetSlotWheels();
  platform::Physics::SyncTransforms();

  // What is on screen at the playhead goes on live; the rest returns to the
  // start of the replay. Props are sampled on even frames, so a prop counts
  // by the sample it is posed from.
  std::vector<VEXA_CarController*> keepCars;
  std::vector<platform::Rigidbody*> keepBodies;
  // The lists are gathered while the playback is still running, since they depend on its slots and
  // on this frame; End follows only afterwards.
  for (int slot = 0; slot < buffer_->MaxVehicles(); ++slot) {
    VEXA_CarController* car = playback_->SlotVehicle(slot);
    if (car != nullptr && playback_->IsSlotPresent(slot, frame)) keepCars.push_back(car);
  }
  if (capture_ != nullptr) {
    // Frame 7 uses the prop sample of frame 6, and frame 8 its own. If the playhead is on the
    // buffer's oldest frame and that is odd, the even one before it is gone, which the Contains
    // check below catches.
    const std::int64_t even = frame - (frame % 2);
    const auto& props = capture_->Props();
    const int count = std::min(static_cast<int>(props.size()), buffer_->MaxProps());
    for (int i = 0; i < count; ++i) {
      platform::Rigidbody* body = props[static_cast<std::size_t>(i)].get();
      if (body != nullptr && buffer_->Contains(even) && buffer_->Prop(even, i).present != 0) keepBodies.push_back(body);
    }
  }
  playback_->End();
  if (worldState_) worldState_->Restore(keepCars, keepBodies);
  Guarded([&] { if (cameraDirector_) cameraDirector_->End(); }, this);
  RestoreClock();
  state_ = ReplayState::Recording;
  isActive_ = false;
  paused_ = rewinding = false;

  // Buffer and capture have to be cut at the same frame, or the capture would keep data for frames
  // the buffer no longer has.
  buffer_->TruncateAfter(frame);
  if (capture_ != nullptr) capture_->TruncateAfter(frame);
  lastRecordedFrame_ = frame;
  recordingStepAccumulator_ = 0.0f;
  // No cut is wanted here, unlike in StopReplay: the next recorded frame really continues the one
  // at the playhead.
  resumeCutPending_ = false;
  VEXA_Events::Event_OnVEXAReplayResumed();
  VEXA_Events::Event_OnVEXAReplayEnded();
  RaiseStateChanged();
  return true;
}

void VEXA_ReplayDirector::ResetResumeCount() {
  resumesUsed_ = 0;
  RaiseStateChanged();
}

int VEXA_ReplayDirector::ResumesRemaining() const {
  // Answers -1 for unlimited. With a limit of 3 and 2 used it is 1, and lowering the limit below
  // the used count gives 0, not a negative number that could be taken for unlimited.
  return maxResumes <= 0 ? -1 : std::max(0, maxResumes - resumesUsed_);
}

void VEXA_ReplayDirector::SetPaused(bool value) {
  if (state_ != ReplayState::Replaying) return;
  paused_ = value;
  ApplyTimeScale();
  RaiseStateChanged();
}

// An unchanged value returns early, so a held button neither takes the assists again nor re-seeks.
// On release the assists come back before the seek to the current frame, which brings the playback
// to that frame's own state.
void VEXA_ReplayDirector::SetRewinding(bool rewind) {
  if (state_ != ReplayState::Replaying || rewinding == rewind || playback_ == nullptr) return;
  rewinding = rewind;
  playback_->Rewinding = rewind;
  if (rewind) {
    TakeRewindAssists();
  } else {
    GiveBackRewindAssists();
    playback_->SeekTo(playback_->Frame());
  }
  ResetSlotWheels();
  ApplyTimeScale();
  RaiseStateChanged();
}

void VEXA_ReplayDirector::TakeRewindAssists() {
  // Handing back first makes sure the values saved below are the vehicle's own; taking twice in a
  // row would otherwise save the switched-off state and lose the original.
  GiveBackRewindAssists();
  const auto slots = static_cast<std::size_t>(buffer_ != nullptr ? buffer_->MaxVehicles() : 0);
  if (assistModules_.size() != slots) {
    assistModules_.resize(slots);
    savedESP_.resize(slots);
    savedABS_.resize(slots);
    savedTCS_.resize(slots);
  }
  for (std::size_t slot = 0; slot < slots; ++slot) {
    VEXA_CarController* car = playback_ != nullptr ? playback_->SlotVehicle(static_cast<int>(slot)) : nullptr;
    VEXA_Stability* stability = car != nullptr ? car->GetComponentInChildren<VEXA_Stability>(true) : nullptr;
    // The slot's reference was cleared by the hand-back above, so a vehicle without the module is
    // simply passed over later.
    if (stability == nullptr) continue;
    assistModules_[slot] = platform::Ref<VEXA_Stability>(stability);
    savedESP_[slot] = stability->ESP ? 1 : 0;
    savedABS_[slot] = stability->ABS ? 1 : 0;
    savedTCS_[slot] = stability->TCS ? 1 : 0;
    stability->ESP = stability->ABS = stability->TCS = false;
  }
}

void VEXA_ReplayDirector::GiveBackRewindAssists() {
  for (std::size_t slot = 0; slot < assistModules_.size(); ++slot) {
    if (VEXA_Stability* stability = assistModules_[slot].get()) {
      stability->ESP = savedESP_[slot] != 0;
      stability->ABS = savedABS_[slot] != 0;
      stability->TCS = savedTCS_[slot] != 0;
    }
    // Clearing the reference makes a second call harmless: StopReplay and SetRewinding may both
    // come here, and the saved values are written back once.
    assistModules_[slot].Reset();
  }
}

// Picks the entry of SPEEDS nearest to the request. On a tie the earlier entry stays, because only
// a strictly smaller distance replaces it. StartReplay sets the speed to 1, so a value chosen
// before a replay does not carry into it.
void VEXA_ReplayDirector::SetPlaybackSpeed(float playbackSpeed) {
  if (std::isnan(playbackSpeed)) return;
  float best = SPEEDS[0];
  float bestDistance = std::fabs(playbackSpeed - SPEEDS[0]);
  for (float entry : SPEEDS) {
    const float distance = std::fabs(playbackSpeed - entry);
    if (distance < bestDistance) {
      best = entry;
      bestDistance = distance;
    }
  }
  speed_ = best;
  ApplyTimeScale();
  RaiseStateChanged();
}

void VEXA_ReplayDirector::CyclePlaybackSpeed() {
  constexpr int count = static_cast<int>(sizeof SPEEDS / sizeof SPEEDS[0]);
  // If the current speed matches no entry, the search stays at 0 and the cycle goes on with the
  // second one. The modulo leads from the last entry back to the first.
  int index = 0;
  for (int i = 0; i < count; ++i)
    if (std::fabs(SPEEDS[i] - speed_) < 1e-4f) index = i;
  speed_ = SPEEDS[(index + 1) % count];
  ApplyTimeScale();
  RaiseStateChanged();
}

void VEXA_ReplayDirector::Seek(float seconds) {
  if (state_ != ReplayState::Replaying || buffer_ == nullptr || playback_ == nullptr || !std::isfinite(seconds) ||
      !(buffer_->StepSeconds > 0.0f))
    return;
  // The quotient in float32, so 0.05 s at 0.02 s is exactly 2.5 frames;
  // halves go to the even frame (the default rounding mode).
  const float frames = seconds / buffer_->StepSeconds;
  // Seeking to 0.05 s at 0.02 s per frame is 2.5 and lands on frame 2 of the window; 0.07 s is 3.5
  // and lands on frame 4.
  double offset = std::nearbyint(static_cast<double>(frames));
  // Clamped before the conversion; the playback clamps to the window again.
  const double span = static_cast<double>(playback_->WindowEnd() - playback_->WindowStart()) + 1.0;
  // Converting a double outside the 64-bit range is undefined, and a finite but enormous request
  // would reach it. For a window of frames 100 to 600 the offset is held within -501 to 501.
  offset = std::clamp(offset, -span, span);
  playback_->SeekTo(playback_->WindowStart() + static_cast<std::int64_t>(offset));
  ResetSlotWheels();
  platform::Physics::SyncTransforms();
  if (cameraDirector_) cameraDirector_->ForceCameraUpdate();
  RaiseStateChanged();
}

void VEXA_ReplayDirector::SetCrashSlowMo(bool active) {
  // Slow motion can only be switched on during a replay, while switching it off works in any
  // state.
  const bool value = active && state_ == ReplayState::Replaying;
  if (value == crashSlowMo_) return;
  crashSlowMo_ = value;
  ApplyTimeScale();
  RaiseStateChanged();
}

float VEXA_ReplayDirector::ReplayTimeScale() const {
  if (state_ != ReplayState::Replaying) return 0.0f;
  if (rewinding) return speed_ * Within(rewindSpeed, 1.0f, 4.0f);
  if (paused_) return 0.0f;
  if (crashSlowMo_ && (speed_ >= 1.0f || testFaults.slowBelowSpeedOne))
    return speed_ * Within(crashSlowMoScale, 0.1f, 1.0f);
  return speed_;
}

// The controls write the replay's scale through here. It holds back while photo mode owns the
// clock; LateUpdate calls it again once photo mode has ended.
void VEXA_ReplayDirector::ApplyTimeScale() {
  if (state_ != ReplayState::Replaying || (VEXA_PhotoMode::IsActive && !testFaults.scaleUnderPhotoMode)) return;
  platform::Time::SetTimeScale(ReplayTimeScale());
}

// Called wherever the playhead jumps or changes direction, so that the wheel solver does not carry
// its state from one moment over to an unrelated one.
void VEXA_ReplayDirector::ResetSlotWheels() {
  if (buffer_ == nullptr || playback_ == nullptr) return;
  for (int slot = 0; slot < buffer_->MaxVehicles(); ++slot)
    if (VEXA_CarController* car = playback_->SlotVehicle(slot)) VEXA_WheelSolver::ResetWheels(car);
}

// ---- Camera commands ----

void VEXA_ReplayDirector::SelectShot(ReplayShot shot) {
  if (state_ != ReplayState::Replaying || !cameraDirector_) return;
  cameraDirector_->SelectShot(shot);
  RaiseStateChanged();
}

void VEXA_ReplayDirector::FocusNext() {
  if (state_ != ReplayState::Replaying || !cameraDirector_) return;
  cameraDirector_->StepFocus(+1);
  RaiseStateChanged();
}

void VEXA_ReplayDirector::FocusPrevious() {
  if (state_ != ReplayState::Replaying || !cameraDirector_) return;
  cameraDirector_->StepFocus(-1);
  RaiseStateChanged();
}

void VEXA_ReplayDirector::OrbitInput(platform::Vector2 deltaPixels, float zoomDelta) {
  if (state_ != ReplayState::Replaying || !cameraDirector_) return;
  cameraDirector_->OrbitInput(deltaPixels, zoomDelta);
}

void VEXA_ReplayDirector::FreeInput(platform::Vector3 move, platform::Vector2 look) {
  if (state_ != ReplayState::Replaying || !cameraDirector_) return;
  cameraDirector_->FreeInput(move, look);
}

bool VEXA_ReplayDirector::IsShotAvailable(ReplayShot shot) const {
  return state_ == ReplayState::Replaying && cameraDirector_ && cameraDirector_->IsShotAvailable(shot);
}

// ---- Control read-outs ----

bool VEXA_ReplayDirector::IsStepping() const {
  // Tells whether the playhead is moving; like ReplayTimeScale, it lets rewinding win over the
  // pause.
  return state_ == ReplayState::Replaying && (!paused_ || rewinding);
}

bool VEXA_ReplayDirector::IsCrashSlowMoActive() const {
  // The flag alone is not enough: it may be set while rewinding or below speed 1, where
  // ReplayTimeScale leaves slow motion out.
  return state_ == ReplayState::Replaying && crashSlowMo_ && !rewinding && speed_ >= 1.0f;
}

float VEXA_ReplayDirector::TimelineLength() const {
  if (state_ != ReplayState::Replaying || buffer_ == nullptr || playback_ == nullptr) return 0.0f;
  // Measures the intervals between the first and last frame: a window from 100 to 600 at 0.02 s is
  // 10 s long, and one of a single frame has length 0.
  return buffer_->StepSeconds * static_cast<float>(playback_->WindowEnd() - playback_->WindowStart());
}

float VEXA_ReplayDirector::TimelinePosition() const {
  if (state_ != ReplayState::Replaying || buffer_ == nullptr || playback_ == nullptr) return 0.0f;
  return buffer_->StepSeconds * static_cast<float>(playback_->Frame() - playback_->WindowStart());
}

int VEXA_ReplayDirector::ImpactCount() const {
  return state_ == ReplayState::Replaying && playback_ ? playback_->ImpactCount() : 0;
}

float VEXA_ReplayDirector::ImpactTime(int index) const {
  return state_ == ReplayState::Replaying && playback_ ? playback_->ImpactTime(index) : 0.0f;
}

std::int64_t VEXA_ReplayDirector::CutFrame(int slot) const {
  if (capture_ == nullptr || playback_ == nullptr) return -1;
  const auto& slots = capture_->Slots();
  if (slot < 0 || slot >= static_cast<int>(slots.size()) || slots[static_cast<std::size_t>(slot)].get() == nullptr)
    return -1;
  const std::int64_t first = capture_->SlotFirstFrame(slot);
  // A vehicle counts as a cut only if its first frame lies inside the window. For a window of 100
  // to 600, a first frame of 250 is a cut, while 100 was there from the start and 601 comes too
  // late.
  return first > playback_->WindowStart() && first <= playback_->WindowEnd() ? first : -1;
}

// Walks the slots' cut frames once: the index-th distinct one (-1 when there
// is none), and in `count` how many distinct ones there are.
std::int64_t VEXA_ReplayDirector::DistinctCut(int index, int& count) const {
  count = 0;
  std::int64_t found = -1;
  const int slots = capture_ != nullptr ? static_cast<int>(capture_->Slots().size()) : 0;
  for (int slot = 0; slot < slots; ++slot) {
    const std::int64_t cut = CutFrame(slot);
    if (cut < 0) continue;
    bool earlier = false;
    // Vehicles that share a first frame form one cut, counted at the lowest slot. With cuts at
    // 250, 250 and 300, count ends at 2 and index 1 finds 300.
    for (int other = 0; other < slot && !earlier; ++other) earlier = CutFrame(other) == cut;
    if (earlier) continue;
    if (count++ == index) found = cut;
  }
  return found;
}

int VEXA_ReplayDirector::CutCount() const {
  if (state_ != ReplayState::Replaying) return 0;
  int count = 0;
  // Index -1 matches no cut, since counting starts at 0, so this walk only counts.
  DistinctCut(-1, count);
  return count;
}

float VEXA_ReplayDirector::CutTime(int index) const {
  if (state_ != ReplayState::Replaying || buffer_ == nullptr || index < 0) return 0.0f;
  int count = 0;
  const std::int64_t cut = DistinctCut(index, count);
  // A non-negative cut also proves playback_ is set, because CutFrame answers -1 without one. An
  // index past the last cut gives 0.
  return cut >= 0 ? buffer_->StepSeconds * static_cast<float>(cut - playback_->WindowStart()) : 0.0f;
}

int VEXA_ReplayDirector::FocusSlot() const {
  if (state_ != ReplayState::Replaying || playback_ == nullptr) return -1;
  // The camera director's choice wins while it is running and has one; otherwise the playback's
  // own focus slot is used.
  if (cameraDirector_ && cameraDirector_->Running() && cameraDirector_->FocusSlot() >= 0)
    return cameraDirector_->FocusSlot();
  return playback_->FocusSlot;
}

VEXA_CarController* VEXA_ReplayDirector::FocusVehicle() const {
  const int slot = FocusSlot();
  return slot >= 0 && playback_ ? playback_->SlotVehicle(slot) : nullptr;
}

VEXA_ReplayDirector::ReplayShot VEXA_ReplayDirector::SelectedShot() const {
  return state_ == ReplayState::Replaying && cameraDirector_ ? cameraDirector_->SelectedShot() : ReplayShot::Auto;
}

VEXA_ReplayDirector::ReplayShot VEXA_ReplayDirector::ActiveShot() const {
  return state_ == ReplayState::Replaying && cameraDirector_ ? cameraDirector_->ActiveShot() : ReplayShot::Auto;
}

}  // namespace QuorvaneGames
