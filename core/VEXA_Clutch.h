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
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
