#pragma once
// VEXA_Gearbox: the gearbox stage: gears, automatic and semi-automatic shifting
// and the current ratio.

#include <vector>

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

  struct CurrentGearState {
    enum class GearState { Park = 0, InReverseGear = 1, Neutral = 2, InForwardGear = 3 };
    GearState gearState = GearState::InForwardGear;
  };

  std::vector<float> gearRatios{4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f};  // ratio of each forward gear, >= 0.1
  bool useDedicatedReverseRatio = false;  // reverse uses reverseGearRatio
  float reverseGearRatio = 0.0f;          // >= 0, used only when the flag is on and the value > 0
  int currentGear = 0;                    // >= 0, engaged forward gear index (0 = first); 0 in reverse
  float gearInput = 0.0f;                 // 1 while the gearbox drives, 0 in neutral or park and while shifting
  CurrentGearState currentGearState;
  float shiftingTime = 0.2f;              // s >= 0, duration of a shift
  bool shiftingNow = false;               // a shift is in progress
  TransmissionType transmissionType = TransmissionType::Automatic;
  SemiAutomaticDNRPGear automaticGearSelector = SemiAutomaticDNRPGear::D;
  float shiftThreshold = 0.8f;            // 0.1..0.9, upshift point as a share of the gear's target speed
  float receivedTorqueAsNM = 0.0f;        // N·m received from the clutch this step
  float producedTorqueAsNM = 0.0f;        // N·m after the ratio, before division among differentials

  // 0 without ratios; minus ReverseGearRatio in reverse; else the ratio at
  // currentGear clamped to the table.
  float CurrentGearRatio() const;
  // reverseGearRatio when dedicated and > 0, else the first ratio (0 without ratios).
  float ReverseGearRatio() const;
  // The last ratio of the table, 0 when empty.
  float LastForwardGearRatio() const;
  bool IsInReverseGear() const { return currentGearState.gearState == CurrentGearState::GearState::InReverseGear; }

  // Listener of the clutch's output event: stores the torque received.
  void ReceiveOutput(const VEXA_Output& received) { receivedTorqueAsNM = received.NM; }
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
