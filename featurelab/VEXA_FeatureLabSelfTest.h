#pragma once
// VEXA_FeatureLabSelfTest: exercises every entry of the feature lab's catalog
// against the current player vehicle and stores what it found as a JSON
// report. Each toggle, slider and enumeration is written a different value,
// read back and given its old value again, all within one call; actions run
// their status binding and, only with invokeActions, their command; readouts
// are read. Five entries are exercised per physics step.
//
// The run waits up to 15 s of real time for a vehicle, then three physics
// steps, so the vehicle has captured its defaults and applied its preset.
// The report goes to "VEXA_FeatureLab" under the persistent data folder as
// "selftest_<vehicle>_<yyyy-MM-dd_HH-mm-ss>.json" (blanks in the vehicle's
// name become "_", and the name never leaves the folder), with one summary
// line in the log. A report that cannot be written is logged as an error
// naming the path and the reason; LastReportPath then stays as it was.

#include <string>
#include <vector>

#include "vexa/featurelab/VEXA_FeatureLabEntry.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/scene/type_info.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

class VEXA_FeatureLab;
class VEXA_FeatureLabContext;

class VEXA_FeatureLabSelfTest : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_FeatureLabSelfTest, platform::Behaviour, "QuorvaneGames.VEXA_FeatureLabSelfTest", 0)

 public:
  static constexpr const char* ClassName = "VEXA_FeatureLabSelfTest";
  // Where the report goes, under the persistent data folder.
  static constexpr const char* ReportFolderName = "VEXA_FeatureLab";
  // The host a run makes when the scene has none; it stays after the run.
  static constexpr const char* OwnHostName = "VEXA_FeatureLab (SelfTest)";
  static constexpr const char* NoVehicleName = "NO VEHICLE";

  // One entry's result; kind is the entry's class name.
  struct EntryResult {
    std::string id;
    std::string kind;
    std::string outcome;  // "pass", "mismatch", "skipped", "unavailable" or "error"
    std::string detail;
  };

  struct Report {
    std::string vehicle;
    std::string timestamp;
    int total = 0;
    int passed = 0;
    int mismatched = 0;
    int skipped = 0;
    int unavailable = 0;
    int errors = 0;
    std::vector<EntryResult> results;
  };

  VEXA_FeatureLabSelfTest() = default;
  VEXA_FeatureLabSelfTest(const VEXA_FeatureLabSelfTest&) = default;

  bool invokeActions = false;     // also run the actions (they have side effects)
  float sliderTolerance = 0.075f;  // largest accepted slider read-back error, as a share of its range
  // Entries whose read-back lags their write: a mismatch counts as a pass.
  std::vector<std::string> latencyExemptIds = {"phys-behavior-preset", "engine-running"};

  // Starts a run unless one is in progress; a call during a run is ignored.
  void RunAll();
  bool IsRunning() const { return *running_; }
  // Full path of the last report written; empty before the first.
  const std::string& LastReportPath() const { return *lastReportPath_; }

  // One entry's result with the context: "unavailable" with its reason,
  // calling no binding but the availability test, else the entry exercised
  // and judged (no wait).
  EntryResult Judge(const VEXA_FeatureLabEntry& entry, const VEXA_FeatureLabContext& context) const;

 private:
  platform::Coroutine Run();
  // The host of the scene, or a new host on its own object.
  VEXA_FeatureLab& HostForRun();
  void WriteReport(const Report& report);
  bool LatencyExempt(const std::string& id) const;
  EntryResult Exercise(const VEXA_FeatureLabEntry& entry, const VEXA_FeatureLabContext& context) const;

  platform::Transient<bool> running_;
  platform::Transient<std::string> lastReportPath_;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_FeatureLabSelfTest::EntryResult, id, kind, outcome, detail)
PLATFORM_FIELDS(QuorvaneGames::VEXA_FeatureLabSelfTest::Report, vehicle, timestamp, total, passed, mismatched, skipped,
                unavailable, errors, results)
