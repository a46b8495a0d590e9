#pragma once
// VEXA_AeroDynamics: aerodynamics and body set-up: downforce, drag and the
// inertia override.

#include "core/vehicle/VEXA_Component.h"
#include "platform/math/vector3.h"

namespace QuorvaneGames {

class VEXA_AeroDynamics : public VEXA_Component {
  PLATFORM_TYPE(VEXA_AeroDynamics, VEXA_Component, "QuorvaneGames.VEXA_AeroDynamics", -3)

 public:
  VEXA_AeroDynamics() = default;
  VEXA_AeroDynamics(const VEXA_AeroDynamics&) = default;

  enum class InertiaTensorMode { Multiplier = 0, AbsoluteOverride = 1 };

  bool overrideInertiaTensor = false;  // override the automatically computed inertia tensor
  InertiaTensorMode inertiaTensorMode = InertiaTensorMode::Multiplier;
  platform::Vector3 inertiaTensorScale{1.0f, 1.0f, 1.0f};  // per-axis multiplier (pitch, yaw, roll)

  // Re-applies the inertia set-up.
  void RecomputeInertia();

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
