/*
 * Looks up the vehicle's customizer anew for each operation and forwards loadout, load and save
 * requests to it. FindCustomizer is the single gate: it logs the failure, so callers only test for
 * null and return.
 */
#include "vexa/ui/VEXA_UpgradeComponent.h"

#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/ui/VEXA_Customizer.h"

namespace QuorvaneGames {

VEXA_Customizer* VEXA_UpgradeComponent::FindCustomizer() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle != nullptr)
    if (VEXA_Customizer* customizer = vehicle->Customizer().get()) return customizer;
  // The name stays empty when there is no vehicle either, so the message can still be built.
  const std::string vehicleName = vehicle != nullptr ? vehicle->gameObject().name() : std::string();
  platform::Debug::LogError("Customizer component couldn't found on the " + vehicleName + "!", this);
  return nullptr;
}

VEXA_CustomizationLoadout* VEXA_UpgradeComponent::Loadout() {
  VEXA_Customizer* customizer = FindCustomizer();
  return customizer != nullptr ? customizer->GetLoadout() : nullptr;
}

void VEXA_UpgradeComponent::Load() {
  if (VEXA_Customizer* customizer = FindCustomizer()) customizer->Load();
}

void VEXA_UpgradeComponent::Save() {
  if (VEXA_Customizer* customizer = FindCustomizer()) customizer->Save();
}

void VEXA_UpgradeComponent::Refresh(platform::Component* component) {
  if (VEXA_Customizer* customizer = FindCustomizer()) customizer->GetLoadout()->UpdateLoadout(component);
}

// The base owns no loadout fields, so it writes nothing.
void VEXA_UpgradeComponent::CopyChoiceTo(VEXA_CustomizationLoadout&) const {}

void VEXA_UpgradeComponent::RefreshAndSave() {
  VEXA_Customizer* customizer = FindCustomizer();
  if (customizer == nullptr) return;
  // Update first, so that the save below includes the new choice.
  customizer->GetLoadout()->UpdateLoadout(this);
  if (customizer->autoSave) customizer->Save();
}

}  // namespace QuorvaneGames
