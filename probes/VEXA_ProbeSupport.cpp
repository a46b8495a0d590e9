/*
 * Builds and logs the harnesses' text lines, writes their report files, and runs their sections so
 * that an exception becomes a log entry and a callback. The line builders return text, and the Log
 * functions hand that text to the debug log. A report goes from a file name through folder
 * creation and writing to a path, or to none on failure. The one shared state is a flag that is up
 * while a section's exception is being logged.
 */
#include "vexa/probes/VEXA_ProbeSupport.h"

#include <typeinfo>
#include <utility>

#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/app/time_format.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/files.h"

namespace QuorvaneGames {

namespace {
bool g_probeSectionExceptionLogging = false;

// Logs a section's exception with the flag up.
template <class LogIt>
void LogProbeSectionException(LogIt&& logIt) {
  // The flag is up just for the duration of the log call, so a subscriber has to read it while
  // handling the message, not later.
  g_probeSectionExceptionLogging = true;
  logIt();
  g_probeSectionExceptionLogging = false;
}
}  // namespace

bool LoggingSectionException() { return g_probeSectionExceptionLogging; }

// Built by appending: g++ 12 at -O3 reports a false overflow in a chain of
// string additions once some files are compiled together.
std::string ProbeLine(std::string_view probeClass, std::string_view text) {
  std::string line(probeClass);
  line += ": ";
  line += text;
  return line;
}

std::string ProbeCheckLine(std::string_view probeClass, bool pass, std::string_view name, std::string_view detail) {
  std::string line(probeClass);
  line += pass ? ": PASS " : ": FAIL ";
  line += name;
  line += " \u2014 ";
  line += detail;
  return line;
}

void LogProbeCheck(std::string_view probeClass, bool pass, std::string_view name, std::string_view detail,
                   platform::Ref<const platform::Object> context) {
  platform::Debug::Log(ProbeCheckLine(probeClass, pass, name, detail), context);
}

std::filesystem::path ProbeReportFolder(std::string_view probeClass) {
  return platform::Application::persistentDataPath() / std::string(probeClass);
}

std::string ProbeTimeStamp() { return platform::DateTime::Now().ToString("yyyyMMdd_HHmmss"); }

const char* DifferentialTypeName(VEXA_Differential::DifferentialType type) {
  switch (type) {
    case VEXA_Differential::DifferentialType::Open: return "Open";
    case VEXA_Differential::DifferentialType::Limited: return "Limited";
    case VEXA_Differential::DifferentialType::FullLocked: return "FullLocked";
    case VEXA_Differential::DifferentialType::Direct: return "Direct";
  }
  // Reached for a value outside the four enumerators, such as one cast from an integer.
  return "Open";
}

std::string ProbeReportFileName(std::string_view label) {
  // Files::SafeFileName keeps at most 200 bytes; the stem is cut to leave
  // room for the extension, so a long label never loses ".json".
  constexpr std::string_view kReportExtension = ".json";
  // 200 - 5 = 195 bytes. "report_" and the time stamp take 22 and the underscore 1, which leaves
  // 172 for the label.
  constexpr std::size_t kReportMaxStemBytes = 200 - kReportExtension.size();
  std::string stem = "report_" + ProbeTimeStamp();
  if (!label.empty()) {
    stem += '_';
    stem += label;
  }
  // Made file-safe before the cut, so the length measured below is that of the final text.
  stem = platform::Files::SafeFileName(stem);
  if (stem.size() > kReportMaxStemBytes) {
    // stem[cut] is the first byte to go. If it is a UTF-8 continuation byte, the cut moves back to
    // the start of that character: a two-byte letter at 194 and 195 gives a cut at 194 and is
    // dropped whole.
    std::size_t cut = kReportMaxStemBytes;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    stem.resize(cut);
  }
  return stem + std::string(kReportExtension);
}

std::optional<std::filesystem::path> WriteProbeReportText(std::string_view probeClass, std::string_view fileName,
                                                          std::string_view json,
                                                          platform::Ref<const platform::Object> context) {
  const std::filesystem::path folder = ProbeReportFolder(probeClass);
  // The name is the harness's own; a label that carries a separator stays in the folder.
  const std::filesystem::path path = platform::Files::PathInFolder(folder, fileName);
  platform::FileStatus status = platform::Files::CreateDirectory(folder);
  // Skipped when the folder could not be made, so status keeps the first failure and its message
  // is the one logged.
  if (status) status = platform::Files::WriteAllText(path, json);
  if (!status) {
    platform::Debug::LogError(std::string(probeClass) + ": could not write the report " + path.string() + ": " +
                                  status.message,
                              context);
    return std::nullopt;
  }
  return path;
}

std::string ProbeDoneLine(std::string_view probeClass, bool allPass, const std::filesystem::path& path) {
  return std::string(probeClass) + ": DONE allPass=" + platform::FormatBool(allPass) + " -> " + path.string();
}

void LogProbeDone(std::string_view probeClass, bool allPass, const std::filesystem::path& path,
                  platform::Ref<const platform::Object> context) {
  platform::Debug::Log(ProbeDoneLine(probeClass, allPass, path), context);
}

// The clock is kept as a double, because a float loses fine steps as the session grows long. With
// zero or negative seconds the loop ends without waiting a frame.
platform::Coroutine WaitUnscaledSeconds(float seconds) {
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  while (platform::Time::realtimeSinceStartupAsDouble() - start < static_cast<double>(seconds))
    co_await platform::NextFrame{};
}

std::string SectionThrewDetail(std::string_view section, const std::exception& error) {
  // typeid on a reference to a polymorphic class gives the thrown object's real type, so a derived
  // exception is named as itself.
  return std::string(section) + " threw " + platform::Demangled(typeid(error).name()) + ": " + error.what();
}

// The parameters are taken by value because the coroutine outlives the call; its frame keeps them
// across each suspension.
platform::Coroutine RunProbeSection(platform::Coroutine section, std::string sectionName,
                                    platform::Ref<const platform::Object> probe,
                                    std::function<void(const std::string& detail)> threw) {
  std::string detail;
  try {
    co_await std::move(section);
  } catch (const std::exception& error) {
    LogProbeSectionException([&] { platform::Debug::LogException(error, probe); });
    // The text is copied out here because the exception object may be gone once the handler ends.
    detail = SectionThrewDetail(sectionName, error);
  } catch (...) {
    LogProbeSectionException([&] { platform::Debug::LogUnknownException(probe); });
    detail = sectionName + " threw an exception of unknown type";
  }
  // Called outside the handlers, so an exception from the callback itself reaches the awaiting
  // run. An empty detail means the section ended normally; the second test is needed because
  // calling an empty std::function throws.
  if (!detail.empty() && threw) threw(detail);
}

}  // namespace QuorvaneGames
