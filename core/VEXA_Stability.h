#pragma once
// VEXA_Stability: the stability assists: ABS, ESP, TCS, steering, traction and
// angular-drag helpers and drift assistance.

#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Stability : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Stability, VEXA_Component, "QuorvaneGames.VEXA_Stability", -1)

 public:
  VEXA_Stability() = default;
  VEXA_Stability(const VEXA_Stability&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
