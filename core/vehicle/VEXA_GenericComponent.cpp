/*
 * Gives scene-level parts lazy access to the runtime settings, ground materials and scene manager
 * through detail::Cached, with each result held in a transient reference.
 */
#include "vexa/core/vehicle/VEXA_GenericComponent.h"

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/detail/cached.h"
#include "vexa/core/scene/VEXA_SceneManager.h"

namespace QuorvaneGames {

VEXA_Settings* VEXA_GenericComponent::VEXASettings() {
  return detail::Cached(settings_, &VEXA_RuntimeSettings::VEXASettingsInstance);
}

VEXA_GroundMaterials* VEXA_GenericComponent::VEXAGroundMaterials() {
  return detail::Cached(groundMaterials_, &VEXA_RuntimeSettings::VEXAGroundMaterialsInstance);
}

// Goes straight to Instance without asking whether a unit of work is running, unlike the accessor
// in VEXA_Component.
VEXA_SceneManager* VEXA_GenericComponent::VEXASceneManager() {
  return detail::Cached(sceneManager_, &VEXA_Singleton<VEXA_SceneManager>::Instance);
}

}  // namespace QuorvaneGames
