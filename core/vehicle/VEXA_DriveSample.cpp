#include "core/vehicle/VEXA_DriveSample.h"

#include "core/drivetrain/VEXA_Axle.h"
#include "wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// km/h of road speed per RPM per metre of radius: 2π · 60 / 1000.
constexpr float kRpmRadiusToKmh = 2.0f * 3.14159265358979f * 60.0f / 1000.0f;

}  // namespace

float VEXA_DriveSample::FinalDriveRatio() const {
  VEXA_Mean mean;
  for (const Driven& entry : driven) mean.Add(entry.finalDrive);
  return mean.Get();
}

float VEXA_DriveSample::DrivenWheelRPMSigned() const {
  VEXA_Mean mean;
  for (const Driven& entry : driven)
    for (int i = 0; i < entry.wheels; ++i) mean.Add(entry.rpm[i]);
  return mean.Get();
}

float VEXA_DriveSample::DrivenWheelEngineRPM(float gearRatioMagnitude) const {
  if (gearRatioMagnitude <= 0.0f) return 0.0f;
  VEXA_Mean mean;
  for (const Driven& entry : driven) {
    const float finalDrive = entry.finalDrive;
    if (finalDrive <= 0.0f) continue;
    for (int i = 0; i < entry.wheels; ++i) mean.Add(std::fabs(entry.rpm[i]) * finalDrive * gearRatioMagnitude);
  }
  return mean.Get();
}

float VEXA_DriveSample::DrivenWheelSpeed() const {
  VEXA_Mean mean;
  for (const Driven& entry : driven)
    for (int i = 0; i < entry.wheels; ++i) mean.Add(std::fabs(entry.rpm[i]) * entry.radius[i] * kRpmRadiusToKmh);
  return mean.Get();
}

float VEXA_DriveSample::DrivenWheelTargetSpeed(float targetEngineRPM, float gearRatioMagnitude) const {
  if (targetEngineRPM <= 0.0f || gearRatioMagnitude <= 0.0f) return 0.0f;
  VEXA_Mean mean;
  for (const Driven& entry : driven) {
    const float finalDrive = entry.finalDrive;
    if (finalDrive <= 0.0f) continue;
    for (int i = 0; i < entry.wheels; ++i)
      mean.Add(targetEngineRPM / gearRatioMagnitude / finalDrive * entry.radius[i] * kRpmRadiusToKmh);
  }
  return mean.Get();
}

float VEXA_DriveSample::DifferentialTorque() const {
  VEXA_Mean mean;
  for (const Driven& entry : driven) mean.Add(entry.producedTorque);
  return mean.Get();
}

float VEXA_DriveSample::PoweredWheelSlip() const {
  VEXA_Mean mean;
  for (const VEXA_Axle* axle : poweredAxles)
    for (const auto* side : {&axle->leftWheelCollider, &axle->rightWheelCollider})
      if (const VEXA_WheelCollider* wheel = side->get(); wheel != nullptr && wheel->IsLive()) mean.Add(wheel->ForwardSlip());
  return SlipReading(mean.Get());
}

}  // namespace QuorvaneGames
