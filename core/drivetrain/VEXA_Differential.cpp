#include "vexa/core/drivetrain/VEXA_Differential.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// RPM difference below which the two wheels count as turning together.
constexpr float kSameSpeedRpm = 1e-6f;
// The largest share of the total one side can give away.
constexpr float kMaxShift = 0.5f;

// |Rpm| of a wheel that exists and is active and enabled, else 0. A speed
// that is not a number counts as 0, so no comparison below ever sees one.
float WheelSpeed(const platform::Ref<VEXA_WheelCollider>& ref) {
  const VEXA_WheelCollider* wheel = ref.get();
  if (wheel == nullptr || !wheel->isActiveAndEnabled()) return 0.0f;
  const float rpm = wheel->Rpm();
  return std::isfinite(rpm) ? std::fabs(rpm) : 0.0f;
}

}  // namespace

void VEXA_Differential::Reload() {
  receivedTorqueAsNM = 0.0f;
  producedTorqueAsNM = 0.0f;
  leftWheelRPM = 0.0f;
  rightWheelRPM = 0.0f;
  wheelSlipRatio = 0.0f;
  leftWheelSlipRatio = 0.0f;
  rightWheelSlipRatio = 0.0f;
  outputLeft = 0.0f;
  outputRight = 0.0f;
}

void VEXA_Differential::OverrideDifferential(float targetOutputLeft, float targetOutputRight) {
  overrideDifferential = true;
  outputLeft = targetOutputLeft;
  outputRight = targetOutputRight;
  producedTorqueAsNM = outputLeft + outputRight;
  UpdateDrivenAxle();
  if (VEXA_Axle* axle = connectedAxle.get()) HandOutputs(*axle);
}

void VEXA_Differential::OnDisable() {
  VEXA_Component::OnDisable();
  ReleaseDrivenAxle();
}

void VEXA_Differential::FixedUpdate() {
  UpdateDrivenAxle();
  VEXA_Axle* axle = connectedAxle.get();
  if (axle == nullptr) return;
  if (overrideDifferential) {
    producedTorqueAsNM = outputLeft + outputRight;
  } else {
    Split();
  }
  HandOutputs(*axle);
}

void VEXA_Differential::UpdateDrivenAxle() {
  if (drivenAxle == connectedAxle) return;
  ReleaseDrivenAxle();
  drivenAxle = connectedAxle;
}

void VEXA_Differential::ReleaseDrivenAxle() {
  VEXA_Axle* axle = drivenAxle.get();
  drivenAxle.Reset();
  if (axle == nullptr) return;
  if (VEXA_CarController* vehicle = CarController()) {
    for (const platform::Ref<VEXA_Differential>& ref : vehicle->Differentials()) {
      const VEXA_Differential* other = ref.get();
      if (other != nullptr && other != this && other->isActiveAndEnabled() && other->connectedAxle.get() == axle)
        return;
    }
  }
  axle->isPower = false;
  axle->ReceiveOutput(0.0f, 0.0f);
}

void VEXA_Differential::HandOutputs(VEXA_Axle& axle) {
  axle.isPower = true;
  axle.ReceiveOutput(outputLeft, outputRight);
}

void VEXA_Differential::Split() {
  const VEXA_Axle& axle = *connectedAxle;
  leftWheelRPM = WheelSpeed(axle.leftWheelCollider);
  rightWheelRPM = WheelSpeed(axle.rightWheelCollider);
  const float sum = leftWheelRPM + rightWheelRPM;
  const float delta = leftWheelRPM - rightWheelRPM;
  wheelSlipRatio = sum > 0.0f ? platform::Mathf::Clamp01(std::fabs(delta) / sum) : 0.0f;

  // The faster side gives torque away, the slower side takes it; the two
  // shifts always sum to zero, so the axle gets exactly the total.
  float shift = 0.0f;
  switch (differentialType) {
    case DifferentialType::Open:
      shift = wheelSlipRatio;
      break;
    case DifferentialType::Limited:
      shift = wheelSlipRatio * (1.0f - std::clamp(limitedSlipRatio, 0.0f, 100.0f) / 100.0f);
      break;
    case DifferentialType::FullLocked:
    case DifferentialType::Direct:
      break;
  }
  // At most the whole torque moves: past a shift of one half the faster
  // wheel would be driven backwards and the slower one beyond the total.
  shift = std::min(shift, kMaxShift);
  if (std::fabs(delta) < kSameSpeedRpm) shift = 0.0f;
  leftWheelSlipRatio = delta > 0.0f ? shift : -shift;
  rightWheelSlipRatio = -leftWheelSlipRatio;

  const float total = receivedTorqueAsNM * finalDriveRatio;
  const float sign = total < 0.0f ? -1.0f : 1.0f;
  const float magnitude = std::fabs(total);
  outputLeft = sign * (0.5f * magnitude - leftWheelSlipRatio * magnitude);
  outputRight = sign * (0.5f * magnitude - rightWheelSlipRatio * magnitude);
  producedTorqueAsNM = outputLeft + outputRight;
}

}  // namespace QuorvaneGames
