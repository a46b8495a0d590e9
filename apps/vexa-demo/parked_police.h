#pragma once
// The parked police car of the "Drive" and "Night" scenes: the demo car's
// police variant beside the road ahead of the start, facing the
// player's car, its light bar flashing red and blue from the scene's start.

namespace demo_app {

void ParkPoliceCar();

}  // namespace demo_app
