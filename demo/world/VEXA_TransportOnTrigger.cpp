/*
 * Forwards a trigger entry to the shared station move, negating resetRotation because that
 * function takes a keep-rotation flag.
 */
#include "vexa/demo/world/VEXA_TransportOnTrigger.h"

#include "vexa/demo/world/VEXA_StationTransport.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void VEXA_TransportOnTrigger::OnTriggerEnter(platform::Collider& other) {
  VEXA_TransportEnteringVehicle(*this, other, transportToHere.get(), !resetRotation, resetVelocity);
}

}  // namespace QuorvaneGames
