#pragma once
// VEXA_ReplayDirector: the scene component that owns the replay system: the
// ring buffer, the capture, the world-state keeper, the playback and the
// replay camera director. While recording, its early phase (priority -13)
// opens a frame every StepSeconds of game time and samples the bodies, and
// its hidden companion VEXA_ReplayLatePhase (priority -1) samples inputs,
// gear and engine after the drivetrain of the same step. While a replay
// plays, the live world is frozen and IsActive is set; Current is the
// scene's current director.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/replay/VEXA_ReplayStartResult.h"

namespace platform {
class Transform;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_ReplayBuffer;
class VEXA_ReplayCameraDirector;
class VEXA_ReplayCapture;
class VEXA_ReplayClip;
class VEXA_ReplayLatePhase;
class VEXA_ReplayPlayback;
class VEXA_ReplayWorldState;
class VEXA_SceneManager;
class VEXA_Stability;
struct ReplayDirectorTestAccess;
struct ReplayControlTestAccess;

// Faults a director can be made to show, for tests of code that must catch
// them; all off by default.
struct VEXA_ReplayDirectorTestFaults {
  bool slowBelowSpeedOne = false;     // crash slow motion also multiplies a speed below 1
  bool scaleUnderPhotoMode = false;   // the time scale is written while photo mode holds the clock
  bool rigUnderDirector = false;      // the camera rig is made a child of the director's object
};

class VEXA_ReplayDirector : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_ReplayDirector, VEXA_GenericComponent, "QuorvaneGames.VEXA_ReplayDirector", -13)

 public:
  enum class ReplayState { Recording = 0, Replaying = 1 };
  enum class ReplayShot { Auto = 0, TV = 1, Chase = 2, Orbit = 3, Free = 4, Hood = 5, Impact = 6, Top = 7, Cinematic = 8 };

  static constexpr const char* CAMERA_RIG_NAME = "VEXA_ReplayCameraRig";
  static constexpr int MaxWheelsPerVehicle = 8;
  static constexpr float REFRESH_INTERVAL = 1.0f;    // s of unscaled time between participant refreshes
  static constexpr float MIN_WINDOW_SECONDS = 1.0f;  // s
  static constexpr int EVENTS_PER_SLOT = 64;
  static constexpr const char* NotCurrentMessage =
      "This VEXA_ReplayDirector is not the scene's active one (VEXA_ReplayDirector.Current): only one enabled "
      "director per scene can play replays.";
  static constexpr float SPEEDS[4] = {0.25f, 0.5f, 1.0f, 2.0f};

  VEXA_ReplayDirector();
  VEXA_ReplayDirector(const VEXA_ReplayDirector& other);
  ~VEXA_ReplayDirector() override;

  // ---- Authored settings (the sizes are read once, when the director wakes) ----
  float bufferSeconds = 60.0f;         // 10..300, kept history
  int maxVehicles = 8;                 // 1..16 recorded slots
  bool recordWhenNoPlayer = false;     // also record without a player vehicle
  bool recordProps = true;             // loose bodies near recorded vehicles
  float propRadius = 30.0f;            // >= 1 m, prop search radius
  int maxProps = 32;                   // 0..128 props at once
  float damageSnapshotBudgetMB = 32.0f;  // >= 1
  bool slowMoOnCrashes = true;
  bool allowResume = true;
  bool openAtCurrentMoment = true;
  int maxResumes = 0;                  // 0 = unlimited
  float crashSlowMoScale = 0.5f;       // 0.1..1
  float rewindSpeed = 1.0f;            // 1..4
  float autoCutMinSeconds = 3.0f;      // >= 0.5
  float autoCutMaxSeconds = 7.0f;      // >= 0.5, raised to autoCutMinSeconds
  float autoHideSeconds = 3.0f;        // >= 0
  std::vector<platform::Ref<VEXA_CarController>> clipVehiclePrefabs;

  // Faults for tests of code that must catch them; shared by every director.
  static inline VEXA_ReplayDirectorTestFaults testFaults{};

  // ---- Statics read by the whole system ----
  // True while a replay plays back and the live world is frozen.
  static bool IsActive();
  // The scene's current director, or nullptr.
  static VEXA_ReplayDirector* Current();
  // Raised after every change of replay state or control.
  static platform::Event<VEXA_ReplayDirector*>& OnStateChanged();
  // Clears the process-wide replay flags and listeners; runs before any scene loads.
  static void ResetStatics();
  // Makes IsActive read `value` while it lives and puts the previous value
  // back when it ends, however its scope is left. For a caller that must
  // see how a component behaves with the flag the other way for a moment.
  class ActiveFlagOverride {
   public:
    explicit ActiveFlagOverride(bool value) : previous_(isActive_) { isActive_ = value; }
    ~ActiveFlagOverride() { isActive_ = previous_; }
    ActiveFlagOverride(const ActiveFlagOverride&) = delete;
    ActiveFlagOverride& operator=(const ActiveFlagOverride&) = delete;

   private:
    bool previous_;
  };

  // ---- Read-outs ----
  VEXA_ReplayBuffer* Buffer() const { return buffer_; }
  VEXA_ReplayCapture* Capture() const { return capture_; }
  // The director's own recording buffer, also while a clip's is in use.
  VEXA_ReplayBuffer* RecordingBuffer() const { return ownBuffer_.get(); }
  ReplayState State() const { return state_; }
  // Seconds of recorded history.
  float RecordedSeconds() const;
  // The replay camera rig, created on first use.
  platform::Transform* CameraRig();
  // The rig, or nullptr without creating it.
  platform::Transform* ExistingCameraRig() const;

  // ---- Replay control ----
  // Starts a replay of the recorded history; the reason of a refusal is in
  // LastStartMessage.
  VEXA_ReplayStartResult StartReplay();
  // Tests and the replay probe make later starts fail: `fault` runs at the
  // end of the guarded part of a start (the live world captured and frozen,
  // the playback and the cameras begun) and may throw, which rolls the whole
  // start back. An empty function clears it.
  void SetStartFaultForTesting(std::function<void()> fault) { startFaultForTesting_ = std::move(fault); }
  // Stops a playing replay and restores the live world; nothing when none plays.
  void StopReplay();
  // A replay plays, resuming is enabled, it is no loaded clip and the resume
  // budget is not used up.
  bool CanResume() const;
  // Resumes live play from the playhead when CanResume.
  bool ResumeFromReplay();
  // Captures the recorded buffer as a clip and writes it; false with a reason.
  bool SaveClip(const std::string& clipName, std::string& path, std::string& error);
  // Plays a loaded clip, with the same refusals as StartReplay.
  VEXA_ReplayStartResult PlayClip(const VEXA_ReplayClip& clip);
  // ---- Clips ----
  // A clip of the current window (the played window while replaying, else
  // the history since the last cut or player change); null with a reason.
  std::unique_ptr<VEXA_ReplayClip> CaptureClip(const std::string& clipName, std::string& error);
  // SaveClip with the reason logged as a warning.
  bool SaveClip(const std::string& clipName);
  // A loaded clip is being played.
  bool IsPlayingClip() const { return clipCapture_ != nullptr; }
  // Clip frames per physics step for a clip recorded at `clipStep` seconds.
  static float ClipFrameScale(float clipStep);
  // The vehicles spawned for the clip being played.
  const std::vector<VEXA_CarController*>& SpawnedForClip() const { return spawnedForClip_; }
  // The reason text of the last refused start; empty after a clean start.
  const std::string& LastStartMessage() const { return lastStartMessage_; }
  // resumesUsed back to 0 (also when not replaying).
  void ResetResumeCount();
  // Pause, rewind, seek and the camera commands do nothing when not replaying.
  void SetPaused(bool value);
  void SetRewinding(bool rewind);
  // The nearest entry of SPEEDS (ties go to the slower one); a NaN is ignored.
  void SetPlaybackSpeed(float playbackSpeed);
  // The next entry of SPEEDS, wrapping.
  void CyclePlaybackSpeed();
  // The playhead to `seconds` from the window start; a non-finite value is ignored.
  void Seek(float seconds);
  void SelectShot(ReplayShot shot);
  void FocusNext();
  void FocusPrevious();
  void OrbitInput(platform::Vector2 deltaPixels, float zoomDelta);
  // Free-camera input: move x right, y up, z forward; look x yaw, y pitch.
  void FreeInput(platform::Vector3 move, platform::Vector2 look);
  bool IsShotAvailable(ReplayShot shot) const;

  // ---- Control read-outs ----
  // True while the replay plays backwards.
  bool IsRewinding() const { return rewinding; }
  float PlaybackSpeed() const { return speed_; }
  bool IsStepping() const;
  bool IsCrashSlowMoActive() const;
  // The global time scale a replay runs at; 0 when not replaying.
  float ReplayTimeScale() const;
  float TimelineLength() const;
  float TimelinePosition() const;
  int ImpactCount() const;
  float ImpactTime(int index) const;
  // The distinct frames inside the window at which a recorded vehicle joined.
  int CutCount() const;
  float CutTime(int index) const;
  int FocusSlot() const;
  VEXA_CarController* FocusVehicle() const;
  ReplayShot SelectedShot() const;
  ReplayShot ActiveShot() const;
  int ResumesUsed() const { return resumesUsed_; }
  // -1 when unlimited.
  int ResumesRemaining() const;
  float LastResumeDiscardedSeconds() const { return lastResumeDiscardedSeconds_; }
  // Crash slow motion inside a replay (set by the camera director).
  void SetCrashSlowMo(bool active);

  // ---- Within the replay subsystem ----
  // The physics step the replay treats as normal: the crash camera's saved
  // step while it owns the clock, else the engine's.
  static float ResolveBaseFixedDeltaTime();
  // Between the early and late phase of a step that began a frame.
  bool IsRecordingStep() const;
  // The frame an impact reported now belongs to; -1 when not recording.
  std::int64_t ImpactFrame() const;
  std::int64_t CurrentFrame() const { return currentFrame_; }
  std::int64_t LastRecordedFrame() const { return lastRecordedFrame_; }
  VEXA_SceneManager* CachedSceneManager() const;
  VEXA_ReplayPlayback* Playback() const { return playback_.get(); }
  VEXA_ReplayCameraDirector* CameraDirector() const { return cameraDirector_.get(); }
  VEXA_ReplayWorldState* WorldState() const { return worldState_.get(); }
  VEXA_ReplayLatePhase* LatePhase() const { return late_.get(); }
  std::int64_t FixedStepCounter() const { return fixedStepCounter_; }

  // Bodies placed by hand: interpolation off now, `restingMode` back from the
  // early phase two steps later.
  void ParkInterpolation(platform::Rigidbody* body, platform::RigidbodyInterpolation restingMode);
  void FlushPendingInterpolation();
  int PendingInterpolationCount() const { return static_cast<int>(pendingBodies_.size()); }

  bool IsParticipantPart(const platform::Rigidbody* body) const;
  void CopyFrozenBodies(std::vector<platform::Rigidbody*>& list) const;
  bool HasDamageSnapshotFor(const VEXA_CarController* vehicle) const;
  void AfterReplayDamageRestore();
  void RaiseStateChanged();
  // The playback reached the end of its window (the replay pauses there) or,
  // rewinding, its start (rewinding stops and the replay pauses).
  void PlaybackReachedEnd(VEXA_ReplayPlayback& playback);
  void PlaybackReachedStart(VEXA_ReplayPlayback& playback);
  bool IsPaused() const { return paused_; }
  // The reason text a start check explains a later start or a refusal with.
  void SetLastStartMessage(const std::string& message) { lastStartMessage_ = message; }

  // The participant and prop refresh (also run when the object starts).
  void Refresh();
  // The late phase of a physics step (called by VEXA_ReplayLatePhase).
  void LatePhaseStep();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  friend struct ReplayDirectorTestAccess;  // tests stand in for a playing replay
  friend struct ReplayControlTestAccess;   // tests make a start fail inside
  static inline bool isActive_ = false;

  bool ShouldRecord();
  VEXA_ReplayStartResult Fail(VEXA_ReplayStartResult result, const std::string& message);
  bool RecordedRecorderBusy() const;
  void RollBackStart();
  void ApplyTimeScale();
  void RestoreClock();
  void ResetSlotWheels();
  void TakeRewindAssists();
  void GiveBackRewindAssists();
  bool PlayingClip() const { return buffer_ != ownBuffer_.get(); }
  std::int64_t CutFrame(int slot) const;
  std::int64_t DistinctCut(int index, int& count) const;
  void ProcessPendingInterpolation(bool all);
  void InputManager_OnReplay();
  void EndClip();

  VEXA_ReplayBuffer* buffer_ = nullptr;    // in use (the live one, or a clip's)
  VEXA_ReplayCapture* capture_ = nullptr;  // in use
  std::unique_ptr<VEXA_ReplayBuffer> ownBuffer_;
  std::unique_ptr<VEXA_ReplayCapture> ownCapture_;
  std::unique_ptr<VEXA_ReplayWorldState> worldState_;
  std::unique_ptr<VEXA_ReplayPlayback> playback_;
  std::unique_ptr<VEXA_ReplayCameraDirector> cameraDirector_;
  // ---- A played clip: its parts, and the live playback set aside ----
  std::unique_ptr<VEXA_ReplayBuffer> clipBuffer_;
  std::unique_ptr<VEXA_ReplayCapture> clipCapture_;
  std::unique_ptr<VEXA_ReplayPlayback> ownPlayback_;
  std::vector<VEXA_CarController*> spawnedForClip_;
  bool MatchClipVehicles(const VEXA_ReplayClip& clip, std::vector<VEXA_CarController*>& matched,
                         std::vector<std::string>& skipped);
  void ResolveClipProps(const VEXA_ReplayClip& clip, std::vector<platform::Rigidbody*>& bodies);
  void DestroySpawnedForClip();
  ReplayState state_ = ReplayState::Recording;
  std::int64_t currentFrame_ = -1;
  std::int64_t lastRecordedFrame_ = -1;
  float recordingStepAccumulator_ = 0.0f;
  platform::Ref<VEXA_ReplayLatePhase> late_;
  platform::Ref<VEXA_SceneManager> sceneManager_;
  float nextRefreshTime_ = 0.0f;
  bool resumeCutPending_ = false;
  bool subscribedToReplayInput_ = false;
  float savedTimeScale_ = 1.0f;
  bool savedAudioPause_ = false;
  float speed_ = 1.0f;
  bool paused_ = false;
  bool rewinding = false;  // the replay plays backwards
  bool crashSlowMo_ = false;
  bool photoModeWasActive_ = false;
  std::string lastStartMessage_;
  std::vector<platform::Ref<platform::Rigidbody>> pendingBodies_;
  std::vector<platform::RigidbodyInterpolation> pendingModes_;
  std::vector<std::int64_t> pendingSteps_;
  std::int64_t fixedStepCounter_ = 0;
  int resumesUsed_ = 0;
  float lastResumeDiscardedSeconds_ = 0.0f;
  platform::Ref<platform::GameObject> cameraRig_;
  // The stability switches turned off while rewinding, one entry per slot.
  std::vector<platform::Ref<VEXA_Stability>> assistModules_;
  std::vector<std::uint8_t> savedESP_, savedABS_, savedTCS_;
  // SetStartFaultForTesting's function; empty normally.
  std::function<void()> startFaultForTesting_;
};

// The director's hidden companion: runs the late phase of each physics step
// after the drivetrain stages and before the wheels.
class VEXA_ReplayLatePhase : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_ReplayLatePhase, platform::Behaviour, "QuorvaneGames.VEXA_ReplayLatePhase", -1)

 public:
  VEXA_ReplayLatePhase() = default;
  VEXA_ReplayLatePhase(const VEXA_ReplayLatePhase&) = default;

  platform::Ref<VEXA_ReplayDirector> director;

 protected:
  void FixedUpdate() override;
};

}  // namespace QuorvaneGames
