/*
 * Keeps one process-wide list of reported distances and turns it into a cutoff when a report
 * arrives with a new frame number, so the cutoff rests on distances from the last frame that had
 * reports. The getters do not trigger that ranking, so a caller has to report before it reads the
 * cutoff.
 */
#include "vexa/effects/VEXA_LightConeBudget.h"

#include <limits>

#include "vexa/effects/VEXA_LightConeMath.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

namespace {

struct BudgetState {
  std::array<float, VEXA_LightConeBudget::Capacity> distances{};
  int count = 0;
  std::int64_t frame = -1;
  int maxVehicles = VEXA_LightConeBudget::DefaultMaxVehicles;
  float cutoff = std::numeric_limits<float>::infinity();
};

BudgetState& Budget() {
  static BudgetState state;
  return state;
}

const bool g_lightConeBudgetResets = platform::StaticResets::Register(&VEXA_LightConeBudget::ResetStatics);

}  // namespace

void VEXA_LightConeBudget::Report(float distance) {
  (void)g_lightConeBudgetResets;
  BudgetState& s = Budget();
  const auto frame = static_cast<std::int64_t>(platform::Time::frameCount());
  if (frame != s.frame) {
    // Must run before count is cleared, because it ranks the old entries, reordering them in
    // place. After Reset the count is 0, so the result is infinity and no vehicle is hidden by the
    // budget in that frame.
    s.cutoff = VEXA_LightConeMath::CutoffDistance(s.distances.data(), Capacity, s.count, s.maxVehicles);
    s.frame = frame;
    s.count = 0;
  }
  if (s.count >= Capacity) return;
  s.distances[static_cast<std::size_t>(s.count)] = distance;
  ++s.count;
}

float VEXA_LightConeBudget::CutoffDistance() { return Budget().cutoff; }
int VEXA_LightConeBudget::MaxVehicles() { return Budget().maxVehicles; }
void VEXA_LightConeBudget::SetMaxVehicles(int value) { Budget().maxVehicles = value > 0 ? value : 0; }
int VEXA_LightConeBudget::CandidateCount() { return Budget().count; }

void VEXA_LightConeBudget::Reset() {
  BudgetState& s = Budget();
  s.count = 0;
  s.frame = -1;
  s.cutoff = std::numeric_limits<float>::infinity();
}

void VEXA_LightConeBudget::ResetStatics() {
  Reset();
  Budget().maxVehicles = DefaultMaxVehicles;
}

}  // namespace QuorvaneGames
