#pragma once
// VEXA_WheelCollider: the per-wheel vehicle module. It owns the wheel's
// authored settings and data in a versioned form (older wheels keep their
// values in the host's own wheel collider until the first write), takes the
// per-step drive, brake and steering requests of the drivetrain and the
// assists and turns them into the inputs of the next solver step, and shows
// the solver's published result through its readouts, its effects (skid
// marks, tire temperature, skid sound) and the wheel model's pose. The wheel
// does no physics itself: the shared wheel solver steps it and writes
// `published`.

#include <functional>
#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/wheels/VEXA_WheelPublished.h"
#include "vexa/wheels/models/VEXA_WheelAlignment.h"
#include "vexa/wheels/models/VEXA_WheelConversion.h"
#include "vexa/wheels/models/VEXA_WheelRecords.h"

namespace platform {
class AudioClip;
class AudioSource;
class GameObject;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Axle;
class VEXA_GroundMaterials;
class VEXA_SkidmarksManager;

class VEXA_WheelCollider : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelCollider, VEXA_Component, "QuorvaneGames.VEXA_WheelCollider", 0)

 public:
  // Its physics step turns its own vehicle's requests into solver inputs and
  // hands its skid mark and its skid sound's start and stop to the main
  // thread; its frame step places its own model (a skipped placement's
  // catch-up reaches the main thread through the vehicle's view): both run
  // in the vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_WheelCollider> kUnitHooks{platform::TypeInfo::kFixedUpdateHook |
                                                                      platform::TypeInfo::kUpdateHook};
  // The optional friction hook of game code: sees the wheel and the two curves
  // about to be handed to the solver and may edit them.
  using FrictionModifier = std::function<void(VEXA_WheelCollider&, VEXA_WheelFriction&, VEXA_WheelFriction&)>;

  static constexpr float WHEEL_TEMPERATURE_INCREASE_RATE = 25.0f;  // °C per s per unit of slip
  static constexpr float WHEEL_TEMPERATURE_DECREASE_RATE = 4.0f;   // °C per s
  static constexpr float MIN_WHEEL_TEMPERATURE = 20.0f;            // °C
  static constexpr float MAX_WHEEL_TEMPERATURE = 125.0f;           // °C
  static constexpr float WHEEL_MASS_DIVIDER = 25.0f;               // body mass ÷ this = wheel mass
  static constexpr float WHEEL_FORCE_APP_POINT_DISTANCE = 0.1f;    // m
  static constexpr float WHEEL_SUSPENSION_DISTANCE = 0.2f;         // m
  static constexpr float WHEEL_SPRING_VALUE = 50000.0f;            // N/m
  static constexpr float WHEEL_DAMPER_VALUE = 3500.0f;             // N·s/m
  static constexpr float FORWARD_FRICTION_EXTREMUM_SLIP = 0.4f;
  static constexpr float SIDEWAYS_FRICTION_EXTREMUM_SLIP = 0.35f;
  static constexpr float MIN_TORQUE_THRESHOLD = 5.0f;              // N·m, smaller brake torques are dropped
  static constexpr float SPEED_THRESHOLD_CHECK = 0.01f;            // RPM below which the road speed reads 0
  static constexpr float CIRCUMFERENCE_MULTIPLIER = 0.06f;         // rpm × circumference (m) × this = km/h
  static constexpr float RPM_TO_DEGREES_MULTIPLIER = 6.0f;         // rpm × this = degrees per second
  static constexpr float FRICTION_COMPARISON_EPSILON = 0.0001f;
  static constexpr float GEAR_SPEED_TOLERANCE = 1.02f;
  static constexpr float AUDIO_SOURCE_CREATION_DELAY = 0.02f;      // s
  static constexpr float SKID_VOLUME_THRESHOLD = 0.02f;
  static constexpr float MIN_AUDIO_VOLUME_TO_STOP = 0.05f;
  static constexpr float SKID_VOLUME_SLIP_RANGE_FALLBACK = 0.4f;
  static constexpr float SKID_PITCH_MIN = 0.7f;
  static constexpr float SKID_AUDIO_MIN_DISTANCE = 8.0f;           // m
  static constexpr float SKID_AUDIO_MAX_DISTANCE = 50.0f;          // m
  static constexpr float LegacyFeedbackTorqueNm = 500.0f;          // N·m per unit of feedback intensity
  static constexpr int CurrentWheelDataVersion = 1;

  VEXA_WheelCollider();
  VEXA_WheelCollider(const VEXA_WheelCollider&) = default;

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
  VEXA_WheelSettings wheelSettings = VEXA_WheelSettings::Default();  // own settings (used at version 1)
  int wheelSettingsVersion = 0;       // 0 host collider holds them, 1 own copy
  platform::WheelHit wheelHit;        // the last step's contact as read by GetGroundHit
  bool alignWheels = true;            // the model follows the wheel every frame
  VEXA_WheelData wheelData;           // authored data (used at version 1)
  int wheelDataVersion = 0;           // ≤ 0 derived from the curves, 1 authored
  bool solverDriven = false;          // a solver has bound this wheel
  bool storageInitialized = false;    // the live flag was captured from the older storage
  bool solverLive = true;             // the wheel takes part in the simulation
  float solverBrake = 0.0f;           // N·m for the next solver step, ≥ 0
  float solverSteerDeg = 0.0f;        // degrees for the next solver step
  float solverMuLongitudinal = 1.0f;  // longitudinal friction factor, ≥ 0
  float solverMuLateral = 1.0f;       // lateral friction factor, ≥ 0
  bool solverResetRequested = false;  // the solver zeroes this wheel's state next step
  int settingsRevision = 0;           // raised on every write of settings or data
  VEXA_WheelPublished published;      // result of the last solver step
  float publishedPeakGripLongitudinal = 0.0f;  // baked peak × longitudinal factor
  float publishedPeakGripLateral = 0.0f;       // baked peak × lateral factor
  float publishedPeakSlipLateral = 0.0f;       // baked lateral peak slip, a tangent
  bool isSkidding = false;            // total slip at or above the surface's slip limit
  int groundIndex = 0;                // ground-materials entry under the wheel, ≥ 0
  float brakeTorque = 0.0f;           // N·m requested this step
  float steerInput = 0.0f;            // unused, stays 0
  float handbrakeInput = 0.0f;        // 0..1 this step
  float engineBrakeTorqueNm = 0.0f;   // N·m of engine braking at the wheel this step, ≥ 0
  platform::Ref<platform::Transform> wheelModel;  // the visible wheel; the pivot after start
  float wheelRPM2Speed = 0.0f;        // km/h, rolling speed, signed
  float _filteredRpm = 0.0f;          // state of WheelRPM
  float width = 0.25f;                // m, skid-mark and bounds width, ≥ 0.1
  float wheelRotation = 0.0f;         // degrees of visual spin, -360..360
  float camber = 0.0f;                // degrees, -10..10
  float caster = 0.0f;                // degrees, -10..10
  bool physicalAlignment = true;      // camber, caster, toe and camber gain act in the solver
  float toe = 0.0f;                   // degrees, -10..10, positive toe-in
  float camberGain = 50.0f;           // degrees per m of compression from rest, -100..100
  float camberStiffness = 1.5f;       // camber thrust per unit load and radian, 0..5
  float offset = 0.0f;                // m, sideways model offset, positive inward
  float grip = 1.0f;                  // surface grip multiplier, 0..2
  float totalWheelTemp = 20.0f;       // °C, 20..125
  mutable float _filteredForwardSlip = 0.0f;   // state of ForwardSlip
  mutable int _forwardSlipLastFrame = -1;      // frame of its last advance
  mutable float _filteredSidewaysSlip = 0.0f;  // state of SidewaysSlip
  mutable int _sidewaysSlipLastFrame = -1;     // frame of its last advance
  bool replaySlipOverride = false;    // the replay feeds recorded slips
  float replayForwardSlip = 0.0f;     // recorded slips used while the is on
  float replaySidewaysSlip = 0.0f;
  std::vector<platform::Ref<platform::GameObject>> detachedDebris;  // free wheel copies made by detaching
  float bumpForce = 0.0f;             // N, change of the contact force since the previous step
  float oldForce = 0.0f;              // N, the previous step's contact force
  bool drawSkid = true;               // the wheel leaves skid marks
  int lastSkidmark = -1;              // last skid-mark segment, -1 none
  int lastSkidmarkGroundIndex = -1;   // surface of that segment
  float cutTractionESP = 0.0f;        // 0..1 this step
  float cutTractionTCS = 0.0f;        // 0..1 this step
  float cutBrakeABS = 0.0f;           // 0..1 this step
  platform::Ref<platform::AudioSource> skidAudioSource;  // the skid sound
  platform::AudioClip* skidClip = nullptr;               // clip of the current surface (shared asset)
  int skidPitchSurfaceIndex = -1;     // surface the pitch filter is primed for
  float filteredSkidPitchSlip = 0.0f; // pitch filter state
  float skidVolume = 0.0f;            // current surface's skid volume, 0..1
  bool deflated = false;              // the tire is flat
  float deflatedRadiusMultiplier = 0.8f;     // flat radius share, 0..1
  float deflatedStiffnessMultiplier = 0.25f; // grip share left when flat, 0..1
  float damageSteerBias = 0.0f;       // degrees of steering misalignment from damage
  float deflationT = 0.0f;            // 0 inflated .. 1 flat
  float deflationWobble = 0.0f;       // degrees of wobble of a flat wheel's model
  float damageWobble = 0.0f;          // degrees of wobble of a damaged wheel's model
  platform::Vector3 visualDamageOffset;  // m, model offset in the wheel's parent's space
  platform::Quaternion visualDamageRotation = platform::Quaternion::identity();  // in the parent's frame
  float defRadius = -1.0f;            // m, radius before deflation, -1 none
  float wheelbase = 2.55f;            // m, ≥ 0.01, for Ackermann steering
  float trackWidth = 1.5f;            // m, ≥ 0.01, for Ackermann steering
  platform::Ref<VEXA_GroundMaterials> cachedGroundMaterials;    // the stored surface table
  platform::Ref<VEXA_SkidmarksManager> cachedSkidmarksManager;  // the scene's skid-mark manager
  bool toeErrorApplied = false;       // a damage steer bias acts on a non-steering wheel
  int groundIndexOverride = -1;       // forced surface entry, -1 off
  platform::Transient<FrictionModifier> frictionModifier;  // game code's hook, none by default
  VEXA_WheelFriction baseForwardFriction;   // the last curves handed to the solver
  VEXA_WheelFriction baseSidewaysFriction;
  bool baseFrictionCaptured = false;  // the two curves above are valid

  // ---- Settings storage ----
  // The effective settings: the own copy, or the host collider's at version 0.
  VEXA_WheelSettings WheelSettings() const;
  void SetWheelSettings(const VEXA_WheelSettings& settings);
  void PrepareSettingsForWrite();
  int WheelSettingsVersion() const { return wheelSettingsVersion; }
  void BumpSettingsRevision() { ++settingsRevision; }
  void RefreshWheelSettings() { ++settingsRevision; }

  virtual float Radius() const;
  void SetRadius(float value);
  float WheelMass() const;
  void SetWheelMass(float value);
  platform::Vector3 Center() const;
  void SetCenter(platform::Vector3 value);
  platform::Vector3 EngineCenter() const { return Center(); }
  float WheelDampingRate() const;
  void SetWheelDampingRate(float value);
  float SuspensionSpring() const;
  void SetSuspensionSpring(float value);
  float SuspensionDamper() const;
  void SetSuspensionDamper(float value);
  float SuspensionTargetPosition() const;
  void SetSuspensionTargetPosition(float value);
  float SuspensionDistance() const;
  void SetSuspensionDistance(float value);
  float ForceAppPointDistance() const;
  void SetForceAppPointDistance(float value);
  VEXA_WheelFriction ForwardFriction() const;
  void SetForwardFriction(const VEXA_WheelFriction& curve);
  VEXA_WheelFriction SidewaysFriction() const;
  void SetSidewaysFriction(const VEXA_WheelFriction& curve);
  VEXA_WheelFriction EngineForwardFriction() const { return ForwardFriction(); }
  VEXA_WheelFriction EngineSidewaysFriction() const { return SidewaysFriction(); }
  void SetEngineForwardFriction(const VEXA_WheelFriction& curve) { SetForwardFriction(curve); }
  void SetEngineSidewaysFriction(const VEXA_WheelFriction& curve) { SetSidewaysFriction(curve); }
  void SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                float asymptoteValue);
  void SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                 float asymptoteValue);
  void SetSuspension(float spring, float damper, float distance);
  void SetSuspensionForces(float spring, float damper);
  // The radius the tire is fitted with: the remembered one while deflated.
  float FittedRadius() const;
  void SetFittedRadius(float value);
  virtual bool IsLive() const;
  void SetIsLive(bool value);
  [[deprecated("The wheel solver selects substeps automatically. V4.1 removes it.")]]
  void ConfigureSubsteps(float speedThreshold, int stepsBelowThreshold, int stepsAboveThreshold);

  // ---- Wheel data storage ----
  const VEXA_WheelData& WheelData() const { return wheelData; }
  int WheelDataVersion() const { return wheelDataVersion; }
  VEXA_WheelData EffectiveWheelData() const;
  void SetWheelData(const VEXA_WheelData& data);
  VEXA_ConversionFlags MigrateWheelData(bool force);
  VEXA_LegacyWheelData ReadLegacyTireData() const;
  VEXA_LegacyWheelData ReadLegacyData() const;
  float LegacyWheelMass() const;

  // ---- Readouts of the last solver step ----
  virtual bool IsGrounded() const { return published.grounded; }
  bool IsWallContact() const { return published.wallContact; }
  bool IsBottomed() const { return published.bottomed; }
  platform::Vector3 HubPosition() const;
  platform::Vector3 ContactPoint() const;
  platform::Vector3 ContactNormal() const { return published.contactNormal; }
  platform::Collider* ContactCollider() const;
  float SuspensionForceN() const { return published.suspensionForce; }
  float SuspensionTravel01() const { return published.compression01; }
  float NormalLoadN() const { return published.normalLoad; }
  float LongitudinalForceN() const { return published.longitudinalForce; }
  float LateralForceN() const { return published.lateralForce; }
  float NormalizedSlip() const { return published.normalizedSlip; }
  float SlipRatio() const { return published.slipRatio; }
  float SlipAngleDeg() const { return published.slipAngleDeg; }
  virtual float Rpm() const;
  float AppliedMotorTorque() const { return published.appliedDrive; }
  void SetAppliedMotorTorque(float value) { solverDrive = value; }
  float AppliedBrakeTorque() const { return published.appliedBrake; }
  void SetAppliedBrakeTorque(float value) { solverBrake = value; }
  float PeakGripLongitudinal() const { return publishedPeakGripLongitudinal; }
  float PeakGripLateral() const { return publishedPeakGripLateral; }
  float SteerAngleDeg() const { return solverSteerDeg; }
  float AbsCut() const { return cutBrakeABS; }
  void ResetWheelState();

  // ---- Requests (ignored while not live) ----
  virtual void AddMotorTorque(float torque);
  virtual void AddBrakeTorque(float torque);
  virtual void AddHandbrakeTorque(float torque);
  virtual void AddEngineBrakeTorque(float nmAtWheel);
  [[deprecated("Use AddEngineBrakeTorque(float nmAtWheel) instead.")]]
  void AddNegativeFeedback(float intensity);
  float negativeFeedbackIntensity() const;
  void SetNegativeFeedbackIntensity(float value);
  void CutTractionESP(float cut) {
    if (IsLive()) cutTractionESP = cut;
  }
  void CutTractionTCS(float cut) {
    if (IsLive()) cutTractionTCS = cut;
  }
  void CutBrakeABS(float cut) {
    if (IsLive()) cutBrakeABS = cut;
  }
  virtual void ApplySteering(float steeringAngle);

  // Direct solver inputs.
  void ApplyMotorToBackend(float torque) { solverDrive = torque; }
  void ApplyBrakeToBackend(float torque) { solverBrake = torque; }
  void ApplySteerToBackend(float degrees) { solverSteerDeg = degrees; }
  void ApplyFrictionToBackend(const VEXA_WheelFriction& forward, const VEXA_WheelFriction& sideways);

  // ---- Filtered readouts and slip signals ----
  bool GetGroundHit(platform::WheelHit& hit) const;
  float WheelRPM();
  virtual float ForwardSlip() const;
  virtual float SidewaysSlip() const;
  float wheelSlipAmountForward() const { return ForwardSlip(); }
  float wheelSlipAmountSideways() const { return SidewaysSlip(); }
  float TotalSlip() const;
  float totalSlip() const { return TotalSlip(); }
  float LongitudinalPeakUnits() const;
  float LateralPeakUnits() const;
  float AbsSlipSignal(bool yawControlBrake) const;
  float TcsSlipSignal(bool drivingSlip) const;
  VEXA_WheelFriction BaseForwardFriction() const;
  VEXA_WheelFriction BaseSidewaysFriction() const;

  // ---- Effects, damage hooks and visual pose ----
  void SkidMarks();
  void WheelTemp();
  void Audio();
  void CreateAudioSource();
  void Deflate();
  void Deflate(float duration);
  void Inflate();
  // Flat or inflated at once, without the sideways push, the vehicle's
  // notification or a damage mark (quiet re-application of stored damage).
  void SetDeflatedQuietly(bool flat);
  void DetachWheel();
  void OnRepair();
  int PruneDetachedDebris();
  void GetWheelPose(platform::Vector3& position, platform::Quaternion& rotation) const;
  // The hub in world space: GetWheelPose's position alone.
  platform::Vector3 WheelPosition() const;
  platform::Quaternion GetAlignmentRotation() const;
  VEXA_WheelAlignmentInput GetAlignmentInput() const;
  platform::Quaternion ApplyDamageWobble(platform::Quaternion rotation) const;
  platform::Vector3 ClosestPointOnWheelBounds(platform::Vector3 position) const;
  void AlignWheel();
  // The model's per-frame pose only feeds pictures, so a frame in which no
  // camera draws the vehicle skips it (VEXA_VehicleView) unless the model
  // carries a collider; the spin still advances. This places the model now
  // when this frame's placement was skipped and nothing placed it since;
  // whoever reads the model's pose (a detached wheel's start, a rig built on
  // it, a level of detail freezing it) calls it first.
  void EnsureModelPlaced();
  bool modelPlacementSkipped() const { return *modelPlacementSkipped_; }

  // Reloads the runtime state (on enable and disable).
  void Reload();

  // Authoring hooks (the loop never calls them). Reset: a wheel added to an
  // object without a host wheel collider starts from the default settings
  // (mass from the vehicle's body when fixed wheel masses are configured) and
  // migrated data. OnValidate: an edit raises the revision.
  void Reset();
  void OnValidate() { ++settingsRevision; }

  // The host wheel collider on this object that holds a version-0 wheel's
  // settings, or nullptr.
  platform::WheelCollider* HostWheelCollider() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void Update() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // Storage initialisation when the wheel wakes during play.
  void InitializeWheelSettings();
  // Per-step parts of the pass.
  void MotorTorque();
  bool CheckOvertorque() const;
  void GroundMaterial();
  void Frictions();
  void WheelAlign();
  // The model at the wheel's pose: hub, offset, spin, camber, caster, wobble.
  void PlaceModel();
  static void CatchUpModel(platform::Component& owner, int part);
  // The model or one of its children has a collider (looked up again when the model changes).
  bool ModelHasColliders(const platform::Transform& model);
  platform::Coroutine DeflateRoutine(float duration);
  void WriteRadius(float radius);
  bool IsLeftSide() const;
  const VEXA_GroundMaterials* Surfaces() const;
  float AdvanceSlip(float& stored, int& lastFrame, float replay, float hit) const;

  platform::Transient<platform::CoroutineHandle> deflateRoutine_;
  platform::Transient<bool> modelPlacementSkipped_;
  struct ModelColliders {
    platform::Ref<const platform::Transform> model;  // the model last looked at
    bool any = false;
  };
  platform::Transient<ModelColliders> modelColliders_;
  // The section the step's skid mark adds, kept until the main thread hands
  // it to the manager (see SkidMarks).
  struct PendingSkidMark {
    platform::Vector3 position;
    platform::Vector3 normal;
    float intensity = 0.0f;
    float width = 0.0f;
    int groundIndex = 0;
  };
  platform::Transient<PendingSkidMark> pendingSkidMark_;
  void AddPendingSkidMark();
};

}  // namespace QuorvaneGames

// Named access for the test harnesses, which read the skid sound by name.
PLATFORM_REFLECTED_FIELDS(QuorvaneGames::VEXA_WheelCollider, PLATFORM_REFLECT(skidAudioSource))
