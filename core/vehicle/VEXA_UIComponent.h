#pragma once
// VEXA_UIComponent: the base of interface parts, with cached access to the
// runtime settings copy and the scene manager.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_Settings;
class VEXA_SceneManager;

class VEXA_UIComponent : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_UIComponent, platform::Behaviour, "QuorvaneGames.VEXA_UIComponent", 0)

 public:
  VEXA_UIComponent() = default;
  VEXA_UIComponent(const VEXA_UIComponent&) = default;

  // Fetched when the cache reads absent.
  VEXA_Settings* VEXASettings();
  VEXA_SceneManager* VEXASceneManager();

 private:
  platform::Transient<platform::Ref<VEXA_Settings>> settings_;
  platform::Transient<platform::Ref<VEXA_SceneManager>> sceneManager_;
};

}  // namespace QuorvaneGames
