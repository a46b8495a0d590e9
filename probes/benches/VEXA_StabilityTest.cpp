/*
 * Drives a demo vehicle through scripted manoeuvres and judges from sampled physics whether the
 * stability assists acted. A panel button calls RunTest or RunAllTests, which set testRunning and
 * start a coroutine; Manoeuvre then follows a script table, overrides the inputs and lets Measure
 * fill the shared samples vector. An evaluator turns those samples into a TestResult appended to
 * results, which the panel draws. There is one samples buffer and one routine handle, so
 * testRunning keeps tests from overlapping, and a verdict has to be reached before the next
 * Measure clears the buffer.
 */
#include "vexa/probes/benches/VEXA_StabilityTest.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

namespace Panel = platform::Panel;

// Same order as the per-wheel arrays of TestSample, so one index serves both the name and the
// readings.
constexpr const char* kStabilityWheelNames[4] = {"FL", "FR", "RL", "RR"};
// The car's absoluteSpeed is in km/h while body velocities and wheel surface speeds are in m/s;
// 100 km/h becomes about 27.8 m/s.
constexpr float kStabilityKmhToMs = 1.0f / 3.6f;
constexpr float kStabilityUndersteerHelpKmh = 80.0f;        // below this the understeer run-up is helped
constexpr float kStabilityUndersteerHelpMs = 33.333336f;    // m/s (120 km/h) it is set to
constexpr float kStabilityUndersteerHelpSeconds = 5.0f;     // s at the end of its run-up
constexpr float kStabilityBetweenTestsSeconds = 1.0f;       // s of game time between the tests of a full run

// The script of one manoeuvre, by TestType: after the reset and 0.5 s of
// settling, a run-up to an entry speed (or 1 s on the brakes), the
// provoking inputs (throttle, brake, steer, handbrake) and the measuring window.
struct StabilityScript {
  const char* runUpStatus;
  // When this is set, targetKmh and timeout are not read, which is why the TCS script leaves them
  // at 0.
  bool holdBrakes;       // the run-up holds the brakes for 1 s instead
  float targetKmh;       // km/h, the run-up's entry speed
  // Running out of time does not abort the test: the provoking inputs follow at whatever speed was
  // reached.
  float timeout;         // s of game time the run-up may take
  const char* provokeStatus;
  std::array<float, 4> provoke;
  float measureSeconds;  // s of game time sampled
};
// Indexed by the numeric value of TestType, so the rows must stay in the enum's order. The steer
// signs also fix which wheel EvaluateEsp expects: -0.9 is a left turn, with FR as the outside
// front, and 1.0 is a right turn, with RR as the inside rear. Changing a sign here means changing
// the wheels there.
constexpr StabilityScript kStabilityScripts[4] = {
    {": Accelerating to 100 km/h...", false, 100.0f, 15.0f, ": Provoking (throttle + steer)...",
     {1.0f, 0.0f, -0.9f, 0.0f}, 3.0f},
    {": Accelerating to 120 km/h...", false, 120.0f, 20.0f, ": Provoking (throttle + steer)...",
     {0.7f, 0.0f, 1.0f, 0.0f}, 3.0f},
    {": Accelerating to 80 km/h...", false, 80.0f, 12.0f, ": Full braking...", {0.0f, 1.0f, 0.0f, 0.0f}, 3.0f},
    {": Holding brakes...", true, 0.0f, 0.0f, ": Full throttle launch...", {1.0f, 0.0f, 0.0f, 0.0f}, 4.0f},
};

// A missing car and a missing module both come back as null, so callers need a single check.
VEXA_Stability* StabilityOf(VEXA_CarController* car) { return car != nullptr ? car->Stability().get() : nullptr; }

// Signed angle about world up from the vehicle's forward to its velocity, degrees.
float StabilityDriftAngle(const platform::Vector3& forward, const platform::Vector3& velocity) {
  // Near standstill the velocity has no meaningful direction, and the angle would jump about. The
  // limit is on the squared speed, so it corresponds to about 0.32 m/s.
  if (velocity.sqrMagnitude() <= 0.1f) return 0.0f;
  return platform::Vector3::SignedAngle(forward, velocity, platform::Vector3::up());
}

}  // namespace

const char* VEXA_StabilityTest::TestName(TestType type) {
  switch (type) {
    case TestType::Oversteer: return "Oversteer";
    case TestType::Understeer: return "Understeer";
    case TestType::ABS: return "ABS";
    case TestType::TCS: return "TCS";
  }
  return "Unknown";
}

// ---------------------------------------------------------------------------
// Lifecycle and the bench frame

void VEXA_StabilityTest::Awake() { spawnPoint = VEXA_BenchFrame::FindSpawnPoint(); }

// Relies on Awake having looked up spawnPoint first.
void VEXA_StabilityTest::Start() { SpawnVehicle(); }

// A routine stopped midway never reaches its own lines that release the inputs and clear
// testRunning, so the frame is handed the flag, the handle and the vehicle to do it here.
void VEXA_StabilityTest::OnDisable() {
  VEXA_BenchFrame::StopTest(*this, testRunning, *testRoutine, vehicle.get());
}

void VEXA_StabilityTest::SpawnVehicle() {
  // A null return leaves the previous vehicle reference in place.
  if (VEXA_CarController* spawned = VEXA_BenchFrame::SpawnVehicle(selectedVehicleIndex, spawnPoint))
    vehicle = spawned;
}

void VEXA_StabilityTest::ResetVehicle() { VEXA_BenchFrame::ResetVehicle(vehicle.get(), spawnPoint); }

void VEXA_StabilityTest::OverrideInputs(float throttle, float brake, float steer, float handbrake) {
  VEXA_BenchFrame::OverrideInputs(vehicle.get(), *overrideRecord, throttle, brake, steer, handbrake);
}

void VEXA_StabilityTest::ReleaseInputs() { VEXA_BenchFrame::ReleaseInputs(vehicle.get()); }

std::array<VEXA_WheelCollider*, 4> VEXA_StabilityTest::Wheels() const {
  return VEXA_BenchFrame::StabilityWheels(StabilityOf(vehicle.get()));
}

// Serves both Measure, which stores the sample, and DrawTelemetry, which shows it and drops it. It
// fills in as much as the vehicle offers: without a car only the time is set, and without a
// stability module the speed, drift and yaw are set but the flags and wheel arrays keep their
// defaults.
VEXA_StabilityTest::TestSample VEXA_StabilityTest::TakeSample() const {
  TestSample sample;
  sample.time = platform::Time::time();
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr) return sample;
  sample.speed = car->absoluteSpeed();
  if (const platform::Rigidbody* body = car->Rigid().get()) {
    // Angular velocity is in rad/s, so the 1 rad/s left yaw of the oversteer kick reads as about
    // -57.3 deg/s.
    sample.yawRate = body->angularVelocity().y * RadToDeg;
    sample.driftAngle = StabilityDriftAngle(car->transform().forward(), body->velocity());
  }
  const VEXA_Stability* stability = StabilityOf(car);
  if (stability == nullptr) return sample;
  sample.espEngaged = stability->ESPEngaged;
  sample.absEngaged = stability->ABSEngaged;
  sample.tcsEngaged = stability->TCSEngaged;
  const std::array<VEXA_WheelCollider*, 4> wheels = Wheels();
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const VEXA_WheelCollider* wheel = wheels[i];
    // The slot keeps its zeros instead of being dropped, so the later wheels stay at their own
    // index.
    if (wheel == nullptr) continue;
    sample.forwardSlip[i] = wheel->ForwardSlip();
    sample.wheelSurfaceSpeed[i] =
        WheelSurfaceSpeed(wheel->Rpm(), wheel->Radius(), wheel->transform().lossyScale().y);
    sample.slipRatio[i] = wheel->SlipRatio();
    sample.sidewaysSlip[i] = wheel->SidewaysSlip();
    sample.brakeTorque[i] = wheel->AppliedBrakeTorque();
    sample.motorTorque[i] = wheel->AppliedMotorTorque();
  }
  return sample;
}

// Ignored while another test runs. A vehicle is spawned if none is left, and the run is given up
// if that fails too. Single tests add to results; only a full run or the Clear button empties the
// list.
void VEXA_StabilityTest::RunTest(TestType type) {
  if (testRunning) return;
  if (!vehicle) SpawnVehicle();
  if (!vehicle) return;
  // Without the module there are no engagement flags or wheel readings to judge, so the reason
  // goes to the status line instead of a verdict.
  if (StabilityOf(vehicle.get()) == nullptr) {
    testStatus = "Vehicle has no Stability component";
    return;
  }
  samples.clear();
  // Set before the coroutine starts, so that the reset at the end of RunOne is always the later
  // write.
  testRunning = true;
  *testRoutine = StartCoroutine(RunOne(type));
}

void VEXA_StabilityTest::RunAllTests() {
  if (testRunning) return;
  testRunning = true;
  *testRoutine = StartCoroutine(RunAll());
}

// Wraps the manoeuvre so that the flag is cleared after its verdict is stored. Manoeuvre itself
// must not clear it, since RunAll goes through several in a row and the panel would unlock between
// them.
platform::Coroutine VEXA_StabilityTest::RunOne(TestType type) {
  co_await Routine(type);
  testRunning = false;
}

// Starts from an empty list, so afterwards results holds this run's verdicts in the order below.
// The flag stays set through the pauses as well.
platform::Coroutine VEXA_StabilityTest::RunAll() {
  results.clear();
  constexpr TestType order[] = {TestType::Oversteer, TestType::Understeer, TestType::ABS, TestType::TCS};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    co_await Routine(order[i]);
    // Waits between tests only: four tests give three pauses, and the completion status follows
    // the last one at once.
    if (i + 1 < std::size(order)) co_await platform::WaitForSeconds(kStabilityBetweenTestsSeconds);
  }
  testStatus = "All tests complete";
  testRunning = false;
}

// Not a coroutine itself: it has no co_await and simply passes on the one it gets, which the
// caller awaits. The return after the switch covers values outside the enum.
platform::Coroutine VEXA_StabilityTest::Routine(TestType type) {
  switch (type) {
    case TestType::Oversteer: return TestOversteer();
    case TestType::Understeer: return TestUndersteer();
    case TestType::ABS: return TestABS();
    case TestType::TCS: return TestTCS();
  }
  return TestOversteer();
}

// ---------------------------------------------------------------------------
// The manoeuvres

platform::Coroutine VEXA_StabilityTest::RunUp(float targetKmh, float timeout, bool helpUndersteer) {
  // Elapsed time is game time, so the timeout stretches or shrinks with the time scale.
  const float start = platform::Time::time();
  for (;;) {
    VEXA_CarController* car = vehicle.get();
    const float elapsed = platform::Time::time() - start;
    // Also ends when the vehicle has gone, which is why it is fetched again on each pass. The
    // throttle is left applied on return; Manoeuvre replaces it straight away with the provoking
    // inputs.
    if (car == nullptr || car->absoluteSpeed() >= targetKmh || elapsed >= timeout) co_return;
    OverrideInputs(1.0f, 0.0f, 0.0f, 0.0f);
    // A car too weak to reach the speed by itself would otherwise enter the understeer test too
    // slowly. With the 20 s timeout this starts at 15 s: a car then doing 70 km/h is set to 33.3
    // m/s (120 km/h) along its heading, while one doing 90 km/h is left to accelerate.
    if (helpUndersteer && elapsed >= timeout - kStabilityUndersteerHelpSeconds &&
        car->absoluteSpeed() < kStabilityUndersteerHelpKmh)
      if (platform::Rigidbody* body = car->Rigid().get())
        body->SetVelocity(car->transform().forward() * kStabilityUndersteerHelpMs);
    co_await platform::NextFrame{};
  }
}

platform::Coroutine VEXA_StabilityTest::Measure(float seconds) {
  // The evaluators read the whole vector, so samples of an earlier manoeuvre must not remain.
  samples.clear();
  const float fixedStep = platform::Time::fixedDeltaTime();
  // Only saves reallocations: 3 s at a step of 0.02 s reserves 152 entries. The check avoids
  // dividing by a zero step.
  if (fixedStep > 0.0f) samples.reserve(static_cast<std::size_t>(std::ceil(seconds / fixedStep)) + 2);
  const float end = platform::Time::time() + seconds;
  while (platform::Time::time() < end) {
    // The first sample is taken on entry, before any wait, and the following ones are spaced one
    // physics step apart. EvaluateABS depends on that spacing when it turns a sample count into
    // seconds.
    samples.push_back(TakeSample());
    co_await platform::WaitForFixedUpdate{};
  }
}

platform::Coroutine VEXA_StabilityTest::TestOversteer() { return Manoeuvre(TestType::Oversteer); }
platform::Coroutine VEXA_StabilityTest::TestUndersteer() { return Manoeuvre(TestType::Understeer); }
platform::Coroutine VEXA_StabilityTest::TestABS() { return Manoeuvre(TestType::ABS); }
platform::Coroutine VEXA_StabilityTest::TestTCS() { return Manoeuvre(TestType::TCS); }

// The order matters throughout: the reset gets half a second to settle before the run-up, the
// provoking inputs come before the window opens, and the inputs are released before the verdict.
// The script reference stays valid across the waits because the table is static, and name is a
// local copy kept in the coroutine frame.
platform::Coroutine VEXA_StabilityTest::Manoeuvre(TestType type) {
  const StabilityScript& script = kStabilityScripts[static_cast<std::size_t>(type)];
  const std::string name = TestName(type);
  testStatus = name + ": Resetting...";
  ResetVehicle();
  co_await platform::WaitForSeconds(0.5f);
  testStatus = name + script.runUpStatus;
  if (script.holdBrakes) {
    OverrideInputs(0.0f, 1.0f, 0.0f, 0.0f);
    co_await platform::WaitForSeconds(1.0f);
  } else {
    co_await RunUp(script.targetKmh, script.timeout, type == TestType::Understeer);
  }
  testStatus = name + script.provokeStatus;
  // Applied once for the whole window; Measure does not repeat it.
  OverrideInputs(script.provoke[0], script.provoke[1], script.provoke[2], script.provoke[3]);
  // Comes after the run-up, because the kick keeps the current speed and only redirects it, and
  // right before Measure, so that the slide falls inside the window.
  if (type == TestType::Oversteer) KickIntoOversteer();
  co_await Measure(script.measureSeconds);
  ReleaseInputs();
  TestResult result = type == TestType::Oversteer    ? EvaluateOversteer()
                      : type == TestType::Understeer ? EvaluateUndersteer()
                      : type == TestType::ABS        ? EvaluateABS()
                                                     : EvaluateTCS();
  results.push_back(std::move(result));
  testStatus = name + ": Complete";
}

void VEXA_StabilityTest::KickIntoOversteer() {
  VEXA_CarController* car = vehicle.get();
  platform::Rigidbody* body = car != nullptr ? car->Rigid().get() : nullptr;
  if (body == nullptr) return;
  // The velocity turned 12 degrees to the right of the heading (a drift
  // angle of +12) at the current speed, and a left yaw of 1 rad/s.
  const platform::Vector3 heading =
      platform::Quaternion::AngleAxis(12.0f, platform::Vector3::up()) * car->transform().forward();
  // Replaces the whole velocity, so motion off the new heading is dropped. At 100 km/h the body
  // gets about 27.8 m/s.
  body->SetVelocity(heading * (car->absoluteSpeed() * kStabilityKmhToMs));
  platform::Vector3 spin = body->angularVelocity();
  // Only the yaw component is overwritten; roll and pitch rates carry on. Negative is left, the
  // same direction as the script's steer.
  spin.y = -1.0f;
  body->SetAngularVelocity(spin);
}

// ---------------------------------------------------------------------------
// Static wheel measures

float VEXA_StabilityTest::WheelSurfaceSpeed(float rpm, float radius, float scaleY) {
  // Converts rpm to rad/s and multiplies by the radius: 600 rpm on a 0.33 m wheel at scale 1 gives
  // 62.8 × 0.33, about 20.7 m/s. Only the scale loses its sign, so a wheel turning backwards gives
  // a negative speed.
  return std::fabs(scaleY) * (2.0f * rpm * Pi / 60.0f * radius);
}

// Both speeds must be in m/s. At 20 m/s a wheel counts as locked below 1 m/s of surface speed, in
// either direction. The minimum speed keeps the last metres of a stop, where every wheel slows to
// nothing, from counting as lock.
bool VEXA_StabilityTest::IsWheelLocked(float wheelSurfaceSpeed, float vehicleSpeed) {
  const float v = std::fabs(vehicleSpeed);
  return v > LockMinSpeed && std::fabs(wheelSurfaceSpeed) < LockedSpeedRatio * v;
}

bool VEXA_StabilityTest::IsValidTcsPeak(float peakSlipRatio) {
  return std::isfinite(peakSlipRatio) && peakSlipRatio > 0.0f;
}

bool VEXA_StabilityTest::TryFilterTcsPeakUnits(bool solverWheel, float slipRatio, float peakSlipRatio,
                                               float& filteredPeakUnits, float& rawPeakUnits) {
  if (solverWheel && IsValidTcsPeak(peakSlipRatio)) {
    rawPeakUnits = std::fabs(slipRatio) / peakSlipRatio;
    // Exponential smoothing towards the raw value. With a peak slip ratio of 0.1 and a slip of 0.2
    // the raw value is 2.0, and a filter starting at 0 goes to 0.3 and then 0.555, so a short
    // spike barely moves it while lasting slip does.
    filteredPeakUnits = filteredPeakUnits + (rawPeakUnits - filteredPeakUnits) * PeakUnitsSmoothing;
    return std::isfinite(rawPeakUnits) && std::isfinite(filteredPeakUnits);
  }
  rawPeakUnits = 0.0f;
  // Same smoothing with a target of 0: a filtered value of 0.3 drops to 0.255 on the next sample.
  filteredPeakUnits = filteredPeakUnits + (0.0f - filteredPeakUnits) * PeakUnitsSmoothing;
  return false;
}

bool VEXA_StabilityTest::TcsPeakWithinBar(bool solverWheel, float value, float peakSlipRatio) {
  // A solver wheel without a usable peak is out of bounds whatever its value, because the value
  // cannot be put in peak units. A NaN value also fails either comparison.
  if (solverWheel) return IsValidTcsPeak(peakSlipRatio) && value <= SolverPeakBar;
  return value <= SlipBar;
}

// ---------------------------------------------------------------------------
// Verdicts

VEXA_StabilityTest::TestResult VEXA_StabilityTest::EvaluateOversteer() const {
  return EvaluateEsp(TestType::Oversteer);
}

VEXA_StabilityTest::TestResult VEXA_StabilityTest::EvaluateUndersteer() const {
  return EvaluateEsp(TestType::Understeer);
}

// Shared verdict for both ESP tests. Only samples with ESP engaged are looked at, and each is
// checked for braking on the one wheel that would counter the slide.
VEXA_StabilityTest::TestResult VEXA_StabilityTest::EvaluateEsp(TestType type) const {
  const bool over = type == TestType::Oversteer;
  const std::size_t correctWheel = over ? 1 : 3;   // FR outside front, RR inside rear
  const std::size_t comparedWheel = over ? 0 : 2;  // FL, RL
  int engaged = 0;
  int correct = 0;
  float peak = 0.0f;
  for (const TestSample& s : samples) {
    if (!s.espEngaged) continue;
    ++engaged;
    const float brake = s.brakeTorque[correctWheel];
    // Needs real brake torque and more of it than the other wheel of the same axle, so equal
    // braking on both sides does not count as a correction.
    if (brake > 50.0f && brake > s.brakeTorque[comparedWheel]) ++correct;
    peak = std::max(peak, brake);
  }
  TestResult result;
  result.testType = type;
  const std::size_t count = samples.size();
  // Checked first, so that a handful of samples, or none at all, cannot decide the ratio below.
  if (engaged < 5) {
    result.summary = "ESP never engaged";
    result.detail = fmt::format("ESP engaged in only {} of {}{}", engaged, count,
                                over ? " samples. Rear slip may not have exceeded threshold." : " samples.");
  } else if (0.3f * static_cast<float>(engaged) > static_cast<float>(correct)) {
    result.summary = "ESP braked wrong wheel";
    result.detail = fmt::format("ESP engaged {}{}{}x.", engaged,
                                over ? "x but front-right (outside) braked correctly only "
                                     : "x but inside rear braked correctly only ",
                                correct);
  } else {
    result.passed = true;
    result.summary = fmt::format("{}{:.0f} Nm",
                                 over ? "ESP braked front-right (outside), peak " : "ESP braked rear-right (inside), peak ",
                                 peak);
    result.detail = fmt::format("ESP engaged {}/{} samples, correct wheel {}x.", engaged, count, correct);
  }
  return result;
}

// Looks for the longest unbroken lock of a single wheel. Brief locks are normal while ABS
// modulates, so only a sustained one fails the test.
VEXA_StabilityTest::TestResult VEXA_StabilityTest::EvaluateABS() const {
  int engaged = 0;
  std::array<int, 4> run{};
  int longest = 0;
  const char* longestWheel = nullptr;
  for (const TestSample& s : samples) {
    if (s.absEngaged) ++engaged;
    const float v = std::fabs(s.speed * kStabilityKmhToMs);
    for (std::size_t i = 0; i < run.size(); ++i) {
      if (IsWheelLocked(s.wheelSurfaceSpeed[i], v)) {
        ++run[i];
        // The strict comparison keeps the first wheel to reach a given length when another one
        // ties with it.
        if (run[i] > longest) {
          longest = run[i];
          longestWheel = kStabilityWheelNames[i];
        }
      } else {
        // One free-rolling sample ends the run, but longest keeps its record.
        run[i] = 0;
      }
    }
  }
  const float seconds = platform::Time::fixedDeltaTime() * static_cast<float>(longest);
  TestResult result;
  result.testType = TestType::ABS;
  const std::size_t count = samples.size();
  // Tested before the engagement count, so a long lock is reported as such even if ABS hardly
  // acted. The smallest failing run, 11 samples, is 0.22 s at a step of 0.02 s.
  if (longest > 10) {
    result.summary = fmt::format("{} locked for {:.2f}s", longestWheel, seconds);
    result.detail = fmt::format("ABS engaged {}x but {} sustained lock for {} consecutive samples.", engaged,
                                longestWheel, longest);
  } else if (engaged < 5) {
    result.summary = "ABS never engaged";
    result.detail = fmt::format("ABS engaged in only {} of {} samples.", engaged, count);
  } else {
    result.passed = true;
    result.summary = fmt::format("ABS modulated brakes, max lock {:.2f}s", seconds);
    // With no lock at all longestWheel is still null, which must not reach the formatter as a
    // string.
    result.detail = fmt::format("ABS engaged {}/{} samples. Longest lock: {} samples on {}.", engaged, count, longest,
                                longestWheel != nullptr ? longestWheel : "none");
  }
  return result;
}

// Wheels are judged on two scales: solver-driven ones by slip in units of their tire's peak, the
// others by plain forward slip. Settings come from the vehicle as it is now, while the readings
// come from samples.
VEXA_StabilityTest::TestResult VEXA_StabilityTest::EvaluateTCS() const {
  VEXA_CarController* car = vehicle.get();
  const VEXA_Stability* stability = StabilityOf(car);
  const float threshold = stability != nullptr ? stability->engageTCSThreshold : DefaultTcsThreshold;
  const std::array<VEXA_WheelCollider*, 4> wheels = Wheels();
  std::array<bool, 4> solver{};
  std::array<float, 4> peakOf{};
  std::string remarks;
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    if (wheels[i] == nullptr || !wheels[i]->solverDriven) continue;
    solver[i] = true;
    const float peak = wheels[i]->EffectiveWheelData().tire.peakSlipRatio;
    // The negated comparison also catches NaN. Such a wheel keeps a peak of 0 in peakOf, which
    // TcsPeakWithinBar rejects, and the remark is added to whichever verdict results.
    if (!(peak > 0.0f) || std::isinf(peak)) {
      remarks += fmt::format(" {} tire peak is invalid; a powered sample fails the TCS measurement.",
                             kStabilityWheelNames[i]);
    } else {
      peakOf[i] = peak;
    }
  }

  std::array<float, 4> filtered{};
  bool anySpin = false;
  bool allWithin = true;
  float peakValue = 0.0f;
  const char* peakWheel = "";
  bool peakInUnits = false;
  int engaged = 0;
  for (const TestSample& s : samples) {
    if (s.tcsEngaged) ++engaged;
    for (std::size_t i = 0; i < wheels.size(); ++i) {
      float raw = 0.0f;
      // Runs before the torque check, so the filter advances on every sample and does not freeze
      // while a wheel is unpowered. Its return value is not needed, as the bar check below tests
      // the peak itself.
      TryFilterTcsPeakUnits(solver[i], s.slipRatio[i], peakOf[i], filtered[i], raw);
      // Leaves out wheels without drive torque, whose slip TCS cannot limit.
      if (!(std::fabs(s.motorTorque[i]) > 1.0f)) continue;
      const float value = solver[i] ? filtered[i] : std::fabs(s.forwardSlip[i]);
      // Uses the raw value for solver wheels because the filter lags: a first reading of 1.1 would
      // only show as 0.165.
      const bool spin = solver[i] ? raw >= SolverSpinUnits : value > threshold;
      const bool within = TcsPeakWithinBar(solver[i], value, peakOf[i]);
      // The first reading over its bar replaces any earlier peak, even a larger number, since the
      // scales differ: forward slip 1.3 (bar 1.2) displaces 1.4 peak units (bar 1.5). From then on
      // only other readings over their bar compete, so a failing verdict names an offending wheel.
      if (allWithin && !within) {
        peakValue = value;
        peakWheel = kStabilityWheelNames[i];
        peakInUnits = solver[i];
      } else if (within == allWithin && value > peakValue) {
        peakValue = value;
        peakWheel = kStabilityWheelNames[i];
        peakInUnits = solver[i];
      }
      anySpin = anySpin || spin;
      // Must follow the comparison above, which needs to know whether earlier readings were all
      // within their bars.
      allWithin = allWithin && within;
    }
  }

  TestResult result;
  result.testType = TestType::TCS;
  // Comes first, because without wheelspin TCS had nothing to limit and its engagement count says
  // nothing.
  if (!anySpin) {
    result.summary = "No wheelspin detected";
    result.detail = "Powered wheels never exceeded TCS threshold. Vehicle may be too heavy or underpowered for this test.";
  } else if (engaged < 5) {
    result.summary = "TCS never engaged";
    result.detail = fmt::format("Wheelspin detected but TCS engaged only {} times.", engaged);
  } else if (allWithin) {
    result.passed = true;
    result.summary = fmt::format("TCS limited slip, peak {:.2f} on {}", peakValue, peakWheel);
    result.detail = fmt::format("TCS engaged {}/{} samples. Peak slip controlled.", engaged, samples.size());
  } else {
    result.summary = fmt::format("Excessive wheelspin on {} (peak {:.2f})", peakWheel, peakValue);
    result.detail = fmt::format("TCS engaged {}x but failed to limit {}", engaged,
                                peakInUnits ? "longitudinal peak units below 1.5." : "slip below 1.2.");
  }
  if (peakInUnits) result.detail += " Peak measured in longitudinal peak units (bar 1.5).";
  result.detail += remarks;
  return result;
}

// ---------------------------------------------------------------------------
// Panel

void VEXA_StabilityTest::InitStyles() {
  if (!styles.built) VEXA_BenchFrame::BuildStyles(styles);
}

// The styles have to exist before the three drawing methods use them. The panels leave 10-pixel
// gaps: controls end at x = 280 and telemetry starts at 290, ending at y = 210 with the results
// from 220 down.
void VEXA_StabilityTest::OnGUI() {
  InitStyles();
  DrawControlPanel();
  DrawTelemetry();
  DrawResults();
}

void VEXA_StabilityTest::DrawControlPanel() {
  const auto screenHeight = static_cast<float>(platform::Screen::height());
  Panel::BeginArea(platform::Rect(10.0f, 10.0f, 270.0f, screenHeight - 20.0f), styles.box);
  Panel::Space(5.0f);
  Panel::Label("VEXA Stability Test", styles.title);
  Panel::Space(10.0f);
  // A changed pick spawns the chosen vehicle immediately.
  if (VEXA_BenchFrame::DrawVehiclePicker(selectedVehicleIndex, testRunning, styles)) SpawnVehicle();

  Panel::Space(15.0f);
  Panel::Label("Tests", styles.header);
  Panel::Space(5.0f);
  // Applies to every control drawn until the next SetEnabled, so it covers the four test buttons
  // and the full run.
  Panel::SetEnabled(!testRunning && vehicle);
  constexpr std::pair<const char*, TestType> buttons[] = {{"Oversteer (ESP)", TestType::Oversteer},
                                                          {"Understeer (ESP)", TestType::Understeer},
                                                          {"ABS", TestType::ABS},
                                                          {"TCS", TestType::TCS}};
  for (const auto& [label, type] : buttons)
    if (Panel::Button(label, 0.0f, 28.0f)) RunTest(type);
  Panel::Space(5.0f);
  if (Panel::Button("Run All Tests", 0.0f, 32.0f)) RunAllTests();

  Panel::Space(15.0f);
  Panel::SetEnabled(!testRunning);
  if (Panel::Button(freeDriveMode ? "Disable Free Drive" : "Enable Free Drive", 0.0f, 28.0f)) {
    freeDriveMode = !freeDriveMode;
    // Only switching the mode on hands the inputs back; switching it off changes nothing but the
    // flag.
    if (freeDriveMode) ReleaseInputs();
  }
  // Restores the state for what follows, so results can be cleared even mid-test; a manoeuvre
  // still running appends its verdict afterwards.
  Panel::SetEnabled(true);
  Panel::Space(10.0f);
  Panel::Label("Status:", styles.header);
  Panel::Label(testStatus, testRunning ? styles.active : styles.label);
  Panel::Space(10.0f);
  if (Panel::Button("Clear Results")) results.clear();
  Panel::EndArea();
}

void VEXA_StabilityTest::DrawTelemetry() {
  const auto screenWidth = static_cast<float>(platform::Screen::width());
  Panel::BeginArea(platform::Rect(290.0f, 10.0f, screenWidth - 300.0f, 200.0f), styles.box);
  Panel::Space(3.0f);
  Panel::Label("Live Telemetry", styles.title);
  VEXA_CarController* car = vehicle.get();
  if (car == nullptr || StabilityOf(car) == nullptr) {
    Panel::Label("No vehicle", styles.label);
    // The early return needs its own EndArea, as each BeginArea must be closed.
    Panel::EndArea();
    return;
  }
  // Taken afresh for display and not added to samples, so drawing cannot affect a verdict.
  const TestSample now = TakeSample();
  const VEXA_Stability* stability = StabilityOf(car);
  Panel::BeginHorizontal();
  Panel::Label(fmt::format("Speed: {:.0f} km/h", now.speed), styles.label, 130.0f);
  Panel::Label(fmt::format("Drift: {:.1f}°", now.driftAngle), styles.label, 110.0f);
  Panel::Label(fmt::format("Yaw: {:.1f}°/s", now.yawRate), styles.label, 110.0f);
  Panel::Label(fmt::format("Steer: {:.1f}°", car->steerAngle), styles.label);
  Panel::EndHorizontal();
  Panel::BeginHorizontal();
  const std::pair<const char*, bool> flags[] = {
      {"ESP: ", stability->ESPEngaged}, {"ABS: ", stability->ABSEngaged}, {"TCS: ", stability->TCSEngaged}};
  for (const auto& [name, on] : flags)
    Panel::Label(std::string(name) + (on ? "ON" : "off"), on ? styles.active : styles.small, 80.0f);
  Panel::EndHorizontal();
  Panel::Space(5.0f);
  Panel::BeginHorizontal();
  Panel::Label("Wheel", styles.small, 40.0f);
  for (const char* column : {"Fwd Slip", "Side Slip", "Brake Nm", "Motor Nm"}) Panel::Label(column, styles.small, 75.0f);
  Panel::EndHorizontal();
  for (std::size_t i = 0; i < 4; ++i) {
    Panel::BeginHorizontal();
    Panel::Label(kStabilityWheelNames[i], styles.small, 40.0f);
    Panel::Label(fmt::format("{:.3f}", now.forwardSlip[i]),
                 std::fabs(now.forwardSlip[i]) > 0.3f ? styles.fail : styles.small, 75.0f);
    Panel::Label(fmt::format("{:.3f}", now.sidewaysSlip[i]),
                 std::fabs(now.sidewaysSlip[i]) > 0.3f ? styles.fail : styles.small, 75.0f);
    Panel::Label(fmt::format("{:.0f}", now.brakeTorque[i]), now.brakeTorque[i] > 10.0f ? styles.active : styles.small,
                 75.0f);
    Panel::Label(fmt::format("{:.0f}", now.motorTorque[i]), styles.small, 75.0f);
    Panel::EndHorizontal();
  }
  Panel::EndArea();
}

void VEXA_StabilityTest::DrawResults() {
  const auto screenWidth = static_cast<float>(platform::Screen::width());
  const auto screenHeight = static_cast<float>(platform::Screen::height());
  Panel::BeginArea(platform::Rect(290.0f, 220.0f, screenWidth - 300.0f, screenHeight - 230.0f), styles.box);
  if (VEXA_BenchFrame::BeginResults(!results.empty(), "No tests run yet. Select a test from the left panel.",
                                    resultsScroll, styles)) {
    for (const TestResult& result : results)
      VEXA_BenchFrame::DrawResultRow(result.passed, std::string(TestName(result.testType)) + ": " + result.summary,
                                     result.detail, styles, 5.0f);
    // Belongs to the branch where BeginResults returned true, whereas EndArea closes the panel in
    // both cases.
    VEXA_BenchFrame::EndResults();
  }
  Panel::EndArea();
}

}  // namespace QuorvaneGames
