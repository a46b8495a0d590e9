#pragma once
// VEXA_DamageMechanics: the consequences of damage: engine heat and torque
// loss, steering misalignment, staged tire deflation and fire.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_DamageMechanics : public VEXA_Component {
  PLATFORM_TYPE(VEXA_DamageMechanics, VEXA_Component, "QuorvaneGames.VEXA_DamageMechanics", -8)

 public:
  VEXA_DamageMechanics() = default;
  VEXA_DamageMechanics(const VEXA_DamageMechanics&) = default;

  bool fireDamage = false;  // fire damage is on for this vehicle

  // Burning now.
  bool IsOnFire() const { return onFire_; }
  // Strength of the fire, 0..1.
  float FireIntensity01() const { return fireIntensity01_; }

 private:
  bool onFire_ = false;
  float fireIntensity01_ = 0.0f;
};

}  // namespace QuorvaneGames
