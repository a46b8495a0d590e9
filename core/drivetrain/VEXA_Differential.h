#pragma once
// VEXA_Differential: the last stage of the torque chain. Each physics step it
// multiplies the gearbox's torque by its final drive, splits it between the
// left and right wheel of its connected axle by the difference of their
// speeds and its type, marks that axle powered and hands it both torques.

#include "vexa/core/drivetrain/VEXA_Output.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_Axle;

class VEXA_Differential : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Differential, VEXA_Component, "QuorvaneGames.VEXA_Differential", -4)

 public:
  // Its physics step reads and writes only its own vehicle: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Differential> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  // Open moves torque toward the slower wheel, Limited moves less of it,
  // FullLocked and Direct split evenly.
  enum class DifferentialType { Open = 0, Limited = 1, FullLocked = 2, Direct = 3 };

  VEXA_Differential() = default;
  VEXA_Differential(const VEXA_Differential&) = default;

  bool overrideDifferential = false;  // another part sets the two wheel torques; the split is skipped
  DifferentialType differentialType = DifferentialType::Limited;  // split behaviour
  float limitedSlipRatio = 80.0f;     // percent 0..100, how much Limited reduces Open's torque shift
  float finalDriveRatio = 3.73f;      // >= 0.01, extra ratio applied in every gear
  float receivedTorqueAsNM = 0.0f;    // N·m received from the gearbox this step
  float producedTorqueAsNM = 0.0f;    // N·m, sum of the two wheel torques
  float leftWheelRPM = 0.0f;          // RPM >= 0, unsigned left wheel speed used for the split
  float rightWheelRPM = 0.0f;         // RPM >= 0, unsigned right wheel speed used for the split
  float wheelSlipRatio = 0.0f;        // 0..1, |L - R| / (L + R) of the two wheel speeds
  float leftWheelSlipRatio = 0.0f;    // -0.5..0.5, share of the total shifted away from the left side
  float rightWheelSlipRatio = 0.0f;   // -0.5..0.5, share of the total shifted away from the right side
  float outputLeft = 0.0f;            // N·m handed to the left wheel
  float outputRight = 0.0f;           // N·m handed to the right wheel
  platform::Ref<VEXA_Axle> connectedAxle;  // the axle this differential drives (authored)
  platform::Ref<VEXA_Axle> drivenAxle;     // the axle it currently marks as powered

  // Listener of the gearbox's output event: stores the torque received.
  void ReceiveOutput(const VEXA_Output& received) { receivedTorqueAsNM = received.NM; }
  // Pins both wheel torques (replay playback) until DisableOverride; the
  // connected axle is powered and receives them at once.
  void OverrideDifferential(float targetOutputLeft, float targetOutputRight);
  void DisableOverride() { overrideDifferential = false; }

  // Torques, wheel speeds, slip ratios and outputs back to 0 (on enable and disable).
  void Reload();

 protected:
  void OnDisable() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // Makes the connected axle the driven one, releasing the previous one.
  void UpdateDrivenAxle();
  // Clears drivenAxle; un-powers it unless another running differential of
  // the vehicle is connected to it.
  void ReleaseDrivenAxle();
  // Marks the connected axle powered and hands it both outputs.
  void HandOutputs(VEXA_Axle& axle);
  // Wheel speeds, slip ratios and the split of the received torque.
  void Split();
};

}  // namespace QuorvaneGames
