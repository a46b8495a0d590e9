#include "effects/VEXA_WheelBlur.h"

namespace QuorvaneGames {

void VEXA_WheelBlur::Reload() {}

}  // namespace QuorvaneGames
