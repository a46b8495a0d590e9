#pragma once
// The Showroom scene: the demo car starts in the showroom trigger in front of
// a turntable floor under lights; entering it parks the car on the display
// spot, seen through the orbiting showroom camera, with the showroom's own
// control canvas (its CLOSE button gives the car back).

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

void RegisterShowroomScene(DemoContent& content);

}  // namespace demo_app
