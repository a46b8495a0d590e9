#pragma once
// VEXA_OpenChassisAccessories: spins an open chassis model's visible engine
// accessories while its engine runs: the electric radiator fan at its own
// speed and the crankshaft, water-pump and alternator pulleys from the engine
// speed through their pulley ratios. Each rotor turns about its own local Y
// axis and keeps its accumulated turn when the engine stops. Purely visual.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Transform;
}

namespace QuorvaneGames {

class VEXA_Engine;

class VEXA_OpenChassisAccessories : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_OpenChassisAccessories, platform::Behaviour, "QuorvaneGames.VEXA_OpenChassisAccessories", 0)

 public:
  platform::Ref<VEXA_Engine> engine;                 // running state and speed; nothing turns without it
  platform::Ref<platform::Transform> fan;            // fan rotor pivot (not the shroud)
  float fanRPM = 900.0f;                             // RPM >= 0 while the engine runs
  platform::Ref<platform::Transform> crankPulley;    // turns at engine speed
  platform::Ref<platform::Transform> waterPumpPulley;
  platform::Ref<platform::Transform> alternatorPulley;
  float waterPumpRatio = 1.3636364f;                 // crank contact radius ÷ water-pump contact radius
  float alternatorRatio = 1.8750001f;                // crank contact radius ÷ alternator contact radius

  VEXA_OpenChassisAccessories() = default;
  VEXA_OpenChassisAccessories(const VEXA_OpenChassisAccessories&) = default;

  // One frame's turn over `deltaTime` seconds (the per-frame pass calls it).
  void Turn(float deltaTime);

 protected:
  void Update() override;
};

}  // namespace QuorvaneGames
