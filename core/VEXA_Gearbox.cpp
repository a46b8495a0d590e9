#include "core/VEXA_Gearbox.h"

namespace QuorvaneGames {

void VEXA_Gearbox::Reload() {}

}  // namespace QuorvaneGames
