#pragma once
// VEXA_CarController: the vehicle root, the one object every part addresses
// when it means the vehicle as a whole. It derives from VEXA_MainComponent,
// which resolves and caches every module below it. Once per physics step it
// copies the driver's processed inputs (the _P fields), samples what the
// stages applied in the previous step (the _V fields) and computes the
// telemetry; it is the one receiver of its body's collisions and dispatches
// them to the event bus, damage, particles and audio; it announces itself on
// the bus, applies the behaviour preset in force one physics step after it is
// enabled and after every preset change, and offers the control switches and
// engine start and stop. It needs a rigid body on the same object.

#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_DriveSample.h"
#include "vexa/core/vehicle/VEXA_MainComponent.h"
#include "vexa/core/vehicle/VEXA_VehicleView.h"
#include "vexa/core/vehicle/VEXA_WheelSubstepProfile.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collision;
}

namespace QuorvaneGames {

class VEXA_WheelSolver;
class VEXA_TrailerController;
class VEXA_Event_Output;

class VEXA_CarController : public VEXA_MainComponent {
  PLATFORM_TYPE(VEXA_CarController, VEXA_MainComponent, "QuorvaneGames.VEXA_CarController", -10)

 public:
  // Its object roots the vehicle's unit: the modules below it whose types
  // declare unit hooks step as one piece of work, beside other vehicles.
  static constexpr bool kUnitRoot = true;
  // Its physics step reads and writes only its own vehicle.
  static constexpr platform::UnitHooks<VEXA_CarController> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_CarController() = default;
  VEXA_CarController(const VEXA_CarController&) = default;

  // Control and registration.
  bool canControl = true;                    // the vehicle accepts driver inputs
  bool externalControl = false;              // an AI driver, a script or a replay drives; player controls do not reach it
  bool neverAutoRegister = false;            // the scene manager never makes this the player vehicle on its own
  inline static bool pendingNeverAutoRegister = false;  // the spawn latch, taken by the next vehicle enabled
  bool replaySuppressLiveContacts = false;   // set by replay playback: live contacts are only counted
  int replaySuppressedContacts = 0;          // contacts ignored while suppressed

  // Impact reporting.
  float impactMinImpulse = 1.0f;             // N·s, minimum collision impulse that raises OnVEXAImpact
  float impactCooldown = 0.5f;               // s of scaled game time between two impact events
  float _lastImpactTime = -999.0f;           // s, scaled game time of the last impact event

  // Behaviour presets.
  bool ineffectiveBehavior = false;          // no preset is ever applied to this vehicle
  bool useCustomBehavior = false;            // use the preset at customBehaviorIndex instead of the global selection
  int customBehaviorIndex = -1;              // index into the settings' preset list, -1..20
  bool overrideWheelSubstepProfile = false;  // carried by older data; nothing reads it
  VEXA_WheelSubstepProfile wheelSubstepProfile = VEXA_WheelSubstepProfile::Realistic;  // likewise

  // Telemetry.
  float engineRPM = 0.0f;                        // RPM
  float minEngineRPM = 800.0f;                   // RPM, the engine's idle speed
  float maxEngineRPM = 8000.0f;                  // RPM, the engine's maximum speed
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

  // The spawn latch: set by the facade just before it copies a vehicle that
  // is not to become the player vehicle; cleared before any scene loads.
  static void SetPendingNeverAutoRegister(bool value);
  static void ResetPendingNeverAutoRegister();

  float physicalSpeed() const { return speed; }
  float absoluteSpeed() const { return speed < 0.0f ? -speed : speed; }
  // Any axle of the axle manager reports isGrounded.
  bool IsGrounded();
  // The trailer hitched through the add-on container's trailer attacher, when attached.
  VEXA_TrailerController* ConnectedTrailer();

  void SetCanControl(bool state) { canControl = state; }
  // Marks the engine running at once when it reports that it can start.
  void StartEngine();
  void KillEngine();
  using VEXA_MainComponent::SetEngine;
  void SetEngine(bool state);

  // False when canControl is off or externalControl on; true outside play;
  // otherwise true unless the scene manager's player vehicle is another one.
  bool IsControllableByPlayer();

  // The preset in force: the custom one when chosen and valid, else the
  // settings' selection (none unless the global override is on).
  const VEXA_Settings::BehaviorType* GetVehicleBehaviorType();
  // Applies the preset in force one physics step later, unless presets are
  // ineffective for this vehicle or none is in force. Every call starts a new
  // delayed application.
  void CheckBehavior();

  // Replays a recorded impact: damage (bit 0 of filterFlags), particles (bit 1
  // is the filter result), sound, and a camera shake for strong impacts on the
  // vehicle the player camera follows. Impulse N·s, relative velocity m/s.
  void ApplyRecordedImpact(platform::Vector3 worldPoint, platform::Vector3 worldNormal, platform::Vector3 worldImpulse,
                           float relativeVelocity, int filterFlags);

  // Called by the wheels: the deflate and inflate sounds.
  void OnWheelDeflated();
  void OnWheelInflated();

  // The output event has an entry that targets expectedReceiver, names
  // "ReceiveOutput" and is not off; false when either is missing.
  static bool HasTorqueReceiver(const VEXA_Event_Output* output, const VEXA_Component* expectedReceiver);

  // Wheel averages. A wheel counts when it exists and is live; a differential
  // when it exists, is active and enabled and has a connected axle.
  float GetFinalDriveRatio();
  float GetFinalDriveRatio(const VEXA_Axle* axle);
  float GetAverageDrivenWheelRPMSigned();
  float GetAverageDrivenWheelEngineRPM(float gearRatioMagnitude);
  float GetAverageDrivenWheelSpeed();
  float GetAverageDrivenWheelTargetSpeed(float targetEngineRPM, float gearRatioMagnitude);
  float GetAverageWheelRadius(const std::vector<platform::Ref<VEXA_Axle>>& axles);
  float GetAverageWheelRadius(const VEXA_Axle* axle);
  float GetAverageWheelRPM(const std::vector<platform::Ref<VEXA_Axle>>& axles);
  // Mean signed forward slip, read as 0 when its magnitude is below 0.1.
  float GetAverageWheelSlip(const std::vector<platform::Ref<VEXA_Axle>>& axles);

  // Reads the drivetrain's modules, counting differentials, driven and
  // powered wheels once into the root's drive record and returns it; the
  // drivetrain stages take it at the start of their step and answer their
  // wheel averages from it. Refilled on every call; allocates only while the
  // record grows past what it held before.
  const VEXA_DriveSample& SampleDrivetrain();

  // Whether a camera draws the vehicle this frame, for its picture-only work
  // (see VEXA_VehicleView).
  VEXA_VehicleView& View() { return *view_; }

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void OnCollisionEnter(const platform::Collision& collision) override;
  void OnCollisionStay(const platform::Collision& collision) override;
  void OnCollisionExit(const platform::Collision& collision) override;

 private:
  void CheckTorqueLinks();
  void PlayerInputs();
  void VehicleInputs(const VEXA_DriveSample& drive);
  void DrivetrainTelemetry(const VEXA_DriveSample& drive);
  platform::Coroutine ApplyBehaviorAfterStep();
  void ApplyBehavior(const VEXA_Settings::BehaviorType& preset);
  // Fills `sample` from the modules as they are now: the counting
  // differentials always; the engine, clutch, gearbox and powered axles only
  // for the stages' record.
  void FillDriveSample(VEXA_DriveSample& sample, bool forStages);
  // A fresh sample of the counting differentials in the record the public
  // averages read, kept apart from the stages' record so a query made from
  // inside a stage's step leaves the stage's sample alone.
  const VEXA_DriveSample& QuerySample();

  platform::Transient<VEXA_DriveSample> driveSample_;
  platform::Transient<VEXA_DriveSample> querySample_;
  platform::Transient<VEXA_VehicleView> view_;
};

}  // namespace QuorvaneGames
