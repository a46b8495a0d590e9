#pragma once
// Logs each dent of a vehicle in the scene: how many body vertices have moved,
// the deepest by how much, and how far the farthest moved vertex lies from
// the last impact, measured on the car (so a run shows where the car was
// dented, and that it was dented nowhere else). Damage that leaves every
// vertex in place (a repair, an undamaged car given back) is not logged.

namespace demo_app {

// Adds the logger to the scene being built.
void AddDentLog();

}  // namespace demo_app
