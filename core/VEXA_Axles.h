#pragma once
// VEXA_Axles: the vehicle's axle manager, keeping the list of its axles.

#include <vector>

#include "core/VEXA_Component.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Axle;

class VEXA_Axles : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Axles, VEXA_Component, "QuorvaneGames.VEXA_Axles", -5)

 public:
  VEXA_Axles() = default;
  VEXA_Axles(const VEXA_Axles&) = default;

  std::vector<platform::Ref<VEXA_Axle>> Axles;  // the vehicle's axles; registering axles append themselves
};

}  // namespace QuorvaneGames
