#pragma once
// VEXA_Engine: the first stage of the torque chain. Once per physics step it
// turns the driver's throttle into a fuel input (idle controller, rev limiter,
// launch control, fuel caps), integrates the engine speed against inertia,
// friction, load and the speed the driven wheels impose, produces a torque
// from its curve (turbo, temperature, valve timing, knock, damage and one-step
// multipliers), applies engine braking straight to the powered wheels and
// hands its torque to the clutch through its output event. It also runs the
// delayed engine start, keeps the differentials' final drive consistent with a
// wanted top speed and offers a vibration signal for visual effects.

#include <vector>

#include "vexa/core/drivetrain/VEXA_Event_Output.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_Differential;
class VEXA_Clutch;
class VEXA_Gearbox;
class VEXA_CarController;
struct VEXA_DriveSample;

class VEXA_Engine : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Engine, VEXA_Component, "QuorvaneGames.VEXA_Engine", -7)

 public:
  // Its physics step reads and writes only its own vehicle: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Engine> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_Engine() = default;
  VEXA_Engine(const VEXA_Engine&) = default;

  // Overrides (replay playback, probes).
  bool overrideEngineRPM = false;          // another part sets the RPM; the RPM integration is skipped
  bool replayOverrideKeepsInputs = false;  // while the RPM is forced, still compute fuel and idle inputs
  bool replayCutFuel = false;              // recorded fuel-cut state applied during playback

  // State.
  bool engineRunning = true;     // the engine runs (a new vehicle spawns running)
  bool engineStarting = false;   // true for the 1 s start delay
  float engineRPM = 0.0f;        // RPM >= 0, current engine speed
  float minEngineRPM = 750.0f;   // RPM >= 0, idle speed
  float maxEngineRPM = 7000.0f;  // RPM >= 0, redline
  float damageTorqueMultiplier = 1.0f;  // torque factor written by damage, used clamped to 0..1

  // Speed integration.
  float engineAccelerationRate = 0.75f;      // >= 0, RPM rise per unit fuel (x 1000 RPM/s)
  bool enableDynamicAcceleration = false;    // scale the acceleration rate by load
  float baseEngineAccelerationRate = 0.75f;  // acceleration rate captured at start with dynamic acceleration
  float engineCouplingToWheelsRate = 1.5f;   // >= 0, how hard the wheels pull the RPM in gear (1/s)
  float engineDecelerationRate = 0.35f;      // >= 0, RPM fall from friction (x 1000 RPM/s)
  float wantedEngineRPMRaw = 0.0f;           // RPM 0..maxEngineRPM + 100, target the RPM is smoothed toward
  float engineVelocity = 0.0f;               // RPM/s, velocity state of the RPM smoothing

  // Torque.
  platform::AnimationCurve NMCurve{{800.0f, 0.38f, 0.0f, 0.0f},
                                   {2560.0f, 0.82f, 0.0f, 0.0f},
                                   {4000.0f, 1.0f, 0.0f, 0.0f},
                                   {5800.0f, 0.82f, 0.0f, 0.0f},
                                   {8000.0f, 0.5f, 0.0f, 0.0f}};  // torque fraction 0..1 against RPM
  bool autoCreateNMCurve = true;      // rebuild NMCurve from idle, peak and maximum RPM at start
  float maximumTorqueAsNM = 200.0f;   // N·m >= 0, peak torque
  float peakRPM = 4000.0f;            // RPM >= 0, speed of peak torque

  // Rev limiter.
  bool engineRevLimiter = true;          // cut fuel periodically at the redline
  bool cutFuel = false;                  // fuel cut by the rev limiter or launch control
  float revLimiterCutFrequency = 15.0f;  // cuts/s 5..30, rate of rev-limiter and launch-control cuts
  float revLimiterTimer = 0.0f;          // s, time accumulated at the redline

  // Launch control.
  bool launchControlEnabled = false;      // hold a launch RPM at a standstill
  float launchControlRPM = 4500.0f;       // RPM >= 1000, speed held by launch control
  float launchControlMaxSpeed = 5.0f;     // km/h >= 0, works at or below this speed
  float launchControlMinThrottle = 0.75f; // 0.5..1, driver throttle needed
  bool launchControlActive = false;       // the launch conditions hold
  float launchControlTimer = 0.0f;        // s, time accumulated above the launch RPM

  // Turbo.
  bool turboCharged = false;             // the engine has a turbo
  float turboChargePsi = 0.0f;           // psi >= 0, current boost
  float turboChargePsi_Old = 0.0f;       // psi, cleared on reload
  float maxTurboChargePsi = 12.0f;       // psi >= 0, boost at full throttle and high RPM
  float turboChargerCoEfficient = 1.25f; // 1..2, torque factor at full boost
  bool turboBlowOut = false;             // true for one step when the throttle is lifted with boost

  // One-step factors and caps.
  float multiplier = 1.0f;  // torque multiplier for the coming torque calculation, then back to 1
  float fuelLimit = 1.0f;   // 0..1, fuel cap gathered between engine steps, back to 1 when taken

  // Friction, inertia and load.
  float engineFriction = 0.2f;          // 0..1, base friction
  float engineInertia = 0.2f;           // 0.01..1, base inertia
  float sensitiveEngineInertia = 1.0f;  // inertia after RPM and load scaling (s of smoothing)
  float engineLoad = 0.0f;              // 0..1, current load
  float engineVibrationPhase = 0.0f;    // 0..1, phase of the vibration signal

  // Outputs of the step.
  float producedTorqueAsNM = 0.0f;  // N·m, within ±1.8 x maximumTorqueAsNM
  float fuelInput = 0.0f;           // 0..1, driver plus idle throttle after cuts and caps
  float idleInput = 0.0f;           // 0..1, throttle the idle controller adds

  // Temperature.
  bool simulateEngineTemperature = false;  // warm-up and overheating
  float engineTemperature = 85.0f;         // °C 20..150, current temperature
  float optimalTemperature = 85.0f;        // °C 70..100, temperature of full power
  float ambientTemperature = 20.0f;        // °C -20..50, air temperature

  // Variable valve timing and knock.
  bool enableVVT = false;                         // extra torque inside vvtOptimalRange
  platform::Vector2 vvtOptimalRange{3000.0f, 6000.0f};  // RPM (start, end) of the bonus band
  float vvtTorqueMultiplier = 1.1f;               // 1..1.3, torque factor inside the band
  bool enableKnockDetection = false;              // knock model on
  float knockFactor = 0.0f;                       // 0..1, current knock

  // Engine braking.
  bool engineBraking = true;                    // engine braking on
  float engineBrakingCoefficient = 0.15f;       // 0..0.4, share of peak torque
  float engineBrakingMinRPMFactor = 0.15f;      // 0..1, share of maxEngineRPM where it starts
  float engineBrakingThrottleCutoff = 0.05f;    // 0..0.5, throttle at which it has faded out
  float overRevEngineBrakingMultiplier = 2.5f;  // 1..4, factor at 1.8 x maxEngineRPM of wheel-imposed RPM

  // Top speed and final drive.
  bool autoCalculateDifferentialRatio = true;  // derive the differentials' final drive from maximumSpeed
  float maximumSpeed = 240.0f;                 // km/h >= 0, wanted top speed
  float maximumSpeed_Old = 240.0f;             // km/h, maximumSpeed at the previous check

  VEXA_Event_Output outputEvent;  // authored listener: the clutch's ReceiveOutput
  VEXA_Output output;             // the record handed on, reused for every hand-on

  bool _maxSpeedLoggedOnce = false;  // the final-drive change was logged once
  platform::Transient<platform::CoroutineHandle> startEngineRoutine;  // the running start delay, if any

  float turboBlowOffMinPsi = 5.0f;     // psi, boost needed for a blow-off
  float throttleLiftThreshold = 0.1f;  // fuel input below which a lift counts for the blow-off
  float lastFuelInput = 0.0f;          // 0..1, fuel input of the previous step

  // Starts the 1 s start delay when the engine is neither running nor
  // starting and may start.
  void StartEngine();
  // Cancels the start delay; the engine is neither running nor starting.
  void StopEngine();
  // False only when the vehicle's damage mechanics are active and enabled,
  // fire damage is on, the vehicle burns and the fire has reached full
  // intensity; true without a vehicle.
  bool CanStartEngine();

  // Pins engineRPM and the raw target; the RPM integration pauses.
  void OverrideRPM(float targetRPM);
  void DisableOverride() { overrideEngineRPM = false; }
  // The multiplier for the coming torque calculation.
  void SetTorqueMultiplier(float targetMultiplier) { multiplier = targetMultiplier; }
  void Multiply(float targetMultiplier) { multiplier *= targetMultiplier; }
  // Caps the fuel of the coming step; the lowest cap of a step wins.
  void LimitFuel(float maxFuel);

  // 0..1: the clutch input the engine sees (1 = fully open).
  float GetEffectiveClutchInput();
  // 0..1: how far the drivetrain is open (clutch, neutral or a shift); 1 = no coupling.
  float GetDrivetrainDisengagement();
  // The wheels impose no more than idle and the driver throttles above 0.1.
  bool IsLaunching(float equivalentEngineRPM);
  // RPM the engine may rise to while the car pulls away.
  float GetLaunchRPM();

  // 0 when off or idle; else 0.15..1 by throttle, fuel and load.
  float EngineVibrationIntensity();
  // The intensity times the sine of the vibration phase.
  float EngineVibration();

  // Sets the final drive of every active differential from maximumSpeed.
  void UpdateMaximumSpeed();
  // Sets maximumSpeed (and maximumSpeed_Old) from the current final drives.
  void RetrieveMaximumSpeed();
  // Rebuilds NMCurve from idle, peak and maximum RPM when autoCreateNMCurve.
  void CheckAndCreateNMCurve();
  // Reloads the runtime state (on enable and disable).
  void Reload();
  // The authoring tool's reset: takes the top speed from the final drives.
  void Reset() { RetrieveMaximumSpeed(); }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // What one step reads of its vehicle: the root (none without a vehicle)
  // and the drive record the root sampled when the step began.
  struct StepInputs {
    VEXA_CarController* car;
    const VEXA_DriveSample& drive;
  };

  platform::Coroutine StartEngineDelayed();
  void FuelInputs(float fuelCap, const StepInputs& in);
  void RevLimiter(const StepInputs& in);
  void LaunchControl(const StepInputs& in);
  void EngineRPM(const StepInputs& in);
  void WheelFeedback(const StepInputs& in);
  void Turbo();
  void Temperature();
  void Torque(const StepInputs& in);
  void EngineBrake(const StepInputs& in);
  void Output();
  // The public queries on the modules a step already holds.
  float EffectiveClutchInput(const VEXA_CarController* car, const VEXA_Clutch* clutch) const;
  float DrivetrainDisengagement(const VEXA_CarController* car, const VEXA_Clutch* clutch,
                                const VEXA_Gearbox* gearbox) const;
  float LaunchRPM(const VEXA_CarController* car, const VEXA_Clutch* clutch) const;
  // n(rpm): the RPM's place between idle and redline, 0..1.
  float NormalizedRPM(float rpm) const;
  // Collects the differentials under the vehicle (inactive included) on an
  // active object and with a connected axle, with the mean circumference of
  // their axles' wheels (m); returns the gearbox's top ratio, 0 without
  // vehicle, gearbox, ratios or such a differential.
  float TopGearAndDifferentials(float& meanCircumference);

  platform::Transient<std::vector<VEXA_Differential*>> differentials_;
};

}  // namespace QuorvaneGames
