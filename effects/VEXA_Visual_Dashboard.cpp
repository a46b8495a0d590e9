#include "effects/VEXA_Visual_Dashboard.h"

namespace QuorvaneGames {

void VEXA_Visual_Dashboard::Reload() {}

}  // namespace QuorvaneGames
