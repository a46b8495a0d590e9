#pragma once
// VEXA_DriveSample: one flat read of a vehicle's drivetrain, taken by the
// vehicle root (VEXA_CarController::SampleDrivetrain) when it or the engine
// starts its step. It holds the engine, clutch and gearbox the root resolves,
// the counting differentials in the root's order with their final drive,
// torque and connected axle's counting wheels (speed and radius), and the
// powered axles, so the stage's
// averages are a walk over a few floats instead of a chase through module,
// axle and wheel references on every query. Every average sums in the same
// order and with the same operations as the root's public wheel averages,
// which are computed from a fresh sample, so both give the same bits.
//
// The pointers are valid until something is freed: a stage uses its sample
// within its own step and takes a new one in the next.

#include <cmath>
#include <vector>

namespace QuorvaneGames {

class VEXA_Engine;
class VEXA_Clutch;
class VEXA_Gearbox;
class VEXA_Differential;
class VEXA_Axle;
class VEXA_WheelCollider;

// A running mean.
struct VEXA_Mean {
  float sum = 0.0f;
  int count = 0;
  void Add(float value) {
    sum += value;
    ++count;
  }
  float Get() const { return count > 0 ? sum / static_cast<float>(count) : 0.0f; }
};

// The wheel behind a reference when it exists and takes part in the solver.
const VEXA_WheelCollider* VEXA_LiveWheel(const VEXA_WheelCollider* wheel);
// Adds value(wheel) for each of the axle's live wheels, left then right.
void VEXA_AddLiveWheels(const VEXA_Axle& axle, VEXA_Mean& mean, float (*value)(const VEXA_WheelCollider&));

struct VEXA_DriveSample {
  // A differential that exists, is active and enabled and has a connected
  // axle, with that axle's wheels that exist and are live (at most two).
  struct Driven {
    const VEXA_Differential* differential = nullptr;
    float finalDrive = 0.0f;
    float producedTorque = 0.0f;
    int wheels = 0;
    float rpm[2] = {0.0f, 0.0f};     // signed wheel RPM
    float radius[2] = {0.0f, 0.0f};  // m
  };

  VEXA_Engine* engine = nullptr;
  VEXA_Clutch* clutch = nullptr;
  VEXA_Gearbox* gearbox = nullptr;
  bool anyDifferential = false;           // the root lists a differential, counting or not
  std::vector<Driven> driven;             // the counting differentials, in the root's order
  std::vector<VEXA_Axle*> poweredAxles;   // the axle manager's axles with isPower, in its order

  // Mean final drive of the counting differentials.
  float FinalDriveRatio() const;
  // Mean signed RPM of the driven wheels.
  float DrivenWheelRPMSigned() const;
  // Mean engine RPM the driven wheels imply through the gear ratio's
  // magnitude and each differential's final drive (differentials with a
  // final drive of 0 or less left out); 0 for a ratio of 0 or less.
  float DrivenWheelEngineRPM(float gearRatioMagnitude) const;
  // Mean road speed of the driven wheels, km/h >= 0.
  float DrivenWheelSpeed() const;
  // Mean road speed (km/h) at the engine RPM through the gear ratio.
  float DrivenWheelTargetSpeed(float targetEngineRPM, float gearRatioMagnitude) const;
  // Mean torque of the counting differentials, N·m.
  float DifferentialTorque() const;
  // Mean forward slip of the powered axles' live wheels, 0 when below 0.1 in
  // magnitude. Read from the wheels on each call: a wheel's filtered slip
  // moves on when it is first read in a frame, so it is read when asked.
  float PoweredWheelSlip() const;

  static float SlipReading(float meanSlip) { return std::fabs(meanSlip) < 0.1f ? 0.0f : meanSlip; }
};

}  // namespace QuorvaneGames
