// The damage probe's budget integration section, on the live solver the
// deformation-solver section tested: the player's vehicle is never degraded,
// a non-exempt vehicle lands on the tier its cost affords (Softened at 60 %
// of its Full cost, with the staggered normals recalculation suppressed;
// Legacy at a budget nothing fits), a repair in flight floors the tier at
// Softened, a recompute allocates nothing, and only samples tagged Full
// move the fitted cost model. The fitted model is left as the sample
// streams leave it; the player slot and the millisecond override are given
// back however the section ends. It hands on to the stand-down section.

#include <cstdint>
#include <string>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/probes/VEXA_DamageProbeBudgetShared.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;
using Tier = VEXA_DeformationTier;

constexpr float kIntegrationImpulse = 2.0f;      // scaled impulse of every injected impact
constexpr float kIntegrationReach = 1.5f;        // m ahead of the vehicle the impacts land
// Small but positive: the same value serves the exempt, Legacy and repair checks, so their
// different outcomes come from the vehicle's state and not from the budget.
constexpr float kIntegrationFloorMs = 0.001f;    // ms, a budget no awake solver fits
// Has to stay below 1, so that Full does not fit, and above the share Softened costs, so that the
// allocator need not go on to Legacy. The arithmetic cases charge Softened 0.368 of Full when
// there is no fixed overhead.
constexpr float kIntegrationSoftenedShare = 0.6f;  // of the Full cost, the Softened budget
constexpr float kIntegrationSettleWait = 25.0f;  // unscaled s the islands may take to sleep
constexpr int kIntegrationRecomputes = 64;
constexpr int kIntegrationFitSamples = 200;
// Far longer than the 64 samples checked after it, so that the fit has settled on the single
// population before its reference values are read.
constexpr int kIntegrationSeedSamples = 1200;
constexpr int kIntegrationHoldSamples = 64;
constexpr float kIntegrationThrottledMs = 0.01f;
// Two different populations are needed to tell the fixed overhead from the cost per particle; a
// single one fixes only their sum.
constexpr std::int32_t kIntegrationSmallPopulation = 20000;
constexpr std::int32_t kIntegrationLargePopulation = 60000;
constexpr std::int32_t kIntegrationSinglePopulation = 16000;
constexpr float kIntegrationEvenMs = 2.4f;
// Belongs to the odd sample indices, so a stream of even length ends on it. The hold check relies
// on that for its last measured value.
constexpr float kIntegrationOddMs = 3.6f;

// The fitted values as the checks print them.
std::string IntegrationFitPair(float overheadBefore, float overheadNow, float marginalBefore, float marginalNow) {
  // The marginal cost per particle is tiny, so it is printed in exponent form; a fixed number of
  // decimals could hide a change.
  return "overhead " + platform::Format(overheadBefore, "F6") + " -> " +
         platform::Format(overheadNow, "F6") + ", marginal " + platform::Format(marginalBefore, "E3") + " -> " +
         platform::Format(marginalNow, "E3");
}

}  // namespace

// Takes the handle by value, so it stays valid in the coroutine's frame across the waits. The
// numbered steps build on one another: the awake islands, the override and the emptied player slot
// carry over from one to the next.
platform::Coroutine VEXA_DamageProbe::RunBudgetIntegration(platform::Ref<VEXA_DeformationSolver> solver) {
  // 1. Gate.
  if (!VEXA_DeformationBudget::IsEnabled()) {
    // Recorded as a pass so that the skip shows up in the results. Returning here also leaves out
    // the hand-on to the stand-down section at the end.
    Check("budget-integration-skipped", true,
          "VEXA_Settings.deformationBudgetEnabled is off \u2014 every tier is pinned Full by design, so no budget-* "
          "integration assertion was emitted");
    co_return;
  }
  // Looks the solver up again at each use because it may be destroyed during a wait; a raw pointer
  // kept across a co_await could dangle.
  const auto S = [&] { return solver.get(); };
  const auto awakeParticles = [&] { return S() != nullptr ? S()->AwakeParticleCount() : 0; };
  // Reports Full when there is no solver, so a check that expects Full must also require a live
  // solver or awake particles, as the ones below do.
  const auto tier = [&] { return S() != nullptr ? S()->CurrentTier() : Tier::Full; };
  const auto reason = [&] { return S() != nullptr ? S()->TierReason() : std::string("no solver"); };
  Vector3 impactPoint = Vector3::zero(), impactNormal = -Vector3::forward();
  if (VEXA_CarController* vehicle = car.get()) {
    // The normal points back at the vehicle from a spot 1.5 m ahead of it. Both are worked out
    // once, so later injections hit the same place in the world.
    impactNormal = -vehicle->transform().forward();
    impactPoint = vehicle->transform().position() + vehicle->transform().forward() * kIntegrationReach;
  }
  const auto inject = [&] {
    if (VEXA_DeformationSolver* s = S()) s->InjectImpact(impactPoint, impactNormal, kIntegrationImpulse);
  };
  // Islands due a normals recalculation over `window` steps, counted once
  // per step; with `whileSoftened`, stops (clearing `stayed`) at a step that
  // finds another tier.
  const auto countDue = [&](int window, bool whileSoftened, int& due, bool& stayed) -> platform::Coroutine {
    // The lambda captures by reference and is itself a coroutine, so it has to be awaited while
    // this routine's locals are alive, as both calls do.
    due = 0;
    for (int step = 0; step < window; ++step) {
      // Waits between readings but not before the first, so a window of 4 takes 4 readings and 3
      // waits, starting in the caller's own step.
      if (step > 0) co_await WaitPhysicsSteps(1);
      // Tested before counting, so a step at another tier adds nothing to the total. The caller
      // has to look at the flag, because the total then covers only part of the window.
      if (whileSoftened && tier() != Tier::Softened) {
        stayed = false;
        co_return;
      }
      for (std::int32_t i = 0; S() != nullptr && i < S()->IslandCount(); ++i)
        if (S()->IsNormalRecalcDue(i)) ++due;
    }
  };
  DamageProbeBudgetGiveBack giveBack(*this, false);
  // Remembers the current player vehicle, so it must run before the slot is emptied. Until it is
  // armed, the guard gives nothing back.
  giveBack.Arm(DamageProbeFindManager());

  // 2. Settle.
  float settle = 0.0f;
  // Uses unscaled time so that a slowed or paused game cannot stretch the wait. If the islands are
  // still awake at the limit, the loop ends and the idle check below fails on its particle count
  // instead of hanging.
  while (S() != nullptr && S()->HasLiveIslands() && settle < kIntegrationSettleWait) {
    co_await platform::NextFrame{};
    settle += platform::Time::unscaledDeltaTime();
  }
  co_await WaitPhysicsSteps(2);

  // 3. An idle player vehicle runs at Full.
  Check("budget-idle-vehicle-is-full", awakeParticles() == 0 && S() != nullptr && tier() == Tier::Full,
        std::string("tier on a settled vehicle with headroom: ") + DamageProbeTierName(tier()) + " (" + reason() +
            ") awakeParticles=" + std::to_string(awakeParticles()) +
            " budget=" + platform::Format(VEXA_DeformationBudget::EffectiveBudgetMs(), "F2") +
            "ms settledAfter=" + platform::Format(settle, "F1") + "s");

  // 4. The player's vehicle under a budget nothing fits.
  inject();
  VEXA_DeformationBudget::SetBudgetOverride(kIntegrationFloorMs);
  co_await WaitPhysicsSteps(2);
  // Tier and awake count are read together before the counting window, during which the islands
  // could fall asleep and make the vehicle free.
  const std::int32_t awakeExempt = awakeParticles();
  const Tier exemptTier = tier();
  const int interval = S() != nullptr ? S()->normalRecalcInterval : 1;
  const int window = StaggerWindow(interval);
  int dueFull = 0;
  bool stayedSoftened = true;
  // Measures how many recalculations fall due at Full, to compare with Softened later. The tier is
  // not watched here, so the flag stays true for the second use.
  co_await countDue(window, false, dueFull, stayedSoftened);
  Check("budget-player-never-degraded", awakeExempt >= 1 && exemptTier == Tier::Full,
        std::string("player tier under a 0.001 ms budget: ") + DamageProbeTierName(exemptTier) + " (" + reason() +
            ") awakeParticles=" + std::to_string(awakeExempt) +
            " exemptCostExceedsBudget=" + platform::FormatBool(VEXA_DeformationBudget::ExemptCostExceedsBudget()));

  // 5. Without the exemption, 60 % of the Full cost affords Softened.
  giveBack.ClearPlayerSlot();
  // Hits the vehicle again because its islands may have gone back to sleep during the window, and
  // a settled vehicle would not be demoted.
  inject();
  // No wait separates this reading from the recompute below, so the budget is derived from the
  // same awake population that the allocator then charges.
  const std::int32_t awakeSoftened = awakeParticles();
  // Priced with the model as currently fitted, so the budget follows the measured cost instead of
  // assuming one. A Full cost of 2.0 ms, for example, gives a budget of 1.2 ms.
  const float fullCost =
      VEXA_DeformationBudget::CandidateCostMs(awakeSoftened, Tier::Full, VEXA_DeformationBudget::FixedOverheadMs(),
                                              VEXA_DeformationBudget::MarginalCostPerParticleMs());
  VEXA_DeformationBudget::SetBudgetOverride(kIntegrationSoftenedShare * fullCost);
  // Recomputes in the same step instead of waiting for the next tick, so the islands have no time
  // to settle first.
  VEXA_DeformationBudget::RecomputeNow();
  // Tier and reason are saved now because the window that follows lets steps pass, and later
  // recomputes may change them.
  const Tier softenedTier = tier();
  const std::string softenedReason = reason();
  if (onBudgetSectionPoint) onBudgetSectionPoint("integration-softened");
  int dueSoftened = 0;
  co_await countDue(window, true, dueSoftened, stayedSoftened);
  Check("budget-demotes-non-exempt-vehicle-to-softened", awakeSoftened >= 1 && softenedTier == Tier::Softened,
        "a non-exempt awake vehicle against 60% of its own Full cost (" +
            platform::Format(kIntegrationSoftenedShare * fullCost, "F3") + " of " + platform::Format(fullCost, "F3") +
            " ms) must land on Softened, got " + DamageProbeTierName(softenedTier) + " (" + softenedReason +
            ") awakeParticles=" + std::to_string(awakeSoftened));
  // A zero count at Softened means something only if recalculations did fall due at Full and the
  // tier held for the whole window, so all three are required.
  Check("budget-softened-suppresses-normals-stagger", stayedSoftened && dueFull >= 1 && dueSoftened == 0,
        "islands due a staggered normals recalculation over a " + std::to_string(window) +
            "-step window: " + std::to_string(dueFull) + " at Full -> " + std::to_string(dueSoftened) +
            " at Softened (islands=" + std::to_string(S() != nullptr ? S()->IslandCount() : 0) +
            ", normalRecalcInterval=" + std::to_string(interval) +
            ", stayedSoftened=" + platform::FormatBool(stayedSoftened) + ")");

  // 6. Legacy at the floor.
  inject();
  {
    const std::int32_t awake = awakeParticles();
    VEXA_DeformationBudget::SetBudgetOverride(kIntegrationFloorMs);
    VEXA_DeformationBudget::RecomputeNow();
    const Tier now = tier();
    const bool repairing = S() != nullptr && S()->IsRepairing();
    // Requires that no repair is running, since a repair would hold the tier at Softened and the
    // floor could not be reached.
    Check("budget-recompute-demotes-to-legacy", awake > 0 && now == Tier::Legacy && !repairing,
          std::string("a non-exempt awake vehicle under a 0.001 ms budget must reach the allocator floor: ") +
              DamageProbeTierName(now) + " (" + reason() + ") awakeParticles=" + std::to_string(awake) +
              " repairing=" + platform::FormatBool(repairing) + " overBudgetWithNothingToDemote=" +
              platform::FormatBool(VEXA_DeformationBudget::OverBudgetWithNothingToDemote()));
  }

  // 7. A repair in flight floors the tier at Softened.
  {
    // The override stays at the floor that has just produced Legacy, so the repair is the
    // deliberate difference. The tier must rise to Softened in the very next recompute.
    if (VEXA_DeformationSolver* s = S()) s->BeginRepair();
    const bool repairing = S() != nullptr && S()->IsRepairing();
    VEXA_DeformationBudget::RecomputeNow();
    const Tier now = tier();
    Check("budget-repair-floors-at-softened", repairing && now == Tier::Softened,
          std::string("tier during an in-flight repair under the same 0.001 ms budget that produced Legacy above: ") +
              DamageProbeTierName(now) + " (repairing=" + platform::FormatBool(repairing) + ", " + reason() + ")");
  }

  // 8. A recompute allocates nothing.
  {
    // Two uncounted recomputes come first, so that storage set up on first use is not charged to
    // the loop.
    VEXA_DeformationBudget::RecomputeNow();
    VEXA_DeformationBudget::RecomputeNow();
    const std::uint64_t before = platform::AllocationCounter::ThreadBytes();
    for (int i = 0; i < kIntegrationRecomputes; ++i) VEXA_DeformationBudget::RecomputeNow();
    // Read before the message is built, because composing its strings allocates on this thread
    // too.
    const std::uint64_t after = platform::AllocationCounter::ThreadBytes();
    Check("budget-recompute-allocation-free", after == before,
          "64 recomputes over " + std::to_string(VEXA_DeformationBudget::RegisteredCount()) +
              " registered solver(s) allocated " + std::to_string(after - before) +
              " bytes, must be exactly 0 (awakeParticles=" +
              std::to_string(VEXA_DeformationBudget::AwakeParticleCount()) +
              " awakeIslands=" + std::to_string(VEXA_DeformationBudget::AwakeIslandCount()) + ")");
  }

  // 9. Which samples move the fitted cost model.
  {
    const float overhead0 = VEXA_DeformationBudget::FixedOverheadMs();
    const float marginal0 = VEXA_DeformationBudget::MarginalCostPerParticleMs();
    // Even indices give 20000 and odd ones 60000, so both streams that use it offer the fit two
    // distinct populations to work from.
    const auto alternating = [](int i) { return i % 2 == 0 ? kIntegrationSmallPopulation : kIntegrationLargePopulation; };
    for (int i = 0; i < kIntegrationFitSamples; ++i)
      VEXA_DeformationBudget::SubmitSolveSample(kIntegrationThrottledMs, alternating(i), Tier::Softened);
    const float overhead1 = VEXA_DeformationBudget::FixedOverheadMs();
    const float marginal1 = VEXA_DeformationBudget::MarginalCostPerParticleMs();
    const float last1 = VEXA_DeformationBudget::LastMeasuredSolveMs();
    // The model must be unchanged to the last bit, hence the exact comparisons. The readout must
    // have moved to 0.01 ms, which shows that the samples arrived and were left out of the fit
    // only.
    Check("budget-fit-ignores-throttled-samples",
          overhead1 == overhead0 && marginal1 == marginal0 && last1 == kIntegrationThrottledMs,
          "200 Softened samples at 0.01 ms must not move the fit: " +
              IntegrationFitPair(overhead0, overhead1, marginal0, marginal1) +
              "; lastMeasuredSolveMs=" + platform::Format(last1, "F4") +
              " (readout must still follow the throttled step)");

    // Repeats the stream with only the tag changed. Movement in either value is enough, because
    // the fit may attribute the change to the overhead, to the marginal cost or to both.
    for (int i = 0; i < kIntegrationFitSamples; ++i)
      VEXA_DeformationBudget::SubmitSolveSample(kIntegrationThrottledMs, alternating(i), Tier::Full);
    const float overhead2 = VEXA_DeformationBudget::FixedOverheadMs();
    const float marginal2 = VEXA_DeformationBudget::MarginalCostPerParticleMs();
    Check("budget-fit-accepts-full-samples", overhead2 != overhead0 || marginal2 != marginal0,
          "the same 200-sample stream tagged Full MUST move the fit, or the assertion above is vacuous: " +
              IntegrationFitPair(overhead0, overhead2, marginal0, marginal2));

    const auto single = [](int i) { return i % 2 == 0 ? kIntegrationEvenMs : kIntegrationOddMs; };
    // One population cannot separate the two values: a mean of 3.0 ms at 16000 particles fits an
    // overhead of 1.4 ms with 0.0001 ms per particle just as well as no overhead with 0.0001875.
    // The fit must therefore hold what it has once this stream has filled it.
    for (int i = 0; i < kIntegrationSeedSamples; ++i)
      VEXA_DeformationBudget::SubmitSolveSample(single(i), kIntegrationSinglePopulation, Tier::Full);
    const float overhead3 = VEXA_DeformationBudget::FixedOverheadMs();
    const float marginal3 = VEXA_DeformationBudget::MarginalCostPerParticleMs();
    // Continues the same pattern after the reference values were read. The times still vary
    // between 2.4 and 3.6 ms, so a fit that reacted to time alone would show up here.
    for (int i = 0; i < kIntegrationHoldSamples; ++i)
      VEXA_DeformationBudget::SubmitSolveSample(single(i), kIntegrationSinglePopulation, Tier::Full);
    const float overhead4 = VEXA_DeformationBudget::FixedOverheadMs();
    const float marginal4 = VEXA_DeformationBudget::MarginalCostPerParticleMs();
    const float last4 = VEXA_DeformationBudget::LastMeasuredSolveMs();
    // The last index is 63, an odd one, so the readout must be 3.6 ms while both fitted values
    // stay exactly equal.
    Check("budget-fit-holds-seed-on-degenerate-window",
          overhead4 == overhead3 && marginal4 == marginal3 && last4 == kIntegrationOddMs,
          "64 further Full samples at a SINGLE awake population (16,000 particles, 2.4/3.6 ms) must move the fit by "
          "exactly zero: " +
              IntegrationFitPair(overhead3, overhead4, marginal3, marginal4) +
              "; lastMeasuredSolveMs=" + platform::Format(last4, "F4") + " (readout must still follow the sample)");
  }

  // 10. Give back, let the repair end, hand on.
  giveBack.Run();
  {
    // Runs on real time, with one second beyond the solver's own settle timeout, so a repair that
    // never finishes cannot block the probe. By now the player slot and the derived budget are
    // back, so the repair ends under ordinary conditions.
    const double deadline = platform::Time::realtimeSinceStartupAsDouble() +
                            static_cast<double>(S() != nullptr ? S()->repairSettleTimeout : 0.0f) + 1.0;
    while (S() != nullptr && S()->IsRepairing() && platform::Time::realtimeSinceStartupAsDouble() < deadline)
      co_await platform::NextFrame{};
  }
  // Asks for a full repair of the dents the injected impacts left, and waits for it before the
  // next section starts on the same solver.
  if (VEXA_Damage* damage = CarDamage()) damage->repairNow = true;
  co_await WaitForRepair(3);
  co_await RunBudgetDemotion(solver);
}

}  // namespace QuorvaneGames
