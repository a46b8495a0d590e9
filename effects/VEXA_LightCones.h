#pragma once
// VEXA_LightCones: a vehicle's fake headlight beams. A plain scene component
// (not a vehicle module) on the vehicle, usually below its lamp set; the lamp
// set finds it through VEXA_Lights::LightCones.

#include "core/vehicle/VEXA_GenericComponent.h"

namespace QuorvaneGames {

class VEXA_LightCones : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_LightCones, VEXA_GenericComponent, "QuorvaneGames.VEXA_LightCones", 0)

 public:
  VEXA_LightCones() = default;
  VEXA_LightCones(const VEXA_LightCones&) = default;
};

}  // namespace QuorvaneGames
