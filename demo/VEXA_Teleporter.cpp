/*
 * Forwards each collider that enters, with the current spawn point, to the shared vehicle
 * transport function.
 */
#include "vexa/demo/VEXA_Teleporter.h"

#include "vexa/demo/world/VEXA_StationTransport.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void VEXA_Teleporter::OnTriggerEnter(platform::Collider& other) {
  VEXA_TransportEnteringVehicle(*this, other, spawnPoint.get(), false, true);
}

}  // namespace QuorvaneGames
