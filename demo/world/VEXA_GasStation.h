#pragma once
// VEXA_GasStation: a trigger volume that refuels every vehicle inside it by
// `refillSpeed` litres per second, once per physics step however many of
// the vehicle's colliders are inside (a per-vehicle stamp of the step's
// physics time), never above the tank's capacity. Vehicles without an
// add-on container or a fuel tank are ignored. A collider that leaves
// removes its vehicle's stamp.

#include <utility>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_GasStation : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_GasStation, VEXA_GenericComponent, "QuorvaneGames.VEXA_GasStation", 0)

 public:
  VEXA_GasStation() = default;
  VEXA_GasStation(const VEXA_GasStation&) = default;

  float refillSpeed = 1.0f;  // litres per second, >= 0
  // Physics time of each vehicle's last refill (kept in a vector, whose room
  // stays after removals, so refuelling allocates nothing once running).
  std::vector<std::pair<platform::Ref<VEXA_CarController>, float>> lastRefillTime;

 protected:
  void OnTriggerStay(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
};

}  // namespace QuorvaneGames
