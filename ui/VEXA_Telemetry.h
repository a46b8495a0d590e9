#pragma once
// VEXA_Telemetry: the tuning overlay. Every frame it writes the live state
// of the player vehicle into plain text labels: assist states, speeds, RPM,
// gear, final torque, whether the player controls it, the inputs the driver
// asks for and those the vehicle applies, and for the first four wheels
// their RPM, torques, bump force, steering angle, slips and the ground under
// them. Numeric labels are written only when their value, prefix or format
// changed or someone else changed their text; wheel and ground names are
// built once per vehicle or ground object. It never writes to the vehicle.

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Collider;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_Telemetry : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Telemetry, VEXA_GenericComponent, "QuorvaneGames.VEXA_Telemetry", 0)

 public:
  using Label = platform::Ref<platform::Text>;

  // One label row per wheel; a missing label is skipped.
  struct WheelInfo {
    Label wheelName, RPM_Wheel, Torque_Wheel, Brake_Wheel, Force_Wheel, Angle_Wheel, Sideways_Wheel, Forward_Wheel,
        GroundHit_Wheel;
  };
  // What a numeric label shows now.
  struct DisplayedNumber {
    float value = 0.0f;
    std::string prefix;
    std::string format;
    std::string text;
  };
  static constexpr int kWheelRows = 4;

  VEXA_Telemetry() = default;
  VEXA_Telemetry(const VEXA_Telemetry&) = default;

  platform::Ref<VEXA_CarController> carController;  // the player vehicle, read every frame
  std::vector<WheelInfo> wheelInfos;                // rows 0..3 are filled
  Label ABS, ESP, TCS;
  Label wheelSpeed, physicalSpeed, engineRPM, gear, finalTorque, controllable;
  Label throttle_P, steer_P, brake_P, handbrake_P, clutch_P;
  Label throttle_V, steer_V, brake_V, handbrake_V, clutch_V;

  // Writes prefix + value in the invariant culture's standard `format`
  // ("F0", "F2", "F" for two decimals) unless the label already shows that
  // (not-a-number equals itself). A missing label is skipped.
  void SetNumber(platform::Text* target, std::string_view prefix, float value, std::string_view format);

  // Every frame: the labels from the player vehicle.
  void Update() override;

 private:
  void UpdateWheelRows(VEXA_CarController& vehicle);

  platform::Transient<platform::Ref<VEXA_CarController>> cachedTelemetryController;
  platform::Transient<std::array<std::string, kWheelRows>> cachedWheelNameText;
  platform::Transient<std::array<platform::Ref<platform::Collider>, kWheelRows>> cachedHitColliders;
  platform::Transient<std::array<std::string, kWheelRows>> cachedHitText;
  platform::Transient<std::unordered_map<const platform::Text*, DisplayedNumber>> displayedNumbers;
};

}  // namespace QuorvaneGames
