#pragma once
// VEXA_DamageYardLinearDrive: a piston that strikes along a straight stroke
// in a fixed cycle: wait at the open position, extend, hold, retract. Each
// physics step it pushes its dynamic body toward the cycle's target position
// and speed along `localAxis` with a clamped acceleration (its configurable
// joint limits the physical travel). A visual rod, when set, is stretched
// every frame between its fixed anchor and the moving attachment.

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Rigidbody;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_DamageYardLinearDrive : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_DamageYardLinearDrive, platform::Behaviour, "QuorvaneGames.VEXA_DamageYardLinearDrive", 0)

 public:
  // Target position (m along the axis from the open position) and speed (m/s).
  struct Target {
    float position = 0.0f;
    float speed = 0.0f;
  };

  VEXA_DamageYardLinearDrive() = default;
  VEXA_DamageYardLinearDrive(const VEXA_DamageYardLinearDrive&) = default;

  platform::Vector3 localAxis{0.0f, -1.0f, 0.0f};  // from the open position toward the strike
  float stroke = 2.05f;             // m, >= 0.01 in use
  float extendSeconds = 0.4f;       // >= 0.05 in use
  float retractSeconds = 1.8f;      // >= 0.05 in use
  float waitSeconds = 1.5f;         // >= 0 in use
  float holdSeconds = 0.25f;        // >= 0 in use
  float stiffness = 140.0f;         // 1/s², on the position error
  float damping = 22.0f;            // 1/s, on the speed error
  float maximumAcceleration = 80.0f;  // m/s²
  platform::Ref<platform::Transform> pistonRod;  // optional visual rod, a unit cylinder
  platform::Ref<platform::Transform> rodAnchor;  // its fixed end
  platform::Vector3 rodAttachment;               // its moving end, local to this object
  float rodRadius = 0.17f;                       // m

  platform::Ref<platform::Rigidbody> body;
  platform::Vector3 openPosition;
  platform::Vector3 worldAxis;
  float elapsed = 0.0f;  // s within the cycle

  // Seconds of one whole cycle, with the times clamped.
  float CycleSeconds() const;
  // Target at `cycleTime` seconds after a cycle began (later times wrap).
  Target TargetAt(float cycleTime) const;

 protected:
  void Awake() override;
  void FixedUpdate() override;
  void LateUpdate() override;
};

}  // namespace QuorvaneGames
