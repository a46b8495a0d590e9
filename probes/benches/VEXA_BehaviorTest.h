#pragma once
// VEXA_BehaviorTest: the on-screen bench that measures how one spawned demo
// vehicle drives under a named behaviour preset. It runs suites of five
// scripted manoeuvres (Race, Drift); each manoeuvre drives the vehicle under
// overridden inputs, samples it once per physics step and appends one result
// with its metrics in insertion order. This file is the bench's frame: the
// spawn hygiene, the sample and result records, the acceleration routine,
// the steps every manoeuvre shares, the suite runner with its preset switch,
// and Stop. The manoeuvres themselves are routines the suite runner finds in
// `raceManoeuvres` and `driftManoeuvres`, filled with the Race and Drift
// suites' five manoeuvres each (VEXA_BehaviorSuites.cpp); the report is
// VEXA_BehaviorReport.cpp.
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
#include <memory>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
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
  static constexpr const char* ReportFolderName = "VEXA_BehaviorTests";
  // The project path the report names as the bench's scene, whatever scene is loaded.
  static constexpr const char* ReportScenePath = "Assets/VEXA_Scene_Blank_BehaviorTest.vexascene";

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
  // The record every input override writes, made on the first one.
  platform::Transient<std::shared_ptr<VEXA_Inputs>> overrideRecord;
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
  // `afterSample`, when given, sees each sample once appended and ends the
  // window by answering false.
  platform::Coroutine SampleWindow(float seconds, std::function<void(float elapsed)> eachStep = {},
                                   std::function<bool(const TestSample&)> afterSample = {});
  // SampleWindow's loop without emptying `samples`: `seconds` from now,
  // samples timed from `windowStart`; `eachStep` gets the seconds since
  // this phase began.
  platform::Coroutine SamplePhase(float windowStart, float seconds, std::function<void(float elapsed)> eachStep = {},
                                  std::function<bool(const TestSample&)> afterSample = {});
  // β of the vehicle now, as TakeSample computes it (0 without a vehicle or body).
  float CurrentSlipAngle() const;
  // Waits a frame at a time until |β| (as sampled, nothing recorded) reaches
  // `thresholdDeg` or `boundSeconds` of game time have passed; true when
  // reached; `lastBeta` gets the last β it read.
  platform::Coroutine WaitForSlipAngle(float thresholdDeg, float boundSeconds, bool* reached = nullptr,
                                       float* lastBeta = nullptr);
  void FinishManoeuvre(Suite suite, int number, TestResult result);

  // ---- Race suite ----
  // The wheel names in sample order.
  static constexpr std::array<const char*, 4> WheelNames{"FL", "FR", "RL", "RR"};

  // Accel_0_100's running figures, fed one sample per physics step.
  struct AccelMeasure {
    std::array<float, 4> filteredPeakUnits{};
    float peakSlip = 0.0f;            // highest filtered peak units on a powered, measurable wheel
    int sustainedSlipCount = 0;       // steps with a powered wheel over 1.5 peak units
    std::string invalidMeasurement;   // the first unmeasurable powered wheel, "" while all measured
    bool reached100 = false;
    float timeTo100 = 0.0f;
    std::optional<float> lastSpeed;   // km/h of the last sample
    // True when this sample ends the window (100 km/h reached).
    bool Step(const TestSample& s);
  };
  // Brake_100_0's lock streaks: a wheel is locked in a step when its surface
  // speed is under 5 % of the vehicle's (over 3 m/s); a missing wheel is not.
  struct BrakeMeasure {
    std::array<int, 4> streak{};
    int maxConsecutiveLock = 0;
    void Step(const std::array<std::optional<float>, 4>& wheelSurfaceSpeeds, float vehicleSpeedMs);
  };
  // Skidpad's counts; the longest run of samples at 0.85 g or more.
  struct SkidpadMeasure {
    int yawSignMatchCount = 0;
    int totalCount = 0;
    float peakLatG = 0.0f;
    int currentRun = 0;
    int longestRun = 0;
    void Step(const TestSample& s);
  };

  static TestResult EvaluateAccel(const AccelMeasure& m);
  // `stepSeconds` the physics step length, converting lock steps to seconds.
  static TestResult EvaluateBrake(float startSpeed, float stopDist, int maxConsecutiveLock, float lockThreshold,
                                  float stepSeconds);
  static TestResult EvaluateSkidpad(float peakLatG, float sustainedDuration, int yawSignMatchCount, int totalCount);
  static TestResult EvaluateSlalom(float peakYaw, float endVx);
  static TestResult EvaluateThrottleOnCorner(float preYawAvg, float postYawAvg);
  // Brake_100_0's 90 km/h gate after its approach.
  bool PassesBrakeGate();

  platform::Coroutine TestAccel_0_100();
  platform::Coroutine TestBrake_100_0();
  platform::Coroutine TestSkidpad();
  platform::Coroutine TestSlalom();
  platform::Coroutine TestThrottleOnCorner();

  // ---- Drift suite ----
  // DriftInitiate: the peak |β| and the time it was first reached.
  struct InitiateMeasure {
    float peakBeta = 0.0f;
    float timeToPeak = 0.0f;
    void Step(const TestSample& s);
  };
  // DriftSustain: samples with |β| in [18, 55] and the extremes of |β|.
  struct SustainMeasure {
    int inRange = 0;
    int total = 0;
    float minBeta = 0.0f;
    float maxBeta = 0.0f;
    void Step(const TestSample& s);
  };
  // CounterSteerRecovery: peak |β|, and |yaw rate| of the first sample at
  // 1.5 s or later (the last sample's when none gets there, after Finish).
  struct RecoveryMeasure {
    float peakBeta = 0.0f;
    float yawRate1_5 = 0.0f;
    bool capturedYaw = false;
    std::optional<float> lastYaw;
    void Step(const TestSample& s);
    void Finish();
  };
  // TransitionSDrift: the first sample past 5° on the other side of `leftBeta`
  // (0 counts as positive; a `leftBeta` of 0 never reverses), then the peak.
  struct TransitionMeasure {
    float leftBeta = 0.0f;
    bool reversed = false;
    float reversalTime = -1.0f;
    float peakNewSideBeta = 0.0f;
    void Step(const TestSample& s);
  };

  static TestResult EvaluateDriftInitiate(float peakBeta, float timeToPeak);
  static TestResult EvaluateDriftSustain(int inRange, int total, float minBeta, float maxBeta);
  static TestResult EvaluateCounterSteerRecovery(float peakBeta, float yawRate1_5);
  static TestResult EvaluateThrottleModulation(float peakBeta);
  static TestResult EvaluateTransitionSDrift(bool reversed, float reversalTime, float peakNewSideBeta);
  // The drift manoeuvres' 60 km/h gate after their approach to 70.
  bool PassesDriftGate(std::string_view testName);

  platform::Coroutine TestDriftInitiate();
  platform::Coroutine TestDriftSustain();
  platform::Coroutine TestCounterSteerRecovery();
  platform::Coroutine TestThrottleModulation();
  platform::Coroutine TestTransitionSDrift();

  // ---- Report ----
  // What the report is built from; the bench's form gathers it at the moment of the export.
  struct ReportInput {
    Suite suite = Suite::Race;
    std::span<const TestResult> results;
    const VEXA_Settings::BehaviorType* behavior = nullptr;  // null: "behavior" is null
    std::string vehiclePrefab = "(none)";
    std::string timestamp;  // UTC, "yyyy-MM-ddTHH:mm:ssZ"
  };
  // Writes the suite's report into persistentDataPath()/VEXA_BehaviorTests
  // ("(no results)" and nothing written without records); a file system
  // failure is logged, `lastReportPath` keeps its value.
  void ExportReport(Suite suite);
  std::string BuildReportJson(Suite suite);
  static std::string BuildReportJson(const ReportInput& input);
  // "vexa_behavior_<race|drift>_<yyyyMMdd_HHmmss>.json".
  static std::string ReportFileName(Suite suite, std::string_view localStamp);
  // The 64 lines of the behaviour block, each led by `indent`.
  static void AppendBehaviorJson(std::string& sb, const VEXA_Settings::BehaviorType& bt, std::string_view indent);
  static void AppendTextField(std::string& sb, std::string_view indent, std::string_view key, std::string_view value,
                              bool trailingComma);
  static void AppendBoolField(std::string& sb, std::string_view indent, std::string_view key, bool value,
                              bool trailingComma);
  static void AppendNumberField(std::string& sb, std::string_view indent, std::string_view key, float value,
                                bool trailingComma);
  // A JSON string: tab, line feed, carriage return, quote and backslash
  // escaped by letter, other units below 0x20 as \u00XX, each ill-formed
  // UTF-8 sequence as U+FFFD, everything else as it is.
  static std::string JsonStr(std::string_view s);
  // null for NaN and infinities, else "0.######" in the invariant form.
  static std::string JsonFloat(float v);
  static std::string JsonInt(long long v);
  static std::string JsonBool(bool v);

  // ---- Suites ----
  void RunSuite(Suite suite);
  platform::Coroutine RunRaceSuite();
  platform::Coroutine RunDriftSuite();
  void StopActiveTest();

  // ---- Panel ----
  void InitStyles();
  void DrawControlPanel();
  void DrawTelemetry();
  void DrawResults();
  // The suite all records share; Race when they are mixed or there are none.
  Suite ExportSuite() const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnGUI() override;

 private:
  platform::Coroutine RunSuiteRoutine(Suite suite);
};

}  // namespace QuorvaneGames
