/*
 * Replaces the player's vehicle with the selected registry entry at the place, heading and speed
 * of the old one. Spawn swaps at once when a pooled vehicle is ready, and otherwise goes through a
 * coroutine that covers the work with a loading overlay. An optional pre-warm pass fills the pool
 * beforehand, whose slots use the same indices as the registry. The run state holds the pool, the
 * overlay and two busy flags, and Spawn does nothing while either flag is set. Disabling the
 * component stops the coroutines and clears both flags.
 */
#include "vexa/demo/VEXA_Demo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/platform/ui/ui.h"

namespace QuorvaneGames {

namespace {

using platform::Quaternion;
using platform::Vector3;

constexpr float kDemoLift = 0.5f;          // m, spawns stand this far above the pose they take
constexpr float kDemoWarmUpLift = 500.0f;  // m, pre-warmed vehicles are spawned this far up, out of sight

// One decimal, as the warnings print timeouts.
std::string DemoSeconds(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds));
  return text;
}

// The index must lie within the registry. Gives null for an empty entry and for one without a car
// controller on its root.
const VEXA_CarController* DemoTemplate(const VEXA_DemoVehicles& registry, int index) {
  const platform::GameObject* root = registry.vehicles[static_cast<std::size_t>(index)].get();
  return root != nullptr ? root->GetComponent<VEXA_CarController>() : nullptr;
}

VEXA_DeformationSolver* DemoSolverOf(VEXA_CarController* vehicle) {
  return vehicle != nullptr ? vehicle->gameObject().GetComponentInChildren<VEXA_DeformationSolver>(true) : nullptr;
}

// The solver still has islands to build and is running.
bool DemoSolverBuilding(VEXA_DeformationSolver* solver) {
  // A solver that is switched off does not count as building, so the waits below do not sit out
  // their timeout on it.
  return solver != nullptr && solver->isActiveAndEnabled() && solver->gameObject().activeInHierarchy() &&
         !solver->IslandsBuilt();
}

void DemoLowBeams(VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return;
  if (VEXA_Lights* lights = vehicle->Lights().get()) lights->lowBeamHeadlights = true;
}

platform::RectTransform* DemoRect(platform::GameObject& object, platform::Vector2 position, platform::Vector2 size) {
  auto* rect = object.AddComponent<platform::RectTransform>();
  // Anchors and pivot are all centred, so the position is an offset from the parent's middle.
  rect->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
  return rect;
}

}  // namespace

float VEXA_Demo::WarmUpProgress() const {
  // Also 1 before a pass has set its total. Three of eight done gives 0.375.
  if (run_->warmUpTotal <= 0) return 1.0f;
  return std::clamp(static_cast<float>(run_->warmUpDone) / static_cast<float>(run_->warmUpTotal), 0.0f, 1.0f);
}

platform::GameObject* VEXA_Demo::LoadingOverlay() const { return run_->overlay.get(); }
platform::Text* VEXA_Demo::LoadingSubLabel() const { return run_->subLabel.get(); }
platform::RectTransform* VEXA_Demo::LoadingSpinner() const { return run_->spinner.get(); }

// Only the lower end is bounded here; SpawnNow clamps the upper end once it knows the registry's
// size.
void VEXA_Demo::SelectVehicle(int index) { selectedVehicleIndex = std::max(0, index); }

std::uint8_t VEXA_Demo::SpinnerAlpha(int row, int column) {
  // The distance is taken from the middle of a grid running from 0 to 127.
  const float dy = static_cast<float>(row) - 63.5f, dx = static_cast<float>(column) - 63.5f;
  const float r = std::sqrt(dx * dx + dy * dy);
  // The ring is opaque between radii 51.5 and 60.5 and fades out over one texel on either side.
  const float ring = std::clamp(61.5f - r, 0.0f, 1.0f) * std::clamp(r - 50.5f, 0.0f, 1.0f);
  // Maps the angle to 0 to 1, so the ring brightens once around and ends in a sharp edge on the
  // left. At column 8, row 64 gets alpha 254 while row 63 gets 0.
  const float sweep = std::atan2(dy, dx) / (2.0f * 3.14159265358979f) + 0.5f;
  return static_cast<std::uint8_t>(std::clamp(ring * 255.0f * sweep, 0.0f, 255.0f));
}

// Ready means a swap needs no waiting: the slot holds a vehicle whose solver has finished, or
// which has no solver. A vehicle whose warm-up timed out is not ready until its islands are built.
bool VEXA_Demo::PooledVehicleReady(int index) const {
  const auto& pool = run_->pool;
  if (!useVehiclePool || pool.empty()) return false;
  VEXA_CarController* vehicle = pool[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(pool.size()) - 1))].get();
  if (vehicle == nullptr) return false;
  VEXA_DeformationSolver* solver = DemoSolverOf(vehicle);
  return solver == nullptr || solver->IslandsBuilt();
}

bool VEXA_Demo::IsPooledVehicle(const VEXA_CarController* vehicle) const {
  // Without this test a null argument would match any empty slot.
  if (vehicle == nullptr) return false;
  for (const auto& entry : run_->pool)
    if (entry.get() == vehicle) return true;
  return false;
}

// Never shrinks, so pooled vehicles keep their slots. Growing may move the entries, so take
// references to slots only after this call.
void VEXA_Demo::EnsurePoolSize(int size) {
  if (size > static_cast<int>(run_->pool.size())) run_->pool.resize(static_cast<std::size_t>(size));
}

void VEXA_Demo::Spawn() {
  // Either flag means a coroutine already owns the overlay and the vehicle swap.
  if (run_->warmingUp || run_->spawnInProgress) return;
  // Without the indicator, outside play or on an inactive object, the swap runs directly instead
  // of in a coroutine.
  if (!PooledVehicleReady(selectedVehicleIndex) && showLoadingIndicator && platform::Application::isPlaying() &&
      gameObject().activeInHierarchy()) {
    StartCoroutine(IndicatorSpawn());
    return;
  }
  SpawnNow();
}

// Everything that can fail in the registry is checked before the old vehicle is touched, so an
// early null return leaves the player's vehicle in place. The camera mode has already been applied
// by then.
VEXA_CarController* VEXA_Demo::SpawnNow() {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_Camera* camera = manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
  if (camera != nullptr) camera->cameraMode = cameraMode;

  // The pose to take: the player vehicle's, else the camera's; heading only.
  VEXA_CarController* old = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  Vector3 position;
  Quaternion rotation = Quaternion::identity();
  Vector3 velocity, angularVelocity;
  if (old != nullptr) {
    position = old->transform().position();
    rotation = old->transform().rotation();
    // Read now, because the old vehicle is switched off or destroyed before the new one can
    // receive these speeds.
    if (platform::Rigidbody* body = old->Rigid().get()) {
      velocity = body->velocity();
      angularVelocity = body->angularVelocity();
    }
  }
  // A position within 0.00001 m of the origin counts as no pose found, and the camera's is used
  // instead.
  if (position.sqrMagnitude() < 1e-10f && camera != nullptr) {
    position = camera->transform().position();
    rotation = camera->transform().rotation();
  }
  // Dropping pitch and roll puts the new vehicle upright: angles of (10, 135, 5) become (0, 135,
  // 0).
  rotation = Quaternion::Euler(0.0f, rotation.eulerAngles().y, 0.0f);
  const Vector3 spawnPosition = position + Vector3::up() * kDemoLift;

  const VEXA_DemoVehicles* registry = VEXA_DemoVehicles::Instance();
  if (registry == nullptr || registry->vehicles.empty()) {
    platform::Debug::LogError(
        "VEXA_DemoVehicles registry not found or empty. Assign at least one vehicle template in the registry before "
        "spawning.",
        this);
    return nullptr;
  }
  const int count = static_cast<int>(registry->vehicles.size());
  // With six entries a selection of 9 becomes 5. The clamped value is kept as the new selection.
  selectedVehicleIndex = std::clamp(selectedVehicleIndex, 0, count - 1);
  const VEXA_CarController* vehicleTemplate = DemoTemplate(*registry, selectedVehicleIndex);
  if (vehicleTemplate == nullptr) {
    platform::Debug::LogError("VEXA_Demo: the selected VEXA_DemoVehicles entry " + std::to_string(selectedVehicleIndex) +
                                  " has no vehicle template.",
                              this);
    return nullptr;
  }

  if (old != nullptr) {
    // Unregistered while it still exists and is active; only then is it put away or destroyed.
    VEXA::DeRegisterPlayerVehicle();
    // A pooled vehicle is merely switched off, since its slot still refers to it. One that came
    // from elsewhere is destroyed even when the pool is in use.
    if (useVehiclePool && IsPooledVehicle(old)) {
      old->gameObject().SetActive(false);
    } else {
      // Released before the replacement is spawned further down, while the old customizer is still
      // at hand.
      if (VEXA_Customizer* customizer = old->Customizer().get()) customizer->ReleaseSaveKey();
      platform::Destroy(&old->gameObject());
    }
  }

  VEXA_CarController* vehicle = nullptr;
  if (useVehiclePool) {
    // The pool must cover the whole registry, because the selection indexes both.
    EnsurePoolSize(count);
    platform::Ref<VEXA_CarController>& slot = run_->pool[static_cast<std::size_t>(selectedVehicleIndex)];
    vehicle = slot.get();
    if (vehicle != nullptr) {
      // The pose is set while the vehicle is still inactive, so it does not wake up where it was
      // last put away.
      vehicle->transform().SetPositionAndRotation(spawnPosition, rotation);
      vehicle->gameObject().SetActive(true);
      const platform::Ref<VEXA_CarController> ref(vehicle);
      VEXA::Transport(ref, spawnPosition, rotation, true);
      VEXA::RegisterPlayerVehicle(ref, true, true);
      if (repairOnReuse)
        if (VEXA_Damage* damage = vehicle->Damage().get()) damage->repairNow = true;
    } else {
      // An empty slot, or one whose vehicle has since been destroyed, is filled here and reused
      // from the next time on.
      vehicle = VEXA::SpawnVEXO(vehicleTemplate, spawnPosition, rotation, true, true, true);
      slot = platform::Ref<VEXA_CarController>(vehicle);
    }
  } else {
    vehicle = VEXA::SpawnVEXO(vehicleTemplate, spawnPosition, rotation, true, true, true);
  }
  // Speeds are set last, after the vehicle has been placed. Spin is carried over only together
  // with linear speed, so a vehicle that came from a standstill starts at rest.
  if (vehicle != nullptr && velocity.sqrMagnitude() >= 1e-10f)
    if (platform::Rigidbody* body = vehicle->Rigid().get()) {
      body->SetVelocity(velocity);
      body->SetAngularVelocity(angularVelocity);
    }
  if (isNight) DemoLowBeams(vehicle);
  return vehicle;
}

platform::Coroutine VEXA_Demo::IndicatorSpawn() {
  // Stays set until the overlay is hidden again, so further spawn requests are dropped and not
  // queued.
  run_->spawnInProgress = true;
  ShowLoadingIndicator();
  // Two frames pass first so the overlay can appear before SpawnNow does its work in one go.
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};
  // May be null after a failed spawn; the solver wait is then skipped and the overlay only runs
  // out its minimum time.
  const platform::Ref<VEXA_CarController> vehicle(SpawnNow());
  VEXA_DeformationSolver* solver = DemoSolverOf(vehicle.get());
  if (DemoSolverBuilding(solver)) {
    // Held as a reference, because the vehicle may be destroyed during the wait, which then ends
    // the loop.
    const platform::Ref<VEXA_DeformationSolver> watched(solver);
    // Even a setting of 0 waits up to one second. Real time is used, so pausing the game does not
    // hold the overlay open.
    const float timeout = std::max(1.0f, loadingIndicatorTimeout);
    const float deadline = platform::Time::realtimeSinceStartup() + timeout;
    while (DemoSolverBuilding(watched.get()) && platform::Time::realtimeSinceStartup() < deadline)
      co_await platform::NextFrame{};
    if (DemoSolverBuilding(watched.get()) && vehicle.get() != nullptr)
      platform::Debug::LogWarning("VEXA_Demo: deformation initialization for '" + vehicle->gameObject().name() +
                                      "' did not finish within " + DemoSeconds(timeout) +
                                      " seconds. Closing the loading indicator; the solver can continue initializing "
                                      "in the background.",
                                  vehicle.get());
  }
  // The minimum time is counted from here, after any wait for the solver. With a minimum of 0.25
  // and frames of 0.1 s, it ends after three frames.
  float shown = 0.0f;
  while (shown < loadingIndicatorMinDuration) {
    co_await platform::NextFrame{};
    shown += platform::Time::unscaledDeltaTime();
  }
  HideLoadingIndicator();
  run_->spawnInProgress = false;
}

// Spawns each registry vehicle far overhead, lets its solver finish, then switches it off and
// leaves it in its pool slot. With no registry entries it returns before any flag is set, so Spawn
// stays usable.
platform::Coroutine VEXA_Demo::PreWarm() {
  const VEXA_DemoVehicles* registry = VEXA_DemoVehicles::Instance();
  if (registry == nullptr || registry->vehicles.empty()) co_return;
  run_->warmUpDone = 0;
  // Both flags block Spawn, and the loop below also stops once the warm-up flag is cleared.
  run_->warmingUp = run_->spawnInProgress = true;
  run_->warmUpTotal = static_cast<int>(registry->vehicles.size());
  if (showLoadingIndicator) ShowLoadingIndicator();
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};

  // Sized before any slot is referenced and before the loop indexes into it.
  EnsurePoolSize(run_->warmUpTotal);
  Vector3 at = transform().position();
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  // Stays above the player's vehicle, or failing that above the camera, or else above this object.
  if (manager != nullptr && manager->activePlayerVehicle.get() != nullptr)
    at = manager->activePlayerVehicle->transform().position();
  else if (manager != nullptr && manager->activePlayerCamera.get() != nullptr)
    at = manager->activePlayerCamera->transform().position();
  at += Vector3::up() * kDemoWarmUpLift;

  for (int i = 0; i < run_->warmUpTotal && run_->warmingUp; ++i) {
    // Fetched again each round because frames have passed since the last. If it is gone or has
    // become shorter, the round spawns nothing.
    registry = VEXA_DemoVehicles::Instance();
    const VEXA_CarController* vehicleTemplate =
        registry != nullptr && i < static_cast<int>(registry->vehicles.size()) ? DemoTemplate(*registry, i) : nullptr;
    platform::Ref<VEXA_CarController>& slot = run_->pool[static_cast<std::size_t>(i)];
    // A slot that already holds a vehicle is not spawned into again; that vehicle is warmed up
    // instead.
    if (vehicleTemplate != nullptr && slot.get() == nullptr)
      slot = platform::Ref<VEXA_CarController>(
          VEXA::SpawnVEXO(vehicleTemplate, at, Quaternion::identity(), false, false, false));
    // The waits below use this copy, since a reference into the pool could go stale while the
    // coroutine is suspended.
    const platform::Ref<VEXA_CarController> vehicle = slot;
    if (vehicleTemplate != nullptr && vehicle.get() != nullptr) {
      if (isNight) DemoLowBeams(vehicle.get());
      const platform::Ref<VEXA_DeformationSolver> solver(DemoSolverOf(vehicle.get()));
      // Stays -1 when there is no running solver, so the restore below is skipped.
      int savedCap = -1;
      if (solver.get() != nullptr && solver->isActiveAndEnabled() && solver->gameObject().activeInHierarchy()) {
        savedCap = solver->islandsPerBuildStep;
        solver->islandsPerBuildStep = 0;
      }
      const float timeout = std::max(1.0f, warmUpTimeoutPerVehicle);
      const float deadline = platform::Time::realtimeSinceStartup() + timeout;
      // Ends when the islands are built, the solver stops running or is destroyed, or the deadline
      // passes.
      while (DemoSolverBuilding(solver.get()) && platform::Time::realtimeSinceStartup() < deadline)
        co_await platform::NextFrame{};
      if (DemoSolverBuilding(solver.get()) && vehicle.get() != nullptr)
        platform::Debug::LogWarning("VEXA_Demo: warm-up of '" + vehicle->gameObject().name() + "' timed out after " +
                                        DemoSeconds(timeout) +
                                        "s. Its deformation solver had not finished building; its first selection "
                                        "may still wait on the overlay.",
                                    vehicle.get());
      // The cap is restored after a timeout too, so an unfinished solver continues later at its
      // normal pace.
      if (savedCap >= 0 && solver.get() != nullptr) solver->islandsPerBuildStep = savedCap;
      if (vehicle.get() != nullptr) vehicle->gameObject().SetActive(false);
    }
    // Skipped and timed-out entries count as well, so the label always ends on a full count such
    // as 8 / 8.
    run_->warmUpDone += 1;
    if (platform::Text* sub = run_->subLabel.get())
      sub->text = std::to_string(run_->warmUpDone) + " / " + std::to_string(run_->warmUpTotal);
    co_await platform::NextFrame{};
  }
  run_->warmingUp = run_->spawnInProgress = false;
  // The overlay is reused by later spawns, so the count is replaced with the configured text.
  if (platform::Text* sub = run_->subLabel.get()) sub->text = loadingIndicatorSubText;
  HideLoadingIndicator();
}

void VEXA_Demo::RestartScene() {
  if (platform::Scene* scene = platform::SceneManager::GetActiveScene())
    platform::SceneManager::LoadScene(scene->buildIndex());
}

void VEXA_Demo::Quit() { platform::Application::Quit(); }

void VEXA_Demo::Start() {
  // Without the pool nothing would reuse the warmed vehicles, so both settings are needed.
  if (useVehiclePool && preWarmVehiclesOnStart) StartCoroutine(PreWarm());
}

void VEXA_Demo::Update() {
  platform::GameObject* overlay = run_->overlay.get();
  platform::RectTransform* spinner = run_->spinner.get();
  // Costs nearly nothing while the overlay is hidden or has not been built.
  if (overlay == nullptr || spinner == nullptr || !overlay->activeSelf()) return;
  // Unscaled time keeps the spinner turning while the game is paused.
  spinner->transform().Rotate(Vector3(0.0f, 0.0f, kSpinnerDegreesPerSecond * platform::Time::unscaledDeltaTime()));
}

// Stopped coroutines never reach the lines that hide the overlay and clear the flags. Without
// doing it here, Spawn would refuse every request after the component is enabled again.
void VEXA_Demo::OnDisable() {
  StopAllCoroutines();
  HideLoadingIndicator();
  run_->spawnInProgress = false;
  run_->warmingUp = false;
}

void VEXA_Demo::OnDestroy() { DestroyOverlay(); }

// Built on first use and kept afterwards, so text settings changed later do not reach an existing
// overlay's main label.
void VEXA_Demo::ShowLoadingIndicator() {
  if (run_->overlay.get() == nullptr) BuildOverlay();
  if (platform::GameObject* overlay = run_->overlay.get()) overlay->SetActive(true);
}

void VEXA_Demo::HideLoadingIndicator() {
  if (platform::GameObject* overlay = run_->overlay.get()) overlay->SetActive(false);
}

// Creates the canvas with its dimmer, spinner and labels under a root that stays inactive, so
// nothing half-built is shown. The overlay reference is stored last.
void VEXA_Demo::BuildOverlay() {
  RunState& run = *run_;
  // The sprite draws from this texture, so the run state keeps both for as long as the overlay may
  // need them.
  if (run.spinnerTexture == nullptr) {
    run.spinnerTexture = std::make_unique<platform::Texture2D>(kSpinnerSize, kSpinnerSize, false);
    run.spinnerTexture->SetName("VEXA_SpawnLoadingSpinner");
    // The texels are plain white and carry the shape in their alpha, which leaves the colour to
    // the image's tint.
    std::vector<platform::Color32> texels(static_cast<std::size_t>(kSpinnerSize * kSpinnerSize));
    for (int i = 0; i < kSpinnerSize; ++i)
      for (int j = 0; j < kSpinnerSize; ++j)
        texels[static_cast<std::size_t>(i * kSpinnerSize + j)] = platform::Color32(255, 255, 255, SpinnerAlpha(i, j));
    run.spinnerTexture->SetPixels32(texels);
    run.spinnerTexture->SetWrapMode(platform::TextureWrapMode::Clamp);
    run.spinnerTexture->Apply(false);
    run.spinnerSprite = platform::Sprite::Create(run.spinnerTexture.get(), 100.0f);
  }
  platform::GameObject* root = platform::GameObject::Create("VEXA_SpawnLoadingOverlay");
  root->SetActive(false);
  const int uiLayer = platform::LayerMask::NameToLayer("UI");
  // A negative index means the project has no such layer, and the objects then keep their default
  // one.
  if (uiLayer >= 0) root->SetLayer(uiLayer);
  auto* canvas = root->AddComponent<platform::Canvas>();
  canvas->renderMode = platform::Canvas::RenderMode::ScreenSpaceOverlay;
  canvas->sortingOrder = 500;
  auto* scaler = root->AddComponent<platform::CanvasScaler>();
  scaler->uiScaleMode = platform::CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920.0f, 1080.0f};
  // Weighs width and height equally when the screen's shape differs from the reference.
  scaler->matchWidthOrHeight = 0.5f;
  auto child = [&](const char* name) {
    platform::GameObject* object = platform::GameObject::Create(name, &root->transform());
    if (uiLayer >= 0) object->SetLayer(uiLayer);
    return object;
  };
  platform::GameObject* dim = child("Dim");
  // Anchors at opposite corners with zero extra size make the dimmer fill the whole canvas.
  dim->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* dimImage = dim->AddComponent<platform::Image>();
  dimImage->color = platform::Color(0.1f, 0.1f, 0.1f, 0.8f);
  // Catches clicks so they do not reach the interface behind it; the spinner and labels leave this
  // off.
  dimImage->raycastTarget = true;

  platform::GameObject* spinner = child("Spinner");
  // At 72 high and centred on 52, it spans 16 to 88 above the middle, clear of the label, whose
  // top is at 7.
  run.spinner = platform::Ref<platform::RectTransform>(DemoRect(*spinner, {0.0f, 52.0f}, {72.0f, 72.0f}));
  auto* spinnerImage = spinner->AddComponent<platform::Image>();
  spinnerImage->sprite = run.spinnerSprite;
  spinnerImage->color = platform::Color(1.0f, 0.478f, 0.0f, 1.0f);
  spinnerImage->raycastTarget = false;

  platform::GameObject* label = child("Label");
  DemoRect(*label, {0.0f, -18.0f}, {800.0f, 50.0f});
  auto* labelText = label->AddComponent<platform::Text>();
  labelText->text = loadingIndicatorTextString;
  labelText->fontSize = 34.0f;
  labelText->bold = true;
  labelText->color = platform::Color(0.92f, 0.92f, 0.95f, 1.0f);
  labelText->alignment = platform::TextAnchor::MiddleCenter;
  labelText->raycastTarget = false;

  // Needed even with an empty text when pre-warming is on, because that pass writes its count into
  // this label.
  if (!loadingIndicatorSubText.empty() || (useVehiclePool && preWarmVehiclesOnStart)) {
    platform::GameObject* sub = child("SubLabel");
    DemoRect(*sub, {0.0f, -52.0f}, {800.0f, 30.0f});
    auto* subText = sub->AddComponent<platform::Text>();
    subText->text = loadingIndicatorSubText;
    subText->fontSize = 17.0f;
    subText->color = platform::Color(0.62f, 0.64f, 0.7f, 1.0f);
    subText->alignment = platform::TextAnchor::MiddleCenter;
    subText->raycastTarget = false;
    run.subLabel = platform::Ref<platform::Text>(subText);
  }
  run.overlay = platform::Ref<platform::GameObject>(root);
}

void VEXA_Demo::DestroyOverlay() {
  RunState& run = *run_;
  if (platform::GameObject* overlay = run.overlay.get()) platform::Destroy(overlay);
  // With the references cleared, a later request for the indicator builds a new overlay.
  run.overlay = {};
  run.spinner = {};
  run.subLabel = {};
  // Let go before the texture it was created from is freed on the next line.
  run.spinnerSprite = {};
  run.spinnerTexture.reset();
}

}  // namespace QuorvaneGames
