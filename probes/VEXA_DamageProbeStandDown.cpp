// The damage probe's last two budget sections, on the vehicle's own solver:
// standing down to Legacy (meshes handed back, islands baked, asleep and
// kept, nothing solved or written, a wall crash through the legacy path,
// the rebind on promotion), then the memory pass (cost pressure alone never
// releases, the master switch stops the pass, over the cap an off-screen
// Legacy vehicle is baked and released, a released solver builds nothing
// until the cap allows it again). Each section takes the vehicle's exemption
// away by emptying the player slot and gives it back, with the overrides and
// the player camera, however it ends.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationIsland.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/frustum.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/probes/VEXA_DamageProbeBudgetShared.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;
using Tier = VEXA_DeformationTier;

// The four reach, speed and cost values in this block also appear as plain text in some check
// messages ("0.001 ms", "14 m/s", "10 fixed steps", "3 fixed steps"), so a change here needs the
// matching wording changed too.
constexpr float kStandDownImpulse = 4.0f;          // scaled impulse of every injected impact
constexpr float kStandDownBudgetMs = 0.001f;       // ms, a budget no awake solver fits
constexpr float kStandDownImpactReach = 1.5f;      // m ahead of the vehicle an impact lands
constexpr double kStandDownPromoteSeconds = 10.0;  // s of real time the promotion may take
constexpr float kStandDownCrashSpeed = 14.0f;      // m/s of the crash taken at Legacy
constexpr float kStandDownCrashSeconds = 4.0f;     // s of game time the crash may last
constexpr float kStandDownStopSpeed = 2.0f;        // m/s at which the crash has ended
constexpr int kStandDownCrashTailFrames = 10;
constexpr float kStandDownDriftBar = 0.001f;       // m a dent may drift across the round trip
constexpr float kStandDownDentBar = 0.001f;        // m a dent must be deep
// Used from both sides: the mean dent must lie below it before the crash and above it afterwards.
// A repaired car at 0.0005 m that ends at 0.006 m passes; one that starts at 0.003 m fails however
// hard it hits.
constexpr float kStandDownDentMeanBar = 0.002f;    // m of mean dent before and after the crash
constexpr float kStandDownLiveDeltaBar = 0.01f;    // m the crash must move the live mesh
constexpr float kMemoryCapTinyMB = 0.001f;         // MB, a cap every built solver is over
constexpr float kMemoryBehindCamera = 25.0f;       // m behind the main camera the vehicle is put
constexpr float kMemoryHoldSeconds = 6.5f;         // s of physics-clock time held off screen
// Second limit for waits on the physics clock, which stands still when game time is paused.
// Unscaled time keeps running, so such a wait ends after 40 s instead of hanging the probe.
constexpr float kMemoryWaitUnscaled = 40.0f;       // s, the unscaled bound of every memory-pass wait
constexpr double kMemoryDormantExitSeconds = 12.0;  // s of physics-clock time to leave Dormant
constexpr int kMemoryDormantSteps = 10;
constexpr int kMemoryHandSteps = 3;
constexpr float kMemoryBakeDriftLimit = 1.0f;      // m the release may move a vertex at most
// Half of a side: the view test doubles it, which gives a cube of 6 m around the vehicle's centre.
constexpr float kMemoryHalfExtent = 3.0f;          // m, the vehicle's box for the view test

const char* const kStandDownNoSolver =
    "no live solver with built islands and readable mesh data \u2014 no budget-t2-* assertion emitted";
const char* const kMemoryNoSolver =
    "no live solver with built islands and readable mesh data \u2014 no budget-t3-* assertion emitted";

// The deformed vertices of mesh `index`, or none when either list lacks it.
const std::vector<Vector3>* StandDownDeformed(const VEXA_Damage* damage, int index) {
  // Rejects a negative index, which the deepest-dent search can hand over, and an index past the
  // end of either list. With 3 authored and 2 damaged entries, index 2 gives null. The result
  // points into the live list, so a caller that needs a fixed state has to copy it.
  if (damage == nullptr || index < 0 || !damage->originalMeshData || !damage->damagedMeshData) return nullptr;
  const auto k = static_cast<std::size_t>(index);
  if (k >= damage->originalMeshData.size() || k >= damage->damagedMeshData.size()) return nullptr;
  return &damage->damagedMeshData[k].meshVerts;
}

const std::vector<Vector3>* StandDownAuthored(const VEXA_Damage* damage, int index) {
  // Goes through the deformed lookup for its bounds checks, so the authored and deformed lists of
  // one mesh are either both available or both null.
  if (StandDownDeformed(damage, index) == nullptr) return nullptr;
  return &damage->originalMeshData[static_cast<std::size_t>(index)].meshVerts;
}

// Shared entry condition of both sections. It asks for readable mesh data as well as built
// islands, because the checks compare vertices and not just tiers and counters.
bool StandDownGate(const VEXA_DeformationSolver* solver, const VEXA_Damage* damage) {
  return solver != nullptr && damage != nullptr && damage->originalMeshData && damage->damagedMeshData &&
         solver->IslandsBuilt();
}

// Clears linear and angular velocity; does nothing when the vehicle or its body is gone. The
// off-screen waits call it every frame, since a single call would not hold a body that forces keep
// acting on.
void StandDownStill(VEXA_CarController* vehicle) {
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (body == nullptr) return;
  body->SetVelocity(Vector3::zero());
  body->SetAngularVelocity(Vector3::zero());
}

}  // namespace

// ---------------------------------------------------------------------------
// Standing down

platform::Coroutine VEXA_DamageProbe::RunBudgetDemotion(platform::Ref<VEXA_DeformationSolver> solver) {
  // This raw pointer is used only up to the first suspension. Later steps ask car.get() again,
  // because the vehicle may have been destroyed while the coroutine waited.
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr || !StandDownGate(solver.get(), CarDamage())) {
    // A scene that cannot host the section is recorded under a skip name with a true result, so it
    // shows up in the report without counting as a failure.
    Check("budget-t2-section-skipped", true, kStandDownNoSolver);
    co_return;
  }
  // Reads the reference afresh on every call, so a solver destroyed during a wait shows up as null
  // rather than as a stale pointer.
  const auto solverNow = [&] { return solver.get(); };
  const Vector3 forward = vehicle->transform().forward();
  // With the vehicle at the origin facing (0, 0, 1), the impact lands at (0, 0, 1.5) with normal
  // (0, 0, -1), pointing back at the car. Both values are fixed here and used again in D3, as
  // nothing moves the car on purpose in between.
  const Vector3 impactPoint = vehicle->transform().position() + forward * kStandDownImpactReach;
  const Vector3 impactNormal = -forward;
  const auto inject = [&](Vector3 point, Vector3 normal) {
    if (VEXA_DeformationSolver* s = solverNow()) s->InjectImpact(point, normal, kStandDownImpulse);
  };
  DamageProbeBudgetGiveBack giveBack(*this, false);
  // Armed before the slot or an override is touched. The early return in D2 also comes before
  // those changes.
  giveBack.Arm(DamageProbeFindManager());

  // D1. A dent to carry across.
  inject(impactPoint, impactNormal);
  co_await WaitPhysicsSteps(6);

  // D2. The demotion: no exemption, a budget nothing fits.
  const int mesh = DeepestDentMeshIndex();
  // Fetched after the wait and used only until the next one; later reads go through CarDamage()
  // again.
  const VEXA_Damage* damage = CarDamage();
  if (StandDownDeformed(damage, mesh) == nullptr) {
    Check("budget-t2-section-skipped", true,
          "the solver produced no measurable dent to demote across (deepestDentMeshIndex=" + std::to_string(mesh) +
              ") \u2014 no budget-t2-* assertion emitted");
    co_return;
  }
  // A full copy, not a pointer: the drift lambda compares later states of the same list with it,
  // and a pointer would compare the list with itself.
  const std::vector<Vector3> before = *StandDownDeformed(damage, mesh);
  const float depth = MaxVertexDrift(StandDownAuthored(damage, mesh), StandDownDeformed(damage, mesh));
  // Drift is measured against the state just before demotion, not against the authored shape, so
  // the dent itself does not count as movement.
  const auto drift = [&] { return MaxVertexDrift(&before, StandDownDeformed(CarDamage(), mesh)); };
  // Both counters are read before the slot is cleared. The step count is the baseline for D4, and
  // the awake particles prove that the solver had a cost for the budget to object to.
  const std::int32_t solveStepsBefore = solverNow() != nullptr ? solverNow()->SolveStepCount() : 0;
  const std::int32_t awakeParticlesBefore = solverNow() != nullptr ? solverNow()->AwakeParticleCount() : 0;
  giveBack.ClearPlayerSlot();
  VEXA_DeformationBudget::SetBudgetOverride(kStandDownBudgetMs);
  // One physics step is all the budget gets to demote the vehicle; D3 reads the outcome straight
  // after it.
  co_await WaitPhysicsSteps(1);

  // D3. Stood down: meshes handed back, islands baked, asleep and kept.
  {
    VEXA_DeformationSolver* s = solverNow();
    VEXA_Damage* d = CarDamage();
    const bool owns = d != nullptr && d->SolverOwnsMeshes();
    const bool legacy = s != nullptr && s->CurrentTier() == Tier::Legacy;
    const std::int32_t islands = s != nullptr ? s->IslandCount() : 0;
    const std::int32_t awake = s != nullptr ? s->AwakeIslandCount() : 0;
    const bool live = s != nullptr && s->HasLiveIslands();
    // A vanished solver counts as disposed, because the check below wants the opposite and must
    // then fail.
    const bool disposed = s == nullptr || s->AllBuffersDisposed();
    const float moved = drift();
    Check("budget-t2-solver-stands-down", awakeParticlesBefore > 0 && legacy && !owns,
          "a non-exempt awake vehicle under a 0.001 ms budget must hand its meshes back: tier=" + DamageProbeTierText(s) +
              " ownsMeshes=" + platform::FormatBool(owns) + " awakeParticlesBefore=" + std::to_string(awakeParticlesBefore));
    Check("budget-t2-islands-baked-and-asleep", s != nullptr && awake == 0 && !live,
          "standing down must bake and sleep every island: awakeIslands=" + std::to_string(awake) + "/" +
              std::to_string(islands) + " hasLiveIslands=" + platform::FormatBool(live));
    // Compared with exactly zero, not a tolerance. The mesh should already hold what the islands
    // hold at this point, so handing it back has nothing to change.
    Check("budget-t2-mesh-state-preserved", moved == 0.0f,
          "demotion must not move a single vertex; drift = " + platform::Format(moved, "F9") + " m on mesh " +
              std::to_string(mesh) + " (dent depth " + platform::Format(depth, "F4") + " m)");
    Check("budget-t2-islands-retained", islands > 0 && !disposed,
          "T2 must retain islands (only T3 disposes); islands=" + std::to_string(islands) +
              " disposed=" + platform::FormatBool(disposed));
  }
  // Standing down put the islands to sleep, and a sleeping solver would not step in any case. This
  // impact wakes them, so that an unchanged step count in D4 proves the tier stopped the solve.
  inject(impactPoint, impactNormal);
  // Read before the next physics step, so it shows the wake-up caused by the impact alone.
  const std::int32_t awakeDemoted = solverNow() != nullptr ? solverNow()->AwakeIslandCount() : 0;
  co_await WaitPhysicsSteps(3);

  // D4. Nothing solved or written while stood down, then the way back.
  const std::int32_t awakeBeforePromotion = solverNow() != nullptr ? solverNow()->AwakeIslandCount() : 0;
  {
    VEXA_DeformationSolver* s = solverNow();
    // The fallback of -1 cannot equal a real step count, so a destroyed solver fails the
    // comparison instead of passing it.
    const std::int32_t steps = s != nullptr ? s->SolveStepCount() : -1;
    const bool legacy = s != nullptr && s->CurrentTier() == Tier::Legacy;
    const float moved = drift();
    // The baseline dates from before the demotion, so the equality covers the step that demoted
    // the vehicle as well as the three waited since: 1 + 3 = 4 steps without a solve.
    Check("budget-t2-solve-actually-stops", awakeDemoted > 0 && legacy && steps == solveStepsBefore && moved == 0.0f,
          "3 fixed steps at Legacy with " + std::to_string(awakeDemoted) +
              " island(s) awake and a fresh impact injected: solveStepCount " + std::to_string(solveStepsBefore) +
              " -> " + std::to_string(steps) + " (must not move), tier=" + DamageProbeTierText(s) +
              ", meshDrift=" + platform::Format(moved, "F9") + " m");
  }
  // A negative value withdraws the override, unlike zero, which the memory cap uses further down
  // to mean no cap at all.
  VEXA_DeformationBudget::SetBudgetOverride(-1.0f);
  giveBack.Run();
  // Armed again at once, because D6 empties the player slot a second time and needs its own
  // give-back.
  giveBack.Arm(DamageProbeFindManager());
  {
    // Promotion may take many frames, so this polls against real time. The loop also ends if the
    // solver disappears; D5 then reports the failure.
    const double deadline = platform::Time::realtimeSinceStartupAsDouble() + kStandDownPromoteSeconds;
    while (solverNow() != nullptr && solverNow()->CurrentTier() != Tier::Full &&
           platform::Time::realtimeSinceStartupAsDouble() < deadline)
      co_await platform::NextFrame{};
  }
  co_await WaitPhysicsSteps(1);

  // D5. Promoted: the solver rebinds to the mesh state.
  {
    VEXA_DeformationSolver* s = solverNow();
    VEXA_Damage* d = CarDamage();
    const bool full = s != nullptr && s->CurrentTier() == Tier::Full;
    const bool owns = d != nullptr && d->SolverOwnsMeshes();
    const std::int32_t awake = s != nullptr ? s->AwakeIslandCount() : 0;
    const float moved = drift();
    Check("budget-t2-promotes-back-to-full", full && owns,
          "tier after the budget and the player slot were restored: " + DamageProbeTierText(s) +
              " ownsMeshes=" + platform::FormatBool(owns));
    // Needs awake islands before the promotion and none after it. Without the first half, islands
    // that had been asleep all along would pass as rebound.
    Check("budget-t2-promotion-rebinds-not-resumes", awakeBeforePromotion > 0 && s != nullptr && awake == 0,
          "promotion must rebind, not resume: awakeIslands " + std::to_string(awakeBeforePromotion) + " -> " +
              std::to_string(awake) +
              " (a bare resume would leave them awake and stepping from island state the legacy path never wrote to)");
    // The depth condition keeps an undented mesh from passing: zero drift means something only if
    // there was more than 1 mm of dent to lose.
    Check("budget-t2-dent-survives-round-trip", moved < kStandDownDriftBar && depth > kStandDownDentBar,
          "dent drift across a demote/promote round trip: " + platform::Format(moved, "F6") + " m against a " +
              platform::Format(depth, "F4") + " m dent on mesh " + std::to_string(mesh));
  }

  // D6. A wall crash taken at Legacy, through the damage module's own path.
  if (wall.get() != nullptr) {
    if (VEXA_Damage* d = CarDamage()) {
      // The dents from D1 and D3 have to go first, because the crash check demands a mean dent
      // under 2 mm at its start.
      d->MarkDamaged();
      d->repairNow = true;
    }
    co_await WaitForRepair(3);
    co_await ParkAtLaneStart();
    giveBack.ClearPlayerSlot();
    VEXA_DeformationBudget::SetBudgetOverride(kStandDownBudgetMs);
    // The car was parked since D1, so the old impact point no longer fits. This takes the point
    // and the normal from the pose at the moment of the call.
    const auto injectAhead = [&] {
      if (VEXA_CarController* c = car.get()) {
        const Vector3 f = c->transform().forward();
        inject(c->transform().position() + f * kStandDownImpactReach, -f);
      }
    };
    // Two impacts are needed. The first wakes the solver so that the budget demotes it, which puts
    // the islands back to sleep; the second wakes them again, so the crash is taken by a solver
    // with work pending that still may not step.
    injectAhead();
    co_await WaitPhysicsSteps(2);
    injectAhead();
    co_await WaitPhysicsSteps(1);

    const auto ownsMeshes = [this] {
      VEXA_Damage* d = CarDamage();
      return d != nullptr && d->SolverOwnsMeshes();
    };
    // Starts from the state before the crash and can only turn false afterwards. One frame in
    // which the solver owns the meshes is enough to fail the check, even if it gives them back
    // later.
    bool stoodDown = !ownsMeshes() && solverNow() != nullptr && solverNow()->CurrentTier() == Tier::Legacy;
    const std::int32_t stepsBefore = solverNow() != nullptr ? solverNow()->SolveStepCount() : 0;
    const float liveBefore = LiveMeshDeltaMax();
    const float dentBefore = DentMean();
    // A change of this stamp is the evidence that the damage module registered the crash at all.
    const std::int32_t stampBefore = CarDamage() != nullptr ? CarDamage()->damageStamp : 0;

    if (VEXA_CarController* c = car.get()) {
      if (platform::Rigidbody* body = c->Rigid().get()) {
        const platform::GameObject* target = wall.get();
        // The height difference is dropped so that the car is aimed level. A wall at (10, 2, 0)
        // and a car at (0, 0.5, 0) give (10, 0, 0), then the direction (1, 0, 0).
        Vector3 d = target != nullptr
                        ? VEXA_DamageProbeExtensions::WithY(target->transform().position() - c->transform().position(), 0.0f)
                        : Vector3::zero();
        // Without a wall object, or with the car level with its centre, there is no direction to
        // normalise. The zero vector then selects the identity rotation below, since LookRotation
        // needs a real direction.
        d = d.magnitude() >= 1e-5f ? d.normalized() : Vector3::zero();
        c->transform().SetRotation(d == Vector3::zero() ? platform::Quaternion::identity()
                                                        : platform::Quaternion::LookRotation(d, Vector3::up()));
        // The turn was made on the transform, so it is pushed to the physics side before the body
        // gets its speed. The velocity is set last because it uses the new forward axis.
        platform::Physics::SyncTransforms();
        body->SetVelocity(c->transform().forward() * kStandDownCrashSpeed);
        body->SetAngularVelocity(Vector3::zero());
      }
    }
    float crashSeconds = 0.0f;
    co_await PollGameTime(
        [&] {
          // The condition returns true for as long as the crash goes on. Starting at 14 m/s it
          // stays above the 2 m/s limit until the wall stops the car, and ownership is sampled on
          // each poll meanwhile.
          VEXA_CarController* c = car.get();
          const platform::Rigidbody* body = c != nullptr ? c->Rigid().get() : nullptr;
          if (body == nullptr || body->velocity().magnitude() <= kStandDownStopSpeed) return false;
          if (ownsMeshes()) stoodDown = false;
          return true;
        },
        kStandDownCrashSeconds, crashSeconds);
    // Gives damage that is applied late a few frames to arrive, with ownership still watched,
    // before the results are read.
    for (int i = 0; i < kStandDownCrashTailFrames; ++i) {
      if (ownsMeshes()) stoodDown = false;
      co_await platform::NextFrame{};
    }

    const float dentAfter = DentMean();
    const float liveAfter = LiveMeshDeltaMax();
    const std::int32_t stepsAfter = solverNow() != nullptr ? solverNow()->SolveStepCount() : -1;
    const std::int32_t stampAfter = CarDamage() != nullptr ? CarDamage()->damageStamp : 0;
    const int deepest = DeepestDentMeshIndex();
    // Used for the message only; with no dented mesh the index is negative and the depth reads 0.
    const float legacyDent =
        deepest < 0 ? 0.0f : MaxVertexDrift(StandDownAuthored(CarDamage(), deepest), StandDownDeformed(CarDamage(), deepest));
    // The conditions support one another: the step count and the flag show that the solver took no
    // part, the stamp shows that a hit took place, and the mean dent and the live mesh show that
    // it left a visible shape.
    Check("budget-t2-legacy-dent-lands-while-stood-down",
          stoodDown && stepsAfter == stepsBefore && stampAfter > stampBefore && dentBefore < kStandDownDentMeanBar &&
              dentAfter > kStandDownDentMeanBar && liveAfter > kStandDownLiveDeltaBar,
          "14 m/s wall crash taken entirely at Legacy: stoodDownThroughout=" + platform::FormatBool(stoodDown) +
              " solveStepCount " + std::to_string(stepsBefore) + " -> " + std::to_string(stepsAfter) +
              " (must not move) damageStamp " + std::to_string(stampBefore) + " -> " + std::to_string(stampAfter) +
              " (must move, or the car never reached the wall); dentMean " + platform::Format(dentBefore, "F6") +
              " -> " + platform::Format(dentAfter, "F6") + " m; live mesh " + platform::Format(liveBefore, "F4") +
              " -> " + platform::Format(liveAfter, "F4") + " m; deepest legacy dent " +
              platform::Format(legacyDent, "F4") + " m on mesh " + std::to_string(deepest));
    co_await ParkAtLaneStart();
  }

  // D7. Give back, repair, and the memory pass.
  giveBack.Run();
  // Leaves the memory pass an undented car, so that the depth it measures comes from its own
  // impact.
  if (VEXA_Damage* d = CarDamage()) d->repairNow = true;
  co_await WaitForRepair(3);
  co_await RunBudgetMemoryPass(solver);
}

// ---------------------------------------------------------------------------
// The memory pass

bool VEXA_DamageProbe::IsVehicleOutsideFrustum(const platform::Camera* camera) {
  VEXA_CarController* vehicle = car.get();
  // Without a camera or a vehicle the answer is false, meaning that being off screen could not be
  // confirmed.
  if (camera == nullptr || vehicle == nullptr) return false;
  const platform::Rigidbody* body = vehicle->Rigid().get();
  // The centre of mass is preferred because the transform's origin may sit away from the middle of
  // the body.
  const Vector3 centre = body != nullptr ? body->worldCenterOfMass() : vehicle->transform().position();
  platform::Plane planes[platform::kFrustumPlaneCount];
  platform::CalculateFrustumPlanes(*camera, planes);
  const platform::Bounds box(centre, Vector3::one() * (2.0f * kMemoryHalfExtent));
  // The plane test accepts a box that is only partly in view, so true here means that no part of
  // the 6 m cube reaches into the frustum.
  return !platform::TestPlanesAABB(planes, platform::kFrustumPlaneCount, box);
}

// Waits on the physics clock while keeping the car in place, so that it cannot roll back into
// view. At normal speed a 6.5 s hold ends by the first condition; with game time paused the second
// ends it after 40 s.
platform::Coroutine VEXA_DamageProbe::HoldOffScreen(float fixedSeconds) {
  const double start = platform::Time::fixedTimeAsDouble();
  float unscaled = 0.0f;
  while (platform::Time::fixedTimeAsDouble() - start < static_cast<double>(fixedSeconds) &&
         unscaled < kMemoryWaitUnscaled) {
    StandDownStill(car.get());
    unscaled += platform::Time::unscaledDeltaTime();
    co_await platform::NextFrame{};
  }
}

platform::Coroutine VEXA_DamageProbe::RunBudgetMemoryPass(platform::Ref<VEXA_DeformationSolver> solver) {
  // M1. The gate and the island memory.
  if (car.get() == nullptr || !StandDownGate(solver.get(), CarDamage())) {
    Check("budget-t3-section-skipped", true, kMemoryNoSolver);
    co_return;
  }
  const auto solverNow = [&] { return solver.get(); };
  // Kept for the message in M8, which shows the bytes before and after the release. A value of
  // 6291456 B prints as 6.000 MB.
  const std::int64_t builtBytes = solver->EstimatedIslandBytes();
  Check("budget-t3-reports-memory", builtBytes > 0,
        "a built solver must report non-zero island memory: " + std::to_string(builtBytes) + " B (" +
            platform::Format(static_cast<double>(builtBytes) / 1048576.0, "F3") + " MB) across " +
            std::to_string(solver->IslandCount()) +
            " island(s) (reference: 5.998 MB on the demo's shipped vehicles at maxParticlesPerMesh 4000, about "
            "8.11 MB at the default of 6000)");
  VEXA_SceneManager* manager = DamageProbeFindManager();
  if (manager == nullptr || manager->activeMainCamera.get() == nullptr) {
    Check("budget-t3-section-skipped", true,
          "no VEXA_SceneManager with an active main camera \u2014 every vehicle reads as on screen by design, so no "
          "vehicle is ever eligible for the memory pass in this scene");
    co_return;
  }
  DamageProbeBudgetGiveBack giveBack(*this, true);
  giveBack.Arm(manager);
  // The raw pointer must not be relied on across a wait; M4 reads the manager through this
  // reference and copes with null.
  const platform::Ref<VEXA_SceneManager> managerRef = manager;
  co_await ParkAtLaneStart();

  const auto inject = [&](Vector3 point, Vector3 normal) {
    if (VEXA_DeformationSolver* s = solverNow()) s->InjectImpact(point, normal, kStandDownImpulse);
  };
  // Works from the current pose because the car is moved during this pass. If the vehicle is gone,
  // both arguments keep their previous values.
  const auto impactNow = [this](Vector3& point, Vector3& normal) {
    if (const VEXA_CarController* c = car.get()) {
      const Vector3 f = c->transform().forward();
      point = c->transform().position() + f * kStandDownImpactReach;
      normal = -f;
    }
  };

  // M2. A dent.
  Vector3 impactPoint, impactNormal;
  impactNow(impactPoint, impactNormal);
  inject(impactPoint, impactNormal);
  co_await WaitPhysicsSteps(6);

  // M3. No exemption, a budget nothing fits, no memory cap.
  const int mesh = DeepestDentMeshIndex();
  if (StandDownDeformed(CarDamage(), mesh) == nullptr) {
    Check("budget-t3-section-skipped", true,
          "the solver produced no measurable dent to carry across a dispose (deepestDentMeshIndex=" +
              std::to_string(mesh) + ") \u2014 no further budget-t3-* assertion emitted");
    co_return;
  }
  // Taken before the vehicle is demoted; M8 needs it to show that a real dent was carried across.
  const float depth = MaxVertexDrift(StandDownAuthored(CarDamage(), mesh), StandDownDeformed(CarDamage(), mesh));
  giveBack.ClearPlayerSlot();
  VEXA_DeformationBudget::SetBudgetOverride(kStandDownBudgetMs);
  // Zero switches the cap off, so that over the coming hold the tiny CPU budget is the only
  // pressure on the vehicle.
  VEXA_DeformationBudget::SetMemoryCapOverride(0.0f);
  co_await WaitPhysicsSteps(1);
  // The demotion in the step before put the islands to sleep, so they are woken again. The impact
  // point is still valid, as the car is moved only in M4.
  inject(impactPoint, impactNormal);
  co_await WaitPhysicsSteps(1);

  // M4. The player camera off, the vehicle 25 m behind the main camera.
  if (const std::vector<VEXA_Camera*> cameras = platform::FindObjectsOfType<VEXA_Camera>(true); !cameras.empty()) {
    // The camera is noted together with whether this pass disabled it, so one that was already off
    // is not mistaken for one to switch back on. Left running, the player camera could move the
    // view while the car is being held out of it.
    budgetCameraUnderTest = cameras.front();
    if (cameras.front()->enabled()) {
      cameras.front()->SetEnabled(false);
      budgetCameraDisabledByUs = true;
    }
  }
  const platform::Ref<platform::Camera> frustumCamera =
      managerRef.get() != nullptr ? managerRef->activeMainCamera.get() : nullptr;
  if (VEXA_CarController* c = car.get(); c != nullptr && frustumCamera.get() != nullptr) {
    const platform::Transform& view = frustumCamera->transform();
    // A camera at (10, 5, 40) looking along (0, 0, 1) gives (10, 5, 15). Only x and z are kept and
    // the height comes from the launch lane, so a camera pitched down by 30 degrees leaves about
    // 21.7 m of horizontal distance.
    const Vector3 behind = view.position() - view.forward() * kMemoryBehindCamera;
    const Vector3 place(behind.x, launchLanePos.y, behind.z);
    const platform::Quaternion facing = platform::Quaternion::LookRotation(Vector3::forward(), Vector3::up());
    if (platform::Rigidbody* body = c->Rigid().get()) {
      // Body and transform both get the pose, so neither can carry the old one over to the other.
      // The velocities are cleared before the sync, or the car would leave its new place with its
      // old motion.
      body->SetPosition(place);
      body->SetRotation(facing);
    }
    c->transform().SetPositionAndRotation(place, facing);
    StandDownStill(c);
    platform::Physics::SyncTransforms();
  }
  // Lets physics take over the new pose before the view test reads the body's centre of mass.
  co_await WaitPhysicsSteps(1);

  // M5. Held off screen at Legacy with no cap.
  const bool offScreen = IsVehicleOutsideFrustum(frustumCamera.get());
  double dwellStart = platform::Time::fixedTimeAsDouble();
  co_await HoldOffScreen(kMemoryHoldSeconds);

  // M6. Cost pressure alone never releases; nor does an over-cap scene with
  // the master switch off.
  {
    VEXA_DeformationSolver* s = solverNow();
    const bool legacy = s != nullptr && s->CurrentTier() == Tier::Legacy;
    const bool built = s != nullptr && s->IslandsBuilt();
    const std::int64_t bytes = s != nullptr ? s->EstimatedIslandBytes() : 0;
    // Legacy is required as well as intact memory. A vehicle still at Full would also have kept
    // its islands, but would say nothing about how far cost pressure can push it down.
    Check("budget-t3-not-reached-by-cpu-pressure", legacy && built && bytes > 0,
          "CPU pressure alone must never reach Dormant \u2014 off screen (confirmed=" + platform::FormatBool(offScreen) +
              "), non-exempt, awake, " +
              platform::Format(platform::Time::fixedTimeAsDouble() - dwellStart, "F1") +
              " s at tier, under a 0.001 ms budget, with the memory cap disabled: tier=" + DamageProbeTierText(s) +
              " islandsBuilt=" + platform::FormatBool(built) + " bytes=" + std::to_string(bytes));
  }
  if (VEXA_Settings::Instance() != nullptr) {
    // Kept as an optional, so that having no override is restored as exactly that and not as a
    // forced true or false.
    const std::optional<bool> keptEnabled = VEXA_DeformationBudget::EnabledOverride();
    VEXA_DeformationBudget::SetEnabledOverride(false);
    // No wait separates the two overrides, so the budget never sees the tiny cap while the switch
    // is still on.
    VEXA_DeformationBudget::SetMemoryCapOverride(kMemoryCapTinyMB);
    co_await WaitPhysicsSteps(2);
    {
      VEXA_DeformationSolver* s = solverNow();
      const bool built = s != nullptr && s->IslandsBuilt();
      const std::int32_t islands = s != nullptr ? s->IslandCount() : 0;
      const std::int64_t bytes = s != nullptr ? s->EstimatedIslandBytes() : 0;
      const bool disposed = s == nullptr || s->AllBuffersDisposed();
      const std::int64_t brokerTotal = VEXA_DeformationBudget::TotalIslandBytes();
      const bool full = s != nullptr && s->CurrentTier() == Tier::Full;
      // Full is expected although the budget override and the empty slot still apply, because with
      // the switch off none of them may count.
      Check("budget-t3-honours-master-switch", built && bytes > 0 && !disposed && brokerTotal == 0 && full,
            "with deformationBudgetEnabled off, a vehicle one step from a dispose must keep every byte and read Full: "
            "islandsBuilt=" +
                platform::FormatBool(built) + " islands=" + std::to_string(islands) + " bytes=" +
                std::to_string(bytes) + " brokerTotal=" + std::to_string(brokerTotal) +
                " (must be 0 \u2014 the pass returns before summing) tier=" +
                (s != nullptr ? DamageProbeTierName(s->CurrentTier()) : "none"));
    }
    // The switch returns together with a disabled cap and no wait in between. If the tiny cap were
    // still set, the pass could release the islands before M7 has used them.
    VEXA_DeformationBudget::SetEnabledOverride(keptEnabled);
    VEXA_DeformationBudget::SetMemoryCapOverride(0.0f);
    // Switching the budget off brought the solver back to Full, so the stand-down has to be
    // repeated: one impact to be demoted on, one to wake the islands afterwards. The point is new
    // because the car now stands behind the camera.
    Vector3 parkedPoint, parkedNormal;
    impactNow(parkedPoint, parkedNormal);
    inject(parkedPoint, parkedNormal);
    co_await WaitPhysicsSteps(1);
    inject(parkedPoint, parkedNormal);
    co_await WaitPhysicsSteps(1);
    dwellStart = platform::Time::fixedTimeAsDouble();
    // The vehicle left Legacy in between, so the full hold is served again before the cap is
    // tightened in M7.
    co_await HoldOffScreen(kMemoryHoldSeconds);
  }

  // M7. Island steps driven by hand: the stood-down solver writes none of it.
  std::vector<Vector3> releaseCopy;
  // The mesh as it stands before the hand-driven steps. Both drifts in M8 start from this copy:
  // one across the steps, the other across the release.
  if (const std::vector<Vector3>* verts = StandDownDeformed(CarDamage(), mesh)) releaseCopy = *verts;
  int handSteps = 0;
  if (VEXA_DeformationSolver* s = solverNow()) {
    VEXA_DeformationIsland* island = nullptr;
    // Takes the first island that belongs to the measured mesh; steps on another island would not
    // show up in the comparison.
    for (std::int32_t i = 0; i < s->IslandCount() && island == nullptr; ++i)
      if (VEXA_DeformationIsland* candidate = s->GetIsland(i); candidate != nullptr && candidate->MeshDataIndex() == mesh)
        island = candidate;
    // With no such island, or a sleeping one, handSteps stays 0 and the two checks in M8 that need
    // it fail rather than pass untested.
    if (island != nullptr && island->IsAwake()) {
      VEXA_DeformationIsland::SolveParams params;
      // The solver's own settings are copied over so that the hand-driven steps behave like
      // regular ones, at the length of one fixed physics step.
      params.deltaTime = platform::Time::fixedDeltaTime();
      params.substeps = s->substeps;
      params.iterations = s->solverIterations;
      params.velocityDamping = s->velocityDamping;
      params.anchorCompliance = s->anchorCompliance;
      params.anchorComplianceScale = 1.0f;
      params.stretchCompliance = s->stretchCompliance;
      params.bendCompliance = s->bendCompliance;
      params.plasticYield = s->plasticYield;
      params.plasticRate = s->plasticRate;
      const VEXA_Damage* d = CarDamage();
      params.maximumDamage = d != nullptr ? d->maximumDamage : 0.0f;
      params.sleepVelocity = VEXA_DeformationSolver::SleepVelocity;
      params.settleTime = s->settleTime;
      params.maxAwakeTime = s->maxAwakeTime;
      params.suspendPlasticity = false;
      params.suspendAwakeTimeout = false;
      // Counts only the steps that report true, so the result lies between 0 and 3.
      for (int i = 0; i < kMemoryHandSteps; ++i)
        if (island->Step(params)) ++handSteps;
    }
  }
  // Measured before the cap is tightened. At this point the particles have moved and the mesh has
  // not, and that gap is what the release must bake.
  const float unwrittenDrift = MaxVertexDrift(&releaseCopy, StandDownDeformed(CarDamage(), mesh));
  // Has to follow the hand-driven steps: once the cap is exceeded the islands are released, and
  // there would be nothing left to drive.
  VEXA_DeformationBudget::SetMemoryCapOverride(kMemoryCapTinyMB);
  co_await WaitPhysicsSteps(1);

  // M8. Over the cap: baked, then released.
  const std::int64_t bytesAfterRelease = solverNow() != nullptr ? solverNow()->EstimatedIslandBytes() : 0;
  {
    VEXA_DeformationSolver* s = solverNow();
    VEXA_Damage* d = CarDamage();
    const bool dormant = s != nullptr && s->CurrentTier() == Tier::Dormant;
    // Here a vanished solver counts as not disposed, the reverse of D3 and M6, because this check
    // wants the buffers gone. In each place the fallback is the value that makes the check fail.
    const bool disposed = s != nullptr && s->AllBuffersDisposed();
    const std::int32_t islands = s != nullptr ? s->IslandCount() : 0;
    const bool owns = d != nullptr && d->SolverOwnsMeshes();
    const float releaseDrift = MaxVertexDrift(&releaseCopy, StandDownDeformed(d, mesh));
    Check("budget-t3-releases-over-cap", dormant && disposed && islands == 0 && bytesAfterRelease == 0 && !owns,
          "an off-screen vehicle held at Legacy past the dwell must release its islands once the scene is over the "
          "memory cap: tier=" +
              DamageProbeTierText(s) + " disposed=" + platform::FormatBool(disposed) + " islands=" +
              std::to_string(islands) + " bytes " + std::to_string(builtBytes) + " -> " +
              std::to_string(bytesAfterRelease) + " ownsMeshes=" + platform::FormatBool(owns) +
              " offScreenConfirmed=" + platform::FormatBool(offScreen));
    Check("budget-t3-mesh-state-preserved", handSteps > 0 && unwrittenDrift == 0.0f && depth > kStandDownDentBar,
          "a stood-down solver must not write the mesh, however far its particles are driven: " +
              std::to_string(handSteps) + " hand-driven island step(s) moved the mesh by " +
              platform::Format(unwrittenDrift, "F9") + " m on mesh " + std::to_string(mesh) + " carrying a " +
              platform::Format(depth, "F4") + " m dent (must be exactly 0)");
    // The drift must be above 0 and at most 1 m. Exactly 0 would mean the pending particle motion
    // was dropped, 0.004 m passes, and 1.5 m would mean the bake wrote a broken shape.
    Check("budget-t3-bakes-before-dispose",
          handSteps > 0 && releaseDrift > 0.0f && releaseDrift <= kMemoryBakeDriftLimit,
          "the dispose must bake first, or the un-written particle motion is lost: drift = " +
              platform::Format(releaseDrift, "F9") + " m on mesh " + std::to_string(mesh) +
              " across the release (must be > 0 \u2014 it reads exactly 0 without BakeAndSleepAll), from " +
              std::to_string(handSteps) + " hand-driven step(s) the stopped solve never wrote back");
  }
  // The cap stays exceeded during these steps, which gives the solver ten chances to rebuild when
  // it should not.
  co_await WaitPhysicsSteps(kMemoryDormantSteps);

  // M9. Dormant builds nothing; the cap lifted, it comes back and rebuilds.
  {
    VEXA_DeformationSolver* s = solverNow();
    const bool dormant = s != nullptr && s->CurrentTier() == Tier::Dormant;
    const bool built = s != nullptr && s->IslandsBuilt();
    const std::int32_t islands = s != nullptr ? s->IslandCount() : 0;
    const std::int64_t bytes = s != nullptr ? s->EstimatedIslandBytes() : 0;
    Check("budget-t3-no-rebuild-while-dormant", dormant && !built && islands == 0 && bytes == 0,
          "a Dormant solver must not rebuild the islands the memory pass just released: tier=" +
              std::string(s != nullptr ? DamageProbeTierName(s->CurrentTier()) : "none") + " islandsBuilt=" +
              platform::FormatBool(built) + " islands=" + std::to_string(islands) + " bytes=" +
              std::to_string(bytes) + " after 10 fixed steps");
  }
  // Withdraws only the cap override. The tiny budget and the empty slot remain, so the vehicle may
  // leave Dormant for a tier below Full; the check therefore asks only that it is no longer
  // Dormant.
  VEXA_DeformationBudget::SetMemoryCapOverride(-1.0f);
  const double exitStart = platform::Time::fixedTimeAsDouble();
  float exitUnscaled = 0.0f;
  // Bounded twice: 12 s of physics-clock time in the normal case, 40 s unscaled if that clock
  // stands still. The car is held still so that the wait does not change its position.
  while (solverNow() != nullptr && solverNow()->CurrentTier() == Tier::Dormant &&
         platform::Time::fixedTimeAsDouble() - exitStart < kMemoryDormantExitSeconds &&
         exitUnscaled < kMemoryWaitUnscaled) {
    StandDownStill(car.get());
    co_await platform::NextFrame{};
    exitUnscaled += platform::Time::unscaledDeltaTime();
  }
  Check("budget-t3-releases-back-under-cap",
        solverNow() != nullptr && solverNow()->CurrentTier() != Tier::Dormant,
        "restoring the cap must hand the memory back \u2014 Dormant is not an absorbing state: tier=" +
            DamageProbeTierText(solverNow()) + " after " +
            platform::Format(platform::Time::fixedTimeAsDouble() - exitStart, "F1") + " s");
  float rebuildUnscaled = 0.0f;
  // Leaving Dormant and having islands again are separate events, so the build gets a wait of its
  // own, limited by unscaled time alone.
  while (solverNow() != nullptr && !solverNow()->IslandsBuilt() && rebuildUnscaled < kMemoryWaitUnscaled) {
    StandDownStill(car.get());
    co_await platform::NextFrame{};
    rebuildUnscaled += platform::Time::unscaledDeltaTime();
  }
  {
    VEXA_DeformationSolver* s = solverNow();
    const bool built = s != nullptr && s->IslandsBuilt();
    const std::int32_t islands = s != nullptr ? s->IslandCount() : 0;
    const std::int64_t bytes = s != nullptr ? s->EstimatedIslandBytes() : 0;
    // Flag, count and bytes must all agree, so a solver that reports itself built with no islands
    // or no memory behind it fails.
    Check("budget-t3-rebuilds-after-release", built && islands > 0 && bytes > 0,
          "the deferred build must resume once the tier leaves Dormant: islandsBuilt=" + platform::FormatBool(built) +
              " islands=" + std::to_string(islands) + " bytes " + std::to_string(bytesAfterRelease) + " -> " +
              std::to_string(bytes) + " in " + platform::Format(rebuildUnscaled, "F1") + " s");
  }

  // M10. Give back, park and repair.
  giveBack.Run();
  co_await ParkAtLaneStart();
  if (VEXA_Damage* d = CarDamage()) {
    // Removes the dents of this pass, so that whatever runs next starts with an undamaged car.
    d->MarkDamaged();
    d->repairNow = true;
  }
  co_await WaitForRepair(3);
}

}  // namespace QuorvaneGames
