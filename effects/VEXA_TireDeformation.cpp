#include "effects/VEXA_TireDeformation.h"

namespace QuorvaneGames {

void VEXA_TireDeformation::PrepareDetachedWheel(platform::GameObject* /*detachedWheel*/) {}

}  // namespace QuorvaneGames
