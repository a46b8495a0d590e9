#pragma once
// VEXA_Inputs: one sample of driver input. The input manager owns the shared
// record; the player vehicle's input stage and the cameras read that same
// object. The record clamps nothing: the ranges are what producers deliver.

#include "vexa/platform/math/vector2.h"

namespace QuorvaneGames {

class VEXA_Inputs {
 public:
  VEXA_Inputs() = default;  // all zero
  VEXA_Inputs(float throttle, float brake, float steer, float handbrake, float clutch, float nos,
              platform::Vector2 mouse);

  float throttleInput = 0.0f;   // 0 none to 1 full throttle
  float brakeInput = 0.0f;      // 0 none to 1 full brake
  float steerInput = 0.0f;      // -1 full left, 0 centre, 1 full right
  float handbrakeInput = 0.0f;  // 0 released to 1 fully applied
  float clutchInput = 0.0f;     // 0 engaged to 1 fully disengaged (pedal pressed)
  float nosInput = 0.0f;        // nitrous: 0 off to 1 full boost
  platform::Vector2 mouseInput = platform::Vector2::zero();  // camera orbit: this frame's pointer movement or the stick position; unbounded

  // Sets the six axes and both mouse components to 0.
  void Clear();
};

}  // namespace QuorvaneGames
