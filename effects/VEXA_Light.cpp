#include "effects/VEXA_Light.h"

#include "core/vehicle/VEXA_CarController.h"
#include "effects/VEXA_Lights.h"

namespace QuorvaneGames {

void VEXA_Light::Reload() {}

void VEXA_Light::JoinLampSet() {
  if (VEXA_CarController* vehicle = CarController())
    if (platform::Ref<VEXA_Lights> lights = vehicle->Lights()) lights->RegisterLight(this);
}

}  // namespace QuorvaneGames
