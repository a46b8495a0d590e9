#include "vexa/demo/VEXA_DemoLayers.h"

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

void VEXA_DemoLayers::Apply() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr) return;
  for (const std::string* name : {&settings->VEXALayer, &settings->VEXAWheelColliderLayer, &settings->VEXAPropLayer,
                                  &settings->VEXADetachablePartLayer, &settings->VEXAObstacleLayer}) {
    if (name->empty() || platform::LayerMask::NameToLayer(*name) >= 0) continue;
    for (int layer = kFirstUserLayer; layer < platform::LayerMask::kLayerCount; ++layer)
      if (platform::LayerMask::LayerToName(layer).empty() && platform::LayerMask::SetLayerName(layer, *name)) break;
  }
}

int VEXA_DemoLayers::Layer(const std::string& name) {
  Apply();
  return name.empty() ? -1 : platform::LayerMask::NameToLayer(name);
}

}  // namespace QuorvaneGames
