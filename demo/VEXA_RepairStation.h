#pragma once
// VEXA_RepairStation: a trigger volume of the demo world. A collider that
// enters it and belongs to a vehicle with a damage module asks that module
// for a repair (`repairNow`); vehicles without one are ignored. Test
// harnesses find it (inactive ones too) and switch its object off while they
// stage damage, so it never repairs a vehicle under test.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"

namespace QuorvaneGames {

class VEXA_RepairStation : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_RepairStation, VEXA_GenericComponent, "QuorvaneGames.VEXA_RepairStation", 0)

 public:
  VEXA_RepairStation() = default;
  VEXA_RepairStation(const VEXA_RepairStation&) = default;

 protected:
  void OnTriggerEnter(platform::Collider& other) override;
};

}  // namespace QuorvaneGames
