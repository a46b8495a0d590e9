#include "core/vehicle/VEXA_GenericComponent.h"

#include "core/assets/VEXA_GroundMaterials.h"
#include "core/assets/VEXA_RuntimeSettings.h"
#include "core/assets/VEXA_Settings.h"
#include "core/detail/cached.h"
#include "core/scene/VEXA_SceneManager.h"

namespace QuorvaneGames {

VEXA_Settings* VEXA_GenericComponent::VEXASettings() {
  return detail::Cached(settings_, &VEXA_RuntimeSettings::VEXASettingsInstance);
}

VEXA_GroundMaterials* VEXA_GenericComponent::VEXAGroundMaterials() {
  return detail::Cached(groundMaterials_, &VEXA_RuntimeSettings::VEXAGroundMaterialsInstance);
}

VEXA_SceneManager* VEXA_GenericComponent::VEXASceneManager() {
  return detail::Cached(sceneManager_, &VEXA_Singleton<VEXA_SceneManager>::Instance);
}

}  // namespace QuorvaneGames
