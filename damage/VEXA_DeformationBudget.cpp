#include "damage/VEXA_DeformationBudget.h"

#include <algorithm>
#include <vector>

#include "core/assets/VEXA_Settings.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"

namespace QuorvaneGames {

namespace {

struct BudgetState {
  BudgetState() { registered.reserve(16); }
  std::vector<VEXA_DeformationSolver*> registered;
  float lastRecomputeTime = -1.0f;
  float lastMeasuredSolveMs = 0.0f;
  std::int32_t buildSlotsRemaining = 0;
};

BudgetState& State() {
  static BudgetState state;
  return state;
}

const bool g_registered = [] {
  platform::StaticResets::Register(&VEXA_DeformationBudget::ResetStatics);
  return true;
}();

}  // namespace

void VEXA_DeformationBudget::ResetStatics() {
  (void)g_registered;
  BudgetState& s = State();
  s.registered.clear();
  s.lastRecomputeTime = -1.0f;
  s.lastMeasuredSolveMs = 0.0f;
  s.buildSlotsRemaining = 0;
}

bool VEXA_DeformationBudget::IsEnabled() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  return settings != nullptr && settings->deformationBudgetEnabled;
}

void VEXA_DeformationBudget::Register(VEXA_DeformationSolver* solver) {
  if (solver == nullptr || IsRegistered(solver)) return;
  State().registered.push_back(solver);
}

void VEXA_DeformationBudget::Deregister(VEXA_DeformationSolver* solver) {
  std::vector<VEXA_DeformationSolver*>& list = State().registered;
  list.erase(std::remove(list.begin(), list.end(), solver), list.end());
}

bool VEXA_DeformationBudget::IsRegistered(const VEXA_DeformationSolver* solver) {
  const std::vector<VEXA_DeformationSolver*>& list = State().registered;
  return solver != nullptr && std::find(list.begin(), list.end(), solver) != list.end();
}

std::int32_t VEXA_DeformationBudget::RegisteredCount() { return static_cast<std::int32_t>(State().registered.size()); }

VEXA_DeformationTier VEXA_DeformationBudget::GetTier(const VEXA_DeformationSolver* /*solver*/) {
  return VEXA_DeformationTier::Full;
}

std::string VEXA_DeformationBudget::GetTierReason(const VEXA_DeformationSolver* /*solver*/) {
  // No solver holds a tier state until tiers are allocated.
  return IsEnabled() ? "not registered" : "budget disabled";
}

void VEXA_DeformationBudget::TickIfNeeded() {
  const float now = platform::Time::fixedTime();
  if (now <= State().lastRecomputeTime) return;
  State().lastRecomputeTime = now;
  Recompute();
}

void VEXA_DeformationBudget::Recompute() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  State().buildSlotsRemaining = settings != nullptr ? settings->deformationBuildBudget : 0;
}

std::int32_t VEXA_DeformationBudget::TryClaimBuildSlots(std::int32_t requested) {
  if (requested <= 0) return 0;
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr || settings->deformationBuildBudget <= 0) return requested;
  TickIfNeeded();
  BudgetState& s = State();
  const std::int32_t granted = std::min(requested, std::max(s.buildSlotsRemaining, 0));
  s.buildSlotsRemaining -= granted;
  return granted;
}

void VEXA_DeformationBudget::SubmitSolveSample(float milliseconds, std::int32_t /*awakeParticles*/,
                                               VEXA_DeformationTier /*tier*/) {
  State().lastMeasuredSolveMs = milliseconds;
}

float VEXA_DeformationBudget::LastMeasuredSolveMs() { return State().lastMeasuredSolveMs; }

}  // namespace QuorvaneGames
