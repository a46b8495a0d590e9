#pragma once
// VEXA_StabilityTest: an on-screen bench for the stability assists. It
// spawns a demo vehicle (the bench frame, VEXA_BenchFrame.h) and runs four
// scripted manoeuvres on it, each meant to make one assist act: a provoked
// oversteer and a provoked understeer (ESP), a full stop from 80 km/h (ABS)
// and a full-throttle standing start (TCS). After every physics step of a
// measuring window it takes one TestSample; the samples become one
// TestResult with a summary and a detail line, shown on the panel (no file,
// no log line). The static wheel measures are shared with the behaviour
// bench.
//
// The bench changes nothing but its own vehicle's input override, which each
// manoeuvre releases at its end; disabling or destroying the bench mid-test
// stops the test and releases it too. The spawned vehicle stays in the scene
// after a test and after the bench is gone. Main thread only; waits run on
// the game clock.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/probes/benches/VEXA_BenchFrame.h"

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_WheelCollider;

class VEXA_StabilityTest : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_StabilityTest, VEXA_GenericComponent, "QuorvaneGames.VEXA_StabilityTest", 0)

 public:
  static constexpr const char* ClassName = "VEXA_StabilityTest";
  static constexpr float Pi = 3.1415927f;
  static constexpr float RadToDeg = 57.29578f;
  static constexpr float LockedSpeedRatio = 0.05f;   // a wheel is locked below this share of the vehicle speed
  static constexpr float LockMinSpeed = 3.0f;        // m/s, below (and at) this no wheel counts as locked
  static constexpr float PeakUnitsSmoothing = 0.15f;  // per-sample factor of the filtered peak units
  static constexpr float SolverPeakBar = 1.5f;       // peak units a solver wheel may reach
  static constexpr float SlipBar = 1.2f;             // |forward slip| other wheels may reach
  static constexpr float SolverSpinUnits = 1.1f;     // raw peak units that count as wheelspin
  static constexpr float DefaultTcsThreshold = 0.35f;

  enum class TestType { Oversteer = 0, Understeer = 1, ABS = 2, TCS = 3 };

  // One sample per physics step; wheels in the order FL, FR, RL, RR (the
  // stability module's front axle left and right, then its rear axle).
  struct TestSample {
    float time = 0.0f;        // s, game time at the sample
    float speed = 0.0f;       // km/h, unsigned
    float driftAngle = 0.0f;  // degrees from forward to velocity about up, + right; 0 below 0.1 m²/s²
    float yawRate = 0.0f;     // deg/s about up, + turning right
    bool espEngaged = false;
    bool absEngaged = false;
    bool tcsEngaged = false;
    std::array<float, 4> forwardSlip{};        // filtered ForwardSlip
    std::array<float, 4> wheelSurfaceSpeed{};  // m/s
    std::array<float, 4> slipRatio{};          // SlipRatio (0 off the solver)
    std::array<float, 4> sidewaysSlip{};       // filtered SidewaysSlip
    std::array<float, 4> brakeTorque{};        // N·m, AppliedBrakeTorque
    std::array<float, 4> motorTorque{};        // N·m, AppliedMotorTorque
  };

  struct TestResult {
    TestType testType = TestType::Oversteer;
    bool passed = false;
    std::string summary;  // one line, shown after the test's name
    std::string detail;   // measured values and bars, shown under it
  };

  VEXA_StabilityTest() = default;
  VEXA_StabilityTest(const VEXA_StabilityTest&) = default;

  // ---- Bench members ----
  int selectedVehicleIndex = 0;
  platform::Ref<VEXA_CarController> vehicle;
  VEXA_BenchSpawnPoint spawnPoint;
  bool testRunning = false;
  std::string testStatus = "Idle";
  bool freeDriveMode = false;
  platform::Transient<platform::CoroutineHandle> testRoutine;
  // The record every input override writes, made on the first one.
  platform::Transient<std::shared_ptr<VEXA_Inputs>> overrideRecord;
  std::vector<TestSample> samples;
  std::vector<TestResult> results;
  platform::Vector2 resultsScroll;
  VEXA_BenchStyles styles;

  static const char* TestName(TestType type);

  // ---- Bench frame ----
  void SpawnVehicle();
  void ResetVehicle();
  void OverrideInputs(float throttle, float brake, float steer, float handbrake);
  void ReleaseInputs();
  TestSample TakeSample() const;
  void RunTest(TestType type);
  void RunAllTests();

  // ---- The manoeuvres and their verdicts ----
  platform::Coroutine TestOversteer();
  platform::Coroutine TestUndersteer();
  platform::Coroutine TestABS();
  platform::Coroutine TestTCS();
  TestResult EvaluateOversteer() const;
  TestResult EvaluateUndersteer() const;
  TestResult EvaluateABS() const;
  TestResult EvaluateTCS() const;

  // ---- Static wheel measures ----
  // |scaleY| × (2 × rpm × π / 60 × radius), m/s.
  static float WheelSurfaceSpeed(float rpm, float radius, float scaleY);
  // |vehicleSpeed| > 3 and |wheelSurfaceSpeed| < 0.05 × |vehicleSpeed| (m/s).
  static bool IsWheelLocked(float wheelSurfaceSpeed, float vehicleSpeed);
  // Finite and above 0.
  static bool IsValidTcsPeak(float peakSlipRatio);
  // Updates the filtered peak units in place and sets the raw ones; true
  // when both are finite (false off the solver or without a valid peak,
  // where the filtered value decays toward 0).
  static bool TryFilterTcsPeakUnits(bool solverWheel, float slipRatio, float peakSlipRatio, float& filteredPeakUnits,
                                    float& rawPeakUnits);
  // Solver wheel: a valid peak and value ≤ 1.5; otherwise value ≤ 1.2.
  static bool TcsPeakWithinBar(bool solverWheel, float value, float peakSlipRatio);

  // ---- Panel ----
  void InitStyles();
  void DrawControlPanel();
  void DrawTelemetry();
  void DrawResults();

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnGUI() override;

 private:
  platform::Coroutine RunOne(TestType type);
  platform::Coroutine RunAll();
  platform::Coroutine Routine(TestType type);
  // The wheels FL, FR, RL, RR of the stability module's axles (nullptr where missing).
  std::array<VEXA_WheelCollider*, 4> Wheels() const;
  // The measuring window: a sample after every physics step for `seconds` of game time.
  platform::Coroutine Measure(float seconds);
  // The run-up: full throttle each frame until `targetKmh` or `timeout`
  // seconds; the understeer run-up is helped in its last 5 s.
  platform::Coroutine RunUp(float targetKmh, float timeout, bool helpUndersteer);
  TestResult EvaluateEsp(TestType type) const;
  // One manoeuvre by its script: reset, settle, run-up, provoke, measure,
  // release, verdict appended, completion status.
  platform::Coroutine Manoeuvre(TestType type);
  // The oversteer's provoking step on the body.
  void KickIntoOversteer();
};

}  // namespace QuorvaneGames
