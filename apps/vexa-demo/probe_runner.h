#pragma once
// The probe runner: the outside driver of the test harnesses, used by
// `vexa-demo --probe` and by the tests. It takes the loaded scene's
// component of the asked class (or adds one to a new object named after the
// class), calls the asked entry point, watches the log for the run's end and
// reads the report the run names.
//
// A run ends on the probe's DONE line (or its own final line), on one of its error lines (a refused
// run, a report that could not be written), or on an exception logged with
// the probe as its context; a driver that sees none of them gives up after
// its time limit. The exit code follows the report: 0 when it says
// `allPass` true, 1 when false, 2 when no report came (refused, threw, ran
// out of time, or a report without `allPass`).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Runtime;
struct LogLine;
}  // namespace platform

namespace demo_app {

// "<Class>[.<EntryPoint>[(<argument>)]]", the entry point RunAll when left out.
struct ProbeRequest {
  std::string probeClass;
  std::string entryPoint = "RunAll";
  std::optional<std::string> argument;
};

// Reads a request; false with the reason for a malformed one.
bool ParseProbeRequest(std::string_view text, ProbeRequest& request, std::string& error);

enum class ProbeExit { Passed = 0, Failed = 1, NoReport = 2 };

// One harness the runner knows: its class, its entry points (the first is
// the default) and how they are called.
struct ProbeKind {
  std::string_view probeClass;
  std::vector<std::string_view> entryPoints;
  // The loaded scene's component of the class, or nullptr.
  platform::Behaviour* (*find)();
  // Adds the component to `holder`.
  platform::Behaviour* (*add)(platform::GameObject& holder);
  // Calls the entry point (one of entryPoints) with the argument, if any;
  // false when the entry point takes no such argument.
  bool (*call)(platform::Behaviour& probe, std::string_view entryPoint, const std::optional<std::string>& argument);
  // The probe's own end signal, asked once per frame besides the log lines;
  // none when the log lines are the only one.
  bool (*finished)(const platform::Behaviour& probe) = nullptr;
  // The probe's own final line, for a probe that writes none of the DONE
  // form: true when `text` (an information line) is it, with the report it
  // names in `report`; none for the DONE line.
  bool (*finalLine)(std::string_view text, std::filesystem::path& report) = nullptr;
  // The verdict of the probe's report, for a report without `allPass`; none
  // for ReportVerdict.
  ProbeExit (*verdict)(const std::filesystem::path& report) = nullptr;
};

// The runner's table, and the entry of a class (nullptr when unknown).
const std::vector<ProbeKind>& ProbeKinds();
const ProbeKind* FindProbeKind(std::string_view probeClass);
// "VEXA_TimeScaleProbe (RunAll), ..." for messages.
std::string ProbeTableText();
// True for an entry point whose run leaves something playing for a person to
// watch (the replay probe's camera showcase): with a window, the demo keeps
// drawing after the run's end line until its time limit.
bool ProbeLeavesSomethingToWatch(const ProbeRequest& request);


struct ProbeRunResult {
  ProbeExit exit = ProbeExit::NoReport;
  std::filesystem::path report;  // the report file the run named; empty without one
  std::string endLine;           // the log line that ended the run; empty when it ran out of time
  double realSeconds = 0.0;      // real (virtual, headless) seconds from the start to the end
  bool timedOut = false;
};

// Drives one probe run in the current runtime's loaded scene.
class ProbeRunner {
 public:
  ProbeRunner();
  ~ProbeRunner();
  ProbeRunner(const ProbeRunner&) = delete;
  ProbeRunner& operator=(const ProbeRunner&) = delete;

  // Finds or adds the probe and calls its entry point; false with the reason
  // (an unknown class lists the table) when nothing was started.
  bool Start(const ProbeRequest& request, std::string& error);
  // An end signal has come: one of the log lines, or the probe's own signal.
  bool ended();
  platform::Behaviour* probe() const { return probe_.get(); }
  // The result so far: the report the DONE line named and its verdict.
  ProbeRunResult Finish(bool timedOut);

 private:
  void OnLine(const platform::LogLine& line);

  std::string probeClass_;
  const ProbeKind* kind_ = nullptr;
  platform::Ref<platform::Behaviour> probe_;
  bool ended_ = false;
  std::string endLine_;
  std::filesystem::path report_;
  double startReal_ = 0.0;
  double endReal_ = 0.0;
};

// The in-process driver: starts the request in the loaded scene and runs
// frames until the run ends or `limitSeconds` of real time (virtual when
// headless, also at a time scale of 0) have passed. A request that cannot
// start gives NoReport with the reason in `error`.
ProbeRunResult RunProbe(platform::Runtime& runtime, const ProbeRequest& request, double limitSeconds,
                        std::string& error);

// `vexa-demo --probe`: runs the request in the loaded scene for at most
// `limitSeconds`, prints "probe report: <full path>" (or why there is none)
// and returns the exit code.
int RunProbeCommand(platform::Runtime& runtime, const ProbeRequest& request, double limitSeconds);

// The verdict of a report file: Passed or Failed by its `allPass`, NoReport
// for a file that cannot be read, is not JSON or has no boolean `allPass`.
ProbeExit ReportVerdict(const std::filesystem::path& report);

}  // namespace demo_app
