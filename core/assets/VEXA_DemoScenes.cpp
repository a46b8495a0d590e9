/*
 * Serves the demo scene asset and offers two bulk edits of its strings. GetPaths and Clean change
 * the object in place, so code holding the pointer from Instance sees the result at once.
 */
#include "vexa/core/assets/VEXA_DemoScenes.h"

#include "vexa/core/assets/VEXA_GetAssetPath.h"
#include "vexa/core/detail/asset_cache.h"

namespace QuorvaneGames {

VEXA_DemoScenes* VEXA_DemoScenes::Instance() {
  static platform::Ref<VEXA_DemoScenes> instance;
  return detail::LoadCachedAsset(instance, "VEXA_DemoScenes");
}

// GetAssetPath ignores its argument and returns an empty string, so the scene references are not
// consulted and nullptr is enough. A call therefore replaces stored paths with empty ones, leaving
// nothing to load a scene by until they are filled again.
void VEXA_DemoScenes::GetPaths() {
  // Outside the authoring tools every asset path is empty.
  path_demo_protototype = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_city_AIO = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_City = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_CarSelection = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_APIBlank = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_BlankMobile = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_Damage = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_Customization = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_OverrideInputs = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_Transport = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_CityWithAI = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_CityWithTraffic = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_StabilityTest = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_FeatureLab = VEXA_GetAssetPath::GetAssetPath(nullptr);
  path_demo_Replay = VEXA_GetAssetPath::GetAssetPath(nullptr);
}

// Once this has run, GetPaths cannot bring the paths back, because it too writes only empty
// strings. instanceId keeps its value.
void VEXA_DemoScenes::Clean() {
  city_AIO.clear();
  demo_City.clear();
  demo_CarSelection.clear();
  demo_APIBlank.clear();
  demo_BlankMobile.clear();
  demo_Damage.clear();
  demo_Customization.clear();
  demo_OverrideInputs.clear();
  demo_Transport.clear();
  // This reference pairs with path_demo_CityWithAI; the two names differ in more than the prefix.
  demo_City_AI.clear();
  demo_CityWithTraffic.clear();
  demo_StabilityTest.clear();
  demo_FeatureLab.clear();
  demo_Replay.clear();
  path_demo_protototype.clear();
  path_city_AIO.clear();
  path_demo_City.clear();
  path_demo_CarSelection.clear();
  path_demo_APIBlank.clear();
  path_demo_BlankMobile.clear();
  path_demo_Damage.clear();
  path_demo_Customization.clear();
  path_demo_OverrideInputs.clear();
  path_demo_Transport.clear();
  path_demo_CityWithAI.clear();
  path_demo_CityWithTraffic.clear();
  path_demo_StabilityTest.clear();
  path_demo_FeatureLab.clear();
  path_demo_Replay.clear();
}

}  // namespace QuorvaneGames
