#pragma once
// VEXA_DeformationSolver: the per-vehicle soft-body deformation of the
// damageable meshes. It keeps one deformation island per body mesh of the
// vehicle's damage component, builds them when the vehicle enters the scene
// (spread over physics steps, the topology on background tasks when there is
// more than one processor), and once per physics step solves every awake
// island on jobs and writes the result into the damage component's damaged
// vertex arrays and meshes. While it owns the meshes the damage component
// hands it every impact and leaves the meshes alone.
//
// Everything runs on the main thread except the island jobs and the
// background blueprint tasks, which touch only their private copies of the
// mesh data. The island jobs of all vehicles make one scene-wide pass per
// physics step: each solver schedules its islands' jobs in its physics step
// and returns, and the runtime completes the whole pass once every
// behaviour's physics step has run (CompleteSceneSolves), writing each
// vehicle's meshes in the order the solvers scheduled. Every operation and
// read-out of a solver whose islands are in flight completes the pass first,
// so no caller sees an island half solved.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationIsland.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/jobs/task.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_DetachablePart;

class VEXA_DeformationSolver : public VEXA_Component {
  PLATFORM_TYPE(VEXA_DeformationSolver, VEXA_Component, "QuorvaneGames.VEXA_DeformationSolver", 10)

 public:
  using Island = VEXA_DeformationIsland;

  enum class BodyStiffnessPreset : std::int32_t { Soft = 0, Standard = 1, Stiff = 2, Custom = 3 };
  // How the last enable treated the existing islands.
  enum class EnableRoute : std::int32_t {
    FirstBuild = 0,
    Rebound = 1,
    RigUnavailable = 2,
    RebuiltRigReshaped = 3,
    RebuiltBuildParamsChanged = 4,
    RebuiltFrozenIslands = 5,
    RebuiltBindingInvalid = 6,
  };

  // The five material values of a preset.
  struct PresetValues {
    float anchorCompliance, stretchCompliance, bendCompliance, plasticYield, plasticRate;
  };

  // What a background blueprint task hands back.
  struct AsyncBlueprintResult {
    std::int32_t generation = 0;
    std::shared_ptr<const Island::IslandBlueprint> blueprint;  // absent when none could be made
    std::exception_ptr exception;                              // the failure, or absent
    std::string exceptionType, exceptionMessage;               // of `exception`
    bool canceled = false;
  };
  // One background work item per queued mesh.
  struct AsyncBlueprintWork {
    std::int32_t meshDataIndex = -1;
    platform::Ref<platform::MeshFilter> meshFilter;
    platform::Ref<platform::Mesh> sourceMesh;
    std::int32_t generation = 0;
    std::optional<platform::Task<AsyncBlueprintResult>> task;
  };

  static constexpr float SleepVelocity = 0.001f;               // m/s: an island below this counts as still
  static constexpr float RepairAnchorComplianceScale = 0.1f;   // anchor compliance factor while repairing
  static constexpr float NoDamageSettleTolerance = 0.002f;     // m, without a damage component

  VEXA_DeformationSolver();
  VEXA_DeformationSolver(const VEXA_DeformationSolver&) = default;
  ~VEXA_DeformationSolver() override;

  // --- authored settings ---
  std::int32_t solverIterations = 6;    // constraint passes per substep, 2..12
  std::int32_t substeps = 1;            // substeps per physics step, 1..3
  float velocityDamping = 0.94f;        // velocity kept per substep, 0.85..0.999
  float settleTime = 0.5f;              // s below the sleep speed before an island sleeps, >= 0.05
  float maxAwakeTime = 3.0f;            // s an island may stay awake after being woken, >= 0.5
  std::int32_t normalRecalcInterval = 3;  // physics steps between normal recalculations while moving, >= 1
  BodyStiffnessPreset stiffnessPreset = BodyStiffnessPreset::Standard;
  float anchorCompliance = 0.002f;      // >= 0
  float stretchCompliance = 0.000001f;  // >= 0
  float bendCompliance = 0.0001f;       // >= 0
  float plasticYield = 0.002f;          // m, >= 0.0001: displacement beyond which a dent stays
  float plasticRate = 0.9f;             // 0..1: share of the excess made permanent per substep
  BodyStiffnessPreset lastAppliedPreset = BodyStiffnessPreset::Standard;  // preset last copied in
  float impactRadius = -1.0f;           // m; -1: the damage component's deformationRadius
  float impactEnergyScale = 1.75f;      // >= 0: impulse to impact speed
  float weldEpsilon = 0.0001f;          // m, >= 0.000001: weld distance of a build
  std::int32_t maxParticlesPerMesh = 6000;  // >= 64: particle limit of a build
  bool asyncIslandBuild = true;         // island topology on background tasks
  std::int32_t islandsPerBuildStep = 2;  // >= 0: islands finished per physics step; 0 = as many as are ready
  bool instantRepair = false;           // a repair snaps at once
  float repairSettleTimeout = 6.0f;     // s of real time, >= 0.5

  static PresetValues ValuesOf(BodyStiffnessPreset preset);  // Standard's for Custom
  static const char* NameOf(BodyStiffnessPreset preset);
  // |a - b| <= max(|a|, |b|, 1e-12) * 1e-4.
  static bool ApproximatelyMatches(float a, float b);
  // max(1, min(4, processors / 2)).
  static std::int32_t AsyncWorkerLimitFor(std::int32_t processors);

  // --- operations for other components ---
  void InjectImpact(platform::Vector3 worldPoint, platform::Vector3 worldNormal, float impulse);
  void BeginRepair();
  bool RestoreRepairSnapshot();
  bool SnapToAuthored();
  bool RebindToLoadedState();
  void BakeAndSleepAll();
  void ApplyStiffnessPreset(BodyStiffnessPreset preset);
  void ReleaseIslandsForMemoryBudget();
  bool IsNormalRecalcDue(std::int32_t islandIndex) const;
  Island* GetIsland(std::int32_t index) const;
  // (particle count, constraint count, awake, peak speed); zeros and false out of range.
  std::tuple<std::int32_t, std::int32_t, bool, float> GetIslandStats(std::int32_t index) const;
  // Authoring check: applies the bounds of the settings.
  void OnValidate();

  // --- read-outs ---
  bool OwnsMeshes() const;
  VEXA_DeformationTier CurrentTier() const;
  std::string TierReason() const { return VEXA_DeformationBudget::GetTierReason(this); }
  bool IslandsBuilt() const;
  bool Built() const { return state_->built; }
  std::int32_t IslandCount() const;
  std::int32_t AwakeIslandCount() const;
  std::int32_t AwakeParticleCount() const;
  std::int32_t FrozenIslandCount() const;
  bool HasLiveIslands() const { return AwakeIslandCount() > 0; }
  bool HasRepairSnapshot() const;
  bool IsFullySettled() const;
  bool IsRepairing() const;
  bool InactiveMeshDeformationDisabled() const { return state_->inactiveMeshDeformationDisabled; }
  std::int32_t SolveStepCount() const;
  EnableRoute LastEnableRoute() const { return state_->lastEnableRoute; }
  float ResolvedImpactRadius() const { return state_->resolvedImpactRadius; }
  float LastImpactEnergy() const { return state_->lastImpactEnergy; }
  bool AllBuffersDisposed() const;
  std::int64_t EstimatedIslandBytes() const;
  bool BuildInProgress() const { return state_->buildQueue.has_value(); }
  bool AsyncBuildActive() const { return BuildInProgress() && state_->activeBuildAsync; }
  std::int32_t BuildCompletedCount() const { return BuildInProgress() ? state_->buildCursor : 0; }
  std::int32_t BuildTotalCount() const {
    return BuildInProgress() ? static_cast<std::int32_t>(state_->buildQueue->size()) : 0;
  }
  std::int32_t AsyncBuildGeneration() const { return state_->asyncBuildGeneration; }
  static bool AsyncIslandBuildSupported();
  static std::int32_t AsyncIslandWorkerCapacity();

  // Completes the scene-wide pass: every solver's islands in flight, in the
  // order the solvers scheduled them, each solver's meshes written as its
  // islands finish. Main thread; nothing to do when no solve is in flight.
  // The runtime calls it after the physics step's behaviours.
  static void CompleteSceneSolves();
  // True while this solver's islands of the last physics step are in flight.
  bool SolveInFlight() const { return state_->inPass; }

  // Runs on a worker before each background blueprint (tests use it to fail
  // or watch the background stage); none by default.
  static inline void (*blueprintHook)(const Island::MeshBuildInput&) = nullptr;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;

 private:
  struct BuildSeed {
    std::shared_ptr<std::vector<VEXA_Damage::OriginalMeshVerts>> original, damaged;
    std::int32_t damageStamp = 0;
    bool repaired = true, deformed = false, repairPending = false;
  };
  struct State {
    std::vector<std::unique_ptr<Island>> islands;
    bool built = false;
    std::vector<platform::JobHandle> pendingHandles;
    std::vector<Island*> pendingIslands;
    std::vector<std::int32_t> pendingIslandIndices;
    // The step in flight: islands [0, scheduledCount) of the pending lists
    // are scheduled; stepOpen from the first scheduled island until the
    // step's completion; inPass while listed in the scene-wide pass.
    std::size_t scheduledCount = 0;
    bool stepOpen = false;
    bool inPass = false;
    Island::SolveParams pendingParams;
    VEXA_DeformationTier pendingTier = VEXA_DeformationTier::Full;
    std::int32_t pendingParticles = 0;
    // Main-thread seconds of the step's scheduling and mesh writes, and of
    // waiting for its island jobs.
    double ownSeconds = 0.0;
    double waitSeconds = 0.0;
    // Build state.
    std::optional<std::vector<std::int32_t>> buildQueue;
    std::vector<std::unique_ptr<Island>> buildResults;
    std::int32_t buildCursor = 0;
    Island::BuildParams activeBuildParams;
    std::optional<std::vector<AsyncBlueprintWork>> asyncBlueprintWork;
    std::optional<platform::CancellationTokenSource> asyncBuildCancellation;
    std::int32_t asyncBuildGeneration = 0;
    bool activeBuildAsync = false;
    bool warnedAsyncBuildFallback = false;
    BuildSeed seed;
    // Parameters the published islands were built with.
    float builtWeldEpsilon = 0.0f;
    bool hasBuiltParams = false;
    std::int32_t builtMaxParticlesPerMesh = -1;
    float resolvedImpactRadius = -1.0f;
    EnableRoute lastEnableRoute = EnableRoute::FirstBuild;
    float lastImpactEnergy = 0.0f;
    bool repairMode = false;
    bool inactiveMeshDeformationDisabled = false;
    std::int32_t solveStepCount = 0;
    VEXA_DeformationTier previousTier = VEXA_DeformationTier::Full;
    bool warnedNoDamage = false;
    bool warnedMeshDeformationDisabled = false;
    bool checkedStalePreset = false;
    BodyStiffnessPreset checkedStalePresetValue = BodyStiffnessPreset::Standard;
    bool subscribed = false;
  };

  VEXA_Damage* DamageComponent();
  std::string VehicleName();
  Island::SolveParams MakeSolveParams(const VEXA_Damage* damage) const;
  void CheckStalePreset();
  void SolveAwakeIslands(VEXA_Damage* damage, VEXA_DeformationTier tier);
  // Finishes the islands scheduled so far and writes their meshes.
  void CompleteScheduledIslands();
  // After the step's islands: counts the step and hands the budget its time.
  void EndSolveStep(double seconds);
  // Completes the scene-wide pass when this solver's islands are in it.
  void CompleteInFlight() const;
  // Waits for this solver's jobs in flight and leaves the pass without
  // touching the meshes (teardown).
  void AbandonInFlight();
  std::int32_t CountAwakeIslands() const;
  bool NormalsDueWhileAwake(std::int32_t islandIndex, VEXA_DeformationTier tier) const;
  void ApplyIslandToMesh(VEXA_Damage* damage, Island& island, bool writeBackAlreadyPrepared,
                         bool recalculateNormalsNow);
  void ResolveImpactRadius(const VEXA_Damage* damage);
  void EnsureScratch(std::size_t count);
  void DisposeIslands();
  EnableRoute DecideEnableRoute(VEXA_Damage* damage);
  void OnPartDetached(VEXA_CarController* vehicle, VEXA_DetachablePart* part);

  // Island building.
  void TryBuildIslands(VEXA_Damage* damage);
  bool BeginIncrementalBuild(VEXA_Damage* damage);
  bool IsWheelMesh(const platform::MeshFilter& filter);
  void BeginAsyncBlueprintBuild(VEXA_Damage* damage);
  platform::Task<AsyncBlueprintResult> DispatchBlueprintBuild(Island::MeshBuildInput input, std::int32_t generation,
                                                              platform::CancellationToken token);
  void AdvanceAsyncBlueprintBuild(VEXA_Damage* damage);
  void AdvanceSynchronousBuild(VEXA_Damage* damage);
  std::int32_t BuildAllowance() const;
  static bool ValidateBuildQueueEntry(const VEXA_Damage* damage, std::int32_t index);
  void RecordBuiltIsland(std::int32_t index, platform::MeshFilter* meshFilter, std::unique_ptr<Island> island,
                         bool verbose);
  // Takes the exception's text by value: cancelling drops the result it came from.
  void FallBackToSynchronousBuild(const std::string& reason, std::string exceptionType, std::string exceptionMessage,
                                  bool hasException);
  void PublishIncrementalBuild(VEXA_Damage* damage, bool verbose);
  void AbortIncrementalBuild();
  void CancelAsyncWork();
  void ResetBuildState();

  platform::Transient<State> state_;
};

}  // namespace QuorvaneGames
