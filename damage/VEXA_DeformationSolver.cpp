/*
 * Simulates crash damage on a vehicle's meshes as separate islands and writes the solved shape
 * back into the damage component's vertex arrays and the rendered meshes. FixedUpdate drives the
 * work: it builds missing islands a few at a time, on worker tasks or the main thread, then
 * schedules jobs for the awake ones and joins a scene-wide pass. That pass is completed after the
 * behaviours' physics step, or sooner when a method needs island state, which is why so many
 * methods begin with CompleteInFlight. New islands gather in buildResults and move to islands only
 * when the whole queue is done. On enable, existing islands are rebound if the rig still fits
 * them, and otherwise dropped so that a later physics step builds them again.
 */
#include "vexa/damage/VEXA_DeformationSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/clock.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {

// The scene-wide pass: the solvers whose islands are in flight, in the order
// they scheduled them (an entry is cleared when its solver leaves early).
struct ScenePass {
  // Entries are set to null rather than erased, because a solver can leave while
  // CompleteSceneSolves is walking this list by index.
  std::vector<VEXA_DeformationSolver*> solvers;
  // Set while CompleteSceneSolves runs, so that a nested call returns at once instead of finishing
  // the same solvers twice.
  bool completing = false;
  platform::Runtime* hooked = nullptr;  // the runtime whose service completes the pass
};

// Job slots a pass leaves free for behaviours that run after the solvers and
// schedule jobs of their own before the pass completes.
constexpr int kPassSlotLimit = platform::Jobs::kMaxJobsInFlight - 8;

// One pass is shared by the solvers of all vehicles. Nothing locks it, so it belongs to the thread
// that steps the solvers and must not be touched from the blueprint tasks.
ScenePass& Pass() {
  static ScenePass pass;
  return pass;
}

// Completes the pass after the behaviours' physics step.
class ScenePassService final : public platform::RuntimeService {
 public:
  explicit ScenePassService(platform::Runtime* runtime) : runtime_(runtime) {}
  // The hook is cleared only if it still names this service's runtime, so an old runtime being
  // torn down does not unhook a newer one. Once cleared, the next solver that schedules islands
  // registers the service again.
  ~ScenePassService() override {
    if (Pass().hooked == runtime_) Pass().hooked = nullptr;
  }
  void AfterFixedUpdate() override { VEXA_DeformationSolver::CompleteSceneSolves(); }

 private:
  platform::Runtime* runtime_;
};

// The gate limiting how many blueprints are computed at once across all
// vehicles, sized from the processor count when first used.
platform::AsyncSemaphore& AsyncWorkerGate() {
  // As a function-local static the gate keeps the size computed on first use for the rest of the
  // process.
  static platform::AsyncSemaphore gate(
      VEXA_DeformationSolver::AsyncWorkerLimitFor(platform::Application::processorCount()));
  return gate;
}

// Formats for the log, so 0.45 becomes "0.450". snprintf cuts off a number too long for the buffer
// instead of writing past it.
std::string ThreeDecimals(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  return text;
}

// Looked up on each call, so switching the setting takes effect at the next message. Without a
// settings object the solver stays quiet.
bool Verbose() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  return settings != nullptr && settings->verboseLog;
}

// The span only views the vector inside the data array. Use it at once, before anything can resize
// or replace that array.
std::span<const Vector3> VertsOf(const VEXA_Damage::MeshDataArray& data, std::size_t index) {
  return data[index].meshVerts;
}

}  // namespace

VEXA_DeformationSolver::VEXA_DeformationSolver() = default;
VEXA_DeformationSolver::~VEXA_DeformationSolver() {
  // Destruction without OnDestroy (a component never woken) still frees the buffers.
  AbandonInFlight();
  // Running tasks are signalled but not waited for. They own their input and hold no pointer to
  // this solver, so they may outlive it.
  CancelAsyncWork();
}

// ---------------------------------------------------------------------------
// Settings and presets

VEXA_DeformationSolver::PresetValues VEXA_DeformationSolver::ValuesOf(BodyStiffnessPreset preset) {
  // Custom and unknown values fall into the default branch and get the Standard numbers. Callers
  // that must leave a custom setup alone therefore test the preset before they ask.
  switch (preset) {
    case BodyStiffnessPreset::Soft: return {0.004f, 0.000002f, 0.0002f, 0.0012f, 0.95f};
    case BodyStiffnessPreset::Stiff: return {0.001f, 0.0000005f, 0.00005f, 0.004f, 0.8f};
    default: return {0.002f, 0.000001f, 0.0001f, 0.002f, 0.9f};
  }
}

const char* VEXA_DeformationSolver::NameOf(BodyStiffnessPreset preset) {
  switch (preset) {
    case BodyStiffnessPreset::Soft: return "Soft";
    case BodyStiffnessPreset::Standard: return "Standard";
    case BodyStiffnessPreset::Stiff: return "Stiff";
    default: return "Custom";
  }
}

bool VEXA_DeformationSolver::ApproximatelyMatches(float a, float b) {
  const double x = a, y = b;
  return std::fabs(x - y) <= std::max({std::fabs(x), std::fabs(y), 1e-12}) * 1e-4;
}

// Half the processors, held between 1 and 4: 6 processors give 3, 16 give 4, and a single one
// gives 1, since its half rounds down to 0. The lower bound matters because a gate without places
// would admit no task.
std::int32_t VEXA_DeformationSolver::AsyncWorkerLimitFor(std::int32_t processors) {
  return std::max(1, std::min(4, processors / 2));
}

// The same test BeginIncrementalBuild makes: with one processor a build stays on the main thread
// even if asyncIslandBuild is set.
bool VEXA_DeformationSolver::AsyncIslandBuildSupported() { return platform::Application::processorCount() > 1; }
std::int32_t VEXA_DeformationSolver::AsyncIslandWorkerCapacity() { return AsyncWorkerGate().count(); }

void VEXA_DeformationSolver::ApplyStiffnessPreset(BodyStiffnessPreset preset) {
  CompleteInFlight();
  stiffnessPreset = preset;
  // Custom, or a number outside the enum, changes the selection alone and keeps the five material
  // values.
  if (preset != BodyStiffnessPreset::Soft && preset != BodyStiffnessPreset::Standard &&
      preset != BodyStiffnessPreset::Stiff)
    return;
  const PresetValues v = ValuesOf(preset);
  anchorCompliance = v.anchorCompliance;
  stretchCompliance = v.stretchCompliance;
  bendCompliance = v.bendCompliance;
  plasticYield = v.plasticYield;
  plasticRate = v.plasticRate;
  // OnValidate compares against this, so a preset is written when the selection changes and not on
  // each validation, which would wipe out values tuned by hand afterwards.
  lastAppliedPreset = preset;
}

// A newly chosen preset is applied first, so its values pass through the same limits as
// hand-entered ones. The limits also protect later arithmetic, for example substeps staying at 1
// or more because InjectImpact divides by it.
void VEXA_DeformationSolver::OnValidate() {
  if (stiffnessPreset != BodyStiffnessPreset::Custom && stiffnessPreset != lastAppliedPreset)
    ApplyStiffnessPreset(stiffnessPreset);
  solverIterations = std::clamp(solverIterations, 2, 12);
  substeps = std::clamp(substeps, 1, 3);
  velocityDamping = std::clamp(velocityDamping, 0.85f, 0.999f);
  settleTime = std::max(settleTime, 0.05f);
  maxAwakeTime = std::max(maxAwakeTime, 0.5f);
  normalRecalcInterval = std::max(normalRecalcInterval, 1);
  anchorCompliance = std::max(anchorCompliance, 0.0f);
  stretchCompliance = std::max(stretchCompliance, 0.0f);
  bendCompliance = std::max(bendCompliance, 0.0f);
  plasticYield = std::max(plasticYield, 0.0001f);
  plasticRate = std::clamp(plasticRate, 0.0f, 1.0f);
  // Zero and all negative values collapse to -1, which ResolveImpactRadius reads as "use the
  // damage component's deformationRadius".
  if (impactRadius <= 0.0f) impactRadius = -1.0f;
  impactEnergyScale = std::max(impactEnergyScale, 0.0f);
  weldEpsilon = std::max(weldEpsilon, 0.000001f);
  maxParticlesPerMesh = std::max(maxParticlesPerMesh, 64);
  // Zero is allowed on purpose: BuildAllowance takes it as no limit per step.
  islandsPerBuildStep = std::max(islandsPerBuildStep, 0);
  repairSettleTimeout = std::max(repairSettleTimeout, 0.5f);
}

void VEXA_DeformationSolver::CheckStalePreset() {
  State& s = *state_;
  // FixedUpdate calls this on every step, so the result is remembered per selected preset and the
  // comparison and its warning run once until the selection changes.
  if (s.checkedStalePreset && s.checkedStalePresetValue == stiffnessPreset) return;
  s.checkedStalePreset = true;
  s.checkedStalePresetValue = stiffnessPreset;
  if (stiffnessPreset != BodyStiffnessPreset::Soft && stiffnessPreset != BodyStiffnessPreset::Standard &&
      stiffnessPreset != BodyStiffnessPreset::Stiff)
    return;
  const PresetValues v = ValuesOf(stiffnessPreset);
  const bool matches = ApproximatelyMatches(anchorCompliance, v.anchorCompliance) &&
                       ApproximatelyMatches(stretchCompliance, v.stretchCompliance) &&
                       ApproximatelyMatches(bendCompliance, v.bendCompliance) &&
                       ApproximatelyMatches(plasticYield, v.plasticYield) &&
                       ApproximatelyMatches(plasticRate, v.plasticRate);
  if (matches) return;
  platform::Debug::LogWarning(
      "VEXA_DeformationSolver on '" + VehicleName() + "' has Material Feel values that do not match its selected '" +
          NameOf(stiffnessPreset) +
          "' preset — either this component was saved before those defaults were retuned, or 'stiffnessPreset' was "
          "assigned from script instead of calling ApplyStiffnessPreset(preset), which is the only thing that writes "
          "the five values. Stale compliances can deform far too little (or not at all). Call "
          "ApplyStiffnessPreset(preset) (or re-select the preset in the inspector) to apply the current values, or "
          "switch it to Custom to keep yours.",
      this);
}

// ---------------------------------------------------------------------------
// Neighbours and read-outs

VEXA_Damage* VEXA_DeformationSolver::DamageComponent() {
  // Null covers both a missing car and a car without a damage component, and callers treat the two
  // alike. The pointer is borrowed, so fetch it again in each call instead of storing it.
  VEXA_CarController* car = CarController();
  return car != nullptr ? car->Damage().get() : nullptr;
}

std::string VEXA_DeformationSolver::VehicleName() {
  VEXA_CarController* car = CarController();
  return car != nullptr ? car->gameObject().name() : gameObject().name();
}

// With the budget switched off the solver runs at Full. Tiers are compared by order: those below
// Legacy mean that this solver owns the vehicle's mesh shapes, and from Legacy upwards it leaves
// them alone.
VEXA_DeformationTier VEXA_DeformationSolver::CurrentTier() const {
  return VEXA_DeformationBudget::IsEnabled() ? VEXA_DeformationBudget::GetTier(this) : VEXA_DeformationTier::Full;
}

bool VEXA_DeformationSolver::OwnsMeshes() const {
  CompleteInFlight();
  return IslandsBuilt() && CurrentTier() < VEXA_DeformationTier::Legacy;
}

std::int32_t VEXA_DeformationSolver::AwakeIslandCount() const {
  CompleteInFlight();
  return CountAwakeIslands();
}

// Does not complete the step in flight. Its internal callers, FixedUpdate and EndSolveStep, reach
// it when this solver has no open step, and AwakeIslandCount completes the pass first. Frozen
// islands are left out because SolveAwakeIslands skips them too.
std::int32_t VEXA_DeformationSolver::CountAwakeIslands() const {
  std::int32_t count = 0;
  for (const std::unique_ptr<Island>& island : state_->islands)
    if (island != nullptr && island->IsAwake() && !island->IsFrozen()) ++count;
  return count;
}

std::int32_t VEXA_DeformationSolver::AwakeParticleCount() const {
  CompleteInFlight();
  std::int32_t count = 0;
  for (const std::unique_ptr<Island>& island : state_->islands)
    if (island != nullptr && island->IsAwake() && !island->IsFrozen()) count += island->ParticleCount();
  return count;
}

std::int32_t VEXA_DeformationSolver::FrozenIslandCount() const {
  CompleteInFlight();
  std::int32_t count = 0;
  for (const std::unique_ptr<Island>& island : state_->islands)
    if (island != nullptr && island->IsFrozen()) ++count;
  return count;
}

// The built flag alone is not enough. A vehicle with no eligible mesh publishes an empty list with
// built set, which stops FixedUpdate from starting a build on each step, yet there is nothing to
// solve or own.
bool VEXA_DeformationSolver::IslandsBuilt() const {
  CompleteInFlight();
  return state_->built && !state_->islands.empty();
}

std::int32_t VEXA_DeformationSolver::IslandCount() const {
  CompleteInFlight();
  return static_cast<std::int32_t>(state_->islands.size());
}

bool VEXA_DeformationSolver::IsRepairing() const {
  CompleteInFlight();
  return state_->repairMode;
}

std::int32_t VEXA_DeformationSolver::SolveStepCount() const {
  CompleteInFlight();
  return state_->solveStepCount;
}

bool VEXA_DeformationSolver::HasRepairSnapshot() const {
  CompleteInFlight();
  for (const std::unique_ptr<Island>& island : state_->islands)
    if (island != nullptr && island->HasRepairSnapshot()) return true;
  return false;
}

// True when each unfrozen island lies within the tolerance of its authored shape. Frozen islands
// are left out, so a detached, bent part does not keep the vehicle unsettled, and a solver without
// islands counts as settled.
bool VEXA_DeformationSolver::IsFullySettled() const {
  CompleteInFlight();
  if (state_->islands.empty()) return true;
  // The vehicle lookup caches, so it is not const.
  const VEXA_Damage* damage = const_cast<VEXA_DeformationSolver*>(this)->DamageComponent();
  const float tolerance = damage != nullptr ? damage->minimumVertDistanceForDamagedMesh : NoDamageSettleTolerance;
  for (const std::unique_ptr<Island>& island : state_->islands)
    if (island != nullptr && !island->IsFrozen() && !island->IsWithinAuthored(tolerance)) return false;
  return true;
}

// Islands waiting in buildResults are checked too, since a build that was started but not
// published already owns buffers.
bool VEXA_DeformationSolver::AllBuffersDisposed() const {
  CompleteInFlight();
  for (const std::unique_ptr<Island>& island : state_->islands)
    if (island != nullptr && island->IsCreated()) return false;
  for (const std::unique_ptr<Island>& island : state_->buildResults)
    if (island != nullptr && island->IsCreated()) return false;
  return true;
}

// Counts unpublished build results as well, so the estimate grows while a build is running and not
// just when it is published.
std::int64_t VEXA_DeformationSolver::EstimatedIslandBytes() const {
  CompleteInFlight();
  std::int64_t bytes = 0;
  for (const std::unique_ptr<Island>& island : state_->islands)
    if (island != nullptr) bytes += island->EstimatedBytes();
  for (const std::unique_ptr<Island>& island : state_->buildResults)
    if (island != nullptr) bytes += island->EstimatedBytes();
  return bytes;
}

// The solver keeps ownership. The pointer dies when the islands are disposed, which happens on a
// rebuild, on release for the memory budget or on destruction, so do not keep it across steps.
VEXA_DeformationIsland* VEXA_DeformationSolver::GetIsland(std::int32_t index) const {
  CompleteInFlight();
  if (index < 0 || index >= static_cast<std::int32_t>(state_->islands.size())) return nullptr;
  return state_->islands[static_cast<std::size_t>(index)].get();
}

std::tuple<std::int32_t, std::int32_t, bool, float> VEXA_DeformationSolver::GetIslandStats(std::int32_t index) const {
  CompleteInFlight();
  const Island* island = GetIsland(index);
  if (island == nullptr) return {0, 0, false, 0.0f};
  return {island->ParticleCount(), island->ConstraintCount(), island->IsAwake(), island->MaxVelocity()};
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_DeformationSolver::Awake() { VEXA_Component::Awake(); }
void VEXA_DeformationSolver::Start() { VEXA_Component::Start(); }

// Picks how OnEnable treats islands kept from before the disable. The order of the tests matters:
// the array sizes are proven first, so the per-island part can index by mesh number. Rebound is
// returned only when every island still fits its mesh and both vertex arrays.
VEXA_DeformationSolver::EnableRoute VEXA_DeformationSolver::DecideEnableRoute(VEXA_Damage* damage) {
  State& s = *state_;
  if (!s.built || s.islands.empty()) return EnableRoute::FirstBuild;
  if (damage == nullptr) return EnableRoute::RigUnavailable;
  const std::size_t meshCount = damage->meshFilters.size();
  // An island stores a single index that is used for the mesh filters and for both data arrays, so
  // the three must have the same length.
  if (meshCount == 0 || !damage->originalMeshData || !damage->damagedMeshData ||
      damage->originalMeshData.size() != meshCount || damage->damagedMeshData.size() != meshCount)
    return EnableRoute::RebuiltRigReshaped;
  // Welding distance and particle limit are fed into the build itself, so a change needs new
  // islands. The stiffness and damping settings are read afresh for each solve and do not count
  // here. Exact comparison is right, since the stored values are plain copies.
  if (!s.hasBuiltParams || weldEpsilon != s.builtWeldEpsilon || maxParticlesPerMesh != s.builtMaxParticlesPerMesh)
    return EnableRoute::RebuiltBuildParamsChanged;
  // Islands are frozen when their part comes off. Rebuilding replaces them with fresh ones instead
  // of carrying the frozen state into the new enable.
  for (const std::unique_ptr<Island>& island : s.islands)
    if (island != nullptr && island->IsFrozen()) return EnableRoute::RebuiltFrozenIslands;
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr || !island->IsCreated()) return EnableRoute::RebuiltBindingInvalid;
    const std::int32_t index = island->MeshDataIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= meshCount) return EnableRoute::RebuiltBindingInvalid;
    platform::MeshFilter* filter = damage->meshFilters[static_cast<std::size_t>(index)].get();
    const platform::Mesh* mesh = filter != nullptr ? filter->sharedMesh() : nullptr;
    // Comparing the filter itself catches a reordered filter list, where the index is still in
    // range but now names a different mesh.
    if (mesh == nullptr || island->BoundMeshFilter() != filter) return EnableRoute::RebuiltBindingInvalid;
    const auto verts = static_cast<std::size_t>(island->VertexCount());
    // The mesh and both arrays must all match the island's vertex count. One that differs would
    // leave the island reading or writing vertices that do not correspond.
    if (static_cast<std::size_t>(mesh->vertexCount()) != verts ||
        damage->originalMeshData[static_cast<std::size_t>(index)].meshVerts.size() != verts ||
        damage->damagedMeshData[static_cast<std::size_t>(index)].meshVerts.size() != verts)
      return EnableRoute::RebuiltBindingInvalid;
  }
  return EnableRoute::Rebound;
}

void VEXA_DeformationSolver::OnEnable() {
  CompleteInFlight();
  VEXA_Component::OnEnable();
  State& s = *state_;
  s.repairMode = false;
  VEXA_Damage* damage = DamageComponent();
  EnableRoute route = DecideEnableRoute(damage);
  if (route == EnableRoute::Rebound) {
    // This radius is normally resolved when a build is published, a step the rebind route skips.
    ResolveImpactRadius(damage);
    if (RebindToLoadedState()) {
      if (Verbose())
        platform::Debug::Log("VEXA_DeformationSolver on '" + VehicleName() + "' rebound " +
                                 std::to_string(s.islands.size()) + " island(s) in place on enable, impact radius " +
                                 ThreeDecimals(s.resolvedImpactRadius) + " m.",
                             this);
    } else {
      // No island accepted the current arrays, so the kept ones are thrown away after all.
      // DisposeIslands clears the built flag, and a later FixedUpdate starts a new build.
      route = EnableRoute::RebuiltBindingInvalid;
      DisposeIslands();
    }
  } else {
    DisposeIslands();
  }
  s.lastEnableRoute = route;
  // The flag pairs with the one in OnDisable, so repeated enables do not add a second handler for
  // the same event.
  if (!s.subscribed) {
    VEXA_Events::OnVEXAPartDetached.Subscribe(this, &VEXA_DeformationSolver::OnPartDetached);
    s.subscribed = true;
  }
  VEXA_DeformationBudget::Register(this);
  // Starting from Full makes the first step at Legacy or above count as a loss of ownership, so
  // FixedUpdate bakes the islands and puts them to sleep.
  s.previousTier = VEXA_DeformationTier::Full;
}

// The step in flight lands first, then the current shape of awake islands is written out and they
// are put to sleep. The vehicle keeps its look while disabled, and the next enable can rebind from
// the damage arrays.
void VEXA_DeformationSolver::OnDisable() {
  CompleteInFlight();
  VEXA_DeformationBudget::Deregister(this);
  VEXA_Component::OnDisable();
  State& s = *state_;
  if (s.subscribed) {
    VEXA_Events::OnVEXAPartDetached.Unsubscribe(this, &VEXA_DeformationSolver::OnPartDetached);
    s.subscribed = false;
  }
  // A build in progress is dropped; published islands stay built so that an
  // unchanged vehicle rebinds them on the next enable.
  if (BuildInProgress()) {
    AbortIncrementalBuild();
    s.built = false;
  }
  BakeAndSleepAll();
}

// The jobs must be finished before DisposeIslands frees the buffers they work on. CompleteInFlight
// does nothing while a pass is already completing, and AbandonInFlight covers that case by waiting
// for this solver's own handles. The scratch lists are cleared last because they point into the
// disposed islands.
void VEXA_DeformationSolver::OnDestroy() {
  CompleteInFlight();
  AbandonInFlight();  // when the pass is being completed around this call
  VEXA_DeformationBudget::Deregister(this);
  DisposeIslands();
  state_->pendingHandles.clear();
  state_->pendingIslands.clear();
  state_->pendingIslandIndices.clear();
  VEXA_Component::OnDestroy();
}

// Returns the solver to the unbuilt state, dropping any build in progress as well. Clearing the
// built flag is what lets FixedUpdate begin again, so a caller that wants to keep the deformed
// look must bake first, as ReleaseIslandsForMemoryBudget does.
void VEXA_DeformationSolver::DisposeIslands() {
  State& s = *state_;
  CompleteInFlight();
  AbortIncrementalBuild();
  for (std::unique_ptr<Island>& island : s.islands)
    if (island != nullptr) island->Dispose();
  s.islands.clear();
  s.built = false;
}

// ---------------------------------------------------------------------------
// The physics step

void VEXA_DeformationSolver::FixedUpdate() {
  State& s = *state_;
  // A second step before the pass was completed (a caller stepping directly).
  CompleteInFlight();
  // A script can write this field without OnValidate running, so the lower limit is applied here
  // again.
  if (normalRecalcInterval <= 0) normalRecalcInterval = 1;
  if (CarController() == nullptr) return;
  CheckStalePreset();
  VEXA_Damage* damage = DamageComponent();
  if (damage == nullptr) {
    if (!s.warnedNoDamage)
      platform::Debug::LogWarning(
          "VEXA_DeformationSolver on '" + VehicleName() + "' needs an VEXA_Damage component — idling.", this);
    // The warning appears once for each stretch without a damage component. The flag is reset as
    // soon as one is found.
    s.warnedNoDamage = true;
    return;
  }
  s.warnedNoDamage = false;

  // A Dormant vehicle puts off its build until the budget moves it to another tier. A build that
  // could not start leaves built false and is tried again on the next step.
  if (!s.built && CurrentTier() != VEXA_DeformationTier::Dormant) TryBuildIslands(damage);

  // The islands stay built and are still solved here. The flag and the single warning only report
  // that impacts are not being passed on.
  if (s.built && !damage->meshDeformation) {
    s.inactiveMeshDeformationDisabled = true;
    if (!s.warnedMeshDeformationDisabled)
      platform::Debug::LogWarning("VEXA_DeformationSolver on '" + VehicleName() +
                                      "' built its islands, but VEXA_Damage.meshDeformation is disabled — impacts "
                                      "never reach the solver. Enable 'Mesh Deformation' on VEXA_Damage, or remove "
                                      "this component.",
                                  this);
    s.warnedMeshDeformationDisabled = true;
  } else {
    s.inactiveMeshDeformationDisabled = false;
    s.warnedMeshDeformationDisabled = false;
  }

  // Ticked before the tier is read below, so a tier changed by this tick already counts for the
  // current step.
  VEXA_DeformationBudget::TickIfNeeded();

  const VEXA_DeformationTier tier = CurrentTier();
  const bool wasOwning = s.previousTier < VEXA_DeformationTier::Legacy;
  const bool owning = tier < VEXA_DeformationTier::Legacy;
  // Only crossing the Legacy boundary matters. On losing ownership the current shape is written
  // out and the islands sleep. On regaining it they take over whatever the damage arrays hold by
  // then. A move between two owning tiers needs neither.
  if (tier != s.previousTier && wasOwning != owning) {
    if (!owning)
      BakeAndSleepAll();
    else if (s.built)
      RebindToLoadedState();
  }
  s.previousTier = tier;

  if (owning) SolveAwakeIslands(damage, tier);
  // With islands in flight the step's completion does this.
  if (!s.stepOpen && s.repairMode && CountAwakeIslands() == 0) s.repairMode = false;
}

VEXA_DeformationIsland::SolveParams VEXA_DeformationSolver::MakeSolveParams(const VEXA_Damage* damage) const {
  // The parameters are one snapshot per step: the jobs are scheduled with it and
  // CompleteScheduledIslands finishes with the same copy, even if a setting is edited in between.
  // Repair mode changes three entries: the anchor compliance is scaled, and both plasticity and
  // the awake timeout are suspended.
  const bool repairing = state_->repairMode;
  Island::SolveParams p;
  p.deltaTime = platform::Time::fixedDeltaTime();
  p.substeps = substeps;
  p.iterations = solverIterations;
  p.velocityDamping = velocityDamping;
  p.anchorCompliance = anchorCompliance;
  p.anchorComplianceScale = repairing ? RepairAnchorComplianceScale : 1.0f;
  p.stretchCompliance = stretchCompliance;
  p.bendCompliance = bendCompliance;
  p.plasticYield = plasticYield;
  p.plasticRate = plasticRate;
  p.maximumDamage = damage != nullptr ? damage->maximumDamage : 0.0f;
  p.sleepVelocity = SleepVelocity;
  p.settleTime = settleTime;
  p.maxAwakeTime = maxAwakeTime;
  p.suspendPlasticity = repairing;
  p.suspendAwakeTimeout = repairing;
  return p;
}

// The scratch lists grow but do not shrink. Growing one overwrites its old entries, so this must
// run while no handle is pending.
void VEXA_DeformationSolver::EnsureScratch(std::size_t count) {
  State& s = *state_;
  if (s.pendingHandles.size() < count) s.pendingHandles.assign(count, {});
  if (s.pendingIslands.size() < count) s.pendingIslands.assign(count, nullptr);
  if (s.pendingIslandIndices.size() < count) s.pendingIslandIndices.assign(count, -1);
}

// Staggers the cost of normals across steps. With an interval of 3 and a step count of 4, islands
// 2, 5 and 8 are due, because 2 + 4 is divisible by 3, and the next step serves islands 1, 4 and
// 7. Softened skips normals while an island is awake; CompleteScheduledIslands still asks for them
// when the island falls asleep.
bool VEXA_DeformationSolver::NormalsDueWhileAwake(std::int32_t islandIndex, VEXA_DeformationTier tier) const {
  if (tier == VEXA_DeformationTier::Softened) return false;
  if (normalRecalcInterval < 2) return true;
  return (islandIndex + state_->solveStepCount) % normalRecalcInterval == 0;
}

bool VEXA_DeformationSolver::IsNormalRecalcDue(std::int32_t islandIndex) const {
  CompleteInFlight();
  return NormalsDueWhileAwake(islandIndex, CurrentTier());
}

// Schedules one job per awake island and normally returns without waiting, leaving the results to
// the pass. The time spent here is gathered in ownSeconds so that the budget sample covers
// scheduling as well as mesh writes.
void VEXA_DeformationSolver::SolveAwakeIslands(VEXA_Damage* damage, VEXA_DeformationTier tier) {
  State& s = *state_;
  const float dt = platform::Time::fixedDeltaTime();
  // A fixed step of zero gives nothing to integrate, so no step is opened and no sample is sent.
  if (s.islands.empty() || dt <= 0.0f) return;
  EnsureScratch(s.islands.size());
  const std::int64_t start = platform::Clock::Timestamp();
  double nestedSeconds = 0.0;  // completions inside the loop, counted where they belong
  s.pendingParams = MakeSolveParams(damage);
  s.pendingTier = tier;
  s.pendingParticles = 0;
  s.scheduledCount = 0;
  s.ownSeconds = 0.0;
  s.waitSeconds = 0.0;
  for (std::size_t i = 0; i < s.islands.size(); ++i) {
    Island* island = s.islands[i].get();
    if (island == nullptr || !island->IsAwake() || island->IsFrozen()) continue;
    // The pass's job slots taken: the earlier solvers' islands finish first,
    // then, if need be, this solver's so far.
    for (int round = 0; round < 2 && platform::Jobs::pendingCount() >= kPassSlotLimit; ++round) {
      const std::int64_t completeStart = platform::Clock::Timestamp();
      if (round == 0)
        CompleteSceneSolves();
      else
        CompleteScheduledIslands();
      // Time spent completing is kept out of this solver's scheduling time.
      // CompleteScheduledIslands already books it in the solver it belongs to, and counting it
      // here would charge it twice or to the wrong vehicle.
      nestedSeconds += platform::Clock::SecondsBetween(completeStart, platform::Clock::Timestamp());
    }
    // If the solver's own islands were just completed, the count is back at 0 and the slots are
    // filled again from the start. pendingParticles is not reset there, so it still covers the
    // whole step.
    const std::size_t k = s.scheduledCount;
    // An island that declines to schedule leaves the slot free for the next one.
    if (!island->ScheduleStepAndWriteBack(s.pendingParams, s.pendingHandles[k])) continue;
    s.pendingIslands[k] = island;
    s.pendingIslandIndices[k] = static_cast<std::int32_t>(i);
    ++s.scheduledCount;
    s.pendingParticles += island->ParticleCount();
    // Stays set through an early completion inside this loop, so the step still joins the pass and
    // reports one sample, whatever scheduledCount has fallen back to.
    s.stepOpen = true;
  }
  if (!s.stepOpen) return;
  platform::Jobs::ScheduleBatchedJobs();

  ScenePass& pass = Pass();
  if (pass.solvers.capacity() == 0) pass.solvers.reserve(64);
  pass.solvers.push_back(this);
  // From here on CompleteInFlight on this solver finishes the pass. Before this point its
  // scheduled islands are not reachable through the pass.
  s.inPass = true;
  s.ownSeconds += platform::Clock::SecondsBetween(start, platform::Clock::Timestamp()) - nestedSeconds;
  platform::Runtime* runtime = platform::Runtime::CurrentOrNull();
  if (runtime == nullptr) {
    // No loop to complete the pass: complete it now.
    CompleteSceneSolves();
  } else if (pass.hooked != runtime) {
    // The lookup prevents a second service on a runtime that already has one, for instance when
    // the hook pointed to another runtime in between.
    if (runtime->GetService<ScenePassService>() == nullptr) runtime->AddService<ScenePassService>(runtime);
    pass.hooked = runtime;
  }
}

// Waits for this solver's jobs in the order they were scheduled and writes the finished shapes to
// the meshes. It can run twice in one step, once from inside SolveAwakeIslands when job slots run
// short and once from the pass, so it adds to the time totals instead of setting them.
void VEXA_DeformationSolver::CompleteScheduledIslands() {
  State& s = *state_;
  VEXA_Damage* damage = DamageComponent();
  const platform::Ref<const platform::Object> context(this);
  // Waiting for the jobs and the solver's own main-thread work are kept
  // apart: the wait is shared over the pass, the rest is this vehicle's.
  const std::int64_t start = platform::Clock::Timestamp();
  double waited = 0.0;
  // An entry is cleared before its mesh is written: what the write calls may
  // abandon this solver's step (its destruction sets scheduledCount to 0).
  for (std::size_t k = 0; k < s.scheduledCount; ++k) {
    const std::int64_t waitStart = platform::Clock::Timestamp();
    s.pendingHandles[k].Complete();
    waited += platform::Clock::SecondsBetween(waitStart, platform::Clock::Timestamp());
    Island& island = *s.pendingIslands[k];
    const std::int32_t islandIndex = s.pendingIslandIndices[k];
    s.pendingHandles[k] = {};
    s.pendingIslands[k] = nullptr;
    s.pendingIslandIndices[k] = -1;
    // A failed mesh write is logged and the other islands still finish.
    try {
      island.FinishStep(s.pendingParams);
      // An island that has just fallen asleep gets normals regardless of the stagger, because no
      // later step would refresh them and the shading would keep its last skipped state.
      const bool normals = !island.IsAwake() || NormalsDueWhileAwake(islandIndex, s.pendingTier);
      ApplyIslandToMesh(damage, island, true, normals);
    } catch (const std::exception& e) {
      platform::Runtime::ReportException(e, context);
    } catch (...) {
      platform::Runtime::ReportUnknownException(context);
    }
  }
  s.scheduledCount = 0;
  s.waitSeconds += waited;
  s.ownSeconds += platform::Clock::SecondsBetween(start, platform::Clock::Timestamp()) - waited;
}

void VEXA_DeformationSolver::EndSolveStep(double seconds) {
  State& s = *state_;
  if (!s.stepOpen) return;
  s.stepOpen = false;
  // Counted after the step's islands are written, so they all see the same number in
  // NormalsDueWhileAwake.
  ++s.solveStepCount;
  VEXA_DeformationBudget::SubmitSolveSample(static_cast<float>(seconds * 1000.0), s.pendingParticles, s.pendingTier);
  if (s.repairMode && CountAwakeIslands() == 0) s.repairMode = false;
}

// Works in two rounds because a vehicle's share of the waiting is known only once every solver has
// finished. With 4 ms waited in total and solvers of 300 and 100 particles, the first is charged 3
// ms and the second 1 ms, each on top of its own main-thread time. Charging the raw wait instead
// would put most of it on whichever solver happened to be completed first.
void VEXA_DeformationSolver::CompleteSceneSolves() {
  ScenePass& pass = Pass();
  // A solver's mesh writes that reach back here wait for the pass around them.
  if (pass.completing || pass.solvers.empty()) return;
  pass.completing = true;
  std::int64_t particles = 0;
  double waited = 0.0;
  for (std::size_t k = 0; k < pass.solvers.size(); ++k) {
    if (pass.solvers[k] == nullptr) continue;
    pass.solvers[k]->CompleteScheduledIslands();
    // The solver may have been destroyed by what its mesh writes called.
    if (pass.solvers[k] == nullptr) continue;
    particles += pass.solvers[k]->state_->pendingParticles;
    waited += pass.solvers[k]->state_->waitSeconds;
  }
  // Each vehicle's sample: its own scheduling and mesh writes, and the
  // pass's wait for the jobs shared by awake particles.
  for (std::size_t k = 0; k < pass.solvers.size(); ++k) {
    VEXA_DeformationSolver* solver = pass.solvers[k];
    if (solver == nullptr) continue;
    State& s = *solver->state_;
    s.inPass = false;
    // The zero test avoids a division by zero when no particles were counted, for example when the
    // solvers in the list have all left.
    const double share =
        particles > 0 ? static_cast<double>(s.pendingParticles) / static_cast<double>(particles) : 0.0;
    solver->EndSolveStep(s.ownSeconds + waited * share);
  }
  pass.solvers.clear();
  pass.completing = false;
}

// Finishes the pass of the whole scene, not just this vehicle's part. It costs one flag test when
// nothing is in flight, and it has no effect while a pass is already being completed. Call it
// before reading or changing islands, since their jobs may still be running.
void VEXA_DeformationSolver::CompleteInFlight() const {
  if (state_->inPass) CompleteSceneSolves();
}

// Waits for the jobs but drops their results: no mesh is written and no sample is sent. The wait
// cannot be left out, because the callers go on to free the buffers the jobs use.
void VEXA_DeformationSolver::AbandonInFlight() {
  State& s = *state_;
  // Both tests are needed: while SolveAwakeIslands is still scheduling, a solver can have jobs out
  // without having joined the pass.
  if (!s.inPass && s.scheduledCount == 0) return;
  for (std::size_t k = 0; k < s.scheduledCount; ++k) {
    s.pendingHandles[k].Complete();
    s.pendingHandles[k] = {};
    s.pendingIslands[k] = nullptr;
    s.pendingIslandIndices[k] = -1;
  }
  s.scheduledCount = 0;
  s.stepOpen = false;
  s.inPass = false;
  for (VEXA_DeformationSolver*& solver : Pass().solvers)
    if (solver == this) solver = nullptr;
}

void VEXA_DeformationSolver::ApplyIslandToMesh(VEXA_Damage* damage, Island& island, bool writeBackAlreadyPrepared,
                                               bool recalculateNormalsNow) {
  // Brings the damage component's array and the rendered mesh to the island's current shape. The
  // array is filled first and the mesh is written from it, so the two agree. After a job the
  // prepared copy is used; in the other cases the island computes its vertices on the spot.
  if (damage == nullptr || !damage->damagedMeshData) return;
  const std::int32_t index = island.MeshDataIndex();
  if (index < 0 || static_cast<std::size_t>(index) >= damage->damagedMeshData.size()) return;
  std::vector<Vector3>& target = damage->damagedMeshData[static_cast<std::size_t>(index)].meshVerts;
  if (writeBackAlreadyPrepared) {
    // The damage arrays can be replaced between scheduling and completion, so the size is checked
    // again before the copy.
    if (!island.IsCreated() || target.size() != static_cast<std::size_t>(island.VertexCount())) return;
    if (!island.CopyWriteBackTo(target)) return;
  } else if (!island.WriteBack(target)) {
    return;
  }
  platform::MeshFilter* filter = island.BoundMeshFilter();
  platform::Mesh* mesh = filter != nullptr ? filter->mesh() : nullptr;
  if (mesh == nullptr) return;
  mesh->WriteVertices(target);
  // Two switches must agree: the damage component's own setting and the caller's decision for this
  // step.
  if (damage->recalculateNormals && recalculateNormalsNow) damage->RecalculateMeshNormals(*mesh, index);
  if (damage->recalculateBounds) mesh->RecalculateBounds();
}

// ---------------------------------------------------------------------------
// Impacts

void VEXA_DeformationSolver::ResolveImpactRadius(const VEXA_Damage* damage) {
  if (damage == nullptr) return;
  // A negative setting inherits the damage component's radius. An exact 0 set from script, without
  // OnValidate, stays 0 and makes InjectImpact return early. The result is refreshed when a build
  // is published and on a rebind at enable, so changing impactRadius at other times does not show
  // at once.
  state_->resolvedImpactRadius = impactRadius >= 0.0f ? impactRadius : damage->deformationRadius;
}

void VEXA_DeformationSolver::InjectImpact(Vector3 worldPoint, Vector3 worldNormal, float impulse) {
  State& s = *state_;
  // Islands are about to be changed, which must not happen while their jobs are running.
  CompleteInFlight();
  // Written as a negated comparison so that NaN is rejected together with zero and negative
  // impulses. The speed and step time tests below do the same.
  if (!(impulse > 0.0f)) return;
  // Recorded before the remaining checks, so the read-out also shows impacts that reach no island.
  s.lastImpactEnergy = impulse;
  if (s.islands.empty() || s.resolvedImpactRadius <= 0.0f) return;
  // The impulse is scaled linearly into a speed: a scale of 0.5 and an impulse of 8 give 4.
  const float speed = std::max(impactEnergyScale, 0.0f) * impulse;
  if (!(speed > 0.0f)) return;
  // This is the length of one substep, not of the physics step: 0.02 s with 2 substeps gives 0.01
  // s. The lower bound of 1 avoids a division by zero when the field was set from script.
  const float stepTime = platform::Time::fixedDeltaTime() / static_cast<float>(std::max(substeps, 1));
  if (!(stepTime > 0.0f)) return;
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr) continue;
    platform::MeshFilter* filter = island->BoundMeshFilter();
    // Meshes on inactive objects take no impact. Whether an island is asleep or frozen is not
    // tested here.
    if (filter == nullptr || !filter->gameObject().activeInHierarchy()) continue;
    island->InjectImpact(worldPoint, worldNormal, s.resolvedImpactRadius, speed, stepTime);
  }
}

// ---------------------------------------------------------------------------
// Repair, rebind and sleep

void VEXA_DeformationSolver::BeginRepair() {
  State& s = *state_;
  CompleteInFlight();
  if (s.islands.empty()) return;
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr) continue;
    // Frozen islands are released first, because SolveAwakeIslands and the awake count pass over
    // them and they would take no part in the repair.
    island->Unfreeze();
    island->BeginRepair();
  }
  // Takes effect through MakeSolveParams on the next solve and lasts until no island is awake, or
  // until a restore, snap, rebind or bake ends it.
  s.repairMode = true;
}

bool VEXA_DeformationSolver::RestoreRepairSnapshot() {
  // Tries each island, even after one has succeeded, and returns true if at least one was
  // restored. No job has prepared a copy of these vertices, so the mesh write computes them now
  // and refreshes normals straight away.
  State& s = *state_;
  CompleteInFlight();
  s.repairMode = false;
  VEXA_Damage* damage = DamageComponent();
  bool any = false;
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr || !island->RestoreRepairSnapshot()) continue;
    any = true;
    if (damage != nullptr) ApplyIslandToMesh(damage, *island, false, true);
  }
  return any;
}

bool VEXA_DeformationSolver::SnapToAuthored() {
  State& s = *state_;
  CompleteInFlight();
  s.repairMode = false;
  VEXA_Damage* damage = DamageComponent();
  bool any = false;
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr) continue;
    island->Unfreeze();
    const std::int32_t index = island->MeshDataIndex();
    bool changed;
    if (damage != nullptr && damage->originalMeshData && index >= 0 &&
        static_cast<std::size_t>(index) < damage->originalMeshData.size()) {
      const std::span<const Vector3> authored = VertsOf(damage->originalMeshData, static_cast<std::size_t>(index));
      // Passing the authored vertices as both the original and the current shape leaves no
      // difference between them, so the island ends up undeformed. Without usable damage data the
      // branch below lets the island do this from its own data.
      changed = island->RebindToLoadedState(authored, authored);
    } else {
      changed = island->SnapToAuthored();
    }
    if (!changed) continue;
    any = true;
    if (damage != nullptr) ApplyIslandToMesh(damage, *island, false, true);
  }
  return any;
}

// Makes the islands adopt the shape now held in the damage arrays, for example after a loaded
// state or a regained tier. Islands whose index no longer fits are passed over, so true means that
// at least one was rebound, not that all were. OnEnable relies on false to fall back to a rebuild.
bool VEXA_DeformationSolver::RebindToLoadedState() {
  State& s = *state_;
  CompleteInFlight();
  s.repairMode = false;
  VEXA_Damage* damage = DamageComponent();
  if (!s.built || s.islands.empty() || damage == nullptr || !damage->originalMeshData || !damage->damagedMeshData)
    return false;
  bool any = false;
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr) continue;
    const std::int32_t index = island->MeshDataIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= damage->originalMeshData.size() ||
        static_cast<std::size_t>(index) >= damage->damagedMeshData.size())
      continue;
    if (!island->RebindToLoadedState(VertsOf(damage->originalMeshData, static_cast<std::size_t>(index)),
                                     VertsOf(damage->damagedMeshData, static_cast<std::size_t>(index))))
      continue;
    any = true;
    ApplyIslandToMesh(damage, *island, false, true);
  }
  return any;
}

// Shapes are written before the islands are put to sleep, and only for awake ones, since a
// sleeping island's last shape was written when its step finished. The second loop covers every
// island and drops its repair snapshot too.
void VEXA_DeformationSolver::BakeAndSleepAll() {
  State& s = *state_;
  CompleteInFlight();
  s.repairMode = false;
  VEXA_Damage* damage = DamageComponent();
  for (const std::unique_ptr<Island>& island : s.islands)
    if (island != nullptr && island->IsAwake() && damage != nullptr) ApplyIslandToMesh(damage, *island, false, true);
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr) continue;
    island->ForceSleep();
    island->InvalidateRepairSnapshot();
  }
}

// Baking first leaves the deformed shape in the arrays and meshes after the solver buffers are
// gone. The built flag is then false, so FixedUpdate builds again unless the tier is Dormant.
void VEXA_DeformationSolver::ReleaseIslandsForMemoryBudget() {
  CompleteInFlight();
  if (!state_->built || state_->islands.empty()) return;
  BakeAndSleepAll();
  DisposeIslands();
}

// The event is raised for any vehicle, so parts of other cars are filtered out first. Islands
// whose mesh sits under the detached part get a final mesh write and are then frozen, which takes
// them out of later solves.
void VEXA_DeformationSolver::OnPartDetached(VEXA_CarController* vehicle, VEXA_DetachablePart* part) {
  State& s = *state_;
  CompleteInFlight();
  if (vehicle == nullptr || part == nullptr || vehicle != CarController() || s.islands.empty()) return;
  std::vector<platform::MeshFilter*> below;
  part->gameObject().GetComponentsInChildren(below, true);
  VEXA_Damage* damage = DamageComponent();
  const bool owns = OwnsMeshes();
  for (const std::unique_ptr<Island>& island : s.islands) {
    if (island == nullptr || island->IsFrozen()) continue;
    if (std::find(below.begin(), below.end(), island->BoundMeshFilter()) == below.end()) continue;
    // Written only while the solver owns the meshes. At Legacy or above the arrays may hold a
    // newer shape than the sleeping island.
    if (damage != nullptr && owns) ApplyIslandToMesh(damage, *island, false, true);
    island->Freeze();
  }
}

// ---------------------------------------------------------------------------
// Island building

void VEXA_DeformationSolver::TryBuildIslands(VEXA_Damage* damage) {
  // Advances the build by one portion per physics step. A build that starts here also makes its
  // first advance in the same call, and an empty queue is published right away, which marks the
  // vehicle as built with no islands.
  State& s = *state_;
  if (!BuildInProgress() && !BeginIncrementalBuild(damage)) return;
  if (s.buildCursor >= static_cast<std::int32_t>(s.buildQueue->size())) {
    PublishIncrementalBuild(damage, Verbose());
  } else if (s.activeBuildAsync) {
    AdvanceAsyncBlueprintBuild(damage);
  } else {
    AdvanceSynchronousBuild(damage);
  }
}

bool VEXA_DeformationSolver::IsWheelMesh(const platform::MeshFilter& filter) {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return false;
  // A mesh counts as a wheel if it lies under any wheel's model, so tyres and rims get no island.
  for (const platform::Ref<VEXA_WheelCollider>& wheel : car->AllWheelColliders())
    if (wheel && wheel->wheelModel && filter.transform().IsChildOf(*wheel->wheelModel)) return true;
  return false;
}

bool VEXA_DeformationSolver::BeginIncrementalBuild(VEXA_Damage* damage) {
  State& s = *state_;
  if (damage == nullptr || damage->meshFilters.empty() || !damage->originalMeshData || !damage->damagedMeshData ||
      damage->originalMeshData.size() != damage->damagedMeshData.size())
    return false;
  std::vector<std::int32_t> queue;
  for (std::size_t i = 0; i < damage->meshFilters.size(); ++i) {
    const platform::MeshFilter* filter = damage->meshFilters[i].get();
    const platform::Mesh* mesh = filter != nullptr ? filter->sharedMesh() : nullptr;
    // Meshes that cannot be simulated are left out and the build goes on. A vertex count that
    // disagrees with the damage arrays is different: it refuses the whole build, which FixedUpdate
    // then tries again on the next step.
    if (mesh == nullptr || !mesh->isReadable() || mesh->vertexCount() == 0 || IsWheelMesh(*filter)) continue;
    const auto count = static_cast<std::size_t>(mesh->vertexCount());
    if (i >= damage->originalMeshData.size() || damage->originalMeshData[i].meshVerts.size() != count ||
        damage->damagedMeshData[i].meshVerts.size() != count)
      return false;
    queue.push_back(static_cast<std::int32_t>(i));
  }
  // Old islands are given up only after every mesh has passed its checks. The queue is held in a
  // local until then because DisposeIslands also resets the build state and would clear it.
  DisposeIslands();
  s.buildQueue = std::move(queue);
  // Copied so that the whole build uses one set of values, even if the fields are edited while it
  // is spread over several steps.
  s.activeBuildParams.weldEpsilon = weldEpsilon;
  s.activeBuildParams.maxParticlesPerMesh = maxParticlesPerMesh;
  s.buildResults.clear();
  s.buildCursor = 0;
  // Remembers which arrays and damage flags the build started from. PublishIncrementalBuild
  // compares them to find out whether the vehicle was hit, repaired or reloaded in the meantime.
  s.seed = {damage->originalMeshData.shared(), damage->damagedMeshData.shared(), damage->damageStamp,
            damage->repaired,  damage->deformed, damage->repairPending};
  if (asyncIslandBuild && platform::Application::processorCount() > 1) BeginAsyncBlueprintBuild(damage);
  return true;
}

void VEXA_DeformationSolver::BeginAsyncBlueprintBuild(VEXA_Damage* damage) {
  State& s = *state_;
  // A new number for each dispatch lets AdvanceAsyncBlueprintBuild recognise results of an earlier
  // one.
  ++s.asyncBuildGeneration;
  s.asyncBuildCancellation.emplace();
  s.asyncBlueprintWork.emplace();
  s.activeBuildAsync = true;
  try {
    s.asyncBlueprintWork->reserve(s.buildQueue->size());
    for (const std::int32_t index : *s.buildQueue) {
      const auto i = static_cast<std::size_t>(index);
      platform::MeshFilter* filter = damage->meshFilters[i].get();
      AsyncBlueprintWork work;
      work.meshDataIndex = index;
      work.meshFilter = filter;
      work.sourceMesh = filter != nullptr ? filter->sharedMesh() : nullptr;
      work.generation = s.asyncBuildGeneration;
      // Mesh data is gathered here on the main thread, and the task receives it as its own input,
      // so the worker does not need to touch the mesh or the damage component.
      Island::MeshBuildInput input = Island::Prefetch(filter, VertsOf(damage->originalMeshData, i),
                                                      VertsOf(damage->damagedMeshData, i), s.activeBuildParams);
      if (input.valid) {
        work.task = DispatchBlueprintBuild(std::move(input), s.asyncBuildGeneration, s.asyncBuildCancellation->Token());
      } else {
        // An already finished task whose result holds no blueprint.
        AsyncBlueprintResult empty;
        empty.generation = s.asyncBuildGeneration;
        // The placeholder keeps the work list in step with the queue. Both are read with the same
        // cursor, so a missing entry would pair later results with the wrong meshes.
        work.task = platform::RunTask([empty](platform::CancellationToken) { return empty; });
      }
      s.asyncBlueprintWork->push_back(std::move(work));
    }
  } catch (const std::exception& e) {
    FallBackToSynchronousBuild("dispatch or main-thread mesh prefetch failed", platform::Demangled(typeid(e).name()),
                               e.what(), true);
  }
}

platform::Task<VEXA_DeformationSolver::AsyncBlueprintResult> VEXA_DeformationSolver::DispatchBlueprintBuild(
    Island::MeshBuildInput input, std::int32_t generation, platform::CancellationToken token) {
  // The input is shared so that the callable can be copied without copying the mesh data, and it
  // lives until the last copy is gone, however long the solver itself lasts.
  auto shared = std::make_shared<const Island::MeshBuildInput>(std::move(input));
  // The gate admits the task when a place is free (waiting holds no thread)
  // and takes the place back whatever the work did.
  return AsyncWorkerGate().Run(
      [shared, generation](platform::CancellationToken cancel) {
        AsyncBlueprintResult result;
        result.generation = generation;
        // A task may have waited at the gate for some time, so cancellation is checked before the
        // expensive work begins.
        if (cancel.IsCancellationRequested()) {
          result.canceled = true;
          return result;
        }
        try {
          if (blueprintHook != nullptr) blueprintHook(*shared);
          std::unique_ptr<Island::IslandBlueprint> blueprint = Island::BuildBlueprint(shared.get());
          result.blueprint = std::move(blueprint);
          // Cancellation that arrives during the work still marks the result, so a finished
          // blueprint of a dropped build is not used.
          result.canceled = cancel.IsCancellationRequested();
        } catch (const std::exception& e) {
          // Failures travel inside the result, with type and text already extracted, so that the
          // main thread can name them in its warning.
          result.exception = std::current_exception();
          result.exceptionType = platform::Demangled(typeid(e).name());
          result.exceptionMessage = e.what();
        } catch (...) {
          result.exception = std::current_exception();
          result.exceptionType = "unknown exception";
        }
        return result;
      },
      token);
}

std::int32_t VEXA_DeformationSolver::BuildAllowance() const {
  // The smaller of the per-step setting and what is left: with a setting of 3 and 5 meshes queued,
  // the steps take 3 and then 2. A setting of 0 takes the whole remainder.
  const State& s = *state_;
  const std::int32_t left = static_cast<std::int32_t>(s.buildQueue->size()) - s.buildCursor;
  return islandsPerBuildStep > 0 && islandsPerBuildStep < left ? islandsPerBuildStep : left;
}

// A build spans several steps, during which the damage component can be given a different set of
// meshes, so the sizes are compared again for each entry.
bool VEXA_DeformationSolver::ValidateBuildQueueEntry(const VEXA_Damage* damage, std::int32_t index) {
  if (damage == nullptr || index < 0) return false;
  const std::size_t count = damage->meshFilters.size();
  return static_cast<std::size_t>(index) < count && damage->originalMeshData.size() == count &&
         damage->damagedMeshData.size() == count;
}

void VEXA_DeformationSolver::AdvanceAsyncBlueprintBuild(VEXA_Damage* damage) {
  State& s = *state_;
  // Counts finished tasks from the cursor onward and stops at the first unfinished one. Islands
  // are therefore finalized in queue order, and a slow mesh holds back finished ones behind it
  // until a later step.
  const std::int32_t allowance = BuildAllowance();
  std::int32_t ready = 0;
  for (std::int32_t k = s.buildCursor; ready < allowance; ++k) {
    if (!s.asyncBlueprintWork || static_cast<std::size_t>(k) >= s.asyncBlueprintWork->size() ||
        !(*s.asyncBlueprintWork)[static_cast<std::size_t>(k)].task.has_value()) {
      FallBackToSynchronousBuild("an async work item was missing", {}, {}, false);
      return;
    }
    if (!(*s.asyncBlueprintWork)[static_cast<std::size_t>(k)].task->IsCompleted()) break;
    ++ready;
  }
  if (ready == 0) return;
  // Slots are claimed for finished blueprints alone, so a vehicle still waiting for its workers
  // uses up none of the budget. Fewer may be granted than asked for; the rest stay ready for the
  // next step.
  const std::int32_t granted = VEXA_DeformationBudget::TryClaimBuildSlots(ready);
  const bool verbose = granted > 0 && Verbose();
  for (std::int32_t g = 0; g < granted; ++g) {
    const auto cursor = static_cast<std::size_t>(s.buildCursor);
    const std::int32_t index = (*s.buildQueue)[cursor];
    AsyncBlueprintWork& work = (*s.asyncBlueprintWork)[cursor];
    // The mesh must still be the one the blueprint was made from: same index, generation, filter
    // and shared mesh. On a mismatch the whole build is dropped, not just this entry, and the next
    // physics step starts over with the current rig.
    if (!ValidateBuildQueueEntry(damage, index) || work.meshDataIndex != index ||
        work.generation != s.asyncBuildGeneration || !work.meshFilter || !work.sourceMesh ||
        damage->meshFilters[static_cast<std::size_t>(index)] != work.meshFilter ||
        work.meshFilter->sharedMesh() != work.sourceMesh.get()) {
      AbortIncrementalBuild();
      return;
    }
    const platform::Task<AsyncBlueprintResult>& task = *work.task;
    if (task.IsFaulted()) {
      FallBackToSynchronousBuild("a blueprint task faulted", "exception", task.fault(), true);
      return;
    }
    const std::optional<AsyncBlueprintResult>& result = task.result();
    if (!result.has_value() || result->generation != s.asyncBuildGeneration || result->canceled) {
      FallBackToSynchronousBuild("a blueprint task was canceled or became stale", {}, {}, false);
      return;
    }
    if (result->exception) {
      FallBackToSynchronousBuild("background topology construction failed", result->exceptionType,
                                 result->exceptionMessage, true);
      return;
    }
    platform::MeshFilter* filter = work.meshFilter.get();
    std::unique_ptr<Island> island = Island::FinalizeBuild(filter, result->blueprint.get());
    // Moved on even when no island came out, otherwise the build would return to the same mesh
    // forever.
    ++s.buildCursor;
    RecordBuiltIsland(index, filter, std::move(island), verbose);
  }
  if (s.buildQueue && s.buildCursor >= static_cast<std::int32_t>(s.buildQueue->size()))
    PublishIncrementalBuild(damage, Verbose());
}

// Builds islands entirely on the main thread, so the per-step allowance and the budget's slots are
// what keep a single step from taking too long. It serves both as the normal route without async
// building and as the continuation after a fallback.
void VEXA_DeformationSolver::AdvanceSynchronousBuild(VEXA_Damage* damage) {
  State& s = *state_;
  const std::int32_t granted = VEXA_DeformationBudget::TryClaimBuildSlots(BuildAllowance());
  if (granted <= 0) return;
  const bool verbose = Verbose();
  for (std::int32_t g = 0; g < granted; ++g) {
    const std::int32_t index = (*s.buildQueue)[static_cast<std::size_t>(s.buildCursor)];
    if (!ValidateBuildQueueEntry(damage, index)) {
      AbortIncrementalBuild();
      return;
    }
    const auto i = static_cast<std::size_t>(index);
    platform::MeshFilter* filter = damage->meshFilters[i].get();
    std::unique_ptr<Island> island = Island::Build(filter, VertsOf(damage->originalMeshData, i),
                                                   VertsOf(damage->damagedMeshData, i), s.activeBuildParams);
    ++s.buildCursor;
    RecordBuiltIsland(index, filter, std::move(island), verbose);
  }
  if (s.buildCursor >= static_cast<std::int32_t>(s.buildQueue->size())) PublishIncrementalBuild(damage, verbose);
}

void VEXA_DeformationSolver::RecordBuiltIsland(std::int32_t index, platform::MeshFilter* meshFilter,
                                               std::unique_ptr<Island> island, bool verbose) {
  // A mesh may yield no island, so buildResults can be shorter than the queue. That is why each
  // island carries its own mesh index instead of relying on its position.
  if (island == nullptr) return;
  island->SetMeshDataIndex(index);
  // The mesh's index tells apart islands of meshes that share a name (a car's lamp lenses).
  if (verbose)
    platform::Debug::Log("VEXA_DeformationSolver built island " + std::to_string(index) + " '" +
                             (meshFilter != nullptr ? meshFilter->gameObject().name() : std::string()) +
                             "': " + std::to_string(island->VertexCount()) + " verts -> " +
                             std::to_string(island->ParticleCount()) + " particles, " +
                             std::to_string(island->ConstraintCount()) + " constraints in " +
                             std::to_string(island->BatchCount()) + " batches.",
                         this);
  state_->buildResults.push_back(std::move(island));
}

void VEXA_DeformationSolver::FallBackToSynchronousBuild(const std::string& reason, std::string exceptionType,
                                                        std::string exceptionMessage, bool hasException) {
  // Keeps the queue, its parameters and the seed but discards what was built so far and rewinds
  // the cursor. CancelAsyncWork clears activeBuildAsync, so the next TryBuildIslands starts the
  // same queue from its first mesh on the synchronous route. The warning is given once per solver,
  // while the fallback itself can happen again.
  State& s = *state_;
  CancelAsyncWork();
  for (std::unique_ptr<Island>& island : s.buildResults)
    if (island != nullptr) island->Dispose();
  s.buildResults.clear();
  s.buildCursor = 0;
  if (s.warnedAsyncBuildFallback) return;
  s.warnedAsyncBuildFallback = true;
  const std::string detail = hasException ? " (" + exceptionType + ": " + exceptionMessage + ")" : std::string();
  platform::Debug::LogWarning("VEXA_DeformationSolver on '" + gameObject().name() +
                                  "' could not continue its async island build because " + reason + detail +
                                  ". This spawn will use the synchronous incremental fallback.",
                              this);
}

void VEXA_DeformationSolver::PublishIncrementalBuild(VEXA_Damage* damage, bool verbose) {
  State& s = *state_;
  if (!s.buildQueue || s.buildCursor < static_cast<std::int32_t>(s.buildQueue->size())) return;
  if (damage == nullptr) {
    AbortIncrementalBuild();
    return;
  }
  // The build may have started several steps ago. If the arrays were replaced or the damage flags
  // moved since, the islands hold outdated vertices, and rebinding them to the current ones is
  // enough because their topology still fits. If a single island refuses, nothing is published and
  // the build is dropped.
  const bool unchanged = damage->originalMeshData.Same(s.seed.original) &&
                         damage->damagedMeshData.Same(s.seed.damaged) && damage->damageStamp == s.seed.damageStamp &&
                         damage->repaired == s.seed.repaired && damage->deformed == s.seed.deformed &&
                         damage->repairPending == s.seed.repairPending;
  if (!unchanged) {
    for (const std::unique_ptr<Island>& island : s.buildResults) {
      const std::int32_t index = island->MeshDataIndex();
      if (!ValidateBuildQueueEntry(damage, index) ||
          !island->RebindToLoadedState(VertsOf(damage->originalMeshData, static_cast<std::size_t>(index)),
                                       VertsOf(damage->damagedMeshData, static_cast<std::size_t>(index)))) {
        AbortIncrementalBuild();
        return;
      }
    }
  }
  // The source is released without cancelling: nothing of this generation runs any more.
  s.asyncBuildCancellation.reset();
  s.asyncBlueprintWork.reset();
  s.activeBuildAsync = false;

  // The results must be moved out before ResetBuildState, which clears the list they came from.
  s.islands = std::move(s.buildResults);
  s.built = true;
  ResetBuildState();
  // Sized here so that the first solves do not have to allocate.
  s.pendingHandles.assign(s.islands.size(), {});
  s.pendingIslands.assign(s.islands.size(), nullptr);
  s.pendingIslandIndices.assign(s.islands.size(), -1);
  ResolveImpactRadius(damage);
  // The values the build really used are stored, not the current fields. An edit made during the
  // build is then seen as a change on the next enable and leads to a rebuild.
  s.builtWeldEpsilon = s.activeBuildParams.weldEpsilon;
  s.builtMaxParticlesPerMesh = s.activeBuildParams.maxParticlesPerMesh;
  s.hasBuiltParams = true;
  if (verbose)
    platform::Debug::Log("VEXA_DeformationSolver on '" + VehicleName() + "' built " +
                             std::to_string(s.islands.size()) + " island(s), impact radius " +
                             ThreeDecimals(s.resolvedImpactRadius) + " m.",
                         this);
}

// Leaves activeBuildParams alone, because PublishIncrementalBuild still reads it after this call.
void VEXA_DeformationSolver::ResetBuildState() {
  State& s = *state_;
  s.buildQueue.reset();
  s.buildResults.clear();
  s.buildCursor = 0;
  s.seed = {};
}

// Drops the unpublished part of a build and leaves published islands untouched. The built flag is
// not changed here; it is still false while a build runs, so a later step can start a new one.
void VEXA_DeformationSolver::AbortIncrementalBuild() {
  State& s = *state_;
  CancelAsyncWork();
  for (std::unique_ptr<Island>& island : s.buildResults)
    if (island != nullptr) island->Dispose();
  ResetBuildState();
}

void VEXA_DeformationSolver::CancelAsyncWork() {
  State& s = *state_;
  // Raised even though the tasks are cancelled as well: a result that finished before noticing the
  // cancellation still carries the old number and fails the generation check.
  ++s.asyncBuildGeneration;
  if (s.asyncBuildCancellation.has_value()) s.asyncBuildCancellation->Cancel();
  s.asyncBuildCancellation.reset();
  s.asyncBlueprintWork.reset();
  s.activeBuildAsync = false;
}

}  // namespace QuorvaneGames
