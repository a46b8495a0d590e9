#include "replay/VEXA_ReplayDirector.h"

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>

#include "core/scene/VEXA_Events.h"
#include "core/scene/VEXA_SceneManager.h"
#include "core/vehicle/VEXA_CarController.h"
#include "core/vehicle/VEXA_OtherAddons.h"
#include "replay/VEXA_Recorder.h"
#include "drivers/cameras/VEXA_CrashCamera.h"
#include "drivers/cameras/VEXA_PhotoMode.h"
#include "drivers/input/VEXA_InputManager.h"
#include "platform/app/debug.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "replay/VEXA_ReplayBuffer.h"
#include "replay/VEXA_ReplayCameraDirector.h"
#include "replay/VEXA_ReplayCapture.h"
#include "replay/VEXA_ReplayPlayback.h"
#include "replay/VEXA_ReplayWorldState.h"

namespace QuorvaneGames {

namespace {

platform::Ref<VEXA_ReplayDirector> g_current;

const bool g_registered = [] {
  platform::StaticResets::Register(&VEXA_ReplayDirector::ResetStatics);
  return true;
}();

// A setting read outside its allowed range (or NaN) is brought into it.
float Within(float value, float low, float high) {
  if (!std::isgreaterequal(value, low)) return low;  // NaN too, without a floating-point trap
  return value > high ? high : value;
}
int Within(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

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
  static platform::Event<VEXA_ReplayDirector*> event;
  return event;
}

void VEXA_ReplayDirector::ResetStatics() {
  (void)g_registered;
  isActive_ = false;
  g_current.Reset();
  OnStateChanged().Clear();
}

bool VEXA_ReplayDirector::IsActive() { return isActive_; }

VEXA_ReplayDirector* VEXA_ReplayDirector::Current() { return g_current.get(); }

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
  const double frames = std::ceil(static_cast<double>(seconds / step));  // the quotient in float32
  const std::int64_t capacity = frames >= 1.0 ? static_cast<std::int64_t>(frames) : 1;
  const std::int64_t events = std::int64_t{vehicles} * EVENTS_PER_SLOT;
  const std::int64_t bytes =
      VEXA_ReplayBuffer::EstimateBytes(capacity, vehicles, MaxWheelsPerVehicle, props, events);
  try {
    if (capacity > std::numeric_limits<std::int32_t>::max()) throw std::bad_alloc();
    ownBuffer_ = std::make_unique<VEXA_ReplayBuffer>(static_cast<std::int32_t>(capacity), vehicles,
                                                     MaxWheelsPerVehicle, props, static_cast<std::int32_t>(events),
                                                     step);
  } catch (const std::bad_alloc&) {
    ownBuffer_.reset();
  } catch (const std::length_error&) {
    ownBuffer_.reset();
  }
  if (!ownBuffer_) {
    platform::Debug::LogError("VEXA_ReplayDirector: '" + gameObject().name() + "' could not allocate its replay buffer (" +
                                  std::to_string(bytes) + " bytes asked for); the director is disabled.",
                              this);
    SetEnabled(false);
    return;
  }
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
  if (buffer_ != nullptr) buffer_->MarkCut(buffer_->NextFrame());
  if (!subscribedToReplayInput_) {
    VEXA_InputManager::OnReplay.Subscribe(this, &VEXA_ReplayDirector::InputManager_OnReplay);
    subscribedToReplayInput_ = true;
  }
}

void VEXA_ReplayDirector::Start() { Refresh(); }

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
  currentFrame_ = -1;
  lastRecordedFrame_ = -1;
}

void VEXA_ReplayDirector::OnDestroy() {
  EndClip();
  if (ownCapture_) ownCapture_->Dispose();
  if (platform::GameObject* rig = cameraRig_.get()) {
    // The rig's children (a parked camera) stay where they are.
    while (rig->transform().childCount() > 0) rig->transform().GetChild(0)->SetParent(nullptr, true);
    platform::Destroy(rig);
  }
  cameraRig_.Reset();
}

void VEXA_ReplayDirector::OnApplicationQuit() { StopReplay(); }

void VEXA_ReplayDirector::OnApplicationPause(bool paused) {
  if (paused && state_ == ReplayState::Replaying) SetPaused(true);
}

// ---- Per step ----

bool VEXA_ReplayDirector::ShouldRecord() {
  if (recordWhenNoPlayer) return true;
  const VEXA_SceneManager* manager = sceneManager_.get();
  return manager != nullptr && manager->activePlayerVehicle.get() != nullptr;
}

void VEXA_ReplayDirector::FixedUpdate() {
  currentFrame_ = -1;
  ++fixedStepCounter_;
  if (!pendingBodies_.empty()) ProcessPendingInterpolation(false);
  if (worldState_) worldState_->TickPendingRelease();

  if (state_ == ReplayState::Replaying) {
    if (worldState_) worldState_->HoldSkidmarksOff();
    if (playback_) {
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
    resumeCutPending_ = true;
    lastRecordedFrame_ = -1;
    return;
  }
  recordingStepAccumulator_ += platform::Time::fixedDeltaTime();
  if (recordingStepAccumulator_ < buffer_->StepSeconds - 0.000001f) return;
  recordingStepAccumulator_ -= buffer_->StepSeconds;
  const std::int64_t f = buffer_->BeginFrame();
  if (resumeCutPending_) {
    buffer_->MarkCut(f);
    resumeCutPending_ = false;
  }
  if (capture_ != nullptr) capture_->SampleEarly(f);
  currentFrame_ = lastRecordedFrame_ = f;
}

void VEXA_ReplayDirector::LatePhaseStep() {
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
  nextRefreshTime_ = platform::Time::unscaledTime() + REFRESH_INTERVAL;
  if (sceneManager_.get() == nullptr) sceneManager_ = platform::Ref<VEXA_SceneManager>(VEXA_SceneManager::Instance());
  if (capture_ == nullptr) return;
  capture_->RefreshParticipants();
  if (recordProps) capture_->RefreshProps();
}

void VEXA_ReplayDirector::LateUpdate() {
  if (state_ != ReplayState::Replaying) {
    photoModeWasActive_ = false;
    return;
  }
  photoModeWasActive_ = VEXA_PhotoMode::IsActive;
  if (cameraDirector_) cameraDirector_->Tick(platform::Time::unscaledDeltaTime());
}

// ---- Read-outs and helpers ----

VEXA_SceneManager* VEXA_ReplayDirector::CachedSceneManager() const { return sceneManager_.get(); }

float VEXA_ReplayDirector::RecordedSeconds() const {
  return buffer_ != nullptr ? buffer_->StepSeconds * static_cast<float>(buffer_->Count()) : 0.0f;
}

bool VEXA_ReplayDirector::IsRecordingStep() const {
  return state_ == ReplayState::Recording && currentFrame_ >= 0 && isActiveAndEnabled();
}

std::int64_t VEXA_ReplayDirector::ImpactFrame() const {
  if (state_ != ReplayState::Recording || !isActiveAndEnabled()) return -1;
  return currentFrame_ >= 0 ? currentFrame_ : lastRecordedFrame_;
}

void VEXA_ReplayDirector::ParkInterpolation(platform::Rigidbody* body, platform::RigidbodyInterpolation restingMode) {
  if (body == nullptr) return;
  for (std::size_t i = 0; i < pendingBodies_.size(); ++i)
    if (pendingBodies_[i].get() == body) {
      pendingSteps_[i] = fixedStepCounter_ + 2;
      body->SetInterpolation(platform::RigidbodyInterpolation::None);
      return;
    }
  body->SetInterpolation(platform::RigidbodyInterpolation::None);
  if (restingMode == platform::RigidbodyInterpolation::None) return;
  pendingBodies_.emplace_back(body);
  pendingModes_.push_back(restingMode);
  pendingSteps_.push_back(fixedStepCounter_ + 2);
}

void VEXA_ReplayDirector::ProcessPendingInterpolation(bool all) {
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

void VEXA_ReplayDirector::PlaybackReachedEnd(VEXA_ReplayPlayback& /*playback*/) {
  if (paused_) return;
  paused_ = true;
  RaiseStateChanged();
}

void VEXA_ReplayDirector::PlaybackReachedStart(VEXA_ReplayPlayback& playback) {
  playback.Rewinding = false;
  if (!rewinding && paused_) return;
  rewinding = false;
  paused_ = true;
  RaiseStateChanged();
}

void VEXA_ReplayDirector::RaiseStateChanged() {
  if (OnStateChanged().HasListeners()) OnStateChanged().Invoke(this);
}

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
    platform::Scene* own = gameObject().scene();
    if (own != nullptr && own->isLoaded() && own != rig->scene())
      platform::SceneManager::MoveGameObjectToScene(rig, own);
    cameraRig_ = platform::Ref<platform::GameObject>(rig);
  }
  return &rig->transform();
}

// ---- Replay control: starting and ending replays come with playback ----

// Without playback there is nothing to play: every start is refused.
VEXA_ReplayStartResult VEXA_ReplayDirector::StartReplay() { return VEXA_ReplayStartResult::Failed; }

void VEXA_ReplayDirector::StopReplay() {}

bool VEXA_ReplayDirector::CanResume() const { return false; }

bool VEXA_ReplayDirector::ResumeFromReplay() { return false; }

void VEXA_ReplayDirector::SetPaused(bool value) {
  if (state_ != ReplayState::Replaying || paused_ == value) return;
  paused_ = value;
  RaiseStateChanged();
}

void VEXA_ReplayDirector::EndClip() {}

bool VEXA_ReplayDirector::SaveClip(const std::string& /*clipName*/, std::string& path, std::string& error) {
  path.clear();
  error = "VEXA_ReplayDirector: there is no recorded history to save.";
  return false;
}

VEXA_ReplayStartResult VEXA_ReplayDirector::PlayClip(const VEXA_ReplayClip& /*clip*/) {
  return VEXA_ReplayStartResult::Failed;
}

}  // namespace QuorvaneGames
