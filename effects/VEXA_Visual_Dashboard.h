#pragma once
// VEXA_Visual_Dashboard: the in-car dashboard visuals; an add-on of the
// vehicle.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Visual_Dashboard : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Visual_Dashboard, VEXA_Component, "QuorvaneGames.VEXA_Visual_Dashboard", 0)

 public:
  VEXA_Visual_Dashboard() = default;
  VEXA_Visual_Dashboard(const VEXA_Visual_Dashboard&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
