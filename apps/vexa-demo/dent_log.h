#pragma once
// Logs each dent of a vehicle in the scene: how many body vertices have moved,
// the deepest by how much, and how far the farthest moved vertex lies from
// the last impact (so a run shows where the car was dented, and that it was
// dented nowhere else).

namespace demo_app {

// Adds the logger to the scene being built.
void AddDentLog();

}  // namespace demo_app
