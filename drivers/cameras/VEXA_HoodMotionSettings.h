#pragma once
// VEXA_HoodMotionSettings: how far the hood view sways with the vehicle's
// local acceleration. Travel and tilt values are reached at 1 g.

namespace QuorvaneGames {

struct VEXA_HoodMotionSettings {
  bool enabled = false;             // sway on
  float accelerationTravel = 0.03f; // m, backward travel at 1 g forward, >= 0
  float accelerationPitch = 1.0f;   // degrees, upward pitch at 1 g forward, >= 0
  float brakingTravel = 0.04f;      // m, forward travel at 1 g backward (also accelerating in reverse), >= 0
  float brakingPitch = 1.5f;        // degrees, downward pitch at 1 g backward, >= 0
  float corneringTravel = 0.02f;    // m, outward travel at 1 g sideways, >= 0
  float corneringRoll = 1.0f;       // degrees, outward roll at 1 g sideways, >= 0
  float responseTime = 0.12f;       // s, response of the damped follow, >= 0.02
};

}  // namespace QuorvaneGames
