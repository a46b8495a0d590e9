// The damage probe's budget sections, which need no vehicle: the tier
// allocation and its cost on hand-built candidate tables, the registry's
// bookkeeping across physics steps, and the per-step pool of island-build
// slots. Every check is named "budget-..." and recorded through Check.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

using BudgetTier = VEXA_DeformationTier;
using Budget = VEXA_DeformationBudget;

// Set and the readers index both arrays unchecked, so first + count must not exceed this; the
// longest run in the cases below is six.
constexpr std::size_t kBudgetTableSize = 8;
// At this rate 10000 particles cost 10000 x 0.0001 = 1.0 ms at Full, which is the unit the budgets
// in the cases are written in.
constexpr float kBudgetMarginalMs = 0.0001f;  // ms per awake particle in the arithmetic cases
// Bounds the one-slot drain loop. A cap above this number would leave slots in the pool, and the
// control claim after the loop would then be granted instead of refused.
constexpr int kBudgetMaxDrainClaims = 4096;

// The arithmetic cases' shared tables: entries beyond a case's count keep
// what an earlier case wrote and are ignored by the call.
struct BudgetCaseTables {
  std::array<VEXA_DeformationCandidate, kBudgetTableSize> candidates{};
  std::array<BudgetTier, kBudgetTableSize> results{};

  // Writes six fields on each call, so a row that is set again carries nothing over in them from
  // an earlier case. It leaves the results array alone.
  void Set(std::size_t i, float score, std::int32_t particles, BudgetTier tier, bool exempt, float dwell) {
    VEXA_DeformationCandidate& c = candidates[i];
    c.score = score;
    c.awakeParticles = particles;
    c.currentTier = tier;
    c.exempt = exempt;
    c.onScreen = false;
    c.secondsAtCurrentTier = dwell;
  }
  // `count` candidates from `first` on, alike but the score, which falls by
  // one from 10.
  void SetRun(std::size_t first, std::size_t count, std::int32_t particles, BudgetTier tier, float dwell) {
    // The score comes from the absolute index, not the offset in the run: a run of three from 0
    // scores 10, 9, 8. A lower index therefore ranks higher, which the checks rely on when they
    // name the row that must win or lose.
    for (std::size_t i = 0; i < count; ++i)
      Set(first + i, 10.0f - static_cast<float>(first + i), particles, tier, false, dwell);
  }
  void Allocate(std::int32_t count, float budgetMs) {
    // The fixed overhead is passed as zero, so costs in these cases are purely particles times the
    // marginal rate. Results are not written back into the candidates' currentTier, so a case that
    // continues from an earlier outcome has to set that tier by hand.
    Budget::Allocate(candidates, count, budgetMs, 0.0f, kBudgetMarginalMs, results);
  }
  // Reads the result of the latest Allocate, not the candidate's current tier.
  BudgetTier operator[](std::size_t i) const { return results[i]; }
  // Results first ... last joined by "/".
  std::string Joined(std::size_t first, std::size_t last) const {
    // Both ends are included, so Joined(0, 2) names three tiers.
    std::string text;
    for (std::size_t i = first; i <= last; ++i) {
      if (i > first) text += "/";
      text += VEXA_DeformationTierName(results[i]);
    }
    return text;
  }
};

}  // namespace

// Gives the synchronous cases the shape of a coroutine step. They run to the end without a wait,
// so no physics step passes between them.
platform::Coroutine VEXA_DamageProbe::RunBudgetArithmeticStep() {
  RunBudgetArithmetic();
  co_return;
}

// The cases share one table and run in order. Several reuse rows that the case before them left,
// so moving or removing one can change the input of the next.
void VEXA_DamageProbe::RunBudgetArithmetic() {
  using enum VEXA_DeformationTier;
  BudgetCaseTables t;
  // Holds the table by reference and looks the result up when called, so the same lambda names the
  // outcome of whichever case ran last.
  const auto name = [&t](std::size_t i) { return VEXA_DeformationTierName(t[i]); };

  // A: three awake vehicles, each 1.0 ms at Full.
  t.SetRun(0, 3, 10000, Full, 0.0f);
  // The three cost 3.0 ms together, half the budget, so nothing has to give way.
  t.Allocate(3, 6.0f);
  Check("budget-under-budget-all-full", t[0] == Full && t[1] == Full && t[2] == Full,
        ProbeText("3 x 1.0 ms against a 6 ms budget: ", t.Joined(0, 2)));

  // B: the same table against 2.5 ms.
  t.Allocate(3, 2.5f);
  // The total of 3.0 ms is over 2.5 ms. One step down to Softened, at 0.368 ms, already brings it
  // to 2.368 ms. The check fixes only the order of sacrifice: the top row stays Full, the last row
  // does not, and the last row is degraded at least as far as the middle one. That comparison
  // relies on more degraded tiers having larger enumerators.
  Check("budget-demotes-lowest-score-first", t[0] == Full && t[2] != Full && t[2] >= t[1],
        ProbeText("3 x 1.0 ms against 2.5 ms: ", t.Joined(0, 2)));

  // C: the first is the player's, costing 10 ms alone.
  t.SetRun(0, 3, 10000, Full, 0.0f);
  // Replaces row 0 only; rows 1 and 2 keep their 1.0 ms and their scores of 9 and 8 from the run.
  t.Set(0, 10.0f, 100000, Full, true, 0.0f);
  t.Allocate(3, 2.0f);
  Check("budget-exempt-pinned-full", t[0] == Full,
        ProbeText("exempt candidate costing 10 ms against a 2 ms budget: ", name(0)));
  // With 10 ms pinned against 2 ms, no demotion can meet the budget. The two others must still
  // leave Full rather than be spared because the goal is out of reach.
  Check("budget-exempt-overrun-reported", t[1] != Full && t[2] != Full,
        ProbeText("everything demotable must be demoted when the exempt set alone exceeds budget: ", t.Joined(1, 2)));

  // D: three settled vehicles against almost nothing.
  t.SetRun(0, 3, 0, Full, 0.0f);
  // Zero awake particles cost nothing, so demoting these would save nothing even against so small
  // a budget.
  t.Allocate(3, 0.01f);
  Check("budget-settled-never-demoted", t[0] == Full && t[1] == Full && t[2] == Full,
        ProbeText("3 settled vehicles against a 0.01 ms budget must all stay Full: ", t.Joined(0, 2)));

  // E to G: one vehicle at 10 % of the budget, below Full.
  t.Set(0, 10.0f, 10000, Softened, false, 0.1f);
  // Full would cost 1.0 ms of 10, so room is plentiful and the 0.1 s dwell is the one thing that
  // can hold the vehicle back.
  t.Allocate(1, 10.0f);
  Check("budget-promote-requires-dwell", t[0] == Softened,
        ProbeText("promotion before the 0.5 s dwell elapsed: ", name(0)));
  // Only the dwell differs from the case before, 1.0 s instead of 0.1 s, so the changed result can
  // be put down to it.
  t.Set(0, 10.0f, 10000, Softened, false, 1.0f);
  t.Allocate(1, 10.0f);
  Check("budget-promotes-after-dwell", t[0] == Full, ProbeText("no promotion after 1 s at 10 % of budget: ", name(0)));
  // Dwell and room would both allow Full here, which leaves the one-rung rule as the reason for
  // stopping at Softened.
  t.Set(0, 10.0f, 10000, Legacy, false, 1.0f);
  t.Allocate(1, 10.0f);
  Check("budget-promotes-one-rung-at-a-time", t[0] == Softened,
        ProbeText("Legacy must step to Softened, not jump to Full: ", name(0)));

  // H: the cost alone.
  const float charged = Budget::CandidateCostMs(1000, Full, 1.0f, kBudgetMarginalMs);
  // 1000 x 0.0001 + 1.0 = 1.1, compared approximately because the sum is made in float.
  Check("budget-charges-fixed-overhead", platform::Mathf::Approximately(charged, 1.1f),
        ProbeText("1000 particles at 1.0 ms fixed + 0.0001 ms/particle must cost 1.1 ms, got ", charged));
  const float settledCost = Budget::CandidateCostMs(0, Full, 1.0f, kBudgetMarginalMs);
  // Compared exactly: no awake particles must give a true zero, without the 1.0 ms overhead that
  // was passed in.
  Check("budget-settled-costs-nothing-not-even-overhead", settledCost == 0.0f,
        ProbeText("a settled vehicle must cost exactly zero, got ", settledCost));

  // I: an exempt vehicle at Legacy and a settled one at Softened, no dwell.
  t.Set(0, 10.0f, 10000, Legacy, true, 0.0f);
  // Both rows lack the dwell, so reaching Full shows that the exempt and the settled vehicle each
  // bypass the ordinary promotion rule.
  t.Set(1, 5.0f, 0, Softened, false, 0.0f);
  t.Allocate(2, 10.0f);
  Check("budget-exempt-promotes-straight-to-full", t[0] == Full,
        ProbeText("an exempt vehicle at Legacy with zero dwell must reach Full in ONE recompute, got ", name(0)));
  Check("budget-settled-promotes-straight-to-full", t[1] == Full,
        ProbeText("a settled vehicle at Softened with zero dwell must reach Full in ONE recompute \u2014 the "
                  "one-rung-plus-dwell rule alone would have held it at Softened, got ",
                  name(1)));

  // J: an exempt vehicle whose islands were released.
  t.Set(0, 10.0f, 10000, Dormant, true, 0.0f);
  // Dormant is the exception to the exempt vehicle's direct rise to Full seen in the case before;
  // this recompute may take it no further than Legacy.
  t.Allocate(1, 10.0f);
  Check("budget-exempt-dormant-routes-via-legacy", t[0] == Legacy,
        ProbeText("an exempt vehicle at Dormant must be raised to Legacy, never force-woken to Full, got ", name(0)));

  // K: a fully demoted scene with room to climb.
  t.SetRun(0, 4, 10000, Legacy, 1.0f);
  // The promote threshold is three quarters of the budget, here 0.75 x 3 = 2.25 ms. Starting from
  // a spend of zero, four promotions to Softened fit under it, whereas four vehicles at Full would
  // need 4.0 ms.
  t.Allocate(4, 3.0f);
  Check("budget-promotes-out-of-a-fully-demoted-scene",
        t[0] == Softened && t[1] == Softened && t[2] == Softened && t[3] == Softened,
        ProbeText("4 x Legacy (spending 0) against a 3 ms budget must all climb one rung \u2014 4 x 0.368 = 1.472 ms, "
                  "under the 2.25 ms threshold \u2014 got ",
                  t.Joined(0, 3)));

  // L to O: the player's vehicle committing 1.0 ms and a settled vehicle
  // that stood down.
  t.Set(0, 10.0f, 10000, Full, true, 1.0f);
  // Row 0 supplies a committed cost of 1.0 ms for this case and the three after it, while row 1 is
  // the vehicle under test.
  t.Set(1, 5.0f, 0, Legacy, false, 0.0f);
  t.Allocate(2, 10.0f);
  Check("budget-settled-legacy-stays-legacy", t[1] == Legacy,
        ProbeText("a settled vehicle at Legacy with zero dwell must STAY at Legacy \u2014 raising it undoes the "
                  "stand-down one step after it happens \u2014 got ",
                  name(1)));
  // The dwell is now met and 1.0 ms is under the threshold of 0.75 x 10 = 7.5 ms, so the same
  // vehicle may climb.
  t.Set(1, 5.0f, 0, Legacy, false, 1.0f);
  t.Allocate(2, 10.0f);
  Check("budget-settled-legacy-exits-on-dwell", t[1] == Softened,
        ProbeText("preservation must not be a one-way trap: a settled vehicle at Legacy with the dwell elapsed and "
                  "the scene committing 1.0 ms of a 7.5 ms promote threshold must climb one rung, got ",
                  name(1)));
  // Reuses both rows as they stand. Only the budget changes: 0.75 x 1.2 = 0.9 ms, which the
  // committed 1.0 ms already exceeds.
  t.Allocate(2, 1.2f);
  Check("budget-settled-legacy-exit-needs-headroom", t[1] == Legacy,
        ProbeText("a settled vehicle at Legacy must NOT climb while the scene has already committed 1.0 ms of a "
                  "0.9 ms promote threshold, however long its dwell, got ",
                  name(1)));
  // A dwell of 60 s and the wide 10 ms budget rule out both earlier reasons for staying put, so
  // the tier itself must be what holds the vehicle.
  t.Set(1, 5.0f, 0, Dormant, false, 60.0f);
  t.Allocate(2, 10.0f);
  Check("budget-settled-dormant-has-no-exit", t[1] == Dormant,
        ProbeText("a settled vehicle at Dormant must stay Dormant however much dwell and headroom it has \u2014 the "
                  "stand-down exit is Legacy-only, got ",
                  name(1)));

  // P and Q: six settled Legacy vehicles clearing the dwell together.
  t.SetRun(0, 6, 0, Legacy, 1.0f);
  t.Allocate(6, 10.0f);
  int softened = 0;
  // Counting catches a second promotion wherever it happens; looking at row 0 alone would miss it.
  for (std::size_t i = 0; i < 6; ++i) softened += t[i] == Softened ? 1 : 0;
  Check("budget-settled-legacy-exit-throttled", softened == 1 && t[0] == Softened,
        ProbeText("six settled Legacy vehicles clearing the dwell together must yield exactly ONE promotion, and it "
                  "must be the highest-scored \u2014 each promotion costs a ~9 ms rebind, so an unthrottled pass "
                  "spends ~54 ms in one fixed step \u2014 got ",
                  softened, " promoted, first=", t.Joined(0, 5)));
  t.Set(0, 10.0f, 0, Softened, false, 1.0f);
  t.Allocate(6, 10.0f);
  Check("budget-settled-legacy-exit-serialises",
        t[1] == Softened && t[2] == Legacy && t[3] == Legacy && t[4] == Legacy && t[5] == Legacy,
        ProbeText("the throttle must serialise rather than starve: with the winner promoted, the next recompute must "
                  "take the next-highest-scored vehicle and still only one \u2014 got ",
                  t.Joined(1, 5)));
}

platform::Coroutine VEXA_DamageProbe::RunBudgetRegistry() {
  using enum VEXA_DeformationTier;
  // Both handles are declared before the scope exit that captures them by reference, so they are
  // still alive when it runs.
  platform::Ref<platform::GameObject> host;
  platform::Ref<VEXA_DeformationSolver> solver;
  // Leaves the registry as it was found and the millisecond override
  // cleared, also when the routine throws or is destroyed.
  const ProbeScopeExit giveBack(this, [&host, &solver] {
    // Each handle is tested separately because the routine may end before the solver exists or
    // after the host was destroyed. The solver leaves the registry before its host goes.
    if (VEXA_DeformationSolver* made = solver.get()) Budget::Deregister(made);
    Budget::SetBudgetOverride(-1.0f);
    if (platform::GameObject* object = host.get()) platform::Destroy(object);
  });

  // An inactive host: its solver never runs its own step work and never
  // registers itself.
  platform::GameObject* made = platform::GameObject::Create(BudgetSolverHostName);
  // Must come before AddComponent, so that the solver is never attached to an active object.
  made->SetActive(false);
  host = made;
  solver = made->AddComponent<VEXA_DeformationSolver>();
  co_await platform::WaitForFixedUpdate{};

  // Baselines are read after a tick in a fresh step, so solvers already in the scene are counted
  // and the later checks can compare differences instead of absolute numbers.
  Budget::TickIfNeeded();
  const std::int32_t registeredBase = Budget::RegisteredCount();
  const std::int32_t trackedBase = Budget::TrackedTierEntryCount();
  const std::int32_t fullBase = Budget::TierCount(Full);
  // Two calls with the same solver and one with null must add exactly one entry.
  Budget::Register(solver.get());
  Budget::Register(solver.get());
  Budget::Register(nullptr);
  Check("budget-register-is-idempotent", Budget::RegisteredCount() == registeredBase + 1,
        ProbeText("registered ", registeredBase, " -> ", Budget::RegisteredCount(),
                  " after two Register calls of the same solver plus one null (baseline registry holds ",
                  registeredBase, " scene solver(s))"));
  // Read before any recompute has seen the solver. It still says "not registered" although the
  // registry holds the solver, because the reason comes with the tier entry that a recompute
  // makes.
  const std::string reasonBefore = Budget::GetTierReason(solver.get());
  if (onBudgetSectionPoint) onBudgetSectionPoint("registry-registered");
  co_await platform::WaitForFixedUpdate{};

  // A new physics step: the tick recomputes and makes the solver's entry.
  Budget::TickIfNeeded();
  const BudgetTier tier = Budget::GetTier(solver.get());
  const std::string reasonAfter = Budget::GetTierReason(solver.get());
  // Tier, counts and reason must all change in the same recompute; each count is compared with its
  // own baseline plus one.
  Check("budget-recompute-assigns-tier",
        tier == Full && Budget::TierCount(Full) == fullBase + 1 && Budget::TrackedTierEntryCount() == trackedBase + 1 &&
            reasonBefore == "not registered" && reasonAfter.starts_with("rank "),
        ProbeText("tier=", VEXA_DeformationTierName(tier), " tierCount(Full) ", fullBase, " -> ",
                  Budget::TierCount(Full), " tracked ", trackedBase, " -> ", Budget::TrackedTierEntryCount(),
                  " reason '", reasonBefore, "' -> '", reasonAfter, "' budget=", Budget::EffectiveBudgetMs(),
                  "ms overBudget=", Budget::OverBudgetWithNothingToDemote(),
                  " exemptOver=", Budget::ExemptCostExceedsBudget()));
  // Removed in the step that has already been recomputed. The registry count must fall at once,
  // while the count of Full solvers keeps its old value until the next recompute, and that stale
  // value shows the second tick did nothing.
  Budget::Deregister(solver.get());
  Budget::Deregister(nullptr);
  Budget::TickIfNeeded();
  Check("budget-tick-idempotent-within-step",
        Budget::TierCount(Full) == fullBase + 1 && Budget::RegisteredCount() == registeredBase,
        ProbeText("same-step re-tick must not recompute: tierCount(Full)=", Budget::TierCount(Full),
                  " (stale by design, baseline ", fullBase, ") registered=", Budget::RegisteredCount(), " (baseline ",
                  registeredBase, ")"));
  // The tick above did not recompute, so the entry can only have been removed by Deregister
  // itself.
  Check("budget-deregister-clears-tier-entry", Budget::TrackedTierEntryCount() == trackedBase,
        ProbeText("tracked tier entries after Deregister=", Budget::TrackedTierEntryCount(), " (baseline ",
                  trackedBase, ")"));
  co_await platform::WaitForFixedUpdate{};

  // First tick of a new step: the stale Full count must now drop back to the baseline.
  Budget::TickIfNeeded();
  Check("budget-tick-runs-on-new-step", Budget::TierCount(Full) == fullBase,
        ProbeText("new-step tick must re-count the registry: tierCount(Full)=", Budget::TierCount(Full),
                  " (baseline ", fullBase, ")"));
  // This step's recompute is already spent, so a tier entry can only appear after the wait that
  // follows.
  Budget::Register(solver.get());
  co_await platform::WaitForFixedUpdate{};

  // Destroyed while registered: the next recompute must drop it from both
  // the registry and the tier entries.
  Budget::TickIfNeeded();
  // Recorded before the host goes. Without it the prune check would also pass for a solver that
  // had never been tracked, since the counts would sit at the baseline anyway.
  const bool trackedBeforeDestroy =
      Budget::RegisteredCount() == registeredBase + 1 && Budget::TrackedTierEntryCount() == trackedBase + 1;
  // The routine makes no Deregister call here, because that would clear the very entries the
  // recompute has to prune.
  platform::Destroy(host.get());
  co_await platform::WaitForFixedUpdate{};
  co_await platform::WaitForFixedUpdate{};

  Budget::TickIfNeeded();
  Check("budget-prunes-destroyed-solver",
        trackedBeforeDestroy && Budget::RegisteredCount() == registeredBase &&
            Budget::TrackedTierEntryCount() == trackedBase,
        ProbeText("tracked before destroy=", trackedBeforeDestroy, " -> registered=", Budget::RegisteredCount(),
                  " tracked=", Budget::TrackedTierEntryCount(), " (both must return to the baseline ", registeredBase,
                  "/", trackedBase, " \u2014 a registry-only prune strands the tier entry)"));

  const float derived = Budget::EffectiveBudgetMs();
  // A negative value clears the override, so the final reading must match the derived budget
  // again. Nothing waits between the three readings, so they belong to the same step.
  Budget::SetBudgetOverride(3.25f);
  const float overridden = Budget::EffectiveBudgetMs();
  Budget::SetBudgetOverride(-1.0f);
  const float cleared = Budget::EffectiveBudgetMs();
  Check("budget-override-round-trip",
        platform::Mathf::Approximately(overridden, 3.25f) && platform::Mathf::Approximately(cleared, derived) &&
            derived > 0.0f,
        ProbeText("derived=", derived, " overridden=", overridden, " cleared=", cleared));
}

platform::Coroutine VEXA_DamageProbe::RunBudgetBuildRate() {
  // Ticks first so that the claims below draw on this step's pool.
  Budget::TickIfNeeded();
  if (onBudgetSectionPoint) onBudgetSectionPoint("build-rate-ticked");
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  // Missing settings are treated like a cap of 0, which makes the cap checks pass without testing
  // anything.
  const int cap = settings != nullptr ? settings->deformationBuildBudget : 0;
  int granted = 0;
  // Asks for 40 slots in all without a wait, so the claims share one step's pool. With a cap of
  // 16, for example, no more than 16 of the 40 may be granted.
  for (int i = 0; i < 10; ++i) granted += Budget::TryClaimBuildSlots(4);
  Check("budget-build-rate-capped", cap <= 0 || granted <= cap,
        ProbeText("10 solvers asking 4 slots each against a cap of ", cap, " granted ", granted,
                  " (0 disables the cap and grants every request; a grant below the cap means a real solver had "
                  "already claimed part of this step's pool \u2014 ",
                  Budget::RegisteredCount(), " solver(s) registered)"));
  co_await RunBudgetFirstClaimantServed(cap);
}

platform::Coroutine VEXA_DamageProbe::RunBudgetFirstClaimantServed(int cap) {
  // No solver may claim slots during the next two steps; every one silenced
  // here is enabled again however the routine ends.
  std::vector<platform::Ref<VEXA_DeformationSolver>> silenced;
  // Declared after the list it captures, so it runs before the list is destroyed. Each handle is
  // tested because a solver may have been destroyed during the waits.
  const ProbeScopeExit giveBack(this, [&silenced] {
    for (const platform::Ref<VEXA_DeformationSolver>& ref : silenced)
      if (VEXA_DeformationSolver* solver = ref.get()) solver->SetEnabled(true);
    silenced.clear();
  });
  for (VEXA_DeformationSolver* solver : platform::FindObjectsOfType<VEXA_DeformationSolver>(false)) {
    // Solvers that were already disabled are not recorded; otherwise the scope exit would switch
    // them on.
    if (!solver->enabled()) continue;
    solver->SetEnabled(false);
    silenced.emplace_back(solver);
  }
  if (onBudgetSectionPoint) onBudgetSectionPoint("first-claimant-silenced");
  // Moves to a step in which none of the silenced solvers has claimed anything.
  co_await platform::WaitForFixedUpdate{};

  Budget::TickIfNeeded();
  int drained = 0;
  // Claims one slot at a time until one is refused. With the cap disabled every claim is granted
  // and the loop would only run to its bound, so it is skipped.
  if (cap > 0)
    for (int i = 0; i < kBudgetMaxDrainClaims && Budget::TryClaimBuildSlots(1) > 0; ++i) ++drained;
  // Must be refused. If slots were left over, a grant in the next step could come from the old
  // pool and would prove nothing about refilling.
  const int control = Budget::TryClaimBuildSlots(1);
  co_await platform::WaitForFixedUpdate{};

  // The first claim of the new step, made before anyone ticked the budget.
  const int first = Budget::TryClaimBuildSlots(1);
  Check("budget-build-rate-first-claimant-served", cap <= 0 || (control == 0 && first == 1),
        ProbeText("drained ", drained, " slot(s) from a cap of ", cap, ", then a same-step claim granted ", control,
                  " (must be 0 \u2014 the control) and the first claim of the NEXT step, with no tick of its own and "
                  "every solver silenced, granted ",
                  first,
                  " (must be 1: a claim made ahead of the step's tick must refill the pool rather than read the "
                  "drained one, or the solver whose physics-step work runs first would starve) [silenced ",
                  static_cast<int>(silenced.size()),
                  " solver(s); cap 0 disables the pool and grants every request, making this vacuous by design]"));
}

}  // namespace QuorvaneGames
