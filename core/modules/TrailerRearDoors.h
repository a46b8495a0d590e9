#pragma once
// TrailerRearDoors: the rear doors of a trailer, swung open and closed by a
// key while the player's vehicle is near the trailer or tows it. Each door
// turns about its pivot's local X axis from its closed pose by up to its
// `openAngle`, eased in and out over `duration`.

#include <vector>

#include "vexa/platform/input/devices.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {
class VEXA_TrailerController;
}

namespace QuorvaneGames::VEXOPro::NewCars {

class TrailerRearDoors : public platform::Behaviour {
  PLATFORM_TYPE(TrailerRearDoors, platform::Behaviour, "QuorvaneGames.VEXOPro.NewCars.TrailerRearDoors", 0)

 public:
  struct Door {
    platform::Ref<platform::Transform> pivot;  // turns about its local X axis
    float openAngle = 105.0f;                  // degrees when fully open; the sign sets the direction
    platform::Quaternion closedRotation;       // the pivot's local rotation when closed, captured once
    bool captured = false;
  };

  TrailerRearDoors() = default;
  TrailerRearDoors(const TrailerRearDoors&) = default;

  std::vector<Door> doors;
  float duration = 1.2f;                        // s for a full swing, at least 0.05
  platform::Key toggleKey = platform::Key::O;
  float maxPlayerDistance = 25.0f;              // m, >= 0; 0 removes the limit
  float amount = 0.0f;                          // current opening, 0 (closed) .. 1 (open)
  float target = 0.0f;                          // 0 closed or 1 open
  platform::Ref<VEXA_TrailerController> trailer;  // the trailer on the same object

  bool IsOpen() const { return target > 0.5f; }
  void Open() { target = 1.0f; }
  void Close() { target = 0.0f; }
  void Toggle() { target = target > 0.5f ? 0.0f : 1.0f; }
  // Sets the opening (clamped to 0..1) and the target to it, posed at once.
  void SetOpenAmount(float value);

 protected:
  void Awake() override;
  void Update() override;

 private:
  bool PlayerCanReach() const;
  void CaptureClosedPose();
  void ApplyPose();
};

}  // namespace QuorvaneGames::VEXOPro::NewCars
