#pragma once
// VEXA_Input: the vehicle's input stage: override records, control handles, the
// replay lock and cruise control.

#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Input : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Input, VEXA_Component, "QuorvaneGames.VEXA_Input", 0)

 public:
  VEXA_Input() = default;
  VEXA_Input(const VEXA_Input&) = default;

  // Puts the processed inputs back to rest (on enable and disable).
  void ResetInputs();

 protected:
  void ReloadOnEnableDisable() override { ResetInputs(); }
};

}  // namespace QuorvaneGames
