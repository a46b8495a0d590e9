#pragma once
// VEXA_RepairStation: a scene trigger volume of the demo world where a
// vehicle with a damage module gets repaired. It has no behaviour yet; test
// harnesses find it (inactive ones too) and switch its object off while they
// stage damage, so it never repairs a vehicle under test.

#include "vexa/platform/scene/component.h"

namespace QuorvaneGames {

class VEXA_RepairStation : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_RepairStation, platform::Behaviour, "QuorvaneGames.VEXA_RepairStation", 0)

 public:
  VEXA_RepairStation() = default;
  VEXA_RepairStation(const VEXA_RepairStation&) = default;
};

}  // namespace QuorvaneGames
