#pragma once
// "Night": the Drive scene's ground, banks, crates and ramps under a dark sky
// and a low moon; when it starts, the player car switches its low beams on.

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"

namespace demo_app {

void BuildNightScene(DemoContent& content, DriveStart start = DriveStart::Road);

}  // namespace demo_app
