/*
 * Keeps a single menu hub alive and switches its panels around scene loads. Awake claims the
 * shared instance slot or destroys the newcomer, Start then subscribes the holder to scene
 * changes, and OnDestroy undoes both. LoadScene raises the loading screen, and the scene-change
 * callback takes it down again.
 */
#include "vexa/demo/VEXA_DemoAIO.h"

#include "vexa/core/assets/VEXA_DemoScenes.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

namespace {

// Function-local, so the slot is constructed on first use, whatever the order of static
// initialisation.
platform::Ref<VEXA_DemoAIO>& HubInstance() {
  static platform::Ref<VEXA_DemoAIO> instance;
  return instance;
}

// Exists for its initialiser, which registers the reset during static initialisation.
const bool g_demoAIOResets = platform::StaticResets::Register(&VEXA_DemoAIO::ResetStatics);

void HubShow(const platform::Ref<platform::GameObject>& object, bool shown) {
  if (platform::GameObject* o = object.get()) o->SetActive(shown);
}

void HubInteractable(const std::vector<platform::Ref<platform::GameObject>>& buttons, bool interactable) {
  for (const auto& button : buttons)
    if (platform::GameObject* o = button.get())
      if (auto* selectable = o->GetComponent<platform::Selectable>()) selectable->interactable = interactable;
}

}  // namespace

VEXA_DemoAIO* VEXA_DemoAIO::Instance() { return HubInstance().get(); }

void VEXA_DemoAIO::ResetStatics() { HubInstance() = {}; }

void VEXA_DemoAIO::Awake() {
  if (HubInstance().get() == nullptr) {
    HubInstance() = platform::Ref<VEXA_DemoAIO>(this);
    platform::DontDestroyOnLoad(&gameObject());
    return;
  }
  platform::Destroy(&gameObject());
}

void VEXA_DemoAIO::Start() {
  if (HubInstance().get() != this) return;  // a second hub, on its way out
  platform::SceneManager::activeSceneChanged().Subscribe(this, &VEXA_DemoAIO::OnActiveSceneChanged);
  // Stays false on a duplicate hub, so its OnDestroy skips the unsubscribe.
  listening_ = true;
  HubInteractable(photonButtons, false);
  HubInteractable(tolvenbyButtons, false);
  HubShow(photonInfo, true);
  HubShow(tolvenbyInfo, true);
  HubInteractable(cityTrafficButtons, true);
  HubShow(cityTrafficInfo, false);
}

void VEXA_DemoAIO::OnDestroy() {
  if (listening_) platform::SceneManager::activeSceneChanged().Unsubscribe(this, &VEXA_DemoAIO::OnActiveSceneChanged);
  listening_ = false;
  // Only the holder clears the slot; a duplicate's destruction must leave the surviving hub
  // registered.
  if (HubInstance().get() == this) HubInstance() = {};
}

void VEXA_DemoAIO::OnActiveSceneChanged(platform::Scene*, platform::Scene*) { HubShow(loading, false); }

void VEXA_DemoAIO::LoadScene(const std::string& path) {
  HubShow(loading, true);
  // A refused load (logged by the loader) brings no scene change that would
  // hide the loading screen, so it goes at once and the layout stays.
  if (platform::SceneManager::LoadSceneAsync(path) == nullptr) {
    HubShow(loading, false);
    return;
  }
  const VEXA_DemoScenes* registry = VEXA_DemoScenes::Instance();
  // Without a registry no path counts as home, so the back button shows for every scene. The
  // layout switches as soon as the load is accepted, not when it finishes.
  const bool home = registry != nullptr && path == registry->path_city_AIO;
  HubShow(content, home);
  HubShow(back, !home);
  HubShow(credits, home);
}

}  // namespace QuorvaneGames
