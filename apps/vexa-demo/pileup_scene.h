#pragma once
// "Pileup": the Drive scene with a dozen soft-body demo cars dropped on each
// other in front of the player's car, which is soft-bodied too. The scene-wide
// deformation budget keeps their denting within one time and memory budget;
// once per second the scene logs what the budget holds, and it warns should
// the player's car ever give way.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

void BuildPileupScene(DemoContent& content);

}  // namespace demo_app
