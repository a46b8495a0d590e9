#pragma once
// VEXA_AIDynamicObstacleAvoidance: the optional module beside the AI driver
// that suggests a steer and a brake away from moving obstacles. The driver
// adds twice steerInput to its own steering when its magnitude reaches 0.1
// and takes the larger of the two brakes. The obstacle scan is not built yet:
// both suggestions stay 0.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_AIDynamicObstacleAvoidance : public VEXA_Component {
  PLATFORM_TYPE(VEXA_AIDynamicObstacleAvoidance, VEXA_Component, "QuorvaneGames.VEXA_AIDynamicObstacleAvoidance", -12)

 public:
  VEXA_AIDynamicObstacleAvoidance() = default;
  VEXA_AIDynamicObstacleAvoidance(const VEXA_AIDynamicObstacleAvoidance&) = default;

  float steerInput = 0.0f;  // -1 steer left .. 1 steer right
  float brakeInput = 0.0f;  // 0..1
};

}  // namespace QuorvaneGames
