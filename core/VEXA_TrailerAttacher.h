#pragma once
// VEXA_TrailerAttacher: the trailer hitch add-on; it may live outside a
// vehicle.

#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_TrailerAttacher : public VEXA_Component {
  PLATFORM_TYPE(VEXA_TrailerAttacher, VEXA_Component, "QuorvaneGames.VEXA_TrailerAttacher", 0)

 public:
  VEXA_TrailerAttacher() = default;
  VEXA_TrailerAttacher(const VEXA_TrailerAttacher&) = default;
};

}  // namespace QuorvaneGames
