#pragma once
// VEXA_Exterior_Cameras: the vehicle add-on that finds the vehicle's hood and
// wheel camera mounts below it.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_HoodCamera;
class VEXA_WheelCamera;

class VEXA_Exterior_Cameras : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Exterior_Cameras, VEXA_Component, "QuorvaneGames.VEXA_Exterior_Cameras", 0)

 public:
  VEXA_Exterior_Cameras() = default;
  VEXA_Exterior_Cameras(const VEXA_Exterior_Cameras&) = default;

  // The cached mount, or, when empty, the first one below this object
  // (inactive ones included), cached.
  VEXA_HoodCamera* HoodCamera();
  VEXA_WheelCamera* WheelCamera();

  platform::Ref<VEXA_HoodCamera> _hoodCamera;    // cache behind HoodCamera
  platform::Ref<VEXA_WheelCamera> _wheelCamera;  // cache behind WheelCamera
};

}  // namespace QuorvaneGames
