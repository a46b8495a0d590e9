/*
 * Keeps the scene's shared references: the listed vehicles, the player vehicle, its camera and
 * canvas, and the cached terrains. Awake subscribes to the event bus and applies the settings;
 * Start then picks up objects that were there already and starts the terrain cache. Registering a
 * player only stores it and aims the camera, and the next Update announces the change. Transport
 * moves a vehicle with its jointed parts and trailer as one rigid group, suspending interpolation
 * on each body until a physics step has passed.
 */
#include "vexa/core/scene/VEXA_SceneManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_RealtimeReflections.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/input/VEXA_RebindSaveLoad.h"
#include "vexa/effects/VEXA_AudioTimeScale.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/terrain/terrain.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames {

namespace {

const bool g_sceneManagerResets = platform::StaticResets::Register(&VEXA_SceneManager::ResetMultithreading);

// The first active component of the type in the loaded scenes.
template <class T>
T* FindActive() {
  // The cast also accepts types derived from T, and the first match in the platform's order wins.
  for (platform::Behaviour* b : platform::FindObjectsOfType<platform::Behaviour>())
    if (auto* found = dynamic_cast<T*>(b)) return found;
  return nullptr;
}

// The vehicle's AI driver is there and active and enabled.
bool HasActiveAI(VEXA_CarController& vehicle) {
  platform::Ref<VEXA_OtherAddons> addOns = vehicle.OtherAddonsManager();
  if (!addOns) return false;
  const VEXA_AI* ai = addOns->AI().get();
  return ai != nullptr && ai->isActiveAndEnabled();
}

// Calls `visit` with the body of every object below `under`, walking the
// hierarchy itself so a transport allocates nothing.
template <class Visit>
void ForEachBodyBelow(const platform::Transform& under, const Visit& visit) {
  // The body on `under` itself is not visited, only those of its descendants, each parent before
  // its own children.
  for (int i = 0; i < under.childCount(); ++i) {
    const platform::Transform* child = under.GetChild(i);
    if (child == nullptr) continue;
    if (platform::Rigidbody* part = child->gameObject().GetComponent<platform::Rigidbody>()) visit(*part);
    ForEachBodyBelow(*child, visit);
  }
}

void ResetWheels(VEXA_CarController& vehicle) {
  if (VEXA_WheelSolver* solver = vehicle.WheelSolver().get()) solver->ResetAllWheels();
}

// The authored physics step, held to its authoring range; a value that is not
// a number keeps the step in force (the clock refuses it with a warning).
void ApplyFixedTimeStep(float step) {
  constexpr float kMinStep = 0.005f;
  constexpr float kMaxStep = 0.06f;
  // A step of 0.1 is lowered to 0.06 and 0.001 is raised to 0.005, each with a warning, while 0.02
  // passes unchanged. Infinity skips the clamp just as NaN does.
  if (std::isfinite(step) && (step < kMinStep || step > kMaxStep)) {
    const float bounded = std::clamp(step, kMinStep, kMaxStep);
    platform::Debug::LogWarning("VEXA_SceneManager: the settings' fixedTimeStep " + platform::FormatFloat(step) +
                                " s is outside 0.005..0.06 s; " + platform::FormatFloat(bounded) + " s is used.");
    step = bounded;
  }
  platform::Time::SetFixedDeltaTime(step);
}

// The authored frame rate, at least 1 frame/s; the clock caps the top.
void ApplyTargetFrameRate(int fps) {
  if (fps < 1) {
    platform::Debug::LogWarning("VEXA_SceneManager: the settings' maxFPS " + std::to_string(fps) +
                                " is below 1; 1 frame/s is used.");
    fps = 1;
  }
  platform::FrameRate::SetTargetFrameRate(fps);
}

}  // namespace

float VEXA_SceneManager::Terrains::Splat(int y, int x, int layer) const {
  const int layers = static_cast<int>(mNumTextures);
  // The weights lie row by row with the layers of a cell side by side. With a width of 4 and 3
  // layers, y 1, x 2, layer 1 gives (1 * 4 + 2) * 3 + 1 = 19. Only the final index is checked, so
  // callers must keep x below alphamapWidth and layer below the layer count, or they read another
  // cell's weight.
  const std::size_t index =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(alphamapWidth) + static_cast<std::size_t>(x)) *
          static_cast<std::size_t>(layers) +
      static_cast<std::size_t>(layer);
  return index < mSplatmapData.size() ? mSplatmapData[index] : 0.0f;
}

bool VEXA_SceneManager::CanUseMultithreading() {
  const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  // The flag is set by Start from platform and processor count, so the answer is false before
  // that. The setting is read again on each call and can therefore turn multithreading off later.
  return multithreadingSupported && settings != nullptr && settings->multithreading;
}

void VEXA_SceneManager::ResetMultithreading() {
  (void)g_sceneManagerResets;
  multithreadingSupported = false;
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_SceneManager::Subscribe(bool on) {
  using E = VEXA_Events;
  using M = VEXA_SceneManager;
  // Both branches must name the same pairs of event and handler, since unsubscribing finds a
  // handler by receiver and operation.
  if (on) {
    E::OnVEXACameraSpawned.Subscribe(this, &M::VEXA_Events_OnVEXACameraSpawned);
    E::OnVEXASpawned.Subscribe(this, &M::VEXA_Events_OnVEXASpawned);
    E::OnVEXAAISpawned.Subscribe(this, &M::VEXA_Events_OnVEXAAISpawned);
    E::OnVEXAUISpawned.Subscribe(this, &M::VEXA_Events_OnVEXAUISpawned);
    E::OnVEXAUIDestroyed.Subscribe(this, &M::VEXA_Events_OnVEXAUIDestroyed);
    E::OnVEXADestroyed.Subscribe(this, &M::VEXA_Events_OnVEXAPlayerDestroyed);
    E::OnVEXAAIDestroyed.Subscribe(this, &M::VEXA_Events_OnVEXAAIDestroyed);
  } else {
    E::OnVEXACameraSpawned.Unsubscribe(this, &M::VEXA_Events_OnVEXACameraSpawned);
    E::OnVEXASpawned.Unsubscribe(this, &M::VEXA_Events_OnVEXASpawned);
    E::OnVEXAAISpawned.Unsubscribe(this, &M::VEXA_Events_OnVEXAAISpawned);
    E::OnVEXAUISpawned.Unsubscribe(this, &M::VEXA_Events_OnVEXAUISpawned);
    E::OnVEXAUIDestroyed.Unsubscribe(this, &M::VEXA_Events_OnVEXAUIDestroyed);
    E::OnVEXADestroyed.Unsubscribe(this, &M::VEXA_Events_OnVEXAPlayerDestroyed);
    E::OnVEXAAIDestroyed.Unsubscribe(this, &M::VEXA_Events_OnVEXAAIDestroyed);
  }
}

void VEXA_SceneManager::Awake() {
  // Subscribing comes first so that vehicles, cameras and canvases announced between here and
  // Start are not missed.
  Subscribe(true);
  const VEXA_Settings* settings = VEXASettings();
  if (settings != nullptr && settings->useTelemetry)
    if (platform::GameObject* telemetry = settings->VEXATelemetry.get())
      platform::Instantiate(*telemetry, platform::Vector3::zero(), platform::Quaternion::identity());
  if (settings != nullptr && settings->audioFollowsTimeScale && GetComponent<VEXA_AudioTimeScale>() == nullptr)
    gameObject().AddComponent<VEXA_AudioTimeScale>();
  // Added even without settings, because the component makes that check itself each frame; the
  // null test for the settings follows only afterwards.
  if (GetComponent<VEXA_RealtimeReflections>() == nullptr) gameObject().AddComponent<VEXA_RealtimeReflections>();
  if (settings == nullptr) return;
  if (settings->overrideFixedTimeStep) ApplyFixedTimeStep(settings->fixedTimeStep);
  if (settings->overrideFPS) ApplyTargetFrameRate(settings->maxFPS);
  if (settings->autoSaveLoadInputRebind) VEXA_RebindSaveLoad::Load();
}

void VEXA_SceneManager::Start() {
  // References already filled by a spawn event are kept; the search covers objects that announced
  // themselves before this manager was listening.
  if (!activePlayerCamera)
    if (VEXA_Camera* camera = FindActive<VEXA_Camera>()) AdoptCamera(camera);
  if (!activePlayerCanvas) activePlayerCanvas = platform::Ref<VEXA_UIManager>(FindActive<VEXA_UIManager>());

  VEXA_CarController* candidate = nullptr;
  for (VEXA_CarController* vehicle : platform::FindObjectsOfType<VEXA_CarController>()) {
    // Vehicles that arrived through an event are listed already and are skipped, so they are not
    // considered as candidates a second time.
    if (!vehicle->isActiveAndEnabled() || Listed(vehicle)) continue;
    allVehicles.emplace_back(vehicle);
    // No vehicle is registered inside the loop, so `activePlayerVehicle` stays empty and each
    // eligible vehicle replaces the candidate before it. With A, B and an AI-driven C in that
    // order, B becomes the player.
    if (registerLastVehicleAsPlayer && !activePlayerVehicle && !vehicle->neverAutoRegister && !HasActiveAI(*vehicle))
      candidate = vehicle;
  }
  if (candidate != nullptr) RegisterPlayer(candidate);

  StartCoroutine(GetAllTerrains());

  const VEXA_Settings* settings = VEXASettings();
  // Worker threads need a platform other than WebGL and more than one processor; the result is
  // stored in the static flag that CanUseMultithreading reads.
  multithreadingSupported = settings != nullptr && settings->multithreading &&
                            platform::Application::platform() != platform::RuntimePlatform::WebGLPlayer &&
                            platform::Application::processorCount() > 1;

  // The check reads `activeMainCamera`, which Update fills, so it has to run after some frames
  // have passed.
  Invoke(&VEXA_SceneManager::CheckPostProcessing, 0.5f);
}

void VEXA_SceneManager::Update() {
  VEXA_CarController* player = activePlayerVehicle.get();
  if (player != nullptr) {
    // Comparing with the last announced vehicle means that several registrations between two
    // updates lead to one announcement, for the last of them. An empty player is not announced
    // here; DeRegisterPlayer does that itself.
    if (!(activePlayerVehicle == lastActivePlayerVehicle)) {
      detail::GuardedRaise(*this, [] { VEXA_Events::Event_OnVehicleChanged(); });
      detail::GuardedRaise(*this, [player] { VEXA_Events::Event_OnVehicleChangedToVehicle(player); });
      VEXA_Camera* camera = activePlayerCamera.get();
      // RegisterPlayer has usually aimed the camera already, and the target test avoids setting it
      // twice. During a replay the camera is left alone.
      if (camera != nullptr && camera->TargetVehicle() != player && !VEXA_ReplayDirector::IsActive())
        camera->SetTarget(player);
    }
    // This stores the vehicle that was announced, not a fresh read of `activePlayerVehicle`, so if
    // a handler registers another vehicle the next Update sees the difference.
    lastActivePlayerVehicle = player;
  }
  // When there is no main camera at the moment, the last known one is kept.
  if (platform::Camera* main = platform::Camera::main()) activeMainCamera = main;
}

void VEXA_SceneManager::OnDisable() {
  const VEXA_Settings* settings = VEXASettings();
  // The save itself happens inside this condition, so the order of the tests matters: nothing is
  // written unless the setting is on. The body only reports that the previously stored bindings
  // were refused.
  if (settings != nullptr && settings->autoSaveLoadInputRebind && VEXA_RebindSaveLoad::Save().keptRefused) {
    // Appended piece by piece: g++ 12 at -O3 misreads the chained temporaries as out of bounds.
    std::string message = "VEXA_SceneManager: the stored input rebindings could not be used and are kept under ";
    message += VEXA_RebindSaveLoad::RefusedRebindsKey;
    message += "; the bindings in force are saved in their place.";
    platform::Debug::LogWarning(message, this);
  }
}

// Subscriptions end with the object and not on disabling, so a disabled manager goes on tracking
// vehicles.
void VEXA_SceneManager::OnDestroy() { Subscribe(false); }

void VEXA_SceneManager::CheckPostProcessing() {
  platform::Camera* main = activeMainCamera.get();
  if (main == nullptr) return;
  if (auto* data = main->GetComponent<platform::CameraPipelineData>()) {
    if (!data->renderPostProcessing()) data->SetRenderPostProcessing(true);
    return;
  }
  platform::Debug::LogError(
      "VEXA_SceneManager: the main camera '" + main->gameObject().name() +
          "' has no render pipeline camera data, so lens flares and post-processing effects stay invisible. Select "
          "the player camera's actual camera in the editor once, so that the missing camera data is added.",
      this);
}

// ---------------------------------------------------------------------------
// Registration

bool VEXA_SceneManager::Listed(const VEXA_CarController* vehicle) const {
  return std::any_of(allVehicles.begin(), allVehicles.end(),
                     [vehicle](const platform::Ref<VEXA_CarController>& v) { return v == vehicle; });
}

void VEXA_SceneManager::RemoveVehicle(VEXA_CarController* vehicle) {
  const platform::Ref<VEXA_CarController> ref(vehicle);
  auto it = std::find(allVehicles.begin(), allVehicles.end(), ref);
  // Removing one entry is enough because each addition is preceded by a Listed check. An unlisted
  // vehicle changes nothing.
  if (it != allVehicles.end()) allVehicles.erase(it);
}

void VEXA_SceneManager::TargetPlayerCamera() {
  VEXA_Camera* camera = activePlayerCamera.get();
  VEXA_CarController* player = activePlayerVehicle.get();
  // A camera is never pointed at nothing: clearing the target is RemoveTarget's job.
  if (camera != nullptr && player != nullptr && !VEXA_ReplayDirector::IsActive()) camera->SetTarget(player);
}

void VEXA_SceneManager::RegisterPlayer(VEXA_CarController* playerVehicle) {
  // Passing null empties the player reference but neither clears the camera's target nor raises an
  // event; DeRegisterPlayer is the way to do all of that.
  activePlayerVehicle = playerVehicle;
  TargetPlayerCamera();
}

void VEXA_SceneManager::RegisterPlayer(VEXA_CarController* playerVehicle, bool isControllable) {
  activePlayerVehicle = playerVehicle;
  if (playerVehicle != nullptr) playerVehicle->canControl = isControllable;
  TargetPlayerCamera();
}

void VEXA_SceneManager::RegisterPlayer(VEXA_CarController* playerVehicle, bool isControllable, bool engineState) {
  activePlayerVehicle = playerVehicle;
  if (playerVehicle != nullptr) {
    playerVehicle->canControl = isControllable;
    playerVehicle->SetEngine(engineState);
  }
  TargetPlayerCamera();
}

void VEXA_SceneManager::DeRegisterPlayer() {
  if (VEXA_CarController* player = activePlayerVehicle.get()) player->canControl = false;
  activePlayerVehicle.Reset();
  // Events are raised only if a player had been announced by Update. The reference is emptied
  // before the raise, so a handler that calls back into this method does not raise them again, and
  // registering the same vehicle later counts as a change.
  if (lastActivePlayerVehicle) {
    lastActivePlayerVehicle.Reset();
    detail::GuardedRaise(*this, [] { VEXA_Events::Event_OnVehicleChanged(); });
    detail::GuardedRaise(*this, [] { VEXA_Events::Event_OnVehicleChangedToVehicle(nullptr); });
  }
  if (VEXA_Camera* camera = activePlayerCamera.get()) camera->RemoveTarget();
}

void VEXA_SceneManager::SetBehavior(int behaviorIndex) {
  if (VEXA_Settings* settings = VEXASettings()) {
    // The settings are written before the event, so handlers read the new selection. The index is
    // stored without a range check, and the event is raised even when there are no settings.
    settings->overrideBehavior = true;
    settings->behaviorSelectedIndex = behaviorIndex;
  }
  detail::GuardedRaise(*this, [] { VEXA_Events::Event_OnBehaviorChanged(); });
}

void VEXA_SceneManager::ClearBehavior() {
  // The selected index is left as it was; only the override is switched off.
  if (VEXA_Settings* settings = VEXASettings()) settings->overrideBehavior = false;
  detail::GuardedRaise(*this, [] { VEXA_Events::Event_OnBehaviorChanged(); });
}

void VEXA_SceneManager::SetMobileController(VEXA_Settings::MobileController mobileController) {
  // No event accompanies this change, so code that depends on it has to read the setting again.
  if (VEXA_Settings* settings = VEXASettings()) settings->mobileController = mobileController;
}

void VEXA_SceneManager::ChangeCamera() {
  if (VEXA_Camera* camera = activePlayerCamera.get()) camera->ChangeCamera();
}

// ---------------------------------------------------------------------------
// Bus handlers

void VEXA_SceneManager::VEXA_Events_OnVEXASpawned(VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return;
  if (!Listed(vehicle)) allVehicles.emplace_back(vehicle);
  // Each newly spawned vehicle takes over as player while this option is on, unless it opts out.
  // AI vehicles have their own event, whose handler only lists them.
  if (registerLastVehicleAsPlayer && !vehicle->neverAutoRegister) RegisterPlayer(vehicle);
}

void VEXA_SceneManager::VEXA_Events_OnVEXAAISpawned(VEXA_CarController* vehicle) {
  if (vehicle != nullptr && !Listed(vehicle)) allVehicles.emplace_back(vehicle);
}

void VEXA_SceneManager::VEXA_Events_OnVEXAPlayerDestroyed(VEXA_CarController* vehicle) { RemoveVehicle(vehicle); }

void VEXA_SceneManager::VEXA_Events_OnVEXAAIDestroyed(VEXA_CarController* vehicle) { RemoveVehicle(vehicle); }

void VEXA_SceneManager::AdoptCamera(VEXA_Camera* camera) {
  activePlayerCamera = platform::Ref<VEXA_Camera>(camera);
  TargetPlayerCamera();
}

void VEXA_SceneManager::VEXA_Events_OnVEXACameraSpawned(VEXA_Camera* camera) {
  if (camera != nullptr) AdoptCamera(camera);
}

void VEXA_SceneManager::VEXA_Events_OnVEXAUISpawned(VEXA_UIManager* canvas) {
  if (canvas != nullptr) activePlayerCanvas = platform::Ref<VEXA_UIManager>(canvas);
}

void VEXA_SceneManager::VEXA_Events_OnVEXAUIDestroyed(VEXA_UIManager* canvas) {
  // The comparison matters when canvases are exchanged: if the new one is announced before the old
  // one is destroyed, the late notice must not clear the new reference.
  if (canvas != nullptr && activePlayerCanvas.get() == canvas) activePlayerCanvas.Reset();
}

// ---------------------------------------------------------------------------
// Transport

void VEXA_SceneManager::Transport(platform::Vector3 position, platform::Quaternion rotation) {
  if (VEXA_CarController* player = activePlayerVehicle.get()) Transport(player, position, rotation, true);
}

void VEXA_SceneManager::Transport(VEXA_CarController* vehicle, platform::Vector3 position,
                                  platform::Quaternion rotation) {
  Transport(vehicle, position, rotation, true);
}

void VEXA_SceneManager::Transport(VEXA_CarController* vehicle, platform::Vector3 position,
                                  platform::Quaternion rotation, bool resetVelocity) {
  if (vehicle == nullptr) return;
  platform::Rigidbody* body = vehicle->Rigid().get();
  if (body == nullptr) return;

  platform::Rigidbody* trailerBody = nullptr;
  platform::Vector3 trailerOffset;
  platform::Quaternion trailerRotation = platform::Quaternion::identity();
  if (VEXA_TrailerController* trailer = vehicle->ConnectedTrailer()) {
    trailerBody = trailer->Rigid();
    if (trailerBody != nullptr) {
      // The trailer's pose is stored relative to the car before anything moves. With the car at
      // the origin and the trailer at (0, 0, -6), a move to (100, 0, 0) with a yaw of 90 degrees
      // turns the offset into (-6, 0, 0) and puts the trailer at (94, 0, 0).
      const platform::Quaternion inverse = platform::Quaternion::Inverse(body->rotation());
      trailerOffset = inverse * (trailerBody->position() - body->position());
      trailerRotation = inverse * trailerBody->rotation();
    }
  }

  VEXA_Camera* camera = activePlayerCamera.get();
  if (camera != nullptr && camera->TargetVehicle() == vehicle) camera->ResetHoodMotion();

  // Bodies jointed below the root (attached parts) keep their pose relative to
  // it; left where they were, their joints would drag the car back.
  const platform::Quaternion toRoot = platform::Quaternion::Inverse(body->rotation());
  const platform::Vector3 rootFrom = body->position();
  ForEachBodyBelow(vehicle->transform(), [&](platform::Rigidbody& part) {
    // The root and the trailer get their own teleports below, so they are left out here even when
    // they sit in this hierarchy.
    if (&part == body || &part == trailerBody) return;
    TeleportBody(&part, position + rotation * (toRoot * (part.position() - rootFrom)),
                 rotation * (toRoot * part.rotation()), resetVelocity);
  });
  TeleportBody(body, position, rotation, resetVelocity);
  // The wheels are reset even when the velocity is kept; only the stored `solverDrive` below
  // depends on `resetVelocity`.
  ResetWheels(*vehicle);
  if (resetVelocity)
    for (const platform::Ref<VEXA_WheelCollider>& wheel : vehicle->AllWheelColliders())
      if (VEXA_WheelCollider* w = wheel.get()) w->solverDrive = 0.0f;

  if (trailerBody != nullptr)
    TeleportBody(trailerBody, position + rotation * trailerOffset, rotation * trailerRotation, resetVelocity);
}

void VEXA_SceneManager::TeleportBody(platform::Rigidbody* body, platform::Vector3 position,
                                     platform::Quaternion rotation, bool resetVelocity) {
  if (body == nullptr) return;
  auto& pending = *pendingInterpolation;
  const platform::Ref<platform::Rigidbody> key(body);
  const auto found = pending.find(key);
  const bool wasPending = found != pending.end();
  // A second teleport before the physics step finds the body's mode already set to None, so the
  // mode saved by the first one must be used or the original would be lost.
  const platform::RigidbodyInterpolation remembered = wasPending ? found->second : body->interpolation();

  body->SetInterpolation(platform::RigidbodyInterpolation::None);
  if (resetVelocity && !body->isKinematic()) {
    body->SetVelocity(platform::Vector3::zero());
    body->SetAngularVelocity(platform::Vector3::zero());
  }
  body->Teleport(position, rotation);
  // Zeroing again after the move makes the body end at rest whatever the teleport did to its
  // velocities. Kinematic bodies are skipped both times.
  if (resetVelocity && !body->isKinematic()) {
    body->SetVelocity(platform::Vector3::zero());
    body->SetAngularVelocity(platform::Vector3::zero());
  }

  if (remembered == platform::RigidbodyInterpolation::None) return;
  pending[key] = remembered;
  // A restore is already waiting for this body, and one is enough for any number of teleports
  // before it runs.
  if (wasPending) return;
  // A disabled manager does not start the coroutine but restores the mode at once, so the entry
  // does not stay pending.
  if (isActiveAndEnabled())
    StartCoroutine(RestoreInterpolationAfterStep(key));
  else
    RestoreInterpolationNow(key);
}

// The reference is taken by value because the coroutine outlives the caller's local key once it
// suspends.
platform::Coroutine VEXA_SceneManager::RestoreInterpolationAfterStep(platform::Ref<platform::Rigidbody> body) {
  co_await platform::WaitForFixedUpdate{};
  RestoreInterpolationNow(body);
}

void VEXA_SceneManager::RestoreInterpolationNow(const platform::Ref<platform::Rigidbody>& body) {
  auto& pending = *pendingInterpolation;
  const auto found = pending.find(body);
  if (found == pending.end()) return;
  const platform::RigidbodyInterpolation mode = found->second;
  // The entry goes even if the body has been destroyed in the meantime, so the map keeps no dead
  // keys.
  pending.erase(found);
  if (platform::Rigidbody* b = body.get()) b->SetInterpolation(mode);
}

// ---------------------------------------------------------------------------
// Terrain cache

std::unique_ptr<VEXA_SceneManager::Terrains> VEXA_SceneManager::MakeEntry(platform::Terrain* terrain) const {
  if (terrain == nullptr || terrain->terrainData == nullptr) return nullptr;
  platform::TerrainData& data = *terrain->terrainData;
  auto entry = std::make_unique<Terrains>();
  entry->terrain = terrain;
  entry->mTerrainData = &data;
  if (platform::Collider* collider = terrain->GetComponent<platform::Collider>()) {
    entry->colliderComponent = collider;
    entry->terrainCollider = collider->sharedMaterial();
  }
  entry->alphamapWidth = data.alphamapWidth();
  entry->alphamapHeight = data.alphamapHeight();
  entry->mSplatmapData = data.GetAlphamaps(0, 0, entry->alphamapWidth, entry->alphamapHeight);
  const std::size_t cells =
      static_cast<std::size_t>(entry->alphamapWidth) * static_cast<std::size_t>(entry->alphamapHeight);
  // The layer count follows from the data: 2 by 2 cells with 12 weights give 3 layers. An empty
  // map gives 0 instead of dividing by zero.
  entry->mNumTextures = cells == 0 ? 0.0f : static_cast<float>(entry->mSplatmapData.size() / cells);
  return entry;
}

platform::Coroutine VEXA_SceneManager::GetAllTerrains() {
  co_await platform::WaitForFixedUpdate{};
  allTerrains.assign(platform::Terrain::activeTerrains().begin(), platform::Terrain::activeTerrains().end());
  co_await platform::WaitForFixedUpdate{};
  if (allTerrains.empty()) {
    terrainsInitialized = true;
    co_return;
  }
  terrains->clear();
  terrains->resize(allTerrains.size());
  // Each terrain without data costs one frame of waiting. GetTerrain reassigns `allTerrains`,
  // which would break this loop across a suspension, but it returns early until
  // `terrainsInitialized` is set.
  for (const platform::Ref<platform::Terrain>& terrain : allTerrains) {
    if (terrain && terrain->terrainData != nullptr) continue;
    if (terrain) {
      platform::Debug::LogError(
          "Terrain data of the " + terrain->gameObject().name() + " is missing! Check the terrain data...", this);
    }
    co_await platform::NextFrame{};
  }
  // Slots match `allTerrains` by index at this point, and a terrain that is gone or has no data
  // leaves a null slot that readers must skip.
  for (std::size_t i = 0; i < allTerrains.size(); ++i) (*terrains)[i] = MakeEntry(allTerrains[i].get());
  terrainsInitialized = true;
}

const VEXA_SceneManager::Terrains* VEXA_SceneManager::GetTerrain(const platform::Collider* groundCollider) {
  if (!terrainsInitialized || groundCollider == nullptr) return nullptr;
  for (const std::unique_ptr<Terrains>& entry : *terrains)
    if (entry != nullptr && entry->colliderComponent == groundCollider) return entry.get();

  // A terrain that appeared after the first scan is cached on its first lookup. Ground that is no
  // terrain, or one without data, yields null and is looked up again next time.
  platform::Terrain* terrain = groundCollider->GetComponent<platform::Terrain>();
  if (terrain == nullptr) return nullptr;
  std::unique_ptr<Terrains> made = MakeEntry(terrain);
  if (made == nullptr) return nullptr;

  std::vector<std::unique_ptr<Terrains>> rebuilt;
  // Null slots and entries of vanished terrains are dropped, so indices no longer match
  // `allTerrains`. Kept entries move by pointer, so addresses handed out earlier stay valid for
  // them but not for the dropped ones.
  for (std::unique_ptr<Terrains>& entry : *terrains)
    if (entry != nullptr && entry->terrain) rebuilt.push_back(std::move(entry));
  // The address is taken before the move empties `made`; the entry itself stays in place on the
  // heap.
  const Terrains* result = made.get();
  rebuilt.push_back(std::move(made));
  terrains.get() = std::move(rebuilt);
  allTerrains.assign(platform::Terrain::activeTerrains().begin(), platform::Terrain::activeTerrains().end());
  return result;
}

}  // namespace QuorvaneGames
