#include "core/modules/VEXA_FuelTank.h"

namespace QuorvaneGames {

void VEXA_FuelTank::Reload() {}

}  // namespace QuorvaneGames
