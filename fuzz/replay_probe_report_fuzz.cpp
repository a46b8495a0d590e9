// Fuzz target for the replay probe's report: its file name comes from outside
// text (the report label) and its checks carry outside text too. Arbitrary
// bytes give the label and the checks' names and details (pieces split at
// zero bytes: the label, then name and detail pairs). Every report must land
// directly in the probe's folder under a name that begins "report_" and ends
// ".json", and its JSON must read back with the same strings (invalid UTF-8
// replaced, as the writer does).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_temp_folder.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"

namespace {

// `text` as it reads back from written JSON: invalid UTF-8 replaced.
std::string ReportFuzzWrittenForm(const std::string& text) {
  const std::string dumped =
      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return nlohmann::json::parse(dumped).get<std::string>();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using QuorvaneGames::VEXA_ReplayProbe;
  static const fuzzing::TempFolder folder;
  platform::Application::SetPersistentDataPath(folder.path());

  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  VEXA_ReplayProbe::ProbeReport report;
  for (std::size_t i = 1; i + 1 < pieces.size(); i += 2) {
    VEXA_ReplayProbe::CheckResult check;
    check.name = pieces[i];
    check.detail = pieces[i + 1];
    check.pass = (pieces[i].size() % 2) == 0;
    report.checks.push_back(check);
  }
  report.vehicle = pieces[0];

  const auto path = VEXA_ReplayProbe::WriteReportFile(report, pieces[0]);
  if (!path) std::abort();
  const std::filesystem::path reportFolder = folder.path() / VEXA_ReplayProbe::ClassName;
  const std::string name = path->filename().string();
  if (!platform::Files::IsInFolder(*path, reportFolder, true) || path->parent_path() != reportFolder ||
      !name.starts_with("report_") || !name.ends_with(".json") || name.size() > 200)
    std::abort();

  const auto text = platform::Files::ReadAllText(*path);
  if (!text.ok()) std::abort();
  const nlohmann::json read = nlohmann::json::parse(text.value, nullptr, false);
  if (!read.is_object() || read["vehicle"] != ReportFuzzWrittenForm(report.vehicle) ||
      read["checks"].size() != report.checks.size())
    std::abort();
  for (std::size_t i = 0; i < report.checks.size(); ++i) {
    const nlohmann::json& check = read["checks"][i];
    if (check["name"] != ReportFuzzWrittenForm(report.checks[i].name) ||
        check["detail"] != ReportFuzzWrittenForm(report.checks[i].detail))
      std::abort();
  }
  std::error_code ignored;
  std::filesystem::remove(*path, ignored);
  return 0;
}
