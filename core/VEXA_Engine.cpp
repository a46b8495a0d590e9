#include "core/VEXA_Engine.h"

namespace QuorvaneGames {

void VEXA_Engine::Reload() {}

}  // namespace QuorvaneGames
