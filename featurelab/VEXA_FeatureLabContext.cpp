/*
 * Looks up the lab's vehicle, settings and camera through the scene manager and the runtime
 * settings, and hands them out as plain pointers.
 */
#include "vexa/featurelab/VEXA_FeatureLabContext.h"

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"

namespace QuorvaneGames {

VEXA_CarController* VEXA_FeatureLabContext::V() const {
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  // A missing manager and an empty vehicle slot both come back as null, so callers need one test.
  // The pointer is borrowed and must not be deleted.
  return manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
}

VEXA_Settings* VEXA_FeatureLabContext::S() const { return VEXA_RuntimeSettings::VEXASettingsInstance(); }

VEXA_Camera* VEXA_FeatureLabContext::Cam() const {
  VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
  return manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
}

}  // namespace QuorvaneGames
