#include "core/modules/VEXA_Stability.h"

namespace QuorvaneGames {

void VEXA_Stability::Reload() {}

}  // namespace QuorvaneGames
