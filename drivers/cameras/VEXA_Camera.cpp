/*
 * Runs the player camera: the target vehicle and the mode decide where the camera root sits, while
 * input, smoothing and collision effects shape the view. FixedUpdate samples vehicle motion,
 * Update reads input and eases the field of view, and LateUpdate places the root. The ChangeCamera
 * calls only choose cameraMode; LateUpdate notices that it differs from lastCameraMode and calls
 * ResetCamera, which parents the root and clears transient state. Hood sway lies on top of the
 * root pose and has to come off before the root is reparented or its pose is saved.
 */
#include "vexa/drivers/cameras/VEXA_Camera.h"

#include <cmath>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_FixedCamera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;
using platform::Quaternion;
using platform::Time;
using platform::Vector3;

constexpr float kMinFieldOfView = 5.0f;    // degrees
constexpr float kMaxFieldOfView = 179.0f;  // degrees
constexpr int kCycleLength = 7;            // TPS .. TRUCKTRAILER

template <class T>
T* FirstActiveBelow(platform::GameObject& root) {
  return root.GetComponentInChildren<T>(false);
}

// The cached scene camera while active and enabled; otherwise the first
// active one in the scene, cached; none unless active and enabled.
template <class T>
T* SceneCamera(platform::Ref<T>& cache) {
  T* present = cache.get();
  if (present == nullptr || !present->isActiveAndEnabled()) {
    cache = platform::Ref<T>(platform::FindObjectOfType<T>(false));
    present = cache.get();
  }
  // A fresh search result has to pass the same test, so a disabled component that turns up counts
  // as none. It stays cached, fails the test at the next call and triggers another search.
  return present != nullptr && present->isActiveAndEnabled() ? present : nullptr;
}

}  // namespace

// --- Target ---------------------------------------------------------------

VEXA_HoodCamera* VEXA_Camera::CameraTarget::HoodCamera() {
  VEXA_CarController* vehicle = playerVehicle.get();
  if (vehicle == nullptr) return nullptr;
  // The activity test applies only to this search: a hood camera once found is kept for as long as
  // the reference resolves, while a vehicle without one is searched again at each call.
  if (_hoodCamera.get() == nullptr)
    _hoodCamera = platform::Ref<VEXA_HoodCamera>(FirstActiveBelow<VEXA_HoodCamera>(vehicle->gameObject()));
  return _hoodCamera.get();
}

VEXA_WheelCamera* VEXA_Camera::CameraTarget::WheelCamera() {
  VEXA_CarController* vehicle = playerVehicle.get();
  if (vehicle == nullptr) return nullptr;
  if (_wheelCamera.get() == nullptr)
    _wheelCamera = platform::Ref<VEXA_WheelCamera>(FirstActiveBelow<VEXA_WheelCamera>(vehicle->gameObject()));
  return _wheelCamera.get();
}

void VEXA_Camera::SetTarget(VEXA_CarController* player) {
  // Assigning a whole new record also empties the hood and wheel camera caches, which would
  // otherwise keep returning the cameras of the previous vehicle. It has to come before
  // ResetCamera, which asks the new vehicle for those cameras when it checks the current mode.
  cameraTarget = CameraTarget{platform::Ref<VEXA_CarController>(player), {}, {}};
  if (TPSAutoFocus && player != nullptr) StartAutoFocus(AutoFocus(2.0f));
  ResetCamera();
  TPSLastRotation = player != nullptr ? player->transform().rotation() : Quaternion::identity();
}

void VEXA_Camera::RemoveTarget() {
  // The sway is stored in the space of the current parent, so it has to come off before the root
  // is detached. Once a root has left its parent, the parent check in RemoveHoodPose fails and the
  // sway would stay in the pose.
  ResetHoodMotion();
  transform().SetParent(nullptr, true);
  cameraTarget.playerVehicle.Reset();
}

VEXA_CarController* VEXA_Camera::TargetVehicle() const { return cameraTarget.playerVehicle.get(); }

Vector3 VEXA_Camera::GetPlayerPosition() const {
  VEXA_CarController* vehicle = TargetVehicle();
  if (vehicle == nullptr) return Vector3::zero();
  return calculateCenterPosition ? vehicle->CenterPosition() : vehicle->transform().position();
}

Quaternion VEXA_Camera::GetPlayerRotation() const {
  VEXA_CarController* vehicle = TargetVehicle();
  return vehicle != nullptr ? vehicle->transform().rotation() : Quaternion::identity();
}

VEXA_FixedCamera* VEXA_Camera::FixedCamera() { return SceneCamera(fixedCamera); }
VEXA_CinematicCamera* VEXA_Camera::CinematicCamera() { return SceneCamera(cinematicCamera); }

// Time step for smoothing. A frame forced while time stands still has a deltaTime of 0, which
// would leave smoothed values where they are, so it gets a step of 1 instead, unless the test
// switch asks for scaled time.
float VEXA_Camera::CameraSmoothDelta() const {
  return forcedFrozenThisFrame && !testFaults.smoothOnScaledTime ? 1.0f : Time::deltaTime();
}

bool VEXA_Camera::CameraActive() const {
  platform::Camera* camera = actualCamera.get();
  return camera != nullptr && camera->gameObject().activeInHierarchy() && camera->enabled();
}

VEXA_CarController* VEXA_Camera::ActiveVehicle() const {
  VEXA_CarController* vehicle = TargetVehicle();
  return vehicle != nullptr && vehicle->gameObject().activeInHierarchy() ? vehicle : nullptr;
}

// --- Modes ----------------------------------------------------------------

void VEXA_Camera::ChangeCamera() {
  if (VEXA_ReplayDirector::IsActive() || VEXA_CrashCamera::IsActive) return;
  // TPS is always usable, so the loop ends there at the latest.
  for (;;) {
    // Wraps after 6: from TOP (5) the loop tries TRUCKTRAILER (6), finds it unusable, goes on to 0
    // and ends at TPS.
    cameraSwitchCount = cameraSwitchCount + 1 >= kCycleLength ? 0 : cameraSwitchCount + 1;
    bool usable = false;
    switch (static_cast<CameraMode>(cameraSwitchCount)) {
      case CameraMode::TPS: usable = true; break;
      case CameraMode::FPS: usable = useHoodCameraMode && cameraTarget.HoodCamera() != nullptr; break;
      case CameraMode::WHEEL: usable = useWheelCameraMode && cameraTarget.WheelCamera() != nullptr; break;
      case CameraMode::FIXED: usable = useFixedCameraMode && FixedCamera() != nullptr; break;
      case CameraMode::CINEMATIC: usable = useCinematicCameraMode && CinematicCamera() != nullptr; break;
      case CameraMode::TOP: usable = useTopCameraMode; break;
      default: usable = false; break;  // TRUCKTRAILER is chosen by the chase view itself
    }
    if (usable) {
      cameraMode = static_cast<CameraMode>(cameraSwitchCount);
      return;
    }
  }
}

std::string VEXA_Camera::ModeName(CameraMode mode) {
  static constexpr const char* kNames[] = {"TPS", "FPS", "WHEEL", "FIXED", "CINEMATIC",
                                           "TOP", "TRUCKTRAILER", "CRASH", "REPLAY"};
  const auto index = static_cast<std::size_t>(mode);
  return index < std::size(kNames) ? kNames[index] : std::to_string(static_cast<int>(mode));
}

// Picks a mode directly. FPS, WHEEL, FIXED and CINEMATIC need their camera to be present, CRASH
// and REPLAY are refused outright, and a refusal logs a warning and keeps the current mode.
// Switches such as useHoodCameraMode are not consulted here, unlike in the cycling overload. The
// root itself moves later, when LateUpdate sees the changed mode.
void VEXA_Camera::ChangeCamera(CameraMode mode) {
  const char* refusal = nullptr;
  switch (mode) {
    case CameraMode::FPS:
      if (cameraTarget.HoodCamera() == nullptr)
        refusal = "VEXA: ChangeCamera(FPS) ignored - the active vehicle has no Hood Camera. Add one via Tools > "
                  "Quorvane Games > VEXA > Vehicle Setup, or use TPS.";
      break;
    case CameraMode::WHEEL:
      if (cameraTarget.WheelCamera() == nullptr)
        refusal = "VEXA: ChangeCamera(WHEEL) ignored - the active vehicle has no Wheel Camera. Add one via Tools > "
                  "Quorvane Games > VEXA > Vehicle Setup, or use TPS.";
      break;
    case CameraMode::FIXED:
      if (FixedCamera() == nullptr) refusal = "VEXA: the requested camera mode has no active camera system in this scene.";
      break;
    case CameraMode::CINEMATIC:
      if (CinematicCamera() == nullptr)
        refusal = "VEXA: the requested camera mode has no active camera system in this scene.";
      break;
    case CameraMode::CRASH:
      refusal = "VEXA: ChangeCamera(CRASH) ignored - crash mode is entered by VEXA_CrashCamera. Use "
                "VEXA.TriggerCrashCam() instead.";
      break;
    case CameraMode::REPLAY:
      refusal = "VEXA: ChangeCamera(REPLAY) ignored - replay mode is entered by VEXA_ReplayDirector. Use "
                "VEXA.StartReplay() instead.";
      break;
    default: break;
  }
  if (refusal != nullptr) {
    platform::Debug::LogWarning(refusal, this);
    return;
  }
  cameraMode = mode;
}

void VEXA_Camera::FallBackToTPS() {
  cameraMode = CameraMode::TPS;
  cameraSwitchCount = 0;
  ResetCamera();
}

void VEXA_Camera::ResetCamera() {
  ResetHoodMotion();

  // A mode whose camera has gone is replaced by TPS here, ahead of the switch below, which
  // dereferences the hood, wheel, fixed and cinematic cameras without a null check.
  const bool noHood = cameraMode == CameraMode::FPS && cameraTarget.HoodCamera() == nullptr;
  const bool noWheel = cameraMode == CameraMode::WHEEL && cameraTarget.WheelCamera() == nullptr;
  const bool noFixed = cameraMode == CameraMode::FIXED && FixedCamera() == nullptr;
  const bool noCinematic = cameraMode == CameraMode::CINEMATIC && CinematicCamera() == nullptr;
  if (noHood || noWheel || noFixed || noCinematic) {
    cameraMode = CameraMode::TPS;
    cameraSwitchCount = 0;
  }

  if (VEXA_FixedCamera* any = platform::FindObjectOfType<VEXA_FixedCamera>(true)) any->canTrackNow = false;

  TPSTiltAngle = 0.0f;
  collisionPos = Vector3::zero();
  collisionPosVelocity = Vector3::zero();
  collisionRotEuler = Vector3::zero();
  collisionRotVelocity = Vector3::zero();
  collisionRot = Quaternion::identity();
  collisionRumbleDecay = 0.0f;
  collisionFOVKickDecay = 0.0f;
  collisionCooldown = 0.0f;

  platform::Camera* camera = actualCamera.get();
  if (camera != nullptr) camera->transform().SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
  pivotBaseLocalPosition = Vector3::zero();
  if (platform::GameObject* p = pivot.get()) p->transform().SetLocalPositionAndRotation(collisionPos, collisionRot);

  // The configured start rotation is used once; later resets put the orbit at 0. Its y feeds
  // orbitX and its x feeds orbitY, so (10, 30, 0) gives orbitX 30 and orbitY 10. A squared length
  // below 1e-10 counts as not set and does not use up the one application.
  if (!TPSStartRotationApplied && TPSStartRotation.sqrMagnitude() >= 1e-10f) {
    orbitX = TPSStartRotation.y;
    orbitY = TPSStartRotation.x;
    TPSStartRotationApplied = true;
  } else {
    orbitX = 0.0f;
    orbitY = 0.0f;
  }

  orbitHolding = false;
  zoomScroll = 0.0f;
  if (camera != nullptr) camera->SetOrthographic(false);
  occluded = Vector3::zero();

  platform::Transform& root = transform();
  switch (cameraMode) {
    case CameraMode::TPS:
      root.SetParent(nullptr, true);
      targetFieldOfView = TPSMinimumFOV;
      break;
    case CameraMode::FPS: {
      root.SetParent(nullptr, true);
      VEXA_HoodCamera* hood = cameraTarget.HoodCamera();
      root.SetPositionAndRotation(hood->transform().position(), hood->transform().rotation());
      targetFieldOfView = hoodCameraFOV;
      hood->FixShake();
      break;
    }
    case CameraMode::WHEEL: {
      root.SetParent(nullptr, true);
      VEXA_WheelCamera* wheel = cameraTarget.WheelCamera();
      root.SetPositionAndRotation(wheel->transform().position(), wheel->transform().rotation());
      targetFieldOfView = wheelCameraFOV;
      wheel->FixShake();
      break;
    }
    case CameraMode::FIXED: {
      VEXA_FixedCamera* fixed = FixedCamera();
      root.SetParent(&fixed->transform(), false);
      root.SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
      targetFieldOfView = 60.0f;
      fixed->canTrackNow = true;
      break;
    }
    case CameraMode::CINEMATIC: {
      VEXA_CinematicCamera* cinematic = CinematicCamera();
      platform::GameObject* rigPivot = cinematic->pivot.get();
      root.SetParent(rigPivot != nullptr ? &rigPivot->transform() : &cinematic->transform(), false);
      root.SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
      targetFieldOfView = 30.0f;
      break;
    }
    case CameraMode::TOP:
      root.SetParent(nullptr, true);
      targetFieldOfView = minimumOrtSize;
      targetPosition = GetPlayerPosition() + GetPlayerRotation() * Vector3::forward() * topCameraDistanceOffset;
      root.SetPosition(GetPlayerPosition());
      pivotBaseLocalPosition = Vector3(0.0f, 0.0f, -topCameraDistance);
      if (platform::GameObject* p = pivot.get()) p->transform().SetLocalPosition(pivotBaseLocalPosition);
      break;
    case CameraMode::TRUCKTRAILER: {
      root.SetParent(nullptr, true);
      VEXA_CarController* vehicle = TargetVehicle();
      VEXA_TrailerController* trailer = vehicle != nullptr ? vehicle->ConnectedTrailer() : nullptr;
      // A connected trailer either dictates the chase distance and height itself or is passed to
      // auto focus together with the vehicle, even with TPSAutoFocus off; that flag matters only
      // without a trailer. A trailer here also proves that vehicle is not null.
      if (trailer != nullptr) {
        if (trailer->manualSetCameraDistanceAndHeight) {
          TPSDistance = trailer->TPSDistance;
          TPSHeight = trailer->TPSHeight;
        } else {
          StartAutoFocus(AutoFocus(vehicle->transform(), trailer->transform(), 3.0f));
        }
      } else if (TPSAutoFocus) {
        StartAutoFocus(AutoFocus(2.0f));
      }
      targetFieldOfView = TPSMinimumFOV;
      break;
    }
    case CameraMode::CRASH: {
      VEXA_CrashCamera* crash = VEXA_CrashCamera::Instance();
      root.SetParent(&crash->transform(), false);
      root.SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
      targetFieldOfView = crash->crashFOV;
      break;
    }
    case CameraMode::REPLAY:
      // The replay director parks the root under its camera rig itself; the
      // field-of-view target stays.
      break;
  }
  // Applies the new mode's field of view at once; without this, Update would ease towards it over
  // many frames. In REPLAY the value is the target that was already set.
  if (camera != nullptr) camera->SetFieldOfView(targetFieldOfView);
}

// --- Suspension -----------------------------------------------------------

void VEXA_Camera::SuspendControl() {
  // A second call must not run on: it would overwrite the saved state with that of the suspended
  // camera, and ResumeControl could no longer restore the original.
  if (isSuspended_) return;
  // Takes the sway off before the pose is read, so that it is not saved as part of the root's
  // position.
  ResetHoodMotion();
  isSuspended_ = true;
  suspendedEnabled = enabled();
  suspendedAutoFocus = TPSAutoFocus;
  suspendedMode = cameraMode;
  suspendedPosition = transform().position();
  suspendedRotation = transform().rotation();
  if (platform::Camera* camera = actualCamera.get()) {
    suspendedCameraLocalPosition = camera->transform().localPosition();
    suspendedCameraLocalRotation = camera->transform().localRotation();
    suspendedFieldOfView = camera->fieldOfView();
  }
  suspendedTargetFieldOfView = targetFieldOfView;
  SetEnabled(false);
}

// Gives control back after SuspendControl and does nothing without it. The mode, auto focus flag,
// field-of-view target and enabled state return in either case; restorePose decides only about the
// poses and the current field of view. With false, Update eases the field of view from its present
// value. A camera that was disabled before the suspension ends up disabled again.
void VEXA_Camera::ResumeControl(bool restorePose) {
  if (!isSuspended_) return;
  if (restorePose) {
    transform().SetPositionAndRotation(suspendedPosition, suspendedRotation);
    if (platform::Camera* camera = actualCamera.get()) {
      camera->transform().SetLocalPositionAndRotation(suspendedCameraLocalPosition, suspendedCameraLocalRotation);
      camera->SetFieldOfView(suspendedFieldOfView);
    }
  }
  targetFieldOfView = suspendedTargetFieldOfView;
  cameraMode = suspendedMode;
  TPSAutoFocus = suspendedAutoFocus;
  isSuspended_ = false;
  SetEnabled(suspendedEnabled);
}

// --- Lifecycle ------------------------------------------------------------

void VEXA_Camera::Awake() {
  zoomHits.get().reserve(16);
  // Inactive children are included because Update switches the camera object off while isRendering
  // is false.
  actualCamera = platform::Ref<platform::Camera>(GetComponentInChildren<platform::Camera>(true));
  // A pivot assigned beforehand is kept as it is, along with the camera's place in the hierarchy;
  // only a missing pivot is found or created here and has the camera moved below it.
  if (pivot.get() != nullptr) return;
  platform::Transform* found = transform().Find("Pivot");
  platform::GameObject* p = found != nullptr ? &found->gameObject() : platform::GameObject::Create("Pivot");
  p->transform().SetParent(&transform(), true);
  p->transform().SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
  pivot = platform::Ref<platform::GameObject>(p);
  if (platform::Camera* camera = actualCamera.get()) camera->transform().SetParent(&p->transform(), true);
}

void VEXA_Camera::OnEnable() {
  ResetHoodMotion();
  VEXA_Events::Event_OnVEXACameraSpawned(this);
  VEXA_InputManager::OnChangedCamera.Subscribe(this, &VEXA_Camera::OnChangeCameraInput);
  VEXA_InputManager::OnLookBackCamera.Subscribe(this, &VEXA_Camera::OnLookBack);
  VEXA_InputManager::OnHoldOrbitCamera.Subscribe(this, &VEXA_Camera::OnHoldOrbit);
  VEXA_Events::OnVEXACollision.Subscribe(this, &VEXA_Camera::OnCollision);
}

void VEXA_Camera::OnDisable() {
  ResetHoodMotion();
  VEXA_InputManager::OnChangedCamera.Unsubscribe(this, &VEXA_Camera::OnChangeCameraInput);
  VEXA_InputManager::OnLookBackCamera.Unsubscribe(this, &VEXA_Camera::OnLookBack);
  VEXA_InputManager::OnHoldOrbitCamera.Unsubscribe(this, &VEXA_Camera::OnHoldOrbit);
  VEXA_Events::OnVEXACollision.Unsubscribe(this, &VEXA_Camera::OnCollision);
}

void VEXA_Camera::FixedUpdate() {
  VEXA_CarController* vehicle = TargetVehicle();
  if (HoodSettingsThatApply() != nullptr) {
    platform::Rigidbody* body = vehicle->Rigid().get();
    hoodMotionState.Sample(body->velocity(), body->position(), body->rotation(), vehicle->IsGrounded(),
                           Time::fixedDeltaTime());
  } else {
    ResetHoodMotion();
  }
  if (CameraActive() && ActiveVehicle() != nullptr) SampleDynamicChase();
}

void VEXA_Camera::Update() {
  // The camera object is switched before the CameraActive test below, which fails for an inactive
  // object. In the opposite order a camera turned off through isRendering would not be turned on
  // again here.
  if (platform::Camera* camera = actualCamera.get()) {
    platform::GameObject& object = camera->gameObject();
    if (!isRendering && object.activeSelf()) object.SetActive(false);
    if (isRendering && !object.activeSelf()) object.SetActive(true);
  }
  if (!CameraActive() || TargetVehicle() == nullptr) return;

  ReadInput();
  const float dt = Time::deltaTime();
  // The kick is spent over time: a frame in which no time passes adds none.
  const float kick =
      enableCollisionEffects && dt > 0.0f ? collisionFOVKickDecay * 10.0f * collisionFOVKickStrength : 0.0f;
  platform::Camera* camera = actualCamera.get();
  // Closes a share of the gap per frame: at 50 degrees with a target of 60 and dt = 0.02 the
  // factor is 0.1, giving 51 before the kick is subtracted. Clamp01 stops a frame longer than 0.2
  // s from overshooting the target, and the outer limits hold the result within 5 to 179.
  const float fov = camera->fieldOfView();
  camera->SetFieldOfView(Mathf::Clamp(fov + (targetFieldOfView - fov) * Mathf::Clamp01(5.0f * dt) - kick,
                                      kMinFieldOfView, kMaxFieldOfView));
  if (TPSDynamic)
    acceleration_Smoothed =
        Vector3::SmoothDamp(acceleration_Smoothed, acceleration, accelerationVelocity, 0.3f, Mathf::Infinity, dt);
  else
    acceleration_Smoothed = Vector3::zero();
}

void VEXA_Camera::ReadInput() {
  VEXA_InputManager* manager = VEXA_InputManager::Instance();
  inputs.get() = manager->GetInputs();
  const platform::Vector2 mouse = inputs.get() != nullptr ? inputs.get()->mouseInput : platform::Vector2::zero();
  const float dt = Time::deltaTime();
  // Input that is not a pointer acts as a rate and is scaled by speed and time: 1.0 at orbitXSpeed
  // 100 and dt = 0.02 adds 2. Pointer movement is already a distance per frame and is added
  // unscaled. With useOrbitOnlyHolding the pointer is left out here and OnDrag turns the orbit
  // instead.
  if (!manager->OrbitInputIsPointer()) {
    orbitX += mouse.x * orbitXSpeed * dt;
    orbitY -= mouse.y * orbitYSpeed * dt;
  } else if (!useOrbitOnlyHolding) {
    orbitX += mouse.x;
    orbitY -= mouse.y;
  }
  orbitY = Mathf::Clamp(orbitY, minOrbitY, maxOrbitY);
  const float s = Mathf::Clamp01(dt * orbitSmooth);
  orbitX_Smoothed += (orbitX - orbitX_Smoothed) * s;
  orbitY_Smoothed += (orbitY - orbitY_Smoothed) * s;

  if (platform::Mouse* device = platform::Mouse::current()) {
    const float scroll = device->scroll().ReadVector2().y;
    if (scroll != 0.0f && !PointerOverScrollingInterface())
      zoomScroll = Mathf::Clamp(zoomScroll + scroll * zoomScrollMultiplier * (1.0f / 60.0f) * 0.01f, -maximumScroll,
                                -minimumScroll);
  }
}

bool VEXA_Camera::PointerOverScrollingInterface() {
  platform::EventSystem* events = platform::EventSystem::current();
  if (events == nullptr) return false;
  if (zoomEventSystem.get().get() != events) {
    zoomEventSystem.get() = events;
    zoomPointer.get() = platform::PointerEventData{};
  }
  const platform::Mouse* mouse = platform::Mouse::current();
  zoomPointer.get().position = mouse != nullptr ? mouse->position().ReadVector2() : platform::Vector2::zero();
  std::vector<platform::RaycastResult>& hits = zoomHits.get();
  hits.clear();
  events->RaycastAll(zoomPointer.get(), hits);
  for (const platform::RaycastResult& hit : hits) {
    const platform::GameObject* object = hit.gameObject.get();
    if (object == nullptr) continue;
    if (object->GetComponentInParent<platform::ScrollRect>(true) != nullptr ||
        object->GetComponentInParent<platform::Scrollbar>(true) != nullptr)
      return true;
  }
  return false;
}

// Turns the orbit by dragging, only with useOrbitOnlyHolding, when ReadInput leaves pointer
// movement alone. The movement is scaled by speed / 1000 and not by time, since delta is already a
// distance: 50 at orbitXSpeed 100 adds 5 to orbitX.
void VEXA_Camera::OnDrag(platform::Vector2 delta) {
  if (!useOrbitOnlyHolding) return;
  orbitX += delta.x * orbitXSpeed / 1000.0f;
  orbitY = Mathf::Clamp(orbitY - delta.y * orbitYSpeed / 1000.0f, minOrbitY, maxOrbitY);
  const float s = Mathf::Clamp01(Time::deltaTime() * orbitSmooth);
  orbitX_Smoothed += (orbitX - orbitX_Smoothed) * s;
  orbitY_Smoothed += (orbitY - orbitY_Smoothed) * s;
  orbitResetTimer = 2.0f;
}

void VEXA_Camera::LateUpdate() {
  // Runs ahead of the early returns below, so the sway is also dropped when the camera or vehicle
  // goes inactive. While time stands still or the vehicle is off the ground, only the stored
  // sample is invalidated and the sway is not reset.
  if (HoodSettingsThatApply() == nullptr)
    ResetHoodMotion();
  else if (!(Time::timeScale() > 0.0f) || !TargetVehicle()->IsGrounded())
    hoodMotionState.InvalidateSample();

  MuffleStep();

  // The request is consumed before the early returns, so it covers this one frame and is lost if
  // the camera or vehicle is inactive. It lets placement run at a time scale of 0.
  forcedFrozenThisFrame = forceUpdateWhileFrozen;
  forceUpdateWhileFrozen = false;

  if (!CameraActive() || ActiveVehicle() == nullptr) return;
  if (!(Time::timeScale() > 0.0f) && !forcedFrozenThisFrame) return;

  if (!useOcclusion) occluded = Vector3::zero();

  switch (cameraMode) {
    case CameraMode::TPS:
      if (useOrbitInTPSCameraMode) LookAroundStep();
      if (tPSMode == TPSMode::TPS1)
        PlaceTPS1();
      else
        PlaceTPS2();
      break;
    case CameraMode::FPS:
      if (useOrbitInHoodCameraMode) LookAroundStep();
      PlaceFPS();
      break;
    case CameraMode::WHEEL: PlaceWheel(); break;
    case CameraMode::FIXED: PlaceFixed(); break;
    case CameraMode::CINEMATIC: PlaceCinematic(); break;
    case CameraMode::TOP: PlaceTop(); break;
    case CameraMode::TRUCKTRAILER:
      if (useOrbitInTPSCameraMode) LookAroundStep();
      PlaceTruckTrailer();
      break;
    case CameraMode::CRASH:
    case CameraMode::REPLAY: break;  // the root moves with its owner's rig
  }

  previousLookBackNow = lookBackNow;
  ApplyCollisionOffset(5.0f);

  // ResetCamera may itself fall back to TPS, so lastCameraMode is recorded after it; recorded
  // before, it would make the next frame see a difference and reset again.
  if (lastCameraMode != cameraMode) ResetCamera();
  lastCameraMode = cameraMode;

  if (useAutoChangeCamera) {
    autoChangeCameraTimer += Time::deltaTime();
    if (autoChangeCameraTimer >= autoChangeCameraInterval) {
      autoChangeCameraTimer = 0.0f;
      ChangeCamera();
    }
  } else {
    autoChangeCameraTimer = 0.0f;
  }
}

// --- Hood sway ------------------------------------------------------------

const VEXA_HoodMotionSettings* VEXA_Camera::HoodSettingsThatApply() {
  if (cameraMode != CameraMode::FPS || !CameraActive() || isSuspended_ || VEXA_ReplayDirector::IsActive()) return nullptr;
  VEXA_CarController* vehicle = ActiveVehicle();
  if (vehicle == nullptr || vehicle->Rigid().get() == nullptr) return nullptr;
  VEXA_HoodCamera* hood = cameraTarget.HoodCamera();
  if (hood == nullptr) return nullptr;
  const VEXA_HoodMotionSettings* settings = hood->overrideHoodMotion ? &hood->hoodMotion : &hoodMotion;
  if (!settings->enabled) return nullptr;
  // A new vehicle or another settings source starts the sway from rest. ResetHoodMotion clears
  // both fields, so they are written after it; in the opposite order each call would find a
  // difference and reset again.
  if (hoodMotionVehicle.get() != vehicle || activeHoodMotionSettings != settings) {
    ResetHoodMotion();
    hoodMotionVehicle = platform::Ref<VEXA_CarController>(vehicle);
    activeHoodMotionSettings = settings;
  }
  return settings;
}

void VEXA_Camera::RemoveHoodPose() {
  platform::Transform& root = transform();
  // The stored offsets hold only in the space of the parent they were computed for. Under another
  // parent they are discarded and the pose stays as it is.
  if (hasHoodPose && root.parent() == appliedHoodParent.get()) {
    root.SetLocalPosition(root.localPosition() - appliedHoodPosition);
    // ApplyHoodPose puts its rotation in front of the local one, so the inverse has to go in front
    // as well; placed behind, it would not cancel in general.
    root.SetLocalRotation(Quaternion::Inverse(appliedHoodRotation) * root.localRotation());
  }
  appliedHoodPosition = Vector3::zero();
  appliedHoodRotation = Quaternion::identity();
  appliedHoodParent.Reset();
  hasHoodPose = false;
}

// Lays the sway over the present pose and records it for RemoveHoodPose. An earlier sway has to be
// removed first: a second call would add to it and overwrite the record, leaving the first one in
// the pose.
void VEXA_Camera::ApplyHoodPose(const VEXA_HoodMotionSettings* settings) {
  hoodMotionState.Step(settings, Time::deltaTime());
  platform::Transform& root = transform();
  const Quaternion r = root.rotation();
  Vector3 offset = r * hoodMotionState.Position();
  const Quaternion m = Quaternion::Euler(hoodMotionState.EulerAngles());
  platform::Transform* parent = root.parent();
  if (parent != nullptr) offset = parent->InverseTransformVector(offset);
  const Quaternion p = parent != nullptr ? parent->rotation() : Quaternion::identity();
  appliedHoodParent = platform::Ref<platform::Transform>(parent);
  appliedHoodPosition = offset;
  // Expresses the sway m as a factor in front of the local rotation. That rotation is Inverse(p) *
  // r, so putting this factor before it gives Inverse(p) * r * m, the local form of the world
  // rotation r * m set below.
  appliedHoodRotation = Quaternion::Inverse(p) * r * m * Quaternion::Inverse(r) * p;
  root.SetLocalPosition(root.localPosition() + appliedHoodPosition);
  root.SetRotation(r * m);
  hasHoodPose = true;
}

void VEXA_Camera::ResetHoodMotion() {
  RemoveHoodPose();
  hoodMotionState.Reset();
  hoodMotionVehicle.Reset();
  activeHoodMotionSettings = nullptr;
}

}  // namespace QuorvaneGames
