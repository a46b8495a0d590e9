#include "ui/VEXA_UpgradeComponent.h"

#include <string>

#include "core/vehicle/VEXA_CarController.h"
#include "platform/app/debug.h"
#include "ui/VEXA_Customizer.h"

namespace QuorvaneGames {

namespace {

// The owning vehicle's customizer; logs the error naming the vehicle when it
// has none.
VEXA_Customizer* CustomizerOf(VEXA_UpgradeComponent& upgrade) {
  VEXA_CarController* vehicle = upgrade.CarController();
  if (vehicle != nullptr)
    if (VEXA_Customizer* customizer = vehicle->Customizer().get()) return customizer;
  const std::string vehicleName = vehicle != nullptr ? vehicle->gameObject().name() : std::string();
  platform::Debug::LogError("Customizer component couldn't found on the " + vehicleName + "!", &upgrade);
  return nullptr;
}

}  // namespace

VEXA_CustomizationLoadout* VEXA_UpgradeComponent::Loadout() {
  VEXA_Customizer* customizer = CustomizerOf(*this);
  return customizer != nullptr ? customizer->GetLoadout() : nullptr;
}

void VEXA_UpgradeComponent::Load() {
  if (VEXA_Customizer* customizer = CustomizerOf(*this)) customizer->Load();
}

void VEXA_UpgradeComponent::Save() {
  if (VEXA_Customizer* customizer = CustomizerOf(*this)) customizer->Save();
}

void VEXA_UpgradeComponent::Refresh() {
  if (VEXA_Customizer* customizer = CustomizerOf(*this)) customizer->Refresh();
}

}  // namespace QuorvaneGames
