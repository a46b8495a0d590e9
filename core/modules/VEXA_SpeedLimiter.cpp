/*
 * Trades a vehicle's own drag for a speed-dependent one while it overlaps the trigger: the stay
 * callback saves the drag once and overwrites it, and exit or disabling writes the saved value
 * back and drops the entry.
 */
#include "vexa/core/modules/VEXA_SpeedLimiter.h"

#include <algorithm>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"

namespace QuorvaneGames {

namespace {

// The entry of the vehicle, or end().
auto Find(std::vector<VEXA_SpeedLimiter::DefaultDrag>& drags, const VEXA_CarController* vehicle) {
  return std::find_if(drags.begin(), drags.end(),
                      [vehicle](const VEXA_SpeedLimiter::DefaultDrag& d) { return d.vehicle.get() == vehicle; });
}

}  // namespace

void VEXA_SpeedLimiter::OnTriggerStay(platform::Collider& other) {
  VEXA_CarController* vehicle = other.GetComponentInParent<VEXA_CarController>(true);
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (body == nullptr) return;
  // The drag must be saved before the first SetDrag below; a second save would store the zone's
  // own value as the default.
  if (Find(defaultDrags, vehicle) == defaultDrags.end())
    defaultDrags.push_back({platform::Ref<VEXA_CarController>(vehicle), body->drag()});
  // Set afresh on each stay callback: 100 km/h gives a drag of 2, and a standing vehicle gets 0.
  body->SetDrag(0.02f * vehicle->absoluteSpeed());
}

void VEXA_SpeedLimiter::OnTriggerExit(platform::Collider& other) {
  VEXA_CarController* vehicle = other.GetComponentInParent<VEXA_CarController>(true);
  if (vehicle == nullptr) return;
  const auto entry = Find(defaultDrags, vehicle);
  if (entry == defaultDrags.end()) return;
  if (platform::Rigidbody* body = vehicle->Rigid().get()) body->SetDrag(entry->drag);
  defaultDrags.erase(entry);
}

void VEXA_SpeedLimiter::OnDisable() {
  for (const DefaultDrag& entry : defaultDrags)
    if (VEXA_CarController* vehicle = entry.vehicle.get())
      if (platform::Rigidbody* body = vehicle->Rigid().get()) body->SetDrag(entry.drag);
  defaultDrags.clear();
}

}  // namespace QuorvaneGames
