/*
 * Holds the engine's start check and stop; the check asks the vehicle's damage mechanics, and the
 * stop only clears the two state flags.
 */
#include "core/VEXA_Engine.h"

#include "core/VEXA_CarController.h"
#include "core/detail/module_contracts.h"
#include "core/detail/type_lookup.h"

namespace QuorvaneGames {

void VEXA_Engine::Reload() {}

bool VEXA_Engine::CanStartEngine() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return true;
  platform::Component* found = detail::ComponentOf(car->DamageMechanics());
  const auto* mechanics = detail::As<detail::DamageMechanicsContract>(found);
  if (mechanics == nullptr || !static_cast<platform::Behaviour*>(found)->isActiveAndEnabled()) return true;
  // All three must hold to block a start: a fire at intensity 0.9 still allows it, one at 1.0 does
  // not.
  return !(mechanics->fireDamage && mechanics->IsOnFire() && mechanics->FireIntensity01() >= 1.0f);
}

void VEXA_Engine::StopEngine() {
  engineRunning = false;
  engineStarting = false;
}

}  // namespace QuorvaneGames
