#pragma once
// VEXA_Customizer: the per-vehicle owner of the upgrade and customization
// managers and of the saved loadout.

#include <memory>

#include "core/vehicle/VEXA_Component.h"
#include "platform/scene/transient.h"
#include "ui/VEXA_CustomizationLoadout.h"

namespace QuorvaneGames {

class VEXA_Customizer : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Customizer, VEXA_Component, "QuorvaneGames.VEXA_Customizer", 10)

 public:
  VEXA_Customizer() = default;
  VEXA_Customizer(const VEXA_Customizer&) = default;

  // The current loadout, made empty when there is none.
  VEXA_CustomizationLoadout* GetLoadout();
  // Reads the stored loadout, else starts an empty one.
  void Load();
  // Stores the loadout.
  void Save();
  // Applies the loadout to the vehicle's managers.
  void Refresh();
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  platform::Transient<std::unique_ptr<VEXA_CustomizationLoadout>> loadout_;
};

}  // namespace QuorvaneGames
