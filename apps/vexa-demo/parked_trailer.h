#pragma once
// The parked trailer of the "Drive" scene: the demo trailer standing on its
// legs on flat ground beside the start, its drawbar toward the road, for the
// player to back the demo car onto; and a log line each time the player's car
// hitches or unhitches it.

#include "apps/vexa-demo/demo_content.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"

namespace demo_app {

// Parks the trailer and starts the hitch log.
void ParkTrailer(DemoContent& content);

// A start for the demo car just ahead of the parked trailer's drawbar, facing
// away from it: held brake (S) reverses it onto the hitch.
void TrailerStart(platform::Vector3& position, platform::Quaternion& heading);

}  // namespace demo_app
