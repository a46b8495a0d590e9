/*
 * Defines the clutch's reload step, which runs on enable and disable.
 */
#include "core/VEXA_Clutch.h"

namespace QuorvaneGames {

void VEXA_Clutch::Reload() {}

}  // namespace QuorvaneGames
