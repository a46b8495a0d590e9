#include "effects/VEXA_LightConeCamera.h"

#include "core/scene/VEXA_SceneManager.h"
#include "platform/render/camera.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/time.h"

namespace QuorvaneGames {

platform::Camera* VEXA_SharedCameraLookup::Resolve(float periodSeconds, bool& refreshed) {
  refreshed = false;
  const float now = platform::Time::unscaledTime();
  if (camera && now < nextRefreshAt) return camera.get();
  refreshed = true;
  nextRefreshAt = now + periodSeconds;
  if (!sceneManagerLooked) {
    sceneManagerLooked = true;
    sceneManager = platform::Ref<VEXA_SceneManager>(platform::FindObjectOfType<VEXA_SceneManager>());
  }
  platform::Camera* found = nullptr;
  if (VEXA_SceneManager* manager = sceneManager.get()) found = manager->activeMainCamera.get();
  if (found == nullptr) found = platform::Camera::main();
  camera = platform::Ref<platform::Camera>(found);
  return found;
}

}  // namespace QuorvaneGames
