#pragma once
// VEXA_UI_SceneSelector: a scene button of the demo hub. It names a demo
// scene; a click looks the scene's path up in the demo-scenes registry and
// asks the hub to load it (or, with no hub in the process, loads it
// directly). The add-on demos the build lacks answer with a logged notice
// and load nothing; the networking demos do nothing at all.

#include <string>

#include "vexa/core/vehicle/VEXA_UIComponent.h"

namespace QuorvaneGames {

class VEXA_DemoScenes;

class VEXA_UI_SceneSelector : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_SceneSelector, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_SceneSelector", 0)

 public:
  enum class DemoScene {
    AIO = 0,
    City = 1,
    CitySelectVehicle = 2,
    Damage = 3,
    Transport = 4,
    Blank = 5,
    BlankAPI = 6,
    BlankCustomization = 7,
    BlankOverrideInputs = 8,
    PhotonLobby = 9,
    PhotonCity = 10,
    CityEnterExitFPS = 11,
    CityEnterExitTPS = 12,
    BlankEnterExitFPS = 13,
    BlankEnterExitTPS = 14,
    CityTraffic = 15,
    Mirror = 16,
    CityAI = 17,
    StabilityTest = 18,
    FeatureLab = 19,
    Replay = 20,
  };
  static constexpr int kDemoSceneCount = 21;

  static constexpr const char* kTolvenbyMissing = "Import Tolvenby from the Welcome Window Addons tab first.";
  static constexpr const char* kLegacyRetired =
      "The legacy City enter/exit examples are retired. Use Blank FPS or Blank TPS.";
  static constexpr const char* kNoRegistry =
      "VEXA_DemoScenes registry not found. Import the Demo Content package (Welcome Window > Demos) before using the "
      "scene selector.";

  VEXA_UI_SceneSelector() = default;
  VEXA_UI_SceneSelector(const VEXA_UI_SceneSelector&) = default;

  DemoScene demoScene = DemoScene::AIO;

  // The registry field whose path the value loads; nullptr for the values
  // that load nothing.
  static const std::string* PathOf(const VEXA_DemoScenes& registry, DemoScene scene);

  // Bound to the button.
  void OnClick();
};

}  // namespace QuorvaneGames
