/*
 * Runs a vehicle menu over a list that is spawned once and afterwards only switched on and off.
 * Start fills the list, then either runs the warm-up pass or shows the stored choice at once.
 * Stepping and selecting are ignored while the pass runs. The selected index drives which vehicle
 * is visible and is stored only when the player confirms it. Selecting hands the vehicle over and
 * stops the camera's orbit; deselecting brings it back and starts the orbit again.
 */
#include "vexa/demo/VEXA_CarSelectionExample.h"

#include <algorithm>
#include <cstdio>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_CameraCarSelection.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/canvas.h"

namespace QuorvaneGames {

namespace {

VEXA_DeformationSolver* SelectionSolverOf(VEXA_CarController* vehicle) {
  return vehicle != nullptr ? vehicle->gameObject().GetComponentInChildren<VEXA_DeformationSolver>(true) : nullptr;
}

// The warm-up waits only on a running solver, since one that is switched off might never finish.
bool SelectionSolverRunning(const VEXA_DeformationSolver* solver) {
  return solver != nullptr && solver->isActiveAndEnabled() && solver->gameObject().activeInHierarchy();
}

}  // namespace

float VEXA_CarSelectionExample::WarmUpProgress() const {
  // Also reads 1 before a pass has begun, so a full value alone does not prove that one has run.
  if (warmUpTotal <= 0) return 1.0f;
  return std::clamp(static_cast<float>(warmUpDone) / static_cast<float>(warmUpTotal), 0.0f, 1.0f);
}

// A stored 7 with four vehicles becomes 3, so a choice saved with a longer list still gives a
// valid index.
int VEXA_CarSelectionExample::StoredVehicleIndex(int count) {
  if (count <= 0) return 0;
  return std::clamp(platform::Prefs::GetInt(kSelectedVehicleKey, 0), 0, count - 1);
}

void VEXA_CarSelectionExample::Start() {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  // A camera assigned beforehand wins over the scene manager's.
  if (VEXOCamera.get() == nullptr && manager != nullptr) VEXOCamera = manager->activePlayerCamera;
  const VEXA_DemoVehicles* registry = VEXA_DemoVehicles::Instance();
  if (registry == nullptr) {
    platform::Debug::LogError(kNoRegistry, this);
    // The list stays empty, which the stepping and selecting methods treat as nothing to do.
    return;
  }
  platform::Vector3 at;
  platform::Quaternion facing = platform::Quaternion::identity();
  if (const platform::Transform* spot = spawnPosition.get()) {
    at = spot->position();
    facing = spot->rotation();
  }
  for (const platform::TemplateRef& entry : registry->vehicles) {
    const platform::GameObject* root = entry.get();
    const VEXA_CarController* vehicleTemplate = root != nullptr ? root->GetComponent<VEXA_CarController>() : nullptr;
    // Skipped entries leave no gap, so indices count the spawned list and can differ from registry
    // positions.
    if (vehicleTemplate == nullptr) continue;
    VEXA_CarController* vehicle = VEXA::SpawnVEXO(vehicleTemplate, at, facing, false, false, false);
    if (vehicle != nullptr) {
      if (isNight)
        if (VEXA_Lights* lights = vehicle->Lights().get()) lights->lowBeamHeadlights = true;
      vehicle->gameObject().SetActive(false);
    }
    // A failed spawn still takes a place in the list, which is why later code checks each entry
    // for null.
    spawnedVehicles.emplace_back(vehicle);
  }
  selectedIndex = StoredVehicleIndex(static_cast<int>(spawnedVehicles.size()));
  if (warmUpAllVehicles && !spawnedVehicles.empty())
    StartCoroutine(WarmUp());
  else
    SpawnVehicle();
  SetOrbit(true);
}

// A stopped pass never reaches its own ending, so the flag and the menu lock are undone here. The
// completion event is not raised in that case.
void VEXA_CarSelectionExample::OnDisable() {
  StopAllCoroutines();
  if (!warmingUp) return;
  warmingUp = false;
  SetMenuInteractable(true);
}

platform::Coroutine VEXA_CarSelectionExample::WarmUp() {
  warmUpDone = 0;
  warmingUp = true;
  warmUpTotal = static_cast<int>(spawnedVehicles.size());
  SetMenuInteractable(false);
  for (int i = 0; i < warmUpTotal; ++i) {
    // References are held instead of raw pointers, because the vehicle or its solver may be
    // destroyed while the coroutine is suspended. They are looked up again after each wait.
    const platform::Ref<VEXA_CarController> vehicle = spawnedVehicles[static_cast<std::size_t>(i)];
    if (vehicle.get() != nullptr) {
      // Shows this vehicle alone, so its solver can run while the others rest.
      for (const auto& other : spawnedVehicles)
        if (other.get() != nullptr) other->gameObject().SetActive(other.get() == vehicle.get());
      const platform::Ref<VEXA_DeformationSolver> solver(SelectionSolverOf(vehicle.get()));
      // A value of -1 means no cap was changed, so there is none to restore.
      int savedCap = -1;
      if (SelectionSolverRunning(solver.get())) {
        savedCap = solver->islandsPerBuildStep;
        solver->islandsPerBuildStep = 0;
      }
      // A setting of 0 still allows one second. The deadline uses real time, so a paused or slowed
      // game cannot stretch it.
      const float timeout = std::max(1.0f, warmUpTimeoutPerVehicle);
      const float deadline = platform::Time::realtimeSinceStartup() + timeout;
      while (SelectionSolverRunning(solver.get()) && !solver->IslandsBuilt() &&
             platform::Time::realtimeSinceStartup() < deadline)
        co_await platform::WaitForFixedUpdate{};
      // Warns only when time ran out on a solver that still runs; a vehicle or solver that
      // vanished ends the wait silently.
      if (SelectionSolverRunning(solver.get()) && !solver->IslandsBuilt() && vehicle.get() != nullptr) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(timeout));
        platform::Debug::LogWarning("VEXA_CarSelectionExample: warm-up of '" + vehicle->gameObject().name() +
                                        "' timed out after " + seconds +
                                        "s. Its deformation solver had not finished building; the first switch onto "
                                        "this vehicle may still stutter.",
                                    vehicle.get());
      }
      if (savedCap >= 0 && solver.get() != nullptr) solver->islandsPerBuildStep = savedCap;
    }
    // Missing and timed-out vehicles count too, so progress still reaches 1.
    warmUpDone += 1;
    co_await platform::NextFrame{};
  }
  // Cleared before the event is raised, so listeners can already step or select.
  warmingUp = false;
  SpawnVehicle();
  SetMenuInteractable(true);
  onWarmUpCompleted.Invoke();
}

void VEXA_CarSelectionExample::SetMenuInteractable(bool interactable) {
  if (platform::CanvasGroup* group = menuCanvasGroup.get()) {
    group->interactable = interactable;
    group->blocksRaycasts = interactable;
  }
}

// Writes the clamped index back, so callers can store or step from it afterwards. May still return
// null for a vehicle that no longer exists.
VEXA_CarController* VEXA_CarSelectionExample::Selected() {
  if (spawnedVehicles.empty()) return nullptr;
  selectedIndex = std::clamp(selectedIndex, 0, static_cast<int>(spawnedVehicles.size()) - 1);
  return spawnedVehicles[static_cast<std::size_t>(selectedIndex)].get();
}

void VEXA_CarSelectionExample::SpawnVehicle() {
  if (spawnedVehicles.empty()) return;
  VEXA_CarController* selected = Selected();
  // The selected vehicle is switched off as well, so showing the same one again turns it off and
  // on.
  for (const auto& vehicle : spawnedVehicles)
    if (vehicle.get() != nullptr) vehicle->gameObject().SetActive(false);
  if (selected != nullptr) selected->gameObject().SetActive(true);
}

void VEXA_CarSelectionExample::NextVehicle() {
  if (warmingUp || spawnedVehicles.empty()) return;
  // Wraps around: with four vehicles, 3 is followed by 0, and stepping back from 0 gives 3.
  selectedIndex = selectedIndex + 1 >= static_cast<int>(spawnedVehicles.size()) ? 0 : selectedIndex + 1;
  SpawnVehicle();
}

void VEXA_CarSelectionExample::PreviousVehicle() {
  if (warmingUp || spawnedVehicles.empty()) return;
  selectedIndex = selectedIndex - 1 < 0 ? static_cast<int>(spawnedVehicles.size()) - 1 : selectedIndex - 1;
  SpawnVehicle();
}

// The choice is stored before the scene change, which comes last because it may end this scene.
void VEXA_CarSelectionExample::SelectVehicle() {
  if (warmingUp) return;
  VEXA_CarController* selected = Selected();
  if (selected == nullptr) return;
  if (VEXA_Camera* camera = VEXOCamera.get()) camera->ChangeCamera(VEXA_Camera::CameraMode::TPS);
  VEXA::RegisterPlayerVehicle(platform::Ref<VEXA_CarController>(selected), true, true);
  selected->StartEngine();
  selected->canControl = true;
  platform::Prefs::SetInt(kSelectedVehicleKey, selectedIndex);
  SetOrbit(false);
  if (!nextScene.empty()) OpenScene();
}

// The camera and the player registration are reset even when no vehicle is left to return.
void VEXA_CarSelectionExample::DeSelectVehicle() {
  VEXA_CarController* selected = Selected();
  if (VEXA_Camera* camera = VEXOCamera.get()) {
    camera->ChangeCamera(VEXA_Camera::CameraMode::TPS);
    camera->ResetCamera();
  }
  VEXA::DeRegisterPlayerVehicle();
  if (selected == nullptr) {
    SetOrbit(true);
    return;
  }
  // Detached before the move, so the vehicle goes back to the display spot without its trailer.
  if (VEXA_TrailerController* trailer = selected->ConnectedTrailer()) trailer->DetachTrailer();
  platform::Vector3 at;
  platform::Quaternion facing = platform::Quaternion::identity();
  if (const platform::Transform* spot = spawnPosition.get()) {
    at = spot->position();
    facing = spot->rotation();
  }
  VEXA::Transport(platform::Ref<VEXA_CarController>(selected), at, facing, true);
  selected->KillEngine();
  selected->canControl = false;
  SetOrbit(true);
}

// Does not check for an empty name; SelectVehicle does so before calling.
void VEXA_CarSelectionExample::OpenScene() { platform::SceneManager::LoadScene(nextScene); }

void VEXA_CarSelectionExample::SetOrbit(bool enabled) {
  // Without a camera, or without an orbit component on its object, this does nothing.
  if (VEXA_Camera* camera = VEXOCamera.get())
    if (auto* orbit = camera->GetComponent<VEXA_CameraCarSelection>()) orbit->SetEnabled(enabled);
}

}  // namespace QuorvaneGames
