#pragma once
// VEXA_BodyTilt: the visual body tilt; an add-on of the vehicle.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_BodyTilt : public VEXA_Component {
  PLATFORM_TYPE(VEXA_BodyTilt, VEXA_Component, "QuorvaneGames.VEXA_BodyTilt", 10)

 public:
  VEXA_BodyTilt() = default;
  VEXA_BodyTilt(const VEXA_BodyTilt&) = default;

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
