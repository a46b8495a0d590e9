#pragma once
// VEXA_WheelCollider: the per-wheel component: takes drive, brake, steering and
// assist-cut
// requests, keeps versioned settings and data, and publishes the last solver
// step's results.

#include "core/VEXA_Component.h"
#include "core/detail/module_contracts.h"
#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"

namespace QuorvaneGames {

// driftMode, solverDrive, BaseSuspensionSpring and BaseSuspensionDamper are
// fields of its contract.
class VEXA_WheelCollider : public VEXA_Component, public detail::WheelContract {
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

  // Takes part in the solver.
  bool IsLive() const override;
  // Signed wheel speed, RPM.
  float Rpm() const override;
  // m.
  float Radius() const override;
  // Filtered signed forward slip.
  float ForwardSlip() const override;
  // Build a friction curve with the four values and stiffness 0 and set it.
  void SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                float asymptoteValue) override;
  void SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                 float asymptoteValue) override;
  // Writes spring (N/m) and damper (N·s/m) in one step.
  void SetSuspensionForces(float spring, float damper) override;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
