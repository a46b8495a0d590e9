#pragma once
// VEXA_Lights: the vehicle's lamp set (low and high beams, indicators, brake
// and reverse lights). The vehicle root reads its switches each physics step;
// the input stage toggles them.

#include <vector>

#include "core/vehicle/VEXA_Component.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Light;

class VEXA_Lights : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Lights, VEXA_Component, "QuorvaneGames.VEXA_Lights", -5)

 public:
  VEXA_Lights() = default;
  VEXA_Lights(const VEXA_Lights&) = default;

  bool lowBeamHeadlights = false;   // low beams and tail lights on
  bool highBeamHeadlights = false;  // high beams on
  bool indicatorsLeft = false;      // left indicators blink
  bool indicatorsRight = false;     // right indicators blink
  bool indicatorsAll = false;       // hazard lights
  std::vector<platform::Ref<VEXA_Light>> lights;  // every lamp of the vehicle

  // Appends the lamp unless the list already holds it.
  void RegisterLight(VEXA_Light* newLight);
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
