#pragma once
// VEXA_Lights: the vehicle's lamp set (low and high beams, indicators, brake
// and reverse lights) and the switches its lamps obey. It runs before the
// lamps in each frame: it drops destroyed lamps, derives the brake and reverse
// switches from the vehicle and runs the indicators' blink timer, so every
// lamp reads up-to-date switches. The vehicle root copies the beam and
// indicator switches into its telemetry each physics step; the input stage,
// game code and the demo set them.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Light;
class VEXA_LightCones;

class VEXA_Lights : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Lights, VEXA_Component, "QuorvaneGames.VEXA_Lights", -5)

 public:
  VEXA_Lights() = default;
  VEXA_Lights(const VEXA_Lights&) = default;

  platform::Ref<VEXA_LightCones> _lightCones;     // remembered result of LightCones()
  std::vector<platform::Ref<VEXA_Light>> lights;  // every lamp of the vehicle
  bool lowBeamHeadlights = false;                 // low beams and tail lights on
  bool highBeamHeadlights = false;                // high beams on
  bool brakeLights = false;                       // run time: applied brake input of 0.1 or more
  bool reverseLights = false;                     // run time: the vehicle is reversing
  bool indicatorsLeft = false;                    // left indicators blink
  bool indicatorsRight = false;                   // right indicators blink
  bool indicatorsAll = false;                     // hazard lights
  float indicatorTimer = 0.0f;                    // 0 to 1; indicators are lit below 0.5
  bool tailLightFound = false;                    // some live lamp is a tail light
  bool highBeamLightFound = false;                // some live lamp is a high beam
  bool highBeamWithLowBeamOnly = false;           // high beams light only with the low beams on

  // Fresh arrays, in list order, of the live lamps of each group: low or
  // high beams; brake or tail lights; reverse lights; indicators.
  std::vector<VEXA_Light*> Headlights() const;
  std::vector<VEXA_Light*> Brakelights() const;
  std::vector<VEXA_Light*> Reverselights() const;
  std::vector<VEXA_Light*> Indicatorlights() const;

  // Refills the list with every lamp on this object and below it (inactive
  // ones included), then refreshes the flags.
  void GetAllLights();
  void RefreshLightFlags();
  // True when the list is empty, holds a destroyed lamp or one that is not
  // on this object or below it.
  bool NeedsLightsRebuild() const;
  // Drops destroyed lamps.
  void CheckLights();
  // The brake and reverse switches from the vehicle.
  void Inputs();
  // Advances the blink timer while any indicator switch is on; 0 otherwise.
  void IndicatorTimer();

  // Appends the lamp unless the list already holds it; a tail light or high
  // beam sets its flag (registration never clears one).
  void RegisterLight(VEXA_Light* newLight);
  // Reloads the runtime state (on enable and disable): the blink timer.
  void Reload();

  // The vehicle's light-cone component, or nullptr: the remembered one while
  // it stays on this vehicle, else one on a direct child of this object, on
  // the vehicle root's object or on one of its direct children.
  VEXA_LightCones* LightCones();

 protected:
  void Start() override;
  void Update() override;
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
