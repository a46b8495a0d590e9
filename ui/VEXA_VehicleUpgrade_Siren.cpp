/*
 * Switches siren objects on and off so that the chosen index is the one shown, and passes that
 * index to and from the loadout. Initialize reads the saved index, Fit checks and shows a new one,
 * and CopyChoiceTo writes it back. Only Upgrade refreshes and saves.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"

#include <string>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Internal.h"

namespace QuorvaneGames {

void VEXA_VehicleUpgrade_SirenManager::GetAllSirens() {
  std::vector<VEXA_VehicleUpgrade_Siren*> found;
  GetComponentsInChildren(found, true);
  sirens.assign(found.begin(), found.end());
}

bool VEXA_VehicleUpgrade_SirenManager::IsValidSiren(int index) const {
  return upgrade_detail::IsValidPartIndex(sirens, index);
}

void VEXA_VehicleUpgrade_SirenManager::ShowOnlySiren(int index) {
  // Hiding everything first means -1 needs no case of its own: nothing is shown again.
  DisableAll();
  if (IsValidSiren(index)) sirens[static_cast<std::size_t>(index)]->gameObject().SetActive(true);
}

bool VEXA_VehicleUpgrade_SirenManager::Fit(int index) {
  if (index != -1 && !IsValidSiren(index)) {
    platform::Debug::LogError("VEXA: siren index " + std::to_string(index) + " does not exist on this vehicle.",
                              this);
    return false;
  }
  // Reached with -1 on a vehicle without sirens; false keeps Upgrade from saving when nothing
  // could change.
  if (sirens.empty()) return false;
  sirenIndex = index;
  ShowOnlySiren(sirenIndex);
  return true;
}

void VEXA_VehicleUpgrade_SirenManager::Upgrade(int index) {
  if (Fit(index)) RefreshAndSave();
}

void VEXA_VehicleUpgrade_SirenManager::UpgradeWithoutSave(int index) { Fit(index); }

void VEXA_VehicleUpgrade_SirenManager::Initialize() {
  // Runs before the loadout check, so without a loadout no siren stays visible.
  DisableAll();
  const VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return;
  sirenIndex = loadout->siren;
  if (sirenIndex == -1) return;
  if (!IsValidSiren(sirenIndex)) {
    platform::Debug::LogWarning("VEXA: the saved siren " + std::to_string(sirenIndex) +
                                    " no longer exists on this vehicle; no siren is fitted.",
                                this);
    // Cleared so that CopyChoiceTo does not hand the stale index back to the loadout.
    sirenIndex = -1;
    return;
  }
  ShowOnlySiren(sirenIndex);
}

void VEXA_VehicleUpgrade_SirenManager::DisableAll() { upgrade_detail::ShowParts(sirens, false); }

void VEXA_VehicleUpgrade_SirenManager::EnableAll() { upgrade_detail::ShowParts(sirens, true); }

void VEXA_VehicleUpgrade_SirenManager::Restore() {
  sirenIndex = -1;
  DisableAll();
}

void VEXA_VehicleUpgrade_SirenManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  loadout.siren = sirenIndex;
}

}  // namespace QuorvaneGames
