#include "effects/VEXA_Lod.h"

namespace QuorvaneGames {

void VEXA_Lod::Reload() {}

}  // namespace QuorvaneGames
