#pragma once
// "Drive": flat ground with crates to push and ramps to jump, the player
// vehicle, and the player camera following it through its views (roadside
// and cinematic cameras included).

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

void BuildDriveScene(DemoContent& content);

}  // namespace demo_app
