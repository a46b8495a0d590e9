#pragma once
// VEXA_DamageMechanics: the consequences of damage: engine heat and torque
// loss, steering misalignment, staged tire deflation and fire.

#include "core/vehicle/VEXA_Component.h"
#include "damage/VEXA_DamageZone.h"

namespace QuorvaneGames {

class VEXA_DamageMechanics : public VEXA_Component {
  PLATFORM_TYPE(VEXA_DamageMechanics, VEXA_Component, "QuorvaneGames.VEXA_DamageMechanics", -8)

 public:
  VEXA_DamageMechanics() = default;
  VEXA_DamageMechanics(const VEXA_DamageMechanics&) = default;

  bool fireDamage = false;  // fire damage is on for this vehicle
  VEXA_DamageZone engineZone = VEXA_DamageZone::Front;  // the zone whose health is the engine's

  // Burning now.
  bool IsOnFire() const { return onFire_; }
  // Strength of the fire, 0..1.
  float FireIntensity01() const { return fireIntensity01_; }
  // Engine heat, 0 cold .. 1 critical. Nothing heats the engine yet, so it
  // stays where it was set (0 unless set).
  float EngineHeat01() const { return engineHeat01_; }
  void SetEngineHeat01(float heat) { engineHeat01_ = heat < 0.0f ? 0.0f : heat > 1.0f ? 1.0f : heat; }
  void SetIsOnFire(bool value) { onFire_ = value; }

 private:
  float engineHeat01_ = 0.0f;
  bool onFire_ = false;
  float fireIntensity01_ = 0.0f;
};

}  // namespace QuorvaneGames
