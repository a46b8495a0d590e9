#pragma once
// VEXA_FuelTank: the fuel-tank add-on.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_FuelTank : public VEXA_Component {
  PLATFORM_TYPE(VEXA_FuelTank, VEXA_Component, "QuorvaneGames.VEXA_FuelTank", 0)

 public:
  VEXA_FuelTank() = default;
  VEXA_FuelTank(const VEXA_FuelTank&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
