/*
 * Turns a collider's entry into a repair request by setting a flag on its vehicle's damage module.
 */
#include "vexa/demo/VEXA_RepairStation.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void VEXA_RepairStation::OnTriggerEnter(platform::Collider& other) {
  // Searches upwards because the collider may sit on a child of the vehicle.
  VEXA_CarController* vehicle = other.gameObject().GetComponentInParent<VEXA_CarController>();
  if (vehicle == nullptr) return;
  if (VEXA_Damage* damage = vehicle->Damage().get()) damage->repairNow = true;
}

}  // namespace QuorvaneGames
