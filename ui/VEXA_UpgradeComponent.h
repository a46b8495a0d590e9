#pragma once
// VEXA_UpgradeComponent: the base of the customization managers. Each reaches
// the loadout through the vehicle's customizer; without one every operation
// logs an error naming the vehicle and does nothing.
//
// The vehicle root's Initialize(vehicle) only binds a manager to its vehicle;
// a manager applies the loadout in its own parameterless Initialize(), which
// the customizer calls.

#include "vexa/core/vehicle/IVEXA_Component.h"
#include "vexa/core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

struct VEXA_CustomizationLoadout;
class VEXA_Customizer;

class VEXA_UpgradeComponent : public VEXA_Component, public IVEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_UpgradeComponent, VEXA_Component, "QuorvaneGames.VEXA_UpgradeComponent", 0)

 public:
  VEXA_UpgradeComponent() = default;
  VEXA_UpgradeComponent(const VEXA_UpgradeComponent&) = default;

  using VEXA_Component::Initialize;

  // The customizer's current loadout, or nullptr without a customizer.
  VEXA_CustomizationLoadout* Loadout();
  void Load();
  void Save();
  // Takes `component`'s current choice into the customizer's loadout.
  void Refresh(platform::Component* component);

  // Writes this manager's current choice into `loadout` (the fields it owns).
  virtual void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const;

 protected:
  // After a change: the loadout takes this manager's choice, then it is
  // stored when the customizer saves automatically. One error without a
  // customizer.
  void RefreshAndSave();
  // The vehicle's customizer, or nullptr after logging the missing-customizer
  // error.
  VEXA_Customizer* FindCustomizer();
};

}  // namespace QuorvaneGames
