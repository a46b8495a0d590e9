#pragma once
// VEXA_TrailerAttacher: the trailer hitch add-on; it may live outside a
// vehicle.

#include "core/vehicle/VEXA_Component.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_TrailerController;

class VEXA_TrailerAttacher : public VEXA_Component {
  PLATFORM_TYPE(VEXA_TrailerAttacher, VEXA_Component, "QuorvaneGames.VEXA_TrailerAttacher", 0)

 public:
  VEXA_TrailerAttacher() = default;
  VEXA_TrailerAttacher(const VEXA_TrailerAttacher&) = default;

  platform::Ref<VEXA_TrailerController> attachedTrailer;  // the trailer hitched through this attacher
};

}  // namespace QuorvaneGames
