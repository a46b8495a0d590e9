#pragma once
// The demo car's light effects: fake headlight beams with their ground pool
// (a VEXA_LightCones below the lamp set) and a blob shadow (VEXA_FakeShadow
// on an object below the root), both at their defaults.

#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

struct VEXA_DemoCarLightEffects {
  static constexpr const char* ShadowObjectName = "FakeShadow";

  // Adds the beams when the car has a lamp set, and the shadow.
  static void Build(platform::GameObject& root);
};

}  // namespace QuorvaneGames
