/*
 * Runs the replay checks as coroutines, one run at a time, from a table that gives each entry
 * point its sections, first wait and shape. StartPlan looks up the plan, StartRun raises
 * runActive_, and RunRoutine takes the car, prepares the scene, awaits the sections in order,
 * restores and reports. Sections record outcomes through the check and metric methods into shared
 * lists that BuildReport later copies. waitTimeouts holds positions in results, so the two have to
 * be cleared together. Disabling the probe stops the run and restores without writing a report.
 */
#include "vexa/probes/VEXA_ReplayProbe.h"

#include <exception>
#include <utility>

#include "vexa/core/VEXA.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

std::string ReplayProbeLine(std::string_view text) {
  return ProbeLine(VEXA_ReplayProbe::ClassName, text);
}

// Clears the run flag however the run routine ends (finished, stopped or disposed).
struct ReplayProbeRunFlag {
  bool* flag;
  ~ReplayProbeRunFlag() { *flag = false; }
};

}  // namespace

VEXA_ReplayProbe::VEXA_ReplayProbe() : driveInputs(std::make_shared<VEXA_Inputs>()) {}

// Copies the label but makes a new inputs object, since sharing the pointer would let two probes
// write to the same controls. Results, saved values and run state are not carried over.
VEXA_ReplayProbe::VEXA_ReplayProbe(const VEXA_ReplayProbe& other)
    : platform::Behaviour(other), reportLabel(other.reportLabel), driveInputs(std::make_shared<VEXA_Inputs>()) {}

VEXA_ReplayProbe::~VEXA_ReplayProbe() = default;

// ---------------------------------------------------------------------------
// Entry points and their section tables

const std::vector<VEXA_ReplayProbe::RunPlan>& VEXA_ReplayProbe::RunPlans() {
  // Each later section joins its plans at its place in run order.
  static const std::vector<RunPlan> plans = {
      {"RunAll",
       0.0f,
       {{"RunRecordingGates", [](VEXA_ReplayProbe& p) { return p.RunRecordingGates(); }},
        {"RunPlaybackGates", [](VEXA_ReplayProbe& p) { return p.RunPlaybackGates(); }},
        {"RunOverlapGate", [](VEXA_ReplayProbe& p) { return p.RunOverlapGate(); }},
        {"RunDamageBaseGate", [](VEXA_ReplayProbe& p) { return p.RunDamageBaseGate(); }},
        {"RunFixRoundGates", [](VEXA_ReplayProbe& p) { return p.RunFixRoundGates(); }},
        {"RunClipGates", [](VEXA_ReplayProbe& p) { return p.RunClipGates(); }},
        {"RunCameraGates", [](VEXA_ReplayProbe& p) { return p.RunCameraGates(); }},
        {"RunCameraPausedScrubGate", [](VEXA_ReplayProbe& p) { return p.RunCameraPausedScrubGate(); }},
        {"RunUIGates", [](VEXA_ReplayProbe& p) { return p.RunUIGates(); }},
        {"RunTask12Gates", [](VEXA_ReplayProbe& p) { return p.RunTask12Gates(); }},
        {"RunRestoreFidelityGate", [](VEXA_ReplayProbe& p) { return p.RunRestoreFidelityGate(); }},
        {"RunRestoreDetachedWheelGate", [](VEXA_ReplayProbe& p) { return p.RunRestoreDetachedWheelGate(); }},
        {"RunDragSurfacePinchGate", [](VEXA_ReplayProbe& p) { return p.RunDragSurfacePinchGate(); }},
        {"RunSnapshotBaseBoundGate", [](VEXA_ReplayProbe& p) { return p.RunSnapshotBaseBoundGate(); }},
        {"RunDragSurfacePinchRecoveryGate", [](VEXA_ReplayProbe& p) { return p.RunDragSurfacePinchRecoveryGate(); }},
        {"RunWheelDebrisPrunedGate", [](VEXA_ReplayProbe& p) { return p.RunWheelDebrisPrunedGate(); }},
        {"RunRestoreEmptyLatchesGate", [](VEXA_ReplayProbe& p) { return p.RunRestoreEmptyLatchesGate(); }},
        {"RunPlayerRestartWindowGate", [](VEXA_ReplayProbe& p) { return p.RunPlayerRestartWindowGate(); }}}},
      {"RunClips", 1.5f, {{"RunClipGates", [](VEXA_ReplayProbe& p) { return p.RunClipGates(); }}}},
      {"RunCamera",
       1.5f,
       {{"RunCameraGates", [](VEXA_ReplayProbe& p) { return p.RunCameraGates(); }}},
       {.prepare = [](VEXA_ReplayProbe& p) { p.LogCameraSection(); }}},
      {"RunCameraScrubOnly",
       0.0f,
       {{"RunCameraPausedScrubGate", [](VEXA_ReplayProbe& p) { return p.RunCameraPausedScrubGate(); }}},
       {.setupNamesCar = false,
        .setupWhatFails = "Load VEXA_Scene_Blank_Prototype or spawn a vehicle before running the scrub gate."}},
      {"RunUI", 1.5f, {{"RunUIGates", [](VEXA_ReplayProbe& p) { return p.RunUIGates(); }}}},
      {"RunTask12", 1.5f, {{"RunTask12Gates", [](VEXA_ReplayProbe& p) { return p.RunTask12Gates(); }}}},
      {"RunPlayerRestartWindowOnly",
       2.0f,
       {{"RunPlayerRestartWindowGate", [](VEXA_ReplayProbe& p) { return p.RunPlayerRestartWindowGate(); }}},
       {.setupWhatFails = "Load VEXA_Scene_Blank_Prototype or spawn a vehicle first."}},
      {"RunCodexRound3Only",
       0.0f,
       {{"RunDragSurfacePinchRecoveryGate", [](VEXA_ReplayProbe& p) { return p.RunDragSurfacePinchRecoveryGate(); }},
        {"RunWheelDebrisPrunedGate", [](VEXA_ReplayProbe& p) { return p.RunWheelDebrisPrunedGate(); }},
        {"RunRestoreEmptyLatchesGate", [](VEXA_ReplayProbe& p) { return p.RunRestoreEmptyLatchesGate(); }}}},
      {"RunRewindExperiment",
       1.0f,
       {{"RunRewindExperimentRoutine", [](VEXA_ReplayProbe& p) { return p.RunRewindExperimentRoutine(); }}},
       {.setupCheck = "experiment-setup"}},
      {"RunSkidShotComparison",
       1.5f,
       {{"RunSkidShotComparisonRoutine", [](VEXA_ReplayProbe& p) { return p.RunSkidShotComparisonRoutine(); }}},
       {.setupCheck = "", .keepResults = true, .writeReport = false}},
      {"RunEvictionFloorExperiment",
       0.0f,
       {{"RunEvictionFloorExperimentRoutine", [](VEXA_ReplayProbe& p) { return p.RunEvictionFloorExperimentRoutine(); }}},
       {.setupCheck = "experiment-setup", .needsDamage = true}},
      {"RunSkidPacingExperiment", 2.5f, {}, {.setupCheck = "experiment-setup"}},
      {"RunSkidPacingExperimentAssistsOff", 2.5f, {}, {.setupCheck = "experiment-setup"}},
  };
  // Built on the first call and kept for the life of the program, so references to a plan stay
  // valid. The launchers capture nothing and take the probe as an argument, which lets all probes
  // share one table.
  return plans;
}

// Matches the name exactly, including case.
const VEXA_ReplayProbe::RunPlan& VEXA_ReplayProbe::FindRunPlan(std::string_view entryPoint) {
  for (const RunPlan& plan : RunPlans())
    if (plan.entryPoint == entryPoint) return plan;
  // An unknown name falls back to the first plan, RunAll, so that plan has to stay first in the
  // table.
  return RunPlans().front();
}

void VEXA_ReplayProbe::StartPlan(std::string_view entryPoint) {
  const RunPlan& plan = FindRunPlan(entryPoint);
  // StartRun takes the sections and the shape by value, so the run works on copies and the shared
  // table stays unchanged.
  StartRun(entryPoint, plan.sections, plan.firstWaitSeconds, plan.shape);
}

// The name in each of these has to equal an entryPoint in the table, or RunAll starts instead.
void VEXA_ReplayProbe::RunAll() { StartPlan("RunAll"); }
void VEXA_ReplayProbe::RunClips() { StartPlan("RunClips"); }
void VEXA_ReplayProbe::RunCamera() { StartPlan("RunCamera"); }
void VEXA_ReplayProbe::RunCameraScrubOnly() { StartPlan("RunCameraScrubOnly"); }
void VEXA_ReplayProbe::RunUI() { StartPlan("RunUI"); }
void VEXA_ReplayProbe::RunTask12() { StartPlan("RunTask12"); }
void VEXA_ReplayProbe::RunPlayerRestartWindowOnly() { StartPlan("RunPlayerRestartWindowOnly"); }
void VEXA_ReplayProbe::RunCodexRound3Only() { StartPlan("RunCodexRound3Only"); }

void VEXA_ReplayProbe::EndCameraShowcase() {
  // Restoring in the middle of a run would undo settings that its sections still depend on.
  if (runActive_) {
    platform::Debug::LogWarning(ReplayProbeLine("a run is already active; EndCameraShowcase ignored."), this);
    return;
  }
  RestoreAll();
}

void VEXA_ReplayProbe::StartRun(std::string_view entryPoint, std::vector<Section> sections, float firstWaitSeconds) {
  StartRun(entryPoint, std::move(sections), firstWaitSeconds, RunShape{});
}

void VEXA_ReplayProbe::StartRun(std::string_view entryPoint, std::vector<Section> sections, float firstWaitSeconds,
                                RunShape shape) {
  if (runActive_) {
    platform::Debug::LogWarning(
        ReplayProbeLine("a run is already active; " + std::string(entryPoint) + " ignored."), this);
    return;
  }
  // The flag is up before the first step runs, so a call from inside that step is refused too.
  runActive_ = true;
  // If no coroutine started, there is no run flag guard to lower runActive_, and without this
  // reset later runs would be refused.
  if (!StartCoroutine(RunRoutine(std::move(sections), firstWaitSeconds, std::move(shape)))) runActive_ = false;
}

// The order matters: the routines are stopped first so that no section can change anything after
// RestoreAll. Lowering the flag here frees the probe for a new run whenever the stopped routine's
// frame is destroyed.
void VEXA_ReplayProbe::OnDisable() {
  StopAllCoroutines();
  RestoreAll();
  runActive_ = false;
}

// Decides whether the run has a vehicle it can use and, if not, records a failed setup check when
// the shape names one.
bool VEXA_ReplayProbe::TakeCar(const RunShape& shape) {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* vehicle = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  // Stored even when it is null or unusable, because the report takes the vehicle's name from
  // here.
  car = vehicle;
  const bool usable = vehicle != nullptr && vehicle->Inputs() && vehicle->Rigid();
  // Damage is asked for only when the shape needs it, and only after the vehicle is known to be
  // non-null.
  const bool damaged = !shape.needsDamage || (usable && vehicle->Damage());
  if (usable && damaged) return true;
  // Without a check name the run ends with no entry recorded.
  if (shape.setupCheck.empty()) return false;
  std::string detail = shape.needsDamage
                           ? "no player vehicle with a VEXA_Input, a rigid body and a VEXA_Damage in the scene"
                           : "no player vehicle with a VEXA_Input and a rigid body in the scene";
  // Tells two failures apart: car=False means there was no active vehicle, car=True that there was
  // one but it lacks a required part.
  if (shape.setupNamesCar) {
    detail += "; car=";
    detail += platform::FormatBool(vehicle != nullptr);
  }
  Check(shape.setupCheck, false, detail,
        !shape.setupWhatFails.empty()
            ? shape.setupWhatFails
            : std::string("The scene has no active player vehicle \u2014 load VEXA_Scene_Blank_Prototype or spawn "
                          "one before running the probe."));
  return false;
}

// The sections and shape are parameters by value, so they live in the coroutine frame for the
// whole run.
platform::Coroutine VEXA_ReplayProbe::RunRoutine(std::vector<Section> sections, float firstWaitSeconds,
                                                 RunShape shape) {
  // Declared first so that the early co_return lowers the flag too. It is destroyed after the
  // body, so a new run is refused until restoring and reporting are done.
  const ReplayProbeRunFlag runFlag{&runActive_};
  if (!shape.keepResults) {
    // results and waitTimeouts go together: a leftover timeout position would make a later Check
    // write into an unrelated entry.
    results.clear();
    waitTimeouts.clear();
    metrics.clear();
  }
  // EnsureDirector can only raise this, so each run has to start it at false.
  directorProvisionedByUs = false;
  if (!TakeCar(shape)) {
    if (shape.writeReport) WriteReport();  // nothing has been changed yet
    co_return;
  }
  // Non-null, since TakeCar answered true. The raw pointer is used only before the first wait;
  // later steps go through car again, as the vehicle may be gone by then.
  VEXA_CarController* vehicle = car.get();
  platform::Debug::Log(ReplayProbeLine("vehicle '" + vehicle->gameObject().name() +
                                       "' drivetrain=" + DescribeDrivetrain(vehicle) +
                                       " fixedDeltaTime=" + platform::FormatFloat(platform::Time::fixedDeltaTime())),
                       this);
  // Noted before any section runs, so it describes the car as the run found it.
  repairedAtStart = VEXA::IsRepaired(car);
  repairedAtStartNoted = true;
  if (platform::Rigidbody* body = vehicle->Rigid().get()) {
    t12HomePosition = body->position();
    t12HomeRotation = body->rotation();
    // A separate flag is needed because a position of zero is a valid home.
    t12HomeValid = true;
  }

  // The run's own steps: an exception here still restores and reports.
  try {
    // Done before the first wait, so the AI is already off while the car settles and the director
    // is there when prepare runs.
    DisableAIForRun();
    EnsureDirector();
    if (shape.prepare) shape.prepare(*this);
    if (firstWaitSeconds > 0.0f) co_await WaitGameSeconds(firstWaitSeconds, false);
    for (const Section& section : sections) {
      // Fresh for each section. The callback holds a reference to it, which stays valid because
      // the co_await ends before this scope does.
      bool threw = false;
      // launch is called here, before RunProbeSection begins, so an exception from the call itself
      // goes to the outer handlers and ends the run. One thrown while the section is awaited is
      // recorded, and the loop goes on.
      co_await RunProbeSection(section.launch(*this), section.launcher, this,
                               [this, &threw](const std::string& detail) {
                                 threw = true;
                                 Check("section-threw", false, detail, SectionThrewWhatFails);
                               });
      // The next section's "no replay active" preconditions hold again.
      if (threw) StopLeftoverReplay();
    }
  } catch (const std::exception& error) {
    platform::Debug::LogException(error, this);
  } catch (...) {
    platform::Debug::LogUnknownException(this);
  }
  // Reached after a normal end and after a caught exception alike, so the report holds the checks
  // recorded up to that point.
  RestoreAll();
  if (shape.writeReport) WriteReport();
}

void VEXA_ReplayProbe::StopLeftoverReplay() {
  // Nothing is stopped unless a replay is active, so the call does no more than this test after a
  // section that left none running.
  if (!VEXA_ReplayDirector::IsActive()) return;
  if (VEXA_ReplayDirector* d = director.get()) d->StopReplay();
}

// ---------------------------------------------------------------------------
// Checks and metrics

void VEXA_ReplayProbe::Check(const std::string& name, bool pass, const std::string& detail,
                             const std::string& whatFails) {
  // A gate that has timed out keeps its one entry and stays failed, whatever pass says. If "X"
  // timed out at position 3, Check("X", true, "speed 5") appends " | speed 5" to results[3] and
  // logs FAIL. The size test keeps a position beyond the list from being used.
  if (const auto timedOut = waitTimeouts.find(name);
      timedOut != waitTimeouts.end() && timedOut->second < results.size()) {
    CheckResult& failed = results[timedOut->second];
    failed.detail += " | " + detail;
    failed.whatFails = whatFails;
    LogProbeCheck(ClassName, false, name, failed.detail, this);
    return;
  }
  // The last field marks the check as provoked, so BuildReport counts it.
  results.push_back({name, pass, detail, whatFails, true});
  LogProbeCheck(ClassName, pass, name, detail, this);
}

void VEXA_ReplayProbe::CheckNotProvoked(const std::string& name, const std::string& detail,
                                        const std::string& whatFails) {
  // A timed-out gate goes through Check, so a timeout can't be turned into a skip.
  if (waitTimeouts.contains(name)) {
    Check(name, false, detail, whatFails);
    return;
  }
  // Stored as passed but not provoked: it appears in the report without affecting allPass.
  results.push_back({name, true, detail, whatFails, false});
  platform::Debug::Log(ReplayProbeLine("SKIP (not provoked) " + name + " \u2014 " + detail), this);
}

// Metrics have no part in allPass, and a repeated name adds another entry.
void VEXA_ReplayProbe::AddMetric(const std::string& name, const std::string& value) {
  metrics.push_back({name, value});
  platform::Debug::Log(ReplayProbeLine("METRIC " + name + " = " + value), this);
}

void VEXA_ReplayProbe::RecordWaitTimeout(const std::string& gate, const std::string& waitingFor, float seconds) {
  // The first timeout of a gate is kept; later ones add neither an entry nor a log line.
  if (waitTimeouts.contains(gate)) return;
  // The time scale is included because a wait on game time can't advance at 0, which this makes
  // visible in the report.
  const std::string detail = "timed out waiting for " + waitingFor + " after " + platform::Format(seconds, "F2") +
                             " unscaled seconds; timeScale=" + platform::FormatFloat(platform::Time::timeScale());
  // The position has to be taken before push_back: with 4 results it is 4, where the new entry
  // lands. Taken afterwards it would be 5, past the end, and Check would add a second entry
  // instead of extending this one.
  waitTimeouts.emplace(gate, results.size());
  results.push_back({gate, false, detail, TimeoutWhatFails, true});
  LogProbeCheck(ClassName, false, gate, detail, this);
}

// ---------------------------------------------------------------------------
// Frame operations

void VEXA_ReplayProbe::EnsureDirector() {
  // A director already in the scene is used as it is; one is created only when there is none.
  VEXA_ReplayDirector* current = VEXA_ReplayDirector::Current();
  const bool provision = current == nullptr;
  if (provision) {
    platform::GameObject* holder = platform::GameObject::Create(ProvisionedDirectorName);
    current = holder->AddComponent<VEXA_ReplayDirector>();
    directorProvisionedByUs = true;
  }
  // Assigned before the null test, so a failed creation leaves director empty and the methods that
  // check it do nothing.
  director = current;
  if (current == nullptr) return;
  // An override of 0 or less keeps the director's own budget.
  if (BudgetOverrideMB > 0.0f) current->damageSnapshotBudgetMB = BudgetOverrideMB;
  PlayFromTheStart();
  if (provision)
    platform::Debug::Log(ReplayProbeLine("no VEXA_ReplayDirector in the scene \u2014 provisioned one for this run."),
                         this);
}

void VEXA_ReplayProbe::PlayFromTheStart() {
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr) return;
  // Repeated calls are harmless to the saved value: if it was true, the first call saves true and
  // sets false, and the second finds the marker set. Without the marker it would save the probe's
  // own false.
  SaveOnce(openAtCurrentMomentSaved, savedOpenAtCurrentMoment, d->openAtCurrentMoment);
  d->openAtCurrentMoment = false;
}

void VEXA_ReplayProbe::DisableAIForRun() {
  if (aiDisabledByProbe) return;
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) return;
  VEXA_AI* ai = vehicle->GetComponentInChildren<VEXA_AI>(true);
  // An AI that was already off is not remembered, so it isn't counted as one the probe disabled.
  if (ai == nullptr || !ai->enabled()) return;
  ai->SetEnabled(false);
  aiDisabledByProbe = ai;
  platform::Debug::Log(ReplayProbeLine("disabled VEXA_AI on '" + vehicle->gameObject().name() +
                                       "' for the run (restored at the end)."),
                       this);
}

void VEXA_ReplayProbe::ReleaseControl() {
  // Can be called repeatedly: the handle is dropped after its release, so a second call finds
  // nothing to do.
  if (!controlHandle) return;
  controlHandle->Release();
  controlHandle.reset();
}

// Describes the first differential found, as type and object name: a Limited one on an object
// called Rear gives "Limited/Rear". A null vehicle or one without a differential gives "unknown".
std::string VEXA_ReplayProbe::DescribeDrivetrain(const VEXA_CarController* vehicle) {
  const VEXA_Differential* differential =
      vehicle != nullptr ? vehicle->GetComponentInChildren<VEXA_Differential>(true) : nullptr;
  if (differential == nullptr) return "unknown";
  return std::string(DifferentialTypeName(differential->differentialType)) + "/" +
         differential->gameObject().name();
}

// Works on copies of the lists, so checks recorded later don't change a report already built.
VEXA_ReplayProbe::ProbeReport VEXA_ReplayProbe::BuildReport() const {
  ProbeReport report;
  report.checks = results;
  report.metrics = metrics;
  report.directorProvisionedByProbe = directorProvisionedByUs;
  const VEXA_CarController* vehicle = car.get();
  report.vehicle = vehicle != nullptr ? vehicle->gameObject().name() : "none";
  report.fixedDeltaTime = platform::Time::fixedDeltaTime();
  // allPass is only ever lowered here. A passed check, a skipped one and a provoked failure
  // together give false; without the failure the initial value stands.
  for (const CheckResult& r : report.checks)
    if (r.provoked && !r.pass) report.allPass = false;
  return report;
}

// Works from its arguments alone, not from the probe's lists. The DONE line is logged only once
// the file exists; a failed write has already been logged as an error by the writer.
std::optional<std::filesystem::path> VEXA_ReplayProbe::WriteReportFile(const ProbeReport& report,
                                                                      std::string_view label,
                                                                      platform::Ref<const platform::Object> context) {
  const auto path = WriteProbeReport(ClassName, ProbeReportFileName(label), report, context);
  if (path) LogProbeDone(ClassName, report.allPass, *path, context);
  return path;
}

void VEXA_ReplayProbe::WriteReport() {
  // finished_ goes up only after the file has been written, so a failed write doesn't count as a
  // finished run.
  if (WriteReportFile(BuildReport(), reportLabel, this)) finished_ = true;
}

}  // namespace QuorvaneGames
