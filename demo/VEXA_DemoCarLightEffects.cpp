/*
 * Hangs light cones below the lamp set, found by component even while inactive, and a shadow below
 * the root.
 */
#include "vexa/demo/VEXA_DemoCarLightEffects.h"

#include "vexa/effects/VEXA_FakeShadow.h"
#include "vexa/effects/VEXA_LightCones.h"
#include "vexa/effects/VEXA_Lights.h"

namespace QuorvaneGames {

void VEXA_DemoCarLightEffects::Build(platform::GameObject& root) {
  // Needs the lamps built first; without them only the shadow is added.
  if (VEXA_Lights* lights = root.GetComponentInChildren<VEXA_Lights>(true))
    platform::GameObject::Create("VEXA_LightCones", &lights->transform())->AddComponent<VEXA_LightCones>();
  platform::GameObject::Create(ShadowObjectName, &root.transform())->AddComponent<VEXA_FakeShadow>();
}

}  // namespace QuorvaneGames
