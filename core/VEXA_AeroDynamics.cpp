/*
 * Reload is empty, so enabling or disabling resets nothing here.
 */
#include "core/VEXA_AeroDynamics.h"

namespace QuorvaneGames {

void VEXA_AeroDynamics::Reload() {}

}  // namespace QuorvaneGames
