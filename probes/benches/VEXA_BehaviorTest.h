#pragma once
// VEXA_BehaviorTest: the on-screen bench that measures how one spawned demo
// vehicle drives under a named behaviour preset. It runs suites of five
// scripted manoeuvres (Race, Drift); each manoeuvre drives the vehicle under
// overridden inputs, samples it once per physics step and appends one result
// with its metrics in insertion order. This file is the bench's frame: the
// spawn hygiene, the sample and result records, the acceleration routine,
// the steps every manoeuvre shares, the suite runner with its preset switch,
// and Stop. The manoeuvres themselves are routines the suite runner finds in
// `raceManoeuvres` and `driftManoeuvres`.
//
// A manoeuvre's shape: BeginManoeuvre (status "<Suite> <n>/5: <label>,
// resetting...", reset, 0.5 s), an optional approach awaited through
// AccelerateTo, an optional entry-speed gate (PassesEntryGate), one or more
// sampled windows (SampleWindow, samples after each physics step), then
// FinishManoeuvre (inputs released, result appended, "<Suite> <n>/5: Done").
// Every phase is awaited as a nested routine of the suite's routine, so Stop
// ends the whole tree and nothing overrides the inputs after "Stopped".
//
// What the bench leaves on its own vehicle stays: damage and engine braking
// off, and the preset a suite selected. Disabling or destroying it mid-suite
// releases the input override. Main thread only; waits run on the game clock.

#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/probes/benches/VEXA_BenchFrame.h"

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Stability;

class VEXA_BehaviorTest : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_BehaviorTest, VEXA_GenericComponent, "QuorvaneGames.VEXA_BehaviorTest", 0)

 public:
  static constexpr const char* ClassName = "VEXA_BehaviorTest";
  static constexpr const char* LogLead = "[VEXA_BehaviorTest] ";
  static constexpr float RadToDeg = 57.29578f;
  static constexpr float Gravity = 9.81f;            // m/s² per g
  static constexpr float SettleSeconds = 0.5f;       // s after a reset, a preset switch and between manoeuvres
  static constexpr int ManoeuvresPerSuite = 5;

  enum class Suite { None = 0, Race = 1, Drift = 2 };

  // One sample per physics step of a measuring window. Wheels FL, FR, RL,
  // RR from the stability module's front and rear axle; a missing module,
  // axle or wheel leaves its entries 0 or false.
  struct TestSample {
    float time = 0.0f;        // s of game time since the window's start
    float speed = 0.0f;       // km/h, unsigned
    platform::Vector3 position;
    float slipAngle = 0.0f;   // β, deg from forward to velocity about up, + right; 0 at 0.1 m²/s² or less
    float yawRate = 0.0f;     // deg/s about up, + turning right
    float lateralG = 0.0f;    // (speed / 3.6) × yaw rate (rad/s) / 9.81, signed like the yaw rate
    bool espEngaged = false;
    bool absEngaged = false;
    bool tcsEngaged = false;
    std::array<float, 4> forwardSlip{};
    std::array<float, 4> sidewaysSlip{};
    std::array<float, 4> slipRatio{};
    std::array<float, 4> peakSlipRatio{};  // the tire's peak on solver-driven wheels, else 0
    std::array<bool, 4> solverDriven{};
    std::array<float, 4> brakeTorque{};    // N·m
    std::array<float, 4> motorTorque{};    // N·m
  };

  struct TestResult {
    Suite suite = Suite::None;
    std::string testName;   // e.g. "Accel_0_100"
    bool passed = false;
    std::string summary;    // one line with the key figure
    std::string detail;     // measured values and bars
    std::vector<std::pair<std::string, float>> metrics;  // insertion order; empty when stopped early
  };

  // A manoeuvre's routine; the suite awaits it to its end.
  using ManoeuvreRoutine = std::function<platform::Coroutine(VEXA_BehaviorTest&)>;

  VEXA_BehaviorTest();
  VEXA_BehaviorTest(const VEXA_BehaviorTest&) = default;

  // ---- Authored fields ----
  int selectedVehicleIndex = 2;
  bool autoExportOnSuiteComplete = true;
  std::string racePresetName = "Race";
  std::string driftPresetName = "Drift";
  bool autoSwitchPresetPerSuite = true;
  bool disableDamageOnSpawn = true;
  bool disableEngineBrakingOnSpawn = true;

  // ---- Bench members ----
  platform::Ref<VEXA_CarController> vehicle;
  VEXA_BenchSpawnPoint spawnPoint;
  bool testRunning = false;
  std::string testStatus = "Idle";
  bool freeDriveMode = false;
  platform::Transient<platform::CoroutineHandle> suiteRoutine;
  std::vector<TestSample> samples;
  std::vector<TestResult> results;
  platform::Vector2 resultsScroll;
  VEXA_BenchStyles styles;
  std::string lastReportPath;

  // The suites' manoeuvres in order; empty entries are skipped.
  std::array<ManoeuvreRoutine, ManoeuvresPerSuite> raceManoeuvres;
  std::array<ManoeuvreRoutine, ManoeuvresPerSuite> driftManoeuvres;

  // "Race", "Drift" or "None".
  static const char* SuiteName(Suite suite);

  // ---- Bench frame ----
  void SpawnVehicle();
  void ResetVehicle();
  void OverrideInputs(float throttle, float brake, float steer, float handbrake);
  void ReleaseInputs();

  // Damage module off and engine braking off, as switched on; never back on.
  void ApplySpawnHygiene();
  // "—" without a vehicle, "(none)" without a preset, else its name.
  std::string GetActiveBehaviorName();
  TestSample TakeSample(float startTime) const;
  void FillWheelSample(TestSample& s, const VEXA_Stability& stability) const;
  // Full throttle, then ends (at once or after a frame) once `targetSpeedKmh`
  // is reached or `timeoutSec` of game time have passed; the override stays.
  platform::Coroutine AccelerateTo(float targetSpeedKmh, float timeoutSec);
  // Mean of the values; 0 for none.
  static float Average(std::span<const float> values);
  static TestResult MakeFailedResult(Suite suite, std::string testName, std::string summary, std::string detail);

  // ---- The steps manoeuvres share ----
  platform::Coroutine BeginManoeuvre(Suite suite, int number, std::string_view label);
  // Below `gateKmh`: a failed result ("Could not reach <target> km/h",
  // `detail`) appended, inputs released, false.
  bool PassesEntryGate(Suite suite, std::string_view testName, float gateKmh, std::string_view targetText,
                       std::string detail);
  // Empties `samples` and appends TakeSample(start) after each physics step
  // while the game time is below start + `seconds`; `eachStep`, when given,
  // runs before each sample (to set the step's inputs).
  platform::Coroutine SampleWindow(float seconds, std::function<void(float elapsed)> eachStep = {});
  // Waits a frame at a time until |β| (as sampled, nothing recorded) reaches
  // `thresholdDeg` or `boundSeconds` of game time have passed; true when reached.
  platform::Coroutine WaitForSlipAngle(float thresholdDeg, float boundSeconds, bool* reached = nullptr);
  void FinishManoeuvre(Suite suite, int number, TestResult result);

  // ---- Suites ----
  void RunSuite(Suite suite);
  platform::Coroutine RunRaceSuite();
  platform::Coroutine RunDriftSuite();
  void StopActiveTest();

  // ---- Panel ----
  void InitStyles();
  void DrawControlPanel();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnGUI() override;

 private:
  platform::Coroutine RunSuiteRoutine(Suite suite);
};

}  // namespace QuorvaneGames
