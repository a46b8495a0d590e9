// The damage probe's deformation-solver section: a crash absorbed by the
// legacy path with the solver off, the island build, a lasting dent and
// sleep, a hidden mesh the solver must not write, a heavy impact with few
// folded triangles and closed seams, instant repair, stored damage rebound,
// a repair cut short by new damage, a settling repair, and re-enabling in
// place, across a legacy window, after a parameter change and with frozen
// islands. It hands its solver on to the budget's integration section.
//
// Only the pre-existing solver's disabling for the legacy impact,
// instantRepair, the hidden mesh and a solver the section made carry a
// marker for RestoreAll; the enable cycles and maxParticlesPerMesh are given
// back in the section's own steps.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationIsland.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;
using EnableRoute = VEXA_DeformationSolver::EnableRoute;
using RepairRoute = VEXA_Damage::RepairRoute;

constexpr float kXpbdIslandWait = 30.0f;   // unscaled s the islands may take to build
constexpr float kXpbdSleepWait = 25.0f;    // unscaled s an impact may take to fall asleep
constexpr float kXpbdCleanWait = 3.0f;     // unscaled s a repair may take to clear at the start
constexpr float kXpbdRebindWait = 10.0f;   // unscaled s the dent after a rebind may take
// The detail text of JudgeHiddenMesh spells this tolerance out as 1e-6, so the two must change
// together.
constexpr float kXpbdStillDrift = 1e-6f;   // m, a mesh that did not move
constexpr float kXpbdSeamBound = 1.4f;     // x maximumDamage a seam may open
constexpr float kXpbdHeavyReach = 1.5f;    // m ahead of the vehicle the heavy impact lands
constexpr float kXpbdRebindReach = 0.5f;   // m ahead of the vehicle without a first mesh
// The detail text of the rebuild check prints this cap as a literal 500, so a new value has to be
// entered there too.
constexpr int kXpbdParticleCap = 500;      // maxParticlesPerMesh of the rebuild check
constexpr int kXpbdFoldOverFloor = 500;    // triangles a heavy impact may always flip

// The checks that depend on built islands. FailRemainingXpbd reports them all when the build never
// finishes, so a check added after that wait needs its name here, spelled the same. The legacy and
// skip checks are left out because they are settled earlier.
const char* const kXpbdRemaining[] = {
    "xpbd-dent-persists",
    "xpbd-plasticity-survives-sleep",
    "xpbd-hidden-mesh-unmutated",
    "xpbd-foldover-bounded",
    "xpbd-seam-separation-bounded",
    "xpbd-sleep-reached",
    "xpbd-repair-springback-settles",
    "xpbd-repair-preempted-by-damage",
    "xpbd-saveload-rebind",
    "xpbd-load-writes-mesh",
    "xpbd-repair-instant-same-frame",
    "xpbd-reenable-same-frame",
    "xpbd-reenable-topology-retained",
    "xpbd-reenable-dent-preserved",
    "xpbd-reenable-absorbs-legacy-dent",
    "xpbd-reenable-dents-after-rebind",
    "xpbd-reenable-params-force-rebuild",
    "xpbd-reenable-frozen-falls-back",
};

// Without a default label, a compiler can warn when a new route has no case. A value outside the
// enum falls through to "Unknown".
const char* XpbdEnableRouteName(EnableRoute route) {
  switch (route) {
    case EnableRoute::FirstBuild: return "FirstBuild";
    case EnableRoute::Rebound: return "Rebound";
    case EnableRoute::RigUnavailable: return "RigUnavailable";
    case EnableRoute::RebuiltRigReshaped: return "RebuiltRigReshaped";
    case EnableRoute::RebuiltBuildParamsChanged: return "RebuiltBuildParamsChanged";
    case EnableRoute::RebuiltFrozenIslands: return "RebuiltFrozenIslands";
    case EnableRoute::RebuiltBindingInvalid: return "RebuiltBindingInvalid";
  }
  return "Unknown";
}

const char* XpbdRepairRouteName(RepairRoute route) {
  switch (route) {
    case RepairRoute::None: return "None";
    case RepairRoute::LegacySameFrame: return "LegacySameFrame";
    case RepairRoute::InstantSnap: return "InstantSnap";
    case RepairRoute::SettledClean: return "SettledClean";
    case RepairRoute::SettledShortSnap: return "SettledShortSnap";
    case RepairRoute::BackstopSnap: return "BackstopSnap";
    case RepairRoute::Preempted: return "Preempted";
  }
  return "Unknown";
}

// The 64-bit parameter lets int, int32 and container sizes share one helper in the detail texts.
std::string XpbdInt(std::int64_t value) { return std::to_string(value); }

// The damaged vertices of mesh `index`, or nullptr.
const std::vector<Vector3>* XpbdDamagedVerts(const VEXA_Damage* damage, int index) {
  // A negative index is a normal input, since the search for a mesh can come back with -1. The
  // result points into the damage module's own list, so callers that need the values after a wait
  // copy them first.
  if (damage == nullptr || index < 0 || !damage->damagedMeshData) return nullptr;
  const auto i = static_cast<std::size_t>(index);
  return i < damage->damagedMeshData.size() ? &damage->damagedMeshData[i].meshVerts : nullptr;
}

platform::GameObject* XpbdMeshObject(const VEXA_Damage* damage, int index) {
  // Index and entry are both checked, because a filter in the list may be empty.
  if (damage == nullptr || index < 0 || static_cast<std::size_t>(index) >= damage->meshFilters.size()) return nullptr;
  platform::MeshFilter* filter = damage->meshFilters[static_cast<std::size_t>(index)].get();
  return filter != nullptr ? &filter->gameObject() : nullptr;
}

// Squared distance from a point to a box (0 inside).
float XpbdSqrDistanceToBounds(const platform::Bounds& bounds, Vector3 point) {
  const Vector3 lo = bounds.min(), hi = bounds.max();
  // On each axis at most one difference is positive. For a box from 0 to 1 and a point at 1.5 the
  // three values are -1.5, 0 and 0.5, so 0.5 is kept and adds 0.25 to the sum. The result stays
  // squared so that callers can compare it with a squared radius.
  const float dx = std::max({lo.x - point.x, 0.0f, point.x - hi.x});
  const float dy = std::max({lo.y - point.y, 0.0f, point.y - hi.y});
  const float dz = std::max({lo.z - point.z, 0.0f, point.z - hi.z});
  return dx * dx + dy * dy + dz * dz;
}

// Largest distance between two vertex lists over the shorter length.
float XpbdMaxDistance(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  // Vertices beyond the shorter list are ignored, and an empty list gives 0.
  const std::size_t n = std::min(a.size(), b.size());
  float largest = 0.0f;
  for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, (a[i] - b[i]).magnitude());
  return largest;
}

// Asks each island directly and skips empty slots. Without a solver the count is 0.
int XpbdAwakeIslands(const VEXA_DeformationSolver* solver) {
  if (solver == nullptr) return 0;
  int awake = 0;
  for (std::int32_t i = 0; i < solver->IslandCount(); ++i)
    if (const VEXA_DeformationIsland* island = solver->GetIsland(i); island != nullptr && island->IsAwake()) ++awake;
  return awake;
}

}  // namespace

// ---------------------------------------------------------------------------
// Verdicts

float VEXA_DamageProbe::MaxAxisDrift(const std::vector<Vector3>* a, const std::vector<Vector3>* b) {
  // A missing list gives -1, which stays distinct from 0 for no movement, so a caller that demands
  // exactly 0 fails when there was nothing to compare.
  if (a == nullptr || b == nullptr) return -1.0f;
  const std::size_t n = std::min(a->size(), b->size());
  float largest = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3 d = (*a)[i] - (*b)[i];
    // Takes the largest single axis, not the length: a difference of (0.3, 0.4, 0) gives 0.4,
    // where the length would be 0.5. No squaring is involved, so even a difference whose square
    // would underflow to 0 is still seen.
    largest = std::max({largest, std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
  }
  return largest;
}

// Allows a tenth of the triangles, but never less than the floor: 3000 triangles allow 500 and
// 20000 allow 2000. The floor keeps small bodies from failing over a handful of folds.
int VEXA_DamageProbe::FoldOverAllowance(int totalTriangles) {
  return std::max(totalTriangles / 10, kXpbdFoldOverFloor);
}

VEXA_DamageProbe::CheckResult VEXA_DamageProbe::JudgeHiddenMesh(int mesh, float drift, int stepsBefore, int stepsAfter,
                                                               bool neighbourInRange, int meshCount,
                                                               float settleSeconds) {
  // An unmoved mesh proves nothing if the impact did nothing at all. With a second mesh in range
  // the solver must therefore have stepped; without one there is nothing to wake, and the step
  // count is not held against the result.
  const bool live = stepsAfter > stepsBefore || !neighbourInRange || meshCount < 2;
  return {"xpbd-hidden-mesh-unmutated", live && drift < kXpbdStillDrift,
          "mesh " + XpbdInt(mesh) + " hidden during a direct InjectImpact(2) at its nearest surface point; drift=" +
              platform::Format(drift, "R") + " m (tolerance 1e-6) solveSteps " + XpbdInt(stepsBefore) + " -> " +
              XpbdInt(stepsAfter) + " neighborInRange=" + platform::FormatBool(neighbourInRange) +
              " (neighbors must dent when in range, proving the impact was live) settleWait=" +
              platform::Format(settleSeconds, "F1") + " s"};
}

VEXA_DamageProbe::CheckResult VEXA_DamageProbe::JudgeSeamSeparation(float mismatch, int pairs, float maximumDamage) {
  const char* name = "xpbd-seam-separation-bounded";
  // Without a positive limit there is no bound to derive and no ratio to divide by, so the
  // measurement is reported and passes.
  if (maximumDamage <= 0.0f)
    return {name, true,
            "unclamped vehicle (maximumDamage=0) \u2014 no structural ceiling to enforce; measured mismatch=" +
                platform::Format(mismatch, "F4") + " m over " + XpbdInt(pairs) + " pairs (recorded, not asserted)"};
  // A negative mismatch stands for no seam pairs and passes.
  const bool noPairs = mismatch < 0.0f;
  // With a maximumDamage of 0.5 the bound is 0.7 m: a mismatch of 0.6 is a ratio of 1.2 and
  // passes, while 0.8 is 1.6 and fails.
  const float bound = kXpbdSeamBound * maximumDamage;
  return {name, noPairs || mismatch < bound,
          "worst cross-mesh seam displacement mismatch=" +
              (noPairs ? std::string("n/a (no seam pairs)") : platform::Format(mismatch, "F4") + " m") + " over " +
              XpbdInt(pairs) + " seam pairs (ratio " +
              (noPairs ? std::string("n/a") : platform::Format(mismatch / maximumDamage, "F3")) +
              " x maximumDamage vs bound " + platform::Format(kXpbdSeamBound, "F2") + " x = " +
              platform::Format(bound, "F2") + " m, structural cap 2.00 x; maximumDamage=" +
              platform::Format(maximumDamage, "F2") + "; -1/no-pairs passes \u2014 a single-mesh body has no seams)"};
}

VEXA_DamageProbe::CheckResult VEXA_DamageProbe::JudgeSaveLoadRebind(bool built, int islands, int islandsAtSave,
                                                                   float savedMean, float loadedMean, bool live,
                                                                   int awake) {
  // A tenth of a percent of the saved mean, with a floor for shallow dents: a mean of 0.02 allows
  // 0.00002, while 0.005 would allow 0.000005 and is lifted to 0.00001.
  const float tolerance = std::max(0.001f * savedMean, 1e-5f);
  return {"xpbd-saveload-rebind",
          built && islands == islandsAtSave && std::fabs(loadedMean - savedMean) < tolerance && !live,
          "islands=" + XpbdInt(islands) + "/" + XpbdInt(islandsAtSave) + " dmgMeshMean saved=" +
              platform::Format(savedMean, "F6") + " loaded=" + platform::Format(loadedMean, "F6") + " (tolerance " +
              platform::Format(tolerance, "F7") + ") awake=" + XpbdInt(awake)};
}

// The window is at least one: intervals of 0, 1 or below give 1, and an interval of 4 gives 4.
int VEXA_DamageProbe::StaggerWindow(int normalRecalcInterval) {
  return normalRecalcInterval < 2 ? 1 : normalRecalcInterval;
}

// Records a failure under each name, so the checks do not silently drop out of the report when the
// section has to stop early.
void VEXA_DamageProbe::FailRemainingXpbd(const std::string& reason) {
  for (const char* name : kXpbdRemaining) Check(name, false, reason);
}

// ---------------------------------------------------------------------------
// The section

platform::Coroutine VEXA_DamageProbe::XpbdSolverSection() {
  // The raw vehicle and damage pointers hold good up to the first wait. After that the code goes
  // through car, dmg and S, or assigns the pointers anew, since either object may be gone when the
  // coroutine resumes.
  VEXA_CarController* vehicle = car.get();
  VEXA_Damage* damage = CarDamage();
  if (vehicle == nullptr || damage == nullptr) co_return;
  const auto dmg = [this] { return CarDamage(); };

  // 1. Gate: something the solver could build.
  {
    const std::size_t filters = damage->meshFilters.size();
    const std::size_t originals = damage->originalMeshData ? damage->originalMeshData.size() : 0;
    // Deformation must be switched on, and there must be both meshes to move and authored vertices
    // to measure against.
    if (!damage->meshDeformation || filters == 0 || originals == 0) {
      const std::string detail = "nothing buildable on this vehicle (meshDeformation=" +
                                 platform::FormatBool(damage->meshDeformation) + " meshFilters=" + XpbdInt(filters) +
                                 " originalMeshData=" + XpbdInt(originals) +
                                 ") \u2014 no other xpbd-* assertion emitted";
      platform::Debug::LogWarning(std::string(ClassName) + ": XPBD section SKIPPED \u2014 " + detail + ".", this);
      // Recorded as a pass, because a vehicle with nothing to deform is not a failure of the
      // solver.
      Check("xpbd-section-skipped", true, detail);
      co_return;
    }
  }

  // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame, so
  // the closure must outlive each run. Held in a named local of the section, it does; the two wait
  // helpers further down follow the same rule.
  const auto repair = [this]() -> platform::Coroutine {
    if (VEXA_Damage* d = CarDamage()) d->repairNow = true;
    co_await WaitForRepair(3);
  };
  const auto forward = [this] {
    VEXA_CarController* c = car.get();
    return c != nullptr ? c->transform().forward() : Vector3::forward();
  };
  const auto position = [this] {
    VEXA_CarController* c = car.get();
    return c != nullptr ? c->transform().position() : Vector3::zero();
  };
  const auto deformed = [&] { return dmg() != nullptr && dmg()->deformed; };

  // 2. Start clean.
  const float tolerance = damage->minimumVertDistanceForDamagedMesh;
  // Kept for the whole section, as it decides whether the solver is borrowed from the vehicle or
  // made here.
  const platform::Ref<VEXA_DeformationSolver> preExistingSolver = vehicle->DeformationSolver();
  co_await repair();
  {
    float waited = 0.0f;
    // The repair helper may return with a request still open, so this waits for both flags to
    // clear. It counts unscaled time, which moves on even when the game is paused, and gives up
    // after 3 s.
    while (waited < kXpbdCleanWait && dmg() != nullptr && (dmg()->repairPending || dmg()->repairNow)) {
      co_await platform::NextFrame{};
      waited += platform::Time::unscaledDeltaTime();
    }
  }

  // 3. A crash through the legacy path, with the vehicle's own solver off.
  if (VEXA_DeformationSolver* pre = preExistingSolver.get()) {
    solverUnderTest = preExistingSolver;
    pre->SetEnabled(false);
    // Raised before the optional callback runs, so whatever happens there finds the change already
    // marked.
    solverDisabledByUs = true;
    if (onBudgetSectionPoint) onBudgetSectionPoint("xpbd-solver-disabled");
    co_await WaitFrames(2);
  }
  if (crashEnvironmentSupported) {
    const float meanBefore = DentMean();
    const float liveBefore = LiveMeshDeltaMax();
    co_await Relaunch(CrashSpeed);
    const float meanAfter = DentMean();
    const float liveAfter = LiveMeshDeltaMax();
    // Three signs are needed together: the stored dent grew, the drawn mesh moved by more than the
    // tolerance, and the damage module calls itself deformed. The first alone could come from
    // stored data that never reached the mesh.
    Check("xpbd-legacy-liveness", meanAfter > meanBefore && liveAfter - liveBefore > tolerance && deformed(),
          std::string("solver=") +
              (preExistingSolver ? "pre-existing, disabled for this impact" : "absent (natural state)") +
              " dmgMeshMean " + platform::Format(meanBefore, "F6") + " -> " + platform::Format(meanAfter, "F6") +
              " liveMeshMax " + platform::Format(liveBefore, "F5") + " -> " + platform::Format(liveAfter, "F5") +
              " deformed=" + platform::FormatBool(deformed()));
  } else {
    // Passes with a note, since without a crash lane nothing was tried that could have failed.
    Check("xpbd-legacy-liveness", true,
          "SKIPPED (recorded, not asserted) \u2014 no usable crash lane (no consistent ground for the runway), so the "
          "legacy-path launch cannot be delivered in this scene");
  }
  // Goes by the flag, so the solver is switched on here only if the section switched it off and
  // that has not been undone yet.
  if (solverDisabledByUs) {
    if (VEXA_DeformationSolver* pre = preExistingSolver.get()) pre->SetEnabled(true);
    solverDisabledByUs = false;
    co_await WaitFrames(2);
  }

  // 4. The solver under test, made when the vehicle has none.
  platform::Ref<VEXA_DeformationSolver> solver = preExistingSolver;
  // The vehicle is fetched again because the crash above spans many frames. If the car is gone, no
  // solver is made and the wait for islands below ends in failure.
  if (!solver && (vehicle = car.get()) != nullptr) {
    // The solver gets its own child object at the vehicle's origin without rotation, so a single
    // Destroy on that object later takes the solver along.
    platform::GameObject* host =
        platform::GameObject::Create("VEXA_DamageProbe_DeformationSolver", &vehicle->transform());
    host->transform().SetLocalPosition(Vector3::zero());
    host->transform().SetLocalRotation(platform::Quaternion::identity());
    // Noted before the component is added, so the host can be found for removal from here on.
    addedSolverObject = host;
    solver = host->AddComponent<VEXA_DeformationSolver>();
    if (VEXA_DeformationSolver* made = solver.get()) made->Initialize(vehicle);
  }
  solverUnderTest = solver;
  // Reads the reference at each use, and the helpers below all accept null from it.
  const auto S = [&] { return solver.get(); };
  // A build under way runs on the host's workers, which a frame only polls:
  // while one is, the wait also lasts until the limit has passed on the wall
  // clock, since a headless run's frames pass far faster than their game time
  // and a loaded machine's workers take longer.
  const auto waitIslands = [&](float& waited) -> platform::Coroutine {
    const auto since = std::chrono::steady_clock::now();
    const auto wallWaited = [&] { return std::chrono::duration<float>(std::chrono::steady_clock::now() - since).count(); };
    waited = 0.0f;
    // If 30 s of frame time go by in 2 s on the wall, a running build keeps the wait going until
    // the wall clock reaches 30 s too. With no build under way, the frame time alone ends it.
    while (S() != nullptr && !S()->IslandsBuilt() &&
           (waited < kXpbdIslandWait || (S()->BuildInProgress() && wallWaited() < kXpbdIslandWait))) {
      co_await platform::NextFrame{};
      waited += platform::Time::unscaledDeltaTime();
    }
  };
  // Returns at once with 0 when no island is live, so a short wait may mean either quick sleep or
  // an impact that woke nothing. The callers tell the two apart by the solver's step count.
  const auto waitSleep = [&](float& waited) -> platform::Coroutine {
    waited = 0.0f;
    while (S() != nullptr && S()->HasLiveIslands() && waited < kXpbdSleepWait) {
      co_await platform::NextFrame{};
      waited += platform::Time::unscaledDeltaTime();
    }
  };
  // Each of these readers has a fallback for a missing solver: 0 steps, 0 islands, not built and
  // FirstBuild. None of these meets what the later checks ask for, so a lost solver shows up as
  // failures.
  const auto steps = [&] { return S() != nullptr ? S()->SolveStepCount() : 0; };
  const auto islandCount = [&] { return S() != nullptr ? S()->IslandCount() : 0; };
  const auto built = [&] { return S() != nullptr && S()->IslandsBuilt(); };
  const auto route = [&] { return S() != nullptr ? S()->LastEnableRoute() : EnableRoute::FirstBuild; };
  const auto setEnabled = [&](bool on) {
    if (VEXA_DeformationSolver* s = S()) s->SetEnabled(on);
  };
  // The push runs against the car's forward direction, from the front towards the rear, as in a
  // frontal crash.
  const auto inject = [&](Vector3 point, float impulse) {
    if (VEXA_DeformationSolver* s = S()) s->InjectImpact(point, -forward(), impulse);
  };
  {
    float waited = 0.0f;
    co_await waitIslands(waited);
    // All further steps need islands, so the section stops here after reporting the rest as
    // failed.
    if (!built()) {
      damage = dmg();
      FailRemainingXpbd("islands never built after " + platform::Format(waited, "F1") +
                        " s wall clock \u2014 islandCount=" + XpbdInt(islandCount()) +
                        " meshFilters=" + XpbdInt(damage != nullptr ? damage->meshFilters.size() : 0) +
                        " enabled=" + platform::FormatBool(S() != nullptr && S()->isActiveAndEnabled()));
      co_return;
    }
  }

  // 5. A lasting dent, then sleep.
  co_await repair();
  {
    // Taken after a repair, so the growth measured below belongs to this crash alone.
    const float meanBefore = DentMean();
    const std::int32_t stepsBefore = steps();
    co_await Relaunch(CrashSpeed);
    co_await ParkAtLaneStart();
    float waited = 0.0f;
    co_await waitSleep(waited);
    // These readings serve twice: for the verdicts on this crash and as the baseline of the
    // 60-frame check further down.
    const std::int32_t stepsAtSleep = steps();
    const float meanAtSleep = DentMean();
    const float deepest = DentMax();
    const VEXA_DeformationSolver* s = S();
    const std::int32_t awake = s != nullptr ? s->AwakeIslandCount() : 0;
    const float energy = s != nullptr ? s->LastImpactEnergy() : 0.0f;
    // A solver that never woke would also show no awake islands, so the step count must have risen
    // since before the crash.
    Check("xpbd-sleep-reached", s != nullptr && !s->HasLiveIslands() && awake == 0 && stepsAtSleep > stepsBefore,
          "awake=" + XpbdInt(awake) + "/" + XpbdInt(islandCount()) +
              " frozen=" + XpbdInt(s != nullptr ? s->FrozenIslandCount() : 0) + " solveSteps " + XpbdInt(stepsBefore) +
              " -> " + XpbdInt(stepsAtSleep) + " lastImpactEnergy=" + platform::Format(energy, "F3") +
              " afterSeconds=" + platform::Format(waited, "F1") +
              " (maxAwakeTime=" + platform::Format(s != nullptr ? s->maxAwakeTime : 0.0f, "F1") + ")");
    // The step count and the impact energy tie the dent to the solver. Without them a dent made by
    // the legacy path would pass as well.
    Check("xpbd-dent-persists",
          meanAtSleep > meanBefore && deepest > tolerance && deformed() && stepsAtSleep > stepsBefore && energy > 0.0f,
          "dmgMeshMean " + platform::Format(meanBefore, "F6") + " -> " + platform::Format(meanAtSleep, "F6") +
              " deepest=" + platform::Format(deepest, "F4") + " m (tolerance " + platform::Format(tolerance, "F4") +
              ") deformed=" + platform::FormatBool(deformed()) + " solveSteps " + XpbdInt(stepsBefore) + " -> " +
              XpbdInt(stepsAtSleep) + " (solver-routed) lastImpactEnergy=" + platform::Format(energy, "F3"));
    co_await WaitFrames(60);
    const std::int32_t stepsNow = steps();
    const float meanNow = DentMean();
    // Sleep must be complete: the step count may not change by even one, while the mean has a
    // margin of 1e-6. The mean must also be above 0, or an undented body would pass as unchanged.
    Check("xpbd-plasticity-survives-sleep",
          stepsNow == stepsAtSleep && std::fabs(meanNow - meanAtSleep) < 1e-6f && meanNow > 0.0f,
          "solveSteps " + XpbdInt(stepsAtSleep) + " -> " + XpbdInt(stepsNow) + " (must not move) dmgMeshMean " +
              platform::Format(meanAtSleep, "F7") + " -> " + platform::Format(meanNow, "F7") +
              " over 60 frames, awake=" + XpbdInt(S() != nullptr ? S()->AwakeIslandCount() : 0));
  }

  // 6. A hidden mesh is never written.
  int hidden = DeepestDentMeshIndex();
  // The deepest dent is preferred. If that mesh does not qualify, the first one that does is
  // taken, and -1 means there is none.
  if (!IsHiddenMeshCandidate(hidden)) {
    hidden = -1;
    damage = dmg();
    const int count = damage != nullptr ? static_cast<int>(damage->meshFilters.size()) : 0;
    for (int i = 0; i < count && hidden < 0; ++i)
      if (IsHiddenMeshCandidate(i)) hidden = i;
  }
  // A fallback point ahead of the car. When a mesh is found below, its surface point replaces this
  // one, so step 7 strikes the same place.
  Vector3 heavyPoint = position() + forward() * kXpbdHeavyReach;
  if (hidden < 0) {
    Check("xpbd-hidden-mesh-unmutated", false,
          "no mesh at index -1 to hide: no body mesh with authored and damaged vertices is active");
  } else if ((damage = dmg()) != nullptr) {
    platform::GameObject* object = XpbdMeshObject(damage, hidden);
    const platform::Renderer* drawn = object != nullptr ? object->GetComponent<platform::Renderer>() : nullptr;
    // The centre of the drawn bounds is a starting point for the search; without a renderer the
    // object's own position has to do.
    Vector3 point = drawn != nullptr ? drawn->bounds().center()
                                     : (object != nullptr ? object->transform().position() : Vector3::zero());
    if (const std::vector<Vector3>* verts = XpbdDamagedVerts(damage, hidden); verts != nullptr && object != nullptr) {
      // The centre of a hollow body panel can lie far from any vertex, where an impact might reach
      // nothing. The search for the nearest stored vertex runs in the mesh's local space, the
      // space of those vertices, and the result is turned back into world space. Squared distances
      // suffice to find the smallest.
      const Vector3 local = object->transform().InverseTransformPoint(point);
      float best = std::numeric_limits<float>::max();
      Vector3 nearest = local;
      for (const Vector3& v : *verts)
        if (const float d = (v - local).sqrMagnitude(); d < best) {
          best = d;
          nearest = v;
        }
      point = object->transform().TransformPoint(nearest);
    }
    heavyPoint = point;
    const VEXA_DeformationSolver* s = S();
    // The solver's own radius counts when it is positive; otherwise the damage module's radius
    // stands in.
    const float radius = s != nullptr && s->impactRadius > 0.0f ? s->impactRadius : damage->deformationRadius;
    bool neighbourInRange = false;
    for (std::size_t j = 0; j < damage->meshFilters.size(); ++j) {
      if (static_cast<int>(j) == hidden) continue;
      const platform::MeshFilter* filter = damage->meshFilters[j].get();
      if (filter == nullptr || !filter->gameObject().activeInHierarchy()) continue;
      const platform::Renderer* other = filter->GetComponent<platform::Renderer>();
      // Measured against the box around the neighbour, with both sides squared. A radius of 0.5
      // gives 0.25, so a box 0.4 away, at 0.16, is in range.
      if (other != nullptr && XpbdSqrDistanceToBounds(other->bounds(), point) <= radius * radius)
        neighbourInRange = true;
    }
    const int meshCount = static_cast<int>(damage->meshFilters.size());
    const std::vector<Vector3>* current = XpbdDamagedVerts(damage, hidden);
    // A copy by value, since the stored list may be written while the section waits.
    const std::vector<Vector3> copy = current != nullptr ? *current : std::vector<Vector3>();
    const std::int32_t stepsBefore = steps();
    if (object != nullptr) {
      object->SetActive(false);
      // Marks the hidden object before the callback and the waits, so it can be switched on again
      // if the section does not get to do it.
      hiddenMeshObject = object;
    }
    if (onBudgetSectionPoint) onBudgetSectionPoint("xpbd-mesh-hidden");
    co_await WaitFrames(2);
    inject(point, 2.0f);
    float waited = 0.0f;
    co_await waitSleep(waited);
    // Goes through the stored reference, because the object may have been removed during the wait.
    if (platform::GameObject* back = hiddenMeshObject.get()) back->SetActive(true);
    hiddenMeshObject = nullptr;
    co_await WaitFrames(2);
    const std::vector<Vector3>* now = XpbdDamagedVerts(dmg(), hidden);
    // If the vertices can no longer be read, the drift becomes the largest float and the verdict
    // fails.
    const float drift = now != nullptr ? XpbdMaxDistance(copy, *now) : std::numeric_limits<float>::max();
    const CheckResult verdict = JudgeHiddenMesh(hidden, drift, stepsBefore, steps(), neighbourInRange, meshCount, waited);
    Check(verdict.name, verdict.pass, verdict.detail);
  }

  // 7. A heavy impact: few folded triangles, closed seams.
  {
    int total = 0;
    // Earlier dents may already have folded triangles, so only the growth from this count is
    // judged. The function also writes the triangle total through its argument.
    const int flippedBefore = CountFlippedTriangles(total);
    const float meanBefore = DentMean();
    const std::int32_t stepsBefore = steps();
    inject(heavyPoint, 4.0f);
    float waited = 0.0f;
    co_await waitSleep(waited);
    const int flippedAfter = CountFlippedTriangles(total);
    const int allowance = FoldOverAllowance(total);
    const float meanAfter = DentMean();
    const std::int32_t stepsAfter = steps();
    // The mean may move either way, because a blow on a dented body can push material back out.
    // With 3000 triangles, going from 120 to 400 folded adds 280, which is within the allowance of
    // 500.
    Check("xpbd-foldover-bounded",
          stepsAfter > stepsBefore && std::fabs(meanAfter - meanBefore) > 1e-6f &&
              flippedAfter - flippedBefore <= allowance,
          "flipped " + XpbdInt(flippedBefore) + " -> " + XpbdInt(flippedAfter) + " of " + XpbdInt(total) +
              " triangles (allowance +" + XpbdInt(allowance) + ") after InjectImpact(4) at mesh " + XpbdInt(hidden) +
              " bounds center; dmgMeshMean " + platform::Format(meanBefore, "F6") + " -> " +
              platform::Format(meanAfter, "F6") + " solveSteps " + XpbdInt(stepsBefore) + " -> " +
              XpbdInt(stepsAfter) +
              " (impact must be live: solver stepped AND mesh moved, either direction) settleWait=" +
              platform::Format(waited, "F1") + " s");
    int pairs = 0;
    const float mismatch = MaxSeamDisplacementMismatch(pairs);
    const CheckResult seam = JudgeSeamSeparation(mismatch, pairs, dmg() != nullptr ? dmg()->maximumDamage : 0.0f);
    Check(seam.name, seam.pass, seam.detail);
  }
  // Clears the heavy impact, so the damage saved in step 9 comes from the next crash alone.
  co_await repair();

  // 8. A second dent to store.
  {
    co_await Relaunch(CrashSpeed);
    co_await ParkAtLaneStart();
    float waited = 0.0f;
    // The dent must be at rest before it is stored, or the saved mean and mesh profile would still
    // be moving.
    co_await waitSleep(waited);
  }

  // 9. Instant repair and stored damage.
  const int deepestMesh = DeepestDentMeshIndex();
  {
    // The save and all reference readings come before the repair, which wipes what they describe.
    SaveCarDamage();
    const float savedMean = DentMean();
    const std::int32_t islandsAtSave = islandCount();
    const std::vector<float> savedProfile = LiveMeshDeltaProfile();
    const float savedLive = ProfileMax(&savedProfile);
    const int savedDented = ProfileDentedCount(&savedProfile, tolerance);

    if (VEXA_DeformationSolver* s = S()) {
      // The old value is stored before the flag goes up and the flag before the change, so a
      // restore that sees the flag has the right value at hand.
      savedInstantRepair = s->instantRepair;
      solverInstantRepairMutated = true;
      s->instantRepair = true;
    }
    if (onBudgetSectionPoint) onBudgetSectionPoint("xpbd-instant-repair");
    const int repairedBefore = repairedEvents;
    if (VEXA_Damage* d = dmg()) d->repairNow = true;
    // A fixed wait in place of the repair helper: a repair that needs time to settle is still
    // pending after five frames and fails.
    co_await WaitFrames(5);
    const float meanNow = DentMean();
    const float liveAfterInstant = LiveMeshDeltaMax();
    {
      const VEXA_Damage* d = dmg();
      const bool repaired = d != nullptr && d->repaired;
      const bool pending = d != nullptr && d->repairPending;
      const RepairRoute how = d != nullptr ? d->lastRepairRoute : RepairRoute::None;
      // The route must be the snap itself, and the event counter must have risen, so a flag left
      // over from an earlier repair does not pass. The saved mean must be above 0, or there was no
      // dent to remove.
      Check("xpbd-repair-instant-same-frame",
            repaired && !pending && how == RepairRoute::InstantSnap && repairedEvents > repairedBefore &&
                savedMean > 0.0f && meanNow < savedMean && liveAfterInstant < tolerance,
            std::string("route=") + XpbdRepairRouteName(how) + " repaired=" + platform::FormatBool(repaired) +
                " pending=" + platform::FormatBool(pending) + " dmgMeshMean " + platform::Format(savedMean, "F6") +
                " -> " + platform::Format(meanNow, "F6") + " liveMeshMax=" + platform::Format(liveAfterInstant, "F6") +
                " repairedEvents " + XpbdInt(repairedBefore) + " -> " + XpbdInt(repairedEvents) +
                " (5 fixed frames, no polling)");
    }
    // Put back before the next repairs, since steps 10 and 11 depend on how a repair runs over
    // time.
    if (VEXA_DeformationSolver* s = S(); s != nullptr && solverInstantRepairMutated) s->instantRepair = savedInstantRepair;
    solverInstantRepairMutated = false;

    // The body is clean at this point, so any dent that appears after the load comes from the
    // stored data.
    if (VEXA_Damage* d = dmg()) d->Load();
    co_await WaitFrames(5);
    {
      const VEXA_DeformationSolver* s = S();
      const CheckResult rebind =
          JudgeSaveLoadRebind(built(), islandCount(), islandsAtSave, savedMean, DentMean(),
                              s != nullptr && s->HasLiveIslands(), s != nullptr ? s->AwakeIslandCount() : 0);
      Check(rebind.name, rebind.pass, rebind.detail);
    }
    const std::vector<float> loadedProfile = LiveMeshDeltaProfile();
    const float loadedLive = ProfileMax(&loadedProfile);
    const float liveFirst = LiveMeshDelta(0);
    const float drift = ProfileMaxDrift(&savedProfile, &loadedProfile);
    const int loadedDented = ProfileDentedCount(&loadedProfile, tolerance);
    // The drawn mesh has to go from dented to clean to dented again, for example 0.080, 0 and
    // 0.080, and match the saved profile mesh by mesh. A negative drift is refused explicitly, as
    // it would otherwise slip under the tolerance. The value of mesh 0 and the dented counts are
    // only printed.
    Check("xpbd-load-writes-mesh",
          liveAfterInstant < tolerance && tolerance < savedLive && loadedLive > tolerance && drift >= 0.0f &&
              drift < tolerance && std::fabs(loadedLive - savedLive) < tolerance,
          "liveMeshMax saved=" + platform::Format(savedLive, "F6") + " before load=" +
              platform::Format(liveAfterInstant, "F6") + " after load=" + platform::Format(loadedLive, "F6") +
              " (tolerance " + platform::Format(tolerance, "F4") + "); per-mesh maxDrift saved-vs-loaded=" +
              platform::Format(drift, "R") + " over " + XpbdInt(loadedProfile.size()) +
              " meshes; dented meshes saved=" + XpbdInt(savedDented) + " loaded=" + XpbdInt(loadedDented) +
              "; meshFilters[0] after load=" + platform::Format(liveFirst, "F6") +
              ", deepest dent mesh index=" + XpbdInt(deepestMesh));
  }

  // 10. A repair cut short by new damage writes nothing back.
  {
    const std::vector<Vector3>* stored = XpbdDamagedVerts(dmg(), deepestMesh);
    const bool haveCopy = stored != nullptr;
    const std::vector<Vector3> copy = haveCopy ? *stored : std::vector<Vector3>();
    const int repairedBefore = repairedEvents;
    const std::int32_t stampBefore = dmg() != nullptr ? dmg()->damageStamp : 0;
    if (VEXA_Damage* d = dmg()) d->repairNow = true;
    // Three frames have to be enough for the repair to begin but not to finish. If it is already
    // done, sawPending stays false and the check fails.
    co_await WaitFrames(3);
    const bool sawPending = dmg() != nullptr && dmg()->repairPending;
    VEXA_CarController* c = car.get();
    const platform::Ref<VEXA_WheelCollider> wheel =
        c != nullptr && !c->AllWheelColliders().empty() ? c->AllWheelColliders().front()
                                                        : platform::Ref<VEXA_WheelCollider>();
    // The flat tire is the new damage that interrupts the repair. It is meant to leave the body
    // meshes alone, which is what allows the check to ask for exactly 0 vertex drift.
    if (VEXA_WheelCollider* w = wheel.get()) w->Deflate();
    co_await WaitFrames(5);
    const VEXA_Damage* d = dmg();
    // Without a copy the drift is -1, which is not 0, so a missing mesh cannot pass.
    const float drift = haveCopy ? MaxAxisDrift(&copy, XpbdDamagedVerts(d, deepestMesh)) : -1.0f;
    const bool repaired = d != nullptr && d->repaired;
    const bool pending = d != nullptr && d->repairPending;
    const RepairRoute how = d != nullptr ? d->lastRepairRoute : RepairRoute::None;
    // The interrupted repair must have been seen, must have ended as Preempted and may not have
    // raised a repaired event. The dent from the load must stand exactly as it was before the
    // request.
    Check("xpbd-repair-preempted-by-damage",
          sawPending && !repaired && !pending && how == RepairRoute::Preempted && repairedEvents == repairedBefore &&
              drift == 0.0f,
          "sawPending=" + platform::FormatBool(sawPending) + " repaired=" + platform::FormatBool(repaired) +
              " pending=" + platform::FormatBool(pending) + " route=" + XpbdRepairRouteName(how) +
              " repairedEvents " + XpbdInt(repairedBefore) + " -> " + XpbdInt(repairedEvents) +
              " (must not move) damageStamp " + XpbdInt(stampBefore) + " -> " +
              XpbdInt(d != nullptr ? d->damageStamp : 0) + " maxVertDrift=" + platform::Format(drift, "R") +
              " m on mesh " + XpbdInt(deepestMesh) +
              " (exactly 0 expected: restoring the repair snapshot and writing it back once is deterministic "
              "whether the solve runs on worker jobs or not, and this build runs it on worker jobs)");
    if (VEXA_WheelCollider* w = wheel.get()) w->Inflate();
    co_await WaitFrames(3);
  }

  // 11. A settling repair.
  {
    const float meanBefore = DentMean();
    const int repairedBefore = repairedEvents;
    co_await repair();
    const VEXA_Damage* d = dmg();
    const bool repaired = d != nullptr && d->repaired;
    const bool pending = d != nullptr && d->repairPending;
    const RepairRoute how = d != nullptr ? d->lastRepairRoute : RepairRoute::None;
    const float live = LiveMeshDeltaMax();
    // Only SettledClean passes: a repair that came to rest short of the goal or was ended by a
    // snap also leaves a clean body, but by another route. The mean before must be above 0, so
    // step 10 has to leave its dent in place.
    Check("xpbd-repair-springback-settles",
          meanBefore > 0.0f && repaired && !pending && how == RepairRoute::SettledClean &&
              repairedEvents > repairedBefore && live < tolerance,
          std::string("route=") + XpbdRepairRouteName(how) +
              " seconds=" + platform::Format(d != nullptr ? d->lastRepairSeconds : 0.0f, "F2") + " dmgMeshMean " +
              platform::Format(meanBefore, "F6") + " -> " + platform::Format(DentMean(), "F6") +
              " liveMeshMax=" + platform::Format(live, "F6") + " (tolerance " + platform::Format(tolerance, "F4") +
              ") repairedEvents " + XpbdInt(repairedBefore) + " -> " + XpbdInt(repairedEvents));
    co_await WaitFrames(1);
    co_await repair();
  }

  // 12. Re-enabling in place rebinds the same islands.
  {
    const std::int32_t before = islandCount();
    // The addresses are kept for comparison and never read through, since the islands behind them
    // might be replaced. The counts are stored separately for that reason.
    std::vector<const VEXA_DeformationIsland*> islands;
    std::vector<std::int32_t> particles, constraints;
    for (std::int32_t i = 0; i < before; ++i) {
      const VEXA_DeformationIsland* island = S() != nullptr ? S()->GetIsland(i) : nullptr;
      islands.push_back(island);
      particles.push_back(island != nullptr ? island->ParticleCount() : -1);
      constraints.push_back(island != nullptr ? island->ConstraintCount() : -1);
    }
    const float meanBefore = DentMean();
    setEnabled(false);
    co_await WaitFrames(2);
    setEnabled(true);
    // Read straight after enabling, with no wait in between. Adding one would let a slower rebuild
    // pass as a rebind.
    const bool builtNow = built();
    const std::int32_t now = islandCount();
    const EnableRoute how = route();
    Check("xpbd-reenable-same-frame", builtNow && now == before && how == EnableRoute::Rebound,
          std::string("route=") + XpbdEnableRouteName(how) + " islandsBuilt=" + platform::FormatBool(builtNow) +
              " islandCount " + XpbdInt(before) + " -> " + XpbdInt(now) +
              " (no poll: a rebind completes within the enable hook)");
    int same = 0, equal = 0;
    for (std::int32_t i = 0; i < before; ++i) {
      const VEXA_DeformationIsland* island = S() != nullptr ? S()->GetIsland(i) : nullptr;
      // An island counts as kept only if it is the same object at the same index. Of those, equal
      // counts the ones whose particles and constraints also match.
      if (island == nullptr || island != islands[static_cast<std::size_t>(i)]) continue;
      ++same;
      if (island->ParticleCount() == particles[static_cast<std::size_t>(i)] &&
          island->ConstraintCount() == constraints[static_cast<std::size_t>(i)])
        ++equal;
    }
    // Needs at least one island, or two empty lists would pass as retained.
    Check("xpbd-reenable-topology-retained", before >= 1 && same == before && equal == same,
          "sameIslandObjects=" + XpbdInt(same) + "/" + XpbdInt(before) +
              " sameParticleAndConstraintCounts=" + XpbdInt(equal) + "/" + XpbdInt(before));
    // Also read in the frame of the enabling, after the old dent has been through the rebind.
    const float meanNow = DentMean();
    Check("xpbd-reenable-dent-preserved", std::fabs(meanNow - meanBefore) < tolerance,
          "dmgMeshMean " + platform::Format(meanBefore, "F6") + " -> " + platform::Format(meanNow, "F6") +
              " (tolerance " + platform::Format(tolerance, "F4") + ")");
  }

  // 13. A dent made by the legacy path while the solver is off is kept.
  {
    setEnabled(false);
    co_await WaitFrames(2);
    const float meanBefore = DentMean();
    co_await Relaunch(CrashSpeed);
    const float meanCrash = DentMean();
    const float liveCrash = LiveMeshDeltaMax();
    // The readings that follow are taken without a wait, so they show what enabling itself does to
    // the dent.
    setEnabled(true);
    const float meanEnable = DentMean();
    const float liveEnable = LiveMeshDeltaMax();
    // Three things in turn: the crash deepened the stored dent while the solver was off, enabling
    // left that mean within the tolerance, and the drawn mesh still shows a dent. A rebind from
    // older solver state would lose the new part.
    Check("xpbd-reenable-absorbs-legacy-dent",
          meanCrash > meanBefore && std::fabs(meanEnable - meanCrash) < tolerance && liveEnable > tolerance,
          std::string("route=") + XpbdEnableRouteName(route()) + " dmgMeshMean " + platform::Format(meanBefore, "F6") +
              " -> (legacy impact) " + platform::Format(meanCrash, "F6") + " -> (after rebind) " +
              platform::Format(meanEnable, "F6") + " liveMeshMax " + platform::Format(liveCrash, "F5") + " -> " +
              platform::Format(liveEnable, "F5"));
  }

  // 14. The rebound islands still dent.
  {
    const int awakeBefore = XpbdAwakeIslands(S());
    const float meanBefore = DentMean();
    Vector3 point = position() + forward() * kXpbdRebindReach;
    if (const VEXA_Damage* d = dmg(); d != nullptr && !d->meshFilters.empty()) {
      const platform::MeshFilter* first = d->meshFilters.front().get();
      const platform::Renderer* drawn = first != nullptr ? first->GetComponent<platform::Renderer>() : nullptr;
      if (first != nullptr && first->sharedMesh() != nullptr && drawn != nullptr) {
        const platform::Bounds b = drawn->bounds();
        // Half the depth of the box ahead of its centre: with the car facing +z, a centre at z = 1
        // and an extent of 2, the impact lands at z = 3, on the front face.
        point = b.center() + forward() * b.extents().z;
      }
    }
    inject(point, 6.0f);
    // Counted in the same frame as the impact, so the islands must wake inside InjectImpact and
    // not at a later step.
    const int awakeAfter = XpbdAwakeIslands(S());
    float waited = 0.0f;
    // Ends as soon as the mean has risen by more than the tolerance; it need not wait for sleep.
    // The verdict uses the same threshold.
    while (DentMean() <= meanBefore + tolerance && waited < kXpbdRebindWait) {
      co_await platform::NextFrame{};
      waited += platform::Time::unscaledDeltaTime();
    }
    const float meanNow = DentMean();
    Check("xpbd-reenable-dents-after-rebind", awakeAfter > awakeBefore && meanNow > meanBefore + tolerance,
          "awakeIslands " + XpbdInt(awakeBefore) + " -> " + XpbdInt(awakeAfter) + " dmgMeshMean " +
              platform::Format(meanBefore, "F6") + " -> " + platform::Format(meanNow, "F6") + " after " +
              platform::Format(waited, "F2") + " s wall clock");
  }

  // 15. Rebuilds: after a change of the build parameters, with frozen islands.
  {
    const std::int32_t savedMax = S() != nullptr ? S()->maxParticlesPerMesh : 0;
    setEnabled(false);
    co_await WaitFrames(2);
    // Changed while the solver is off, so it is the enabling that has to notice the new value.
    if (VEXA_DeformationSolver* s = S()) s->maxParticlesPerMesh = kXpbdParticleCap;
    setEnabled(true);
    const EnableRoute how = route();
    // Read before any wait: the old islands must be dropped at once, not kept until the new ones
    // are ready.
    const bool cleared = !built();
    float waited = 0.0f;
    co_await waitIslands(waited);
    std::int32_t worst = 0;
    // The count is 0 without a solver, so the loop body never reads through null. The worst island
    // must respect the cap, which shows that the new value was used in the build.
    for (std::int32_t i = 0; i < islandCount(); ++i)
      if (const VEXA_DeformationIsland* island = S()->GetIsland(i)) worst = std::max(worst, island->ParticleCount());
    Check("xpbd-reenable-params-force-rebuild",
          how == EnableRoute::RebuiltBuildParamsChanged && cleared && built() && worst <= kXpbdParticleCap,
          std::string("route=") + XpbdEnableRouteName(how) + " builtCleared=" + platform::FormatBool(cleared) +
              " rebuilt in " + platform::Format(waited, "F1") + " s, worstIslandParticles=" + XpbdInt(worst) +
              " (cap 500)");
    // The old value needs a cycle of its own, since the islands standing now were built under the
    // cap of 500.
    if (VEXA_DeformationSolver* s = S()) s->maxParticlesPerMesh = savedMax;
    setEnabled(false);
    co_await WaitFrames(2);
    setEnabled(true);
    co_await waitIslands(waited);
  }
  {
    VEXA_DetachablePart* part = nullptr;
    if (const VEXA_Damage* d = dmg(); d != nullptr && !d->parts.empty()) part = d->parts.front().get();
    if (part == nullptr) {
      Check("xpbd-reenable-frozen-falls-back", true,
            "SKIPPED (recorded, not asserted) \u2014 vehicle has no detachable parts, so no island can be frozen");
    } else {
      // With no strength left, the hard hit should break the part loose and so freeze an island.
      // The check asks for at least one frozen island, so a part that held on would fail it.
      part->strength = 0.0f;
      part->OnCollision(1000.0f);
      co_await WaitFrames(3);
      const std::int32_t frozen = S() != nullptr ? S()->FrozenIslandCount() : 0;
      // Used as an address to compare with later, never read through after the rebuild.
      const VEXA_DeformationIsland* firstBefore = islandCount() > 0 ? S()->GetIsland(0) : nullptr;
      setEnabled(false);
      co_await WaitFrames(2);
      setEnabled(true);
      const EnableRoute how = route();
      const bool cleared = !built();
      float waited = 0.0f;
      co_await waitIslands(waited);
      // Islands the enable cleared were destroyed, so whatever stands at
      // index 0 now is a new object even where the allocator reused the
      // address; without a clear, the objects are compared.
      const VEXA_DeformationIsland* firstNow = islandCount() > 0 ? S()->GetIsland(0) : nullptr;
      const bool replaced = cleared || firstNow == nullptr || firstNow != firstBefore;
      // Frozen islands must lead to a full rebuild and not a rebind, so the route, the immediate
      // clearing and the new objects are all required.
      Check("xpbd-reenable-frozen-falls-back",
            frozen >= 1 && how == EnableRoute::RebuiltFrozenIslands && cleared && replaced,
            "frozenIslands=" + XpbdInt(frozen) + " route=" + XpbdEnableRouteName(how) +
                " builtCleared=" + platform::FormatBool(cleared) + " islandObjectsReplaced=" +
                platform::FormatBool(replaced) + " rebuilt in " + platform::Format(waited, "F1") + " s");
      // Repairs the broken part before the budget sections take over the same solver.
      co_await repair();
    }
  }

  // 16. The budget sections, on this solver.
  co_await RunBudgetIntegration(solver);

  // 17. A solver the section made goes with it.
  if (platform::GameObject* host = addedSolverObject.get()) platform::Destroy(host);
  // Both markers are cleared once the budget sections are done with the solver, so a later restore
  // does not act on it again. A solver that came with the vehicle is left in place.
  addedSolverObject = nullptr;
  solverUnderTest = nullptr;
  co_await WaitFrames(2);
}

}  // namespace QuorvaneGames
