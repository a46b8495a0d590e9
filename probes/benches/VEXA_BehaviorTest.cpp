/*
 * Puts a spawned car through a race or drift suite of scripted manoeuvres, shows live telemetry
 * and results, and exports a report. A suite runs as one coroutine that can first switch the
 * behaviour preset and then awaits its manoeuvres in turn. The shared steps cover the whole course
 * of a manoeuvre: reset and settle, reach a speed, pass an entry gate, sample on fixed steps,
 * release the inputs and store a result. The testRunning flag ties panel and routine together: it
 * is set before the routine starts, cleared when it ends or is stopped, and locks the controls
 * that would disturb a run.
 */
#include "vexa/probes/benches/VEXA_BehaviorTest.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/clipboard.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

namespace Panel = platform::Panel;

// Multiplies a speed in km/h to give m/s: 72 km/h becomes 20 m/s.
constexpr float kBehaviorKmhToMs = 1.0f / 3.6f;

}  // namespace

// Array order is run order, since RunSuiteRoutine walks these lists from front to back. Each list
// holds five entries, and the status texts in BeginManoeuvre and FinishManoeuvre spell out "/5",
// so a change in length has to be made there too.
VEXA_BehaviorTest::VEXA_BehaviorTest()
    : raceManoeuvres{&VEXA_BehaviorTest::TestAccel_0_100, &VEXA_BehaviorTest::TestBrake_100_0,
                     &VEXA_BehaviorTest::TestSkidpad, &VEXA_BehaviorTest::TestSlalom,
                     &VEXA_BehaviorTest::TestThrottleOnCorner},
      driftManoeuvres{&VEXA_BehaviorTest::TestDriftInitiate, &VEXA_BehaviorTest::TestDriftSustain,
                      &VEXA_BehaviorTest::TestCounterSteerRecovery, &VEXA_BehaviorTest::TestThrottleModulation,
                      &VEXA_BehaviorTest::TestTransitionSDrift} {}

const char* VEXA_BehaviorTest::SuiteName(Suite suite) {
  switch (suite) {
    case Suite::Race: return "Race";
    case Suite::Drift: return "Drift";
    case Suite::None: break;
  }
  return "None";
}

// ---------------------------------------------------------------------------
// Lifecycle and the bench frame

void VEXA_BehaviorTest::Awake() { spawnPoint = VEXA_BenchFrame::FindSpawnPoint(); }

void VEXA_BehaviorTest::Start() { SpawnVehicle(); }

void VEXA_BehaviorTest::OnDisable() {
  VEXA_BenchFrame::StopTest(*this, testRunning, *suiteRoutine, vehicle.get());
}

void VEXA_BehaviorTest::SpawnVehicle() {
  VEXA_CarController* spawned = VEXA_BenchFrame::SpawnVehicle(selectedVehicleIndex, spawnPoint);
  // With no car returned, vehicle keeps whatever it held before and the spawn settings are not
  // applied again.
  if (spawned == nullptr) return;
  vehicle = spawned;
  ApplySpawnHygiene();
}

void VEXA_BehaviorTest::ResetVehicle() { VEXA_BenchFrame::ResetVehicle(vehicle.get(), spawnPoint); }

void VEXA_BehaviorTest::OverrideInputs(float throttle, float brake, float steer, float handbrake) {
  VEXA_BenchFrame::OverrideInputs(vehicle.get(), *overrideRecord, throttle, brake, steer, handbrake);
}

void VEXA_BehaviorTest::ReleaseInputs() { VEXA_BenchFrame::ReleaseInputs(vehicle.get()); }

// Only switches things off. Clearing either option later does not turn damage or engine braking
// back on for a car already treated; it just leaves the next car alone.
void VEXA_BehaviorTest::ApplySpawnHygiene() {
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) return;
  if (disableDamageOnSpawn)
    if (VEXA_Damage* damage = car->Damage().get()) damage->SetEnabled(false);
  if (disableEngineBrakingOnSpawn)
    if (VEXA_Engine* engine = car->Engine().get()) engine->engineBraking = false;
}

std::string VEXA_BehaviorTest::GetActiveBehaviorName() {
  VEXA_CarController* car = vehicle.get();
  // A dash means there is no car, while "(none)" means there is a car without a behaviour preset.
  if (car == nullptr) return "\u2014";
  const VEXA_Settings::BehaviorType* preset = car->GetVehicleBehaviorType();
  return preset != nullptr ? preset->behaviorName : "(none)";
}

// Reads the car's state at this moment, with time counted from startTime. Whatever cannot be read,
// because the car, its body or its stability module is absent, stays at the TestSample defaults,
// so callers get a usable sample in every case.
VEXA_BehaviorTest::TestSample VEXA_BehaviorTest::TakeSample(float startTime) const {
  TestSample s;
  s.time = platform::Time::time() - startTime;
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) return s;
  s.speed = car->absoluteSpeed();
  s.position = car->transform().position();
  if (const platform::Rigidbody* body = car->Rigid().get()) {
    const float yawRadS = body->angularVelocity().y;
    s.yawRate = yawRadS * RadToDeg;
    s.slipAngle = VEXA_BenchFrame::SlipAngleDegrees(car->transform().forward(), body->velocity());
    // Lateral acceleration is taken from speed times yaw rate, not measured from forces. At 72
    // km/h and 0.5 rad/s that is 20 * 0.5 = 10 m/s², then divided by Gravity to give g. It needs
    // yawRadS in radians, not the degrees stored in yawRate, and since the speed is absolute its
    // sign follows the yaw.
    s.lateralG = s.speed * kBehaviorKmhToMs * yawRadS / Gravity;
  }
  if (const VEXA_Stability* stability = car->Stability().get()) {
    s.espEngaged = stability->ESPEngaged;
    s.absEngaged = stability->ABSEngaged;
    s.tcsEngaged = stability->TCSEngaged;
    FillWheelSample(s, *stability);
  }
  return s;
}

void VEXA_BehaviorTest::FillWheelSample(TestSample& s, const VEXA_Stability& stability) const {
  const std::array<VEXA_WheelCollider*, 4> wheels = VEXA_BenchFrame::StabilityWheels(&stability);
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const VEXA_WheelCollider* wheel = wheels[i];
    // A missing wheel is skipped without shifting the others, so index i means the same wheel in
    // each array and in the telemetry table.
    if (wheel == nullptr) continue;
    s.forwardSlip[i] = wheel->ForwardSlip();
    s.sidewaysSlip[i] = wheel->SidewaysSlip();
    s.brakeTorque[i] = wheel->AppliedBrakeTorque();
    s.motorTorque[i] = wheel->AppliedMotorTorque();
    s.slipRatio[i] = wheel->SlipRatio();
    s.solverDriven[i] = wheel->solverDriven;
    // The peak comes from the tire data of solver-driven wheels only; for other wheels 0 stands
    // for "no peak", so check solverDriven before comparing slipRatio with it or dividing by it.
    s.peakSlipRatio[i] = wheel->solverDriven ? wheel->EffectiveWheelData().tire.peakSlipRatio : 0.0f;
  }
}

// Holds full throttle until the speed is reached, the time runs out or the car is gone. It does
// not tell the caller which of these happened, so PassesEntryGate is the check to make afterwards.
// The throttle is still applied on return.
platform::Coroutine VEXA_BehaviorTest::AccelerateTo(float targetSpeedKmh, float timeoutSec) {
  OverrideInputs(1.0f, 0.0f, 0.0f, 0.0f);
  const float deadline = platform::Time::time() + timeoutSec;
  for (;;) {
    // Fetched anew each frame, because the car can disappear while the coroutine is suspended.
    const VEXA_CarController* car = vehicle.get();
    if (car == nullptr || car->absoluteSpeed() >= targetSpeedKmh || platform::Time::time() >= deadline) co_return;
    co_await platform::NextFrame{};
  }
}

float VEXA_BehaviorTest::Average(std::span<const float> values) {
  if (values.empty()) return 0.0f;
  // The 0.0f start value makes the sum a float. With a plain 0 each partial sum would be cut to an
  // integer: 1.5 and 2.5 would average 1.5 instead of 2.
  return std::accumulate(values.begin(), values.end(), 0.0f) / static_cast<float>(values.size());
}

VEXA_BehaviorTest::TestResult VEXA_BehaviorTest::MakeFailedResult(Suite suite, std::string testName,
                                                                  std::string summary, std::string detail) {
  TestResult result;
  result.suite = suite;
  result.testName = std::move(testName);
  result.summary = std::move(summary);
  result.detail = std::move(detail);
  return result;
}

// ---------------------------------------------------------------------------
// The steps manoeuvres share

platform::Coroutine VEXA_BehaviorTest::BeginManoeuvre(Suite suite, int number, std::string_view label) {
  testStatus = std::string(SuiteName(suite)) + " " + std::to_string(number) + "/5: " + std::string(label) +
               ", resetting...";
  // The reset comes before the pause so that the car has SettleSeconds to come to rest at the
  // spawn point before the manoeuvre gives its first input.
  ResetVehicle();
  co_await platform::WaitForSeconds(SettleSeconds);
}

// Returns true if the car is present and at least at gateKmh. On false the failed result is
// already stored and the inputs are released, so the caller should just end and not call
// FinishManoeuvre, which would add a second result. gateKmh and targetText are separate, so the
// gate can sit a little below the speed named in the message.
bool VEXA_BehaviorTest::PassesEntryGate(Suite suite, std::string_view testName, float gateKmh,
                                        std::string_view targetText, std::string detail) {
  const VEXA_CarController* car = vehicle.get();
  if (car != nullptr && car->absoluteSpeed() >= gateKmh) return true;
  results.push_back(MakeFailedResult(suite, std::string(testName), "Could not reach " + std::string(targetText) + " km/h",
                                     std::move(detail)));
  ReleaseInputs();
  return false;
}

// Starts a fresh recording: samples from the previous window are dropped, and the new window's
// time zero is now. To add a further phase to the same recording, call SamplePhase with the same
// window start instead.
platform::Coroutine VEXA_BehaviorTest::SampleWindow(float seconds, std::function<void(float elapsed)> eachStep,
                                                    std::function<bool(const TestSample&)> afterSample) {
  samples.clear();
  const float fixedStep = platform::Time::fixedDeltaTime();
  // Room for one sample per fixed step plus two spare, to avoid regrowth while recording: 1.01 s
  // at 0.02 s gives 50.5, rounded up to 51, so 53. The test keeps a zero step from being a
  // divisor.
  if (fixedStep > 0.0f) samples.reserve(static_cast<std::size_t>(std::ceil(seconds / fixedStep)) + 2);
  co_await SamplePhase(platform::Time::time(), seconds, std::move(eachStep), std::move(afterSample));
}

// Appends to samples without clearing them. Two clocks are in use: eachStep gets the time since
// this phase began, while the samples carry the time since windowStart. With a window started at
// 10 s and a phase at 12 s, a step at 12.5 s passes 0.5 to eachStep and stores 2.5.
platform::Coroutine VEXA_BehaviorTest::SamplePhase(float windowStart, float seconds,
                                                   std::function<void(float elapsed)> eachStep,
                                                   std::function<bool(const TestSample&)> afterSample) {
  const float phaseStart = platform::Time::time();
  const float end = phaseStart + seconds;
  for (;;) {
    co_await platform::WaitForFixedUpdate{};
    const float now = platform::Time::time();
    // Tested before the step's work, so a step landing exactly on the end neither applies input
    // nor records a sample.
    if (now >= end) co_return;
    // Inputs are set first and the sample is taken after them in the same step. Either callback
    // may be empty.
    if (eachStep) eachStep(now - phaseStart);
    samples.push_back(TakeSample(windowStart));
    // afterSample ends the phase early by returning false; the sample that caused it stays in the
    // list.
    if (afterSample && !afterSample(samples.back())) co_return;
  }
}

// Uses the same calculation as TakeSample, so a threshold waited for here matches the recorded
// slipAngle. Without a car or body it gives 0, which reads as no slip.
float VEXA_BehaviorTest::CurrentSlipAngle() const {
  VEXA_CarController* car = vehicle.get();
  const platform::Rigidbody* body = car != nullptr ? car->Rigid().get() : nullptr;
  return body != nullptr ? VEXA_BenchFrame::SlipAngleDegrees(car->transform().forward(), body->velocity()) : 0.0f;
}

// Polls once per frame until the slip angle reaches the threshold on either side or the time bound
// passes. Both output pointers may be null, but if given they must stay valid until the coroutine
// ends. lastBeta keeps the sign, so the caller can tell the direction of the slide.
platform::Coroutine VEXA_BehaviorTest::WaitForSlipAngle(float thresholdDeg, float boundSeconds, bool* reached,
                                                        float* lastBeta) {
  const float deadline = platform::Time::time() + boundSeconds;
  for (;;) {
    const float beta = CurrentSlipAngle();
    if (lastBeta != nullptr) *lastBeta = beta;
    // Worked out before the deadline is looked at, so an angle reached in the very frame that
    // times out still counts as reached.
    const bool hit = std::fabs(beta) >= thresholdDeg;
    if (hit || platform::Time::time() >= deadline) {
      if (reached != nullptr) *reached = hit;
      co_return;
    }
    co_await platform::NextFrame{};
  }
}

void VEXA_BehaviorTest::FinishManoeuvre(Suite suite, int number, TestResult result) {
  // Released before the result is stored, so the car does not carry the manoeuvre's inputs into
  // the pause that follows.
  ReleaseInputs();
  results.push_back(std::move(result));
  testStatus = std::string(SuiteName(suite)) + " " + std::to_string(number) + "/5: Done";
}

// ---------------------------------------------------------------------------
// Suites

void VEXA_BehaviorTest::RunSuite(Suite suite) {
  // Refuses a second start while a suite is running; two routines would fight over the same car,
  // samples and results.
  if (testRunning || suite == Suite::None) return;
  if (!vehicle) SpawnVehicle();
  if (!vehicle) return;
  testRunning = true;
  samples.clear();
  // Repeated here because the options may have been switched on after the car was spawned.
  ApplySpawnHygiene();
  *suiteRoutine = StartCoroutine(suite == Suite::Race ? RunRaceSuite() : RunDriftSuite());
}

platform::Coroutine VEXA_BehaviorTest::RunRaceSuite() { return RunSuiteRoutine(Suite::Race); }

platform::Coroutine VEXA_BehaviorTest::RunDriftSuite() { return RunSuiteRoutine(Suite::Drift); }

platform::Coroutine VEXA_BehaviorTest::RunSuiteRoutine(Suite suite) {
  results.clear();
  // An empty preset name means the suite runs on whatever behaviour is already active.
  const std::string& preset = suite == Suite::Race ? racePresetName : driftPresetName;
  if (autoSwitchPresetPerSuite && !preset.empty()) {
    testStatus = "Switching to preset: " + preset;
    VEXA::SetBehavior(preset);
    co_await platform::WaitForSeconds(SettleSeconds);
  }
  const auto& manoeuvres = suite == Suite::Race ? raceManoeuvres : driftManoeuvres;
  bool first = true;
  for (const ManoeuvreRoutine& manoeuvre : manoeuvres) {
    if (!manoeuvre) continue;
    // The pause falls between manoeuvres only, so skipped entries and the first one cost no
    // waiting time.
    if (!first) co_await platform::WaitForSeconds(SettleSeconds);
    first = false;
    co_await manoeuvre(*this);
  }
  ReleaseInputs();
  // Export happens while testRunning is still true, so the panel cannot start a new suite, which
  // would clear results, until the report is done.
  if (autoExportOnSuiteComplete) ExportReport(suite);
  testStatus = std::string(SuiteName(suite)) + " suite complete";
  testRunning = false;
}

// Can be pressed with nothing running, in which case it just releases the inputs and resets the
// status. Results of manoeuvres finished before the stop are kept, but no report is exported
// automatically.
void VEXA_BehaviorTest::StopActiveTest() {
  if (*suiteRoutine) StopCoroutine(*suiteRoutine);
  *suiteRoutine = {};
  ReleaseInputs();
  testStatus = "Stopped";
  testRunning = false;
}

// ---------------------------------------------------------------------------
// Panel

void VEXA_BehaviorTest::InitStyles() {
  if (!styles.built) VEXA_BenchFrame::BuildStyles(styles);
}

void VEXA_BehaviorTest::OnGUI() {
  InitStyles();
  DrawControlPanel();
  DrawTelemetry();
  DrawResults();
}

// Picks the suite a manual export is filed under: the one shared by all results, or Race if the
// list is empty or mixed.
VEXA_BehaviorTest::Suite VEXA_BehaviorTest::ExportSuite() const {
  if (results.empty()) return Suite::Race;
  const Suite first = results.front().suite;
  for (const TestResult& r : results)
    if (r.suite != first) return Suite::Race;
  return first;
}

void VEXA_BehaviorTest::DrawControlPanel() {
  const auto screenHeight = static_cast<float>(platform::Screen::height());
  Panel::BeginArea(platform::Rect(10.0f, 10.0f, 290.0f, screenHeight - 20.0f), styles.box);
  Panel::Space(5.0f);
  Panel::Label("VEXA Behavior Test", styles.title);
  Panel::Space(8.0f);
  Panel::Label("Active Behavior:", styles.header);
  Panel::Label(GetActiveBehaviorName(), styles.active);
  Panel::Space(8.0f);
  if (VEXA_BenchFrame::VehicleCount() > 0) {
    VEXA_BenchFrame::DrawVehicleRow(selectedVehicleIndex, testRunning, styles);
    if (VEXA_BenchFrame::DrawSpawnButton(testRunning, 28.0f)) SpawnVehicle();
  }
  Panel::Space(12.0f);
  Panel::Label("Suites", styles.header);
  Panel::Space(4.0f);
  // SetEnabled stays in force for the widgets that follow, so each group sets its own condition
  // and the panel returns to true where controls must remain usable.
  Panel::SetEnabled(!testRunning);
  Panel::Toggle(autoSwitchPresetPerSuite, " Auto-switch preset per suite");
  Panel::SetEnabled(!testRunning && autoSwitchPresetPerSuite);
  // The pairs hold pointers to the name members, so typing in a field changes the preset name the
  // next run will use.
  for (auto [name, preset] : {std::pair{"Race:", &racePresetName}, std::pair{"Drift:", &driftPresetName}}) {
    Panel::BeginHorizontal();
    Panel::Label(name, styles.small, 40.0f);
    Panel::TextField(*preset, name);
    Panel::EndHorizontal();
  }
  Panel::Space(4.0f);
  Panel::SetEnabled(!testRunning && vehicle);
  if (Panel::Button("Run Race Suite", 0.0f, 32.0f)) RunSuite(Suite::Race);
  if (Panel::Button("Run Drift Suite", 0.0f, 32.0f)) RunSuite(Suite::Drift);
  Panel::Space(8.0f);
  // Stop has to work during a run, so the lock is lifted for this one button and restored right
  // after it.
  Panel::SetEnabled(true);
  if (Panel::Button("Stop", 0.0f, 24.0f)) StopActiveTest();
  Panel::SetEnabled(!testRunning);
  if (Panel::Button("Respawn", 0.0f, 24.0f)) SpawnVehicle();
  Panel::Space(10.0f);
  if (Panel::Button(freeDriveMode ? "Disable Free Drive" : "Enable Free Drive", 0.0f, 24.0f)) {
    freeDriveMode = !freeDriveMode;
    // Hands control back on entering free drive, so that no leftover override holds the car.
    if (freeDriveMode) ReleaseInputs();
  }
  Panel::SetEnabled(true);
  Panel::Space(10.0f);
  Panel::Label("Status:", styles.header);
  Panel::Label(testStatus, testRunning ? styles.active : styles.label);
  Panel::Space(6.0f);
  if (Panel::Button("Clear Results")) results.clear();
  Panel::Space(8.0f);
  Panel::Label("Report Export", styles.header);
  Panel::Toggle(autoExportOnSuiteComplete, " Auto-export JSON on suite complete");
  Panel::SetEnabled(!testRunning && !results.empty());
  if (Panel::Button("Export Now (JSON)", 0.0f, 24.0f)) ExportReport(ExportSuite());
  Panel::SetEnabled(true);
  if (!lastReportPath.empty()) {
    Panel::Label("Last:", styles.small);
    Panel::Label(lastReportPath, styles.small);
    if (Panel::Button("Copy Path to Clipboard", 0.0f, 22.0f)) platform::Clipboard::SetText(lastReportPath);
  }
  Panel::Space(8.0f);
  for (const char* line :
       {"Reminders:", "- Use signed yaw + slip angle.", "- Strong provocation only.", "- Confirm preset before run."})
    Panel::Label(line, styles.small);
  Panel::EndArea();
}

void VEXA_BehaviorTest::DrawTelemetry() {
  const auto screenWidth = static_cast<float>(platform::Screen::width());
  Panel::BeginArea(platform::Rect(310.0f, 10.0f, screenWidth - 320.0f, 220.0f), styles.box);
  Panel::Space(3.0f);
  Panel::Label("Live Telemetry", styles.title);
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) {
    Panel::Label("No vehicle", styles.label);
    // Each BeginArea needs its EndArea, on the early return as well, or the layout of later panels
    // would be upset.
    Panel::EndArea();
    return;
  }
  // The live state, computed as a sample computes it.
  const TestSample now = TakeSample(platform::Time::time());
  Panel::BeginHorizontal();
  Panel::Label("Speed: " + platform::Format(car->absoluteSpeed(), "F0") + " km/h", styles.label, 140.0f);
  Panel::Label("\u03B2: " + platform::Format(now.slipAngle, "F1") + "\u00B0", styles.label, 110.0f);
  Panel::Label("Yaw: " + platform::Format(now.yawRate, "F1") + "\u00B0/s", styles.label, 120.0f);
  Panel::Label("LatG: " + platform::Format(now.lateralG, "F2") + " g", styles.label);
  Panel::EndHorizontal();
  // Without a stability module there are no flags to show, and the wheel table below then displays
  // default values.
  if (car->Stability().get() != nullptr) {
    Panel::BeginHorizontal();
    for (auto [name, engaged] : {std::pair{"ESP: ", now.espEngaged}, std::pair{"ABS: ", now.absEngaged},
                                 std::pair{"TCS: ", now.tcsEngaged}})
      Panel::Label(std::string(name) + (engaged ? "ON" : "off"), engaged ? styles.active : styles.small, 80.0f);
    Panel::EndHorizontal();
  }
  Panel::Space(5.0f);
  Panel::BeginHorizontal();
  Panel::Label("Wheel", styles.small, 40.0f);
  for (const char* column : {"Fwd Slip", "Side Slip", "Brake Nm", "Motor Nm"}) Panel::Label(column, styles.small, 75.0f);
  Panel::EndHorizontal();
  for (std::size_t i = 0; i < WheelNames.size(); ++i) {
    Panel::BeginHorizontal();
    Panel::Label(WheelNames[i], styles.label, 40.0f);
    // Slip is coloured by size, whatever its sign: -0.35 is highlighted, 0.25 is not.
    for (const float slip : {now.forwardSlip[i], now.sidewaysSlip[i]})
      Panel::Label(platform::Format(slip, "F3"), std::fabs(slip) > 0.3f ? styles.fail : styles.label, 75.0f);
    Panel::Label(platform::Format(now.brakeTorque[i], "F0"), now.brakeTorque[i] > 10.0f ? styles.active : styles.label,
                 75.0f);
    Panel::Label(platform::Format(now.motorTorque[i], "F0"), styles.label, 75.0f);
    Panel::EndHorizontal();
  }
  Panel::EndArea();
}

void VEXA_BehaviorTest::DrawResults() {
  const auto screenWidth = static_cast<float>(platform::Screen::width());
  const auto screenHeight = static_cast<float>(platform::Screen::height());
  // Sits 10 pixels below the telemetry area (10 + 220 + 10 = 240) and ends 10 above the screen's
  // bottom edge: at a height of 1080 it is 830 tall and stops at 1070.
  Panel::BeginArea(platform::Rect(310.0f, 240.0f, screenWidth - 320.0f, screenHeight - 250.0f), styles.box);
  Panel::Space(3.0f);
  Panel::Label("Test Results", styles.title);
  if (results.empty()) {
    Panel::Label("No tests run yet. Run a suite from the left panel.", styles.small);
    Panel::EndArea();
    return;
  }
  const auto passed = static_cast<std::size_t>(
      std::count_if(results.begin(), results.end(), [](const TestResult& r) { return r.passed; }));
  Panel::Label(std::to_string(passed) + " / " + std::to_string(results.size()) + " passed",
               passed == results.size() ? styles.pass : styles.fail);
  Panel::Space(4.0f);
  Panel::BeginScrollView(resultsScroll);
  // Starting from None makes the first Race or Drift row print its heading; after that a heading
  // appears only where the suite changes from one row to the next.
  Suite previous = Suite::None;
  for (const TestResult& r : results) {
    if (r.suite != previous) {
      Panel::Space(4.0f);
      Panel::Label(std::string(SuiteName(r.suite)) + " suite", styles.header);
      previous = r.suite;
    }
    VEXA_BenchFrame::DrawResultRow(r.passed, r.testName + ": " + r.summary, r.detail, styles, 3.0f);
  }
  Panel::EndScrollView();
  Panel::EndArea();
}

}  // namespace QuorvaneGames
