#pragma once
// VEXA_ReplayProbe: the in-app harness of the replay system. An outside
// driver calls one of its entry points; the run takes the scene's player
// vehicle, makes sure a replay director exists, runs its sections one after
// the other, gives back what it changed and writes one JSON report under
// "VEXA_ReplayProbe" in the persistent data folder.
//
// This file holds the frame every section runs in:
// - the records of the report (CheckResult, Metric, ProbeReport);
// - the run routine shared by the entry points: set-up check, vehicle line,
//   home pose, AI driver off, director provided, the entry's first wait, its
//   sections in table order (each awaited under the section rule: a section
//   that throws fails "section-threw" and the run goes on), then RestoreAll
//   and WriteReport;
// - check and metric recording, with wait time-outs folded into the check of
//   the same name;
// - the waits: every wait on game time or physics steps has an unscaled
//   deadline and names the check it guards (its gate); a missed deadline
//   fails that check once.
//
// It also declares what the sections share (defined in the files named):
// - staging (VEXA_ReplayProbeStaging.cpp): the scripted drive and the hold
//   through the one input claim, waiting for a car's recording slot, the wall
//   drive and the drop box, vehicle geometry, two overlapping cars, templates
//   and spawned cars, the bus handlers, the recorder allocation passes and
//   the way home;
// - drive fidelity (VEXA_ReplayProbeDrive.cpp): Track, sampling, the eight
//   drive checks, event counting, memory metrics, zone and vector text;
// - the restore (VEXA_ReplayProbeRestore.cpp): RestoreAll's fixed order and
//   the section restores it calls.
//
// One run at a time: an entry point called while a run is active is ignored
// with a warning. Disabling the probe stops its routines and gives
// everything back without a report. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/storage/json_record.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/debug.h"
#include "vexa/replay/VEXA_ReplayFrames.h"
#include "vexa/replay/VEXA_ReplayStartResult.h"

namespace platform {
class AudioSource;
class Collider;
class Collision;
class EventSystem;
class GameObject;
class PointerEventData;
class Rigidbody;
class Transform;
struct LogLine;
}  // namespace platform
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

class VEXA_AI;
class VEXA_Audio;
class VEXA_Camera;
class VEXA_CarController;
class VEXA_CrashCamera;
class VEXA_DeformationSolver;
class VEXA_DetachablePart;
class VEXA_Inputs;
class VEXA_Engine;
class VEXA_FuelTank;
class VEXA_Lights;
class VEXA_Lod;
class VEXA_Nos;
class VEXA_ReplayBuffer;
class VEXA_ReplayCapture;
class VEXA_ReplayClip;
class VEXA_ReplayDirector;
class VEXA_Settings;
class VEXA_Stability;
class VEXA_UI_ReplayPanel;
class VEXA_WheelCollider;

class VEXA_ReplayProbe;

// How a replay-probe run begins and ends: the set-up check it records
// without a usable car (empty: it only ends), whether its detail names
// whether a car was found at all, its what-fails text (empty: the run's
// common one), whether the car needs a damage component, whether the results
// of earlier runs are kept, whether a report is written, and what it changes
// after the set-up (given back by RestoreAll).
struct VEXA_ReplayProbeRunShape {
  std::string setupCheck = "setup";
  bool setupNamesCar = true;
  std::string setupWhatFails = {};
  bool needsDamage = false;
  bool keepResults = false;
  bool writeReport = true;
  std::function<void(VEXA_ReplayProbe&)> prepare = nullptr;
};

class VEXA_ReplayProbe : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_ReplayProbe, platform::Behaviour, "QuorvaneGames.VEXA_ReplayProbe", -12)

 public:
  static constexpr const char* ClassName = "VEXA_ReplayProbe";
  static constexpr const char* ProvisionedDirectorName = "VEXA_ReplayDirector (probe)";
  static constexpr float REPLAY_STEP_TIMEOUT = 2.0f;  // s of unscaled time a gated wait may go without progress
  static constexpr const char* TimeoutWhatFails = "The probe wait did not complete before its unscaled deadline.";
  static constexpr const char* SectionThrewWhatFails = "A section ended with an exception; its gates did not all run.";

  // One judged requirement, written to the report field by field in this order.
  struct CheckResult {
    std::string name;       // "replay-..." check name; a wait time-out is found again by it
    bool pass = false;
    std::string detail;     // the measured values
    std::string whatFails;  // the replay requirement the check pins
    bool provoked = true;   // false: the guarded situation did not arise (counts as passed)
  };
  struct Metric {
    std::string name;
    std::string value;  // already formatted, with its unit
  };
  struct ProbeReport {
    bool allPass = true;
    bool directorProvisionedByProbe = false;
    std::string vehicle;          // the car's object name, or "none"
    float fixedDeltaTime = 0.0f;  // s, the physics step when written
    std::vector<CheckResult> checks;
    std::vector<Metric> metrics;
  };
  // Progress of one guarded run of steps, shared by the watchdog and its worker.
  struct ReplayStepWait {
    float lastProgress = 0.0f;  // s since start-up (unscaled) when the watched routine last advanced
    bool completed = false;     // the watched routine has ended
    std::exception_ptr fault;   // what the watched routine threw, handed to the watchdog's caller
  };

  // Limits of the scripted drive and its fidelity checks.
  static constexpr float DRIVE_SECONDS = 12.0f;
  static constexpr float POSE_DRIFT_MEAN_CM = 0.5f, POSE_DRIFT_MAX_CM = 2.0f;
  static constexpr float WHEEL_RPM_MAX_RELATIVE = 0.15f, WHEEL_RPM_MIN_KMH = 20.0f;
  static constexpr float SUSPENSION_MAX_CM = 1.0f;
  static constexpr float GROUNDED_MIN_AGREEMENT = 0.95f;
  static constexpr float V_INPUT_MAX_ERROR = 0.05f;
  static constexpr float ENGINE_PITCH_MAX_RELATIVE = 0.03f, ENGINE_AUDIBLE_VOLUME = 0.05f;
  static constexpr int ENGINE_MIN_AUDIBLE_STEPS = 10;
  static constexpr float SKID_MIN_HIT = 0.8f, SKID_MAX_EXTRA = 0.25f, SKID_AUDIBLE_VOLUME = 0.05f;
  static constexpr float EVENTS_TOLERANCE = 0.1f;
  static constexpr float OVERLAP_SIDE_METERS = 0.3f;
  static constexpr int TRACK_MAX_WHEELS = 8, TRACK_MAX_ENGINE_LAYERS = 12, TRACK_V_CHANNELS = 7;
  static constexpr float WALL_DISTANCE = 30.0f, WALL_TARGET_KMH = 40.0f;
  static constexpr int ALLOC_CONTROL_OBJECTS = 2000;
  // Limits of the recording section.
  static constexpr int RECORDING_MIN_FRAMES = 90;
  static constexpr int ALLOC_BASELINE_FRAMES = 12;
  static constexpr int ALLOC_SAMPLE_STEPS = 2000;
  static constexpr int ALLOC_REFRESH_PASSES = 500;
  static constexpr int ALLOC_REPEATS = 5;
  static constexpr std::int64_t ALLOC_TOLERANCE_BYTES = 1024;
  static constexpr float PLAYER_SLOT_TIMEOUT = 2.0f;  // s of unscaled time
  static constexpr const char* PropCubeName = "VEXA_ReplayProbe_PropCube";
  static constexpr const char* SingleSlotDirectorName = "VEXA_ReplayDirector (probe, maxVehicles=1)";
  static constexpr const char* ImpactWallName = "VEXA_ReplayProbe_ImpactWall";
  static constexpr const char* DropBoxName = "VEXA_ReplayProbe_DropBox";
  static constexpr std::array<const char*, 7> V_CHANNEL_NAMES = {
      "throttleV", "brakeV", "steerV", "handbrakeV", "clutchV", "gearInputV", "fuelV"};

  // One car's samples over a drive, one slot per step (per step and wheel,
  // input channel or engine layer at index step x width + slot). Sized once;
  // sampling writes in place.
  struct Track {
    explicit Track(int stepCount);
    int steps = 0;
    std::vector<bool> valid;
    std::vector<platform::Vector3> position;  // m, the body's position
    std::vector<float> speedKmh;              // |body velocity| x 3.6
    std::vector<float> wheelRpm;              // x TRACK_MAX_WHEELS
    std::vector<float> compression;           // m, hub height in the wheel's frame, x TRACK_MAX_WHEELS
    std::vector<bool> grounded;               // x TRACK_MAX_WHEELS
    std::vector<float> vInputs;               // applied inputs, x TRACK_V_CHANNELS (V_CHANNEL_NAMES order)
    std::vector<float> enginePitch;           // x TRACK_MAX_ENGINE_LAYERS
    std::vector<float> engineVolume;          // x TRACK_MAX_ENGINE_LAYERS, 0 unless playing
    std::vector<bool> skidAudible;
    std::vector<int> gear;
    std::vector<bool> blowOut;
  };

  // A section of a run: the launcher's name (reported when it throws) and
  // the launcher, which only makes the routine.
  struct Section {
    std::string launcher;
    std::function<platform::Coroutine(VEXA_ReplayProbe&)> launch;
  };

  VEXA_ReplayProbe();
  // A copy takes the authored label only; run state starts fresh.
  VEXA_ReplayProbe(const VEXA_ReplayProbe& other);
  ~VEXA_ReplayProbe() override;

  // ---- Entry points: each starts its routine and returns at once ----
  void RunAll();
  void RunClips();
  void RunCamera();
  void RunCameraScrubOnly();
  void RunUI();
  void RunTask12();
  void RunPlayerRestartWindowOnly();
  void RunCodexRound3Only();
  // Gives everything back at once (a replay left running included).
  void EndCameraShowcase();
  // A report has been written; never cleared by the probe.
  bool Finished() const { return finished_; }
  // A run of this probe is under way.
  bool RunActive() const { return runActive_; }

  // Starts a report-writing run over `sections` after a first wait of
  // `firstWaitSeconds` of game time (none when 0), unless a run is active
  // (then warns, naming `entryPoint`, and starts nothing). The entry points
  // call it with their own tables.
  using RunShape = VEXA_ReplayProbeRunShape;
  void StartRun(std::string_view entryPoint, std::vector<Section> sections, float firstWaitSeconds);
  void StartRun(std::string_view entryPoint, std::vector<Section> sections, float firstWaitSeconds,
                RunShape shape);
  // An entry point's run: its first wait (s of game time, none when 0), its
  // sections in run order and its shape. A section is listed once its
  // routine exists.
  struct RunPlan {
    std::string_view entryPoint;
    float firstWaitSeconds = 0.0f;
    std::vector<Section> sections;
    RunShape shape{};
  };
  static const std::vector<RunPlan>& RunPlans();
  // The plan of an entry point (RunAll's for an unknown name).
  static const RunPlan& FindRunPlan(std::string_view entryPoint);

  // ---- Authored and driver-set ----
  std::string reportLabel;  // put into the report's file name when not empty (made file-safe)
  // Damage-snapshot budget in MB given to the director at set-up when > 0;
  // not given back afterwards.
  static inline float BudgetOverrideMB = -1.0f;

  // ---- Run state ----
  // The gates whose wait passed its deadline in this run, each with the index
  // of its failed record in `results` (a later check of the gate folds into it).
  std::map<std::string, std::size_t> waitTimeouts;
  std::vector<CheckResult> results;                 // the checks, in recording order
  std::vector<Metric> metrics;                      // the metrics, in recording order
  platform::Ref<VEXA_CarController> car;            // the scene manager's active player vehicle
  platform::Ref<VEXA_ReplayDirector> director;      // the director under test
  bool directorProvisionedByUs = false;
  bool openAtCurrentMomentSaved = false;
  bool savedOpenAtCurrentMoment = false;
  platform::Ref<VEXA_AI> aiDisabledByProbe;
  std::optional<VEXA_Input::ControlHandle> controlHandle;  // the probe's claim on the car's input stage
  std::shared_ptr<VEXA_Inputs> driveInputs;                // the one record handed to controlHandle
  platform::Vector3 t12HomePosition;                       // m, the car's body position at the run's start
  platform::Quaternion t12HomeRotation = platform::Quaternion::identity();
  bool t12HomeValid = false;
  platform::WaitForFixedUpdate waitFixed;  // resume after the next physics step

  // ---- Staging state (read by the sections) ----
  std::vector<platform::Ref<platform::AudioSource>> engineSources;  // "Engine_" layers, at most 12
  std::vector<platform::Ref<platform::AudioSource>> skidSources;
  std::vector<platform::Ref<VEXA_WheelCollider>> probeWheels;
  std::vector<platform::Ref<platform::Collider>> overlapPairA, overlapPairB;
  bool overlapIgnoredByProbe = false;
  platform::Ref<VEXA_CarController> overlapCar;
  std::string overlapMaxWho;
  float overlapMaxRecordedStep = -1.0f;  // cm
  platform::Ref<platform::GameObject> dropBox;
  platform::Ref<platform::GameObject> impactWall;
  std::int64_t wallEventFrame = -1;
  std::int32_t wallEventSnapshotId = -1;
  bool wallEventFound = false, wallSnapshotFound = false;
  float wallSpeedAtImpact = 0.0f, wallPeakSpeed = 0.0f;  // km/h
  bool countImpacts = false;
  int liveImpacts = 0;
  bool trimArmed = false, trimCalled = false, restoreSampleRequested = false;
  std::int64_t trimEventFrame = -1;
  VEXA_ReplayStartResult trimResult = VEXA_ReplayStartResult::Failed;
  float trimCallMs = 0.0f, trimWindowSeconds = -1.0f, trimSavedBudget = -1.0f;
  std::string trimMessage;
  std::vector<platform::Ref<platform::GameObject>> t12Spawned;
  std::unique_ptr<VEXA_ReplayBuffer> scratchBuffer;
  std::unique_ptr<VEXA_ReplayCapture> scratchCapture;
  // Sized like a small object of the scene's own (16 B), so the positive
  // control allocates clearly more than 8 B per object.
  struct ControlSinkObject {
    std::array<std::int64_t, 2> unused{};
  };
  std::vector<std::unique_ptr<ControlSinkObject>> controlSink =
      std::vector<std::unique_ptr<ControlSinkObject>>(ALLOC_CONTROL_OBJECTS);

  // ---- Other sections' state, with their starting values ----
  std::array<int, 8> rewindWheelCounted{}, rewindWheelFlipped{};
  std::array<std::int64_t, 12> baselineFrames{};
  VEXA_ReplayStartResult midShiftResult = VEXA_ReplayStartResult::Failed;
  std::vector<std::filesystem::path> probeClipFiles;  // clip files the probe wrote
  float savedFixedDeltaTime = -1.0f;                  // s, the physics step to give back when > 0
  std::vector<double> clipSamplePositions;
  std::vector<platform::RaycastHit> probeHits = std::vector<platform::RaycastHit>(32);
  std::array<int, 9> pacingEngaged{};
  std::array<int, 5> pacingExtraByPhase{};
  int pacingRun = -1;
  std::string teardownFirstError, uiFirstLog, t12FirstLog;

  // ---- Markers of what the sections changed (given back by RestoreAll) ----
  platform::Ref<platform::GameObject> probeTeardownDirector;
  platform::Ref<VEXA_ReplayDirector> teardownDisabledDirector;
  platform::Ref<VEXA_Camera> crashFlagCamera;
  bool crashFlagSaved = false;
  platform::Ref<VEXA_CrashCamera> probeCrashCamera;
  platform::Ref<VEXA_CarController> cameraSecondCar;
  std::shared_ptr<VEXA_ReplayClip> cameraClip;
  platform::Ref<platform::GameObject> cameraWall, cameraShell;
  bool cameraSlowMoOverridden = false, cameraSavedSlowMo = false;
  bool clipSampling = false;
  bool clipPrefabsOverridden = false;
  std::optional<std::vector<platform::Ref<VEXA_CarController>>> savedClipPrefabs;
  platform::Ref<platform::GameObject> probePhotoModeHost, probeWall;
  platform::Ref<VEXA_CarController> partCar;
  platform::Ref<platform::GameObject> detachedPartObject;
  platform::Ref<platform::GameObject> propCube;
  platform::Ref<VEXA_CarController> spawnedPlayer;
  platform::Ref<VEXA_ReplayDirector> singleSlotDirector;
  bool uiLogHooked = false, uiPanelDisabledByProbe = false;
  platform::Ref<VEXA_UI_ReplayPanel> uiPanel;
  bool uiTransmissionOverridden = false;
  platform::Ref<VEXA_Gearbox> uiGearbox;
  VEXA_Gearbox::TransmissionType uiSavedTransmission = VEXA_Gearbox::TransmissionType::Automatic;
  bool uiMobileOverridden = false, uiSavedMobile = false;
  platform::Ref<VEXA_Settings> uiSettingsClone;  // the probe's copy of the settings
  float uiSavedAutoHide = -1.0f;  // s, the director's autoHideSeconds to give back when >= 0
  bool t12LogHooked = false;
  platform::Ref<VEXA_Lod> skidLodForced;
  void (*t12ThrowingHandler)(VEXA_CarController*) = nullptr;  // subscribed to VEXA_Events::OnVEXARepaired
  platform::Ref<VEXA_ReplayDirector> t12ScratchDirector, t12DisabledDirector;
  platform::Ref<platform::GameObject> t12DeactivatedDirector;
  platform::Ref<VEXA_DeformationSolver> t12DisabledSolver;
  platform::Ref<platform::GameObject> t12Recorder;

  // ---- Checks and metrics ----
  // Records a check and logs its line; a name whose wait timed out is folded
  // into that failed record (" | " + detail, the new what-fails text).
  void Check(const std::string& name, bool pass, const std::string& detail, const std::string& whatFails);
  // A guarded situation that did not arise: passed and not provoked (logged
  // as a SKIP), or a failure when the name's wait timed out.
  void CheckNotProvoked(const std::string& name, const std::string& detail, const std::string& whatFails);
  // Appends a metric and logs it; metrics never change allPass.
  void AddMetric(const std::string& name, const std::string& value);
  // Fails `gate` with the time-out detail, once per gate and run.
  void RecordWaitTimeout(const std::string& gate, const std::string& waitingFor, float seconds);

  // ---- Frame operations ----
  // Takes the scene's current director or makes "VEXA_ReplayDirector
  // (probe)"; applies BudgetOverrideMB; replays open at the window's start.
  void EnsureDirector();
  void PlayFromTheStart();
  // Switches off the first enabled VEXA_AI on the car or below it.
  void DisableAIForRun();
  // Claims the car's input stage (the probe as owner, input processing
  // bypassed) into controlHandle, unless a claim is held.
  void AcquireDriveControl();
  // Releases controlHandle when held.
  void ReleaseControl();
  // Full brake and handbrake, everything else 0, handed over when a control handle is held.
  void SetHold();
  // "<type>/<object>" of the first VEXA_Differential on the vehicle or
  // below it, inactive ones included; "unknown" without one.
  static std::string DescribeDrivetrain(const VEXA_CarController* vehicle);
  // Writes the report of this run and sets Finished.
  void WriteReport();
  // Gives back what the run changed, each item once; a second call does nothing.
  void RestoreAll();

  // ---- Staging ----
  // The scripted drive's inputs for `t` s after its start, handed over when a handle is held.
  void SetDrive(float t);
  // The phase (0..4) of the drive's row for t = (i + 1) x dt.
  static int DrivePhase(int i, float dt);
  // Holds the car (SetHold each step) until `other` has a recording slot and
  // `minimumSeconds` of game time have passed, or `timeout` unscaled seconds.
  platform::Coroutine WaitSlotted(platform::Ref<VEXA_CarController> other, float minimumSeconds, float timeout);
  // Drives into a wall built ahead until the car's slot records an impact
  // event (frame >= fromFrame) with a damage snapshot, or 10 s of game time /
  // 40 s unscaled pass; the wall is destroyed afterwards unless `keepWall`.
  platform::Coroutine WallImpactDrive(std::int64_t fromFrame, bool keepWall);
  // A box of `size` m named `name`, `ahead` m along the vehicle's level
  // forward axis and `height` m up, facing along that axis.
  static platform::GameObject* BuildWallAhead(const VEXA_CarController* vehicle, const char* name,
                                              platform::Vector3 size, float ahead, float height);
  // A 3000 kg box of 0.8 x 0.5 x 0.8 m 1.2 m ahead of the car, 4 m above its roof.
  platform::GameObject* SpawnDropBox();
  // The world height of the vehicle's roof: its height + 1.5 m at least.
  static float TopOf(const VEXA_CarController* vehicle);
  // Half the vehicle's width from the listed colliders' corners; 1 when none counts.
  static float HalfWidth(const VEXA_CarController* vehicle, const std::vector<platform::Ref<platform::Collider>>& colliders);
  // Every non-trigger collider of the vehicle's body (inactive ones too, wheels excepted).
  static void GatherBodyColliders(const VEXA_CarController* vehicle, std::vector<platform::Ref<platform::Collider>>& into);
  // The first enabled, active, solid body collider on `root` or below it.
  static platform::Collider* FirstBodyCollider(const platform::GameObject* root);
  // Zero velocities, then the body and the object at the pose.
  static void PlaceBody(VEXA_CarController* vehicle, platform::Vector3 position, platform::Quaternion rotation);
  // Sets collision ignoring for every live pair of overlapPairA x overlapPairB;
  // nothing when all three of ignored, force and overlapIgnoredByProbe are false.
  void SetOverlapPairsIgnored(bool ignored, bool force);
  // Makes `other` the overlap car: fills overlapPairA/B with the two cars'
  // body colliders, ignores their collisions (marked), and places it beside
  // the car so the bodies overlap by OVERLAP_SIDE_METERS. Returns the lateral
  // offset (m) it was placed at.
  float StageOverlapCar(VEXA_CarController* other);
  // cm the live bodies sit off their recording at frame + 1, or -1 outside the window.
  float MaxPush(std::int64_t frame, int slotA, int slotB, std::int64_t movedIn, std::int64_t movedOut);
  const VEXA_CarController* PrototypeTemplate() const;
  // The demo vehicle template whose object name equals `vehicleName` exactly.
  static const VEXA_CarController* FindDemoVehicle(const std::string& vehicleName);
  const VEXA_CarController* SecondCarTemplate() const;
  // Spawns `vehicleTemplate` at the car's local `localOffset` (height: the
  // car's + 0.3 m) with the car's rotation; listed in t12Spawned.
  VEXA_CarController* SpawnT12Car(const VEXA_CarController* vehicleTemplate, platform::Vector3 localOffset);
  void OnProbeCollisionEnter(VEXA_CarController* vehicle, const platform::Collision& collision);
  void OnTrimCollision(VEXA_CarController* vehicle, const platform::Collision& collision);
  // Crash-sound sources on the car not yet in `seen` (added to it).
  int CountNewCrashSources(std::vector<const platform::AudioSource*>& seen, const VEXA_Audio* audio) const;
  void RunSampleSteps(int steps);
  void RunRefreshPasses(int passes);
  void RunPositiveControl();
  // Stops a replay, puts the car at the home pose (when valid), holds it 1 s of game time.
  platform::Coroutine GoHome();

  // ---- Playback section (VEXA_ReplayProbePlayback.cpp) ----
  static constexpr float REWIND_SECONDS = 3.0f, REWIND_SETTLE_SECONDS = 0.5f;  // s of game time
  static constexpr float REWIND_MIN_RPM = 20.0f, REWIND_MIN_FLIP = 0.9f;
  // The scripted drive live, its replay compared step for step, the rewind
  // gate inside that replay and the exact restore on leaving it.
  platform::Coroutine RunPlaybackGates();
  // Steps of the scripted drive at `stepSeconds` a frame (halves to the even neighbour).
  static int DriveSteps(float stepSeconds);
  // Samples the replayed car into `replay` until the drive's last step plays.
  platform::Coroutine ReplayDriveSampler(Track& replay, std::vector<int>& replayContacts, std::int64_t probeStart,
                                         int steps);
  // "replay-rewind-spin": 3 s of rewinding turn the wheels against the live drive's spin.
  platform::Coroutine RunRewindGate(const Track& live, std::int64_t probeStart, int steps);
  struct RewindCount {
    int counted = 0, flipped = 0;
    std::int64_t startFrame = -1, reachedFrame = -1;
  };
  // What a rewind log adds up over its sampled steps besides the flip counts
  // (the first 8 wheels; the assists of `stability` when it is set).
  struct RewindTally {
    platform::Ref<VEXA_Stability> stability;
    int samples = 0, espSteps = 0, absSteps = 0;
    std::array<double, 8> brakeTorque{}, motorTorque{}, absRpm{};
  };
  // Counts wheel-steps turning against the live drive into count and
  // rewindWheelCounted/rewindWheelFlipped; adds to `tally` when given.
  platform::Coroutine RewindSampler(const Track& live, std::int64_t probeStart, int steps, int judged,
                                    RewindCount& count, RewindTally* tally = nullptr);
  // The scripted drive under the probe's control: SetDrive after every
  // recorded step, the first recorded frame as probeStart, live samples into
  // `live`; ends after `steps` steps or 70 s of real time and releases control.
  platform::Coroutine DriveScriptedLive(Track& live, std::int64_t& probeStart, int steps, float dt);
  // The same drive for at most `allowanceSeconds` of real time, handing each
  // drive step to `sample` (when given) before the next inputs are set.
  platform::Coroutine DriveScripted(std::int64_t& probeStart, int steps, float dt, double allowanceSeconds,
                                    std::function<void(int)> sample);
  // After each physics step of the running replay, hands the drive step the
  // playback reached (0 to steps - 1) to `sample`; ends after the last step,
  // when the replay pauses or stops, or after `allowanceSeconds` of real time
  // from `realStart`.
  platform::Coroutine ReplayStepSampler(std::int64_t probeStart, int steps, double realStart,
                                        double allowanceSeconds, std::function<void(int)> sample);
  // What the exit from a replay is held against: the car before the replay
  // and at the first physics step after it.
  struct RestoreExactRun {
    bool sampled = false, stillActive = false;
    platform::Vector3 prePosition, restoredPosition, roundTripPosition;
    platform::Quaternion preRotation = platform::Quaternion::identity();
    platform::Quaternion restoredRotation = platform::Quaternion::identity();
    platform::Quaternion roundTripRotation = platform::Quaternion::identity();
    platform::Vector3 preVelocity, restoredVelocity, preAngularVelocity, restoredAngularVelocity;
    int preGear = 0, postGear = 0;
    std::vector<float> preZones, postZones;
    bool preKinematic = false, postKinematic = false;
    std::int32_t preDamageFilter = 0, postDamageFilter = 0;
    float preTimeScale = 1.0f, postTimeScale = 1.0f;
    bool preOverride = false, postOverride = false;
  };
  struct PlaybackVerdict {
    bool pass = false;
    std::string detail;
  };
  static PlaybackVerdict JudgeRestoreExact(const RestoreExactRun& run);

  // ---- Overlap gate (VEXA_ReplayProbeOverlap.cpp) ----
  static constexpr float OVERLAP_PUSH_MAX_CM = 5.0f;
  static constexpr float OVERLAP_RECORD_SECONDS = 2.0f, OVERLAP_CONTROL_SECONDS = 0.3f;  // s of game time
  // "replay-overlap-isolated": two cars recorded overlapping are not pushed
  // apart while replayed isolated, and are once collisions are back on.
  platform::Coroutine RunOverlapGate();
  // Holds the car each physics step while it moves faster than 1 km/h, at most `realSeconds`.
  platform::Coroutine HoldUntilStill(double realSeconds);
  // What the overlap gate measured.
  struct OverlapRun {
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
    bool started = false;
    int slotA = -1, slotB = -1, pairsA = 0, pairsB = 0;
    std::string templateName = "null";
    float offset = 0.0f;  // m
    std::int64_t movedIn = -1, movedOut = -1;
    float isolatedMax = -1.0f, isolatedMaxRecorded = -1.0f;  // cm
    int isolatedSteps = 0, isolatedOver1 = 0;
    std::int64_t isolatedMaxFrame = -1;
    std::string isolatedMaxWho;
    int excludedSteps = 0;
    float excludedMax = -1.0f;  // cm
    float controlMax = -1.0f, controlSettledMax = -1.0f;  // cm
    int controlSteps = 0;
  };
  static PlaybackVerdict JudgeOverlap(const OverlapRun& run);
  platform::Coroutine OverlapIsolatedSampler(OverlapRun& run);
  platform::Coroutine OverlapControlSampler(OverlapRun& run);
  bool overlapFirstAfterSeek = false;

  // ---- Damage-base gate (VEXA_ReplayProbeDamageBase.cpp) ----
  // "replay-damage-base-start" and "replay-damage-base": after a wall impact
  // a replay opens on the pre-impact damage and its exit brings the damage back.
  platform::Coroutine RunDamageBaseGate();

  // ---- Restart-window gate (VEXA_ReplayProbeRestartWindow.cpp) ----
  // "replay-window-floors-on-player-restart": after the player car jumps, a
  // replay's window starts no earlier than the car's slot restart.
  platform::Coroutine RunPlayerRestartWindowGate();
  // The car's home pose while the gate has it 400 m up (RestoreAll brings it back).
  bool restartCarAway = false;
  platform::Vector3 restartHomePosition;
  platform::Quaternion restartHomeRotation = platform::Quaternion::identity();
  void BringCarBackFromRestart();
  // Whether the car was repaired when the run took it (RestoreAll repairs it again).
  bool repairedAtStartNoted = false, repairedAtStart = false;
  void RepairIfRepairedAtStart();

  // ---- Recording section (VEXA_ReplayProbeRecording.cpp) ----
  // Waits 2 s of game time (15 s unscaled at most), records
  // "replay-recording-advances", runs the allocation and player gates and
  // records the memory metrics.
  platform::Coroutine RunRecordingGates();
  // "replay-record-alloc-free": a scratch recorder's steps and refreshes
  // allocate nothing, measured by the per-frame counter against a quiet floor
  // and a positive control. Cleans up however it ends.
  platform::Coroutine RunAllocGate();
  // "replay-player-always-recorded": a car spawned as player under a
  // one-slot director gets that slot. Undone however it ends.
  platform::Coroutine RunPlayerAlwaysRecorded();
  // The allocation gate's clean-up: the scratch recorder, the control sink and the prop cube.
  void EndAllocScenario();

  // ---- Drive fidelity ----
  // engineSources ("Engine_" objects, at most 12) and skidSources ("Skid"
  // objects) of the car, inactive ones included, in hierarchy order.
  void CollectAudioSources();
  // Some skid source of the car is active, enabled, playing and at SKID_AUDIBLE_VOLUME or more.
  bool SkidSoundAudible() const;
  // Writes step i of `t` from the car's present state.
  void SampleTrack(Track& t, int i);
  // The eight drive checks and the metric "drive.impactProximity". probeStart
  // is the recorded frame of live step 0; replayContacts (may be null) holds
  // per replay step the car's running count of suppressed contacts, -1 when
  // not sampled.
  void EvaluateDriveGates(const Track& live, const Track& replay, std::int64_t probeStart, int slot, int steps,
                          int replayImpacts, const std::vector<int>* replayContacts);
  static int CountGearChanges(const Track& t);
  static int CountRisingEdges(const Track& t);
  static int CountValid(const Track& t);
  // |replay - live| <= 10 % of live; with live 0 only replay 0.
  static bool WithinTolerance(int live, int replay);
  // The recorder's record sizes, per-car rates, a 60 s one-car buffer's heap
  // growth and, with a director, its buffer's size.
  void RecordMemoryMetrics();
  // A copy of the damage zone healths; empty without a damage component.
  static std::vector<float> CopyZones(VEXA_CarController* vehicle);
  // False when either is missing or they differ in length or any element.
  static bool ZonesEqual(const std::vector<float>* a, const std::vector<float>* b);
  // "null" when missing, else "[a,b,...]" with 3 decimals.
  static std::string Zones(const std::vector<float>* zones);
  // "(x,y,z)", each in its shortest round-trip form.
  static std::string V3(platform::Vector3 v);

  // ---- Clip gates (VEXA_ReplayProbeClipGates.cpp, VEXA_ReplayProbeClipPlay.cpp) ----
  static constexpr const char* CLIP_SKIPPED_NAME = "VEXA_ReplayProbe_NoSuchCar";  // no template has this name
  static constexpr const char* CLIP_OTHER_SCENE = "VEXA_ReplayProbe_OtherScene";  // no scene has this name
  bool clipFolderCreatedByProbe = false;  // the clip folder did not exist before the clip section
  // A captured clip held against the ring buffer it came from.
  struct ClipBufferComparison {
    int framesCompared = 0, mismatches = 0, absentMarkedPresent = 0;
    int bufferEvents = 0, damaging = 0, eventMismatches = 0;
    std::string first;  // the first difference, empty when none
  };
  // Vehicle `vehicle` of `clip` against `slot` of `buffer` (the clip ends at
  // the buffer's newest frame), frame for frame from `slotFirstFrame` on and
  // event for event.
  static ClipBufferComparison CompareClipWithBuffer(const VEXA_ReplayClip& clip, int vehicle,
                                                    VEXA_ReplayBuffer& buffer, int slot, std::int64_t slotFirstFrame);
  // "replay-clip-roundtrip" and "replay-clip-io"; neither waits.
  void RunClipRoundTripGate();
  void RunClipIOGate();
  // k x 1.37 - 11.1 + 1 / (k + 3) in single precision: distinct and non-zero for every k used.
  static float Synth(int k);
  // A new clip of 3 frames, 2 vehicles and 1 prop in which every field has a distinct value.
  static std::unique_ptr<VEXA_ReplayClip> SyntheticClip();
  // The first difference, bit for bit, or "" when equal.
  static std::string ClipDiff(const VEXA_ReplayClip* a, const VEXA_ReplayClip* b);
  static std::string VehicleFrameDiff(const VEXA_ReplayVehicleFrame& a, const VEXA_ReplayVehicleFrame& b);
  static std::string WheelFrameDiff(const VEXA_ReplayWheelFrame& a, const VEXA_ReplayWheelFrame& b);
  static std::string PropFrameDiff(const VEXA_ReplayPropFrame& a, const VEXA_ReplayPropFrame& b);
  static std::string EventDiff(const VEXA_ReplayEvent& a, const VEXA_ReplayEvent& b);
  // Equal bit patterns of every component.
  static bool Same(float a, float b);
  static bool Same(platform::Vector3 a, platform::Vector3 b);
  static bool Same(platform::Quaternion a, platform::Quaternion b);
  // The first free path "<base>.vexareplay", "<base> (2).vexareplay", ... in
  // the clip folder (created when missing); writes no file.
  static std::string ProbeClipPath(std::string_view baseName);
  // False when either is absent or the lengths differ.
  static bool BytesEqual(const std::vector<std::uint8_t>* a, const std::vector<std::uint8_t>* b);
  // The first entry naming the same full path, letter case ignored; -1 when none.
  static int IndexOfPath(const std::vector<std::string>* paths, const std::string& path);
  // Deletes the clip files listed in probeClipFiles and an empty clip folder
  // the probe created; adds the metric "clip.cleanup" when any was listed.
  void DeleteProbeClipFiles();

  // ---- Clip section (VEXA_ReplayProbeClipSection.cpp) ----
  // The section in its fixed order: photo mode with an inactive host, the
  // clip drive, the round trip and file gates, then the six playback gates.
  platform::Coroutine RunClipGates();
  // 1.5 s held, 3 s of scripted driving under a falling box, 0.5 s held;
  // metric "clip.drive". The box stays until RestoreAll.
  platform::Coroutine RecordClipDrive();
  platform::Coroutine RunPhotoModeInactiveHostGate();
  platform::Coroutine RunClipPlayGate();
  platform::Coroutine RunClipSpawnSkipGate();
  platform::Coroutine RunClipFrameScaleGate();
  platform::Coroutine RunClipSeekDamageGate();
  platform::Coroutine RunClipTimelineDamagingGate();
  platform::Coroutine RunClipValidateGate();
  std::shared_ptr<VEXA_ReplayClip> clipUnderTest;  // the play gate's loaded clip, read by the later gates
  int clipDriveImpacts = 0;                        // the car's collisions during the clip drive
  // Gives back the physics step and the director's clip vehicle templates a clip gate replaced.
  void GiveBackClipGateChanges();

  // Sampling of a playing clip, one sample per physics step while armed.
  std::shared_ptr<const VEXA_ReplayClip> clipSampleClip;
  int clipSampleVehicle = -1;
  int clipSampleInterpolated = 0, clipSampleGearMismatches = 0;
  float clipSampleMaxPosition = 0.0f, clipSampleMaxRotation = 0.0f;  // m, largest component difference
  float clipSampleMaxVelocity = 0.0f, clipSampleMaxInterpolationOffset = 0.0f;  // m/s, m
  int clipSkipWarnings = 0, clipSceneWarnings = 0, clipRigWarnings = 0;
  // The restore sample: the car's state in the first physics step after the request.
  bool restoreSampled = false;
  platform::Vector3 restoreReferencePosition, restoredPosition, restoredVelocity, restoredAngularVelocity;
  platform::Quaternion restoreReferenceRotation = platform::Quaternion::identity();
  platform::Quaternion restoredRotation = platform::Quaternion::identity();
  int restoredGear = 0;
  platform::Vector3 apiRoundTripPosition;  // the reference pose as the body reports it once written
  platform::Quaternion apiRoundTripRotation = platform::Quaternion::identity();
  // Forgets earlier samples and arms sampling of `vehicle` in `clip`.
  void BeginClipSampling(std::shared_ptr<const VEXA_ReplayClip> clip, int vehicle);
  // Runs the clip sampling and the restore sample, after the director's
  // early phase has posed the step and before the vehicle roots.
  void FixedUpdate() override;
  void SampleClipStep();
  void TakeRestoreSample();
  // Counts the director's warnings about skipped vehicles, a foreign scene and a mismatched rig.
  void OnClipLog(std::string_view text, std::string_view stackText, platform::LogKind kind);
  // Copies; none changes its source.
  static std::unique_ptr<VEXA_ReplayClip> CopyClipWithStep(const VEXA_ReplayClip& source, float step);
  // Vehicle h of the copy is `sourceVehicle` named names[h] and moved by
  // offsets[h]; only the source vehicle's impacts stay, on slot 0. None when
  // the arrays differ in length or the source vehicle is not in the clip.
  static std::unique_ptr<VEXA_ReplayClip> DoctorClip(const VEXA_ReplayClip& source, int sourceVehicle,
                                                     const std::vector<std::string>& names,
                                                     const std::vector<platform::Vector3>& offsets);
  // One 100 N·s impact of vehicle `v` at `frame`, flagged damaging or not.
  static std::unique_ptr<VEXA_ReplayClip> WithSingleWeakImpact(const VEXA_ReplayClip& source, int v,
                                                               std::int64_t frame, bool damaging);
  // The damage of a pristine vehicle of the prototype template; none when the
  // template is missing or is the car itself.
  std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> PreStartSnapshot();
  // Summed distance of every dented vertex from its undamaged place; -1 without damage data.
  static double DentSum(VEXA_CarController* vehicle);
  // Largest |a[i] - b[i]|; +infinity when either is absent or the lengths differ.
  static float MaxZoneDifference(const std::vector<float>* a, const std::vector<float>* b);

  // ---- Restore ----
  void UndoPlayerSection();
  void RestoreUISection();
  void RestoreTask12Section();
  void ClearEarlierSectionObjects();
  // Removes `go` from `tracked`, deactivates and destroys it.
  static void DestroyTracked(std::vector<platform::Ref<platform::GameObject>>& tracked, platform::GameObject* go);
  // Log-stream keys of the sections' log handlers (one per handler).
  const void* TeardownLogKey() const { return &teardownFirstError; }
  const void* ClipLogKey() const { return &clipSamplePositions; }
  const void* UILogKey() const { return &uiFirstLog; }
  const void* T12LogKey() const { return &t12FirstLog; }
  void UnhookT12Log();

  // The report of a run as WriteReport builds it.
  ProbeReport BuildReport() const;
  // Writes `report` as "report_<stamp>[_<label>].json" directly in the
  // probe's folder (the label made file-safe and cut so the name keeps its
  // start and ".json"), logs the DONE line and returns the path; none, with
  // an error line, when it could not be written.
  static std::optional<std::filesystem::path> WriteReportFile(const ProbeReport& report, std::string_view label,
                                                              platform::Ref<const platform::Object> context = {});

  // ---- Waits ----
  // Once per frame until `seconds` of unscaled time have passed; no frame when <= 0.
  platform::Coroutine WaitUnscaled(float seconds);
  // Physics steps until `seconds` of game time have passed, giving up after
  // 4 x seconds + 5 unscaled seconds; SetHold in every step when `hold`.
  // With a gate the steps run under RunReplaySteps and a short wait fails the gate.
  platform::Coroutine WaitGameSeconds(float seconds, bool hold, std::string gate = {});
  // What to await for one physics step: one frame when the gate timed out, a
  // plain physics-step wait when no replay plays and time runs, else PollReplayStep.
  platform::Coroutine WaitForReplayStep(std::string gate, std::string waitingFor);
  // Ends when the physics clock moves; fails the gate after 2 s of unscaled time without a move.
  platform::Coroutine PollReplayStep(std::string gate, std::string waitingFor);
  // Runs `steps` in a worker of its own, failing the gate on a stall (2 s
  // without progress) or after `timeout` unscaled seconds; returns at once
  // when the gate already timed out. The worker is stopped and `steps`
  // disposed however the watchdog ends; an exception of `steps` is rethrown.
  platform::Coroutine RunReplaySteps(platform::Coroutine steps, std::string gate, std::string waitingFor,
                                     float timeout);
  // The worker: advances `steps`, awaits what it awaits, notes progress.
  platform::Coroutine AdvanceReplaySteps(platform::Coroutine steps, std::shared_ptr<ReplayStepWait> wait);

  // Starts a routine that is no report-writing run (it clears the run flag
  // itself), unless a run is active (then warns, naming `entryPoint`).
  void StartOwnRoutine(std::string_view entryPoint, platform::Coroutine routine);

  // ---- Camera judgement (VEXA_ReplayProbeCameraOps.cpp) ----
  // One planned trackside segment as the replay camera director reports it.
  struct TvSegment {
    bool valid = false;  // the segment has a camera position
    platform::Vector3 position;
    std::int64_t startFrame = 0, endFrame = 0, anchorFrame = 0;
    float score = 0.0f;
    int clearSightlines = 0, samples = 0;
  };
  // The counters of the camera director's last trackside plan.
  struct TvPlanCounters {
    int candidatesEvaluated = 0;
    double planMilliseconds = 0.0;
    int noGroundColumns = 0, rejectedPath = 0, rejectedInside = 0, rejectedAnchor = 0;
    int sightlinesTested = 0, sightlinesBlocked = 0;
  };
  // What the plan judgement reads of a replay: the camera director's plan
  // and counters, the playback's window and playhead, the focus slot's
  // recorded positions. The probe passes the director under test
  // (DirectorTvPlan); tests hand in plans of their own.
  class TvPlanView {
   public:
    virtual ~TvPlanView() = default;
    virtual bool HasCameraDirector() const = 0;
    virtual int PlannedSegments() const = 0;       // 0 without a camera director
    virtual int SegmentsWithPosition() const = 0;  // 0 without a camera director
    virtual bool Segment(int index, TvSegment& segment) const = 0;
    virtual TvPlanCounters Counters() const = 0;
    virtual int FocusSlot() const = 0;
    virtual const platform::Transform* FocusSubject() const = 0;  // the focus car's root, whose colliders never block
    virtual std::int64_t WindowStart() const = 0;
    virtual std::int64_t WindowEnd() const = 0;
    virtual std::int64_t Playhead() const = 0;
    virtual bool InBuffer(std::int64_t frame) const = 0;
    virtual platform::Vector3 RecordedPosition(std::int64_t frame) const = 0;  // of the focus slot
  };
  // The view of a director (may be null: no plan, no window).
  static std::unique_ptr<TvPlanView> DirectorTvPlan(VEXA_ReplayDirector* replayDirector);
  // The plan is sound: at least one positioned segment, none outside the
  // window, none whose target cannot be seen from the camera or the camera
  // from the target, none whose camera sits inside geometry. `detail` describes it.
  bool EvaluateTvPlan(const TvPlanView& plan, std::string& detail);
  // The first planned segment holding the playhead has a camera position.
  static bool TvCoversPlayhead(const TvPlanView& plan);
  // The camera mode the player camera must show for a replay shot (any value).
  static VEXA_Camera::CameraMode ExpectedCameraMode(int shot);
  // Counts error, assertion and exception lines; keeps the first one's text whole.
  void OnTeardownLog(const platform::LogLine& line);
  int teardownErrors = 0;
  // One metric line: per replay shot, the rendered frames in which the focus
  // car is hidden from the camera, over a replay played from its start on Auto.
  void MeasureAutoVisibility();
  platform::Coroutine MeasureAutoVisibilityRoutine();
  // Records the camera scene and leaves its replay running; one SHOWCASE line.
  void PrepareCameraShowcase();
  platform::Coroutine PrepareCameraShowcaseRoutine();

  // ---- Camera section (VEXA_ReplayProbeCameraSection.cpp, VEXA_ReplayProbeCameraSlowMo.cpp) ----
  static constexpr float CAMERA_LOOK_HEIGHT = 0.8f;  // m above a car's origin that sightlines aim at
  static constexpr int CAMERA_ALLOC_TICKS = 1000;    // camera-director ticks per measured frame
  static constexpr const char* CameraSecondCarName = "VEXA_ReplayProbe_SecondCar";
  static constexpr const char* CameraWallName = "VEXA_ReplayProbe_CameraWall";
  static constexpr const char* CameraClipName = "VEXA_ReplayProbe camera";
  static constexpr const char* PhotoModeHostName = "VEXA_ReplayProbe_PhotoModeCamera";
  // The vehicle's object name, "null" when missing.
  static std::string CarNameOrNull(const VEXA_CarController* vehicle);
  // "camera section on '<car>' in scene '<scene>'", once the camera entry's run is set up.
  void LogCameraSection();
  // The camera section in its fixed order: the drive, the session gates,
  // then the hand-over gates.
  platform::Coroutine RunCameraGates();
  // Parks a second car beside the car, runs the car into a wall at full
  // throttle (8 s of game time at most), captures cameraClip and records
  // "camera.drive". Skipped without a director or while a replay runs.
  platform::Coroutine RecordCameraDrive();
  // One replay of the ring buffer: the TV plan, the shot tour, the director's
  // own pose, the change-camera guard, focus, the slow-motion and allocation
  // gates inside it, then the restore after the stop.
  platform::Coroutine RunCameraSessionGates();
  // "replay-camera-alloc-free": the camera director's Tick allocates nothing per shot.
  platform::Coroutine RunCameraAllocGate();
  // Steps the focus on until it reads `slot` (16 steps at most); nothing for a negative slot.
  static void StepFocusTo(VEXA_ReplayDirector& d, int slot);
  // "replay-camera-crash-slowmo" and "replay-camera-slowmo-composition", inside a running replay.
  platform::Coroutine RunCameraSlowMoGates(platform::Ref<VEXA_Camera> cam, int secondSlot);
  // The change-camera action under a running replay and with the replay flag
  // cleared for one call; the flag, the camera's mode (TPS) and its switch
  // count are given back however the step ends, an exception included.
  struct CameraCycleResult {
    VEXA_Camera::CameraMode modeAfterCycle = VEXA_Camera::CameraMode::TPS, unguardedMode = VEXA_Camera::CameraMode::TPS;
    int switchCountAfter = 0, unguardedCount = 0;
  };
  static CameraCycleResult TestChangeCameraGuard(VEXA_Camera& cam,
                                                 const std::function<void(VEXA_Camera&)>& changeCamera);

  // ---- Camera hand-over gates (VEXA_ReplayProbeCameraHandover.cpp, VEXA_ReplayProbeCameraClaims.cpp,
  // VEXA_ReplayProbeCameraScrub.cpp): who holds the player camera when something else claims it ----
  static constexpr const char* CameraTvShellName = "VEXA_ReplayProbe_TvShell";
  static constexpr const char* CameraCrashCameraName = "VEXA_ReplayProbe_CrashCamera";
  static constexpr const char* CameraTeardownDirectorName = "VEXA_ReplayProbe_TeardownDirector";
  // "replay-camera-clip-mode-buffer-plan-focus" and "replay-camera-clip-mode":
  // cameraClip played, its plan, focus and slow motion on the clip's own data.
  platform::Coroutine RunCameraClipModeGate();
  // "replay-camera-tv-handover": a shell empties the trackside plan around
  // the car 1.5 s into the clip; TV hands over to Chase there and back.
  // Without the shell (tests) the provocation fails.
  platform::Coroutine RunCameraTvHandoverGate() { return RunCameraTvHandoverGate(true); }
  platform::Coroutine RunCameraTvHandoverGate(bool buildShell);
  // "replay-camera-no-crash-hijack-control" and "replay-camera-no-crash-hijack".
  platform::Coroutine RunCameraNoCrashHijackGate();
  // "replay-camera-follows-new-player".
  platform::Coroutine RunCameraFollowsNewPlayerGate();
  // "replay-camera-survives-director-teardown": a director deactivated, then
  // one destroyed, in the middle of its replay.
  platform::Coroutine RunCameraTeardownGate();
  // "replay-camera-paused-scrub-chase": the Chase camera turns with the car
  // when a paused replay of a banked drive is scrubbed.
  platform::Coroutine RunCameraPausedScrubGate();
  // The rotation's heading about world up, degrees in [0, 360).
  static float HeadingOf(platform::Quaternion rotation);
  // The change from heading a to heading b, wrapped into (-180, 180].
  static float SignedHeadingChange(float a, float b);
  // The paused scrub's two seeks (s) in a window of `length` s.
  struct PausedScrubSeeks {
    float first = 0.0f, second = 0.0f;
  };
  static PausedScrubSeeks PausedScrubPositions(float length);
  // The scrub verdict from the two heading changes (degrees, unsigned): none
  // when the car turned less than 20 (not provoked), else the pass.
  static std::optional<bool> JudgePausedScrub(float carChange, float cameraChange, bool inChase);

  // ---- Panel section (VEXA_ReplayProbeUIGates.cpp and .h) ----
  // The replay panel operated through one replay of the camera drive, each
  // control judged in turn; only "replay-ui-section-skipped" without an
  // active panel. Its changes are given back by RestoreUISection.
  platform::Coroutine RunUIGates();
  // "replay-ui-no-indicator-overlap": the dashboard's replaying indicator
  // defers to a shown panel in both layouts and shows without one.
  platform::Coroutine RunIndicatorOverlapGate(platform::Ref<platform::GameObject> indicator);

  // ---- Panel and lifecycle operations (VEXA_ReplayProbePanelOps.cpp) ----
  // The world around a replay, read at once by ReadWorld.
  struct T12WorldState {
    bool active = false;
    float timeScale = 0.0f;
    bool audioPause = false;
    bool carKinematic = false, otherKinematic = false, propKinematic = false;
    bool carLocked = false, otherLocked = false;
    bool carGate = false, otherGate = false;
    int carFilter = 0;
    bool pairIgnored = false;
    platform::Vector3 carPosition, otherPosition, propPosition;
  };
  static constexpr const char* T12_INJECTED_MARKER = "VEXA_ReplayProbe injected failure";
  int uiLoggedErrors = 0, uiLoggedWarnings = 0;
  int t12Errors = 0, t12Warnings = 0;
  std::int64_t skidDriveStart = -1, skidDriveEnd = -1, skidDriveMarks = 0;
  // Log counters: errors (assertions and exceptions too) and warnings; the
  // first counted line as "<kind>: " + its text cut to 160 (panel) or 200
  // (Task-12) characters. The Task-12 counter ignores the probe's own injected failures.
  void OnUILog(const platform::LogLine& line);
  void OnT12Log(const platform::LogLine& line);
  // Subscribes OnT12Log once.
  void HookT12Log();
  // Press and release on a replay scrub handler; nothing on any other object.
  static void Press(platform::GameObject* target);
  static void Release(platform::GameObject* target);
  static platform::PointerEventData MakePointer(platform::EventSystem* es, int pointerId, platform::Vector2 position);
  T12WorldState ReadWorld(VEXA_CarController* other, platform::Rigidbody* prop, platform::Collider* a,
                          platform::Collider* b) const;
  static bool SameWorld(const T12WorldState& x, const T12WorldState& y, std::string& diff);
  // The skid marks of every skid-mark mesh in the scene, inactive ones too; -1 when they cannot be read.
  static std::int64_t CountSkidmarks();
  template <class Marks>
  static std::int64_t CountSkidmarksOf();
  static std::vector<bool> CopyDrawSkid(const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels);
  static bool SameFlags(const std::vector<bool>* a, const std::vector<bool>* b);
  static std::string Flags(const std::vector<bool>& a);
  // 4 s of game time (20 s unscaled at most): full throttle, then half
  // throttle with full steering and handbrake; the marks added go to skidDriveMarks.
  platform::Coroutine SkidDrive();
  // "replay-wheel-debris-pruned": a wheel's list of debris clones drops destroyed entries.
  platform::Coroutine RunWheelDebrisPrunedGate();

  // ---- Task-12 section (VEXA_ReplayProbeTask12*.cpp) ----
  // The section: log counters from zero, earlier sections' objects gone, the
  // gates in order with GoHome between them, then the section's error check.
  platform::Coroutine RunTask12Gates();
  // "replay-t12-no-console-errors" from the section's log counters.
  void CheckT12Errors();
  // "replay-refusals" and "replay-lifecycle-restores".
  platform::Coroutine RunRefusalGates();
  platform::Coroutine RunLifecycleGates();
  // "replay-mid-replay-join" and "replay-no-director".
  platform::Coroutine RunMidReplayJoinGate();
  platform::Coroutine RunNoDirectorGate();
  // "replay-snapshot-per-car" and "replay-start-rollback".
  platform::Coroutine RunSnapshotPerCarAndRollbackGates();
  // "replay-playing-alloc-free", "replay-playing-cut-alloc-free" and the metric "playingAlloc.shotEntry".
  platform::Coroutine RunPlayingAllocGate();
  // What the gates measured, and the judgements that turn it into a check.
  struct T12Verdict {
    bool pass = false;
    std::string detail;
  };
  struct T12RefusalRun {
    float preScale = 1.0f;
    VEXA_ReplayStartResult facade = VEXA_ReplayStartResult::Failed;
    int facadeWarnings = 0;
    bool facadeActive = false;
    VEXA_ReplayStartResult first = VEXA_ReplayStartResult::Failed, second = VEXA_ReplayStartResult::Failed;
    bool stillOne = false;
    VEXA_ReplayStartResult sameFrame = VEXA_ReplayStartResult::Failed;
    VEXA_ReplayStartResult tooShort = VEXA_ReplayStartResult::Failed;
    std::string tooShortMessage;
    float tooShortScale = 1.0f;
    bool photoOn = false;
    VEXA_ReplayStartResult photo = VEXA_ReplayStartResult::Failed;
    bool photoActive = false;
    float photoScale = 1.0f;
    bool legacyRun = false;  // the car has an add-on container
    bool legacyCreated = false;
    VEXA_ReplayStartResult legacy = VEXA_ReplayStartResult::Failed;
    bool legacyActive = false, legacyLocked = false;
    bool multiplayerBuilt = false;
    bool endActive = false, endLocked = false, endKinematic = false;
    float endScale = 1.0f;
  };
  static T12Verdict JudgeRefusals(const T12RefusalRun& run);
  struct T12LifecycleCase {
    std::string label;
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
    bool froze = false;
    bool restored = false;
    std::string diff;  // the bracketed difference text, empty when none
  };
  static T12Verdict JudgeLifecycle(bool secondSlotted, const std::vector<T12LifecycleCase>& cases);
  // The notifications the lifecycle gate delivers to the director under test alone.
  static void DeliverQuit(platform::Behaviour& target);
  static void DeliverPause(platform::Behaviour& target, bool paused);
  struct T12JoinRun {
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
    bool participantSlotted = false;
    std::int64_t frameAtJoin = -1, frameAfterJoin = -1, frameAfterDestroy = -1;
    bool activeAfter = false;
    bool joinedKinematicDuring = false, joinedLive = false, recorded = false;
    int errors = 0;
    std::string firstLog;
  };
  static T12Verdict JudgeMidReplayJoin(const T12JoinRun& run);
  struct T12NoDirectorRun {
    bool currentNull = false;
    int driveErrors = 0, driveWarnings = 0;
    std::string firstLog;
    bool panelFound = false, buttonHidden = false;
    VEXA_ReplayStartResult facade = VEXA_ReplayStartResult::Failed;
    int startWarnings = 0, stopWarnings = 0;
    bool active = false, currentAgain = false;
  };
  static T12Verdict JudgeNoDirector(const T12NoDirectorRun& run);
  struct T12SnapshotRun {
    bool provoked = false;
    std::string otherName;
    float hitKmh = 0.0f;
    int eventsA = 0, eventsB = 0;
    std::int32_t idA = -1, idB = -1;
    bool allShare = true;
    bool objectA = false, objectB = false, objectsDiffer = false;
    VEXA_ReplayStartResult next = VEXA_ReplayStartResult::Failed;
    std::vector<float> preA, preB, seekA, seekB;
    bool seeked = false;  // the next start ran, so the seek zones exist
    bool exitRestores = false;
  };
  static T12Verdict JudgeSnapshotPerCar(const T12SnapshotRun& run);
  // The ram counts when events of both cars carry a snapshot and both cars' zones changed.
  static bool RamProvoked(bool bothHit, const std::vector<float>& preA, const std::vector<float>& liveA,
                          const std::vector<float>& preB, const std::vector<float>& liveB);
  struct T12RollbackRun {
    bool injected = false;
    VEXA_ReplayStartResult failed = VEXA_ReplayStartResult::Started;
    std::string message;
    bool worldBack = false;
    std::string diff;
    bool dentsBack = false, recordingIdle = false;
    VEXA_ReplayStartResult next = VEXA_ReplayStartResult::Failed;
  };
  static T12Verdict JudgeRollback(const T12RollbackRun& run);
  struct T12AllocRun {
    std::int64_t windowFrames = 0;
    int impacts = 0;
    int stepsPerFrame = 0;
    std::int64_t baselineMin = 0, controlBest = 0, stepBest = 0, holdBest = 0, cutBest = 0;
    std::int64_t directorEntryBest = 0, cameraEntryBest = 0;
    int cuts = 0, cutBestVexaEntries = 0, cutBestDirectorEntries = 0;
    float autoCutMinSeconds = 0.0f, autoCutMaxSeconds = 0.0f;
  };
  // Steps per amplified frame for a window of `windowFrames`: 50 under 100, 300 over 601, else half.
  static int PlayingAllocStepsPerFrame(std::int64_t windowFrames);
  struct T12AllocVerdict {
    T12Verdict playing, cut;
    std::string shotEntry;  // the metric's value
  };
  static T12AllocVerdict JudgePlayingAlloc(const T12AllocRun& run);

  // ---- Fix-round and restore gates (VEXA_ReplayProbeFixRound.cpp,
  // VEXA_ReplayProbeRestoreGates.cpp and .h): what the end of a replay gives
  // back to the live world, and the drag surface's pointer bookkeeping ----
  static constexpr float MIDSHIFT_ABS_TOLERANCE_KMH = 1.0f;
  static constexpr float MIDSHIFT_REL_TOLERANCE = 0.25f;
  static constexpr float MIDSHIFT_MIN_CONTROL_KMH = 1.0f;
  static constexpr const char* FixRoundPhotoModeHostName = "VEXA_ReplayProbe_PhotoMode";
  static constexpr const char* DragSurfaceName = "VEXA_ReplayProbe_DragSurface";
  static constexpr const char* DragSurfaceRecoveryName = "VEXA_ReplayProbe_DragSurfaceRecovery";
  // The last mid-shift run: shifting two steps after the shift was asked
  // for, the replayed frame at the playhead flagged Shifting, shifting just
  // before the exit and three steps after it, the gear then, and the signed
  // speed (km/h) one second of full throttle gained after that.
  bool midShiftShiftingAtStart = false, midShiftLastFrameShifting = false;
  bool midShiftShiftingBeforeExit = false, midShiftShiftingAfter = false;
  int midShiftGearAfter = 0;
  float midShiftGain = 0.0f;
  // Changes of these gates that GiveBackGateChanges undoes when a gate is cut
  // short, each set while the change stands: the gear before the mid-shift
  // runs (-1 reverse); the lamp switches (low, high, left, right, all), fuel
  // left (litres) and nitrous reserve (s) before the fidelity gate; an
  // engine whose running flag the latch gate forced on; the tank it drained.
  platform::Ref<VEXA_Gearbox> midShiftGearbox;
  int midShiftSavedGear = 0;
  platform::Ref<VEXA_Lights> fidelityLights;
  std::array<bool, 5> fidelitySavedLights{};
  platform::Ref<VEXA_FuelTank> fidelityTank;
  float fidelitySavedFuel = 0.0f;
  platform::Ref<VEXA_Nos> fidelityNos;
  float fidelitySavedNosTimer = 0.0f;
  platform::Ref<VEXA_Engine> latchForcedEngine;
  platform::Ref<VEXA_FuelTank> latchDrainedTank;
  bool latchHandlerSubscribed = false;
  int latchFuelEmptyEvents = 0;  // fuel-empty events of the car since the drain began
  // The photo-mode time-scale and mid-shift gates, then the broken-part,
  // live-contact-effects and trim gates, one after the other.
  platform::Coroutine RunFixRoundGates();
  platform::Coroutine RunPhotoModeTimeScaleGate();
  platform::Coroutine RunMidShiftGate();
  // One mid-shift run (its results in the midShift fields), with or without a replay.
  platform::Coroutine MidShiftRun(int startGear, int target, float wait, bool withReplay);
  // Start and target gear for a gearbox of `ratioCount` forward gears: 1 -> 0, or 0 -> 1 with one gear.
  static std::pair<int, int> MidShiftGears(int ratioCount);
  // s of game time a mid-shift run waits: max(0.5, 3 x shiftingTime).
  static float MidShiftWait(float shiftingTime);
  // The gear a gearbox is in, -1 in reverse.
  static int MidShiftGearOf(const VEXA_Gearbox& gearbox);
  platform::Coroutine RunRestoreFidelityGate();
  platform::Coroutine RunRestoreDetachedWheelGate();
  platform::Coroutine RunSnapshotBaseBoundGate();
  // "replay-snapshot-base-no-cross-slot-trim" over `usable` (the playback's static test by default).
  using SnapshotBaseTest = bool (*)(bool exists, std::int64_t created, std::int64_t slotFirst,
                                    std::int64_t windowStart, std::int64_t oldestFrame);
  void JudgeSnapshotBase(SnapshotBaseTest usable);
  platform::Coroutine RunRestoreEmptyLatchesGate();
  platform::Coroutine RunDragSurfacePinchGate();
  platform::Coroutine RunDragSurfacePinchRecoveryGate();
  // The same gates over other module and surface types (their declared
  // fields read by name); defined in VEXA_ReplayProbeRestoreGates.h.
  template <class Tank, class Nitrous>
  platform::Coroutine RunRestoreEmptyLatchesGateOf();
  template <class Surface>
  platform::Coroutine RunDragSurfacePinchGateOf();
  template <class Surface>
  platform::Coroutine RunDragSurfacePinchRecoveryGateOf();
  // Counts the probe car's fuel-empty events into latchFuelEmptyEvents.
  void OnLatchFuelEmpty(VEXA_CarController* vehicle);
  // Undoes what the markers above still hold and clears them.
  void GiveBackGateChanges();

  // ---- Content gates (VEXA_ReplayProbeContentGates.cpp, VEXA_ReplayProbeTask12Props.cpp,
  // VEXA_ReplayProbeTask12Skid.cpp): the gates that need content of their own in
  // the scene (a car with detachable parts, crash sounds, a level-of-detail
  // component, skid marks, a free prop) ----
  static constexpr const char* PartCarTemplateName = "M3_E46";  // the demo car with detachable panels
  static constexpr const char* ProbeWallName = "VEXA_ReplayProbe_Wall";
  static constexpr const char* T12PillarName = "VEXA_ReplayProbe_T12Pillar";
  static constexpr float TRIM_PROBE_BUDGET_MB = 1e-6f;
  // The first enabled, detachable part with a rigid body on `vehicle` or below it (inactive ones too); none without.
  static VEXA_DetachablePart* FirstLoosePart(VEXA_CarController* vehicle);
  // Broken part, live contact effects and trim: the last three fix-round gates.
  platform::Coroutine RunBrokenPartGate();
  platform::Coroutine RunNoLiveContactEffectsGate();
  platform::Coroutine RunTrimTerminatesGate();
  // Parking and teleport, prop posing and prop purge (Task-12 section).
  platform::Coroutine RunParkingTeleportGate();
  platform::Coroutine RunPropPosingGate();
  platform::Coroutine RunPropPurgeGate();
  // Skid marks during a replay (the Task-12 section's first gate).
  platform::Coroutine RunSkidmarkGate();
  // Plays the running replay from frame `from` until frame `to` and reports
  // the skid-mark sections added meanwhile.
  platform::Coroutine ReplaySpanCountingMarks(std::int64_t from, std::int64_t to,
                                              std::function<void(std::int64_t)> report);
  // The car's live drawSkid switches, copied before the skid-mark gate's
  // first replay; written back after it (and by RestoreTask12Section when
  // the gate is cut short), since the level-of-detail component may leave
  // them off once its force is cleared.
  std::vector<platform::Ref<VEXA_WheelCollider>> skidLiveWheels;
  std::vector<bool> skidLiveDrawSkid;
  void GiveBackSkidSwitches();
  // What the gates measured, judged into their checks.
  struct BrokenPartRun {
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
    std::string part;
    bool broken = false, liveKinematic = false, isolated = false, kinematicAfter = false;
    int samples = 0, kinematicSteps = 0, driftCount = 0;
    double driftSum = 0.0;
    float driftMax = 0.0f;  // cm
    int slot = -1;
  };
  static T12Verdict JudgeBrokenPart(const BrokenPartRun& run);
  struct ContactEffectsRun {
    int live = 0, replay = 0, recordedEvents = 0, applied = 0, swallowed = 0;
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
  };
  struct ContactEffectsVerdict {
    bool startPass = false;
    bool provoked = false;  // the live drive produced a crash sound
    bool pass = false;      // judged only when provoked
    std::string detail;     // the judged check's text; the not-provoked one prefixes it
  };
  static ContactEffectsVerdict JudgeContactEffects(const ContactEffectsRun& run);
  struct TrimRun {
    bool called = false;
    float wallKmh = 0.0f;
    std::int64_t eventFrame = -1;
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Started;
    float callMs = 0.0f, windowSeconds = -1.0f;
    std::string message;
  };
  static T12Verdict JudgeTrim(const TrimRun& run);
  struct ParkingRun {
    int slot = -1;
    std::int64_t windowFloor = -1, windowStart = -1, playerFirstBefore = -1, playerFirstAfter = -1;
    std::int64_t spawnFirst = -1, teleportFrame = -1, otherFirstAfter = -1, rewoundFrame = -1;
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
    bool parkedAtStart = false, parkedBeforeTeleport = false, presentAfter = false, parkedByStepping = false;
    float parkedDepth = 0.0f;  // m
    float pinError = -1.0f;    // cm, -1 when not measured
    bool liveKinematic = false, kinematicAfter = false;
  };
  static T12Verdict JudgeParking(const ParkingRun& run);
  struct PropPosingRun {
    int propIndex = -1;
    float tiltBefore = 0.0f, tiltLive = 0.0f, tiltAtPush = -1.0f, tiltAtEnd = -1.0f;  // degrees
    float maxError = -1.0f;  // cm
    int compared = 0, steps = 0, kinematicSteps = 0;
    bool dynamic = false;
    float back = 0.0f;  // m
    VEXA_ReplayStartResult result = VEXA_ReplayStartResult::Failed;
  };
  static T12Verdict JudgePropPosing(const PropPosingRun& run);
  struct PropPurgeRun {
    std::string part;
    bool broken = false, listed = false, activeAtRepair = false, reattached = false, dropped = false;
    bool stillActive = false;
    float brokenFor = 0.0f, deactiveAfter = 0.0f, after = 0.0f;  // s
  };
  static T12Verdict JudgePropPurge(const PropPurgeRun& run);
  struct SkidmarkRun {
    std::int64_t liveMarksA = 0, liveMarksB = 0, marksA = -1, marksB = -1;
    int lodLevelA = -1, lodLevelB = -1;
    bool hasLod = false;
    VEXA_ReplayStartResult resultA = VEXA_ReplayStartResult::Failed, resultB = VEXA_ReplayStartResult::Failed;
    std::vector<bool> preA;
    std::optional<std::vector<bool>> preB;  // none when replay B did not run
    bool restoredA = false, restoredB = false, drawSkidBackOn = false;
    std::int64_t startA = -1, endA = -1, startB = -1, endB = -1;
  };
  static T12Verdict JudgeSkidmarks(const SkidmarkRun& run);

  // ---- Experiments and the fleet (VEXA_ReplayProbeExperiments.cpp) ----
  void RunRewindExperiment();
  void RunSkidShotComparison();
  void RunEvictionFloorExperiment();
  void RunSkidPacingExperiment(bool fixedPacing);
  void RunSkidPacingExperimentAssistsOff(bool fixedPacing);
  // One full RunAll per name (split at every comma, empty pieces kept).
  void RunFleet(const std::string& commaSeparatedNames);
  // The fleet routine; `startMember` starts a member probe's run (RunAll when empty).
  platform::Coroutine RunFleetRoutine(std::vector<std::string> names,
                                      std::function<void(VEXA_ReplayProbe&)> startMember = {});
  static constexpr float FLEET_MEMBER_TIMEOUT = 900.0f;  // s of unscaled time a member run may take
  platform::Ref<VEXA_Stability> pacingStability;
  // Samples step i of a pacing drive into the arrays (slot i x 8 + wheel for raw and filtered).
  void SamplePacing(std::vector<float>& raw, std::vector<float>& filtered, std::vector<bool>& audible,
                    std::vector<int>& frameOf, std::vector<bool>& valid, int i, int wheelCount);
  // "rendered frames with 1 step=.., 2=.., 3=.., 4=.., 5+=..".
  static std::string StepsPerFrame(const std::vector<int>& frameOf, const std::vector<bool>& valid, int steps);
  // Markers of the pacing experiment and the fleet (given back by RestoreAll).
  bool pacingCaptureSaved = false;
  float pacingSavedCaptureDeltaTime = 0.0f;
  platform::Ref<VEXA_Stability> pacingAssistsChanged;
  bool pacingSavedEsp = false, pacingSavedTcs = false, pacingSavedAbs = false;
  platform::Ref<VEXA_CarController> fleetStartCar, fleetCar;
  platform::Ref<platform::GameObject> fleetHost;
  // Gives back the experiments' and the fleet's changes; the last step of RestoreAll.
  void RestoreExperiments();
  // The rewind experiment (VEXA_ReplayProbeRewindExperiment.cpp): the
  // scripted drive, its end rewound twice, as authored and with ESP off.
  platform::Coroutine RunRewindExperimentRoutine();
  // Rewinds the running replay for up to 3 s of game time against `live`;
  // records "rewind.<label>.wheel<j>" and "rewind.<label>.assists".
  platform::Coroutine RewindLog(std::string label, const Track& live, std::int64_t probeStart, int steps,
                                platform::Ref<VEXA_Stability> stability);
  // The stability module whose ESP the rewind experiment holds off, and its authored switch.
  platform::Ref<VEXA_Stability> rewindEspChanged;
  bool rewindSavedEsp = false;
  // The eviction floor experiment (VEXA_ReplayProbeEvictionFloor.cpp): two
  // wall impacts under a 1 MB snapshot budget, judged as "eviction-floor-holds".
  platform::Coroutine RunEvictionFloorExperimentRoutine();
  struct EvictionFloorRun {
    std::string carName, replayResult = "n/a", restoredZones = "n/a", preSecondZones = "n/a";
    std::int64_t ownSnapshotBytes = -1, snapshotBytes = 0;
    std::int32_t firstSnapshotId = -1, secondSnapshotId = -1;
    int snapshotCount = 0;
    bool firstDamaged = false, firstAlive = false, firstWarned = false;
    bool secondDamaged = false, secondAlive = false, secondWarned = false, restoredCorrectly = false;
  };
  struct EvictionFloorVerdict {
    bool pass = false;
    std::string detail;
  };
  static EvictionFloorVerdict JudgeEvictionFloor(const EvictionFloorRun& run);
  // The skid experiments (VEXA_ReplayProbeSkidExperiments.cpp): the
  // scripted drive replayed on the Chase, Orbit and Chase shots and compared
  // in one log line, and the live drive against two replays, step by step.
  platform::Coroutine RunSkidShotComparisonRoutine();
  platform::Coroutine RunSkidPacingExperimentRoutine(bool fixedPacing, bool assistsOff);
  // Replays the drive from `probeStart` on `shot` (a ReplayShot) at speed 1,
  // handing each drive step reached to `sample`, under the guarded replay-step
  // wait of "experiment-start".
  platform::Coroutine ReplaySkidPass(int shot, std::int64_t probeStart, int steps, float dt, double allowanceSeconds,
                                     std::string waitingFor, std::function<void(int)> sample);
  // One replay pass of the skid shot comparison: per step the summed wheel
  // slip and whether a skid source played, was loud enough, and both.
  struct SkidShotPass {
    std::string shotName;
    std::vector<float> slip;
    std::vector<bool> playing, loud, audible;
  };
  void SampleSkidShot(SkidShotPass& pass, int i) const;
  // "steps N audibleSteps(Chase#1)=.. | pass <shot> vs pass Chase#1: ..." for every pass after the first.
  static std::string SkidShotComparisonLine(const std::vector<SkidShotPass>& passes, int steps);
  // One sampled run of the pacing experiment (raw and filtered: step x 8 + wheel).
  struct PacingRunSamples {
    explicit PacingRunSamples(int steps);
    std::vector<float> raw, filtered;
    std::vector<bool> audible, valid;
    std::vector<int> frameOf;
  };
  // "pacing.liveVs<replay>": the replay's audible steps against the live ones;
  // counts replay#1's extra steps per drive phase into `extraByPhase` when given.
  static std::string PacingLiveVs(const PacingRunSamples& live, const PacingRunSamples& replay, int steps,
                                  const std::vector<std::string>& wheelNames, float threshold, float dt,
                                  std::array<int, 5>* extraByPhase);
  // "pacing.replay1VsReplay2": the two replays against each other.
  static std::string PacingReplayVsReplay(const PacingRunSamples& first, const PacingRunSamples& second, int steps,
                                          int wheelCount);
  // The director whose snapshot budget the experiment forced, and the budget to give back.
  platform::Ref<VEXA_ReplayDirector> evictionBudgetDirector;
  float evictionSavedBudget = -1.0f;
  // Parked copies of the car, each holding one impact snapshot of its own, so
  // that the snapshots the floor keeps exceed the forced budget when the car's
  // own snapshot alone is smaller than it (destroyed by RestoreAll).
  std::vector<platform::Ref<VEXA_CarController>> evictionFloorCopies;
  // How many copies that takes: none when one snapshot already exceeds the
  // budget or its size is unknown, at most `freeSlots`.
  static int EvictionFloorCopiesNeeded(std::int64_t ownSnapshotBytes, std::int64_t budgetBytes, int freeSlots);
  static constexpr const char* EvictionFloorCopyName = "VEXA_ReplayProbe_FloorCopy";

 protected:
  void OnDisable() override;

 private:
  void StartPlan(std::string_view entryPoint);
  void StartPacingRun(bool fixedPacing, bool assistsOff);
  platform::Coroutine RunRoutine(std::vector<Section> sections, float firstWaitSeconds, RunShape shape);
  platform::Coroutine GameSecondsLoop(float seconds, bool hold, double startGame, double startReal);
  bool TakeCar(const RunShape& shape);
  // Sets driveInputs (clutch and nitrous 0) and hands it over when a handle is held.
  void HandOverInputs(float throttle, float brake, float steer, float handbrake);
  void StopLeftoverReplay();

  bool runActive_ = false;
  bool finished_ = false;
};

// Sums the mark counter of every mesh of the skid-mark type `Marks`,
// inactive ones included; -1 for a type that keeps no mark counter.
template <class Marks>
std::int64_t VEXA_ReplayProbe::CountSkidmarksOf() {
  if constexpr (!requires(const Marks& marks) { marks.numMarks(); }) {
    return -1;
  } else {
    std::int64_t total = 0;
    for (const Marks* marks : platform::FindObjectsOfType<Marks>(true)) total += marks->numMarks();
    return total;
  }
}

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_ReplayProbe::CheckResult, name, pass, detail, whatFails, provoked)
PLATFORM_FIELDS(QuorvaneGames::VEXA_ReplayProbe::Metric, name, value)
PLATFORM_FIELDS(QuorvaneGames::VEXA_ReplayProbe::ProbeReport, allPass, directorProvisionedByProbe, vehicle,
                fixedDeltaTime, checks, metrics)
