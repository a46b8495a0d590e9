#pragma once
// Perlin: deterministic 2D gradient noise. The lattice repeats every 256 units
// on each axis; values at whole coordinates are 0.5.

namespace platform {

struct Perlin {
  // Smooth noise in [0, 1] (clamped), continuous in x and y.
  static float Noise2D(float x, float y);
};

}  // namespace platform
