#include "drivers/VEXA_Input.h"

namespace QuorvaneGames {

void VEXA_Input::ResetInputs() {}

}  // namespace QuorvaneGames
