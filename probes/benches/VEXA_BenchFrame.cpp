#include "vexa/probes/benches/VEXA_BenchFrame.h"

#include <algorithm>
#include <memory>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames::VEXA_BenchFrame {

namespace {

VEXA_Input* BenchInputStage(VEXA_CarController* vehicle) {
  return vehicle != nullptr ? vehicle->Inputs().get() : nullptr;
}

}  // namespace

VEXA_BenchSpawnPoint FindSpawnPoint() {
  VEXA_BenchSpawnPoint point;
  if (platform::GameObject* object = platform::GameObject::Find(SpawnPointName)) {
    point.found = true;
    point.position = object->transform().position();
    point.rotation = object->transform().rotation();
  }
  return point;
}

int VehicleCount() {
  const VEXA_DemoVehicles* registry = VEXA_DemoVehicles::Instance();
  return registry != nullptr ? static_cast<int>(registry->vehicles.size()) : 0;
}

const VEXA_CarController* VehicleTemplate(int index) {
  const VEXA_DemoVehicles* registry = VEXA_DemoVehicles::Instance();
  if (registry == nullptr || index < 0 || index >= static_cast<int>(registry->vehicles.size())) return nullptr;
  const platform::GameObject* root = registry->vehicles[static_cast<std::size_t>(index)].get();
  return root != nullptr ? root->GetComponent<VEXA_CarController>() : nullptr;
}

std::string VehicleName(int index) {
  const VEXA_DemoVehicles* registry = VEXA_DemoVehicles::Instance();
  if (registry == nullptr || index < 0 || index >= static_cast<int>(registry->vehicles.size())) return "---";
  const platform::GameObject* root = registry->vehicles[static_cast<std::size_t>(index)].get();
  return root != nullptr ? root->name() : "---";
}

VEXA_CarController* SpawnVehicle(int& selectedVehicleIndex, const VEXA_BenchSpawnPoint& spawnPoint, float lift) {
  const int count = VehicleCount();
  if (count <= 0) return nullptr;
  selectedVehicleIndex = std::clamp(selectedVehicleIndex, 0, count - 1);
  const platform::Vector3 position =
      (spawnPoint.found ? spawnPoint.position : platform::Vector3::up()) + platform::Vector3::up() * lift;
  const platform::Quaternion rotation = spawnPoint.found ? spawnPoint.rotation : platform::Quaternion::identity();
  if (VEXA_SceneManager* manager = VEXA_SceneManager::Existing())
    if (VEXA_CarController* old = manager->activePlayerVehicle.get()) {
      VEXA::DeRegisterPlayerVehicle();
      platform::Destroy(&old->gameObject());
    }
  return VEXA::SpawnVEXO(VehicleTemplate(selectedVehicleIndex), position, rotation, true, true, true);
}

void ResetVehicle(VEXA_CarController* vehicle, const VEXA_BenchSpawnPoint& spawnPoint, float lift) {
  if (vehicle == nullptr) return;
  const platform::Vector3 position =
      (spawnPoint.found ? spawnPoint.position : platform::Vector3::up()) + platform::Vector3::up() * lift;
  const platform::Quaternion rotation = spawnPoint.found ? spawnPoint.rotation : platform::Quaternion::identity();
  VEXA_SceneManager::Instance()->Transport(vehicle, position, rotation, true);
  if (platform::Rigidbody* body = vehicle->Rigid().get(); body != nullptr && !body->isKinematic()) {
    body->SetVelocity(platform::Vector3::zero());
    body->SetAngularVelocity(platform::Vector3::zero());
  }
  if (VEXA_Input* input = BenchInputStage(vehicle)) input->DisableOverrideInputs();
}

void OverrideInputs(VEXA_CarController* vehicle, float throttle, float brake, float steer, float handbrake) {
  VEXA_Input* input = BenchInputStage(vehicle);
  if (input == nullptr) return;
  auto record = std::make_shared<VEXA_Inputs>();
  record->throttleInput = throttle;
  record->brakeInput = brake;
  record->steerInput = steer;
  record->handbrakeInput = handbrake;
  input->OverrideInputs(std::move(record));
}

void ReleaseInputs(VEXA_CarController* vehicle) {
  if (VEXA_Input* input = BenchInputStage(vehicle)) input->DisableOverrideInputs();
}

int StepSelection(int index, int count, int delta) {
  if (count <= 0) return 0;
  const int next = index + delta;
  if (next < 0) return count - 1;
  if (next >= count) return 0;
  return next;
}

void StopTest(platform::Behaviour& bench, bool& testRunning, platform::CoroutineHandle& routine,
              VEXA_CarController* vehicle) {
  bench.StopAllCoroutines();
  routine = {};
  if (!testRunning) return;
  testRunning = false;
  ReleaseInputs(vehicle);
}

bool DrawVehiclePicker(int& selectedVehicleIndex, bool testRunning, const VEXA_BenchStyles& styles) {
  namespace Panel = platform::Panel;
  const int count = VehicleCount();
  if (count <= 0) return false;
  Panel::Label("Vehicle", styles.header);
  Panel::BeginHorizontal();
  const float nameWidth = std::max(Panel::AvailableWidth() - 2.0f * 30.0f - 8.0f, 1.0f);
  if (Panel::Button("<", 30.0f) && !testRunning)
    selectedVehicleIndex = StepSelection(selectedVehicleIndex, count, -1);
  Panel::Label(VehicleName(std::clamp(selectedVehicleIndex, 0, count - 1)), styles.header, nameWidth);
  if (Panel::Button(">", 30.0f) && !testRunning)
    selectedVehicleIndex = StepSelection(selectedVehicleIndex, count, +1);
  Panel::EndHorizontal();
  const bool wasEnabled = Panel::enabled();
  Panel::SetEnabled(!testRunning);
  const bool spawn = Panel::Button("Spawn Vehicle", 0.0f, 30.0f);
  Panel::SetEnabled(wasEnabled);
  return spawn;
}

void DrawResultRow(bool passed, std::string_view heading, std::string_view detail, const VEXA_BenchStyles& styles,
                   float spaceAfter) {
  namespace Panel = platform::Panel;
  Panel::BeginHorizontal();
  Panel::Label(passed ? "[PASS]" : "[FAIL]", passed ? styles.pass : styles.fail, 50.0f);
  Panel::Label(heading, styles.label);
  Panel::EndHorizontal();
  std::string indented = "    ";
  indented += detail;
  Panel::Label(indented, styles.small);
  Panel::Space(spaceAfter);
}

bool BeginResults(bool hasRows, std::string_view emptyText, platform::Vector2& resultsScroll,
                  const VEXA_BenchStyles& styles) {
  namespace Panel = platform::Panel;
  Panel::Label("Test Results", styles.title);
  if (!hasRows) {
    Panel::Label(emptyText, styles.label);
    return false;
  }
  Panel::BeginScrollView(resultsScroll);
  return true;
}

void EndResults() { platform::Panel::EndScrollView(); }

}  // namespace QuorvaneGames::VEXA_BenchFrame
