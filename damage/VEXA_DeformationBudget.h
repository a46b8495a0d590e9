#pragma once
// VEXA_DeformationBudget: the process-wide governor of the soft-body solvers.
// Solvers register while enabled, ask it for their tier once per physics
// step, report their measured solve time and claim island-build slots, which
// the scene shares first come first served in each physics step.
//
// For now the recompute only refills the build slots; every registered solver
// reads tier `Full`. All state is static and used on the main thread only.

#include <cstdint>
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

class VEXA_DeformationBudget {
 public:
  // The stored settings' `deformationBudgetEnabled`; false without settings.
  static bool IsEnabled();
  // Appends the solver unless absent or already registered.
  static void Register(VEXA_DeformationSolver* solver);
  // Removes the solver and drops its tier state.
  static void Deregister(VEXA_DeformationSolver* solver);
  static bool IsRegistered(const VEXA_DeformationSolver* solver);
  static std::int32_t RegisteredCount();
  // The solver's tier: `Full` for every solver until tiers are allocated.
  static VEXA_DeformationTier GetTier(const VEXA_DeformationSolver* solver);
  static std::string GetTierReason(const VEXA_DeformationSolver* solver);
  // Recomputes once per physics time (a later fixed time than the last one).
  static void TickIfNeeded();
  // How many of `requested` islands may be finished now: 0 for a request of
  // 0 or less, all of them without settings or without a scene-wide build
  // budget, else what is left of this physics step's slots.
  static std::int32_t TryClaimBuildSlots(std::int32_t requested);
  // Keeps the last measured solve time.
  static void SubmitSolveSample(float milliseconds, std::int32_t awakeParticles, VEXA_DeformationTier tier);
  static float LastMeasuredSolveMs();
  // Clears every static (process start, before the first scene).
  static void ResetStatics();

 private:
  static void Recompute();
};

}  // namespace QuorvaneGames
