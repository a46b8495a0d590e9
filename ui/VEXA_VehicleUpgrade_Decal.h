#pragma once
// Decals: VEXA_VehicleUpgrade_DecalManager shows one decal material (by
// index into `decals`, -1 none) at each of four projectors (front, back,
// left, right; the loadout's four decal indices); VEXA_VehicleUpgrade_Decal
// sits on each projector's object.

#include <vector>

#include "vexa/platform/scene/ref.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace platform {
class DecalProjector;
class Material;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_VehicleUpgrade_Decal final : public VEXA_Component {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_Decal, VEXA_Component, "QuorvaneGames.VEXA_VehicleUpgrade_Decal", 0)

 public:
  VEXA_VehicleUpgrade_Decal() = default;
  VEXA_VehicleUpgrade_Decal(const VEXA_VehicleUpgrade_Decal&) = default;

  platform::Ref<platform::DecalProjector> decalRenderer;  // found below the module on first use

  // Sets the projector's material.
  void SetDecal(platform::Material* material);
  // The projector below the module (cached), or nullptr.
  platform::DecalProjector* Projector();
  // The authoring validation: scale from the hierarchy, pivot at the
  // origin, draw distance 500 and, with no material or a "Default" one, the
  // settings' default decal material.
  void OnValidate();
};

class VEXA_VehicleUpgrade_DecalManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_DecalManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_DecalManager", 0)

 public:
  VEXA_VehicleUpgrade_DecalManager() = default;
  VEXA_VehicleUpgrade_DecalManager(const VEXA_VehicleUpgrade_DecalManager&) = default;

  using VEXA_UpgradeComponent::Initialize;

  // Locations 0 front, 1 back, 2 left, 3 right (required).
  platform::Ref<VEXA_VehicleUpgrade_Decal> decalFront, decalBack, decalLeft, decalRight;
  int index_decalFront = -1, index_decalBack = -1, index_decalLeft = -1, index_decalRight = -1;
  std::vector<platform::Material*> decals;    // the selectable decal materials (borrowed)
  platform::Material* decal_Null = nullptr;   // transparent material of a projector with no decal

  // Shows the loadout's decals; a saved index that no longer fits leaves its
  // slot empty with a warning.
  void Initialize();
  // Shows `material` at `location` (0 to 3) and records its index in decals
  // (-1 when it is not there), then refreshes and saves.
  void Upgrade(int location, platform::Material* material);
  void UpgradeWithoutSave(int location, platform::Material* material);
  // The last index in decals holding that very material; -1 when none.
  int FindMaterialIndex(const platform::Material* material) const;
  // `index` when it is -1 or fits; else a warning and -1.
  int ValidDecalIndex(int index);
  void DisableAll();
  void EnableAll();
  void Restore();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;

 private:
  VEXA_VehicleUpgrade_Decal* DecalAt(int location) const;
  int* IndexAt(int location);
  // Every projector gets decal_Null (when set) and is shown or hidden.
  void BlankAll(bool shown);
};

}  // namespace QuorvaneGames
