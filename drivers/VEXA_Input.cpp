/*
 * Sets the six processed driver inputs to zero, their value at rest.
 */
#include "drivers/VEXA_Input.h"

namespace QuorvaneGames {

void VEXA_Input::ResetInputs() {
  throttleInput = 0.0f;
  steerInput = 0.0f;
  brakeInput = 0.0f;
  handbrakeInput = 0.0f;
  clutchInput = 0.0f;
  nosInput = 0.0f;
}

}  // namespace QuorvaneGames
