#pragma once
// VEXA_AI: the AI driver of a vehicle (follow waypoints, race waypoints, follow
// target, chase target); an add-on of the vehicle.

#include "core/assets/VEXA_Settings.h"
#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_AI : public VEXA_Component {
  PLATFORM_TYPE(VEXA_AI, VEXA_Component, "QuorvaneGames.VEXA_AI", -11)

 public:
  VEXA_AI() = default;
  VEXA_AI(const VEXA_AI&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();
  // Takes a behaviour preset into the settings it restores when disabled.
  void ApplyBehaviorToSavedDefaults(const VEXA_Settings::BehaviorType& behavior);

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
