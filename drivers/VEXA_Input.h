#pragma once
// VEXA_Input: the vehicle's input stage: override records, control handles, the
// replay lock and cruise control.

#include "core/VEXA_Component.h"
#include "core/detail/module_contracts.h"

namespace QuorvaneGames {

// The processed inputs and the settings the root and the behaviour presets
// use (throttleInput .. nosInput, steeringCurve, steeringLimiter,
// steeringLimiterMultiplier, counterSteering, counterSteerFactor,
// applyBrakeOnDisable, applyHandBrakeOnDisable) are fields of its contract.
class VEXA_Input : public VEXA_Component, public detail::InputStageContract {
  PLATFORM_TYPE(VEXA_Input, VEXA_Component, "QuorvaneGames.VEXA_Input", 0)

 public:
  VEXA_Input() = default;
  VEXA_Input(const VEXA_Input&) = default;

  // Puts the processed inputs back to rest (on enable and disable).
  void ResetInputs() override;

 protected:
  void ReloadOnEnableDisable() override { ResetInputs(); }
};

}  // namespace QuorvaneGames
