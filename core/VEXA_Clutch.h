#pragma once
// VEXA_Clutch: the clutch stage: passes the engine's torque on by its
// engagement.

#include "core/VEXA_Event_Output.h"
#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Clutch : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Clutch, VEXA_Component, "QuorvaneGames.VEXA_Clutch", -6)

 public:
  VEXA_Clutch() = default;
  VEXA_Clutch(const VEXA_Clutch&) = default;

  VEXA_Output output;             // the record handed to the gearbox
  VEXA_Event_Output outputEvent;  // authored listener: the gearbox's ReceiveOutput

  float clutchInput = 1.0f;         // 0..1, how far the clutch is pressed (1: no torque passes)
  float receivedTorqueAsNM = 0.0f;  // N·m received from the engine this step
  float producedTorqueAsNM = 0.0f;  // N·m handed to the gearbox

  // Listener of the engine's output event: stores the torque received.
  void ReceiveOutput(const VEXA_Output& received) { receivedTorqueAsNM = received.NM; }
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
