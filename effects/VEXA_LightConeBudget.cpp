#include "effects/VEXA_LightConeBudget.h"

#include <limits>

#include "effects/VEXA_LightConeMath.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"

namespace QuorvaneGames {

namespace {

struct BudgetState {
  std::array<float, VEXA_LightConeBudget::Capacity> distances{};
  int count = 0;
  std::int64_t frame = -1;
  int maxVehicles = VEXA_LightConeBudget::DefaultMaxVehicles;
  float cutoff = std::numeric_limits<float>::infinity();
};

BudgetState& State() {
  static BudgetState state;
  return state;
}

const bool g_registered = [] {
  platform::StaticResets::Register(&VEXA_LightConeBudget::ResetStatics);
  return true;
}();

}  // namespace

void VEXA_LightConeBudget::Report(float distance) {
  (void)g_registered;
  BudgetState& s = State();
  const auto frame = static_cast<std::int64_t>(platform::Time::frameCount());
  if (frame != s.frame) {
    s.cutoff = VEXA_LightConeMath::CutoffDistance(s.distances.data(), Capacity, s.count, s.maxVehicles);
    s.frame = frame;
    s.count = 0;
  }
  if (s.count >= Capacity) return;
  s.distances[static_cast<std::size_t>(s.count)] = distance;
  ++s.count;
}

float VEXA_LightConeBudget::CutoffDistance() { return State().cutoff; }
int VEXA_LightConeBudget::MaxVehicles() { return State().maxVehicles; }
void VEXA_LightConeBudget::SetMaxVehicles(int value) { State().maxVehicles = value > 0 ? value : 0; }
int VEXA_LightConeBudget::CandidateCount() { return State().count; }

void VEXA_LightConeBudget::Reset() {
  BudgetState& s = State();
  s.count = 0;
  s.frame = -1;
  s.cutoff = std::numeric_limits<float>::infinity();
}

void VEXA_LightConeBudget::ResetStatics() {
  Reset();
  State().maxVehicles = DefaultMaxVehicles;
}

}  // namespace QuorvaneGames
