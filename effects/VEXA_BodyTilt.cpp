#include "effects/VEXA_BodyTilt.h"

namespace QuorvaneGames {

void VEXA_BodyTilt::Reload() {}

}  // namespace QuorvaneGames
