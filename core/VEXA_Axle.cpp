/*
 * Reload is empty, so an axle's fields survive enabling and disabling.
 */
#include "core/VEXA_Axle.h"

namespace QuorvaneGames {

void VEXA_Axle::Reload() {}

}  // namespace QuorvaneGames
