#pragma once
// VEXA_ReplayCameraDirector: decides what the player sees while a replay
// plays. It takes over the scene's player camera at Begin, keeps one recorded
// vehicle in focus, switches between the shots (camera-mode shots set the
// camera's own mode; director shots hang the camera under the director's rig
// and move the rig) and gives the camera back, with its mode, target and
// parent, at End. The trackside (TV) shot works from a plan made once per
// slot on its first focus; the impact shot circles a recorded impact from a
// clear spot. Every ray query writes into the one 32-entry hit array and the
// plan arrays are sized at Begin, so a tick allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace platform {
class Collider;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_CinematicCamera;
class VEXA_ReplayBuffer;
class VEXA_ReplayCapture;
class VEXA_ReplayPlayback;
struct ReplayCameraDirectorTestAccess;
struct ReplayCameraAutoTestAccess;

// Faults a camera director can be made to show, for tests of code that must
// catch them; all off by default.
struct VEXA_ReplayCameraDirectorTestFaults {
  std::size_t tickAllocationBytes = 0;  // heap bytes each running Tick allocates (kept until the next)
  bool cameraOffRig = false;            // director shots leave the camera where it hangs
  bool moveDirectorObject = false;      // director shots move the director's own object
  bool keepCameraOnEnd = false;         // End leaves the camera's mode, target and parent as the replay set them
  bool slowOnPickedShots = false;       // a hand-picked shot slows the replay ahead of an impact too
  bool tvPlanDropsLast = false;         // a slot's last planned segment gets no camera position
  bool tvWithoutPlan = false;           // TV stays on where the plan has no position (at the rig's last spot)
  bool autoTvWithoutPlan = false;       // Auto keeps TV on a stretch whose plan has no position
  bool planOnRecordingBuffer = false;   // a played clip is planned and posed on the recording buffer
  bool restoreSavedTarget = false;      // End follows the car saved at Begin, not the player of now
};

class VEXA_ReplayCameraDirector {
 public:
  // Faults for tests of code that must catch them; shared by every camera director.
  static inline VEXA_ReplayCameraDirectorTestFaults testFaults{};

  using ReplayShot = VEXA_ReplayDirector::ReplayShot;
  using CameraMode = VEXA_Camera::CameraMode;

  static constexpr float MAX_FRAME_SECONDS = 0.1f;
  static constexpr float LOOK_HEIGHT = 0.8f;  // m above a vehicle's position
  static constexpr int OCCLUSION_MASK = -1;
  static constexpr int HIT_CAPACITY = 32;

  // Trackside plan.
  static constexpr float TV_SAMPLE_SECONDS = 0.25f;
  static constexpr float TV_SEGMENT_MIN_SECONDS = 3.0f;
  static constexpr float TV_SEGMENT_MAX_SECONDS = 7.0f;
  static constexpr std::array<float, 8> TV_LATERAL_OFFSETS{-6.0f, 6.0f, -9.0f, 9.0f, -12.0f, 12.0f, -15.0f, 15.0f};
  static constexpr float TV_AHEAD_DISTANCE = 12.0f;
  static constexpr float TV_AHEAD_LATERAL = 6.0f;
  static constexpr std::array<float, 3> TV_HEIGHTS{1.5f, 2.5f, 4.0f};
  static constexpr float TV_GROUND_START = 20.0f;
  static constexpr float TV_GROUND_RANGE = 40.0f;
  static constexpr float TV_MIN_PATH_CLEARANCE = 3.0f;
  static constexpr float TV_CAMERA_RADIUS = 0.3f;
  static constexpr float TV_IDEAL_DISTANCE = 10.0f;
  static constexpr float TV_DISTANCE_WEIGHT = 0.02f;
  static constexpr float TV_FRAMED_LENGTH = 4.5f;
  static constexpr float TV_MIN_FOV = 12.0f;
  static constexpr float TV_MAX_FOV = 60.0f;

  // Impact framing.
  static constexpr float IMPACT_SHOT_DISTANCE = 6.0f;
  static constexpr float IMPACT_ANCHOR_CLEARANCE = 0.5f;
  static constexpr int IMPACT_RING_AZIMUTHS = 12;
  static constexpr std::array<float, 2> IMPACT_RING_ELEVATIONS{8.0f, 28.0f};
  static constexpr float IMPACT_ORBIT_DEGREES_PER_SECOND = 7.0f;
  static constexpr float IMPACT_FOV = 30.0f;
  static constexpr float IMPACT_LOOK_SHARPNESS = 8.0f;
  static constexpr float IMPACT_LOOK_HANDOFF_SECONDS = 0.25f;
  static constexpr float IMPACT_LOOK_CAR_BIAS = 0.5f;
  static constexpr float IMPACT_LOOK_MAX_ANCHOR_ANGLE = 9.0f;

  // Automatic cuts and crash slow motion.
  static constexpr std::array<ReplayShot, 4> AUTO_CYCLE{ReplayShot::Chase, ReplayShot::TV, ReplayShot::Orbit,
                                                        ReplayShot::Cinematic};
  static constexpr int AUTO_CUT_HASH = 7919;
  static constexpr float AUTO_RETRY_SECONDS = 0.25f;
  static constexpr float SLOW_MO_LEAD_SECONDS = 1.5f;
  static constexpr float SLOW_MO_TAIL_SECONDS = 1.0f;

  // Orbit and free cameras.
  static constexpr float ORBIT_AUTO_DEGREES_PER_SECOND = 12.0f;
  static constexpr float ORBIT_MIN_PITCH = 5.0f;
  static constexpr float ORBIT_MAX_PITCH = 60.0f;
  static constexpr float ORBIT_MIN_DISTANCE = 3.0f;
  static constexpr float ORBIT_MAX_DISTANCE = 15.0f;
  static constexpr float ORBIT_PULL_IN = 0.3f;
  static constexpr float ORBIT_CLOSEST = 0.5f;
  static constexpr float ORBIT_DEGREES_PER_PIXEL = 0.3f;
  static constexpr float ORBIT_FOV = 50.0f;
  static constexpr float FREE_SPEED = 10.0f;  // m/s
  static constexpr float FREE_BOOST = 3.0f;
  static constexpr float FREE_LOOK_DEGREES_PER_SECOND = 90.0f;
  static constexpr float FREE_MOUSE_DEGREES_PER_PIXEL = 0.1f;
  static constexpr float FREE_MAX_RADIUS = 40.0f;

  explicit VEXA_ReplayCameraDirector(VEXA_ReplayDirector* director);
  ~VEXA_ReplayCameraDirector();
  VEXA_ReplayCameraDirector(const VEXA_ReplayCameraDirector&) = delete;
  VEXA_ReplayCameraDirector& operator=(const VEXA_ReplayCameraDirector&) = delete;

  VEXA_ReplayDirector* Director() const { return director_; }

  // ---- Life cycle ----
  // Takes over the camera for a new replay.
  void Begin();
  // Gives the camera back; safe when not running.
  void End();
  // The per-frame step, with the unscaled frame time.
  void Tick(float unscaledDeltaTime);
  // Lets the player camera place itself once even at time scale 0.
  void ForceCameraUpdate();

  // ---- Shots and focus ----
  // Requests a shot; ignored when not running; refusals are logged as warnings.
  void SelectShot(ReplayShot shot);
  bool IsShotAvailable(ReplayShot shot) const;
  std::string UnavailableReason(ReplayShot shot) const;
  static bool IsDirectorShot(ReplayShot shot);
  static bool ModeUnparents(CameraMode mode);
  static const char* ShotName(ReplayShot shot);
  void SetFocus(int slot);
  void EnsureFocusPresent();
  // Moves the focus to the next (+1) or previous (-1) present recorded vehicle.
  void StepFocus(int direction);
  void FocusNext() { StepFocus(+1); }
  void FocusPrevious() { StepFocus(-1); }
  void EnterShot(ReplayShot shot);
  void EnterCameraMode(CameraMode mode);
  void EnterReplayMode();
  // Where the chase camera stands behind the vehicle.
  platform::Vector3 ChaseEstimate(const VEXA_CarController& vehicle) const;
  void SetFieldOfView(float fov);

  // ---- Automatic cuts and crash slow motion ----
  // One step of the Auto shot: crash slow motion around upcoming impacts,
  // the trackside view's lost-sightline cut, and the timed cut cycle.
  void TickAuto(float dt);
  // The hold length of cut `index` (a fixed pseudo-random sequence between
  // the director's autoCutMinSeconds and autoCutMaxSeconds).
  float AutoCutSeconds(int index) const;
  // The next available shot of the cycle after `from`, passing over `skips`
  // available ones; the active shot when none is available.
  ReplayShot NextAutoShot(ReplayShot from, int skips) const;
  // The current hold again from its start, with the same index.
  void RestartHold();
  // The focused vehicle's look point sees where the shot's camera would stand.
  bool ShotClearFor(ReplayShot shot);
  // The earliest impact within the lead time ahead of `position` (timeline
  // seconds) not yet taken into a slow motion; -1 when none.
  int FindUpcomingImpact(float position) const;
  void BeginSlowMo(int impact);
  // Chained impacts stretch a running slow motion.
  void ExtendSlowMo(float position);
  // Within a slow motion: cuts between the impact camera and the stand-in
  // shot as the impact camera loses and regains the vehicle.
  void UpdateImpactCut(float dt);
  ReplayShot SlowMoStandIn() const;
  void EndSlowMo(bool restore);

  // ---- Orbit and free cameras ----
  // User input: a drag in pixels and a distance change in metres for the
  // orbit; a move (x right, y up, z forward) and a look rate for the free
  // camera, kept for the following ticks.
  void OrbitInput(platform::Vector2 deltaPixels, float zoomDelta);
  void FreeInput(platform::Vector3 move, platform::Vector2 look);
  // Start the orbit and free cameras from the current view.
  void SeedOrbit();
  void SeedFree();
  void UpdateOrbit(platform::Transform& rig, VEXA_CarController* vehicle, float dt);
  void UpdateFree(platform::Transform& rig, float dt);
  // The nearest hit along the ray of a collider outside the subject's
  // hierarchy: its distance (else maxDistance) and whether there was one.
  bool NearestForeignHit(platform::Vector3 origin, platform::Vector3 direction, float maxDistance,
                         const platform::Transform* subject, float& distance);

  // ---- Trackside plan ----
  // The shared sightline test: all layers, triggers ignored, the subject's
  // own colliders do not block, a full hit array counts as blocked.
  bool Blocked(platform::Vector3 from, platform::Vector3 to, const platform::Transform* subject);
  void AllocatePlan();
  void PlanSlot(int slot);
  bool PlanSegment(int slot, int index, std::int64_t startFrame, std::int64_t endFrame,
                   const platform::Transform* subject, int& evaluated);
  bool FindGround(platform::Vector3 column, float anchorY, float& groundY);
  bool ClearOfPath(platform::Vector3 candidate, int samples) const;
  // The address of the valid segment covering the frame, or -1.
  int CurrentSegment(int slot, std::int64_t frame) const;
  void UpdateTv(platform::Transform& rig, VEXA_CarController* vehicle);
  // The TV zoom that keeps TV_FRAMED_LENGTH in frame at a distance, clamped.
  static float TvFieldOfView(float distance);
  // Whole steps of the buffer for a span of seconds (float32 division, half
  // to even, at least 1).
  static int WholeSteps(float seconds, float stepSeconds);
  // The plan's sizes for a step length and a window of `windowFrames` frames.
  struct PlanSizes {
    int sampleFrames = 1;
    int minSegmentFrames = 1;
    int maxSegments = 2;
    int maxSamples = 2;
  };
  static PlanSizes ComputePlanSizes(float stepSeconds, std::int64_t windowFrames);
  // The last frame of segment `index` starting at `start`: 3 to 7 s long, a
  // tail shorter than the minimum joined to it.
  static std::int64_t SegmentEndFrame(int index, std::int64_t start, std::int64_t windowEnd, float stepSeconds,
                                      int minSegmentFrames);

  // ---- Impact framing ----
  bool SetupImpact(int impact);
  bool SelectValidatedImpactShot(const platform::Transform* subject, platform::Vector3& position,
                                 platform::Vector3 anchor, platform::Vector3 normal, platform::Vector3 centre);
  bool ImpactCandidateValid(const platform::Transform* subject, platform::Vector3 candidate, platform::Vector3 anchor,
                            platform::Vector3 centre);
  bool ImpactSeesCar();
  bool ImpactArrived() const;
  platform::Vector3 BiasedImpactLook(platform::Vector3 cameraPosition, platform::Vector3 carCentre) const;
  void UpdateImpact(platform::Transform& rig, VEXA_CarController* vehicle, float dt);

  // ---- Read-outs ----
  bool Running() const { return running_; }
  ReplayShot SelectedShot() const { return selectedShot_; }
  ReplayShot ActiveShot() const { return activeShot_; }
  // -1 when not running.
  int FocusSlot() const { return running_ ? focusSlot_ : -1; }
  bool IsCrashSlowMo() const { return running_ && slowMo_; }
  VEXA_CarController* FocusCar() const;
  float TimelineSeconds() const;
  float DebugOrbitAppliedDistance() const { return orbitAppliedDistance; }
  float DebugAutoHoldSeconds() const { return autoHoldDuration; }
  int DebugAutoCutIndex() const { return autoCutIndex; }
  int PlanSlots() const { return planSlots_; }
  int PlanMaxSegments() const { return planMaxSegments_; }
  int PlanMaxSamples() const { return planMaxSamples_; }
  int PlanSampleFrames() const { return planSampleFrames_; }
  int PlanMinSegmentFrames() const { return planMinSegmentFrames_; }
  int DebugTvSegmentCount() const;
  int DebugTvPlannedSegments() const;
  bool DebugTvSegment(int index, bool& valid, platform::Vector3& position, std::int64_t& startFrame,
                      std::int64_t& endFrame, std::int64_t& anchorFrame, float& score, int& clearSightlines,
                      int& samples) const;

  // Trackside diagnostics of the last slot plan.
  int DebugTvCandidatesEvaluated = 0;
  double DebugTvPlanMilliseconds = 0.0;
  int DebugTvNoGroundColumns = 0;
  int DebugTvRejectedPath = 0;
  int DebugTvRejectedInside = 0;
  int DebugTvRejectedAnchor = 0;
  int DebugTvSightlinesTested = 0;
  int DebugTvSightlinesBlocked = 0;
  void SetDebugTvCandidatesEvaluated(int v) { DebugTvCandidatesEvaluated = v; }
  void SetDebugTvPlanMilliseconds(double v) { DebugTvPlanMilliseconds = v; }
  void SetDebugTvNoGroundColumns(int v) { DebugTvNoGroundColumns = v; }
  void SetDebugTvRejectedPath(int v) { DebugTvRejectedPath = v; }
  void SetDebugTvRejectedInside(int v) { DebugTvRejectedInside = v; }
  void SetDebugTvRejectedAnchor(int v) { DebugTvRejectedAnchor = v; }
  void SetDebugTvSightlinesTested(int v) { DebugTvSightlinesTested = v; }
  void SetDebugTvSightlinesBlocked(int v) { DebugTvSightlinesBlocked = v; }

  // Orbit and free-camera state (carried from one replay to the next).
  float orbitYaw = 0.0f;
  float orbitPitch = 15.0f;     // degrees
  float orbitDistance = 7.0f;   // m
  float orbitAppliedDistance = 0.0f;
  platform::Vector3 freePosition;
  float freeYaw = 0.0f;
  float freePitch = 0.0f;
  float freeFieldOfView = 60.0f;
  platform::Vector3 freeMoveInput;
  platform::Vector2 freeLookInput;

  // Automatic-cut and slow-motion state.
  int autoCutIndex = 0;
  float autoHoldElapsed = 0.0f;
  float autoHoldDuration = 0.0f;
  float autoNextAttempt = 0.0f;
  float tvLostSeconds = 0.0f;
  float slowMoStart = 0.0f;  // timeline seconds
  float slowMoEnd = 0.0f;
  float lastTriggeredImpactTime = -std::numeric_limits<float>::infinity();
  bool slowMoRestoreFocus = false;
  int slowMoPreviousFocus = -1;
  ReplayShot slowMoPreviousShot = ReplayShot::Chase;

  // Impact framing state.
  platform::Vector3 impactAnchor;
  platform::Vector3 impactCentre;
  float impactAzimuth = 0.0f;
  float impactElevation = 0.0f;
  float impactDistance = 0.0f;
  platform::Vector3 impactLook;
  float impactTimeSeconds = 0.0f;
  bool impactReady = false;
  float impactHiddenSeconds = 0.0f;
  float impactRetrySeconds = 0.0f;

 private:
  friend struct ReplayCameraDirectorTestAccess;
  friend struct ReplayCameraAutoTestAccess;

  void ResetShotState();
  void Retarget();
  bool SetupNearestImpact();
  void UpdateRig(float dt);
  void ParkUnderRig(VEXA_Camera& camera);
  bool SphereOccupied(platform::Vector3 at);
  bool SightlineBlocked(platform::Vector3 from, platform::Vector3 to, const platform::Transform* subject,
                        bool& subjectCrosses);
  static platform::Vector3 LookPoint(const VEXA_CarController& vehicle);
  VEXA_Camera* Camera() const { return playerCamera_.get(); }
  bool HasValidSegmentAtPlayhead() const;
  bool SlotHasValidSegment(int slot) const;
  void AdvanceHold();
  // The replay stands still: paused and not rewinding.
  bool ReplayHeld() const;

  VEXA_ReplayDirector* director_;
  std::unique_ptr<std::byte[]> testAllocation_;
  std::array<platform::RaycastHit, HIT_CAPACITY> hits_{};
  std::array<platform::Collider*, 4> overlaps_{};
  platform::Ref<VEXA_Camera> playerCamera_;
  VEXA_ReplayBuffer* buffer_ = nullptr;
  VEXA_ReplayPlayback* playback_ = nullptr;
  VEXA_ReplayCapture* capture_ = nullptr;
  platform::Ref<VEXA_CinematicCamera> cinematicCamera_;

  bool running_ = false;
  bool savedValid_ = false;
  CameraMode savedMode_ = CameraMode::TPS;
  platform::Ref<VEXA_CarController> savedTarget_;
  platform::Ref<platform::Transform> savedParent_;

  ReplayShot selectedShot_ = ReplayShot::Auto;
  ReplayShot activeShot_ = ReplayShot::Chase;
  int focusSlot_ = -1;
  bool retargetPending_ = false;
  bool slowMo_ = false;

  // Trackside plan: a segment is addressed by slot * planMaxSegments_ + index.
  int planSlots_ = 0;
  int planMaxSegments_ = 0;
  int planMaxSamples_ = 0;
  int planSampleFrames_ = 1;
  int planMinSegmentFrames_ = 1;
  std::vector<std::int64_t> segmentStart_, segmentEnd_, segmentAnchor_;
  std::vector<platform::Vector3> segmentPosition_;
  std::vector<std::uint8_t> segmentValid_;
  std::vector<float> segmentScore_;
  std::vector<int> segmentClear_, segmentSamples_;
  std::vector<std::uint8_t> slotPlanned_;
  std::vector<int> slotSegmentCount_, slotValidCount_;
  std::vector<platform::Vector3> sampleRoots_, sampleTargets_;
};

}  // namespace QuorvaneGames
