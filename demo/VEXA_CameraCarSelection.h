#pragma once
// VEXA_CameraCarSelection: the vehicle selection scene's camera, on the
// player camera's object. While enabled it circles its target at a fixed
// distance and pitch, its yaw turning at half `speed` degrees per second of
// game time, so it stands still while the game is paused.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_CameraCarSelection : public VEXA_GenericComponent {
  // After the player camera (priority 5), so the orbit's pose is the one drawn.
  PLATFORM_TYPE(VEXA_CameraCarSelection, VEXA_GenericComponent, "QuorvaneGames.VEXA_CameraCarSelection", 10)

 public:
  VEXA_CameraCarSelection() = default;
  VEXA_CameraCarSelection(const VEXA_CameraCarSelection&) = default;

  platform::Ref<platform::Transform> target;  // circled; none = the camera stays
  float distance = 5.0f;                      // m
  float speed = 25.0f;                        // the yaw turns at half this, degrees per second
  float angle = 10.0f;                        // fixed pitch, degrees
  float x = 0.0f;                             // current yaw, degrees
  float y = 0.0f;                             // current pitch, degrees

 protected:
  void OnEnable() override;
  void LateUpdate() override;
};

}  // namespace QuorvaneGames
