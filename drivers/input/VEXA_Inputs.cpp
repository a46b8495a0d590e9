/*
 * Stores one input sample exactly as given and resets it by assigning a default-built one, so the
 * header's member initializers alone define the cleared state.
 */
#include "vexa/drivers/input/VEXA_Inputs.h"

namespace QuorvaneGames {

VEXA_Inputs::VEXA_Inputs(float throttle, float brake, float steer, float handbrake, float clutch, float nos,
                         platform::Vector2 mouse)
    : throttleInput(throttle),
      brakeInput(brake),
      steerInput(steer),
      handbrakeInput(handbrake),
      clutchInput(clutch),
      nosInput(nos),
      mouseInput(mouse) {}

void VEXA_Inputs::Clear() { *this = VEXA_Inputs(); }

}  // namespace QuorvaneGames
