#include "ui/VEXA_Customizer.h"

namespace QuorvaneGames {

VEXA_CustomizationLoadout* VEXA_Customizer::GetLoadout() {
  if (!*loadout_) loadout_.get() = std::make_unique<VEXA_CustomizationLoadout>();
  return loadout_->get();
}

void VEXA_Customizer::Load() { loadout_.get() = std::make_unique<VEXA_CustomizationLoadout>(); }

void VEXA_Customizer::Save() {}

void VEXA_Customizer::Refresh() {}

void VEXA_Customizer::Reload() {}

}  // namespace QuorvaneGames
