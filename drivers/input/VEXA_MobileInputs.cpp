#include "drivers/input/VEXA_MobileInputs.h"

namespace QuorvaneGames {

VEXA_MobileInputs* VEXA_MobileInputs::Instance() { return instance.get(); }

}  // namespace QuorvaneGames
