#pragma once
// The steps every test harness takes the same way, as plain functions (the
// harnesses share no base class; each keeps its own members and calls these):
//
// - the check line on the log: "<Class>: PASS|FAIL <name> — <detail>" (an em
//   dash between spaces), written as an information line;
// - the report: a folder named after the harness's class under the
//   persistent data folder, the file "report_" + local time
//   "yyyyMMdd_HHmmss" (+ "_" + label) + ".json", the report record written
//   whole as indented JSON in field order (a second report of the same
//   second replaces the first), then "<Class>: DONE allPass=<True|False> ->
//   <full path>";
// - the wait on unscaled seconds, which goes on at a time scale of 0 (and on
//   the virtual real-time clock of headless runs);
// - "save once, give back once": a saved value is kept from before the first
//   change, and given back once;
// - the section rule: a run awaits each section through RunProbeSection, so a
//   section that throws is logged with the harness as context, reported to
//   the harness (which records it as failed) and the run goes on.

#include <concepts>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

// "<Class>: <text>", a probe's own log line.
std::string ProbeLine(std::string_view probeClass, std::string_view text);
// "<Class>: PASS <name> — <detail>" (or FAIL).
std::string ProbeCheckLine(std::string_view probeClass, bool pass, std::string_view name, std::string_view detail);
// Writes the check line as an information line about `context`.
void LogProbeCheck(std::string_view probeClass, bool pass, std::string_view name, std::string_view detail,
                   platform::Ref<const platform::Object> context = {});

// persistentDataPath() / probeClass.
std::filesystem::path ProbeReportFolder(std::string_view probeClass);
// The local time now as "yyyyMMdd_HHmmss" (15 characters).
std::string ProbeTimeStamp();
// The differential type's name: "Open", "Limited", "FullLocked" or "Direct".
const char* DifferentialTypeName(VEXA_Differential::DifferentialType type);
// "report_" + ProbeTimeStamp() + ".json", or with "_" + label before ".json"
// when the label is not empty; the label made file-safe (Files::SafeFileName:
// refused and control characters become "_") and cut where the name would
// pass 200 bytes, so the name always starts "report_" and ends ".json".
std::string ProbeReportFileName(std::string_view label = {});

// Writes `json` whole as folder/fileName (the folder made when missing;
// fileName must be a plain name) and returns the file's full path; on
// failure logs "<Class>: could not write the report <path>: <reason>" as an
// error and returns none.
std::optional<std::filesystem::path> WriteProbeReportText(std::string_view probeClass, std::string_view fileName,
                                                          std::string_view json,
                                                          platform::Ref<const platform::Object> context = {});
// The report record as indented JSON, fields in declaration order.
template <class Report>
std::optional<std::filesystem::path> WriteProbeReport(std::string_view probeClass, std::string_view fileName,
                                                      const Report& report,
                                                      platform::Ref<const platform::Object> context = {}) {
  return WriteProbeReportText(probeClass, fileName, platform::ToJsonText(report, true), context);
}

// "<Class>: DONE allPass=<True|False> -> <path>".
std::string ProbeDoneLine(std::string_view probeClass, bool allPass, const std::filesystem::path& path);
void LogProbeDone(std::string_view probeClass, bool allPass, const std::filesystem::path& path,
                  platform::Ref<const platform::Object> context = {});

// Resumes once per frame until at least `seconds` of unscaled time have
// passed since it began (it notes the real time since start-up then).
platform::Coroutine WaitUnscaledSeconds(float seconds);

// Keeps `value` in `slot` and sets `marker`, unless the marker is already
// set (the value from before the first change survives); true when saved.
template <class T>
bool SaveOnce(bool& marker, T& slot, const T& value) {
  if (marker) return false;
  slot = value;
  marker = true;
  return true;
}
// Clears the marker; true when it was set (the saved value is to be given
// back now). A second call answers false.
inline bool GiveBackOnce(bool& marker) {
  const bool was = marker;
  marker = false;
  return was;
}

// Runs `action` when the scope ends: normally, by an exception, or when the
// routine holding it is destroyed (a probe disabled mid-run). An exception
// from the action is logged with `context` and goes no further, so the
// clean-ups after it still run.
template <class Action>
class ProbeScopeExit {
 public:
  ProbeScopeExit(platform::Ref<const platform::Object> context, Action action)
      : context_(std::move(context)), action_(std::move(action)) {}
  ProbeScopeExit(const ProbeScopeExit&) = delete;
  ProbeScopeExit& operator=(const ProbeScopeExit&) = delete;
  ~ProbeScopeExit() {
    try {
      action_();
    } catch (const std::exception& error) {
      platform::Debug::LogException(error, context_);
    } catch (...) {
      platform::Debug::LogUnknownException(context_);
    }
  }

 private:
  platform::Ref<const platform::Object> context_;
  Action action_;
};

// A detail or log text built by appending its parts in order: texts as they
// are, numbers and booleans in the platform's text form ("True"/"False").
// Appending (rather than a chain of string additions) keeps g++ 12 at -O3
// from reporting a false overflow when files are compiled together.
inline void AppendProbeText(std::string& text, std::string_view part) { text += part; }
template <class T>
  requires(!std::convertible_to<const T&, std::string_view>)
void AppendProbeText(std::string& text, const T& part) {
  text += platform::ToText(part);
}
template <class... Parts>
std::string ProbeText(const Parts&... parts) {
  std::string text;
  (AppendProbeText(text, parts), ...);
  return text;
}

// "<section> threw <type>: <message>".
std::string SectionThrewDetail(std::string_view section, const std::exception& error);

// Awaits `section` to its end. An exception from it is logged with `probe`
// as context and handed to `threw` as SectionThrewDetail's text (the harness
// records its failed "section-threw" check there); the awaiting run then
// goes on with its next section.
platform::Coroutine RunProbeSection(platform::Coroutine section, std::string sectionName,
                                    platform::Ref<const platform::Object> probe,
                                    std::function<void(const std::string& detail)> threw);
// True while RunProbeSection logs a section's exception, so a log subscriber
// (the outside driver) can tell an exception the run goes on after from one
// that ended the run. Main thread only.
bool LoggingSectionException();

}  // namespace QuorvaneGames
