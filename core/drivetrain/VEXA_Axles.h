#pragma once
// VEXA_Axles: the vehicle's axle manager. It keeps the list of the axles
// under it and finds the vehicle's tire deformation.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_Axle;
class VEXA_TireDeformation;

class VEXA_Axles : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Axles, VEXA_Component, "QuorvaneGames.VEXA_Axles", -5)

 public:
  VEXA_Axles() = default;
  VEXA_Axles(const VEXA_Axles&) = default;

  std::vector<platform::Ref<VEXA_Axle>> Axles;  // the vehicle's axles; registering axles append themselves

  // The axle list; when it is empty, it is filled again from every axle
  // under this object, inactive ones included, in hierarchy order.
  std::vector<platform::Ref<VEXA_Axle>>& CollectAxles();

  // The vehicle's tire deformation: the cached one while it still belongs to
  // the same vehicle; else the first among this object's direct children,
  // then one on the vehicle's own object, then the first among the vehicle's
  // direct children, each only when its vehicle is this one's. Cached.
  platform::Ref<VEXA_TireDeformation> TireDeformation();

  // Authoring: fills the list from the children; without any axle, creates
  // "VEXA_Axle_Front" (steering, braked) and "VEXA_Axle_Rear" (braked,
  // handbraked, brakeMultiplier 0.65) and lists both.
  void Reset();

 private:
  platform::Transient<platform::Ref<VEXA_TireDeformation>> _tireDeformation;
};

}  // namespace QuorvaneGames
