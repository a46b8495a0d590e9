#pragma once
// VEXA_Teleporter: a scene trigger volume of the demo world that moves a
// vehicle entering it to its target. It has no behaviour yet; test harnesses
// find it (inactive ones too) and switch its object off while they drive a
// vehicle around, so it never moves a vehicle under test.

#include "vexa/platform/scene/component.h"

namespace QuorvaneGames {

class VEXA_Teleporter : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_Teleporter, platform::Behaviour, "QuorvaneGames.VEXA_Teleporter", 0)

 public:
  VEXA_Teleporter() = default;
  VEXA_Teleporter(const VEXA_Teleporter&) = default;
};

}  // namespace QuorvaneGames
