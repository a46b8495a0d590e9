#include "drivers/VEXA_AI.h"

namespace QuorvaneGames {

void VEXA_AI::Reload() {}

void VEXA_AI::ApplyBehaviorToSavedDefaults(const VEXA_Settings::BehaviorType& /*behavior*/) {}

}  // namespace QuorvaneGames
