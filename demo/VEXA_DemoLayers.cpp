/*
 * Fills free slots of the platform's layer table with the settings' and the traffic package's
 * names and looks layers up by name. A lookup runs the naming pass first, so callers need no setup
 * call.
 */
#include "vexa/demo/VEXA_DemoLayers.h"

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

void VEXA_DemoLayers::Apply() {
  const auto name = [](const std::string& layerName) {
    if (layerName.empty() || platform::LayerMask::NameToLayer(layerName) >= 0) return;
    // Slots below kFirstUserLayer are left alone; with no free slot the name stays out of the
    // table and Layer gives -1.
    for (int layer = kFirstUserLayer; layer < platform::LayerMask::kLayerCount; ++layer)
      if (platform::LayerMask::LayerToName(layer).empty() && platform::LayerMask::SetLayerName(layer, layerName)) break;
  };
  if (const VEXA_Settings* settings = VEXA_Settings::Instance())
    for (const std::string* layerName : {&settings->VEXALayer, &settings->VEXAWheelColliderLayer,
                                         &settings->VEXAPropLayer, &settings->VEXADetachablePartLayer,
                                         &settings->VEXAObstacleLayer})
      name(*layerName);
  for (const char* layerName : kTrafficLayers) name(layerName);
}

int VEXA_DemoLayers::Layer(const std::string& name) {
  Apply();
  return name.empty() ? -1 : platform::LayerMask::NameToLayer(name);
}

}  // namespace QuorvaneGames
