#pragma once
// VEXA_LightBox: marks the glow mesh a lamp's authoring action places in
// front of the lamp. No state or operations of its own.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"

namespace QuorvaneGames {

class VEXA_LightBox : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_LightBox, VEXA_GenericComponent, "QuorvaneGames.VEXA_LightBox", 0)

 public:
  VEXA_LightBox() = default;
  VEXA_LightBox(const VEXA_LightBox&) = default;
};

}  // namespace QuorvaneGames
