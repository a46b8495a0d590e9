// The ESP bench's frame: the graph ring, the CSV text and its export (the
// generated name in its own folder, the log line, no samples, a folder that
// cannot be written), the cone marker, the sample of a standing and a
// sliding car, the reset, the snapshot that never passes to another vehicle,
// the drivetrain label, and run control: Stop and the disable hook end every
// phase of a test and give the inputs and the stability settings back, a
// failed export still lets the test end, and a full run keeps testRunning
// and gives every test the settings from before the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ESPDetailedTest;
using QuorvaneGames::VEXA_Stability;
using EspSample = VEXA_ESPDetailedTest::Sample;
using EspType = VEXA_ESPDetailedTest::DetailedTestType;

// The fields of one CSV line.
std::vector<std::string> EspCsvFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    // On the last field find gives npos, and the huge count npos - start makes substr stop at the
    // end of the line. Empty fields are kept: "a,,b" gives three fields and an empty line gives
    // one.
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// A bench on its own object, woken with the given ring capacity.
VEXA_ESPDetailedTest* AddEspBench(int graphCapacity = 600) {
  platform::GameObject* holder = platform::GameObject::Create("EspBench");
  // The object is inactive while the component is added, so graphCapacity is in place before
  // activation wakes the bench and sizes the ring from it.
  holder->SetActive(false);
  auto* bench = holder->AddComponent<VEXA_ESPDetailedTest>();
  bench->graphCapacity = graphCapacity;
  holder->SetActive(true);
  return bench;
}

std::filesystem::path EspExportFolder() {
  return platform::Application::persistentDataPath() / VEXA_ESPDetailedTest::ExportFolderName;
}

std::vector<std::string> EspExportedNames() {
  std::vector<std::string> names;
  // A folder that cannot be listed leaves the vector empty, so callers that expect a file fail on
  // the size and not on an unchecked value.
  if (auto listed = platform::Files::ListFiles(EspExportFolder()))
    for (const auto& entry : listed.value) names.push_back(entry.name);
  return names;
}

// ---------------------------------------------------------------------------
// Without a vehicle: the ring, the CSV text and the export

class EspBenchFrameTest : public platform_test::RuntimeTest {
 protected:
  // The registry is reached through a shared Instance(), so it is emptied here to leave the bench
  // no car to spawn. The tests on this fixture call the bench directly and do not advance a frame.
  EspBenchFrameTest() { QuorvaneGames::VEXA_DemoVehicles::Instance()->vehicles.clear(); }
};

TEST_F(EspBenchFrameTest, TheRingKeepsTheNewestSamplesAndAnEmptyRingGivesAZeroSample) {
  struct Case {
    int capacity, pushes;
    std::size_t length;
    int count;
    float oldestTime;
  };
  // The first two rows show that a capacity of 50 is raised to 100 slots. In the third, times 1 to
  // 700 go into 600 slots, so the first 100 are overwritten and the oldest one left is 101.
  const Case cases[] = {{50, 0, 100, 0, 0.0f}, {50, 30, 100, 30, 1.0f}, {600, 700, 600, 600, 101.0f},
                        {600, 1, 600, 1, 1.0f}};
  // The comparison goes through the CSV text, which covers the exported fields in one check
  // without a field-by-field comparison of samples.
  const std::string zeroLine = VEXA_ESPDetailedTest::BuildSamplesCsv(std::vector<EspSample>(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.capacity << " / " << c.pushes);
    VEXA_ESPDetailedTest* bench = AddEspBench(c.capacity);
    // The buffer has its full length from the moment the bench wakes. How many slots hold real
    // samples is told by graphCount alone.
    EXPECT_EQ(bench->graphBuffer.size(), c.length);
    for (int i = 1; i <= c.pushes; ++i) {
      EspSample s;
      s.time = static_cast<float>(i);
      bench->PushGraphSample(s);
    }
    EXPECT_EQ(bench->graphCount, c.count);
    // Index 0 is the oldest sample and graphCount - 1 the newest, wherever the write position
    // stands. The whole-number times used here are exact in a float, so they can be compared with
    // ==.
    const EspSample oldest = bench->GetGraphSample(0);
    EXPECT_EQ(oldest.time, c.oldestTime);
    if (c.count > 0) {
      EXPECT_EQ(bench->GetGraphSample(c.count - 1).time, static_cast<float>(c.pushes));
    }
    if (c.count == 0) {
      // Every field zero, the active wheel included.
      EXPECT_EQ(VEXA_ESPDetailedTest::BuildSamplesCsv(std::vector<EspSample>{oldest}), zeroLine);
      // The text comparison only shows equality with a default sample, so the wheel index is
      // pinned separately. 0 is a real wheel's index, while -1 stands for no wheel elsewhere in
      // the bench.
      EXPECT_EQ(oldest.activeWheelIndex, 0);
    }
    EXPECT_TRUE(bench->samples.empty());
  }
}

TEST_F(EspBenchFrameTest, TheCsvWritesFixedDecimalsUnquotedWithALineFeedAfterEveryLine) {
  EspSample a;
  // The decimals differ by column: time has four, speed two, angles and rates three, torques one.
  // So 1.23456 becomes 1.2346 and 1234.56 becomes 1234.6.
  a.time = 1.23456f;
  a.speed = 88.126f;
  a.yawActualDegS = -0.0004f;  // rounds to zero: no sign
  a.yawRefDegS = 12.3456f;
  a.yawErrorDegS = -1.0f;
  a.sideslipDeg = 11.30993f;
  a.sideslipRateDegS = 0.5f;
  a.maxBrakeNm = 1234.56f;
  a.activeWheelIndex = -1;
  a.espEngaged = true;
  a.isOversteer = true;
  a.tcsEngaged = true;
  a.steerAngle = -12.345f;
  a.throttleInput = 1.0f;
  a.brakeInput = 0.25f;
  a.driftAngle = -3.0f;
  // 150.25 is exact in binary and so a true tie at one decimal. The expected 150.3 fixes rounding
  // away from zero; rounding half to even would print 150.2.
  a.frontLeftMotor = 150.25f;
  a.rearRightMotor = -20.04f;
  EspSample b;
  b.activeWheelIndex = 3;
  // This sample sets the two flags that the first one leaves clear, giving 0,1,0,1,0 against
  // 1,0,1,0,1. Two neighbouring flag columns written in the wrong order would therefore show.
  b.espIndicator = true;
  b.absEngaged = true;
  const std::string csv = VEXA_ESPDetailedTest::BuildSamplesCsv(std::vector<EspSample>{a, b});
  EXPECT_EQ(csv, std::string(VEXA_ESPDetailedTest::CsvHeader) +
                     "\n"
                     "1.2346,88.13,0.000,12.346,-1.000,11.310,0.500,1234.6,-1,1,0,1,0,1,-12.35,1.000,0.250,-3.000,"
                     "150.3,0.0,0.0,-20.0\n"
                     "0.0000,0.00,0.000,0.000,0.000,0.000,0.000,0.0,3,0,1,0,1,0,0.00,0.000,0.000,0.000,0.0,0.0,0.0,"
                     "0.0\n");
  // The header and the published field count have to change together when a column is added. The
  // expected rows above carry the same 22 fields.
  EXPECT_EQ(EspCsvFields(VEXA_ESPDetailedTest::CsvHeader).size(), VEXA_ESPDetailedTest::CsvFieldCount);
  EXPECT_EQ(csv.find('"'), std::string::npos);
}

TEST_F(EspBenchFrameTest, AnExportWritesTheGeneratedNameInItsFolderAndLogsThePath) {
  VEXA_ESPDetailedTest* bench = AddEspBench();
  bench->samples.resize(3);
  bench->samples[1].speed = 50.0f;
  platform_test::LogCapture log;
  bench->ExportSamplesCSV("manual");
  const std::vector<std::string> names = EspExportedNames();
  ASSERT_EQ(names.size(), 1u);
  // The stamp in the name is eight digits, an underscore and six digits, so only its shape can be
  // checked, not its value.
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(vexa_esp_manual_\d{8}_\d{6}\.csv)"))) << names[0];
  const std::filesystem::path path = EspExportFolder() / names[0];
  EXPECT_EQ(bench->lastCsvPath, path.string());
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "[VEXA_ESPDetailedTest] Exported 3 samples to: " + path.string()));
  const auto text = platform::Files::ReadAllText(path);
  ASSERT_TRUE(text);
  EXPECT_EQ(text.value, bench->BuildSamplesCsv());  // no byte-order mark before the header
  // rfind with position 0 can match only at the start, which makes this a starts-with test.
  EXPECT_EQ(text.value.rfind("time,speed_kmh,", 0), 0u);

  // The same label in the same second replaces the file.
  const std::string before = QuorvaneGames::ProbeTimeStamp();
  bench->ExportSamplesCSV("manual");
  if (QuorvaneGames::ProbeTimeStamp() == before && names[0].find(before) != std::string::npos) {
    EXPECT_EQ(EspExportedNames().size(), 1u);
  }

  // A label with separators stays a plain name in the folder.
  bench->ExportSamplesCSV("../../outside");
  for (const std::string& name : EspExportedNames()) EXPECT_EQ(name.find('/'), std::string::npos);
  // A file that landed outside the folder would be missing from the listing above, so the recorded
  // path is what proves where the export went.
  EXPECT_TRUE(platform::Files::IsInFolder(bench->lastCsvPath, EspExportFolder(), true)) << bench->lastCsvPath;
}

TEST_F(EspBenchFrameTest, NoSamplesWritesNothingAndAnUnwritableFolderKeepsTheLastPath) {
  VEXA_ESPDetailedTest* bench = AddEspBench();
  bench->ExportSamplesCSV("manual");
  // Without samples the path field carries a message for the panel in place of a path, and the
  // folder is not even created.
  EXPECT_EQ(bench->lastCsvPath, "(no samples)");
  EXPECT_FALSE(platform::Files::DirectoryExists(EspExportFolder()));

  // A plain file at the folder's own path makes the folder impossible to create, which forces a
  // write failure without touching permissions.
  ASSERT_TRUE(platform::Files::WriteAllText(EspExportFolder(), "a file where the folder should be"));
  bench->samples.resize(2);
  // A recognisable old value shows that a failed export leaves the field alone and neither clears
  // it nor stores the path it tried.
  bench->lastCsvPath = "earlier.csv";
  platform_test::LogCapture log;
  bench->ExportSamplesCSV("manual");
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "[VEXA_ESPDetailedTest] Export failed: "));
  EXPECT_FALSE(log.Contains("Exported"));
  EXPECT_EQ(bench->lastCsvPath, "earlier.csv");
}

TEST_F(EspBenchFrameTest, AConeMarkerIsALitTriggerCylinderRaisedInItsParentsFrame) {
  VEXA_ESPDetailedTest* bench = AddEspBench();
  platform::GameObject* course = platform::GameObject::Create("Course");
  // The parent stands away from the origin so that local and world positions differ. A cone placed
  // in world space would have a local x of -99, not 1.
  course->transform().SetPosition({100.0f, 0.0f, 0.0f});
  const platform::Color orange(1.0f, 0.5f, 0.0f, 1.0f);
  platform::GameObject* cone = bench->CreateCone(&course->transform(), "Cone_1", {1.0f, 0.0f, 2.0f}, orange);
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->name(), "Cone_1");
  EXPECT_EQ(cone->transform().parent(), &course->transform());
  // The height passed in is 0 and the local height is 0.4: the lift is added to the given
  // position, while x and z stay as passed.
  EXPECT_EQ(cone->transform().localPosition(), platform::Vector3(1.0f, 0.4f, 2.0f));
  EXPECT_EQ(cone->transform().localScale(), platform::Vector3(0.4f, 0.4f, 0.4f));
  const auto* collider = cone->GetComponent<platform::Collider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_TRUE(collider->isTrigger());
  const auto* renderer = cone->GetComponent<platform::Renderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->sharedMaterial(), nullptr);
  EXPECT_EQ(renderer->sharedMaterial()->color, orange);
  EXPECT_EQ(renderer->sharedMaterial()->shaderObject(), platform::Shader::Find("Standard"));
}

// ---------------------------------------------------------------------------
// With a spawned vehicle

class EspBenchTest : public platform_test::RuntimeTest {
 protected:
  EspBenchTest() : host_(rt().AddService<platform::PanelHost>()) {
    // 50 physics steps a second. The step and sample counts expected further down are worked out
    // from this value.
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    // The box is 1 high with its centre at -0.5, so the surface the cars stand on lies at y = 0.
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
    // The x of 5 makes a spawn or reset at this point distinguishable from one at the origin.
    platform::GameObject::Create("VEXA_SpawnPoint")->transform().SetPosition({5.0f, 0.0f, 0.0f});
    platform::GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    options.particles = false;
    options.hood = true;  // a detachable part
    auto* registry = QuorvaneGames::VEXA_DemoVehicles::Instance();
    // The order of the names matters: selectedVehicleIndex 0 picks EspCarA and 1 picks EspCarB.
    // Cars left in the registry would shift those indices.
    registry->vehicles.clear();
    for (const char* name : {"EspCarA", "EspCarB"}) {
      vehicle_test::RegisterTestVehicle(name, options);
      registry->vehicles.emplace_back(name);
    }
  }
  VEXA_ESPDetailedTest* Bench() {
    VEXA_ESPDetailedTest* bench = AddEspBench();
    rt().Frame();  // Start spawns
    return bench;
  }
  // These helpers follow bench.vehicle on each call, so after a respawn they reach the new car,
  // while a reference kept from before still means the old one. They need a spawned vehicle, as
  // nothing here checks for null.
  static VEXA_Stability& StabilityOf(VEXA_ESPDetailedTest& bench) { return *bench.vehicle->Stability(); }
  static QuorvaneGames::VEXA_Input& InputOf(VEXA_ESPDetailedTest& bench) { return *bench.vehicle->Inputs(); }
  static bool Overridden(VEXA_ESPDetailedTest& bench) { return InputOf(bench).overridePlayerInputs; }
  platform::PanelHost& host_;
};

TEST_F(EspBenchTest, ASpawnedCarHasDamageAndDetachablePartsOffAndSamplesItsSlide) {
  VEXA_ESPDetailedTest* bench = Bench();
  ASSERT_TRUE(bench->vehicle);
  VEXA_CarController* car = bench->vehicle.get();
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), car);
  const auto* damage = car->GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true);
  ASSERT_NE(damage, nullptr);
  EXPECT_FALSE(damage->enabled());
  const auto parts = car->gameObject().GetComponentsInChildren<QuorvaneGames::VEXA_DetachablePart>(true);
  // An empty list would let the loop below pass without checking anything.
  ASSERT_FALSE(parts.empty());
  for (const auto* part : parts) EXPECT_FALSE(part->enabled());

  // The graph feed samples every physics step and leaves `samples` alone.
  const int before = bench->graphCount;
  const double from = platform::Time::fixedTimeAsDouble();
  rt().RunFor(0.2);
  // The steps are counted from the fixed clock, since RunFor may end one step early or late. The
  // nominal figure is 0.2 / 0.02 = 10, and lround removes the floating-point remainder.
  const auto steps = static_cast<int>(std::lround((platform::Time::fixedTimeAsDouble() - from) / 0.02));
  EXPECT_GE(steps, 9);
  // The exact sum holds only while the ring has room. About ten steps stay far below the 600
  // slots, after which graphCount would stop growing.
  EXPECT_EQ(bench->graphCount, before + steps);
  EXPECT_TRUE(bench->samples.empty());

  platform::Rigidbody* body = car->Rigid().get();
  // With both velocities at zero the angles must be exactly 0, so a car at rest cannot show a slip
  // angle made of noise.
  body->SetVelocity(platform::Vector3::zero());
  body->SetAngularVelocity(platform::Vector3::zero());
  EXPECT_EQ(bench->TakeSample().sideslipDeg, 0.0f);
  EXPECT_EQ(bench->TakeSample().driftAngle, 0.0f);
  const platform::Vector3 forward = car->transform().forward();
  const platform::Vector3 right = car->transform().right();
  // The velocity is built from the car's own axes, so its heading does not matter. 2 m/s sideways
  // at 10 m/s forward gives atan(2 / 10) = 11.31 degrees; a slide to the right is positive, one to
  // the left negative.
  body->SetVelocity(forward * 10.0f + right * 2.0f);
  const EspSample sliding = bench->TakeSample();
  EXPECT_NEAR(sliding.sideslipDeg, 11.31f, 0.01f);
  EXPECT_NEAR(sliding.driftAngle, 11.31f, 0.01f);
  body->SetVelocity(forward * 10.0f - right * 2.0f);
  EXPECT_NEAR(bench->TakeSample().sideslipDeg, -11.31f, 0.01f);
}

TEST_F(EspBenchTest, AResetLiftsTheCarAndClearsTheOverrideAndEveryWheelTorque) {
  VEXA_ESPDetailedTest* bench = Bench();
  VEXA_CarController* car = bench->vehicle.get();
  rt().RunFor(0.5);
  bench->OverrideInputs(1.0f, 0.0f, 0.5f, 0.0f);
  EXPECT_TRUE(InputOf(*bench).overrideExternalInputs);
  EXPECT_TRUE(Overridden(*bench));
  // Moving the car well away from the spawn point makes the position checks below depend on the
  // reset.
  car->transform().SetPosition({40.0f, 3.0f, 20.0f});
  const auto* axles = car->AxleManager().get();
  ASSERT_NE(axles, nullptr);
  ASSERT_FALSE(axles->Axles.empty());
  for (const auto& axle : axles->Axles)
    for (auto* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
      // Torques are planted on the wheels by hand, so the zeros expected later can come only from
      // the reset.
      wheel->solverBrake = 300.0f;
      wheel->solverDrive = 200.0f;
    }
  // No frame runs between the reset and the checks, so they see what the reset itself wrote. A
  // physics step would let the car fall and could compute new torques.
  bench->ResetVehicle();
  EXPECT_NEAR(car->transform().position().x, 5.0f, 1e-4f);
  // The spawn point is at y = 0, so 0.8 is the lift that the reset adds.
  EXPECT_NEAR(car->transform().position().y, 0.8f, 1e-4f);
  EXPECT_FALSE(InputOf(*bench).overrideExternalInputs);
  EXPECT_FALSE(Overridden(*bench));
  for (const auto& axle : axles->Axles)
    for (auto* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
      EXPECT_EQ(wheel->solverBrake, 0.0f);
      EXPECT_EQ(wheel->solverDrive, 0.0f);
    }
}

TEST_F(EspBenchTest, ANewVehicleDropsAHeldSnapshotAndKeepsItsOwnSettings) {
  VEXA_ESPDetailedTest* bench = Bench();
  // The 9 belongs to the first car. If its snapshot survived the respawn, the restore at the end
  // would write 9 over the second car's 4.
  StabilityOf(*bench).espDeadband = 9.0f;
  bench->SaveStabilitySettings();
  ASSERT_TRUE(bench->savedSettings);
  bench->selectedVehicleIndex = 1;
  bench->SpawnVehicle();
  EXPECT_EQ(bench->vehicle->gameObject().name(), "EspCarB(Clone)");
  EXPECT_FALSE(bench->savedSettings);
  StabilityOf(*bench).espDeadband = 4.0f;
  // With no snapshot held, a restore has to change nothing.
  bench->RestoreStabilitySettings();
  EXPECT_EQ(StabilityOf(*bench).espDeadband, 4.0f);
}

TEST_F(EspBenchTest, TheDrivetrainLabelFollowsThePoweredAxles) {
  VEXA_ESPDetailedTest* bench = Bench();
  VEXA_CarController* car = bench->vehicle.get();
  auto front = car->FrontAxle();
  auto rear = car->RearAxle();
  ASSERT_TRUE(front && rear);
  struct Case {
    bool front, rear;
    const char* label;
  };
  for (const Case& c : {Case{true, true, "AWD"}, Case{true, false, "FWD"}, Case{false, true, "RWD"},
                        Case{false, false, "---"}}) {
    front->isPower = c.front;
    rear->isPower = c.rear;
    EXPECT_EQ(bench->GetDrivetrainLabel(), c.label) << c.front << c.rear;
  }
  // With fewer than two axles there is neither a front nor a rear axle.
  front->isPower = rear->isPower = true;
  auto& list = car->AxleManager()->Axles;
  list.erase(std::remove(list.begin(), list.end(), rear), list.end());
  EXPECT_EQ(bench->GetDrivetrainLabel(), "---");
  bench->vehicle = nullptr;
  EXPECT_EQ(bench->GetDrivetrainLabel(), "---");
}

// A test as the bench's tests are built: it changes the two settings the
// tests change, then awaits a phase of its own that overrides the inputs
// every physics step for `seconds` and samples, then ends through
// FinishTest. `phases` counts the steps the phase ran.
platform::Coroutine EspOverridingPhase(VEXA_ESPDetailedTest& bench, float seconds, int& phases) {
  // The end is set in game time, so the phase does not advance while the time scale is 0. The
  // bench and the counter are held by reference across the suspensions and must outlive the
  // coroutine.
  const float end = platform::Time::time() + seconds;
  while (platform::Time::time() < end) {
    bench.OverrideInputs(1.0f, 0.0f, -0.5f, 0.0f);
    bench.samples.push_back(bench.TakeSample());
    ++phases;
    // Waiting here gives one override, one sample and one count per physics step. Without the wait
    // the loop would spin, as the clock cannot move while the coroutine holds control.
    co_await platform::WaitForFixedUpdate{};
  }
}

platform::Coroutine EspScriptedTestBody(VEXA_ESPDetailedTest& bench, EspType type, float seconds, int& phases) {
  VEXA_Stability& stability = *bench.vehicle->Stability();
  // Both values are written straight to the live car. Giving them back is left to the bench, which
  // is what the tests check.
  stability.espMode = VEXA_Stability::ESPMode::Normal;
  stability.preserveSpeedFactor = 0.0f;
  // The body stays suspended while the phase runs as a coroutine of its own, so stopping a test
  // has to end this inner one as well as the body.
  co_await EspOverridingPhase(bench, seconds, phases);
  bench.FinishTest({type, true, "done", ""}, std::string(VEXA_ESPDetailedTest::TestName(type)) + ": Complete",
                   "scripted");
}

VEXA_ESPDetailedTest::TestRoutine EspScriptedTest(EspType type, float seconds, int& phases) {
  // The lambda is not itself a coroutine: it passes type and seconds by value into one, whose
  // frame keeps its own copies, so they do not depend on the lambda staying alive. phases stays a
  // reference to the caller's counter.
  return [type, seconds, &phases](VEXA_ESPDetailedTest& bench) {
    return EspScriptedTestBody(bench, type, seconds, phases);
  };
}

TEST_F(EspBenchTest, StopAndTheDisableHookEndEveryPhaseAndGiveTheSettingsBack) {
  for (const bool disable : {false, true}) {
    SCOPED_TRACE(disable ? "disabled" : "stopped");
    VEXA_ESPDetailedTest* bench = Bench();
    int phases = 0;
    // Slot 0 is the one that RunTest picks for Hysteresis. The phase of 30 s cannot end by itself
    // within the half second run below.
    bench->testRoutines[0] = EspScriptedTest(EspType::Hysteresis, 30.0f, phases);
    VEXA_Stability& stability = StabilityOf(*bench);
    // Both values are set before RunTest so that the snapshot holds them, and both differ from
    // what the scripted body writes.
    stability.espMode = VEXA_Stability::ESPMode::Sport;
    stability.preserveSpeedFactor = 0.7f;
    bench->RunTest(EspType::Hysteresis);
    rt().RunFor(0.5);
    // These assertions prove that the test is in mid-phase with changed inputs and settings;
    // otherwise the checks after the stop could pass with nothing to undo.
    ASSERT_TRUE(bench->testRunning);
    ASSERT_TRUE(Overridden(*bench));
    ASSERT_EQ(stability.espMode, VEXA_Stability::ESPMode::Normal);
    if (disable) {
      bench->SetEnabled(false);
    } else {
      bench->StopCurrentTest();
      EXPECT_EQ(bench->testStatus, "Stopped");
    }
    EXPECT_FALSE(bench->testRunning);
    EXPECT_FALSE(Overridden(*bench));
    EXPECT_FALSE(InputOf(*bench).overrideExternalInputs);
    EXPECT_EQ(stability.espMode, VEXA_Stability::ESPMode::Sport);
    EXPECT_EQ(stability.preserveSpeedFactor, 0.7f);
    EXPECT_FALSE(bench->savedSettings);
    // About 50 physics steps fit into the next second, so a phase still alive would raise the
    // count and take the inputs again.
    const int ranBefore = phases;
    rt().RunFor(1.0);
    EXPECT_EQ(phases, ranBefore);  // the phase ended with the test
    EXPECT_FALSE(Overridden(*bench));
    // An interrupted test does not reach FinishTest, so it leaves no result behind.
    EXPECT_TRUE(bench->results.empty());
    // The bench goes before the next pass makes its own. Its routine also refers to this pass's
    // phases counter, which ends with the loop body.
    platform::Destroy(&bench->gameObject());
    rt().Frame();
  }
}

TEST_F(EspBenchTest, AFailedExportStillLetsTheTestEnd) {
  VEXA_ESPDetailedTest* bench = Bench();
  int phases = 0;
  bench->testRoutines[6] = EspScriptedTest(EspType::Skidpad, 0.2f, phases);
  bench->autoExportCsvOnTestComplete = true;
  ASSERT_TRUE(platform::Files::WriteAllText(EspExportFolder(), "a file where the folder should be"));
  // Read before the run, because the scripted body sets the factor to 0 and the end of the test
  // must bring this value back.
  const float factor = StabilityOf(*bench).preserveSpeedFactor;
  platform_test::LogCapture log;
  bench->RunTest(EspType::Skidpad);
  // Half a second leaves room for the 0.2 s phase and for the finish after it.
  rt().RunFor(0.5);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "[VEXA_ESPDetailedTest] Export failed: "));
  EXPECT_TRUE(bench->lastCsvPath.empty());
  ASSERT_EQ(bench->results.size(), 1u);
  EXPECT_EQ(bench->results[0].type, EspType::Skidpad);
  EXPECT_EQ(bench->testStatus, "Skidpad: Complete");
  EXPECT_FALSE(bench->testRunning);
  EXPECT_FALSE(Overridden(*bench));
  EXPECT_EQ(StabilityOf(*bench).preserveSpeedFactor, factor);
  EXPECT_FALSE(bench->savedSettings);
}

TEST_F(EspBenchTest, AFullRunHoldsTestRunningAndStartsEveryTestFromTheSettingsBeforeIt) {
  VEXA_ESPDetailedTest* bench = Bench();
  int phases = 0;
  // The routines are laid out in the order of the enum values, so slot i reports type i and the
  // results at the end show the order in which the tests ran.
  for (std::size_t i = 0; i < VEXA_ESPDetailedTest::TestCount; ++i)
    bench->testRoutines[i] = EspScriptedTest(static_cast<EspType>(i), 0.1f, phases);
  VEXA_Stability& stability = StabilityOf(*bench);
  stability.espMode = VEXA_Stability::ESPMode::Sport;
  stability.preserveSpeedFactor = 0.3f;
  // The scripted tests do not touch the deadband, so this shows that a restore leaves an untouched
  // setting at its value too.
  stability.espDeadband = 7.0f;
  // This old entry must be gone after the run: had it been kept, the result count would be one
  // above TestCount.
  bench->results.push_back({EspType::Skidpad, false, "old", ""});
  bench->RunAllTests();
  bool heldThroughout = true;
  bool settingsBack = true;
  // The loop also ends at 30 s of game time, so a run that does not finish fails the checks below
  // and does not hang.
  while (bench->testStatus != "All detailed ESP tests complete" && platform::Time::time() < 30.0f) {
    // Checked in each frame before completion, the gaps between two tests included, where a flag
    // cleared by one finished test would show.
    heldThroughout = heldThroughout && bench->testRunning;
    rt().Frame();
    // No held snapshot means that the frame ended between tests or after the last one. The car
    // must then be back at Sport and 0.3, which is what the next test starts from.
    if (!bench->savedSettings)
      settingsBack = settingsBack && stability.preserveSpeedFactor == 0.3f &&
                     stability.espMode == VEXA_Stability::ESPMode::Sport;
  }
  EXPECT_TRUE(heldThroughout);
  EXPECT_TRUE(settingsBack);
  EXPECT_FALSE(bench->testRunning);
  ASSERT_EQ(bench->results.size(), VEXA_ESPDetailedTest::TestCount);
  for (std::size_t i = 0; i < bench->results.size(); ++i) EXPECT_EQ(bench->results[i].type, static_cast<EspType>(i));
  EXPECT_EQ(stability.espDeadband, 7.0f);
  EXPECT_EQ(stability.preserveSpeedFactor, 0.3f);
  EXPECT_FALSE(Overridden(*bench));

  // Stopping a full run mid-test ends the test inside it too.
  for (auto& routine : bench->testRoutines) routine = EspScriptedTest(EspType::MooseTest, 30.0f, phases);
  bench->RunAllTests();
  rt().RunFor(0.5);
  ASSERT_TRUE(Overridden(*bench));
  bench->StopCurrentTest();
  const int ranBefore = phases;
  rt().RunFor(1.0);
  EXPECT_EQ(phases, ranBefore);
  EXPECT_FALSE(Overridden(*bench));
  EXPECT_EQ(bench->testStatus, "Stopped");
  // Had the stop ended the sequence without restoring, the 0 written by the scripted body would
  // still be here.
  EXPECT_EQ(stability.preserveSpeedFactor, 0.3f);
}

TEST_F(EspBenchTest, TheControlColumnExportsAndShowsThePath) {
  VEXA_ESPDetailedTest* bench = Bench();
  rt().Frame();
  ASSERT_NE(host_.FindLast("VEXA ESP Detailed Test"), nullptr);
  EXPECT_NE(host_.FindLast("Drivetrain: " + bench->GetDrivetrainLabel()), nullptr);
  // The press is queued for the next time the button is drawn. One frame handles it and the next
  // is sure to draw the text it changed.
  host_.PressNext("Export samples to CSV");
  rt().Frame();
  rt().Frame();
  EXPECT_NE(host_.FindLast("Saved: (no samples)"), nullptr);
  // The stop button is absent while no test runs.
  EXPECT_EQ(host_.FindLast("STOP Test"), nullptr);
}

TEST_F(EspBenchTest, TheTelemetryStripStylesItsLiveReadings) {
  VEXA_ESPDetailedTest* bench = Bench();
  rt().Frame();
  platform::Time::SetTimeScale(0.0f);  // no physics step overwrites the readings below
  VEXA_Stability& stability = StabilityOf(*bench);
  struct Case {
    int wheel;
    const char* text;
    bool active;
  };
  // -1 is no active wheel, 1 the front right and 3 the rear right.
  for (const Case& c : {Case{-1, "ESP wheel: none", false}, Case{1, "ESP wheel: FR", true},
                        Case{3, "ESP wheel: RR", true}}) {
    stability.debugActiveWheelIndex = c.wheel;
    // An error equal to the deadband still counts as inside it and keeps the plain label style;
    // one degree per second more turns the reading to the fail style.
    stability.debugYawErrorDegS = c.active ? stability.espDeadband + 1.0f : stability.espDeadband;
    rt().Frame();
    const platform::PanelItem* cell = host_.FindLast(c.text);
    ASSERT_NE(cell, nullptr) << c.text;
    EXPECT_EQ(cell->style.textColor, c.active ? bench->styles.active.textColor : bench->styles.small.textColor);
    EXPECT_EQ(cell->style.fontSize, c.active ? 14 : 12);
    const platform::PanelItem* error = nullptr;
    // The reading is found by its prefix because the number after it varies. It is looked up again
    // after each frame, since the items belong to the last one drawn.
    for (const platform::PanelItem& item : host_.lastFrame())
      if (item.text.rfind("Yaw Err: ", 0) == 0) error = &item;
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->style.textColor, c.active ? bench->styles.fail.textColor : bench->styles.label.textColor);
  }
  EXPECT_NE(host_.FindLast("Live Telemetry (ESP V2)"), nullptr);
  EXPECT_NE(host_.FindLast("Mode: " + std::string(stability.espMode == VEXA_Stability::ESPMode::Sport ? "Sport" : "Normal")),
            nullptr);
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(EspBenchTest, TheGraphsRebuildOnTheGameClockAndHidingThemMovesTheResultsUp) {
  VEXA_ESPDetailedTest* bench = Bench();
  // The same texture is kept through the test: a rebuild redraws it in place and raises its
  // version, which is how rebuilds are counted.
  const platform::Texture2D* yaw = bench->graphYawTex->get();
  ASSERT_NE(yaw, nullptr);
  EXPECT_EQ(yaw->width(), 600);
  EXPECT_EQ(yaw->height(), 60);
  EXPECT_EQ(yaw->filterMode(), platform::FilterMode::Point);
  EXPECT_EQ(yaw->wrapMode(), platform::TextureWrapMode::Clamp);
  rt().Frame();
  // At most one rebuild per interval of game time.
  const std::uint64_t first = yaw->version();
  const float from = platform::Time::time();
  int rebuilds = 0;
  for (int i = 0; i < 60; ++i) {
    const std::uint64_t before = yaw->version();
    rt().Frame();
    rebuilds += yaw->version() != before ? 1 : 0;
  }
  const float elapsed = platform::Time::time() - from;
  EXPECT_GT(yaw->version(), first);
  // The extra one allows for a rebuild already due when counting starts. The lower bound is half
  // the ideal rate, because a due rebuild waits for the next frame. If the interval were 0.1 s,
  // one second would allow 5 to 11.
  EXPECT_LE(rebuilds, static_cast<int>(elapsed / bench->graphRebuildInterval) + 1) << elapsed;
  EXPECT_GE(rebuilds, static_cast<int>(elapsed / bench->graphRebuildInterval) / 2) << elapsed;
  // None while the game clock stands still.
  platform::Time::SetTimeScale(0.0f);
  const std::uint64_t frozen = yaw->version();
  for (int i = 0; i < 10; ++i) rt().Frame();
  EXPECT_EQ(yaw->version(), frozen);
  platform::Time::SetTimeScale(1.0f);

  // The four images are drawn in the graphs' area, then the results 536 units from the top.
  const float scale = bench->_uiScale;
  int images = 0;
  for (const platform::PanelItem& item : host_.lastFrame()) {
    if (item.kind != platform::PanelItem::Kind::Texture) continue;
    ++images;
    EXPECT_NEAR(item.rect.width(), 600.0f * scale, 0.5f);
    EXPECT_NEAR(item.rect.height(), 60.0f * scale, 0.5f);
    EXPECT_GE(item.rect.y(), 180.0f * scale);
    // The graph area runs from 180 to 528 units, which leaves 8 units before the results at 536.
    EXPECT_LE(item.rect.yMax(), (180.0f + 348.0f) * scale) << item.text;
  }
  EXPECT_EQ(images, 4);
  ASSERT_NE(host_.FindLast("Test Results"), nullptr);
  EXPECT_GE(host_.FindLast("Test Results")->rect.y(), 536.0f * scale);
  ASSERT_NE(host_.FindLast("No tests run yet. Pick one from the left or click Run All Detailed Tests."), nullptr);
  // The leading space is part of the toggle's label and must match for the toggle to be found.
  host_.SetToggleNext(" Graphs", false);
  rt().Frame();
  EXPECT_FALSE(bench->showGraphs);
  const float top = host_.FindLast("Test Results")->rect.y();
  EXPECT_GE(top, 180.0f * scale);
  // The results now start within 50 units of where the graph area began, so they take its place
  // and leave no gap.
  EXPECT_LT(top, 230.0f * scale);
  images = 0;
  for (const platform::PanelItem& item : host_.lastFrame()) images += item.kind == platform::PanelItem::Kind::Texture;
  EXPECT_EQ(images, 0);
}

TEST_F(EspBenchTest, PreserveSpeedWithTheKnownBadFactorRunsBWithZeroAndGivesTheLimiterBack) {
  VEXA_ESPDetailedTest* bench = Bench();
  VEXA_Stability& stability = StabilityOf(*bench);
  stability.preserveSpeedFactor = 0.4f;
  // With this flag run A uses factor 0 like run B, so the two runs have no difference to show and
  // the test has to report a failure.
  bench->knownBadSameFactor = true;
  bench->preserveSpeedEntrySpeed = 1.0f;  // a short run-up: the test is about the runs' settings
  bench->preserveSpeedDuration = 1.0f;    // 2 s windows
  bench->RunTest(EspType::PreserveSpeed);
  bool sawB = false, limiterOffInWindow = false, factorZeroInB = true;
  while (bench->testRunning && platform::Time::time() < 60.0f) {
    rt().Frame();
    // The status text is the one sign of being inside run B's steering window, so it is compared
    // in full, and sawB proves that the window was met.
    if (bench->testStatus == "PreserveSpeed [B: factor=0]: Alternating steering holds") {
      sawB = true;
      factorZeroInB = factorZeroInB && stability.preserveSpeedFactor == 0.0f;
      // The limiter needs to be seen off in at least one such frame, whereas the factor above must
      // be 0 in all of them.
      limiterOffInWindow = limiterOffInWindow || !InputOf(*bench).steeringLimiter;
    }
  }
  EXPECT_TRUE(sawB);
  EXPECT_TRUE(factorZeroInB);
  EXPECT_TRUE(limiterOffInWindow);
  EXPECT_EQ(bench->testStatus, "PreserveSpeed: Complete");
  ASSERT_EQ(bench->results.size(), 1u);
  EXPECT_FALSE(bench->results[0].passed);
  EXPECT_NE(bench->results[0].detail.find(" Factors: A=0, B=0. "), std::string::npos) << bench->results[0].detail;
  // A 2 s window at 0.02 s has 100 steps and 101 samples with both ends counted. Two windows
  // together would give 202, so the list holds one run's samples.
  EXPECT_EQ(bench->samples.size(), 101u);
  EXPECT_TRUE(InputOf(*bench).steeringLimiter);
  EXPECT_FALSE(Overridden(*bench));
  // The car gets back its own 0.4, not the 0 that the runs used.
  EXPECT_EQ(stability.preserveSpeedFactor, 0.4f);

  // Stopped inside a run's window: the limiter comes back with the inputs.
  bench->RunTest(EspType::PreserveSpeed);
  while (InputOf(*bench).steeringLimiter && platform::Time::time() < 120.0f) rt().Frame();
  ASSERT_FALSE(InputOf(*bench).steeringLimiter);
  bench->StopCurrentTest();
  EXPECT_TRUE(InputOf(*bench).steeringLimiter);
  EXPECT_FALSE(Overridden(*bench));
  // Half a second more shows that no leftover phase takes the inputs or switches the limiter off
  // again.
  rt().RunFor(0.5);
  EXPECT_FALSE(Overridden(*bench));
  EXPECT_TRUE(InputOf(*bench).steeringLimiter);
}

}  // namespace
