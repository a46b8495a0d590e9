#pragma once
// VEXA_Engine: the engine stage: RPM, torque, turbo, temperature, rev limiter
// and engine braking; it hands its torque on through its output event.

#include "core/VEXA_Event_Output.h"
#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Engine : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Engine, VEXA_Component, "QuorvaneGames.VEXA_Engine", -7)

 public:
  VEXA_Engine() = default;
  VEXA_Engine(const VEXA_Engine&) = default;

  VEXA_Output output;             // the record handed to the clutch, reused for every hand-on
  VEXA_Event_Output outputEvent;  // authored listener: the clutch's ReceiveOutput
  float damageTorqueMultiplier = 1.0f;  // share of torque left by damage, 0..1 (1 after a repair or reload)
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
