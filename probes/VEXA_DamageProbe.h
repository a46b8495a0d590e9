#pragma once
// VEXA_DamageProbe: checks the damage module of the scene's player vehicle
// with a real crash. RunAll() takes the vehicle from the player, switches off
// the scene's repair station and teleporter, finds a flat 12 m lane 15 m to
// one side of the vehicle, builds a wall at its end and drives the vehicle
// into it at 14 m/s without driver input. It then judges the crash (front
// zone hurt, rear zone intact, deformation latched, events raised, overall
// ratio up, panels weakened), repairs, saves and loads the damage and a flat
// tire, checks the damage mechanics (a flat tire's drag at rest, torque loss,
// toe error, slow leak, the fire cycle and its repair), checks the
// deformation solver ("xpbd-..." checks; one is made for the run when the
// vehicle has none) and the deformation budget against it, and finally
// repairs the vehicle and removes the stored damage the run wrote. Each check writes "VEXA_DamageProbe: PASS|FAIL <name> — <detail>";
// the run ends with a JSON report under "VEXA_DamageProbe" in the persistent
// data folder and the DONE line.
//
// Before it looks for the vehicle, the run checks the deformation budget:
// its tier allocation and cost on hand-built candidate tables, its
// registry's bookkeeping across physics steps and its per-step pool of
// island-build slots ("budget-..." checks), so a refused set-up still
// reports them.
//
// The run is one fixed table of steps, each awaited through the harness
// section rule: a step that throws records a failed "section-threw" and the
// next step runs. Whatever the run changed is given back once, in a fixed
// order, by its final step or at once when the probe is disabled (then no
// report is written).
//
// The budget's integration, stand-down and memory-pass sections
// (RunBudgetIntegration, which ends with RunBudgetDemotion, which ends with
// RunBudgetMemoryPass) take the solver section's solver with built islands;
// they give back the player slot, the budget overrides they set and the
// player camera however they end. The budget's fitted cost model is left as
// the integration section's sample streams leave it. The stored damage under the vehicle's key is kept
// before the run first writes or deletes it and given back first. The
// vehicle stays where the last launch left it, repaired and controllable;
// the time scale is never changed. Main thread only.
//
// The deformation measures (mesh dents, live-mesh deltas and profiles,
// drifts, flipped triangles, seam mismatch) are read-only operations over the
// vehicle's damage module, for the sections that judge mesh damage.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexa/damage/VEXA_DamageZone.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/json_record.h"

namespace platform {
class Camera;
class Collision;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Camera;
class VEXA_CarController;
class VEXA_Damage;
class VEXA_DamageMechanics;
class VEXA_DeformationSolver;
class VEXA_WheelCollider;

struct VEXA_DamageProbeExtensions {
  // `v` with its Y component replaced by `y`.
  static platform::Vector3 WithY(platform::Vector3 v, float y) { return {v.x, y, v.z}; }
};

class VEXA_DamageProbe : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_DamageProbe, platform::Behaviour, "QuorvaneGames.VEXA_DamageProbe", 0)

 public:
  static constexpr const char* ClassName = "VEXA_DamageProbe";
  static constexpr float LaneXOffset = 15.0f;    // m, sideways offset of the crash lane
  static constexpr float WallDistance = 12.0f;   // m, lane start to wall
  static constexpr float CrashSpeed = 14.0f;     // m/s of the first crash
  static constexpr float ImpulseScale = 7500.0f;  // N·s per unit of scaled impulse (the damage module's)
  static constexpr float ProcessingFloor = 0.5f;  // scaled impulse from which a crash counts
  static constexpr float MaxLaneSpan = 0.5f;      // m, largest spread of the lane's three ground heights
  static constexpr const char* WallName = "VEXA_DamageProbe_Wall";
  static constexpr const char* BudgetSolverHostName = "VEXA_DamageProbe_BudgetSolver";
  static constexpr const char* SetupFailDetail = "No player vehicle with VEXA_Damage in scene.";
  // A wait bounded by game time also ends after this many unscaled seconds,
  // so a clock frozen at a time scale of 0 cannot hold it forever.
  static constexpr float UnscaledCap(float gameSeconds) { return 4.0f * gameSeconds + 5.0f; }

  struct CheckResult {
    std::string name;
    bool pass = false;
    std::string detail;
  };
  struct ProbeReport {
    bool allPass = true;
    std::vector<CheckResult> checks;  // in the order recorded
  };
  // One vertex of the seam measure, in the vehicle's local space.
  struct SeamSample {
    int mesh = 0;            // mesh index
    platform::Vector3 pos;   // m, authored position
    platform::Vector3 disp;  // m, displacement (damaged - authored)
  };

  VEXA_DamageProbe() = default;
  VEXA_DamageProbe(const VEXA_DamageProbe&) = default;

  // --- members, in the run's terms ---
  std::vector<CheckResult> results;           // checks of the current run
  platform::Ref<VEXA_CarController> car;      // the target vehicle, taken at set-up
  platform::Ref<platform::GameObject> wall;   // the crash wall the probe made
  platform::Ref<platform::GameObject> repairStation;  // the scene's repair station, when found
  platform::Ref<platform::GameObject> teleporter;     // the scene's teleporter, when found
  bool originalApplyBrakeOnDisable = false;
  bool originalApplyHandBrakeOnDisable = false;
  bool canControlDisabled = false;         // the probe set the vehicle's canControl to false
  bool inputsFlagsCaptured = false;        // the two input-stage flags are saved and cleared
  bool repairStationDisabledByUs = false;
  bool teleporterDisabledByUs = false;
  platform::Ref<VEXA_DamageMechanics> addedMechComponent;  // a mechanics module the probe added
  platform::Ref<VEXA_DamageMechanics> mechUnderTest;       // the module whose fire timers are changed
  float savedFireIgnitionDelay = 0.0f;     // s
  float savedFireDeathTime = 0.0f;         // s
  bool mechTimersMutated = false;
  platform::Ref<platform::GameObject> addedSolverObject;   // host of a solver the probe made
  platform::Ref<platform::GameObject> hiddenMeshObject;    // a body-mesh object the probe switched off
  platform::Ref<VEXA_DeformationSolver> solverUnderTest;
  bool savedInstantRepair = false;
  bool solverInstantRepairMutated = false;
  bool solverDisabledByUs = false;
  platform::Ref<VEXA_Camera> budgetCameraUnderTest;
  bool budgetCameraDisabledByUs = false;
  bool budgetOverridesCaptured = false;    // from the run's first step until RestoreAll; the re-entry guard
  std::optional<bool> savedBudgetEnabledOverride;
  float savedBudgetOverrideMs = -1.0f;     // ms, -1 = none
  float savedMemoryCapOverrideMB = -1.0f;  // MB, -1 = none
  // The stored damage under the vehicle's key before the run first wrote or
  // deleted it.
  bool storedDamageSaved = false;          // marker
  std::string storedDamageKey;             // the key kept
  bool storedDamageExisted = false;        // the key was there
  std::string savedStoredDamage;           // its text
  platform::Vector3 launchLanePos;         // m, world: where every launch starts
  bool crashEnvironmentSupported = true;   // a usable crash lane was found
  bool crashConnected = false;             // the first crash delivered a qualifying impulse
  float crashMaxScaledImpulse = 0.0f;      // largest scaled wall impulse since the last reset
  int zoneEvents = 0;                      // zone-damaged events of `car` in this run
  int damagedEvents = 0;
  int repairedEvents = 0;

  // Called at named points of the budget and solver sections
  // ("registry-registered", "build-rate-ticked", "first-claimant-silenced",
  // "xpbd-solver-disabled", "xpbd-mesh-hidden", "xpbd-instant-repair",
  // "integration-softened"); tests make a section throw there, disable the
  // probe or change the settings.
  std::function<void(const char* point)> onBudgetSectionPoint;

  // Called on every frame of a launch, after the hold (tests read the body
  // there, or make the crash section throw or disable the probe).
  std::function<void()> onLaunchFrame;

  // --- the run ---
  // Starts a run unless one is under way.
  void RunAll();
  // Gives back every saved change, each once; does nothing without one.
  void RestoreAll();
  void Check(const std::string& name, bool pass, const std::string& detail);
  void WriteReport();

  // Steps of the run's table.
  platform::Coroutine SetUpRun();            // find the vehicle, take it from the player, stations off
  platform::Coroutine StageCrash();          // lane, placement, wall, settle
  platform::Coroutine SubscribeBus();        // the four bus handlers, until RestoreAll
  platform::Coroutine CrashRepairSection();  // the crash, repair, stored-damage and deflation checks
  platform::Coroutine MechanicsSection();    // the "mech-*" checks of the damage mechanics and fire
  // The "xpbd-*" checks of the vehicle's deformation solver (one is made on
  // a child object when the vehicle has none); when its islands are built it
  // ends with RunBudgetIntegration on that solver.
  platform::Coroutine XpbdSolverSection();
  // Records the 18 checks that follow the island build as failed with `reason`.
  void FailRemainingXpbd(const std::string& reason);
  // The budget against the live solver: the player never degraded, a
  // non-exempt vehicle on the tier its cost affords, the repair floor, an
  // allocation-free recompute and which samples move the fitted cost model
  // (which is left as its sample streams leave it); gives back the player
  // slot and the millisecond override however it ends, then RunBudgetDemotion.
  platform::Coroutine RunBudgetIntegration(platform::Ref<VEXA_DeformationSolver> solver);
  // The "budget-t2-*" checks: the vehicle's solver stood down to Legacy and
  // promoted back, a wall crash taken at Legacy; then RunBudgetMemoryPass.
  platform::Coroutine RunBudgetDemotion(platform::Ref<VEXA_DeformationSolver> solver);
  // The "budget-t3-*" checks: the memory pass over the cap, off screen.
  platform::Coroutine RunBudgetMemoryPass(platform::Ref<VEXA_DeformationSolver> solver);
  platform::Coroutine RepairAndForget();     // the last repair and removal of the stored damage

  // --- budget sections (before the vehicle is looked at) ---
  // The allocation and cost cases on one reused 8-entry candidate table.
  void RunBudgetArithmetic();
  platform::Coroutine RunBudgetArithmeticStep();  // RunBudgetArithmetic as a step of the run's table
  // The registry's bookkeeping across physics steps, on a solver of an
  // inactive host; the host, its registration and the millisecond override
  // are given back however the routine ends.
  platform::Coroutine RunBudgetRegistry();
  // Ten claims of 4 build slots against the settings' cap, then the
  // first-claimant routine.
  platform::Coroutine RunBudgetBuildRate();
  // Silences every enabled solver for two physics steps (given back however
  // the routine ends) and checks that the first claim of a step refills the pool.
  platform::Coroutine RunBudgetFirstClaimantServed(int cap);

  // --- waits ---
  // Resumes on each of the next `frames` frames (none for frames <= 0).
  platform::Coroutine WaitFrames(int frames);
  // `minFrames` frames, then while a solver repair settles: at most the
  // solver's repairSettleTimeout + 1 unscaled seconds (1 s without solver).
  platform::Coroutine WaitForRepair(int minFrames);
  // Until 10 quiet frames in a row (grounded, below 0.2 m/s) or `bound`
  // unscaled seconds.
  platform::Coroutine SettleAtRest(float bound);
  // In this frame and then once per frame while `holds` answers true: adds
  // the frame's game time to `elapsed` (from 0) and waits a frame; ends once
  // `holds` answers false, or on resuming when `elapsed` has reached `bound`
  // or UnscaledCap(bound) unscaled seconds have passed.
  platform::Coroutine PollGameTime(std::function<bool()> holds, float bound, float& elapsed);
  // Resumes after each of the next `steps` physics steps; with the clock
  // frozen (time scale 0, no step runs) each wait ends after
  // UnscaledCap(0) unscaled seconds instead.
  platform::Coroutine WaitPhysicsSteps(int steps);
  // Keeps the vehicle's body still, once per frame, until the physics clock
  // has run `fixedSeconds` or 40 unscaled seconds have passed.
  platform::Coroutine HoldOffScreen(float fixedSeconds);
  // True when a 3 m half-extent box on the body's world centre of mass (the
  // vehicle's position without a body) lies outside the camera's view
  // volume; false without a camera or vehicle.
  bool IsVehicleOutsideFrustum(const platform::Camera* camera);

  // --- crash staging ---
  // Nearest ground below point + 3 m up (500 m down, triggers, the vehicle
  // and the wall ignored); false (groundY 0) without any.
  bool GroundYAt(platform::Vector3 point, float& groundY);
  // A lane `xOffset` along world X from the vehicle whose ground at 0, 6 and
  // 12 m ahead spans at most 0.5 m; the lane start keeps the vehicle's height
  // above the ground. False ((0, 0, 0)) otherwise.
  bool TryPlaceLane(float xOffset, platform::Vector3& lanePos);
  // The wall's centre: 12 m ahead of the lane point, its bottom 0.25 m below
  // the ground there (1 m above the lane point without ground).
  platform::Vector3 WallAnchor(platform::Vector3 lanePos);
  // Drives the vehicle at `speed` toward the wall until 4 m from it, then
  // lets it coast; ends at 2 m/s or less, after 4 game seconds or after
  // 4 x 4 + 5 unscaled seconds, then 10 frames.
  platform::Coroutine Launch(float speed);
  platform::Coroutine ParkAtLaneStart();
  platform::Coroutine Relaunch(float speed);

  // --- judging (read the vehicle's damage state now) ---
  void RecordCrashChecks(float frontBefore);
  void RecordPartChecks();
  void RecordRepairChecks();
  void RecordLoadChecks(float savedFront);
  void RecordDeflationCheck(VEXA_WheelCollider* wheel);
  // "mech-leak-triggers": the bent wheel went flat and was not flat before.
  void RecordLeakCheck(bool preDeflated, const VEXA_WheelCollider* wheel, float elapsed);

  // --- bus handlers ---
  void OnZone(VEXA_CarController* c, VEXA_DamageZone z, float h);
  void OnDamaged(VEXA_CarController* c);
  void OnRepaired(VEXA_CarController* c);
  void OnCarCollision(VEXA_CarController* c, const platform::Collision& col);

  // --- deformation measures (pure reads; neutral without data) ---
  float DentMean();
  float DentMax();
  int DeepestDentMeshIndex();
  float LiveMeshDelta(int index);
  float LiveMeshDeltaMax();
  std::vector<float> LiveMeshDeltaProfile();
  static float ProfileMax(const std::vector<float>* profile);
  static float ProfileMaxDrift(const std::vector<float>* a, const std::vector<float>* b);
  static float MaxVertexDrift(const std::vector<platform::Vector3>* a, const std::vector<platform::Vector3>* b);
  static int ProfileDentedCount(const std::vector<float>* profile, float threshold);
  bool IsHiddenMeshCandidate(int index);
  int CountFlippedTriangles(int& totalTriangles);
  float MaxSeamDisplacementMismatch(int& pairCount);
  // Largest single-axis difference over the shorter of the two lists; -1
  // without either.
  static float MaxAxisDrift(const std::vector<platform::Vector3>* a, const std::vector<platform::Vector3>* b);

  // --- verdicts of the solver and integration sections (pure) ---
  // Triangles a heavy impact may newly flip: a tenth of them, at least 500.
  static int FoldOverAllowance(int totalTriangles);
  // "xpbd-hidden-mesh-unmutated": the impact was live (the solver stepped,
  // or no neighbour could dent, or the body has one mesh) and the hidden
  // mesh's stored vertices stayed within 1e-6 m.
  static CheckResult JudgeHiddenMesh(int mesh, float drift, int stepsBefore, int stepsAfter, bool neighbourInRange,
                                     int meshCount, float settleSeconds);
  // "xpbd-seam-separation-bounded": below 1.4 x maximumDamage; no seam pairs
  // (mismatch -1) and an unclamped vehicle (maximumDamage <= 0) pass.
  static CheckResult JudgeSeamSeparation(float mismatch, int pairs, float maximumDamage);
  // "xpbd-saveload-rebind": the loaded mean within max(0.001 x saved, 1e-5) m
  // (strictly), the same built islands, none live.
  static CheckResult JudgeSaveLoadRebind(bool built, int islands, int islandsAtSave, float savedMean, float loadedMean,
                                         bool live, int awake);
  // Steps of the normals-stagger window: the interval, 1 below 2.
  static int StaggerWindow(int normalRecalcInterval);

 protected:
  void OnDisable() override;

 private:
  platform::Coroutine RunAllRoutine();
  VEXA_Damage* CarDamage();
  // Keeps the stored damage under the vehicle's key once, before the run
  // first writes or deletes it.
  void KeepStoredDamage();
  void SaveCarDamage();
  void GiveBackStoredDamage();

  platform::Transient<bool> setupRefused_;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_DamageProbe::CheckResult, name, pass, detail)
PLATFORM_FIELDS(QuorvaneGames::VEXA_DamageProbe::ProbeReport, allPass, checks)
