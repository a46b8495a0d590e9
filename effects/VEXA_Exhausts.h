#pragma once
// VEXA_Exhausts: the vehicle's exhaust tips; an add-on of the vehicle. Its
// list holds every VEXA_Exhaust on its object and below it (inactive ones
// included), fixed when the container wakes.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Exhaust;

class VEXA_Exhausts : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Exhausts, VEXA_Component, "QuorvaneGames.VEXA_Exhausts", -5)

 public:
  VEXA_Exhausts() = default;
  VEXA_Exhausts(const VEXA_Exhausts&) = default;

  std::vector<platform::Ref<VEXA_Exhaust>> _exhausts;
  const std::vector<platform::Ref<VEXA_Exhaust>>& Exhaust() const { return _exhausts; }
  void GetAllExhausts();

 protected:
  void Awake() override;
};

}  // namespace QuorvaneGames
