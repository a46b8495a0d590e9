#pragma once
// VEXA_CarController: the vehicle root, the one object every part addresses
// when it means the vehicle as a whole. It derives from VEXA_MainComponent,
// which resolves and caches every module below it.

#include "core/VEXA_MainComponent.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_WheelSolver;

class VEXA_CarController : public VEXA_MainComponent {
  PLATFORM_TYPE(VEXA_CarController, VEXA_MainComponent, "QuorvaneGames.VEXA_CarController", -10)

 public:
  VEXA_CarController() = default;
  VEXA_CarController(const VEXA_CarController&) = default;

  // Telemetry.
  float engineRPM = 0.0f;                        // RPM
  int currentGear = 0;                           // engaged forward gear index (0 = first)
  float currentGearRatio = 1.0f;                 // negative in reverse
  float lastGearRatio = 1.0f;                    // ratio of the highest forward gear
  float differentialRatio = 1.0f;                // mean final drive of the active differentials
  float speed = 0.0f;                            // km/h along the vehicle's forward axis, negative backwards
  float wheelRPM2Speed = 0.0f;                   // km/h road speed of the driven wheels, >= 0
  float maximumSpeed = 0.0f;                     // km/h in the highest gear at the engine's maximum RPM
  float tractionWheelRPM2EngineRPM = 0.0f;       // RPM the driven wheels imply at the engine
  float targetWheelSpeedForCurrentGear = 0.0f;   // km/h the current gear gives at the current RPM
  float producedEngineTorque = 0.0f;             // N·m
  float producedGearboxTorque = 0.0f;            // N·m
  float producedDifferentialTorque = 0.0f;       // N·m, mean of the active differentials
  int direction = 1;                             // -1 while a reverse gear is engaged, else 1
  bool engineStarting = false;
  bool engineRunning = false;
  bool shiftingNow = false;
  bool NGearNow = false;
  bool reversingNow = false;
  float steerAngle = 0.0f;                       // degrees of the front axle, positive to the right

  // Applied inputs, sampled each step from what the stages applied (0..1; steer -1..1).
  float fuelInput_V = 0.0f;
  float throttleInput_V = 0.0f;
  float brakeInput_V = 0.0f;
  float steerInput_V = 0.0f;
  float handbrakeInput_V = 0.0f;
  float clutchInput_V = 0.0f;
  float gearInput_V = 1.0f;
  float nosInput_V = 0.0f;
  // Asked inputs, the driver's processed request (0..1; steer -1..1).
  float throttleInput_P = 0.0f;
  float brakeInput_P = 0.0f;
  float steerInput_P = 0.0f;
  float handbrakeInput_P = 0.0f;
  float clutchInput_P = 0.0f;
  float nosInput_P = 0.0f;

  // Light state mirrors.
  bool lowBeamLights = false;
  bool highBeamLights = false;
  bool indicatorsLeftLights = false;
  bool indicatorsRightLights = false;
  bool indicatorsAllLights = false;

  // The vehicle's wheel solver: the cache, else the one on this object, else
  // one found by module resolution.
  platform::Ref<VEXA_WheelSolver> WheelSolver();
  void SetWheelSolver(platform::Ref<VEXA_WheelSolver> value);
};

}  // namespace QuorvaneGames
