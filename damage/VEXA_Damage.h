#pragma once
// VEXA_Damage: the vehicle's damage module: collision intake, zone health,
// mesh, wheel, part and light damage, repair, save and load.

#include "core/vehicle/VEXA_Component.h"
#include "platform/math/vector3.h"

namespace platform {
class Collision;
}

namespace QuorvaneGames {

class VEXA_Damage : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Damage, VEXA_Component, "QuorvaneGames.VEXA_Damage", 0)

 public:
  VEXA_Damage() = default;
  VEXA_Damage(const VEXA_Damage&) = default;

  float spawnTime = 0.0f;  // s of scaled game time; set by the vehicle root each time the vehicle is enabled
  bool repairNow = false;  // a repair is requested
  bool repaired = true;    // no damage outstanding

  // Applies an impact for a new live contact at its first contact point.
  virtual void OnCollision(const platform::Collision& collision);
  // Applies damage for an impact (impulse in N·s).
  virtual void ApplyImpact(platform::Vector3 worldPoint, platform::Vector3 worldNormal, float rawImpulseMagnitude,
                           bool bypassFilter, int otherLayer);
  // Counts one more damage event and marks the vehicle as not repaired.
  void MarkDamaged();
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
