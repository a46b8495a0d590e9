#pragma once
// VEXA_Gearbox: the gearbox stage: gears, automatic and semi-automatic shifting
// and the current ratio.

#include "core/VEXA_Event_Output.h"
#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Gearbox : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Gearbox, VEXA_Component, "QuorvaneGames.VEXA_Gearbox", -5)

 public:
  VEXA_Gearbox() = default;
  VEXA_Gearbox(const VEXA_Gearbox&) = default;

  // How gears change.
  enum class TransmissionType { Manual = 0, Automatic = 1, Automatic_DNRP = 2 };
  // The selector of Automatic_DNRP: drive, neutral, reverse, park.
  enum class SemiAutomaticDNRPGear { D = 0, N = 1, R = 2, P = 3 };

  VEXA_Output output;             // the record handed to the differentials
  VEXA_Event_Output outputEvent;  // authored listeners: each differential's ReceiveOutput
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
