#include "core/modules/VEXA_Limiter.h"

namespace QuorvaneGames {

void VEXA_Limiter::Reload() {}

}  // namespace QuorvaneGames
