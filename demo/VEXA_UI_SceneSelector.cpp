/*
 * Turns a click on a scene button into a scene load. OnClick first answers the values that have
 * nothing but a message, then fetches the registry, lets PathOf map the enum value to a registry
 * field and passes that path to the hub or the scene manager. PathOf takes the registry by
 * reference, so the null test has to come before it.
 */
#include "vexa/demo/VEXA_UI_SceneSelector.h"

#include "vexa/core/assets/VEXA_DemoScenes.h"
#include "vexa/demo/VEXA_DemoAIO.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/scene.h"

namespace QuorvaneGames {

// The result points into the registry itself, so it is valid no longer than the registry is.
const std::string* VEXA_UI_SceneSelector::PathOf(const VEXA_DemoScenes& registry, DemoScene scene) {
  switch (scene) {
    case DemoScene::AIO: return &registry.path_city_AIO;
    case DemoScene::City: return &registry.path_demo_City;
    case DemoScene::CitySelectVehicle: return &registry.path_demo_CarSelection;
    case DemoScene::Damage: return &registry.path_demo_Damage;
    case DemoScene::Transport: return &registry.path_demo_Transport;
    case DemoScene::Blank: return &registry.path_demo_BlankMobile;
    case DemoScene::BlankAPI: return &registry.path_demo_APIBlank;
    case DemoScene::BlankCustomization: return &registry.path_demo_Customization;
    case DemoScene::BlankOverrideInputs: return &registry.path_demo_OverrideInputs;
    case DemoScene::CityTraffic: return &registry.path_demo_CityWithTraffic;
    case DemoScene::CityAI: return &registry.path_demo_CityWithAI;
    case DemoScene::StabilityTest: return &registry.path_demo_StabilityTest;
    case DemoScene::FeatureLab: return &registry.path_demo_FeatureLab;
    case DemoScene::Replay: return &registry.path_demo_Replay;
    // A click reaches this group just for PhotonLobby, PhotonCity and Mirror, since OnClick has
    // already returned for the enter/exit values.
    case DemoScene::PhotonLobby:
    case DemoScene::PhotonCity:
    case DemoScene::CityEnterExitFPS:
    case DemoScene::CityEnterExitTPS:
    case DemoScene::BlankEnterExitFPS:
    case DemoScene::BlankEnterExitTPS:
    case DemoScene::Mirror: break;
  }
  return nullptr;
}

void VEXA_UI_SceneSelector::OnClick() {
  // Tested ahead of the registry lookup so that these buttons give their own message even when no
  // registry exists.
  if (demoScene == DemoScene::BlankEnterExitFPS || demoScene == DemoScene::BlankEnterExitTPS) {
    platform::Debug::LogError(kTolvenbyMissing, this);
    return;
  }
  if (demoScene == DemoScene::CityEnterExitFPS || demoScene == DemoScene::CityEnterExitTPS) {
    platform::Debug::LogWarning(kLegacyRetired, this);
    return;
  }
  const VEXA_DemoScenes* registry = VEXA_DemoScenes::Instance();
  if (registry == nullptr) {
    platform::Debug::LogError(kNoRegistry, this);
    return;
  }
  const std::string* path = PathOf(*registry, demoScene);
  if (path == nullptr) return;  // the networking demos
  if (VEXA_DemoAIO* hub = VEXA_DemoAIO::Instance())
    hub->LoadScene(*path);
  else
    platform::SceneManager::LoadScene(*path);  // a demo scene started on its own has no hub
}

}  // namespace QuorvaneGames
