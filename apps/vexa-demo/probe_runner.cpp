/*
 * Starts one probe component in the scene, follows the log until the probe ends, and turns its
 * report into an exit code. A request text is split into class, entry point and argument; a table
 * of functions per probe class tells how to find, add and call the probe and, where the common
 * rules do not fit, how to see its end and judge its report. The runner listens to the log before
 * it makes the call, and frames are then run until an end signal or the time limit. The replay
 * probe's expected last line is shared state of the whole file, so one replay run can be followed
 * at a time.
 */
#include "apps/vexa-demo/probe_runner.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "vexa/probes/VEXA_CameraModeProbe.h"
#include "vexa/probes/VEXA_CrashCamProbe.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/probes/VEXA_TimeScaleProbe.h"

namespace demo_app {
namespace {

// Matched right behind the class name, where the log line has its colon.
constexpr std::string_view kProbeRunnerDoneMark = ": DONE ";
constexpr std::string_view kProbeRunnerPathMark = " -> ";

// The table's plain entries: a component type whose entry points take no argument.
template <class Probe>
platform::Behaviour* ProbeRunnerFind() {
  return platform::FindObjectOfType<Probe>();
}
template <class Probe>
platform::Behaviour* ProbeRunnerAdd(platform::GameObject& holder) {
  return holder.AddComponent<Probe>();
}
// A probe whose one entry point is RunAll.
template <class Probe>
bool ProbeRunnerCallRunAll(platform::Behaviour& probe, std::string_view entryPoint,
                           const std::optional<std::string>& argument) {
  // Refuses without calling anything; ProbeRunner::Start turns the false into its error text.
  if (argument.has_value() || entryPoint != "RunAll") return false;
  // The cast is unchecked. It holds because each table row names the same type for find, add and
  // call.
  static_cast<Probe&>(probe).RunAll();
  return true;
}

// The replay probe's entry points: most take no argument, the two pacing
// experiments a switch ("true" or "false") and the fleet its comma-separated
// vehicle names. Finished is the end signal of the report-writing ones; the
// others end on a line of their own (ProbeRunnerReplayEndMark).
using ProbeRunnerReplayEntry = void (QuorvaneGames::VEXA_ReplayProbe::*)();
using ProbeRunnerReplaySwitchEntry = void (QuorvaneGames::VEXA_ReplayProbe::*)(bool);
// A row uses one of three ways to call: entry, switchEntry or takesNames. The plain entry is the
// fallback, so a row with neither of the others must set it, or a null member pointer would be
// called.
struct ProbeRunnerReplayCall {
  std::string_view name;
  ProbeRunnerReplayEntry entry = nullptr;
  ProbeRunnerReplaySwitchEntry switchEntry = nullptr;
  bool takesNames = false;          // RunFleet
  std::string_view endMark = {};    // the run's own last line; empty: the DONE line
  bool leavesSomethingToWatch = false;  // its end leaves a replay playing on screen
};
// The single list of replay entry points: the names that Start accepts and the help text shows are
// taken from it, so a new row needs no second entry elsewhere.
const ProbeRunnerReplayCall kProbeRunnerReplayCalls[] = {
    {"RunAll", &QuorvaneGames::VEXA_ReplayProbe::RunAll},
    {"RunClips", &QuorvaneGames::VEXA_ReplayProbe::RunClips},
    {"RunCamera", &QuorvaneGames::VEXA_ReplayProbe::RunCamera},
    {"RunCameraScrubOnly", &QuorvaneGames::VEXA_ReplayProbe::RunCameraScrubOnly},
    {"RunUI", &QuorvaneGames::VEXA_ReplayProbe::RunUI},
    {"RunTask12", &QuorvaneGames::VEXA_ReplayProbe::RunTask12},
    {"RunPlayerRestartWindowOnly", &QuorvaneGames::VEXA_ReplayProbe::RunPlayerRestartWindowOnly},
    {"RunCodexRound3Only", &QuorvaneGames::VEXA_ReplayProbe::RunCodexRound3Only},
    {"EndCameraShowcase", &QuorvaneGames::VEXA_ReplayProbe::EndCameraShowcase},
    {"RunRewindExperiment", &QuorvaneGames::VEXA_ReplayProbe::RunRewindExperiment},
    {"RunSkidShotComparison", &QuorvaneGames::VEXA_ReplayProbe::RunSkidShotComparison, nullptr, false,
     "VEXA_ReplayProbe: METRIC camera.skidShotComparison = "},
    {"RunEvictionFloorExperiment", &QuorvaneGames::VEXA_ReplayProbe::RunEvictionFloorExperiment},
    {"RunSkidPacingExperiment", nullptr, &QuorvaneGames::VEXA_ReplayProbe::RunSkidPacingExperiment},
    {"RunSkidPacingExperimentAssistsOff", nullptr,
     &QuorvaneGames::VEXA_ReplayProbe::RunSkidPacingExperimentAssistsOff},
    {"MeasureAutoVisibility", &QuorvaneGames::VEXA_ReplayProbe::MeasureAutoVisibility, nullptr, false,
     "VEXA_ReplayProbe: METRIC camera.autoVisibility = "},
    {"PrepareCameraShowcase", &QuorvaneGames::VEXA_ReplayProbe::PrepareCameraShowcase, nullptr, false,
     "VEXA_ReplayProbe: SHOWCASE ", true},
    {"RunFleet", nullptr, nullptr, true, "VEXA_ReplayProbe: FLEET DONE"},
};

// The end line of the replay entry point called last; empty for the DONE line.
std::string_view ProbeRunnerReplayEndMark;

}  // namespace

bool ProbeLeavesSomethingToWatch(const ProbeRequest& request) {
  // Other probe classes, and names that are not in the table, answer false.
  if (request.probeClass != "VEXA_ReplayProbe") return false;
  for (const ProbeRunnerReplayCall& call : kProbeRunnerReplayCalls)
    if (call.name == request.entryPoint) return call.leavesSomethingToWatch;
  return false;
}

namespace {

std::vector<std::string_view> ProbeRunnerReplayEntryNames() {
  std::vector<std::string_view> names;
  for (const ProbeRunnerReplayCall& call : kProbeRunnerReplayCalls) names.push_back(call.name);
  return names;
}

// Finds the row by name and calls it in the way the row asks for. A wrong or missing argument
// returns false before the end mark or the probe is touched.
bool ProbeRunnerCallReplay(platform::Behaviour& probe, std::string_view entryPoint,
                           const std::optional<std::string>& argument) {
  auto& replayProbe = static_cast<QuorvaneGames::VEXA_ReplayProbe&>(probe);
  for (const ProbeRunnerReplayCall& call : kProbeRunnerReplayCalls) {
    if (call.name != entryPoint) continue;
    if (call.switchEntry != nullptr) {
      // Only these two spellings pass, with case; "True" or "1" is refused instead of being read
      // as off.
      if (!argument.has_value() || (*argument != "true" && *argument != "false")) return false;
      // Set before the call, here and in the other branches, because the entry point may log its
      // last line before it returns. The view stays valid, since the marks are string literals.
      ProbeRunnerReplayEndMark = call.endMark;
      (replayProbe.*call.switchEntry)(*argument == "true");
    } else if (call.takesNames) {
      if (!argument.has_value()) return false;
      ProbeRunnerReplayEndMark = call.endMark;
      replayProbe.RunFleet(*argument);
    } else {
      if (argument.has_value()) return false;
      ProbeRunnerReplayEndMark = call.endMark;
      (replayProbe.*call.entry)();
    }
    return true;
  }
  return false;
}

bool ProbeRunnerReplayFinished(const platform::Behaviour& probe) {
  // With an end mark of its own, a run is ended by that line alone and Finished is not asked, so a
  // fleet does not stop after its first member.
  return ProbeRunnerReplayEndMark.empty() && static_cast<const QuorvaneGames::VEXA_ReplayProbe&>(probe).Finished();
}

// The DONE line names the report; an entry point with a line of its own ends
// on it. A fleet's members each write a DONE line: the runner keeps the
// first failing member's report, else the last one, and ends on FLEET DONE.
bool ProbeRunnerReplayFinalLine(std::string_view text, std::filesystem::path& report) {
  const std::string done = QuorvaneGames::ProbeLine(QuorvaneGames::VEXA_ReplayProbe::ClassName, "DONE ");
  std::filesystem::path named;
  // The path is what follows the four characters of the arrow; without an arrow it stays empty.
  if (text.starts_with(done))
    if (const std::size_t at = text.find(" -> "); at != std::string_view::npos) named = std::string(text.substr(at + 4));
  // Without an end mark, the DONE line ends the run even if it names no report, which later gives
  // NoReport.
  if (ProbeRunnerReplayEndMark.empty()) {
    if (!text.starts_with(done)) return false;
    report = named;
    return true;
  }
  // For members that pass, fail and pass, the second report stays: the first is replaced because
  // it passed, the second is not because it failed. The kept file is read again at each further
  // DONE line, and one that cannot be read counts as not passed and stays too.
  if (!named.empty() && (report.empty() || ReportVerdict(report) == ProbeExit::Passed)) report = named;
  return text.starts_with(ProbeRunnerReplayEndMark);
}

// "VEXA_CameraModeProbe: ALL PASS|FAILURES (<n> cases). Report: <path>".
bool ProbeRunnerCameraModeFinalLine(std::string_view text, std::filesystem::path& report) {
  constexpr std::string_view kReportMark = " cases). Report: ";
  const std::string lead = QuorvaneGames::ProbeLine(QuorvaneGames::VEXA_CameraModeProbe::ClassName, "");
  if (!text.starts_with(lead)) return false;
  const std::string_view verdict = text.substr(lead.size());
  // Either word ends the run. Pass or fail is not taken from here but later from the report file.
  if (!verdict.starts_with("ALL PASS (") && !verdict.starts_with("FAILURES (")) return false;
  const std::size_t at = verdict.find(kReportMark);
  if (at == std::string_view::npos) return false;
  report = std::string(verdict.substr(at + kReportMark.size()));
  return true;
}

// The report file as JSON; a discarded value when it cannot be read or parsed.
nlohmann::json ProbeRunnerReadReport(const std::filesystem::path& report) {
  const auto text = platform::Files::ReadAllText(report);
  if (!text.ok()) return nlohmann::json(nlohmann::json::value_t::discarded);
  // The last argument turns parse exceptions off. A discarded value is no object, so the callers'
  // is_object check covers unreadable files and bad JSON alike.
  return nlohmann::json::parse(text.value, nullptr, false);
}

// The feature lab self-test ends when IsRunning clears; its summary line
// "VEXA_FeatureLabSelfTest: <vehicle> — total ... → <path>" names the report.
bool ProbeRunnerSelfTestFinished(const platform::Behaviour& probe) {
  // The summary line has to be logged before a poll sees this, because lines after the end are
  // ignored and the report path would stay empty.
  return !static_cast<const QuorvaneGames::VEXA_FeatureLabSelfTest&>(probe).IsRunning();
}
bool ProbeRunnerSelfTestFinalLine(std::string_view text, std::filesystem::path& report) {
  constexpr std::string_view kArrow = " \u2192 ";
  const std::string lead = std::string(QuorvaneGames::VEXA_FeatureLabSelfTest::ClassName) + ": ";
  if (!text.starts_with(lead) || text.find(" \u2014 total ") == std::string_view::npos) return false;
  // The last arrow counts, so one earlier in the line cannot cut into the path.
  const std::size_t at = text.rfind(kArrow);
  if (at == std::string_view::npos) return false;
  report = std::string(text.substr(at + kArrow.size()));
  return true;
}
// Passed when no result is an "error" or a "mismatch".
ProbeExit ProbeRunnerSelfTestVerdict(const std::filesystem::path& report) {
  const nlohmann::json json = ProbeRunnerReadReport(report);
  if (!json.is_object()) return ProbeExit::NoReport;
  const auto results = json.find("results");
  if (results == json.end() || !results->is_array()) return ProbeExit::NoReport;
  // The first entry that decides ends the scan. An entry without a text outcome gives NoReport,
  // and an empty list passes.
  for (const nlohmann::json& result : *results) {
    const auto outcome = result.find("outcome");
    if (outcome == result.end() || !outcome->is_string()) return ProbeExit::NoReport;
    if (*outcome == "error" || *outcome == "mismatch") return ProbeExit::Failed;
  }
  return ProbeExit::Passed;
}

bool ProbeRunnerIsNameChar(char c) {
  // Plain ASCII ranges, so the result does not depend on the locale.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool ProbeRunnerIsName(std::string_view text) {
  // Makes "Probe." and ".RunAll" fail, where one side of the dot is empty.
  if (text.empty()) return false;
  for (char c : text)
    if (!ProbeRunnerIsNameChar(c)) return false;
  return true;
}

}  // namespace

// Splits "VEXA_ReplayProbe.RunFleet(a,b)" into the class, the entry point "RunFleet" and the
// argument "a,b". Without a dot the entry point keeps the default of ProbeRequest. After a false
// return the request may be partly filled and only the error is of use.
bool ParseProbeRequest(std::string_view text, ProbeRequest& request, std::string& error) {
  request = ProbeRequest{};
  std::string_view rest = text;
  // The argument is cut off first, so a dot inside it is not taken for the one between class and
  // entry point.
  if (const std::size_t open = rest.find('('); open != std::string_view::npos) {
    if (rest.back() != ')') {
      error = "the argument must end with ')'";
      return false;
    }
    // For "A.B(xy)" the size is 7 and the parenthesis is at 3, which leaves 2 characters. "A.B()"
    // gives an empty argument that is still present, so an entry point that takes none refuses it.
    request.argument = std::string(rest.substr(open + 1, rest.size() - open - 2));
    rest = rest.substr(0, open);
  }
  // Splits at the first dot; a second one lands in the entry point and fails the name check.
  if (const std::size_t dot = rest.find('.'); dot != std::string_view::npos) {
    request.entryPoint = std::string(rest.substr(dot + 1));
    rest = rest.substr(0, dot);
    if (!ProbeRunnerIsName(request.entryPoint)) {
      error = "'" + request.entryPoint + "' is no entry point name";
      return false;
    }
  } else if (request.argument.has_value()) {
    error = "an argument needs an entry point: <Class>.<EntryPoint>(<argument>)";
    return false;
  }
  if (!ProbeRunnerIsName(rest)) {
    error = "'" + std::string(rest) + "' is no class name";
    return false;
  }
  request.probeClass = std::string(rest);
  return true;
}

const std::vector<ProbeKind>& ProbeKinds() {
  // Built on the first call and constant from then on, so the pointers that FindProbeKind hands
  // out and a runner keeps stay valid. Rows that stop after the call function use the common
  // rules: the DONE line as the end and allPass as the verdict.
  static const std::vector<ProbeKind> kinds = {
      {QuorvaneGames::VEXA_TimeScaleProbe::ClassName,
       {"RunAll"},
       &ProbeRunnerFind<QuorvaneGames::VEXA_TimeScaleProbe>,
       &ProbeRunnerAdd<QuorvaneGames::VEXA_TimeScaleProbe>,
       &ProbeRunnerCallRunAll<QuorvaneGames::VEXA_TimeScaleProbe>},
      {QuorvaneGames::VEXA_DamageProbe::ClassName,
       {"RunAll"},
       &ProbeRunnerFind<QuorvaneGames::VEXA_DamageProbe>,
       &ProbeRunnerAdd<QuorvaneGames::VEXA_DamageProbe>,
       &ProbeRunnerCallRunAll<QuorvaneGames::VEXA_DamageProbe>},
      {QuorvaneGames::VEXA_CrashCamProbe::ClassName,
       {"RunAll"},
       &ProbeRunnerFind<QuorvaneGames::VEXA_CrashCamProbe>,
       &ProbeRunnerAdd<QuorvaneGames::VEXA_CrashCamProbe>,
       &ProbeRunnerCallRunAll<QuorvaneGames::VEXA_CrashCamProbe>},
      {QuorvaneGames::VEXA_ReplayProbe::ClassName,
       ProbeRunnerReplayEntryNames(),
       &ProbeRunnerFind<QuorvaneGames::VEXA_ReplayProbe>,
       &ProbeRunnerAdd<QuorvaneGames::VEXA_ReplayProbe>,
       &ProbeRunnerCallReplay,
       &ProbeRunnerReplayFinished,
       &ProbeRunnerReplayFinalLine},
      {QuorvaneGames::VEXA_AudioProbe::ClassName,
       {"RunAll"},
       &ProbeRunnerFind<QuorvaneGames::VEXA_AudioProbe>,
       &ProbeRunnerAdd<QuorvaneGames::VEXA_AudioProbe>,
       &ProbeRunnerCallRunAll<QuorvaneGames::VEXA_AudioProbe>},
      {QuorvaneGames::VEXA_CameraModeProbe::ClassName,
       {"RunAll"},
       &ProbeRunnerFind<QuorvaneGames::VEXA_CameraModeProbe>,
       &ProbeRunnerAdd<QuorvaneGames::VEXA_CameraModeProbe>,
       &ProbeRunnerCallRunAll<QuorvaneGames::VEXA_CameraModeProbe>,
       nullptr,
       &ProbeRunnerCameraModeFinalLine},
      {QuorvaneGames::VEXA_FeatureLabSelfTest::ClassName,
       {"RunAll"},
       &ProbeRunnerFind<QuorvaneGames::VEXA_FeatureLabSelfTest>,
       &ProbeRunnerAdd<QuorvaneGames::VEXA_FeatureLabSelfTest>,
       &ProbeRunnerCallRunAll<QuorvaneGames::VEXA_FeatureLabSelfTest>,
       &ProbeRunnerSelfTestFinished,
       &ProbeRunnerSelfTestFinalLine,
       &ProbeRunnerSelfTestVerdict},
  };
  return kinds;
}

const ProbeKind* FindProbeKind(std::string_view probeClass) {
  // Compares with case; an unknown class gives null, which Start reports together with the whole
  // table.
  for (const ProbeKind& kind : ProbeKinds())
    if (kind.probeClass == probeClass) return &kind;
  return nullptr;
}

// Gives a text such as "VEXA_TimeScaleProbe (RunAll), VEXA_DamageProbe (RunAll)", used in Start's
// errors.
std::string ProbeTableText() {
  std::string text;
  for (const ProbeKind& kind : ProbeKinds()) {
    if (!text.empty()) text += ", ";
    text += std::string(kind.probeClass) + " (";
    for (std::size_t i = 0; i < kind.entryPoints.size(); ++i)
      text += (i > 0 ? ", " : "") + std::string(kind.entryPoints[i]);
    text += ")";
  }
  return text;
}

ProbeRunner::ProbeRunner() = default;

// The log subscription holds a pointer to this runner, so it must not outlive it, even when Finish
// was not reached.
ProbeRunner::~ProbeRunner() { platform::Debug::Unsubscribe(this); }

// Checks class and entry point before it touches the scene, so a mistyped request adds no object.
bool ProbeRunner::Start(const ProbeRequest& request, std::string& error) {
  const ProbeKind* kind = FindProbeKind(request.probeClass);
  if (kind == nullptr) {
    error = "no probe named '" + request.probeClass + "'; the runner knows " + ProbeTableText();
    return false;
  }
  bool known = false;
  for (std::string_view entry : kind->entryPoints) known = known || entry == request.entryPoint;
  if (!known) {
    error = "the probe " + request.probeClass + " has no entry point '" + request.entryPoint + "'; the runner knows " +
            ProbeTableText();
    return false;
  }
  // A probe already in the scene is used again; a new object is made only when there is none.
  platform::Behaviour* probe = kind->find();
  if (probe == nullptr) probe = kind->add(*platform::GameObject::Create(request.probeClass));
  if (probe == nullptr) {
    error = "the probe " + request.probeClass + " could not be added to the scene";
    return false;
  }
  probeClass_ = request.probeClass;
  kind_ = kind;
  probe_ = probe;
  // The state of an earlier run is cleared before subscribing, since OnLine reads and writes these
  // fields.
  ended_ = false;
  endLine_.clear();
  report_.clear();
  startReal_ = platform::Time::realtimeSinceStartupAsDouble();
  // Subscribed before the call, because an entry point can log its last line, or an error, before
  // it returns.
  platform::Debug::Subscribe(this, [this](const platform::LogLine& line) { OnLine(line); });
  if (!kind->call(*probe, request.entryPoint, request.argument)) {
    platform::Debug::Unsubscribe(this);
    error = "the entry point " + request.probeClass + "." + request.entryPoint +
            (request.argument.has_value() ? " takes no argument" : " needs an argument");
    return false;
  }
  return true;
}

bool ProbeRunner::ended() {
  // Polls probes that have an end signal of their own. The end is kept once seen, and its time is
  // taken then, so later calls change nothing. The probe is tested first, as its object may be
  // gone. An end found here leaves the end line empty.
  if (!ended_ && kind_ != nullptr && kind_->finished != nullptr && probe_ && kind_->finished(*probe_)) {
    ended_ = true;
    endReal_ = platform::Time::realtimeSinceStartupAsDouble();
  }
  return ended_;
}

void ProbeRunner::OnLine(const platform::LogLine& line) {
  // The first end wins; later lines must not replace its text, time or report.
  if (ended_) return;
  // The colon belongs to the prefix, so a class whose name merely begins with this one does not
  // match.
  const std::string lead = probeClass_ + ": ";
  // Plain log lines go to the probe's own rule or, if it has none, to the DONE rule. Errors end
  // any probe: by the class name at the start of the line, or by the probe as the line's context,
  // unless LoggingSectionException holds, in which case the run goes on.
  bool end = false;
  if (line.kind == platform::LogKind::Log && kind_ != nullptr && kind_->finalLine != nullptr) {
    // May fill the report and still return false, as a fleet does for each member before its last
    // line.
    end = kind_->finalLine(line.text, report_);
  } else if (line.kind == platform::LogKind::Log && line.text.starts_with(lead) &&
             line.text.compare(probeClass_.size(), kProbeRunnerDoneMark.size(), kProbeRunnerDoneMark) == 0) {
    end = true;
    if (const std::size_t at = line.text.find(kProbeRunnerPathMark); at != std::string::npos)
      report_ = line.text.substr(at + kProbeRunnerPathMark.size());
  } else if (line.kind == platform::LogKind::Error && line.text.starts_with(lead)) {
    end = true;  // a refusal, or a report that could not be written
  } else if ((line.kind == platform::LogKind::Exception || line.kind == platform::LogKind::Error) &&
             probe_ && line.context.get() == probe_.get() && !QuorvaneGames::LoggingSectionException()) {
    end = true;  // the run itself threw
  }
  if (!end) return;
  ended_ = true;
  endLine_ = line.text;
  endReal_ = platform::Time::realtimeSinceStartupAsDouble();
}

// Stops listening and gathers the result. The report alone decides the exit value: without one it
// is NoReport, otherwise the probe's own verdict or, failing that, ReportVerdict.
ProbeRunResult ProbeRunner::Finish(bool timedOut) {
  platform::Debug::Unsubscribe(this);
  ProbeRunResult result;
  result.endLine = endLine_;
  result.report = report_;
  result.timedOut = timedOut && !ended_;
  // A run that did not end is measured up to now.
  result.realSeconds = (ended_ ? endReal_ : platform::Time::realtimeSinceStartupAsDouble()) - startReal_;
  result.exit = report_.empty()                                  ? ProbeExit::NoReport
                : kind_ != nullptr && kind_->verdict != nullptr ? kind_->verdict(report_)
                                                                : ReportVerdict(report_);
  return result;
}

ProbeRunResult RunProbe(platform::Runtime& runtime, const ProbeRequest& request, double limitSeconds,
                        std::string& error) {
  ProbeRunner runner;
  // The caller tells a failed start by the filled error text, not by the empty result.
  if (!runner.Start(request, error)) return {};
  // The limit counts real time and is checked between frames, so one long frame can pass it. A
  // limit of 0 runs no frame, and only what the call itself logged can end the run.
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  while (!runner.ended() && platform::Time::realtimeSinceStartupAsDouble() - start < limitSeconds) runtime.Frame();
  return runner.Finish(!runner.ended());
}

int RunProbeCommand(platform::Runtime& runtime, const ProbeRequest& request, double limitSeconds) {
  std::string error;
  const ProbeRunResult result = RunProbe(runtime, request, limitSeconds, error);
  // A request that could not start goes to stderr and shares the exit code of a run without a
  // report; outcomes of real runs go to stdout.
  if (!error.empty()) {
    std::fprintf(stderr, "vexa-demo: --probe: %s\n", error.c_str());
    return static_cast<int>(ProbeExit::NoReport);
  }
  if (!result.report.empty())
    std::printf("probe report: %s\n", result.report.string().c_str());
  else if (result.timedOut)
    std::printf("vexa-demo: the probe run gave no end signal within %.3f s; no report\n", limitSeconds);
  else
    std::printf("vexa-demo: the probe run ended without a report: %s\n", result.endLine.c_str());
  std::printf("vexa-demo: probe %s.%s ended after %.3f s of real time, exit %d\n", request.probeClass.c_str(),
              request.entryPoint.c_str(), result.realSeconds, static_cast<int>(result.exit));
  return static_cast<int>(result.exit);
}

ProbeExit ReportVerdict(const std::filesystem::path& report) {
  const nlohmann::json json = ProbeRunnerReadReport(report);
  if (!json.is_object()) return ProbeExit::NoReport;
  const auto allPass = json.find("allPass");
  // A missing or non-boolean allPass is NoReport, not Failed, which keeps a malformed report apart
  // from a probe that found failures.
  if (allPass == json.end() || !allPass->is_boolean()) return ProbeExit::NoReport;
  return allPass->get<bool>() ? ProbeExit::Passed : ProbeExit::Failed;
}

}  // namespace demo_app
