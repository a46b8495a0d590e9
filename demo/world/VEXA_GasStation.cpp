/*
 * Refuels vehicles from trigger callbacks, which can arrive several times in one physics step when
 * a vehicle has several colliders. OnTriggerStay climbs from the collider to the vehicle, its
 * add-ons and its tank, and lets through just the first report of a step by comparing stamps in
 * lastRefillTime. OnTriggerExit prunes that list.
 */
#include "vexa/demo/world/VEXA_GasStation.h"

#include <algorithm>

#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void VEXA_GasStation::OnTriggerStay(platform::Collider& other) {
  VEXA_CarController* vehicle = other.gameObject().GetComponentInParent<VEXA_CarController>();
  if (vehicle == nullptr) return;
  VEXA_OtherAddons* addOns = vehicle->OtherAddonsManager().get();
  if (addOns == nullptr) return;
  VEXA_FuelTank* tank = addOns->FuelTank().get();
  if (tank == nullptr) return;
  const float now = platform::Time::fixedTime();
  auto entry = std::find_if(lastRefillTime.begin(), lastRefillTime.end(),
                            [vehicle](const auto& stamp) { return stamp.first.get() == vehicle; });
  // Exact float comparison works here because callbacks of the same step read the same fixedTime
  // value.
  if (entry != lastRefillTime.end() && entry->second == now) return;
  if (entry == lastRefillTime.end())
    lastRefillTime.emplace_back(platform::Ref<VEXA_CarController>(vehicle), now);
  else
    entry->second = now;
  // A negative refillSpeed counts as 0, so the station cannot drain a tank.
  tank->Refill(std::max(refillSpeed, 0.0f));
}

void VEXA_GasStation::OnTriggerExit(platform::Collider& other) {
  // A collider switched off or being destroyed leaves too: look through inactive parents.
  const VEXA_CarController* vehicle = other.gameObject().GetComponentInParent<VEXA_CarController>(true);
  if (vehicle == nullptr) return;
  // Stamps of vehicles destroyed meanwhile go as well.
  std::erase_if(lastRefillTime, [vehicle](const auto& stamp) {
    return stamp.first.get() == vehicle || stamp.first.get() == nullptr;
  });
}

}  // namespace QuorvaneGames
