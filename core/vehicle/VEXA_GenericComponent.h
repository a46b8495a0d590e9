#pragma once
// VEXA_GenericComponent: the base of scene-level parts, with cached access to
// the runtime settings copies and the scene manager.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_Settings;
class VEXA_GroundMaterials;
class VEXA_SceneManager;

class VEXA_GenericComponent : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_GenericComponent, platform::Behaviour, "QuorvaneGames.VEXA_GenericComponent", 0)

 public:
  VEXA_GenericComponent() = default;
  VEXA_GenericComponent(const VEXA_GenericComponent&) = default;

  // Fetched when the cache reads absent.
  VEXA_Settings* VEXASettings();
  VEXA_GroundMaterials* VEXAGroundMaterials();
  VEXA_SceneManager* VEXASceneManager();

 private:
  platform::Transient<platform::Ref<VEXA_Settings>> settings_;
  platform::Transient<platform::Ref<VEXA_GroundMaterials>> groundMaterials_;
  platform::Transient<platform::Ref<VEXA_SceneManager>> sceneManager_;
};

}  // namespace QuorvaneGames
