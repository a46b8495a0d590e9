#pragma once
// VEXA_ESPDetailedTest: the on-screen bench of the stability module's ESP.
// It spawns one demo vehicle (the bench frame, VEXA_BenchFrame.h), switches
// its damage module and detachable parts off for good, and drives it through
// eight scripted tests under overridden inputs. This file is the bench's
// frame: its settings, the 22-field Sample, the graph ring fed after every
// physics step, the snapshot of five stability settings, run control, the
// CSV export and the drivetrain label. The tests are routines the bench
// finds in `testRoutines` (one per DetailedTestType, filled when the bench
// is made: the six single-run manoeuvres in VEXA_ESPDetailedTest_Manoeuvres,
// the two paired ones in VEXA_ESPDetailedTest_Comparison); each ends through
// FinishTest. The panel and its four live graphs are in
// VEXA_ESPDetailedTest_Panel.
//
// Run control: RunTest and RunAllTests start one routine and keep its handle;
// every test, and in a full run every test of the sequence, is awaited as a
// nested routine (as are the tests' own phases), so stopping the held
// routine ends the whole tree and no phase overrides the inputs after
// "Stopped". Stopping, disabling or destroying the bench releases the input
// override and gives the stability settings back. The spawned vehicle stays
// in the scene after a test and after the bench is gone.
//
// The CSV export writes "VEXA_ESP_Tests/vexa_esp_<label>_<yyyyMMdd_HHmmss>.csv"
// under the persistent data folder: UTF-8 without a byte-order mark, a
// header and one line per sample, every line ending with a line feed, fixed
// decimals with "." and no quoting. A failed write is logged and changes
// nothing else. Main thread only; waits run on the game clock.

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/probes/benches/VEXA_BenchFrame.h"

namespace platform {
class GameObject;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_ESPDetailedTest : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_ESPDetailedTest, VEXA_GenericComponent, "QuorvaneGames.VEXA_ESPDetailedTest", 0)

 public:
  static constexpr const char* ClassName = "VEXA_ESPDetailedTest";
  static constexpr const char* LogLead = "[VEXA_ESPDetailedTest] ";
  static constexpr const char* ExportFolderName = "VEXA_ESP_Tests";
  static constexpr float RadToDeg = 57.29578f;
  static constexpr float ResetLift = 0.8f;    // m above the spawn point a reset puts the vehicle
  static constexpr int MinGraphCapacity = 100;
  static constexpr int GraphW = 600;          // px, graph image width
  static constexpr int GraphH = 60;           // px, graph image height
  static constexpr int UI_REFERENCE_HEIGHT = 1080;
  static constexpr std::size_t CsvFieldCount = 22;
  static constexpr const char* CsvHeader =
      "time,speed_kmh,yaw_actual_degS,yaw_ref_degS,yaw_error_degS,beta_deg,beta_rate_degS,max_brake_Nm,"
      "active_wheel,esp,esp_indicator,is_oversteer,abs,tcs,steer_deg,throttle,brake,drift_deg,fl_motor,"
      "fr_motor,rl_motor,rr_motor";

  enum class DetailedTestType {
    Hysteresis = 0,
    SideslipSpinRisk = 1,
    SportVsNormal = 2,
    PreserveSpeed = 3,
    SpinRecovery = 4,
    MooseTest = 5,
    Skidpad = 6,
    LiftOffOversteer = 7,
  };
  static constexpr std::size_t TestCount = 8;

  // One sample of the vehicle and its stability module, copied by value into
  // `samples` and the graph ring. Wheels are the stability module's own
  // front and rear axle's; a missing axle or wheel contributes 0.
  struct Sample {
    float time = 0.0f;              // s, game clock
    float speed = 0.0f;             // km/h, absoluteSpeed
    float yawActualDegS = 0.0f;     // body's angular velocity about world up, + turns right
    float yawRefDegS = 0.0f;        // debugYawRefDegS
    float yawErrorDegS = 0.0f;      // debugYawErrorDegS
    float sideslipDeg = 0.0f;       // atan2(x, |z|) of the local velocity when |z| > 0.5 m/s, else 0
    float sideslipRateDegS = 0.0f;  // debugSideslipRateDegS
    float maxBrakeNm = 0.0f;        // largest AppliedBrakeTorque of the four wheels, ≥ 0
    int activeWheelIndex = 0;       // debugActiveWheelIndex: 0 FL, 1 FR, 2 RL, 3 RR, -1 none
    bool espEngaged = false;
    bool espIndicator = false;
    bool isOversteer = false;
    bool absEngaged = false;
    bool tcsEngaged = false;
    float steerAngle = 0.0f;        // deg, the root's steerAngle
    float throttleInput = 0.0f;     // the input stage's incoming record (the overridden value)
    float brakeInput = 0.0f;
    float driftAngle = 0.0f;        // deg from forward to velocity, + right; 0 at 0.1 m²/s² or less
    float frontLeftMotor = 0.0f;    // N·m, AppliedMotorTorque
    float frontRightMotor = 0.0f;
    float rearLeftMotor = 0.0f;
    float rearRightMotor = 0.0f;
  };

  struct TestResult {
    DetailedTestType type = DetailedTestType::Hysteresis;
    bool passed = false;
    std::string summary;  // one line
    std::string detail;   // one or more sentences
  };

  // A test's routine, started by RunTest or awaited by the full run.
  using TestRoutine = std::function<platform::Coroutine(VEXA_ESPDetailedTest&)>;

  // What one Sport vs Normal run counted.
  struct SportVsNormalCounts {
    int espOn = 0;         // samples with ESP engaged
    int motorCuts = 0;     // of those, at throttle >= 0.5 with the driven wheels' mean |motor| below 50 N·m
    float maxBrake = 0.0f; // N·m, the largest maxBrakeNm (from 0)
  };

  // What one Preserve Speed run measured.
  struct PreserveSpeedRunStats {
    float start = 0.0f;  // km/h at the window's first sample
    float end = 0.0f;    // km/h, mean over the window's last 0.5 s
    int espOn = 0;       // samples with ESP engaged
    int count = 0;       // samples in the window
  };

  // The configuration both Preserve Speed runs share.
  struct PreserveSpeedConfig {
    float entry = 90.0f;      // km/h
    float interval = 0.02f;   // s, the physics step
    int count = 181;          // samples per run
    float throttle = 1.0f;    // 0..1
    float amplitude = 0.65f;  // 0..1
    float hold = 0.6f;        // s, at least 0.1
    float factor = 1.0f;      // run B's preserve-speed factor
  };

  // Pixels in one graph image.
  static constexpr std::size_t GraphPixelCount = static_cast<std::size_t>(GraphW) * GraphH;

  VEXA_ESPDetailedTest();
  VEXA_ESPDetailedTest(const VEXA_ESPDetailedTest&) = default;

  // ---- Settings ----
  int graphCapacity = 600;                 // samples kept for the graphs (read when the bench wakes)
  float graphRebuildInterval = 0.05f;      // s of game time between graph rebuilds
  float preserveSpeedEntrySpeed = 90.0f;   // km/h
  float preserveSpeedDuration = 3.6f;      // s, at least 2 used
  float preserveSpeedThrottle = 1.0f;      // 0..1 when used
  float preserveSpeedSteerAmplitude = 0.65f;  // 0..1 when used
  float preserveSpeedSteerHold = 0.6f;     // s, at least 0.1 used
  bool knownBadSameFactor = false;         // run B uses factor 0 as well (the test must fail)
  bool autoExportCsvOnTestComplete = false;
  int selectedVehicleIndex = 0;

  // ---- Bench members ----
  platform::Ref<VEXA_CarController> vehicle;
  VEXA_BenchSpawnPoint spawnPoint;
  bool testRunning = false;
  std::string testStatus = "Idle";
  bool freeDriveMode = false;
  platform::Transient<platform::CoroutineHandle> testRoutine;
  // The record every input override writes, made on the first one.
  platform::Transient<std::shared_ptr<VEXA_Inputs>> overrideRecord;
  std::vector<Sample> samples;
  std::vector<TestResult> results;
  platform::Vector2 resultsScroll;
  VEXA_BenchStyles styles;

  // ---- Run-time members ----
  std::vector<Sample> graphBuffer;  // the ring, max(graphCapacity, 100) samples once awake
  int graphHead = 0;                // next slot to write
  int graphCount = 0;               // filled slots
  float lastGraphRebuildTime = -1.0f;
  bool showGraphs = true;
  bool showTelemetry = true;
  std::string lastCsvPath;          // full path of the last CSV written, or "(no samples)"
  bool savedSettings = false;       // a snapshot of the stability settings is held
  VEXA_Stability::ESPMode savedESPMode = VEXA_Stability::ESPMode::Sport;
  float savedPreserveSpeedFactor = 0.0f;
  float savedESPIntensity = 0.0f;
  float savedEspDeadband = 0.0f;
  float savedEspDeactivationDeadband = 0.0f;
  float _preserveRunStartSpeed = 0.0f;
  std::string _svnNormalSpeedRange = "?";
  std::string _svnSportSpeedRange = "?";

  // ---- Panel state ----
  float _uiScale = 1.0f;
  float _uiRefW = 1920.0f;
  float _uiRefH = 1080.0f;
  platform::PanelStyle _graphLabelStyle;
  // The four graph images (made when the bench starts, destroyed with it)
  // and their pixel buffers (made on the first rebuild); pixel (x, y) is
  // entry y × 600 + x, row 0 the bottom row.
  platform::Transient<std::unique_ptr<platform::Texture2D>> graphYawTex, graphSideslipTex, graphEngagementTex,
      graphBrakeTex;
  std::vector<platform::Color32> graphClearBuffer;
  std::vector<platform::Color32> _yawPixels, _sidePixels, _engPixels, _brakePixels;

  // The tests' routines by DetailedTestType; an empty entry starts nothing
  // but the run control around it.
  std::array<TestRoutine, TestCount> testRoutines;

  static const char* TestName(DetailedTestType type);

  // ---- Bench frame ----
  void SpawnVehicle();
  // Back to 0.8 m above the spawn point, velocities zero, overrides ended
  // (overrideExternalInputs first), and every axle wheel's solverBrake and
  // solverDrive zeroed so no torque of the last test reaches the next step.
  void ResetVehicle();
  void OverrideInputs(float throttle, float brake, float steer, float handbrake);
  void ReleaseInputs();
  Sample TakeSample() const;

  // ---- Run control ----
  void RunTest(DetailedTestType type);
  void RunAllTests();
  void StopCurrentTest();
  // A test's last step: inputs released, the result appended, the snapshot
  // given back, `completionText` shown, testRunning cleared unless the full
  // run is running it, and with autoExportCsvOnTestComplete the samples
  // exported under `csvLabel` (an empty label exports nothing).
  void FinishTest(TestResult result, std::string_view completionText, std::string_view csvLabel);
  bool RunningAll() const { return runningAll_; }

  // ---- Stability settings snapshot ----
  void SaveStabilitySettings();
  void RestoreStabilitySettings();

  // Damage module and detachable parts off (inactive ones too), then a
  // repair when the vehicle has a damage module.
  void DisableVehicleDamage();

  // ---- Graph ring ----
  void PushGraphSample(const Sample& sample);
  Sample GetGraphSample(int indexFromOldest) const;

  // ---- CSV export ----
  void ExportSamplesCSV(std::string_view label);
  std::string BuildSamplesCsv() const;
  static std::string BuildSamplesCsv(std::span<const Sample> rows);
  // "vexa_esp_<label>_<stamp>.csv", made a plain file name.
  static std::string CsvFileName(std::string_view label, std::string_view stamp);

  // "FWD", "RWD", "AWD" or "---".
  std::string GetDrivetrainLabel() const;

  // ---- Cone markers (kept for laying out courses; the bench calls none) ----
  void BuildCourse();
  platform::GameObject* CreateCone(platform::Transform* parent, std::string_view name, platform::Vector3 localPosition,
                                   platform::Color color);
  platform::GameObject* SpawnCone(platform::Transform* parent, std::string_view name, platform::Vector3 localPosition,
                                  platform::Color color);
  static void ApplyMarkerMaterial(platform::GameObject& object, platform::Color color);

  // ---- The tests (each started by RunTest or awaited by the full run) ----
  platform::Coroutine TestHysteresis();
  platform::Coroutine TestSideslipSpinRisk();
  platform::Coroutine TestSportVsNormal();
  platform::Coroutine TestPreserveSpeed();
  platform::Coroutine TestSpinRecovery();
  platform::Coroutine TestMoose();
  platform::Coroutine TestSkidpad();
  platform::Coroutine TestLiftOffOversteer();
  // The start every test and run shares: `resetText`, the reset and 0.5 s
  // of settling, then `accelerateText` and AccelerateTo(kmh, 1, timeout).
  platform::Coroutine ResetAndAccelerate(std::string resetText, std::string accelerateText, float kmh,
                                         float timeoutSeconds);
  // Full throttle `throttle` applied once, then a frame at a time until
  // `kmh` or `timeoutSeconds` of game time; no verdict of its own.
  platform::Coroutine AccelerateTo(float kmh, float throttle, float timeoutSeconds);
  // One lane-change segment: (throttle, 0, steer, 0) and a sample after
  // every physics step for `duration`.
  platform::Coroutine MooseSegment(float steer, float duration, float throttle);
  platform::Coroutine SportVsNormalRun(std::string label);
  platform::Coroutine PreserveSpeedRun(std::string label, float entrySpeed, int sampleCount, float sampleInterval,
                                       float throttle, float amplitude, float holdSeconds);

  // ---- Verdicts over `samples` (bands read from the stability module when
  // they run, its defaults without one) ----
  TestResult EvaluateHysteresis() const;
  TestResult EvaluateSideslipSpinRisk() const;
  TestResult EvaluateSpinRecovery() const;
  TestResult EvaluateMoose() const;
  TestResult EvaluateSkidpad() const;
  TestResult EvaluateLiftOff(bool espSeen, float engageTime) const;

  // ---- Measures of the paired tests ----
  int CountEspOn() const;
  // "<low>-<high> km/h" (no decimals), "no samples" when empty.
  std::string GetSpeedRangeString() const;
  // Mean speed of the samples within 0.5 s of the last one, 0 when empty.
  float ComputeCorneringSpeedRetention() const;
  void CountSportVsNormalMetrics(int& espOnCount, int& motorCutCount, float& maxBrakeObserved) const;
  static SportVsNormalCounts CountSportVsNormalMetrics(std::span<const Sample> rows, bool frontPowered,
                                                      bool rearPowered);
  static TestResult JudgeSportVsNormal(const SportVsNormalCounts& normal, const SportVsNormalCounts& sport,
                                       std::string_view normalRange, std::string_view sportRange);
  static float PreserveSpeedSteer(float elapsedSeconds, float amplitude, float holdSeconds);
  static int PreserveSpeedSampleCount(float duration, float sampleInterval);
  static bool PreserveSpeedEngaged(int espZero, int sampleCountZero, int espOne, int sampleCountOne);
  static TestResult JudgePreserveSpeed(const PreserveSpeedRunStats& a, const PreserveSpeedRunStats& b,
                                       const PreserveSpeedConfig& config);

  // ---- Panel ----
  void InitStyles();
  void DrawControlPanel();
  void DrawTelemetry();
  void DrawGraphs();
  void DrawResults();
  void InitGraphTextures();
  void DestroyGraphTextures();
  // Repaints the four graph images from the ring (nothing without images
  // or samples) and uploads them.
  void UpdateGraphTextures();
  void DrawOneGraph(std::string_view caption, const platform::Texture2D* image, float height);
  // Row of a signed value: zero on row 30, ± scale on rows 3 and 57.
  static int SignedToY(float value, float scale);
  // Row of an unsigned value: 0 on row 0, scale and above on row 59.
  static int UnsignedToY(float value, float scale);
  // The Bresenham line, both ends included; points outside 600 × 60 skipped.
  static void DrawLine(std::span<platform::Color32> pixels, int x0, int y0, int x1, int y1, platform::Color32 colour);
  // Rows min(y0, y1)..max(y0, y1), clamped to 0..59, of column x (0..599).
  static void FillColumn(std::span<platform::Color32> pixels, int x, int y0, int y1, platform::Color32 colour);

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnGUI() override;

 private:
  platform::Coroutine RunOne(DetailedTestType type);
  platform::Coroutine RunAllSequential();
  platform::Coroutine Routine(DetailedTestType type);
  // The sampled window: `inputs` applied and a sample taken after every
  // physics step until `seconds` of game time have passed.
  platform::Coroutine SampleWindow(float seconds, std::array<float, 4> inputs);
  void SetEspMode(VEXA_Stability::ESPMode mode);
  void SetPreserveSpeedFactor(float factor);

  bool runningAll_ = false;
};

}  // namespace QuorvaneGames
