#pragma once
// VEXA_Settings: the project-wide settings asset, loaded once by the name
// "VEXA_Settings" from the resources and cached. Run-time code reads most
// values through the runtime copy (VEXA_RuntimeSettings); a few consumers read
// the stored asset directly so that run-time changes never reach them.
// The in-code defaults are those of a new asset.

#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_LightSetupData.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/vehicle/VEXA_WheelSubstepProfile.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/reflection_probe.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/layer_mask_json.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

enum class VEXA_AudioCategory;

class VEXA_Settings : public platform::Asset {
  PLATFORM_TYPE(VEXA_Settings, platform::Asset, "QuorvaneGames.VEXA_Settings", 0)

 public:
  VEXA_Settings() = default;
  VEXA_Settings(const VEXA_Settings&) = default;

  // One named behaviour preset: the body, stability and tire settings a
  // vehicle takes while the preset is in force.
  struct BehaviorType {
    std::string behaviorName = "New Behavior";  // found by name ignoring case

    bool ABS = true;                // anti-lock braking
    bool ESP = true;                // stability control
    bool TCS = true;                // traction control
    bool steeringHelper = true;
    bool tractionHelper = true;
    bool angularDragHelper = false; // angular drag rising with speed

    bool driftMode = false;                      // the wheels run in drift mode
    bool driftAngleLimiter = false;              // slows rotation beyond driftAngleLimit
    float driftAngleLimit = 30.0f;               // degrees, 0..90
    float driftAngleCorrectionFactor = 3.0f;     // limiter strength, 0..10
    float driftYawTorqueMultiplier = 0.7f;       // 0..3
    float driftForwardForceMultiplier = 2000.0f; // forward push while the rear slides, 0..5000
    float driftSidewaysForceMultiplier = 1500.0f;// sideways push while sliding, 0..4000
    float driftMinSpeed = 20.0f;                 // km/h, no drift forces below, 0..60
    float driftFullForceSpeed = 80.0f;           // km/h, full drift forces from, 20..150
    float driftThrottleYawFactor = 0.3f;         // yaw from throttle alone, 0..1
    float driftRearSidewaysStiffnessMin = 0.45f; // rear sideways grip kept at full slide, 0.1..1
    float driftRearForwardStiffnessMin = 0.8f;   // rear forward grip kept at full slide, 0.5..1
    float driftFrontSidewaysStiffnessMin = 0.9f; // front sideways grip in a drift, 0.5..1.2
    float driftFrictionResponseSpeed = 8.0f;     // grip loss rate when a slide starts, 1..20
    float driftFrictionRecoverySpeed = 4.0f;     // grip return rate when a slide ends, 1..20
    float driftMaxAngularVelocity = 120.0f;      // degrees/s yaw-rate cap in a drift, 0 = none, 0..360
    float driftCounterSteerRecoveryBoost = 2.0f; // counter-steer yaw torque multiplier, 1..5
    float driftMomentumMaintenanceForce = 800.0f;// forward push under throttle in a slide, 0..3000
    float driftForceSmoothing = 8.0f;            // rate of change of drift forces, 1..20

    // x: km/h, y: share of the full steer angle available.
    platform::AnimationCurve steeringCurve = DefaultSteeringCurve();
    float steeringSensitivity = 1.0f;        // stored only
    bool counterSteering = true;
    bool limitSteering = true;               // steering limited while steered wheels slide
    float steeringLimiterMultiplier = 1.0f;  // 0..1
    VEXA_Differential::DifferentialType differentialType = VEXA_Differential::DifferentialType::Open;

    float counterSteeringMinimum = 0.5f;         // counter-steer factor range
    float counterSteeringMaximum = 1.0f;
    float steeringSpeedMinimum = 0.5f;           // each axle's steering speed range
    float steeringSpeedMaximum = 1.0f;
    float steeringHelperStrengthMinimum = 0.1f;
    float steeringHelperStrengthMaximum = 1.0f;
    float tractionHelperStrengthMinimum = 0.1f;
    float tractionHelperStrengthMaximum = 1.0f;
    float angularDrag = 0.1f;                    // rigid-body angular damping, 0..10
    float angularDragHelperMinimum = 0.1f;
    float angularDragHelperMaximum = 1.0f;
    bool applyInertiaScale = false;              // write inertiaScale into the aerodynamics override
    platform::Vector3 inertiaScale{1.0f, 1.0f, 1.0f};  // per-axis inertia multiplier (x pitch, y yaw, z roll)
    float suspensionSpringMultiplier = 1.0f;
    float suspensionDamperMultiplier = 1.0f;
    float antiRollMinimum = 500.0f;              // lower bound of each axle's anti-roll force
    float gearShiftingThreshold = 0.8f;          // shift-up point, share of the RPM range
    float gearShiftingDelayMinimum = 0.15f;      // s, gearbox shift time range
    float gearShiftingDelayMaximum = 0.5f;

    float forwardExtremumSlip_F = 0.4f;  // forward friction curve, front wheels
    float forwardExtremumValue_F = 1.0f;
    float forwardAsymptoteSlip_F = 0.8f;
    float forwardAsymptoteValue_F = 0.5f;
    float forwardExtremumSlip_R = 0.4f;  // forward friction curve, rear wheels
    float forwardExtremumValue_R = 0.95f;
    float forwardAsymptoteSlip_R = 0.75f;
    float forwardAsymptoteValue_R = 0.5f;
    float sidewaysExtremumSlip_F = 0.4f; // sideways friction curve, front wheels
    float sidewaysExtremumValue_F = 1.0f;
    float sidewaysAsymptoteSlip_F = 0.5f;
    float sidewaysAsymptoteValue_F = 0.75f;
    float sidewaysExtremumSlip_R = 0.4f; // sideways friction curve, rear wheels
    float sidewaysExtremumValue_R = 1.05f;
    float sidewaysAsymptoteSlip_R = 0.5f;
    float sidewaysAsymptoteValue_R = 0.8f;

    VEXA_WheelSubstepProfile wheelSubstepProfile = VEXA_WheelSubstepProfile::Realistic;  // carried by older data

    // Keys (0, 1), (50, 0.5), (100, 0.275), (150, 0.15), (200, 0.125), flat tangents.
    static platform::AnimationCurve DefaultSteeringCurve();
  };

  enum class MobileController { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

  // Threading and realtime reflections.
  bool multithreading = true;          // skid-mark meshes may be prepared on worker threads
  bool realtimeReflections = false;    // one realtime probe follows the player vehicle
  int reflectionResolution = 128;      // px per face, 64..512 (closest power of two is used)
  float reflectionUpdateInterval = 0.2f;  // s between captures (below 0.05 used as 0.05)
  platform::ReflectionProbeTimeSlicingMode reflectionTimeSlicing =
      platform::ReflectionProbeTimeSlicingMode::IndividualFaces;
  platform::LayerMask reflectionCullingMask = platform::LayerMask::Everything();
  float reflectionRenderDistance = 80.0f;  // m far clip (below 10 used as 10)

  // Deformation budget (always read from the stored asset).
  bool deformationBudgetEnabled = true;
  float deformationBudgetMs = 10.0f;      // ms of CPU per physics step for all soft bodies, >= 0.1
  int deformationBuildBudget = 4;         // panels prepared per step scene-wide, 0 = no limit
  float deformationMemoryCapMB = 96.0f;   // MB for all soft bodies, 0 = no limit

  // Behaviour presets, time and frame rate.
  int behaviorSelectedIndex = 0;          // index into behaviorTypes
  bool overrideBehavior = true;           // apply the selected preset to every vehicle
  std::vector<BehaviorType> behaviorTypes;
  bool overrideFPS = false;               // the scene manager sets the target frame rate to maxFPS
  bool overrideFixedTimeStep = true;      // the scene manager sets the physics step to fixedTimeStep
  float fixedTimeStep = 0.02f;            // s, 0.005..0.06
  float maxAngularVelocity = 6.0f;        // rad/s rotation cap of vehicle bodies, 0.5..20
  bool applyMaxAngularVelocity = false;
  int maxFPS = 120;                       // frames/s, >= 1

  // Controls, interface and logging.
  platform::AnimationCurve defaultSteeringCurve;  // x: km/h, y: share of full steer; < 3 keys: built-in curve
  bool verboseLog = true;                 // information messages for routine actions
  bool useFixedWheelColliders = true;     // wheel mass = vehicle mass / 25
  bool useTelemetry = false;              // telemetry overlay at scene start
  bool useInputDebugger = false;          // a short message per button action
  bool useMPH = false;                    // speeds shown in mph
  bool autoSaveLoadInputRebind = true;    // rebindings loaded at scene start, saved on disable
  MobileController mobileController = MobileController::TouchScreen;
  bool mobileControllerEnabled = false;   // on-screen controls shown and driving
  float gyroSensitivity = 2.5f;           // tilt-to-steer gain, >= 0

  // Layers the system assigns (the layers must exist in the project).
  bool setLayers = true;
  std::string VEXALayer = "VEXA_Vehicle";
  std::string VEXAWheelColliderLayer = "VEXA_WheelCollider";
  std::string VEXADetachablePartLayer = "VEXA_DetachablePart";
  std::string VEXAPropLayer = "VEXA_Prop";
  std::string VEXAObstacleLayer = "VEXA_Obstacle";

  // Lights.
  bool useHeadLightsAsVertexLights = false;
  bool useBrakeLightsAsVertexLights = true;
  bool useReverseLightsAsVertexLights = true;
  bool useIndicatorLightsAsVertexLights = true;
  bool useOtherLightsAsVertexLights = true;   // no reader
  VEXA_LightSetupData lightsSetupData;

  // Audio (mixer groups always read from the stored asset).
  platform::AudioMixerGroup* audioMixer = nullptr;         // main group; the category groups are its children
  platform::AudioMixerGroup* engineAudioGroup = nullptr;   // category Engine
  platform::AudioMixerGroup* tiresAudioGroup = nullptr;    // category Tires
  platform::AudioMixerGroup* impactsAudioGroup = nullptr;  // category Impacts
  platform::AudioMixerGroup* otherAudioGroup = nullptr;    // category Other
  bool audioFollowsTimeScale = true;     // pitch and volume follow the time scale; paused at 0
  float timeScalePitchMin = 0.5f;        // lowest pitch in slow motion, 0.25..1
  float timeScalePitchMax = 1.5f;        // highest pitch above time scale 1, 1..2
  float slowMotionVolumeDb = -6.0f;      // dB at the slowest time scale, -24..0
  bool muteWhileRewinding = true;

  // Camera and canvas templates.
  platform::TemplateRef VEXAMainCamera;  // carries a VEXA_Camera
  platform::TemplateRef VEXAHoodCamera;
  platform::TemplateRef VEXAWheelCamera;
  platform::TemplateRef VEXACinematicCamera;
  platform::TemplateRef VEXAFixedCamera;
  platform::TemplateRef VEXACanvas;      // editor tools only
  platform::TemplateRef VEXATelemetry;
  platform::TemplateRef lightBox;        // glow mesh placed in front of a lamp

  // Default clips for new vehicles.
  platform::AudioClip* engineLowClipOn = nullptr;
  platform::AudioClip* engineLowClipOff = nullptr;
  platform::AudioClip* engineMedClipOn = nullptr;
  platform::AudioClip* engineMedClipOff = nullptr;
  platform::AudioClip* engineHighClipOn = nullptr;
  platform::AudioClip* engineHighClipOff = nullptr;
  platform::AudioClip* engineIdleClipOn = nullptr;
  platform::AudioClip* engineIdleClipOff = nullptr;
  platform::AudioClip* engineStartClip = nullptr;
  platform::AudioClip* reversingClip = nullptr;
  platform::AudioClip* windClip = nullptr;
  platform::AudioClip* brakeClip = nullptr;
  platform::AudioClip* wheelDeflateClip = nullptr;
  platform::AudioClip* wheelInflateClip = nullptr;
  platform::AudioClip* wheelFlatClip = nullptr;
  platform::AudioClip* NOSClip = nullptr;
  platform::AudioClip* turboClip = nullptr;
  std::vector<platform::AudioClip*> gearClips;          // one picked at random per use
  std::vector<platform::AudioClip*> crashClips;
  std::vector<platform::AudioClip*> blowoutClip;
  std::vector<platform::AudioClip*> exhaustFlameClips;
  platform::AudioClip* indicatorClip = nullptr;  // no reader
  platform::AudioClip* bumpClip = nullptr;       // no reader

  // Particle templates.
  platform::TemplateRef contactParticles;
  platform::TemplateRef scratchParticles;
  platform::TemplateRef wheelSparkleParticles;
  platform::TemplateRef damageSmokeParticles;
  platform::TemplateRef damageFireParticles;
  platform::TemplateRef blowoutParticles;
  platform::TemplateRef detachDebrisParticles;
  platform::TemplateRef glassShardParticles;

  // Materials.
  platform::Material* lightConeMaterial = nullptr;
  platform::Material* lightPoolMaterial = nullptr;
  platform::Material* lightPoolDecalMaterial = nullptr;
  platform::Material* fakeShadowMaterial = nullptr;
  platform::Material* defaultDecalMaterial = nullptr;
  platform::Material* defaultNeonMaterial = nullptr;

  // Other templates.
  platform::TemplateRef exhaustGas;
  platform::TemplateRef wheelBlur;
  platform::TemplateRef skidmarksManager;  // no reader
  bool autoReset = false;                  // no reader

  // The stored asset (loaded on first use and whenever the cache reads
  // absent); nullptr when the resources hold none of this type.
  static VEXA_Settings* Instance();

  // The preset at behaviorSelectedIndex while overrideBehavior is on and the
  // index lies inside behaviorTypes; nullptr otherwise.
  const BehaviorType* SelectedBehaviorType() const;
  BehaviorType* SelectedBehaviorType();

  // The stored group of a category (possibly none); none for a value that is
  // no category.
  platform::AudioMixerGroup* GetAudioGroup(VEXA_AudioCategory category) const;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_Settings::BehaviorType, behaviorName, ABS, ESP, TCS, steeringHelper,
                tractionHelper, angularDragHelper, driftMode, driftAngleLimiter, driftAngleLimit,
                driftAngleCorrectionFactor, driftYawTorqueMultiplier, driftForwardForceMultiplier,
                driftSidewaysForceMultiplier, driftMinSpeed, driftFullForceSpeed, driftThrottleYawFactor,
                driftRearSidewaysStiffnessMin, driftRearForwardStiffnessMin, driftFrontSidewaysStiffnessMin,
                driftFrictionResponseSpeed, driftFrictionRecoverySpeed, driftMaxAngularVelocity,
                driftCounterSteerRecoveryBoost, driftMomentumMaintenanceForce, driftForceSmoothing, steeringCurve,
                steeringSensitivity, counterSteering, limitSteering, steeringLimiterMultiplier, differentialType,
                counterSteeringMinimum, counterSteeringMaximum, steeringSpeedMinimum, steeringSpeedMaximum,
                steeringHelperStrengthMinimum, steeringHelperStrengthMaximum, tractionHelperStrengthMinimum,
                tractionHelperStrengthMaximum, angularDrag, angularDragHelperMinimum, angularDragHelperMaximum,
                applyInertiaScale, inertiaScale, suspensionSpringMultiplier, suspensionDamperMultiplier,
                antiRollMinimum, gearShiftingThreshold, gearShiftingDelayMinimum, gearShiftingDelayMaximum,
                forwardExtremumSlip_F, forwardExtremumValue_F, forwardAsymptoteSlip_F, forwardAsymptoteValue_F,
                forwardExtremumSlip_R, forwardExtremumValue_R, forwardAsymptoteSlip_R, forwardAsymptoteValue_R,
                sidewaysExtremumSlip_F, sidewaysExtremumValue_F, sidewaysAsymptoteSlip_F, sidewaysAsymptoteValue_F,
                sidewaysExtremumSlip_R, sidewaysExtremumValue_R, sidewaysAsymptoteSlip_R, sidewaysAsymptoteValue_R,
                wheelSubstepProfile)

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_Settings, platform::Asset, multithreading, realtimeReflections,
                        reflectionResolution, reflectionUpdateInterval, reflectionTimeSlicing, reflectionCullingMask,
                        reflectionRenderDistance, deformationBudgetEnabled, deformationBudgetMs,
                        deformationBuildBudget, deformationMemoryCapMB, behaviorSelectedIndex, overrideBehavior,
                        behaviorTypes, overrideFPS, overrideFixedTimeStep, fixedTimeStep, maxAngularVelocity,
                        applyMaxAngularVelocity, maxFPS, defaultSteeringCurve, verboseLog, useFixedWheelColliders,
                        useTelemetry, useInputDebugger, useMPH, autoSaveLoadInputRebind, mobileController,
                        mobileControllerEnabled, gyroSensitivity, setLayers, VEXALayer, VEXAWheelColliderLayer,
                        VEXADetachablePartLayer, VEXAPropLayer, VEXAObstacleLayer, useHeadLightsAsVertexLights,
                        useBrakeLightsAsVertexLights, useReverseLightsAsVertexLights,
                        useIndicatorLightsAsVertexLights, useOtherLightsAsVertexLights, lightsSetupData, audioMixer,
                        engineAudioGroup, tiresAudioGroup, impactsAudioGroup, otherAudioGroup, audioFollowsTimeScale,
                        timeScalePitchMin, timeScalePitchMax, slowMotionVolumeDb, muteWhileRewinding, VEXAMainCamera,
                        VEXAHoodCamera, VEXAWheelCamera, VEXACinematicCamera, VEXAFixedCamera, VEXACanvas,
                        VEXATelemetry, lightBox, engineLowClipOn, engineLowClipOff, engineMedClipOn, engineMedClipOff,
                        engineHighClipOn, engineHighClipOff, engineIdleClipOn, engineIdleClipOff, engineStartClip,
                        reversingClip, windClip, brakeClip, wheelDeflateClip, wheelInflateClip, wheelFlatClip,
                        NOSClip, turboClip, gearClips, crashClips, blowoutClip, exhaustFlameClips, indicatorClip,
                        bumpClip, contactParticles, scratchParticles, wheelSparkleParticles, damageSmokeParticles,
                        damageFireParticles, blowoutParticles, detachDebrisParticles, glassShardParticles,
                        lightConeMaterial, lightPoolMaterial, lightPoolDecalMaterial, fakeShadowMaterial,
                        defaultDecalMaterial, defaultNeonMaterial, exhaustGas, wheelBlur, skidmarksManager, autoReset)
