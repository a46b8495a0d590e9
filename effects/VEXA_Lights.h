#pragma once
// VEXA_Lights: the vehicle's lamp set (low and high beams, indicators, brake
// and reverse lights). The vehicle root reads its switches each physics step;
// the input stage toggles them.

#include <vector>

#include "core/VEXA_Component.h"
#include "core/detail/module_contracts.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Light;

// Its switches (lowBeamHeadlights, highBeamHeadlights, indicatorsLeft,
// indicatorsRight, indicatorsAll) are fields of its contract.
class VEXA_Lights : public VEXA_Component, public detail::LightsContract {
  PLATFORM_TYPE(VEXA_Lights, VEXA_Component, "QuorvaneGames.VEXA_Lights", -5)

 public:
  VEXA_Lights() = default;
  VEXA_Lights(const VEXA_Lights&) = default;

  std::vector<platform::Ref<VEXA_Light>> lights;  // every lamp of the vehicle

  // Appends the lamp unless the list already holds it.
  void RegisterLight(VEXA_Light* newLight);
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
