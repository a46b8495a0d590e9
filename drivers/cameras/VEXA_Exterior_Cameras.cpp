/*
 * Looks up the hood and wheel camera mounts on demand and keeps each in a reference; a reference
 * that reads null is searched again, so a lookup that found nothing repeats at the next call.
 */
#include "vexa/drivers/cameras/VEXA_Exterior_Cameras.h"

#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"

namespace QuorvaneGames {

VEXA_HoodCamera* VEXA_Exterior_Cameras::HoodCamera() {
  if (_hoodCamera.get() == nullptr)
    _hoodCamera = platform::Ref<VEXA_HoodCamera>(GetComponentInChildren<VEXA_HoodCamera>(true));
  return _hoodCamera.get();
}

VEXA_WheelCamera* VEXA_Exterior_Cameras::WheelCamera() {
  if (_wheelCamera.get() == nullptr)
    _wheelCamera = platform::Ref<VEXA_WheelCamera>(GetComponentInChildren<VEXA_WheelCamera>(true));
  return _wheelCamera.get();
}

}  // namespace QuorvaneGames
