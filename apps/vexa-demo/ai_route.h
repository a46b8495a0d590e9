#pragma once
// The AI car of the Drive scene: the navigation mesh baked from the scene's
// static colliders when the scene wakes, a closed waypoint loop east of the
// start with a brake zone before its second bend, the AI demo car driving it,
// and a line in the log for every lap it completes.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

void AddAIRoute(DemoContent& content);

}  // namespace demo_app
