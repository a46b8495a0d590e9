#pragma once
// VEXA_ReplayProbe: the in-app harness of the replay system. An outside
// driver calls one of its entry points; the run takes the scene's player
// vehicle, makes sure a replay director exists, runs its sections one after
// the other, gives back what it changed and writes one JSON report under
// "VEXA_ReplayProbe" in the persistent data folder.
//
// This file holds the frame every section runs in:
// - the records of the report (CheckResult, Metric, ProbeReport);
// - the run routine shared by the entry points: set-up check, vehicle line,
//   home pose, AI driver off, director provided, the entry's first wait, its
//   sections in table order (each awaited under the section rule: a section
//   that throws fails "section-threw" and the run goes on), then RestoreAll
//   and WriteReport;
// - check and metric recording, with wait time-outs folded into the check of
//   the same name;
// - the waits: every wait on game time or physics steps has an unscaled
//   deadline and names the check it guards (its gate); a missed deadline
//   fails that check once.
//
// One run at a time: an entry point called while a run is active is ignored
// with a warning. Disabling the probe stops its routines and gives
// everything back without a report. Main thread only.

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

class VEXA_AI;
class VEXA_CarController;
class VEXA_Inputs;
class VEXA_ReplayDirector;

class VEXA_ReplayProbe : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_ReplayProbe, platform::Behaviour, "QuorvaneGames.VEXA_ReplayProbe", -12)

 public:
  static constexpr const char* ClassName = "VEXA_ReplayProbe";
  static constexpr const char* ProvisionedDirectorName = "VEXA_ReplayDirector (probe)";
  static constexpr float REPLAY_STEP_TIMEOUT = 2.0f;  // s of unscaled time a gated wait may go without progress
  static constexpr const char* TimeoutWhatFails = "The probe wait did not complete before its unscaled deadline.";
  static constexpr const char* SectionThrewWhatFails = "A section ended with an exception; its gates did not all run.";

  // One judged requirement, written to the report field by field in this order.
  struct CheckResult {
    std::string name;       // "replay-..." check name; a wait time-out is found again by it
    bool pass = false;
    std::string detail;     // the measured values
    std::string whatFails;  // the replay requirement the check pins
    bool provoked = true;   // false: the guarded situation did not arise (counts as passed)
  };
  struct Metric {
    std::string name;
    std::string value;  // already formatted, with its unit
  };
  struct ProbeReport {
    bool allPass = true;
    bool directorProvisionedByProbe = false;
    std::string vehicle;          // the car's object name, or "none"
    float fixedDeltaTime = 0.0f;  // s, the physics step when written
    std::vector<CheckResult> checks;
    std::vector<Metric> metrics;
  };
  // Progress of one guarded run of steps, shared by the watchdog and its worker.
  struct ReplayStepWait {
    float lastProgress = 0.0f;  // s since start-up (unscaled) when the watched routine last advanced
    bool completed = false;     // the watched routine has ended
    std::exception_ptr fault;   // what the watched routine threw, handed to the watchdog's caller
  };

  // A section of a run: the launcher's name (reported when it throws) and
  // the launcher, which only makes the routine.
  struct Section {
    std::string launcher;
    std::function<platform::Coroutine(VEXA_ReplayProbe&)> launch;
  };

  VEXA_ReplayProbe();
  // A copy takes the authored label only; run state starts fresh.
  VEXA_ReplayProbe(const VEXA_ReplayProbe& other);
  ~VEXA_ReplayProbe() override;

  // ---- Entry points: each starts its routine and returns at once ----
  void RunAll();
  void RunClips();
  void RunCamera();
  void RunCameraScrubOnly();
  void RunUI();
  void RunTask12();
  void RunPlayerRestartWindowOnly();
  void RunCodexRound3Only();
  // Gives everything back at once (a replay left running included).
  void EndCameraShowcase();
  // A report has been written; never cleared by the probe.
  bool Finished() const { return finished_; }
  // A run of this probe is under way.
  bool RunActive() const { return runActive_; }

  // Starts a report-writing run over `sections` after a first wait of
  // `firstWaitSeconds` of game time (none when 0), unless a run is active
  // (then warns, naming `entryPoint`, and starts nothing). The entry points
  // call it with their own tables.
  void StartRun(std::string_view entryPoint, std::vector<Section> sections, float firstWaitSeconds);
  // A report-writing entry point: its first wait (s of game time, none
  // when 0) and its sections in run order. A section is listed once its
  // routine exists.
  struct RunPlan {
    std::string_view entryPoint;
    float firstWaitSeconds = 0.0f;
    std::vector<Section> sections;
  };
  static const std::vector<RunPlan>& RunPlans();
  // The plan of an entry point (RunAll's for an unknown name).
  static const RunPlan& FindRunPlan(std::string_view entryPoint);

  // ---- Authored and driver-set ----
  std::string reportLabel;  // put into the report's file name when not empty (made file-safe)
  // Damage-snapshot budget in MB given to the director at set-up when > 0;
  // not given back afterwards.
  static inline float BudgetOverrideMB = -1.0f;

  // ---- Run state ----
  // The gates whose wait passed its deadline in this run, each with the index
  // of its failed record in `results` (a later check of the gate folds into it).
  std::map<std::string, std::size_t> waitTimeouts;
  std::vector<CheckResult> results;                 // the checks, in recording order
  std::vector<Metric> metrics;                      // the metrics, in recording order
  platform::Ref<VEXA_CarController> car;            // the scene manager's active player vehicle
  platform::Ref<VEXA_ReplayDirector> director;      // the director under test
  bool directorProvisionedByUs = false;
  bool openAtCurrentMomentSaved = false;
  bool savedOpenAtCurrentMoment = false;
  platform::Ref<VEXA_AI> aiDisabledByProbe;
  std::optional<VEXA_Input::ControlHandle> controlHandle;  // the probe's claim on the car's input stage
  std::shared_ptr<VEXA_Inputs> driveInputs;                // the one record handed to controlHandle
  platform::Vector3 t12HomePosition;                       // m, the car's body position at the run's start
  platform::Quaternion t12HomeRotation = platform::Quaternion::identity();
  bool t12HomeValid = false;
  platform::WaitForFixedUpdate waitFixed;  // resume after the next physics step

  // ---- Checks and metrics ----
  // Records a check and logs its line; a name whose wait timed out is folded
  // into that failed record (" | " + detail, the new what-fails text).
  void Check(const std::string& name, bool pass, const std::string& detail, const std::string& whatFails);
  // A guarded situation that did not arise: passed and not provoked (logged
  // as a SKIP), or a failure when the name's wait timed out.
  void CheckNotProvoked(const std::string& name, const std::string& detail, const std::string& whatFails);
  // Appends a metric and logs it; metrics never change allPass.
  void AddMetric(const std::string& name, const std::string& value);
  // Fails `gate` with the time-out detail, once per gate and run.
  void RecordWaitTimeout(const std::string& gate, const std::string& waitingFor, float seconds);

  // ---- Frame operations ----
  // Takes the scene's current director or makes "VEXA_ReplayDirector
  // (probe)"; applies BudgetOverrideMB; replays open at the window's start.
  void EnsureDirector();
  void PlayFromTheStart();
  // Switches off the first enabled VEXA_AI on the car or below it.
  void DisableAIForRun();
  // Releases controlHandle when held.
  void ReleaseControl();
  // Full brake and handbrake, everything else 0, handed over when a control handle is held.
  void SetHold();
  // "<type>/<object>" of the first VEXA_Differential on the vehicle or
  // below it, inactive ones included; "unknown" without one.
  static std::string DescribeDrivetrain(const VEXA_CarController* vehicle);
  // Writes the report of this run and sets Finished.
  void WriteReport();
  // Gives back what the run changed, each item once; a second call does nothing.
  void RestoreAll();

  // The report of a run as WriteReport builds it.
  ProbeReport BuildReport() const;
  // Writes `report` as "report_<stamp>[_<label>].json" directly in the
  // probe's folder (the label made file-safe and cut so the name keeps its
  // start and ".json"), logs the DONE line and returns the path; none, with
  // an error line, when it could not be written.
  static std::optional<std::filesystem::path> WriteReportFile(const ProbeReport& report, std::string_view label,
                                                              platform::Ref<const platform::Object> context = {});

  // ---- Waits ----
  // Once per frame until `seconds` of unscaled time have passed; no frame when <= 0.
  platform::Coroutine WaitUnscaled(float seconds);
  // Physics steps until `seconds` of game time have passed, giving up after
  // 4 x seconds + 5 unscaled seconds; SetHold in every step when `hold`.
  // With a gate the steps run under RunReplaySteps and a short wait fails the gate.
  platform::Coroutine WaitGameSeconds(float seconds, bool hold, std::string gate = {});
  // What to await for one physics step: one frame when the gate timed out, a
  // plain physics-step wait when no replay plays and time runs, else PollReplayStep.
  platform::Coroutine WaitForReplayStep(std::string gate, std::string waitingFor);
  // Ends when the physics clock moves; fails the gate after 2 s of unscaled time without a move.
  platform::Coroutine PollReplayStep(std::string gate, std::string waitingFor);
  // Runs `steps` in a worker of its own, failing the gate on a stall (2 s
  // without progress) or after `timeout` unscaled seconds; returns at once
  // when the gate already timed out. The worker is stopped and `steps`
  // disposed however the watchdog ends; an exception of `steps` is rethrown.
  platform::Coroutine RunReplaySteps(platform::Coroutine steps, std::string gate, std::string waitingFor,
                                     float timeout);
  // The worker: advances `steps`, awaits what it awaits, notes progress.
  platform::Coroutine AdvanceReplaySteps(platform::Coroutine steps, std::shared_ptr<ReplayStepWait> wait);

 protected:
  void OnDisable() override;

 private:
  void StartPlan(std::string_view entryPoint);
  platform::Coroutine RunRoutine(std::vector<Section> sections, float firstWaitSeconds);
  platform::Coroutine GameSecondsLoop(float seconds, bool hold, double startGame, double startReal);
  bool TakeCar();
  void StopLeftoverReplay();

  bool runActive_ = false;
  bool finished_ = false;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_ReplayProbe::CheckResult, name, pass, detail, whatFails, provoked)
PLATFORM_FIELDS(QuorvaneGames::VEXA_ReplayProbe::Metric, name, value)
PLATFORM_FIELDS(QuorvaneGames::VEXA_ReplayProbe::ProbeReport, allPass, directorProvisionedByProbe, vehicle,
                fixedDeltaTime, checks, metrics)
