#pragma once
// "Chassis": the open-chassis demo car on flat ground, its running gear
// bound to the open chassis rig, seen by a display camera from the front
// left. When the rig has bound, the scene logs how many parts it drives (a
// failed binding logs the rig's own "Mechanical chassis rig: " line).

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

void BuildChassisScene(DemoContent& content);

}  // namespace demo_app
