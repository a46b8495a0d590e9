#pragma once
// The demo car's small mechanical visuals: a brake caliper on every wheel
// (following steering and suspension but not the spin) and a driver figure
// in the left seat whose animation parameters ("Steer", "ShiftGear",
// "Danger", "Reversing") are fed by a character controller on the root.
// Purely visual: nothing here has a collider or a body.

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

struct VEXA_DemoCarOptions;

struct VEXA_DemoCarMechanics {
  // Adds the calipers and the driver figure to the (dormant) template root.
  static void Build(platform::GameObject& root, const VEXA_DemoCarOptions& options);
};

}  // namespace QuorvaneGames
