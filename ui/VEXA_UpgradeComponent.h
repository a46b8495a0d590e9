#pragma once
// VEXA_UpgradeComponent: the base of the upgrade managers. Each forwards to
// the vehicle's customizer; without one it logs an error and does nothing.

#include "core/vehicle/IVEXA_Component.h"
#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

struct VEXA_CustomizationLoadout;

class VEXA_UpgradeComponent : public VEXA_Component, public IVEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_UpgradeComponent, VEXA_Component, "QuorvaneGames.VEXA_UpgradeComponent", 0)

 public:
  VEXA_UpgradeComponent() = default;
  VEXA_UpgradeComponent(const VEXA_UpgradeComponent&) = default;

  // The customizer's current loadout, or nullptr without a customizer.
  VEXA_CustomizationLoadout* Loadout();
  void Load();
  void Save();
  void Refresh();
};

}  // namespace QuorvaneGames
