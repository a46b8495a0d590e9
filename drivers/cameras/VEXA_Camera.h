#pragma once
// VEXA_Camera: the player camera. It follows the player vehicle in one of nine
// modes; the scene manager points it at the player vehicle and clears it.
//
// The component sits on a root object with a child "Pivot" that carries the
// render camera. Mode placements move the root; the collision spring and the
// TOP distance move the pivot; only ResetCamera and suspension move the
// render camera. Every mode change takes effect through ResetCamera in a late
// pass. Per physics step it samples the vehicle's motion (hood sway, dynamic
// chase); per frame it reads the look-around and zoom input and follows the
// target field of view; in the late pass it places the root.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/drivers/cameras/VEXA_HoodMotion.h"
#include "vexa/drivers/cameras/VEXA_HoodMotionSettings.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class AudioLowPassFilter;
class Camera;
class Collision;
class EventSystem;
class GameObject;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_CinematicCamera;
class VEXA_FixedCamera;
class VEXA_HoodCamera;
class VEXA_Inputs;
class VEXA_WheelCamera;

// Faults a camera can be made to show, for tests of code that must catch
// them; all off by default.
struct VEXA_CameraTestFaults {
  bool smoothOnScaledTime = false;  // the smoothing delta is the scaled frame time, also while frozen
};

class VEXA_Camera : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Camera, VEXA_GenericComponent, "QuorvaneGames.VEXA_Camera", 5)

 public:
  // Faults for tests of code that must catch them; shared by every camera.
  static inline VEXA_CameraTestFaults testFaults{};
  enum class CameraMode { TPS = 0, FPS = 1, WHEEL = 2, FIXED = 3, CINEMATIC = 4, TOP = 5, TRUCKTRAILER = 6, CRASH = 7, REPLAY = 8 };
  enum class TPSMode { TPS1 = 0, TPS2 = 1 };
  // The mode's member name ("TPS", "TOP", ...); the number for a value
  // outside the enumeration.
  static std::string ModeName(CameraMode mode);

  // The followed vehicle and its mounted cameras.
  struct CameraTarget {
    platform::Ref<VEXA_CarController> playerVehicle;  // the followed vehicle
    platform::Ref<VEXA_HoodCamera> _hoodCamera;       // cache behind HoodCamera
    platform::Ref<VEXA_WheelCamera> _wheelCamera;     // cache behind WheelCamera

    // None without a vehicle; else the cache, refilled with the first active
    // mount among the vehicle's descendants when empty.
    VEXA_HoodCamera* HoodCamera();
    VEXA_WheelCamera* WheelCamera();
  };

  VEXA_Camera() = default;
  VEXA_Camera(const VEXA_Camera&) = default;

  // Target and rendering.
  CameraTarget cameraTarget;                              // the followed vehicle
  bool isRendering = true;                                // the render camera's object is active
  platform::Ref<platform::Camera> actualCamera;           // the child render camera, found at wake
  platform::Ref<platform::GameObject> pivot;              // the child that carries the render camera
  platform::Transient<std::shared_ptr<VEXA_Inputs>> inputs;  // the input manager's shared record, refreshed per frame
  bool calculateCenterPosition = true;                    // aim at the vehicle's bounds centre, not its origin

  // Modes.
  CameraMode cameraMode = CameraMode::TPS;                // current mode
  CameraMode lastCameraMode = CameraMode::TPS;            // mode at the end of the last late pass
  TPSMode tPSMode = TPSMode::TPS2;                        // chase method
  bool useTopCameraMode = false;                          // TOP is in the cycle
  bool useHoodCameraMode = true;                          // FPS is in the cycle
  bool useWheelCameraMode = true;                         // WHEEL is in the cycle
  bool useFixedCameraMode = true;                         // FIXED is in the cycle
  bool useCinematicCameraMode = true;                     // CINEMATIC is in the cycle
  bool useCrashCameraMode = true;                         // the crash camera may take this camera over
  bool useOrthoForTopCamera = false;                      // TOP draws orthographic
  int cameraSwitchCount = 0;                              // position in the view cycle, 0..6
  bool useAutoChangeCamera = false;                       // change the view by itself
  float autoChangeCameraTimer = 0.0f;                     // s on the current view
  float autoChangeCameraInterval = 10.0f;                 // s per view

  // Interior muffle.
  bool useInteriorAudioMuffle = false;                    // muffle on
  float interiorLowPassCutoff = 2200.0f;                  // Hz, muffled cutoff
  bool muffleInFPSCamera = true;                          // FPS muffles
  bool muffleInWheelCamera = true;                        // WHEEL muffles
  float muffleSmoothness = 8.0f;                          // 1/s, fade rate
  platform::Ref<platform::AudioLowPassFilter> interiorLowPassFilter;  // on the render camera, made on demand

  // Scene cameras.
  platform::Ref<VEXA_FixedCamera> fixedCamera;            // cache behind FixedCamera
  platform::Ref<VEXA_CinematicCamera> cinematicCamera;    // cache behind CinematicCamera

  // Chase view.
  bool TPSLockX = true;                                   // follow the vehicle's pitch
  bool TPSLockY = true;                                   // follow the vehicle's heading
  bool TPSLockZ = false;                                  // follow the vehicle's roll
  bool TPSFreeFall = true;                                // stop following while airborne
  bool TPSDynamic = false;                                // lag under acceleration
  float TPSDistance = 6.5f;                               // m behind
  float TPSHeight = 1.5f;                                 // m above
  float TPSRotationDamping = 0.5f;                        // turn-back rate, 0..1
  float TPSTiltMaximum = 15.0f;                           // degrees of lean in slides
  float TPSTiltMultiplier = 1.0f;                         // lean scale
  float TPSYaw = 0.0f;                                    // degrees of fixed roll added last
  float TPSPitch = 7.5f;                                  // degrees of fixed down-tilt added last
  bool TPSAutoFocus = true;                               // frame the vehicle automatically
  bool TPSAutoReverse = true;                             // look along the travel direction when reversing
  bool TPSShake = true;                                   // speed shake
  platform::Vector3 TPSOffset{0.0f, 0.0f, 0.2f};          // m, in the vehicle's frame
  platform::Vector3 _TPSOffset = platform::Vector3::zero();  // m, smoothed offset (TPS2)
  platform::Vector3 TPSStartRotation = platform::Vector3::zero();  // degrees, opening direction, applied once
  bool TPSStartRotationApplied = false;
  platform::Quaternion TPSLastRotation = platform::Quaternion::identity();  // chase rotation carried between frames
  float TPSTiltAngle = 0.0f;                              // degrees, current lean
  int direction = 1;                                      // -1 while reversing faster than 5 km/h (TPS1)
  float targetFieldOfView = 60.0f;                        // degrees the FOV moves toward (TOP: framing size)
  float TPSMinimumFOV = 40.0f;                            // degrees at 0 km/h
  float TPSMaximumFOV = 60.0f;                            // degrees at 260 km/h
  float hoodCameraFOV = 60.0f;                            // degrees in FPS
  float wheelCameraFOV = 60.0f;                           // degrees in WHEEL
  float xVelocity = 0.0f;                                 // degrees/s, pitch smoothing (TPS1)
  float yVelocity = 0.0f;                                 // degrees/s, yaw smoothing (TPS1)
  float zVelocity = 0.0f;                                 // degrees/s, roll smoothing (TPS1)
  platform::Vector3 accelerationVelocity = platform::Vector3::zero();  // dynamic-chase smoothing velocity
  platform::Vector3 acceleration = platform::Vector3::zero();          // dynamic-chase sample
  platform::Vector3 lastVelocity = platform::Vector3::zero();          // m/s, vehicle-local, last step
  platform::Vector3 acceleration_Smoothed = platform::Vector3::zero(); // dynamic-chase offset

  // Top view.
  platform::Vector3 topCameraAngle{45.0f, 45.0f, 0.0f};   // degrees
  float topCameraDistance = 100.0f;                       // m along the view
  float maximumZDistanceOffset = 10.0f;                   // m of look-ahead at 100 km/h
  float topCameraDistanceOffset = 0.0f;                   // m, current look-ahead
  platform::Vector3 targetPosition = platform::Vector3::zero();  // m, aim point
  float minimumOrtSize = 10.0f;                           // framing at 0 km/h
  float maximumOrtSize = 20.0f;                           // framing at 100 km/h

  // Occlusion.
  bool useOcclusion = true;                               // keep the vehicle in view
  platform::LayerMask occlusionLayerMask = platform::LayerMask::Everything();  // layers that block the view
  std::array<platform::RaycastHit, 16> occlusionHits{};   // query buffer
  int cachedVEXALayer = -1;                               // vehicle layer, resolved on first use
  int cachedVEXAPropLayer = -1;                           // prop layer
  int cachedVEXADetachableLayer = -1;                     // detachable-part layer
  platform::Vector3 occluded = platform::Vector3::zero(); // m, last blocked point (zero: clear)

  // Hood sway.
  VEXA_HoodMotionSettings hoodMotion;                     // scene-wide sway settings
  VEXA_HoodMotion hoodMotionState;                        // sway state
  platform::Ref<VEXA_CarController> hoodMotionVehicle;    // vehicle the state belongs to
  const VEXA_HoodMotionSettings* activeHoodMotionSettings = nullptr;  // identity of the settings in use (never read through)
  platform::Vector3 appliedHoodPosition = platform::Vector3::zero();  // m, local offset applied this frame
  platform::Quaternion appliedHoodRotation = platform::Quaternion::identity();  // local rotation change applied
  platform::Ref<platform::Transform> appliedHoodParent;   // the root's parent when it was applied
  bool hasHoodPose = false;                               // a sway pose is applied

  // Collision spring.
  bool enableCollisionEffects = true;                     // spring and rumble on
  float collisionSpringStiffness = 60.0f;                 // 1/s²
  float collisionSpringDamping = 15.0f;                   // 1/s
  float collisionTranslationMultiplier = 1.0f;
  float collisionRotationMultiplier = 1.0f;
  float collisionRumbleIntensity = 1.0f;
  float collisionFOVKickStrength = 1.0f;
  platform::Vector3 collisionPos = platform::Vector3::zero();          // m, pivot offset
  platform::Quaternion collisionRot = platform::Quaternion::identity(); // pivot twist while effects are off
  platform::Vector3 pivotBaseLocalPosition = platform::Vector3::zero(); // m, the pivot's rest position
  platform::Vector3 collisionPosVelocity = platform::Vector3::zero();  // m/s
  platform::Vector3 collisionRotEuler = platform::Vector3::zero();     // degrees, pivot twist
  platform::Vector3 collisionRotVelocity = platform::Vector3::zero();  // degrees/s
  float collisionRumbleDecay = 0.0f;                      // 0..1
  float collisionFOVKickDecay = 0.0f;                     // 0..1
  float collisionCooldown = 0.0f;                         // s until the next impact counts

  // Look-around and zoom.
  bool useOrbitInTPSCameraMode = true;                    // look-around in the chase views
  bool useOrbitInHoodCameraMode = true;                   // look-around in the hood view
  bool useOrbitOnlyHolding = true;                        // pointer look-around only by dragging
  bool orbitHolding = false;                              // a drag or the hold-orbit input is held
  float zoomScrollMultiplier = 5.0f;                      // zoom per scroll unit
  float zoomScroll = 0.0f;                                // m, current zoom (<= 0: closer)
  float minimumScroll = 0.0f;                             // m closer than TPSDistance, at least
  float maximumScroll = 5.0f;                             // m closer than TPSDistance, at most
  float orbitX = 0.0f;                                    // degrees, look-around yaw
  float orbitY = 0.0f;                                    // degrees, look-around pitch
  float orbitX_Smoothed = 0.0f;                           // degrees
  float orbitY_Smoothed = 0.0f;                           // degrees
  float minOrbitY = -15.0f;                               // degrees
  float maxOrbitY = 70.0f;                                // degrees
  // Reused by the scroll-over-interface test: the pointer record (made again
  // for another event system) and the hit list, reserved once.
  platform::Transient<platform::PointerEventData> zoomPointer;
  platform::Transient<platform::Ref<platform::EventSystem>> zoomEventSystem;
  platform::Transient<std::vector<platform::RaycastResult>> zoomHits;
  float orbitXSpeed = 100.0f;                             // stick and drag rate
  float orbitYSpeed = 100.0f;                             // stick and drag rate
  float orbitSmooth = 25.0f;                              // 1/s, smoothing rate
  bool orbitReset = true;                                 // return behind after 2 s without look-around at 10 km/h or more
  float orbitResetTimer = 0.0f;                           // s, 0..2
  float oldOrbitX = 0.0f;                                 // degrees, seen in the last late pass
  float oldOrbitY = 0.0f;                                 // degrees
  bool lookBackNow = false;                               // look-back input held
  bool previousLookBackNow = false;                       // held in the last late pass

  // Automatic framing in progress.
  platform::Transient<platform::CoroutineHandle> autoFocusRoutine;

  // Suspension.
  bool suspendedEnabled = false;
  bool suspendedAutoFocus = false;
  CameraMode suspendedMode = CameraMode::TPS;
  platform::Vector3 suspendedPosition = platform::Vector3::zero();
  platform::Quaternion suspendedRotation = platform::Quaternion::identity();
  platform::Vector3 suspendedCameraLocalPosition = platform::Vector3::zero();
  platform::Quaternion suspendedCameraLocalRotation = platform::Quaternion::identity();
  float suspendedFieldOfView = 60.0f;                     // degrees
  float suspendedTargetFieldOfView = 60.0f;               // degrees

  // Frozen time.
  bool forceUpdateWhileFrozen = false;                    // place the camera in the next late pass even at time scale 0
  bool forcedFrozenThisFrame = false;                     // that request is served in this late pass

  bool IsSuspended() const { return isSuspended_; }

  // Follows the vehicle from now on.
  void SetTarget(VEXA_CarController* player);
  // Stops following: the hood sway is reset, the camera root leaves its
  // parent and the target is cleared.
  void RemoveTarget();
  // Re-seats the camera for the current mode.
  void ResetCamera();
  // Next view of the cycle.
  void ChangeCamera();
  // Requests a mode; modes that cannot be shown now are refused with a warning.
  void ChangeCamera(CameraMode mode);
  void ToggleCamera(bool state) { isRendering = state; }
  // Hands the camera to someone else (disables it) and takes it back.
  void SuspendControl();
  void ResumeControl(bool restorePose);
  // A drag of the look-around panel (pixels of this frame).
  void OnDrag(platform::Vector2 delta);
  // A shake from outside (exhaust pops, replayed impacts), intensity 0..1.
  virtual void TriggerCollisionShake(float intensity);
  // Puts the hood-view sway back to rest and removes its applied pose.
  virtual void ResetHoodMotion();
  VEXA_CarController* TargetVehicle() const;

  // Zero without a vehicle; its CenterPosition or its position.
  platform::Vector3 GetPlayerPosition() const;
  // Identity without a vehicle.
  platform::Quaternion GetPlayerRotation() const;
  // The active and enabled scene camera of the kind, or none.
  VEXA_FixedCamera* FixedCamera();
  VEXA_CinematicCamera* CinematicCamera();
  // 1 while a frozen-time update is served, else the frame time (s).
  float CameraSmoothDelta() const;

  // Automatic framing of the target vehicle, of one body, or of a vehicle
  // and its trailer; each returns the routine for StartAutoFocus.
  platform::Coroutine AutoFocus(float duration);
  platform::Coroutine AutoFocus(platform::Transform& target, float duration);
  platform::Coroutine AutoFocus(platform::Transform& vehicle, platform::Transform& trailer, float duration);
  // Stops the framing in progress (its values so far stay) and starts this one.
  void StartAutoFocus(platform::Coroutine routine);

  // The collision handler's work for one impact of `vehicle` (impulse N·s,
  // world axes): the spring's kick, rumble and cool-down.
  void ApplyImpact(VEXA_CarController* vehicle, platform::Vector3 impulse);
  // The point where the view of the vehicle is blocked, zero when clear.
  platform::Vector3 OcclusionPoint();
  // Steps the collision spring and places the pivot.
  void ApplyCollisionOffset(float decaySpeed);
  // One semi-implicit step of a damped spring toward zero (per component).
  static void StepCollisionSpring(platform::Vector3& position, platform::Vector3& velocity, float stiffness,
                                  float damping, float dt);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // The render camera exists, its object is active and it is enabled.
  bool CameraActive() const;
  // The target vehicle, when it exists and its object is active.
  VEXA_CarController* ActiveVehicle() const;
  void ReadInput();
  // The mouse is over a scroll view or a scroll bar of the current event system's canvases.
  bool PointerOverScrollingInterface();
  void OnCollision(VEXA_CarController* vehicle, const platform::Collision& collision);
  void OnLookBack(bool state) { lookBackNow = state; }
  void OnHoldOrbit(bool state) { orbitHolding = state; }
  void OnChangeCameraInput() { ChangeCamera(); }
  void MuffleStep();

  // Placements.
  void LookAroundStep();
  void SampleDynamicChase();
  void PlaceTPS1();
  void PlaceTPS2();
  void PlaceTruckTrailer();
  // TPS2 steps 2..7 (rotation and offset smoothing); `blendDrift` adds the
  // drift heading.
  void ChaseRotation(bool blendDrift);
  // TPS2 steps 8..11 from a focus point: position, occlusion, lean, final
  // rotation, shake and speed FOV.
  void FinishChase(platform::Vector3 focus);
  void PlaceFPS();
  void PlaceWheel();
  void PlaceFixed();
  void PlaceCinematic();
  void PlaceTop();
  void ApplyFinalRotation(float addTPSPitch);
  void SpeedShake();
  void SpeedFOV();
  float AngleSmooth(float current, float target, float& velocity, float smoothTime) const;

  // Hood sway.
  const VEXA_HoodMotionSettings* HoodSettingsThatApply();
  void RemoveHoodPose();
  void ApplyHoodPose(const VEXA_HoodMotionSettings* settings);

  platform::Coroutine AutoFocusInternal(float targetDistance, float targetHeight, float duration,
                                        platform::Bounds targetBounds, platform::Vector3 followPosition,
                                        platform::Quaternion followRotation);
  // Fall-back of a placement whose mount or scene camera is gone.
  void FallBackToTPS();

  bool isSuspended_ = false;
};

}  // namespace QuorvaneGames
