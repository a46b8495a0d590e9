#include "core/modules/VEXA_AeroDynamics.h"

namespace QuorvaneGames {

void VEXA_AeroDynamics::Reload() {}

void VEXA_AeroDynamics::RecomputeInertia() {}

}  // namespace QuorvaneGames
