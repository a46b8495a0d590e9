#pragma once
// Sirens: VEXA_VehicleUpgrade_SirenManager shows at most one of its sirens
// (by index, -1 none; the loadout's `siren`); VEXA_VehicleUpgrade_Siren marks
// a siren object.

#include <vector>

#include "vexa/platform/scene/ref.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace QuorvaneGames {

class VEXA_VehicleUpgrade_Siren final : public VEXA_Component {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Siren, VEXA_Component, "QuorvaneGames.VEXA_VehicleUpgrade_Siren", 0)

 public:
  VEXA_VehicleUpgrade_Siren() = default;
  VEXA_VehicleUpgrade_Siren(const VEXA_VehicleUpgrade_Siren&) = default;
};

class VEXA_VehicleUpgrade_SirenManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_SirenManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_SirenManager", 0)

 public:
  VEXA_VehicleUpgrade_SirenManager() = default;
  VEXA_VehicleUpgrade_SirenManager(const VEXA_VehicleUpgrade_SirenManager&) = default;

  using VEXA_UpgradeComponent::Initialize;

  std::vector<platform::Ref<VEXA_VehicleUpgrade_Siren>> sirens;
  int sirenIndex = -1;  // the fitted siren; -1 none

  void GetAllSirens();
  // Shows the loadout's siren (a saved index that no longer fits: a warning
  // and none).
  void Initialize();
  // Fits siren `index` (-1 none), then refreshes and saves; an index that
  // does not fit: an error and nothing changes.
  void Upgrade(int index);
  void UpgradeWithoutSave(int index);
  void DisableAll();
  void EnableAll();
  void Restore();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;

 private:
  bool IsValidSiren(int index) const;
  void ShowOnlySiren(int index);
  bool Fit(int index);
};

}  // namespace QuorvaneGames
