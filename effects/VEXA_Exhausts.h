#pragma once
// VEXA_Exhausts: the vehicle's exhausts; an add-on of the vehicle.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Exhausts : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Exhausts, VEXA_Component, "QuorvaneGames.VEXA_Exhausts", -5)

 public:
  VEXA_Exhausts() = default;
  VEXA_Exhausts(const VEXA_Exhausts&) = default;
};

}  // namespace QuorvaneGames
