#include "core/modules/VEXA_Nos.h"

namespace QuorvaneGames {

void VEXA_Nos::Reload() {}

}  // namespace QuorvaneGames
