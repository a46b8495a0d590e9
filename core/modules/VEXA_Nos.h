#pragma once
// VEXA_Nos: the nitrous add-on.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Nos : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Nos, VEXA_Component, "QuorvaneGames.VEXA_Nos", 0)

 public:
  VEXA_Nos() = default;
  VEXA_Nos(const VEXA_Nos&) = default;

  bool nosInUse = false;  // the boost fires

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
