#pragma once
// "Drive": flat ground with crates to push and ramps to jump, the player
// vehicle, and the player camera following it through its views (roadside
// and cinematic cameras included).

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

// Where the player's car starts: on the road ahead, or aimed at the wall
// about 75 m away (held throttle meets it at well over 80 km/h).
enum class DriveStart { Road, Wall };

void BuildDriveScene(DemoContent& content, DriveStart start = DriveStart::Road);

}  // namespace demo_app
