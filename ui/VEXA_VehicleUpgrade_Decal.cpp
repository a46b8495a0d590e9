/*
 * Puts decal materials on the vehicle's projectors and remembers each choice as an index into the
 * material list. Initialize takes the saved indices from the loadout, turns unusable ones into -1
 * and shows just the slots with a choice; Upgrade changes one slot, then refreshes and saves.
 * CopyChoiceTo writes the indices back into a loadout. A location number ties a projector to its
 * index, so DecalAt and IndexAt must keep the same order.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"

#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Projection.h"

namespace QuorvaneGames {

platform::DecalProjector* VEXA_VehicleUpgrade_Decal::Projector() { return FindUpgradeProjector(*this, decalRenderer); }

void VEXA_VehicleUpgrade_Decal::SetDecal(platform::Material* material) {
  SetUpgradeProjectorMaterial(*this, decalRenderer, material);
}

void VEXA_VehicleUpgrade_Decal::OnValidate() {
  VEXA_Settings* settings = VEXASettings();
  ValidateUpgradeProjector(Projector(), settings != nullptr ? settings->defaultDecalMaterial : nullptr);
}

// A nullptr result means either a location outside 0 to 3 or a slot with no module, so callers
// test it before use.
VEXA_VehicleUpgrade_Decal* VEXA_VehicleUpgrade_DecalManager::DecalAt(int location) const {
  switch (location) {
    case 0: return decalFront.get();
    case 1: return decalBack.get();
    case 2: return decalLeft.get();
    case 3: return decalRight.get();
    default: return nullptr;
  }
}

int* VEXA_VehicleUpgrade_DecalManager::IndexAt(int location) {
  switch (location) {
    case 0: return &index_decalFront;
    case 1: return &index_decalBack;
    case 2: return &index_decalLeft;
    case 3: return &index_decalRight;
    default: return nullptr;
  }
}

int VEXA_VehicleUpgrade_DecalManager::FindMaterialIndex(const platform::Material* material) const {
  // Counting down lets the last duplicate win: in {A, B, A}, A gives 2. The counter is unsigned,
  // so it is tested before it is lowered, and an empty list runs no pass. A null material gives -1
  // even when the list has null entries.
  for (std::size_t i = decals.size(); i-- > 0;)
    if (decals[i] == material && material != nullptr) return static_cast<int>(i);
  return -1;
}

int VEXA_VehicleUpgrade_DecalManager::ValidDecalIndex(int index) {
  if (index == -1) return -1;
  // The range is tested before the entry is read: with three decals, index 3 stops at the size
  // test and ends in the warning.
  if (index >= 0 && static_cast<std::size_t>(index) < decals.size() && decals[static_cast<std::size_t>(index)] != nullptr)
    return index;
  platform::Debug::LogWarning(
      "VEXA: the saved decal " + std::to_string(index) + " is no longer in the decal list; that slot is left empty.",
      this);
  return -1;
}

void VEXA_VehicleUpgrade_DecalManager::UpgradeWithoutSave(int location, platform::Material* material) {
  VEXA_VehicleUpgrade_Decal* decal = DecalAt(location);
  // Past this test the location is known to be 0 to 3, so the pointer from IndexAt can be
  // dereferenced below.
  if (decal == nullptr) return;
  decal->gameObject().SetActive(true);
  decal->SetDecal(material);
  *IndexAt(location) = FindMaterialIndex(material);
}

void VEXA_VehicleUpgrade_DecalManager::Upgrade(int location, platform::Material* material) {
  UpgradeWithoutSave(location, material);
  RefreshAndSave();
}

void VEXA_VehicleUpgrade_DecalManager::BlankAll(bool shown) {
  // The indices are left alone here, so DisableAll and EnableAll keep the recorded choice; Restore
  // clears it itself.
  for (int location = 0; location < 4; ++location)
    if (VEXA_VehicleUpgrade_Decal* decal = DecalAt(location)) {
      if (decal_Null != nullptr) decal->SetDecal(decal_Null);
      decal->gameObject().SetActive(shown);
    }
}

void VEXA_VehicleUpgrade_DecalManager::Initialize() {
  if (decal_Null != nullptr)
    for (int location = 0; location < 4; ++location)
      if (VEXA_VehicleUpgrade_Decal* decal = DecalAt(location)) decal->SetDecal(decal_Null);
  const VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return;
  index_decalFront = ValidDecalIndex(loadout->decalIndexFront);
  index_decalBack = ValidDecalIndex(loadout->decalIndexBack);
  index_decalLeft = ValidDecalIndex(loadout->decalIndexLeft);
  index_decalRight = ValidDecalIndex(loadout->decalIndexRight);
  // All slots are hidden first, because the loop below skips a slot at -1 and would otherwise
  // leave it as it was.
  for (int location = 0; location < 4; ++location)
    if (VEXA_VehicleUpgrade_Decal* decal = DecalAt(location)) decal->gameObject().SetActive(false);
  if (decals.empty()) return;
  for (int location = 0; location < 4; ++location) {
    const int index = *IndexAt(location);
    VEXA_VehicleUpgrade_Decal* decal = DecalAt(location);
    if (index == -1 || decal == nullptr) continue;
    decal->gameObject().SetActive(true);
    // ValidDecalIndex has already checked this index for range and for a non-null entry.
    decal->SetDecal(decals[static_cast<std::size_t>(index)]);
  }
}

void VEXA_VehicleUpgrade_DecalManager::DisableAll() { BlankAll(false); }

void VEXA_VehicleUpgrade_DecalManager::EnableAll() { BlankAll(true); }

void VEXA_VehicleUpgrade_DecalManager::Restore() {
  index_decalFront = index_decalBack = index_decalLeft = index_decalRight = -1;
  BlankAll(false);
}

void VEXA_VehicleUpgrade_DecalManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  loadout.decalIndexFront = index_decalFront;
  loadout.decalIndexBack = index_decalBack;
  loadout.decalIndexLeft = index_decalLeft;
  loadout.decalIndexRight = index_decalRight;
}

}  // namespace QuorvaneGames
