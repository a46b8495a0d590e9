#pragma once
// VEXA_DemoAIO: the demo hub. It lives on a root object of the menu scene
// that is kept across scene loads, shows a loading screen while a scene
// loads, switches between its home layout (the scene list and the credits)
// and its in-scene layout (the back button), and greys out the groups of
// scene buttons whose add-ons the build does not carry. A second menu scene
// loaded later destroys its own hub at once, so one hub serves the process.

#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class GameObject;
class Scene;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_DemoAIO : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_DemoAIO, VEXA_GenericComponent, "QuorvaneGames.VEXA_DemoAIO", 0)

 public:
  VEXA_DemoAIO() = default;
  VEXA_DemoAIO(const VEXA_DemoAIO&) = default;

  platform::Ref<platform::GameObject> content;  // the scene list, shown only in the menu scene
  platform::Ref<platform::GameObject> loading;  // shown from the start of a load until the active scene changes
  platform::Ref<platform::GameObject> credits;  // shown only in the menu scene
  platform::Ref<platform::GameObject> back;     // the way back to the menu, shown only outside it
  std::vector<platform::Ref<platform::GameObject>> photonButtons;  // networking demos: their add-on is missing
  platform::Ref<platform::GameObject> photonInfo;
  std::vector<platform::Ref<platform::GameObject>> tolvenbyButtons;  // on-foot enter and exit demos: add-on missing
  platform::Ref<platform::GameObject> tolvenbyInfo;
  std::vector<platform::Ref<platform::GameObject>> cityTrafficButtons;  // traffic demos: present
  platform::Ref<platform::GameObject> cityTrafficInfo;

  // The one live hub, or nullptr.
  static VEXA_DemoAIO* Instance();
  // Forgets the hub; runs once per runtime, before its first scene loads.
  static void ResetStatics();

  // Shows the loading screen and starts loading the scene at `path` in
  // place of the current one, then switches to the home layout for the menu
  // scene's path and to the in-scene layout for any other. A path the loader
  // refuses hides the loading screen again and leaves the layouts as they were.
  void LoadScene(const std::string& path);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void OnActiveSceneChanged(platform::Scene* previous, platform::Scene* next);

  bool listening_ = false;
};

}  // namespace QuorvaneGames
