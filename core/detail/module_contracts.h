#pragma once
// What core calls on the module types that live in the folders above it
// (wheels, drivers, damage, effects). Core cannot include those folders, so
// each such type also derives from its contract here: core finds the module
// by type name, casts it to the contract and calls through it. Fields core
// reads or writes sit in the contract, so they stay public fields of the
// module type (`input.applyBrakeOnDisable`).
//
//   class VEXA_Input : public VEXA_Component, public detail::InputStageContract { ... };

#include "core/VEXA_Settings.h"
#include "platform/math/animation_curve.h"
#include "platform/math/vector3.h"
#include "platform/physics/wheel_collider.h"
#include "platform/scene/ref.h"
#include "platform/scene/component.h"

namespace platform {
class AudioMixerGroup;
class Collision;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Axle;
class VEXA_CarController;

namespace detail {

// The vehicle's input stage (drivers): its processed inputs, the settings the
// root and the behaviour presets write, and its reset.
class InputStageContract {
 public:
  InputStageContract() = default;
  InputStageContract(const InputStageContract&) = default;
  InputStageContract& operator=(const InputStageContract&) = default;
  virtual ~InputStageContract() = default;

  // Processed inputs, handed to the root each physics step.
  float throttleInput = 0.0f;   // 0..1
  float steerInput = 0.0f;      // -1..1
  float brakeInput = 0.0f;      // 0..1
  float handbrakeInput = 0.0f;  // 0..1
  float clutchInput = 0.0f;     // 0..1, 1 = pedal fully pressed
  float nosInput = 0.0f;        // 0..1

  // Share of the full steer angle (0..1) by speed (km/h).
  platform::AnimationCurve steeringCurve{{0.0f, 1.0f, 0.0f, 0.0f},
                                         {100.0f, 0.2f, 0.0f, 0.0f},
                                         {200.0f, 0.15f, 0.0f, 0.0f}};
  bool steeringLimiter = true;             // wheel-level limit while steered wheels slide
  float steeringLimiterMultiplier = 1.0f;  // strength of that limit, 0..1
  bool counterSteering = true;             // steer into a slide automatically
  float counterSteerFactor = 0.5f;         // share of the slide correction made for the driver, 0..1
  bool applyBrakeOnDisable = false;        // full brake while the root's canControl is off
  bool applyHandBrakeOnDisable = true;     // full handbrake while the root's canControl is off

  // New all-zero raw record and all processed values 0.
  virtual void ResetInputs() = 0;
};

// The damage module (damage).
class DamageContract {
 public:
  DamageContract() = default;
  DamageContract(const DamageContract&) = default;
  DamageContract& operator=(const DamageContract&) = default;
  virtual ~DamageContract() = default;

  float spawnTime = 0.0f;  // s of scaled game time; set by the vehicle root each time the vehicle is enabled

  // Applies an impact for a new live contact at its first contact point.
  virtual void OnCollision(const platform::Collision& collision) = 0;
  // Applies damage for an impact (impulse in N·s).
  virtual void ApplyImpact(platform::Vector3 worldPoint, platform::Vector3 worldNormal, float rawImpulseMagnitude,
                           bool bypassFilter, int otherLayer) = 0;
  // Counts one more damage event and marks the vehicle as not repaired.
  virtual void MarkDamaged() = 0;
};

// The consequences of damage (damage): what decides whether the engine may start.
class DamageMechanicsContract {
 public:
  DamageMechanicsContract() = default;
  DamageMechanicsContract(const DamageMechanicsContract&) = default;
  DamageMechanicsContract& operator=(const DamageMechanicsContract&) = default;
  virtual ~DamageMechanicsContract() = default;

  bool fireDamage = false;  // fire damage is on for this vehicle

  // Burning now.
  virtual bool IsOnFire() const = 0;
  // Strength of the fire, 0..1.
  virtual float FireIntensity01() const = 0;
};

// The vehicle's particle effects (effects).
class ParticlesContract {
 public:
  ParticlesContract() = default;
  ParticlesContract(const ParticlesContract&) = default;
  ParticlesContract& operator=(const ParticlesContract&) = default;
  virtual ~ParticlesContract() = default;

  virtual void OnCollision(const platform::Collision& collision) = 0;
  virtual void OnCollisionRaw(platform::Vector3 worldPoint, float impulseMagnitude, float relativeVelocity,
                              bool passedFilter) = 0;
  virtual void OnCollisionStay(const platform::Collision& collision) = 0;
  virtual void OnCollisionExit(const platform::Collision& collision) = 0;
};

// The vehicle's sound (effects).
class AudioContract {
 public:
  AudioContract() = default;
  AudioContract(const AudioContract&) = default;
  AudioContract& operator=(const AudioContract&) = default;
  virtual ~AudioContract() = default;

  platform::AudioMixerGroup* audioMixer = nullptr;  // the vehicle's own group; none: not routed by the vehicle

  virtual void OnCollision(const platform::Collision& collision) = 0;
  virtual void OnCollisionRaw(platform::Vector3 worldPoint, float impulseMagnitude) = 0;
  virtual void DeflateWheel() = 0;
  virtual void InflateWheel() = 0;
  // basePriority plus the vehicle's priority bias, clamped to 0..256.
  virtual int EffectivePriority(int basePriority) const = 0;
};

// The scene's skid-mark manager (effects).
class SkidmarksContract {
 public:
  SkidmarksContract() = default;
  SkidmarksContract(const SkidmarksContract&) = default;
  SkidmarksContract& operator=(const SkidmarksContract&) = default;
  virtual ~SkidmarksContract() = default;

  // Adds one segment on the skid-mark layer of surface groundIndex, joined to
  // segment lastIndex (-1 starts a strip); the new index, or -1 when the
  // surface has no layer.
  virtual int AddSkidMark(platform::Vector3 position, platform::Vector3 normal, float intensity, float width,
                          int lastIndex, int groundIndex) = 0;
};

// The vehicle's visual tire deformation (effects).
class TireDeformationContract {
 public:
  TireDeformationContract() = default;
  TireDeformationContract(const TireDeformationContract&) = default;
  TireDeformationContract& operator=(const TireDeformationContract&) = default;
  virtual ~TireDeformationContract() = default;

  // Puts the undeformed tire meshes back on a cloned wheel object; nothing for none.
  virtual void PrepareDetachedWheel(platform::GameObject* detachedWheel) = 0;
};

// The vehicle's lamp set (effects): the switches the root mirrors each step.
class LightsContract {
 public:
  LightsContract() = default;
  LightsContract(const LightsContract&) = default;
  LightsContract& operator=(const LightsContract&) = default;
  virtual ~LightsContract() = default;

  bool lowBeamHeadlights = false;   // low beams and tail lights on
  bool highBeamHeadlights = false;  // high beams on
  bool indicatorsLeft = false;      // left indicators blink
  bool indicatorsRight = false;     // right indicators blink
  bool indicatorsAll = false;       // hazard lights
};

// The AI driver add-on (drivers).
class AIContract {
 public:
  AIContract() = default;
  AIContract(const AIContract&) = default;
  AIContract& operator=(const AIContract&) = default;
  virtual ~AIContract() = default;

  // Takes a behaviour preset into the settings it restores when disabled.
  virtual void ApplyBehaviorToSavedDefaults(const VEXA_Settings::BehaviorType& behavior) = 0;
};

// One wheel (wheels): what the root averages, what presets and transport
// write, the requests of the drivetrain and the assists and the readouts they use.
class WheelContract {
 public:
  WheelContract() = default;
  WheelContract(const WheelContract&) = default;
  WheelContract& operator=(const WheelContract&) = default;
  virtual ~WheelContract() = default;

  platform::Ref<VEXA_Axle> connectedAxle;     // the axle owning the wheel; each axle sets it for its two wheels
  bool driftMode = false;                     // the stability component's drift system scales this wheel's grip
  float driftForwardStiffnessMultiplier = 1.0f;   // drift grip factor, longitudinal, > 0
  float driftSidewaysStiffnessMultiplier = 1.0f;  // drift grip factor, lateral, > 0
  float solverDrive = 0.0f;           // N·m of drive torque for the next solver step
  float BaseSuspensionSpring = 0.0f;  // N/m, the spring rate captured when the wheel wakes
  float BaseSuspensionDamper = 0.0f;  // N·s/m, the damper rate captured when the wheel wakes
  float absBrakeFraction = 1.0f;      // ABS state kept for the assists, 0..1
  float tcsDriveFraction = 1.0f;      // TCS state kept for the assists, 0..1
  bool isGrounded = false;            // grounded as of this step's surface pass
  float motorTorque = 0.0f;           // N·m of drive requested this step, signed

  // Takes part in the solver.
  virtual bool IsLive() const = 0;
  // Signed wheel speed, RPM, of the last solver step.
  virtual float Rpm() const = 0;
  // m, local.
  virtual float Radius() const = 0;
  // Filtered signed forward slip (advances once per frame).
  virtual float ForwardSlip() const = 0;
  // Filtered signed sideways slip (advances once per frame).
  virtual float SidewaysSlip() const = 0;
  // |ForwardSlip| + |SidewaysSlip|.
  virtual float TotalSlip() const = 0;
  // Filtered wheel RPM; every read advances the filter.
  virtual float WheelRPM() = 0;
  // The last step had ground contact.
  virtual bool IsGrounded() const = 0;
  // N, axial suspension force of the last step.
  virtual float SuspensionForceN() const = 0;
  // Fills the ground hit of the last step; returns whether it was grounded.
  virtual bool GetGroundHit(platform::WheelHit& hit) const = 0;
  // Slip signals of the assists, in peak units.
  virtual float AbsSlipSignal(bool yawControlBrake) const = 0;
  virtual float TcsSlipSignal(bool drivingSlip) const = 0;

  // Requests for this physics step (ignored while not live).
  virtual void AddMotorTorque(float torque) = 0;       // N·m, signed
  virtual void AddBrakeTorque(float torque) = 0;       // N·m
  virtual void AddHandbrakeTorque(float torque) = 0;   // N·m
  virtual void AddEngineBrakeTorque(float nmAtWheel) = 0;  // N·m at the wheel, > 0
  virtual void ApplySteering(float steeringAngle) = 0;     // degrees, the axle's angle
  virtual void CutTractionESP(float cut) = 0;  // 0..1
  virtual void CutTractionTCS(float cut) = 0;  // 0..1
  virtual void CutBrakeABS(float cut) = 0;     // 0..1
  // The solver zeroes the wheel's state in its next step; assist states back to 1.
  virtual void ResetWheelState() = 0;

  virtual void SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                        float asymptoteValue) = 0;
  virtual void SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                         float asymptoteValue) = 0;
  // Spring N/m and damper N·s/m in one step.
  virtual void SetSuspensionForces(float spring, float damper) = 0;
};

// The vehicle's binding to the shared wheel solver (wheels).
class WheelSolverContract {
 public:
  WheelSolverContract() = default;
  WheelSolverContract(const WheelSolverContract&) = default;
  WheelSolverContract& operator=(const WheelSolverContract&) = default;
  virtual ~WheelSolverContract() = default;

  // Puts every bound wheel's solver state back to rest.
  virtual void ResetAllWheels() = 0;
};

// The player camera (drivers).
class PlayerCameraContract {
 public:
  PlayerCameraContract() = default;
  PlayerCameraContract(const PlayerCameraContract&) = default;
  PlayerCameraContract& operator=(const PlayerCameraContract&) = default;
  virtual ~PlayerCameraContract() = default;

  virtual void SetTarget(VEXA_CarController* player) = 0;
  virtual void RemoveTarget() = 0;
  virtual void ResetHoodMotion() = 0;
  // Next view of the cycle.
  virtual void ChangeCamera() = 0;
  // A shake from outside, intensity 0..1.
  virtual void TriggerCollisionShake(float intensity) = 0;
  // The followed vehicle, or nullptr.
  virtual VEXA_CarController* TargetVehicle() const = 0;
};

// The component as its contract, or nullptr (also for nullptr).
template <class Contract>
Contract* As(platform::Component* component) {
  return dynamic_cast<Contract*>(component);
}

}  // namespace detail
}  // namespace QuorvaneGames
