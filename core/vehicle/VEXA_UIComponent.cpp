/*
 * Gives interface parts the runtime settings and the scene manager, each getter handing its own
 * cache and a static fetch function to the same caching helper.
 */
#include "vexa/core/vehicle/VEXA_UIComponent.h"

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/detail/cached.h"
#include "vexa/core/scene/VEXA_SceneManager.h"

namespace QuorvaneGames {

VEXA_Settings* VEXA_UIComponent::VEXASettings() {
  return detail::Cached(settings_, &VEXA_RuntimeSettings::VEXASettingsInstance);
}

VEXA_SceneManager* VEXA_UIComponent::VEXASceneManager() {
  return detail::Cached(sceneManager_, &VEXA_Singleton<VEXA_SceneManager>::Instance);
}

}  // namespace QuorvaneGames
