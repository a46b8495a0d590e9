#pragma once
// VEXA_Light: one lamp that breaks in collisions and comes back on repair. It
// follows the lamp switches of its vehicle and may live outside a vehicle.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Light : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Light, VEXA_Component, "QuorvaneGames.VEXA_Light", 0)

 public:
  VEXA_Light() = default;
  VEXA_Light(const VEXA_Light&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
  void JoinLampSet() override;
};

}  // namespace QuorvaneGames
