#pragma once
// VEXA_Differential: the differential stage: multiplies the gearbox's torque by
// its final drive and splits it left and right for its connected axle.

#include "core/VEXA_Component.h"
#include "core/VEXA_Output.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Axle;

class VEXA_Differential : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Differential, VEXA_Component, "QuorvaneGames.VEXA_Differential", -4)

 public:
  enum class DifferentialType { Open = 0, Limited = 1, FullLocked = 2, Direct = 3 };

  VEXA_Differential() = default;
  VEXA_Differential(const VEXA_Differential&) = default;

  platform::Ref<VEXA_Axle> connectedAxle;  // the axle this differential drives (authored)
  DifferentialType differentialType = DifferentialType::Limited;  // split behaviour
  float finalDriveRatio = 3.73f;     // >= 0.01, extra ratio applied in every gear
  float receivedTorqueAsNM = 0.0f;   // N·m received from the gearbox this step
  float producedTorqueAsNM = 0.0f;   // N·m, sum of the two wheel torques

  // Listener of the gearbox's output event: stores the torque received.
  void ReceiveOutput(const VEXA_Output& received) { receivedTorqueAsNM = received.NM; }

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
