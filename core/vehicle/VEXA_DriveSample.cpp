/*
 * Turns one drivetrain sample into the averages a drive step needs: ratio, wheel RPM, speed,
 * torque and slip. The wheel averages share one walk over the sampled differentials, while torque
 * and final drive weigh each differential once. Only the slip reads the wheels afresh. With
 * nothing to average, the result is 0.
 */
#include "vexa/core/vehicle/VEXA_DriveSample.h"

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// km/h of road speed per RPM per metre of radius: 2π · 60 / 1000.
constexpr float kRpmRadiusToKmh = 2.0f * 3.14159265358979f * 60.0f / 1000.0f;

// Mean of value(entry, wheel) over the driven wheels; with `geared` the
// differentials without a positive final drive are left out.
template <class Value>
float MeanOverDrivenWheels(const std::vector<VEXA_DriveSample::Driven>& driven, bool geared, Value value) {
  // Each wheel weighs the same: wheels at 100 and 200 RPM on one differential and 300 on another
  // average 200, not 225.
  VEXA_Mean mean;
  for (const VEXA_DriveSample::Driven& entry : driven) {
    // Keeps DrivenWheelTargetSpeed from dividing by zero.
    if (geared && entry.finalDrive <= 0.0f) continue;
    for (int i = 0; i < entry.wheels; ++i) mean.Add(value(entry, i));
  }
  return mean.Get();
}

}  // namespace

const VEXA_WheelCollider* VEXA_LiveWheel(const VEXA_WheelCollider* wheel) {
  return wheel != nullptr && wheel->IsLive() ? wheel : nullptr;
}

void VEXA_AddLiveWheels(const VEXA_Axle& axle, VEXA_Mean& mean, float (*value)(const VEXA_WheelCollider&)) {
  for (const auto* side : {&axle.leftWheelCollider, &axle.rightWheelCollider})
    if (const VEXA_WheelCollider* wheel = VEXA_LiveWheel(side->get())) mean.Add(value(*wheel));
}

float VEXA_DriveSample::FinalDriveRatio() const {
  VEXA_Mean mean;
  for (const Driven& entry : driven) mean.Add(entry.finalDrive);
  return mean.Get();
}

float VEXA_DriveSample::DrivenWheelRPMSigned() const {
  return MeanOverDrivenWheels(driven, false, [](const Driven& entry, int i) { return entry.rpm[i]; });
}

float VEXA_DriveSample::DrivenWheelEngineRPM(float gearRatioMagnitude) const {
  if (gearRatioMagnitude <= 0.0f) return 0.0f;
  return MeanOverDrivenWheels(driven, true, [gearRatioMagnitude](const Driven& entry, int i) {
    // A wheel at -500 RPM with final drive 4 and gear ratio 2.5 implies 500 * 4 * 2.5 = 5000
    // engine RPM; reverse also reads positive.
    return std::fabs(entry.rpm[i]) * entry.finalDrive * gearRatioMagnitude;
  });
}

float VEXA_DriveSample::DrivenWheelSpeed() const {
  return MeanOverDrivenWheels(driven, false, [](const Driven& entry, int i) {
    return std::fabs(entry.rpm[i]) * entry.radius[i] * kRpmRadiusToKmh;
  });
}

float VEXA_DriveSample::DrivenWheelTargetSpeed(float targetEngineRPM, float gearRatioMagnitude) const {
  if (targetEngineRPM <= 0.0f || gearRatioMagnitude <= 0.0f) return 0.0f;
  return MeanOverDrivenWheels(driven, true, [=](const Driven& entry, int i) {
    // The inverse of DrivenWheelEngineRPM: 5000 / 2.5 / 4 = 500 wheel RPM, and a 0.3 m radius
    // gives about 56.5 km/h.
    return targetEngineRPM / gearRatioMagnitude / entry.finalDrive * entry.radius[i] * kRpmRadiusToKmh;
  });
}

float VEXA_DriveSample::DifferentialTorque() const {
  VEXA_Mean mean;
  for (const Driven& entry : driven) mean.Add(entry.producedTorque);
  return mean.Get();
}

float VEXA_DriveSample::PoweredWheelSlip() const {
  VEXA_Mean mean;
  for (const VEXA_Axle* axle : poweredAxles)
    VEXA_AddLiveWheels(*axle, mean, [](const VEXA_WheelCollider& w) { return w.ForwardSlip(); });
  // The cut-off applies to the mean, so opposite slips cancel: 0.3 and -0.25 average 0.025 and
  // read as 0.
  return SlipReading(mean.Get());
}

}  // namespace QuorvaneGames
