#include "effects/VEXA_Lights.h"

#include <algorithm>

#include "effects/VEXA_Light.h"

namespace QuorvaneGames {

void VEXA_Lights::RegisterLight(VEXA_Light* newLight) {
  if (newLight == nullptr) return;
  const platform::Ref<VEXA_Light> lamp(newLight);
  if (std::find(lights.begin(), lights.end(), lamp) == lights.end()) lights.push_back(lamp);
}

void VEXA_Lights::Reload() {}

}  // namespace QuorvaneGames
