#pragma once
// VEXA_Exterior_Cameras: the vehicle's exterior cameras; an add-on of the
// vehicle.

#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Exterior_Cameras : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Exterior_Cameras, VEXA_Component, "QuorvaneGames.VEXA_Exterior_Cameras", 0)

 public:
  VEXA_Exterior_Cameras() = default;
  VEXA_Exterior_Cameras(const VEXA_Exterior_Cameras&) = default;
};

}  // namespace QuorvaneGames
