/*
 * Switches an existing damage module to mechanical damage; the module must be added before this
 * call, and a car without one stays unchanged.
 */
#include "vexa/demo/VEXA_DemoCarDamage.h"

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void VEXA_DemoCarDamage::Dress(platform::GameObject& root) {
  auto* damage = root.GetComponentInChildren<VEXA_Damage>(true);
  if (damage == nullptr) return;
  damage->mechanicalDamage = true;
  damage->wheelDamageMode = VEXA_Damage::WheelDamageMode::Mechanical;
}

}  // namespace QuorvaneGames
