/*
 * Spawns, resets and drives a demo vehicle for a bench, and draws the panel rows that pick it and
 * list results. The functions keep no state of their own: the selection index, spawn point, input
 * record, styles and coroutine handle belong to the caller and are passed in. An input override
 * set by OverrideInputs is lifted by ReleaseInputs, ResetVehicle or a StopTest during a running
 * test. BuildStyles has to run before its styles are handed to the drawing functions.
 */
#include "vexa/probes/benches/VEXA_BenchFrame.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames::VEXA_BenchFrame {

namespace {

// A missing vehicle and a vehicle without an input stage both come back as null, so callers need
// only one check.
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

// The result is the registry's own object, meant as the source for a spawn, not a vehicle in the
// scene. Null covers a missing registry, an index out of range, an empty slot and a root without a
// controller.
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

// The clamped index is written back to the caller: with 3 vehicles, 7 becomes 2. An empty registry
// returns null before anything is touched, so the current vehicle stays.
VEXA_CarController* SpawnVehicle(int& selectedVehicleIndex, const VEXA_BenchSpawnPoint& spawnPoint, float lift) {
  const int count = VehicleCount();
  if (count <= 0) return nullptr;
  selectedVehicleIndex = std::clamp(selectedVehicleIndex, 0, count - 1);
  // Without a spawn point the base is one unit above the origin, so a lift of 0.5 places the
  // vehicle at height 1.5.
  const platform::Vector3 position =
      (spawnPoint.found ? spawnPoint.position : platform::Vector3::up()) + platform::Vector3::up() * lift;
  const platform::Quaternion rotation = spawnPoint.found ? spawnPoint.rotation : platform::Quaternion::identity();
  if (VEXA_SceneManager* manager = VEXA_SceneManager::Existing())
    if (VEXA_CarController* old = manager->activePlayerVehicle.get()) {
      // Deregistered while the object still exists, so the registration is not left pointing at a
      // destroyed vehicle. The one replaced is the scene's active player vehicle, whoever spawned
      // it.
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
  // Velocities are cleared only on a body the solver moves; a kinematic one is left alone.
  if (platform::Rigidbody* body = vehicle->Rigid().get(); body != nullptr && !body->isKinematic()) {
    body->SetVelocity(platform::Vector3::zero());
    body->SetAngularVelocity(platform::Vector3::zero());
  }
  // A reset also ends the input override, so a manoeuvre must set its inputs after the reset, not
  // before.
  if (VEXA_Input* input = BenchInputStage(vehicle)) input->DisableOverrideInputs();
}

void OverrideInputs(VEXA_CarController* vehicle, std::shared_ptr<VEXA_Inputs>& record, float throttle, float brake,
                    float steer, float handbrake) {
  VEXA_Input* input = BenchInputStage(vehicle);
  if (input == nullptr) return;
  // Created on the first call and reused afterwards, so overriding in every physics step does not
  // allocate a new record. Clear must come before the four assignments, or it would wipe them.
  if (record == nullptr) record = std::make_shared<VEXA_Inputs>();
  record->Clear();
  record->throttleInput = throttle;
  record->brakeInput = brake;
  record->steerInput = steer;
  record->handbrakeInput = handbrake;
  input->OverrideInputs(record);
}

void ReleaseInputs(VEXA_CarController* vehicle) {
  if (VEXA_Input* input = BenchInputStage(vehicle)) input->DisableOverrideInputs();
}

// The size is the full 3D angle between the vectors; up only decides the sign. Forward (0,0,1)
// with velocity (10,0,10) gives a cosine of 0.707 and a cross product pointing up, so +45;
// velocity (-10,0,10) gives -45.
float SlipAngleDegrees(const platform::Vector3& forward, const platform::Vector3& velocity) {
  // Below about 0.32 m/s the direction of travel is mostly noise, so the angle counts as 0.
  if (velocity.sqrMagnitude() <= 0.1f) return 0.0f;
  const float root = std::sqrt(forward.sqrMagnitude() * velocity.sqrMagnitude());
  if (root < 1e-15f) return 0.0f;
  // Rounding can push the quotient slightly past 1, where acos would return NaN.
  const float cosine = std::clamp(platform::Vector3::Dot(forward, velocity) / root, -1.0f, 1.0f);
  const float angle = std::acos(cosine) * 57.29578f;
  const float side = platform::Vector3::Dot(platform::Vector3::up(), platform::Vector3::Cross(forward, velocity));
  // A side of exactly 0 counts as positive, so driving straight backwards reads +180.
  return side < 0.0f ? -angle : angle;
}

// Slots are front left, front right, rear left, rear right. A missing module, axle or wheel leaves
// its slot null without shifting the others, so callers must check each entry.
std::array<VEXA_WheelCollider*, 4> StabilityWheels(const VEXA_Stability* stability) {
  std::array<VEXA_WheelCollider*, 4> wheels{};
  if (stability == nullptr) return wheels;
  if (const VEXA_Axle* front = stability->frontAxle.get()) {
    wheels[0] = front->leftWheelCollider.get();
    wheels[1] = front->rightWheelCollider.get();
  }
  if (const VEXA_Axle* rear = stability->rearAxle.get()) {
    wheels[2] = rear->leftWheelCollider.get();
    wheels[3] = rear->rightWheelCollider.get();
  }
  return wheels;
}

void BuildStyles(VEXA_BenchStyles& styles, const VEXA_BenchStyleSizes& sizes) {
  namespace Panel = platform::Panel;
  const platform::PanelStyle& label = Panel::DefaultLabelStyle();
  const auto make = [&label](int size, bool bold, platform::Color colour) {
    platform::PanelStyle style = label;
    // A size of 0 or less keeps the default label's font size.
    if (size > 0) style.fontSize = size;
    style.bold = bold;
    style.textColor = colour;
    return style;
  };
  styles.title = make(sizes.title, true, {1.0f, 0.58f, 0.0f, 1.0f});
  styles.header = make(sizes.header, true, {1.0f, 1.0f, 1.0f, 1.0f});
  styles.pass = make(sizes.pass, true, {0.0f, 1.0f, 0.0f, 1.0f});
  styles.fail = make(sizes.fail, true, {1.0f, 0.3f, 0.3f, 1.0f});
  styles.active = make(sizes.active, true, {1.0f, 0.92156863f, 0.015686275f, 1.0f});
  styles.label = make(sizes.label, false, {0.85f, 0.85f, 0.85f, 1.0f});
  styles.small = make(sizes.small, false, {0.7f, 0.7f, 0.7f, 1.0f});
  styles.box = Panel::DefaultBoxStyle();
  styles.built = true;
}

// Wraps to the opposite end instead of using a modulo: with 5 entries, 4 + 1 gives 0 and 0 - 1
// gives 4, but 4 + 3 also gives 0. An empty list gives 0.
int StepSelection(int index, int count, int delta) {
  if (count <= 0) return 0;
  const int next = index + delta;
  if (next < 0) return count - 1;
  if (next >= count) return 0;
  return next;
}

void StopTest(platform::Behaviour& bench, bool& testRunning, platform::CoroutineHandle& routine,
              VEXA_CarController* vehicle) {
  // Ends every coroutine on the bench, and does so before the inputs are released, so no routine
  // can override them again afterwards. When no test is running, the inputs are left as they are.
  bench.StopAllCoroutines();
  routine = {};
  if (!testRunning) return;
  testRunning = false;
  ReleaseInputs(vehicle);
}

// True only reports the click; the caller does the spawning.
bool DrawVehiclePicker(int& selectedVehicleIndex, bool testRunning, const VEXA_BenchStyles& styles) {
  if (VehicleCount() <= 0) return false;
  DrawVehicleRow(selectedVehicleIndex, testRunning, styles);
  return DrawSpawnButton(testRunning, 30.0f);
}

void DrawVehicleRow(int& selectedVehicleIndex, bool testRunning, const VEXA_BenchStyles& styles) {
  namespace Panel = platform::Panel;
  const int count = VehicleCount();
  if (count <= 0) return;
  Panel::Label("Vehicle", styles.header);
  Panel::BeginHorizontal();
  // Leaves room for the two 30-wide buttons and 8 of spacing: 300 available gives 232 for the
  // name.
  const float nameWidth = std::max(Panel::AvailableWidth() - 2.0f * 30.0f - 8.0f, 1.0f);
  // The button comes first in the condition because calling it also draws it. With the operands
  // swapped, it would vanish from the row during a test; this way only the click is ignored.
  if (Panel::Button("<", 30.0f) && !testRunning)
    selectedVehicleIndex = StepSelection(selectedVehicleIndex, count, -1);
  // Clamped for display only; the caller's index is not changed here.
  Panel::Label(VehicleName(std::clamp(selectedVehicleIndex, 0, count - 1)), styles.header, nameWidth);
  if (Panel::Button(">", 30.0f) && !testRunning)
    selectedVehicleIndex = StepSelection(selectedVehicleIndex, count, +1);
  Panel::EndHorizontal();
}

bool DrawSpawnButton(bool testRunning, float height) {
  namespace Panel = platform::Panel;
  const bool wasEnabled = Panel::enabled();
  Panel::SetEnabled(!testRunning);
  const bool spawn = Panel::Button("Spawn Vehicle", 0.0f, height);
  // Restores the previous state rather than plain true, so a panel the caller had already disabled
  // stays disabled.
  Panel::SetEnabled(wasEnabled);
  return spawn;
}

void DrawResultRow(bool passed, std::string_view heading, std::string_view detail, const VEXA_BenchStyles& styles,
                   float spaceAfter) {
  namespace Panel = platform::Panel;
  Panel::BeginHorizontal();
  // The fixed width lines up the headings of passed and failed rows.
  Panel::Label(passed ? "[PASS]" : "[FAIL]", passed ? styles.pass : styles.fail, 50.0f);
  Panel::Label(heading, styles.label);
  Panel::EndHorizontal();
  std::string indented = "    ";
  indented += detail;
  Panel::Label(indented, styles.small);
  Panel::Space(spaceAfter);
}

// Call EndResults only after a true return; on false no scroll view was opened.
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
