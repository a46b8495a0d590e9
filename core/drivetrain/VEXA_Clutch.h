#pragma once
// VEXA_Clutch: the second stage of the torque chain. Once per physics step it
// decides how far the clutch is pressed, from the driver's clutch input or,
// with the automatic clutch, from throttle, road speed and the engine speed the
// wheels impose, and hands the engine torque it received in the same step on
// to the gearbox, reduced by the clutch input.

#include "vexa/core/drivetrain/VEXA_Event_Output.h"
#include "vexa/core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Clutch : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Clutch, VEXA_Component, "QuorvaneGames.VEXA_Clutch", -6)

 public:
  // Its physics step reads and writes only its own vehicle: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Clutch> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_Clutch() = default;
  VEXA_Clutch(const VEXA_Clutch&) = default;

  bool overrideClutch = false;               // another part sets the clutch; the clutch logic is skipped
  float clutchInput = 1.0f;                  // 0..1, how far the clutch is pressed (1: no torque passes)
  float clutchInputRaw = 1.0f;               // 0..1, the automatic clutch's slewed value before snapping
  float clutchInertia = 0.35f;               // 0..1, softness of the automatic clutch (higher is slower)
  bool automaticClutch = true;               // the clutch is operated automatically
  bool forceToPressClutch = false;           // keep the clutch fully pressed
  bool pressClutchWhileShiftingGears = true; // press the clutch while the gearbox shifts
  bool pressClutchWhileHandbraking = true;   // press the clutch while the handbrake is at 0.75 or more
  float engageRPM = 1200.0f;                 // RPM >= 0, engine speed below which the automatic clutch slips
  float receivedTorqueAsNM = 0.0f;           // N·m received from the engine this step
  float producedTorqueAsNM = 0.0f;           // N·m handed to the gearbox

  VEXA_Event_Output outputEvent;  // authored listener: the gearbox's ReceiveOutput
  VEXA_Output output;             // the record handed on, reused for every hand-on

  // Listener of the engine's output event: stores the torque received.
  void ReceiveOutput(const VEXA_Output& received) { receivedTorqueAsNM = received.NM; }
  // Pins the clutch at the value; the clutch logic pauses.
  void OverrideInput(float targetInput);
  void DisableOverride() { overrideClutch = false; }
  // Reloads the runtime state (on enable and disable): fully pressed, no torque.
  void Reload();

 protected:
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  void Input();
  void Output();
};

}  // namespace QuorvaneGames
