#pragma once
// VEXA_DeformationBudget: the process-wide governor of the soft-body solvers.
//
// Every registered solver is a candidate. Once per physics step the budget
// predicts what each would cost to solve, ranks the candidates by how much
// they matter to the player (on screen, near the camera, recently hit) and
// gives each a tier so that the predicted total stays within a millisecond
// budget. The player's own vehicle is never degraded; promotions wait for a
// dwell time and need headroom. The cost model is fitted from the measured
// solve times, the island-build slots of a physics step are shared by the
// whole scene first come first served, and the memory pass releases the
// islands of long-idle off-screen vehicles while the island memory exceeds
// a cap.
//
// All state is static and used on the main thread only; the work arrays are
// sized once and grow by powers of two, so a recompute allocates nothing in
// steady state.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace QuorvaneGames {

class VEXA_DeformationSolver;

// Lower is better quality.
enum class VEXA_DeformationTier : std::int32_t {
  Full = 0,      // solved every step, normals on the staggered schedule
  Softened = 1,  // solved every step, normals only when an island settles
  Legacy = 2,    // islands baked and asleep; the damage component dents directly
  Dormant = 3,   // as Legacy, with the islands released
};

// The tier's name: "Full", "Softened", "Legacy" or "Dormant" ("?" for a
// value outside the enumeration).
const char* VEXA_DeformationTierName(VEXA_DeformationTier tier);

// One solver's entry in a tier allocation.
struct VEXA_DeformationCandidate {
  float score = 0.0f;              // importance; higher is served first
  std::int32_t awakeParticles = 0;  // the solver's awake particle count
  VEXA_DeformationTier currentTier = VEXA_DeformationTier::Full;
  bool exempt = false;              // the solver belongs to the player vehicle
  bool onScreen = false;            // the vehicle's box touches the main camera's view
  float secondsAtCurrentTier = 0.0f;  // s since the solver entered its current tier
};

class VEXA_DeformationBudget {
 public:
  enum class TierReasonKind : std::int32_t {
    Disabled = 0,
    ExemptPlayer = 1,
    RepairFloored = 2,
    RankedOnScreen = 3,
    RankedOffScreen = 4,
    MemoryCap = 5,
  };

  // What the budget keeps per registered solver.
  struct TierState {
    VEXA_DeformationTier tier = VEXA_DeformationTier::Full;
    float since = 0.0f;  // physics time of entering the tier, s
    TierReasonKind reason = TierReasonKind::Disabled;
    std::int32_t rank = 0;
    std::int32_t rankTotal = 0;
    float lastImpactEnergy = 0.0f;   // the solver's last impact energy as last seen
    float lastImpactTime = 0.0f;     // physics time that value last changed, s
    std::int64_t releasedBytes = 0;  // island bytes released by the memory pass
  };

  static constexpr float TierCostMultiplier[4] = {1.0f, 0.368f, 0.0f, 0.0f};
  static constexpr float PromoteFraction = 0.75f;
  static constexpr float PromoteDwellSeconds = 0.5f;
  static constexpr VEXA_DeformationTier GreedyFloorTier = VEXA_DeformationTier::Legacy;
  static constexpr float OnScreenScoreBonus = 1000.0f;
  static constexpr float ProximityScoreScale = 1000.0f;
  static constexpr float MaxRecencyBonus = 10.0f;
  static constexpr float RecencyWindowSeconds = 2.0f;
  static constexpr float VehicleBoundsExtentMeters = 3.0f;
  static constexpr float SceneManagerProbeIntervalSeconds = 1.0f;
  static constexpr float SeedFixedOverheadMs = 1.2f;
  static constexpr float SeedMarginalCostPerParticleMs = 0.00027f;
  static constexpr float MinMarginalCostPerParticleMs = 0.000002f;
  static constexpr float MaxMarginalCostPerParticleMs = 0.005f;
  static constexpr float MinFixedOverheadMs = 0.0f;
  static constexpr float MaxFixedOverheadMs = 5.0f;
  static constexpr std::int32_t CalibrationParticleFloor = 500;
  static constexpr double CalibrationSmoothing = 0.02;
  static constexpr double CalibrationMinSamples = 8.0;
  static constexpr double MinRelativeXVariance = 0.001;
  static constexpr float DormantDwellSeconds = 5.0f;
  static constexpr float MemoryReleaseFraction = 0.75f;
  static constexpr float MemoryReleaseIntervalSeconds = 1.0f;

  // --- configuration ---
  // The enabled override when set; else the stored settings'
  // `deformationBudgetEnabled`; false without settings.
  static bool IsEnabled();
  // The budget override when 0 or more; else the settings'
  // `deformationBudgetMs`; 6 without settings.
  static float EffectiveBudgetMs();
  // The memory cap in bytes; 0 means no cap. The override when set, else the
  // settings' `deformationMemoryCapMB` (0 without settings), times 1024².
  // A NaN reads as no cap; a value beyond 64 bits saturates.
  static std::int64_t MemoryCapBytes();
  static void SetBudgetOverride(float milliseconds);  // negative: no override
  static void SetMemoryCapOverride(float megabytes);  // negative: no override
  static void SetEnabledOverride(std::optional<bool> enabled);
  static std::optional<bool> EnabledOverride();
  static float BudgetOverrideMs();
  static float MemoryCapOverrideMB();

  // --- registry ---
  // Appends the solver unless absent or already registered.
  static void Register(VEXA_DeformationSolver* solver);
  // Removes the solver and drops its tier state.
  static void Deregister(VEXA_DeformationSolver* solver);
  static bool IsRegistered(const VEXA_DeformationSolver* solver);
  static std::int32_t RegisteredCount();
  static std::int32_t TrackedTierEntryCount();

  // --- per solver ---
  // The solver's stored tier; `Full` for an absent solver or one without a state.
  static VEXA_DeformationTier GetTier(const VEXA_DeformationSolver* solver);
  static std::string GetTierReason(const VEXA_DeformationSolver* solver);
  // The stored state, or none.
  static std::optional<TierState> GetTierState(const VEXA_DeformationSolver* solver);

  // --- the step ---
  // Recomputes once per physics time (a later fixed time than the last one).
  static void TickIfNeeded();
  // Recomputes now; the time of the last per-step recompute is left alone.
  static void RecomputeNow();
  // How many of `requested` islands may be finished now: 0 for a request of
  // 0 or less, all of them without settings or without a scene-wide build
  // budget, else what is left of this physics step's slots.
  static std::int32_t TryClaimBuildSlots(std::int32_t requested);
  // A measured solve; feeds the cost model when it is a usable sample.
  static void SubmitSolveSample(float milliseconds, std::int32_t awakeParticles, VEXA_DeformationTier tier);

  // --- the allocation and its cost model (the recompute and tests) ---
  // Assigns a tier per candidate into `results` (the first
  // min(candidates, count, results) entries).
  static void Allocate(std::span<const VEXA_DeformationCandidate> candidates, std::int32_t count, float budgetMs,
                       float fixedOverheadMs, float marginalCostPerParticleMs,
                       std::span<VEXA_DeformationTier> results);
  // (particles × marginal + fixed) × the tier's factor; exactly 0 for no
  // awake particles or a tier outside 0 to 3.
  static float CandidateCostMs(std::int32_t awakeParticles, VEXA_DeformationTier tier, float fixedOverheadMs,
                               float marginalCostPerParticleMs);

  // --- read-outs of the last recompute ---
  static std::int32_t TierCount(VEXA_DeformationTier tier);
  static std::int32_t AwakeIslandCount();
  static std::int32_t AwakeParticleCount();
  static float LastMeasuredSolveMs();
  static std::int64_t TotalIslandBytes();
  static float FixedOverheadMs();
  static float MarginalCostPerParticleMs();
  static bool OverBudgetWithNothingToDemote();
  static bool ExemptCostExceedsBudget();
  static bool OverMemoryCapWithNothingToRelease();

  // Clears every static (each runtime's start, before its first scene).
  static void ResetStatics();

 private:
  static void Recompute();
  static void RunMemoryPass(float now, std::int32_t count);
};

}  // namespace QuorvaneGames
