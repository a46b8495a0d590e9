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

  bool engineRunning = true;        // the engine runs (a new vehicle spawns running)
  bool engineStarting = false;      // true for the start delay
  float engineRPM = 0.0f;           // RPM >= 0, current engine speed
  float minEngineRPM = 750.0f;      // RPM >= 0, idle speed
  float maxEngineRPM = 7000.0f;     // RPM >= 0, redline
  float producedTorqueAsNM = 0.0f;  // N·m produced this step
  float fuelInput = 0.0f;           // 0..1, driver throttle plus idle throttle after cuts and caps

  // False only when the vehicle's damage mechanics are active and enabled,
  // fire damage is on, the vehicle burns and the fire has reached full
  // intensity; true without a vehicle.
  bool CanStartEngine();
  // Stops the start delay; the engine is neither running nor starting.
  void StopEngine();
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
