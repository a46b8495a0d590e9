/*
 * Runs scripted stability tests on one spawned vehicle and records what it does. Waking reads the
 * spawn pose and sizes the graph ring, and starting spawns the vehicle with its damage switched
 * off. A run holds one routine handle and the testRunning flag, snapshots the stability settings,
 * awaits the test and puts the settings back. TakeSample turns the vehicle's state into one
 * record, which FixedUpdate feeds to the ring whether or not a test runs, while the CSV export
 * reads the separate samples list. Finishing, stopping and disabling each release the inputs and
 * restore the snapshot.
 */
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>

#include "vexa/core/VEXA.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

constexpr float kEspBetweenTestsSeconds = 0.75f;  // s of game time between the tests of a full run
constexpr float kEspSideslipMinForward = 0.5f;     // m/s of forward speed below which sideslip reads 0

// Null both without a car and for a car that has no module, so callers need a single check.
VEXA_Stability* EspStabilityOf(VEXA_CarController* car) { return car != nullptr ? car->Stability().get() : nullptr; }

VEXA_Input* EspInputStageOf(VEXA_CarController* car) { return car != nullptr ? car->Inputs().get() : nullptr; }

// Appends `value` with `pattern`'s fixed decimals ("." point, "-" for
// negatives, no separators) and the separating comma when not first.
void EspCsvField(std::string& line, float value, std::string_view pattern) {
  line += platform::Format(value, pattern);
  // Every field ends with a comma, the last one too; BuildSamplesCsv relies on that when it closes
  // the row. With "F3", 1.5 becomes "1.500,".
  line += ',';
}

void EspCsvFlag(std::string& line, bool value) {
  line += value ? '1' : '0';
  line += ',';
}

}  // namespace

// Routine indexes this list by the enum's value, so the order must follow DetailedTestType:
// Skidpad is 6 and sits seventh. The lambdas take the bench as a parameter instead of capturing
// this, so a copied bench runs the tests on itself and not on the bench it was copied from.
VEXA_ESPDetailedTest::VEXA_ESPDetailedTest()
    : testRoutines{[](VEXA_ESPDetailedTest& b) { return b.TestHysteresis(); },
                   [](VEXA_ESPDetailedTest& b) { return b.TestSideslipSpinRisk(); },
                   [](VEXA_ESPDetailedTest& b) { return b.TestSportVsNormal(); },
                   [](VEXA_ESPDetailedTest& b) { return b.TestPreserveSpeed(); },
                   [](VEXA_ESPDetailedTest& b) { return b.TestSpinRecovery(); },
                   [](VEXA_ESPDetailedTest& b) { return b.TestMoose(); },
                   [](VEXA_ESPDetailedTest& b) { return b.TestSkidpad(); },
                   [](VEXA_ESPDetailedTest& b) { return b.TestLiftOffOversteer(); }} {}

const char* VEXA_ESPDetailedTest::TestName(DetailedTestType type) {
  switch (type) {
    case DetailedTestType::Hysteresis: return "Hysteresis";
    case DetailedTestType::SideslipSpinRisk: return "SideslipSpinRisk";
    case DetailedTestType::SportVsNormal: return "SportVsNormal";
    case DetailedTestType::PreserveSpeed: return "PreserveSpeed";
    case DetailedTestType::SpinRecovery: return "SpinRecovery";
    case DetailedTestType::MooseTest: return "MooseTest";
    case DetailedTestType::Skidpad: return "Skidpad";
    case DetailedTestType::LiftOffOversteer: return "LiftOffOversteer";
  }
  // Reached only by a value cast from outside the enumerators.
  return "Unknown";
}

// ---------------------------------------------------------------------------
// Lifecycle and the bench frame

void VEXA_ESPDetailedTest::Awake() {
  spawnPoint = VEXA_BenchFrame::FindSpawnPoint();
  // The maximum is taken before the cast, so a setting of 40 gives 100 slots and a negative one
  // cannot turn into a huge unsigned size. Later changes to graphCapacity do not resize the ring.
  graphBuffer.assign(static_cast<std::size_t>(std::max(graphCapacity, MinGraphCapacity)), Sample{});
  graphHead = 0;
  graphCount = 0;
}

void VEXA_ESPDetailedTest::Start() {
  InitGraphTextures();
  // Needs the spawnPoint that Awake has read.
  SpawnVehicle();
}

void VEXA_ESPDetailedTest::OnDestroy() { DestroyGraphTextures(); }

void VEXA_ESPDetailedTest::FixedUpdate() {
  // Without a vehicle or module nothing is pushed, so the ring keeps its last samples instead of
  // filling with zeros.
  if (EspStabilityOf(vehicle.get()) == nullptr) return;
  PushGraphSample(TakeSample());
}

void VEXA_ESPDetailedTest::OnDisable() {
  // Read first, because StopTest clears testRunning.
  const bool wasRunning = testRunning;
  VEXA_BenchFrame::StopTest(*this, testRunning, *testRoutine, vehicle.get());
  // A cancelled RunAllSequential never reaches its own clearing of this flag, and FinishTest would
  // then take the next single test for part of a full run.
  runningAll_ = false;
  // StopTest ends the vehicle's override but knows nothing of overrideExternalInputs, which only
  // ReleaseInputs lowers.
  if (wasRunning) ReleaseInputs();
  RestoreStabilitySettings();
}

void VEXA_ESPDetailedTest::SpawnVehicle() {
  VEXA_CarController* spawned = VEXA_BenchFrame::SpawnVehicle(selectedVehicleIndex, spawnPoint);
  // A failed spawn keeps the previous vehicle together with its settings snapshot.
  if (spawned == nullptr) return;
  vehicle = spawned;
  savedSettings = false;  // a snapshot never passes to another vehicle
  DisableVehicleDamage();
}

void VEXA_ESPDetailedTest::DisableVehicleDamage() {
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) return;
  if (VEXA_Damage* damage = car->GetComponentInChildren<VEXA_Damage>(true)) damage->SetEnabled(false);
  for (VEXA_DetachablePart* part : car->gameObject().GetComponentsInChildren<VEXA_DetachablePart>(true)) part->SetEnabled(false);
  // A vehicle without a damage module has nothing to repair (the request
  // would only warn).
  if (car->Damage()) VEXA::Repair(vehicle);
}

void VEXA_ESPDetailedTest::ResetVehicle() {
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) return;
  if (VEXA_Input* input = EspInputStageOf(car)) input->overrideExternalInputs = false;
  VEXA_BenchFrame::ResetVehicle(car, spawnPoint, ResetLift);
  const VEXA_Axles* axles = car->AxleManager().get();
  if (axles == nullptr) return;
  // Goes through every axle instead of the four StabilityWheels, so the wheels of any further axle
  // are cleared as well.
  for (const platform::Ref<VEXA_Axle>& axle : axles->Axles) {
    if (!axle) continue;
    for (VEXA_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
      if (wheel == nullptr) continue;
      wheel->solverBrake = 0.0f;
      wheel->solverDrive = 0.0f;
    }
  }
}

void VEXA_ESPDetailedTest::OverrideInputs(float throttle, float brake, float steer, float handbrake) {
  VEXA_Input* input = EspInputStageOf(vehicle.get());
  if (input == nullptr) return;
  // Overridden values bypass the input stage's own aids (steering curve,
  // counter-steering, automatic reverse, pedal swap, shift throttle cut).
  input->overrideExternalInputs = true;
  // The record is passed by reference, so the one made on the first call stays in the member and
  // is reused.
  VEXA_BenchFrame::OverrideInputs(vehicle.get(), *overrideRecord, throttle, brake, steer, handbrake);
}

void VEXA_ESPDetailedTest::ReleaseInputs() {
  VEXA_Input* input = EspInputStageOf(vehicle.get());
  if (input == nullptr) return;
  input->overrideExternalInputs = false;
  VEXA_BenchFrame::ReleaseInputs(vehicle.get());
}

VEXA_ESPDetailedTest::Sample VEXA_ESPDetailedTest::TakeSample() const {
  Sample sample;
  sample.time = platform::Time::time();
  // The field's own default of 0 would mean the front left wheel; -1 stands for none when the
  // function returns early.
  sample.activeWheelIndex = -1;
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) return sample;
  sample.speed = car->absoluteSpeed();
  sample.steerAngle = car->steerAngle;
  if (const platform::Rigidbody* body = car->Rigid().get()) {
    const platform::Vector3 velocity = body->velocity();
    // Radians per second to degrees per second: 0.5 becomes about 28.6.
    sample.yawActualDegS = body->angularVelocity().y * RadToDeg;
    const platform::Vector3 local = car->transform().InverseTransformDirection(velocity);
    // The absolute forward speed keeps the angle within ±90 degrees when the car rolls backwards:
    // x = 1 and z = -10 give 5.7 degrees, where driftAngle below reads about 174. Near standstill
    // the ratio would be mostly noise, so the field keeps its 0.
    if (std::fabs(local.z) > kEspSideslipMinForward)
      sample.sideslipDeg = std::atan2(local.x, std::fabs(local.z)) * RadToDeg;
    sample.driftAngle = VEXA_BenchFrame::SlipAngleDegrees(car->transform().forward(), velocity);
  }
  if (const VEXA_Input* input = EspInputStageOf(car); input != nullptr && input->inputs) {
    sample.throttleInput = input->inputs->throttleInput;
    sample.brakeInput = input->inputs->brakeInput;
  }
  const VEXA_Stability* stability = EspStabilityOf(car);
  if (stability == nullptr) return sample;
  sample.yawRefDegS = stability->debugYawRefDegS;
  sample.yawErrorDegS = stability->debugYawErrorDegS;
  sample.sideslipRateDegS = stability->debugSideslipRateDegS;
  sample.activeWheelIndex = stability->debugActiveWheelIndex;
  sample.espEngaged = stability->ESPEngaged;
  sample.espIndicator = stability->ESPIndicatorEngaged;
  sample.isOversteer = stability->debugIsOversteer;
  sample.absEngaged = stability->ABSEngaged;
  sample.tcsEngaged = stability->TCSEngaged;
  const std::array<VEXA_WheelCollider*, 4> wheels = VEXA_BenchFrame::StabilityWheels(stability);
  // Zeroed, so a missing wheel reports 0 motor torque; the order is FL, FR, RL, RR, as
  // StabilityWheels returns them.
  std::array<float, 4> motor{};
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    if (wheels[i] == nullptr) continue;
    sample.maxBrakeNm = std::max(sample.maxBrakeNm, wheels[i]->AppliedBrakeTorque());
    motor[i] = wheels[i]->AppliedMotorTorque();
  }
  sample.frontLeftMotor = motor[0];
  sample.frontRightMotor = motor[1];
  sample.rearLeftMotor = motor[2];
  sample.rearRightMotor = motor[3];
  return sample;
}

// ---------------------------------------------------------------------------
// Run control

void VEXA_ESPDetailedTest::RunTest(DetailedTestType type) {
  // A request during a run is ignored, not queued.
  if (testRunning) return;
  if (!vehicle) SpawnVehicle();
  if (!vehicle) return;
  if (EspStabilityOf(vehicle.get()) == nullptr) {
    testStatus = "Vehicle has no Stability component";
    return;
  }
  // Verdicts and the export read this list, so a single test must not start with the samples of
  // the one before.
  samples.clear();
  // Set before the routine starts; set afterwards, it could overwrite the clearing done by a
  // routine that ends at once.
  testRunning = true;
  SaveStabilitySettings();
  *testRoutine = StartCoroutine(RunOne(type));
}

void VEXA_ESPDetailedTest::RunAllTests() {
  if (testRunning || !vehicle) return;
  if (EspStabilityOf(vehicle.get()) == nullptr) {
    testStatus = "Vehicle has no Stability component";
    return;
  }
  testRunning = true;
  *testRoutine = StartCoroutine(RunAllSequential());
}

// A test awaited as a nested routine, so stopping the caller ends it with
// every phase it awaits. A test that ended without its last step (or an
// empty entry) still gives the snapshot back.
platform::Coroutine VEXA_ESPDetailedTest::Routine(DetailedTestType type) {
  const TestRoutine& routine = testRoutines[static_cast<std::size_t>(type)];
  if (routine) co_await routine(*this);
  // Does nothing after a normal FinishTest, which has already used up the snapshot.
  RestoreStabilitySettings();
}

platform::Coroutine VEXA_ESPDetailedTest::RunOne(DetailedTestType type) {
  co_await Routine(type);
  // FinishTest has normally cleared this already; the line covers an empty entry or a test that
  // ended early, which would otherwise block every later run.
  testRunning = false;
}

platform::Coroutine VEXA_ESPDetailedTest::RunAllSequential() {
  runningAll_ = true;
  // Only a full run empties the list; tests run singly add to it.
  results.clear();
  for (std::size_t i = 0; i < TestCount; ++i) {
    // Taken anew for each test, since the restore at the end of the previous one dropped the
    // snapshot.
    SaveStabilitySettings();
    co_await Routine(static_cast<DetailedTestType>(i));
    // No pause follows the last test, so eight tests wait seven times, 5.25 s in all.
    if (i + 1 < TestCount) co_await platform::WaitForSeconds(kEspBetweenTestsSeconds);
  }
  runningAll_ = false;
  testStatus = "All detailed ESP tests complete";
  testRunning = false;
}

// Also usable when nothing runs: an empty handle is skipped and the restore returns without a
// snapshot. No result is added, and the samples taken so far stay.
void VEXA_ESPDetailedTest::StopCurrentTest() {
  if (*testRoutine) StopCoroutine(*testRoutine);
  *testRoutine = {};
  runningAll_ = false;
  // Comes after the routine has been stopped, so no phase of the test can override the inputs
  // again.
  ReleaseInputs();
  RestoreStabilitySettings();
  testStatus = "Stopped";
  testRunning = false;
}

void VEXA_ESPDetailedTest::FinishTest(TestResult result, std::string_view completionText, std::string_view csvLabel) {
  ReleaseInputs();
  results.push_back(std::move(result));
  RestoreStabilitySettings();
  testStatus = std::string(completionText);
  // During a full run the flag stays set, so RunTest and RunAllTests remain blocked in the pauses
  // between tests.
  if (!runningAll_) testRunning = false;
  if (autoExportCsvOnTestComplete && !csvLabel.empty()) ExportSamplesCSV(csvLabel);
}

// ---------------------------------------------------------------------------
// Stability settings snapshot

void VEXA_ESPDetailedTest::SaveStabilitySettings() {
  // The first snapshot wins. A second save in mid-test would record the values the test has set,
  // and the restore would then make them permanent.
  if (savedSettings) return;
  const VEXA_Stability* stability = EspStabilityOf(vehicle.get());
  if (stability == nullptr) return;
  savedESPMode = stability->espMode;
  savedPreserveSpeedFactor = stability->preserveSpeedFactor;
  savedESPIntensity = stability->ESPIntensity;
  savedEspDeadband = stability->espDeadband;
  savedEspDeactivationDeadband = stability->espDeactivationDeadband;
  savedSettings = true;
}

void VEXA_ESPDetailedTest::RestoreStabilitySettings() {
  if (!savedSettings) return;
  VEXA_Stability* stability = EspStabilityOf(vehicle.get());
  // The snapshot stays held when the module is gone; SpawnVehicle drops it once another vehicle
  // takes over.
  if (stability == nullptr) return;
  stability->espMode = savedESPMode;
  stability->preserveSpeedFactor = savedPreserveSpeedFactor;
  stability->ESPIntensity = savedESPIntensity;
  stability->espDeadband = savedEspDeadband;
  stability->espDeactivationDeadband = savedEspDeactivationDeadband;
  savedSettings = false;
}

// ---------------------------------------------------------------------------
// Graph ring

void VEXA_ESPDetailedTest::PushGraphSample(const Sample& sample) {
  const int length = static_cast<int>(graphBuffer.size());
  // Before Awake the ring is empty, and the modulo below would divide by zero.
  if (length == 0) return;
  graphBuffer[static_cast<std::size_t>(graphHead)] = sample;
  graphHead = (graphHead + 1) % length;
  graphCount = std::min(graphCount + 1, length);
}

VEXA_ESPDetailedTest::Sample VEXA_ESPDetailedTest::GetGraphSample(int indexFromOldest) const {
  const int length = static_cast<int>(graphBuffer.size());
  if (graphCount <= 0 || length == 0) return Sample{};
  // Head minus count is the oldest slot, and adding the length before the second modulo lifts a
  // negative remainder. After 601 pushes into 600 slots, head is 1 and count 600: index 0 gives
  // -599, then 1, the oldest sample left. The index must lie in 0 to graphCount - 1, because
  // larger values wrap round.
  const int slot = ((graphHead - graphCount + indexFromOldest) % length + length) % length;
  return graphBuffer[static_cast<std::size_t>(slot)];
}

// ---------------------------------------------------------------------------
// CSV export

std::string VEXA_ESPDetailedTest::CsvFileName(std::string_view label, std::string_view stamp) {
  std::string name = "vexa_esp_";
  name += label;
  name += '_';
  name += stamp;
  name += ".csv";
  return platform::Files::SafeFileName(name);
}

std::string VEXA_ESPDetailedTest::BuildSamplesCsv() const { return BuildSamplesCsv(samples); }

std::string VEXA_ESPDetailedTest::BuildSamplesCsv(std::span<const Sample> rows) {
  std::string text = CsvHeader;
  text += '\n';
  std::string line;
  for (const Sample& s : rows) {
    line.clear();
    // The order and number of fields must match CsvHeader, 22 in both; a new column needs a change
    // in each place.
    EspCsvField(line, s.time, "F4");
    EspCsvField(line, s.speed, "F2");
    EspCsvField(line, s.yawActualDegS, "F3");
    EspCsvField(line, s.yawRefDegS, "F3");
    EspCsvField(line, s.yawErrorDegS, "F3");
    EspCsvField(line, s.sideslipDeg, "F3");
    EspCsvField(line, s.sideslipRateDegS, "F3");
    EspCsvField(line, s.maxBrakeNm, "F1");
    line += std::to_string(s.activeWheelIndex);
    line += ',';
    EspCsvFlag(line, s.espEngaged);
    EspCsvFlag(line, s.espIndicator);
    EspCsvFlag(line, s.isOversteer);
    EspCsvFlag(line, s.absEngaged);
    EspCsvFlag(line, s.tcsEngaged);
    EspCsvField(line, s.steerAngle, "F2");
    EspCsvField(line, s.throttleInput, "F3");
    EspCsvField(line, s.brakeInput, "F3");
    EspCsvField(line, s.driftAngle, "F3");
    EspCsvField(line, s.frontLeftMotor, "F1");
    EspCsvField(line, s.frontRightMotor, "F1");
    EspCsvField(line, s.rearLeftMotor, "F1");
    EspCsvField(line, s.rearRightMotor, "F1");
    // Overwrites one character, so whichever field comes last must end with a comma.
    line.back() = '\n';  // the last field's comma
    text += line;
  }
  return text;
}

void VEXA_ESPDetailedTest::ExportSamplesCSV(std::string_view label) {
  if (samples.empty()) {
    // Shown in place of a path; no file or folder is created.
    lastCsvPath = "(no samples)";
    return;
  }
  const std::filesystem::path folder = platform::Application::persistentDataPath() / ExportFolderName;
  const std::filesystem::path path = platform::Files::PathInFolder(folder, CsvFileName(label, ProbeTimeStamp()));
  platform::FileStatus status = platform::Files::CreateDirectory(folder);
  // Skipped when the folder could not be made, so the message logged below belongs to the step
  // that failed first.
  if (status) status = platform::Files::WriteAllText(path, BuildSamplesCsv());
  if (!status) {
    std::string line = LogLead;
    line += "Export failed: ";
    line += status.message;
    platform::Debug::LogError(line, this);
    return;
  }
  // Set only after a successful write, so a failure leaves the path of the last good file.
  lastCsvPath = path.string();
  std::string line = LogLead;
  line += "Exported ";
  line += std::to_string(samples.size());
  line += " samples to: ";
  line += lastCsvPath;
  platform::Debug::Log(line, this);
}

// ---------------------------------------------------------------------------
// Drivetrain label

std::string VEXA_ESPDetailedTest::GetDrivetrainLabel() const {
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) return "---";
  const platform::Ref<VEXA_Axle> front = car->FrontAxle();
  const platform::Ref<VEXA_Axle> rear = car->RearAxle();
  // A missing axle counts as unpowered. Only the front and rear axles decide the label, so power
  // on any other axle does not show.
  const bool frontPowered = front && front->isPower;
  const bool rearPowered = rear && rear->isPower;
  if (frontPowered && rearPowered) return "AWD";
  if (frontPowered) return "FWD";
  if (rearPowered) return "RWD";
  return "---";
}

// ---------------------------------------------------------------------------
// Cone markers

void VEXA_ESPDetailedTest::BuildCourse() {}

platform::GameObject* VEXA_ESPDetailedTest::CreateCone(platform::Transform* parent, std::string_view name,
                                                       platform::Vector3 localPosition, platform::Color color) {
  return SpawnCone(parent, name, localPosition, color);
}

platform::GameObject* VEXA_ESPDetailedTest::SpawnCone(platform::Transform* parent, std::string_view name,
                                                      platform::Vector3 localPosition, platform::Color color) {
  platform::GameObject* cone = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cylinder);
  cone->SetName(std::string(name));
  cone->transform().SetParent(parent, false);
  // With a cylinder 2 units tall about its centre, the 0.4 scale makes it 0.8 high, and the 0.4
  // lift stands its base on localPosition.
  cone->transform().SetLocalPosition(localPosition + platform::Vector3::up() * 0.4f);
  cone->transform().SetLocalScale({0.4f, 0.4f, 0.4f});
  // A trigger reports contact without pushing back, so a car drives through the marker
  // undisturbed.
  if (platform::Collider* collider = cone->GetComponent<platform::Collider>()) collider->SetIsTrigger(true);
  ApplyMarkerMaterial(*cone, color);
  return cone;
}

void VEXA_ESPDetailedTest::ApplyMarkerMaterial(platform::GameObject& object, platform::Color color) {
  platform::Renderer* renderer = object.GetComponent<platform::Renderer>();
  if (renderer == nullptr) return;
  const platform::Shader* lit = platform::Shader::Find("Standard");
  // Without the shader the marker keeps its default material and the colour is ignored.
  if (lit == nullptr) return;
  auto material = std::make_unique<platform::Material>(lit);
  material->color = color;
  // The runtime takes ownership and the renderer gets a plain pointer, so the material outlives
  // this function. Each call makes its own material, so colouring one marker leaves the others
  // alone.
  auto* owned = static_cast<platform::Material*>(platform::Runtime::Current().OwnRunTimeObject(std::move(material)));
  renderer->SetSharedMaterial(owned);
}

}  // namespace QuorvaneGames
