#pragma once
// VEXA_AeroDynamics: aerodynamics and body set-up: downforce, drag and the
// inertia override.

#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_AeroDynamics : public VEXA_Component {
  PLATFORM_TYPE(VEXA_AeroDynamics, VEXA_Component, "QuorvaneGames.VEXA_AeroDynamics", -3)

 public:
  VEXA_AeroDynamics() = default;
  VEXA_AeroDynamics(const VEXA_AeroDynamics&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
