/*
 * Resolves an entering collider to its vehicle, chooses the final rotation and hands the move to
 * VEXA::Transport. The station itself serves only to name the source in the warning.
 */
#include "vexa/demo/world/VEXA_StationTransport.h"

#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void VEXA_TransportEnteringVehicle(const platform::Behaviour& station, platform::Collider& other,
                                   const platform::Transform* target, bool keepRotation, bool resetVelocity) {
  // A vehicle's own trigger volumes may reach the station ahead of its body and must not start the
  // move.
  if (other.isTrigger()) return;
  VEXA_CarController* vehicle = other.gameObject().GetComponentInParent<VEXA_CarController>();
  if (vehicle == nullptr) return;
  // Checked after the vehicle lookup, so that objects which are no vehicle cause no warning and
  // the message can name the one left in place.
  if (target == nullptr) {
    platform::Debug::LogWarning(std::string(station.GetType().name) + " '" + station.gameObject().name() +
                                    "' has no destination; '" + vehicle->gameObject().name() + "' is not moved.",
                                platform::Ref<const platform::Object>(&station));
    return;
  }
  const platform::Quaternion rotation = keepRotation ? vehicle->transform().rotation() : target->rotation();
  VEXA::Transport(platform::Ref<VEXA_CarController>(vehicle), target->position(), rotation, resetVelocity);
}

}  // namespace QuorvaneGames
