#pragma once
// Neon underglow: VEXA_VehicleUpgrade_NeonManager shows one neon material
// (by index into `neons`, -1 none; the loadout's `neonIndex`) on the
// projector under the vehicle; VEXA_VehicleUpgrade_Neon sits on that
// projector's object.

#include <vector>

#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace platform {
class DecalProjector;
class Material;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_VehicleUpgrade_Neon final : public VEXA_Component {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Neon, VEXA_Component, "QuorvaneGames.VEXA_VehicleUpgrade_Neon", 0)

 public:
  VEXA_VehicleUpgrade_Neon() = default;
  VEXA_VehicleUpgrade_Neon(const VEXA_VehicleUpgrade_Neon&) = default;

  platform::Ref<platform::DecalProjector> neonRenderer;  // found below the module on first use

  void SetNeonMaterial(platform::Material* material);
  platform::DecalProjector* Projector();
  // The authoring validation (see VEXA_VehicleUpgrade_Decal::OnValidate),
  // with the settings' default neon material.
  void OnValidate();
};

class VEXA_VehicleUpgrade_NeonManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_NeonManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_NeonManager", 0)

 public:
  VEXA_VehicleUpgrade_NeonManager() = default;
  VEXA_VehicleUpgrade_NeonManager(const VEXA_VehicleUpgrade_NeonManager&) = default;

  using VEXA_UpgradeComponent::Initialize;

  int index = -1;                            // the fitted neon; -1 none
  std::vector<platform::Material*> neons;    // the selectable neon materials (borrowed)
  platform::Material* neon_Null = nullptr;   // transparent material shown with no neon

  // The neon module: the cached one, else the first below the manager
  // (inactive included), else a new child "Neon" carrying one.
  VEXA_VehicleUpgrade_Neon* Neon();
  // Shows the loadout's neon; a saved index that no longer fits: a warning
  // and none (an index naming neon_Null gives none without a warning).
  void Initialize();
  void Upgrade(platform::Material* material);
  void UpgradeWithoutSave(platform::Material* material);
  // The last index in neons holding that very material; -1 when none.
  int FindMaterialIndex(const platform::Material* material) const;
  void DisableAll();
  void EnableAll();
  void Restore();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;

 private:
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_Neon>> neon_;
};

}  // namespace QuorvaneGames
