#include "drivers/VEXA_AI.h"

namespace QuorvaneGames {

void VEXA_AI::Reload() {}

}  // namespace QuorvaneGames
