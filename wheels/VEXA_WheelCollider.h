#pragma once
// VEXA_WheelCollider: the per-wheel component: takes drive, brake, steering and
// assist-cut
// requests, keeps versioned settings and data, and publishes the last solver
// step's results.

#include "core/VEXA_Component.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace QuorvaneGames {

class VEXA_WheelCollider : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelCollider, VEXA_Component, "QuorvaneGames.VEXA_WheelCollider", 0)

 public:
  VEXA_WheelCollider() = default;
  VEXA_WheelCollider(const VEXA_WheelCollider&) = default;

  // Written by the damage component each time it applies a damaged wheel pose.
  platform::Vector3 visualDamageOffset;  // m, offset of the wheel model in the wheel's parent's space
  platform::Quaternion visualDamageRotation = platform::Quaternion::identity();  // model rotation in the parent's frame
  float damageWobble = 0.0f;             // degrees of wobble of the model as it turns
  // Written by damage mechanics.
  float damageSteerBias = 0.0f;          // degrees of steering misalignment
  float deflationWobble = 0.0f;          // degrees of wobble of a flat tire's model

  // Deflates the tire over `duration` seconds.
  void Deflate(float duration);
  // Adds brake torque for this physics step, N·m >= 0.
  void AddBrakeTorque(float torque);

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
