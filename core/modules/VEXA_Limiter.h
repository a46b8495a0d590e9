#pragma once
// VEXA_Limiter: the speed-limiter add-on: caps the engine's fuel for the step.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Limiter : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Limiter, VEXA_Component, "QuorvaneGames.VEXA_Limiter", -8)

 public:
  VEXA_Limiter() = default;
  VEXA_Limiter(const VEXA_Limiter&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
