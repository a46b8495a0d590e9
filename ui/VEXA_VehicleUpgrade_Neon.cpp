/*
 * Shows one neon material on the projector module under the vehicle and keeps the choice as an
 * index, with -1 for none. Neon() finds or creates the module, and the other manager methods that
 * touch the projector go through it. Initialize takes the choice from the loadout, Upgrade sets a
 * new one and saves, and CopyChoiceTo writes it back into a loadout.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"

#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Internal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Projection.h"

namespace QuorvaneGames {

platform::DecalProjector* VEXA_VehicleUpgrade_Neon::Projector() { return FindUpgradeProjector(*this, neonRenderer); }

void VEXA_VehicleUpgrade_Neon::SetNeonMaterial(platform::Material* material) {
  SetUpgradeProjectorMaterial(*this, neonRenderer, material);
}

void VEXA_VehicleUpgrade_Neon::OnValidate() {
  VEXA_Settings* settings = VEXASettings();
  ValidateUpgradeProjector(Projector(), settings != nullptr ? settings->defaultNeonMaterial : nullptr);
}

VEXA_VehicleUpgrade_Neon* VEXA_VehicleUpgrade_NeonManager::Neon() {
  // The search and the creation below run only while the cached reference yields nothing; their
  // result is cached for the next call.
  if (VEXA_VehicleUpgrade_Neon* neon = neon_->get()) return neon;
  VEXA_VehicleUpgrade_Neon* neon = GetComponentInChildren<VEXA_VehicleUpgrade_Neon>(true);
  if (neon == nullptr) neon = upgrade_detail::AddPartChild<VEXA_VehicleUpgrade_Neon>(transform(), "Neon");
  *neon_ = neon;
  return neon;
}

int VEXA_VehicleUpgrade_NeonManager::FindMaterialIndex(const platform::Material* material) const {
  // Runs from the end, so the last duplicate wins: in {A, B, A}, A gives 2. Null gives -1.
  for (std::size_t i = neons.size(); i-- > 0;)
    if (neons[i] == material && material != nullptr) return static_cast<int>(i);
  return -1;
}

void VEXA_VehicleUpgrade_NeonManager::UpgradeWithoutSave(platform::Material* material) {
  VEXA_VehicleUpgrade_Neon* neon = Neon();
  // Null and neon_Null both count as no neon: the object is hidden and the index becomes -1. A
  // material that is not in the list is still shown, but its index is also -1, so the index alone
  // cannot bring it back.
  const bool empty = material == nullptr || material == neon_Null;
  neon->gameObject().SetActive(!empty);
  neon->SetNeonMaterial(material);
  index = empty ? -1 : FindMaterialIndex(material);
}

void VEXA_VehicleUpgrade_NeonManager::Upgrade(platform::Material* material) {
  if (Neon() == nullptr) return;
  UpgradeWithoutSave(material);
  RefreshAndSave();
}

void VEXA_VehicleUpgrade_NeonManager::Initialize() {
  VEXA_VehicleUpgrade_Neon* neon = Neon();
  if (neon == nullptr) return;
  // The blank material goes on before the loadout is looked up, so without a loadout the projector
  // is blank and its visibility unchanged.
  neon->SetNeonMaterial(neon_Null);
  const VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return;
  index = loadout->neonIndex;
  if (index != -1) {
    // The tests run in this order so that the entry is read only once the index is known to fit;
    // with two neons, a saved 2 fails the size test.
    if (index < 0 || static_cast<std::size_t>(index) >= neons.size() ||
        neons[static_cast<std::size_t>(index)] == nullptr) {
      platform::Debug::LogWarning("VEXA: the saved neon " + std::to_string(index) +
                                      " is no longer in the neon list; no neon is fitted.",
                                  this);
      index = -1;
    } else if (neons[static_cast<std::size_t>(index)] == neon_Null) {
      index = -1;
    }
  }
  // An index other than -1 now names a present entry that is not neon_Null.
  if (index != -1) {
    neon->gameObject().SetActive(true);
    neon->SetNeonMaterial(neons[static_cast<std::size_t>(index)]);
  } else {
    neon->gameObject().SetActive(false);
  }
}

// The index is not touched, so the recorded choice outlasts both this and EnableAll.
void VEXA_VehicleUpgrade_NeonManager::DisableAll() {
  VEXA_VehicleUpgrade_Neon* neon = Neon();
  neon->SetNeonMaterial(neon_Null);
  neon->gameObject().SetActive(false);
}

void VEXA_VehicleUpgrade_NeonManager::EnableAll() {
  VEXA_VehicleUpgrade_Neon* neon = Neon();
  neon->SetNeonMaterial(neon_Null);
  neon->gameObject().SetActive(true);
}

void VEXA_VehicleUpgrade_NeonManager::Restore() { UpgradeWithoutSave(neon_Null); }

void VEXA_VehicleUpgrade_NeonManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  loadout.neonIndex = index;
}

}  // namespace QuorvaneGames
