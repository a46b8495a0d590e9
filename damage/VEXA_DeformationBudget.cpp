/*
 * Shares a per-step time budget and a memory cap among deformation solvers by giving each a
 * quality tier. One function-local state object holds the solver list, the tier table, the fitted
 * cost model and the work arrays. Recompute scores the registered solvers, Allocate turns scores
 * and estimated costs into tiers, and RunMemoryPass then releases or hands back islands. Measured
 * solve times flow in through SubmitSolveSample and alter the costs used by the next Recompute.
 * Build slots are refilled by Recompute and drawn down by TryClaimBuildSlots, which triggers the
 * tick itself.
 */
#include "vexa/damage/VEXA_DeformationBudget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/plane.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/frustum.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

namespace {

using Tier = VEXA_DeformationTier;
using Budget = VEXA_DeformationBudget;
using SolverRef = platform::Ref<VEXA_DeformationSolver>;

// A power of two, so that GrowToPowerOfTwo keeps every scratch size a power of two.
constexpr std::size_t kInitialScratch = 32;

// All mutable state lives here. During a Recompute, index i means the same solver in registered,
// candidates and results, so the list must not change between filling those arrays and the end of
// the memory pass.
struct BudgetState {
  BudgetState() {
    registered.reserve(16);
    tiers.reserve(16);
    candidates.resize(kInitialScratch);
    results.resize(kInitialScratch);
    rankIndex.resize(kInitialScratch);
    managerScratch.reserve(4);
  }

  std::vector<SolverRef> registered;
  // Entries are created by Recompute, not by Register, so a solver can be registered and still
  // have no entry.
  std::unordered_map<SolverRef, Budget::TierState> tiers;

  // Cost fit: exponentially weighted sums, in double (the spread test
  // subtracts two nearly equal numbers).
  double sN = 0.0, sX = 0.0, sY = 0.0, sXX = 0.0, sXY = 0.0;
  // The fitted line: cost = particles * marginal + fixed. The seeds stand until SubmitSolveSample
  // has gathered enough varied samples.
  float fixedOverheadMs = Budget::SeedFixedOverheadMs;
  float marginalCostPerParticleMs = Budget::SeedMarginalCostPerParticleMs;
  float lastMeasuredSolveMs = 0.0f;

  // For both overrides -1 means none; 0 is a real value, giving a zero time budget or no memory
  // cap.
  float budgetOverrideMs = -1.0f;
  float memoryCapOverrideMB = -1.0f;
  std::optional<bool> enabledOverride;

  // Fixed time of the last tick; -1 lets a tick at time 0 through.
  float lastRecomputeTime = -1.0f;
  platform::Ref<VEXA_SceneManager> sceneManager;
  float nextSceneManagerProbeTime = -1.0f;
  platform::Plane frustumPlanes[platform::kFrustumPlaneCount];

  // Work arrays, grown by powers of two and never shrunk.
  std::vector<VEXA_DeformationCandidate> candidates;
  std::vector<Tier> results;
  std::vector<std::int32_t> rankIndex;
  std::vector<VEXA_SceneManager*> managerScratch;

  // Indexed by tier number. Recompute counts from zero, and the memory pass then moves single
  // counts between tiers, so the sum stays equal to the solvers counted.
  std::int32_t tierCounts[4] = {0, 0, 0, 0};
  std::int32_t awakeIslandCount = 0;
  std::int32_t awakeParticleCount = 0;
  bool overBudgetWithNothingToDemote = false;
  bool exemptCostExceedsBudget = false;
  std::int64_t totalIslandBytes = 0;
  // Earliest time at which the memory pass may hand another dormant vehicle back.
  float nextMemoryReleaseTime = -1.0f;
  std::int32_t buildSlotsRemaining = 0;
};

// Built on first call, so it exists even if it is needed while other statics are still being
// initialised.
BudgetState& State() {
  static BudgetState state;
  return state;
}

// Initialised for the side effect of the call, which registers ResetStatics; the value itself
// carries no information.
const bool g_deformationBudgetResets = platform::StaticResets::Register(&VEXA_DeformationBudget::ResetStatics);

std::size_t NextPowerOfTwo(std::size_t n) {
  std::size_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

// The vector may end up longer than asked, e.g. 33 entries needed gives 64, so callers must carry
// their own count and not use size().
template <class T>
void GrowToPowerOfTwo(std::vector<T>& v, std::size_t needed) {
  if (v.size() < needed) v.resize(NextPowerOfTwo(needed));
}

// Guards the array lookups by tier: a value outside 0 to 3 would index past tierCounts or
// TierCostMultiplier.
bool ValidTier(Tier tier) {
  const auto t = static_cast<std::int32_t>(tier);
  return t >= 0 && t <= 3;
}

void CountTier(BudgetState& s, Tier tier, std::int32_t delta) {
  if (ValidTier(tier)) s.tierCounts[static_cast<std::int32_t>(tier)] += delta;
}

// Returns null for a null solver, an unregistered one, or one registered since the last Recompute.
// The const_cast only serves to build the key; the solver is not modified. The pointer is valid
// until that entry is erased.
Budget::TierState* FindState(const VEXA_DeformationSolver* solver) {
  if (solver == nullptr) return nullptr;
  BudgetState& s = State();
  const auto it = s.tiers.find(SolverRef(const_cast<VEXA_DeformationSolver*>(solver)));
  return it != s.tiers.end() ? &it->second : nullptr;
}

// The scene manager, searched for at most once per probe interval while none is cached.
VEXA_SceneManager* ResolveSceneManager(BudgetState& s, float now) {
  if (VEXA_SceneManager* cached = s.sceneManager.get()) return cached;
  // With an interval of 2 s, a failed search at time 10 blocks further searches until time 12,
  // which keeps the scene-wide search out of most steps.
  if (now < s.nextSceneManagerProbeTime) return nullptr;
  s.nextSceneManagerProbeTime = now + Budget::SceneManagerProbeIntervalSeconds;
  platform::Runtime::Current().FindObjectsOfType(s.managerScratch, false);
  s.sceneManager = s.managerScratch.empty() ? nullptr : s.managerScratch.front();
  // Emptied at once so that no raw manager pointers are kept between probes; the Ref is what
  // survives.
  s.managerScratch.clear();
  return s.sceneManager.get();
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// ---------------------------------------------------------------------------
// Reset and configuration

void VEXA_DeformationBudget::ResetStatics() {
  (void)g_deformationBudgetResets;
  // The work arrays and frustum planes are left alone, because Recompute and Allocate overwrite
  // the part they use before reading it.
  BudgetState& s = State();
  s.registered.clear();
  s.tiers.clear();
  // Needed when the clock starts again from zero: with an old, larger time kept here, TickIfNeeded
  // would return early until the clock caught up.
  s.lastRecomputeTime = -1.0f;
  s.budgetOverrideMs = -1.0f;
  s.memoryCapOverrideMB = -1.0f;
  s.enabledOverride.reset();
  s.lastMeasuredSolveMs = 0.0f;
  s.totalIslandBytes = 0;
  s.buildSlotsRemaining = 0;
  s.nextMemoryReleaseTime = -1.0f;
  s.sceneManager.Reset();
  s.nextSceneManagerProbeTime = -1.0f;
  s.sN = s.sX = s.sY = s.sXX = s.sXY = 0.0;
  s.fixedOverheadMs = SeedFixedOverheadMs;
  s.marginalCostPerParticleMs = SeedMarginalCostPerParticleMs;
  s.awakeIslandCount = 0;
  s.awakeParticleCount = 0;
  s.overBudgetWithNothingToDemote = false;
  s.exemptCostExceedsBudget = false;
  std::fill(std::begin(s.tierCounts), std::end(s.tierCounts), 0);
}

// An override wins in both directions, and without settings the answer is false. Here only the
// memory pass and GetTierReason consult it: Recompute still assigns tiers while disabled, and
// GetTier still returns them.
bool VEXA_DeformationBudget::IsEnabled() {
  const BudgetState& s = State();
  if (s.enabledOverride.has_value()) return *s.enabledOverride;
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  return settings != nullptr && settings->deformationBudgetEnabled;
}

// Order of precedence: override, then settings, then 6 ms when there are no settings.
float VEXA_DeformationBudget::EffectiveBudgetMs() {
  const BudgetState& s = State();
  if (s.budgetOverrideMs >= 0.0f) return s.budgetOverrideMs;
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  return settings != nullptr ? settings->deformationBudgetMs : 6.0f;
}

// A result of 0 means no cap, which callers test with cap > 0. For example, 64 MB gives 67108864
// bytes.
std::int64_t VEXA_DeformationBudget::MemoryCapBytes() {
  const BudgetState& s = State();
  // Any override not below 0 counts, a NaN one included (it reads as no cap).
  float megabytes = 0.0f;
  if (!std::isless(s.memoryCapOverrideMB, 0.0f)) {
    megabytes = s.memoryCapOverrideMB;
  } else if (const VEXA_Settings* settings = VEXA_Settings::Instance()) {
    megabytes = settings->deformationMemoryCapMB;
  }
  if (std::isnan(megabytes) || megabytes <= 0.0f) return 0;
  // In double, saturated: a float beyond 2^63 bytes (or infinite) has no
  // 64-bit integer value.
  const double bytes = static_cast<double>(megabytes) * 1024.0 * 1024.0;
  constexpr double kLimit = 9223372036854775807.0;  // rounds to 2^63
  if (bytes >= kLimit) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(bytes);
}

void VEXA_DeformationBudget::SetBudgetOverride(float milliseconds) {
  // A NaN budget would make every comparison false: it counts as no override.
  State().budgetOverrideMs = std::isnan(milliseconds) || milliseconds < 0.0f ? -1.0f : milliseconds;
}

void VEXA_DeformationBudget::SetMemoryCapOverride(float megabytes) {
  // A NaN is kept as an override and reads as no cap (quiet comparison).
  State().memoryCapOverrideMB = std::isless(megabytes, 0.0f) ? -1.0f : megabytes;
}

void VEXA_DeformationBudget::SetEnabledOverride(std::optional<bool> enabled) { State().enabledOverride = enabled; }
std::optional<bool> VEXA_DeformationBudget::EnabledOverride() { return State().enabledOverride; }
float VEXA_DeformationBudget::BudgetOverrideMs() { return State().budgetOverrideMs; }
float VEXA_DeformationBudget::MemoryCapOverrideMB() { return State().memoryCapOverrideMB; }

// ---------------------------------------------------------------------------
// Registry

void VEXA_DeformationBudget::Register(VEXA_DeformationSolver* solver) {
  // Duplicates are refused because each list entry is scored, charged and counted separately.
  if (solver == nullptr || IsRegistered(solver)) return;
  State().registered.emplace_back(solver);
}

// Drops the tier entry as well, so a solver that registers again starts as a newcomer at full tier
// with fresh dwell and impact times. It shifts later indices, so it must not run inside Recompute.
void VEXA_DeformationBudget::Deregister(VEXA_DeformationSolver* solver) {
  if (solver == nullptr) return;
  BudgetState& s = State();
  const SolverRef ref(solver);
  s.registered.erase(std::remove(s.registered.begin(), s.registered.end(), ref), s.registered.end());
  s.tiers.erase(ref);
}

bool VEXA_DeformationBudget::IsRegistered(const VEXA_DeformationSolver* solver) {
  if (solver == nullptr) return false;
  const BudgetState& s = State();
  const SolverRef ref(const_cast<VEXA_DeformationSolver*>(solver));
  return std::find(s.registered.begin(), s.registered.end(), ref) != s.registered.end();
}

std::int32_t VEXA_DeformationBudget::RegisteredCount() { return static_cast<std::int32_t>(State().registered.size()); }
std::int32_t VEXA_DeformationBudget::TrackedTierEntryCount() { return static_cast<std::int32_t>(State().tiers.size()); }

// ---------------------------------------------------------------------------
// Per solver

VEXA_DeformationTier VEXA_DeformationBudget::GetTier(const VEXA_DeformationSolver* solver) {
  const TierState* state = FindState(solver);
  return state != nullptr ? state->tier : Tier::Full;
}

std::optional<VEXA_DeformationBudget::TierState> VEXA_DeformationBudget::GetTierState(
    const VEXA_DeformationSolver* solver) {
  const TierState* state = FindState(solver);
  if (state == nullptr) return std::nullopt;
  return *state;
}

std::string VEXA_DeformationBudget::GetTierReason(const VEXA_DeformationSolver* solver) {
  if (!IsEnabled()) return "budget disabled";
  const TierState* state = FindState(solver);
  if (state == nullptr) return "not registered";
  switch (state->reason) {
    case TierReasonKind::ExemptPlayer:
      return "player vehicle \u2014 never degraded";
    case TierReasonKind::RepairFloored:
      return "repair in flight \u2014 floored at softened";
    case TierReasonKind::RankedOnScreen:
      return "rank " + std::to_string(state->rank) + " of " + std::to_string(state->rankTotal) + ", on screen";
    case TierReasonKind::RankedOffScreen:
      return "rank " + std::to_string(state->rank) + " of " + std::to_string(state->rankTotal) + ", off screen";
    case TierReasonKind::MemoryCap:
      return "memory cap \u2014 islands released";
    case TierReasonKind::Disabled:
    default:
      return "budget disabled";
  }
}

// ---------------------------------------------------------------------------
// Cost model

float VEXA_DeformationBudget::CandidateCostMs(std::int32_t awakeParticles, VEXA_DeformationTier tier,
                                              float fixedOverheadMs, float marginalCostPerParticleMs) {
  // A settled vehicle is charged nothing, not even the fixed overhead. Otherwise, with a fixed
  // cost of 0.5 ms and 0.001 ms per particle, 1000 particles cost 1.5 ms before the tier
  // multiplier.
  if (awakeParticles <= 0 || !ValidTier(tier)) return 0.0f;
  return (static_cast<float>(awakeParticles) * marginalCostPerParticleMs + fixedOverheadMs) *
         TierCostMultiplier[static_cast<std::int32_t>(tier)];
}

void VEXA_DeformationBudget::SubmitSolveSample(float milliseconds, std::int32_t awakeParticles,
                                               VEXA_DeformationTier tier) {
  BudgetState& s = State();
  // Recorded before the filters below, so the read-out shows the latest sample even when the model
  // ignores it.
  s.lastMeasuredSolveMs = milliseconds;
  // Only solves at full quality with enough particles and a plausible time
  // teach the model (larger times are a hitch, not solving); a NaN never does.
  if (std::isnan(milliseconds) || milliseconds <= 0.0f || awakeParticles < CalibrationParticleFloor || tier != Tier::Full) return;
  const double x = static_cast<double>(awakeParticles);
  const double y = static_cast<double>(milliseconds);
  // The plausible time grows with the load: at 1000 particles anything above 10 ms is dropped.
  if (y > 0.005 * x + 5.0) return;
  const double keep = 1.0 - CalibrationSmoothing;
  // Each new sample enters with weight 1 after the older ones have faded. sN therefore levels off
  // at 1 / CalibrationSmoothing, and CalibrationMinSamples must lie below that or the fit would
  // never start.
  s.sN = s.sN * keep + 1.0;
  s.sX = s.sX * keep + x;
  s.sY = s.sY * keep + y;
  s.sXX = s.sXX * keep + x * x;
  s.sXY = s.sXY * keep + x * y;
  if (s.sN < CalibrationMinSamples) return;
  // Proportional to the variance of the particle counts. If all samples had the same count it
  // would be 0 and no slope could be found. Comparing it with sX squared makes the test
  // independent of scale, and the negated form also rejects a NaN.
  const double spread = s.sN * s.sXX - s.sX * s.sX;
  if (!(spread > MinRelativeXVariance * s.sX * s.sX)) return;
  // Weighted least squares. Two equally weighted samples, 100 particles in 1 ms and 300 in 2 ms,
  // give a spread of 40000, a slope of 200 / 40000 = 0.005 and a fixed cost of (3 - 400 * 0.005) /
  // 2 = 0.5.
  const double slope = (s.sN * s.sXY - s.sX * s.sY) / spread;
  const double fixed = (s.sY - s.sX * slope) / s.sN;
  if (!std::isfinite(slope) || !std::isfinite(fixed)) return;
  // The clamps keep noisy samples from producing a negative or extreme cost, which would upset the
  // running sum in Allocate.
  s.marginalCostPerParticleMs = static_cast<float>(
      std::clamp(slope, static_cast<double>(MinMarginalCostPerParticleMs), static_cast<double>(MaxMarginalCostPerParticleMs)));
  s.fixedOverheadMs = static_cast<float>(
      std::clamp(fixed, static_cast<double>(MinFixedOverheadMs), static_cast<double>(MaxFixedOverheadMs)));
}

// ---------------------------------------------------------------------------
// Allocation

void VEXA_DeformationBudget::Allocate(std::span<const VEXA_DeformationCandidate> candidates, std::int32_t count,
                                      float budgetMs, float fixed, float marginal,
                                      std::span<VEXA_DeformationTier> results) {
  // Rejecting counts below 1 also keeps a negative count from turning into a huge one in the cast
  // below.
  if (candidates.empty() || results.empty() || count < 1) return;
  const std::size_t n = std::min({candidates.size(), static_cast<std::size_t>(count), results.size()});
  BudgetState& s = State();
  for (std::size_t i = 0; i < n; ++i) results[i] = Tier::Full;
  // May go below zero, since the player's cost is taken without a check. Every awake vehicle with
  // a positive cost then finds nothing affordable and is steered to the floor tier.
  float remaining = budgetMs;

  // The player's vehicle: full at once (a released one first gets its islands back).
  for (std::size_t i = 0; i < n; ++i) {
    const VEXA_DeformationCandidate& c = candidates[i];
    if (!c.exempt) continue;
    results[i] = c.currentTier == Tier::Dormant ? Tier::Legacy : Tier::Full;
    remaining -= CandidateCostMs(c.awakeParticles, results[i], fixed, marginal);
  }
  // Settled vehicles cost nothing: they keep a handed-back tier, else go full.
  for (std::size_t i = 0; i < n; ++i) {
    const VEXA_DeformationCandidate& c = candidates[i];
    if (c.exempt || c.awakeParticles > 0) continue;
    results[i] = (c.currentTier == Tier::Legacy || c.currentTier == Tier::Dormant) ? c.currentTier : Tier::Full;
  }

  // The awake ones by descending score; the insertion sort is stable, so
  // equal scores keep their list order.
  GrowToPowerOfTwo(s.rankIndex, n);
  // Scores 5, 9, 5 give the order 1, 0, 2: the 9 moves ahead of the first 5, while the last 5
  // stays behind its equal because the comparison is strict.
  std::size_t active = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const VEXA_DeformationCandidate& c = candidates[i];
    if (c.exempt || c.awakeParticles <= 0) continue;
    std::size_t j = active++;
    while (j > 0 && candidates[static_cast<std::size_t>(s.rankIndex[j - 1])].score < c.score) {
      s.rankIndex[j] = s.rankIndex[j - 1];
      --j;
    }
    s.rankIndex[j] = static_cast<std::int32_t>(i);
  }

  // Promotion is tested against this limit and demotion against the whole budget. With a fraction
  // below 1 the gap stops a vehicle near the edge from switching back and forth.
  const float promoteLimit = PromoteFraction * budgetMs;
  for (std::size_t k = 0; k < active; ++k) {
    const std::size_t i = static_cast<std::size_t>(s.rankIndex[k]);
    const VEXA_DeformationCandidate& c = candidates[i];
    // Tries the better tier first and falls back to the floor when neither fits what higher-ranked
    // vehicles have left.
    Tier affordable = GreedyFloorTier;
    for (Tier t : {Tier::Full, Tier::Softened}) {
      if (CandidateCostMs(c.awakeParticles, t, fixed, marginal) <= remaining) {
        affordable = t;
        break;
      }
    }
    // Tier numbers rise as quality falls, so a larger number here means a demotion.
    const auto current = static_cast<std::int32_t>(c.currentTier);
    const auto best = static_cast<std::int32_t>(affordable);
    Tier result = c.currentTier;
    if (best > current) {
      result = affordable;  // demotion needs no dwell
    } else if (best < current) {
      // Climbs a single tier per allocation, even if a better one is affordable. With a limit of
      // 4.8 ms and 4 ms already spent, a tier costing 0.7 ms is granted and one costing 0.9 ms is
      // not.
      const Tier oneUp = static_cast<Tier>(current - 1);
      if (c.secondsAtCurrentTier >= PromoteDwellSeconds &&
          (budgetMs - remaining) + CandidateCostMs(c.awakeParticles, oneUp, fixed, marginal) <= promoteLimit)
        result = oneUp;
    }
    results[i] = result;
    // Charges the tier actually given, not the affordable one, so a vehicle held back by its dwell
    // leaves room for those ranked below.
    remaining -= CandidateCostMs(c.awakeParticles, result, fixed, marginal);
  }

  // Idle climb: one settled vehicle per allocation leaves the direct tier.
  if (budgetMs - remaining <= promoteLimit) {
    std::size_t chosen = n;
    for (std::size_t i = 0; i < n; ++i) {
      const VEXA_DeformationCandidate& c = candidates[i];
      if (c.exempt || c.awakeParticles > 0 || c.currentTier != Tier::Legacy) continue;
      if (c.secondsAtCurrentTier < PromoteDwellSeconds) continue;
      if (chosen == n || c.score > candidates[chosen].score) chosen = i;
    }
    if (chosen < n) results[chosen] = Tier::Softened;
  }
}

// ---------------------------------------------------------------------------
// Recompute

void VEXA_DeformationBudget::TickIfNeeded() {
  const float now = platform::Time::fixedTime();
  // Many callers may tick in one fixed step; only the first does the work. The time is stored
  // before Recompute runs.
  if (now <= State().lastRecomputeTime) return;
  State().lastRecomputeTime = now;
  Recompute();
}

// Bypasses the time check and leaves lastRecomputeTime as it was, so a tick in the same step can
// still recompute and refill the build slots.
void VEXA_DeformationBudget::RecomputeNow() { Recompute(); }

void VEXA_DeformationBudget::Recompute() {
  BudgetState& s = State();
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  // Refilled before the early return for an empty list, so slots are available even with no solver
  // registered.
  s.buildSlotsRemaining = settings != nullptr ? settings->deformationBuildBudget : 0;
  s.awakeIslandCount = 0;
  s.awakeParticleCount = 0;
  s.overBudgetWithNothingToDemote = false;
  s.exemptCostExceedsBudget = false;
  s.totalIslandBytes = 0;
  std::fill(std::begin(s.tierCounts), std::end(s.tierCounts), 0);

  // Drops solvers that no longer exist. Walking backwards keeps the remaining indices right after
  // an erase, and the tier entry goes first because the list entry is its key.
  for (std::size_t i = s.registered.size(); i-- > 0;) {
    if (s.registered[i].get() != nullptr) continue;
    s.tiers.erase(s.registered[i]);
    s.registered.erase(s.registered.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const std::size_t count = s.registered.size();
  if (count == 0) return;
  GrowToPowerOfTwo(s.candidates, count);
  GrowToPowerOfTwo(s.results, count);

  const float now = platform::Time::fixedTime();
  const float budget = EffectiveBudgetMs();
  VEXA_SceneManager* manager = ResolveSceneManager(s, now);
  VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  platform::Camera* camera = manager != nullptr ? manager->activeMainCamera.get() : nullptr;
  platform::Vector3 cameraPosition;
  // Without a camera every vehicle counts as on screen at distance 0, so only the recency of
  // impacts separates their scores.
  if (camera != nullptr) {
    platform::CalculateFrustumPlanes(*camera, s.frustumPlanes);
    cameraPosition = camera->transform().position();
  }

  std::int32_t rankTotal = 0;
  for (std::size_t i = 0; i < count; ++i) {
    VEXA_DeformationSolver* solver = s.registered[i].get();
    auto [it, added] = s.tiers.try_emplace(s.registered[i]);
    TierState& state = it->second;
    if (added) {
      state.tier = Tier::Full;
      state.since = now;
      state.reason = TierReasonKind::Disabled;
      state.lastImpactEnergy = solver->LastImpactEnergy();
      // A change in impact energy is what marks a new impact and restarts the recency window.
      state.lastImpactTime = now;  // a newcomer starts with the full recency score
    } else if (solver->LastImpactEnergy() != state.lastImpactEnergy) {
      state.lastImpactEnergy = solver->LastImpactEnergy();
      state.lastImpactTime = now;
    }

    VEXA_CarController* vehicle = solver->CarController();
    platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
    const platform::Vector3 point = body != nullptr ? body->worldCenterOfMass() : solver->transform().position();
    bool onScreen = true;
    float distance = 0.0f;
    if (camera != nullptr) {
      const platform::Bounds box(point, platform::Vector3(2.0f, 2.0f, 2.0f) * VehicleBoundsExtentMeters);
      onScreen = platform::TestPlanesAABB(s.frustumPlanes, platform::kFrustumPlaneCount, box);
      distance = platform::Vector3::Distance(cameraPosition, point);
    }
    const float recency = Clamp01((now - state.lastImpactTime) / RecencyWindowSeconds);

    VEXA_DeformationCandidate& c = s.candidates[i];
    // The + 1 avoids a division by zero and sets the falloff: full proximity score at 0 m, a tenth
    // of it at 9 m. The recency bonus fades linearly from full at the moment of impact to nothing
    // at the end of the window.
    c.score = (onScreen ? OnScreenScoreBonus : 0.0f) + ProximityScoreScale / (distance + 1.0f) +
              (1.0f - recency) * MaxRecencyBonus;
    c.awakeParticles = solver->AwakeParticleCount();
    c.currentTier = state.tier;
    c.exempt = vehicle != nullptr && player != nullptr && vehicle == player;
    c.onScreen = onScreen;
    c.secondsAtCurrentTier = now - state.since;
    s.awakeParticleCount += c.awakeParticles;
    s.awakeIslandCount += solver->AwakeIslandCount();
    if (!c.exempt) ++rankTotal;
  }

  const std::int32_t n = static_cast<std::int32_t>(count);
  Allocate(std::span<const VEXA_DeformationCandidate>(s.candidates.data(), count), n, budget, s.fixedOverheadMs,
           s.marginalCostPerParticleMs, std::span<Tier>(s.results.data(), count));

  float exemptCost = 0.0f, committedCost = 0.0f;
  std::int32_t activeCount = 0, flooredCount = 0;
  for (std::size_t i = 0; i < count; ++i) {
    VEXA_DeformationSolver* solver = s.registered[i].get();
    const VEXA_DeformationCandidate& c = s.candidates[i];
    Tier tier = s.results[i];
    TierReasonKind reason = c.exempt ? TierReasonKind::ExemptPlayer
                                     : (c.onScreen ? TierReasonKind::RankedOnScreen : TierReasonKind::RankedOffScreen);
    const bool repairing = solver->IsRepairing();
    // Applied after Allocate, so a repairing vehicle may push the total over budget. The costs
    // summed below use this raised tier.
    if ((tier == Tier::Legacy || tier == Tier::Dormant) && repairing) {
      tier = Tier::Softened;
      reason = TierReasonKind::RepairFloored;
    }
    std::int32_t rank = 0;
    if (!c.exempt) {
      // One plus the number of higher scores, so equal scores share a rank: 9, 5, 5 rank as 1, 2,
      // 2. Settled vehicles are ranked too, unlike in Allocate's order.
      rank = 1;
      for (std::size_t j = 0; j < count; ++j)
        if (j != i && !s.candidates[j].exempt && s.candidates[j].score > c.score) ++rank;
    }
    const auto it = s.tiers.find(s.registered[i]);
    if (it != s.tiers.end()) {
      TierState& state = it->second;
      // The dwell clock restarts only on a real change; resetting it every time would block all
      // promotions and memory releases.
      if (state.tier != tier) {
        state.tier = tier;
        state.since = now;
      }
      state.reason = reason;
      state.rank = rank;
      state.rankTotal = rankTotal;
    }
    CountTier(s, tier, 1);

    if (c.exempt) {
      // Priced at Full even while the player's vehicle is still at a lower tier, so the flag tells
      // whether its full quality fits.
      exemptCost += CandidateCostMs(c.awakeParticles, Tier::Full, s.fixedOverheadMs, s.marginalCostPerParticleMs);
    } else if (c.awakeParticles > 0) {
      ++activeCount;
      const Tier floor = repairing ? Tier::Softened : Tier::Legacy;
      if (static_cast<std::int32_t>(tier) >= static_cast<std::int32_t>(floor)) ++flooredCount;
    }
    committedCost += CandidateCostMs(c.awakeParticles, tier, s.fixedOverheadMs, s.marginalCostPerParticleMs);
  }
  s.exemptCostExceedsBudget = exemptCost > budget;
  // With a 6 ms budget, a player at 5 ms and two awake vehicles at Legacy costing 1 ms each set
  // this flag; if one of the two were at Softened without a repair, it would stay false.
  s.overBudgetWithNothingToDemote = activeCount > 0 && committedCost > budget && flooredCount == activeCount;

  // Runs last because it reads the tiers, dwell times and counts stored above and may change them.
  RunMemoryPass(now, n);
}

// ---------------------------------------------------------------------------
// Memory pass

void VEXA_DeformationBudget::RunMemoryPass(float now, std::int32_t count) {
  // Relies on s.candidates still holding this Recompute's entries in list order.
  BudgetState& s = State();
  if (!IsEnabled()) {
    s.totalIslandBytes = 0;
    return;
  }
  const std::size_t n = std::min(s.registered.size(), static_cast<std::size_t>(std::max(count, 0)));
  std::int64_t total = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (const VEXA_DeformationSolver* solver = s.registered[i].get()) total += solver->EstimatedIslandBytes();
  const std::int64_t cap = MemoryCapBytes();

  auto stateOf = [&s](std::size_t i) -> TierState* {
    const auto it = s.tiers.find(s.registered[i]);
    return it != s.tiers.end() ? &it->second : nullptr;
  };

  // Release: off-screen, non-player vehicles that have held the direct tier
  // long enough, those without frozen islands first, then the longest held.
  while (cap > 0 && total > cap) {
    std::size_t chosen = n;
    bool chosenFrozen = false;
    float chosenSince = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      VEXA_DeformationSolver* solver = s.registered[i].get();
      const TierState* state = stateOf(i);
      const VEXA_DeformationCandidate& c = s.candidates[i];
      if (solver == nullptr || state == nullptr || c.exempt || c.onScreen) continue;
      if (state->tier != Tier::Legacy || now - state->since < DormantDwellSeconds) continue;
      if (!solver->IslandsBuilt() || solver->EstimatedIslandBytes() < 1) continue;
      const bool frozen = solver->FrozenIslandCount() > 0;
      // Given A not frozen since 20, B frozen since 5 and C not frozen since 12, C is chosen: B
      // loses for its frozen islands and C has waited longer than A.
      const bool better = chosen == n || (chosenFrozen && !frozen) ||
                          (chosenFrozen == frozen && state->since < chosenSince);
      if (!better) continue;
      chosen = i;
      chosenFrozen = frozen;
      chosenSince = state->since;
    }
    if (chosen == n) break;
    VEXA_DeformationSolver* solver = s.registered[chosen].get();
    const std::int64_t before = solver->EstimatedIslandBytes();
    solver->ReleaseIslandsForMemoryBudget();
    // Measured again after the release, so the total falls by what was really freed.
    const std::int64_t after = solver->EstimatedIslandBytes();
    TierState& state = *stateOf(chosen);
    CountTier(s, state.tier, -1);
    CountTier(s, Tier::Dormant, 1);
    state.tier = Tier::Dormant;
    state.since = now;
    state.reason = TierReasonKind::MemoryCap;
    // Remembers the size before release, because the return test below needs to know what the
    // vehicle would occupy again.
    state.releasedBytes = before;
    total += after - before;
  }

  // Return: at most one vehicle per interval, when its former memory fits
  // comfortably under the cap.
  if (now >= s.nextMemoryReleaseTime && n >= 1) {
    const auto limit = static_cast<std::int64_t>(static_cast<float>(cap) * MemoryReleaseFraction);
    std::size_t chosen = n;
    float chosenSince = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
      const TierState* state = stateOf(i);
      if (s.registered[i].get() == nullptr || state == nullptr) continue;
      if (state->tier != Tier::Dormant || now - state->since < DormantDwellSeconds) continue;
      // Without a cap there is nothing to fit under, so dwell time and the interval alone decide.
      // With a limit of 80 MB and 60 MB in use, a vehicle that released 15 MB may return and one
      // that released 25 MB must wait.
      if (cap > 0 && total + state->releasedBytes > limit) continue;
      if (chosen == n || state->since < chosenSince) {
        chosen = i;
        chosenSince = state->since;
      }
    }
    if (chosen < n) {
      TierState& state = *stateOf(chosen);
      CountTier(s, state.tier, -1);
      CountTier(s, Tier::Legacy, 1);
      // Goes back to Legacy, from where it has to earn better tiers through Allocate. The total is
      // not raised here; the next pass reads the solver's own estimate.
      state.tier = Tier::Legacy;
      state.since = now;
      state.releasedBytes = 0;
      state.reason = s.candidates[chosen].onScreen ? TierReasonKind::RankedOnScreen : TierReasonKind::RankedOffScreen;
      s.nextMemoryReleaseTime = now + MemoryReleaseIntervalSeconds;
    }
  }
  s.totalIslandBytes = total;
}

// ---------------------------------------------------------------------------
// Build slots and read-outs

std::int32_t VEXA_DeformationBudget::TryClaimBuildSlots(std::int32_t requested) {
  if (requested <= 0) return 0;
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  // A build budget of zero or less means no limit, so the whole request is granted and no slots
  // are tracked.
  if (settings == nullptr || settings->deformationBuildBudget <= 0) return requested;
  // Must come before the slots are read, or the first caller in a step would see the previous
  // step's leftovers.
  TickIfNeeded();
  BudgetState& s = State();
  // Requests may be granted in part: with 5 slots left, two requests for 3 receive 3 and then 2.
  const std::int32_t granted = std::min(requested, std::max(s.buildSlotsRemaining, 0));
  s.buildSlotsRemaining -= granted;
  return granted;
}

std::int32_t VEXA_DeformationBudget::TierCount(VEXA_DeformationTier tier) {
  return ValidTier(tier) ? State().tierCounts[static_cast<std::int32_t>(tier)] : 0;
}
std::int32_t VEXA_DeformationBudget::AwakeIslandCount() { return State().awakeIslandCount; }
std::int32_t VEXA_DeformationBudget::AwakeParticleCount() { return State().awakeParticleCount; }
float VEXA_DeformationBudget::LastMeasuredSolveMs() { return State().lastMeasuredSolveMs; }
std::int64_t VEXA_DeformationBudget::TotalIslandBytes() { return State().totalIslandBytes; }
float VEXA_DeformationBudget::FixedOverheadMs() { return State().fixedOverheadMs; }
float VEXA_DeformationBudget::MarginalCostPerParticleMs() { return State().marginalCostPerParticleMs; }
bool VEXA_DeformationBudget::OverBudgetWithNothingToDemote() { return State().overBudgetWithNothingToDemote; }
bool VEXA_DeformationBudget::ExemptCostExceedsBudget() { return State().exemptCostExceedsBudget; }

// The release loop stops above the cap only when no vehicle qualifies, so a total still over it
// means nothing could be released at that pass. While the budget is disabled the total is set to 0
// and this is false.
bool VEXA_DeformationBudget::OverMemoryCapWithNothingToRelease() {
  const std::int64_t cap = MemoryCapBytes();
  return cap > 0 && State().totalIslandBytes > cap;
}

}  // namespace QuorvaneGames
