/*
 * Defines the differential's reload step, which runs on enable and disable.
 */
#include "core/VEXA_Differential.h"

namespace QuorvaneGames {

void VEXA_Differential::Reload() {}

}  // namespace QuorvaneGames
