/*
 * Tries the catalog's entries one after another through their own bindings and turns the outcomes
 * into a counted report. RunAll starts the coroutine Run, which waits for a vehicle, passes
 * entries to Judge and hands the finished report to WriteReport. Judge sorts out unavailable
 * entries; Exercise handles the rest and turns an exception into an "error" result, so one failing
 * binding does not end the run. The running_ flag keeps two runs from overlapping.
 */
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <typeinfo>
#include <utility>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabContext.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/app/time_format.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"

namespace QuorvaneGames {

namespace {

constexpr double kSelfTestVehicleWaitSeconds = 15.0;  // real time
constexpr int kSelfTestSettleSteps = 3;
constexpr int kSelfTestBatch = 5;  // entries per physics step
const char* const kSelfTestNotInvoked = "action not invoked (invokeActions=false)";

// The type name and message of the exception being handled.
std::string SelfTestErrorText(const std::exception_ptr& error) {
  // An exception_ptr gives no access to its message, so the exception is thrown again to be caught
  // by type. One not derived from std::exception gets the fixed text.
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return platform::Demangled(typeid(e).name()) + ": " + e.what();
  } catch (...) {
    return "unknown exception: no message";
  }
}

// The five classes are final, so at most one cast succeeds and their order does not matter. A
// class not tested here is reported under its demangled type name.
std::string SelfTestKindName(const VEXA_FeatureLabEntry& entry) {
  if (dynamic_cast<const VEXA_FeatureLabToggle*>(&entry) != nullptr) return "VEXA_FeatureLabToggle";
  if (dynamic_cast<const VEXA_FeatureLabSlider*>(&entry) != nullptr) return "VEXA_FeatureLabSlider";
  if (dynamic_cast<const VEXA_FeatureLabEnum*>(&entry) != nullptr) return "VEXA_FeatureLabEnum";
  if (dynamic_cast<const VEXA_FeatureLabAction*>(&entry) != nullptr) return "VEXA_FeatureLabAction";
  if (dynamic_cast<const VEXA_FeatureLabReadout*>(&entry) != nullptr) return "VEXA_FeatureLabReadout";
  return platform::Demangled(typeid(entry).name());
}

// Writes a different value, reads it back and writes the old value again;
// the detail of a read-back that disagrees, empty when it agreed.
std::string SelfTestWriteReadBack(const VEXA_FeatureLabEntry& entry, const VEXA_FeatureLabContext& c,
                                  float sliderTolerance, bool& known) {
  // Agreement and an unknown kind both return an empty text; this flag tells them apart.
  known = true;
  if (const auto* toggle = dynamic_cast<const VEXA_FeatureLabToggle*>(&entry)) {
    const bool cur = toggle->get(c);
    toggle->set(c, !cur);
    const bool r = toggle->get(c);
    toggle->set(c, cur);
    if (r != cur) return {};
    return "wrote " + platform::FormatBool(!cur) + " read " + platform::FormatBool(r);
  }
  if (const auto* slider = dynamic_cast<const VEXA_FeatureLabSlider*>(&entry)) {
    const float range = slider->max - slider->min;
    const float cur = slider->get(c);
    // Goes to the end farther from the current value, so from inside the range the step is at
    // least half of it, and a slider that ignores writes fails the default tolerance. On 0..10, 8
    // goes to 0, while 3 and exactly 5 go to 10.
    const float target = std::fabs(cur - slider->min) > range * 0.5f ? slider->min : slider->max;
    slider->set(c, target);
    const float r = slider->get(c);
    slider->set(c, cur);
    // The tolerance scales with the range: on 0..10 the default 0.075 accepts an error of up to
    // 0.75. A NaN read-back fails the comparison and is reported.
    if (std::fabs(r - target) <= range * sliderTolerance) return {};
    return "wrote " + platform::FormatFloat(target) + " read " + platform::FormatFloat(r);
  }
  if (const auto* enumeration = dynamic_cast<const VEXA_FeatureLabEnum*>(&entry)) {
    const int count = static_cast<int>(enumeration->labels.size());
    const int cur = enumeration->get(c);
    // Steps to the following label and wraps: with 3 labels, 2 goes to 0. With one label, index 0
    // is written again. Without labels the modulo is left out, as it would divide by zero.
    const int next = count > 0 ? (cur + 1) % count : cur + 1;
    enumeration->set(c, next);
    const int r = enumeration->get(c);
    enumeration->set(c, cur);
    if (r == next) return {};
    return "wrote " + std::to_string(next) + " read " + std::to_string(r);
  }
  known = false;
  return {};
}

}  // namespace

void VEXA_FeatureLabSelfTest::RunAll() {
  if (*running_) return;
  *running_ = true;
  StartCoroutine(Run());
}

bool VEXA_FeatureLabSelfTest::LatencyExempt(const std::string& id) const {
  return std::find(latencyExemptIds.begin(), latencyExemptIds.end(), id) != latencyExemptIds.end();
}

VEXA_FeatureLabSelfTest::EntryResult VEXA_FeatureLabSelfTest::Exercise(const VEXA_FeatureLabEntry& entry,
                                                                      const VEXA_FeatureLabContext& c) const {
  EntryResult result{entry.id, SelfTestKindName(entry), {}, {}};
  try {
    if (const auto* action = dynamic_cast<const VEXA_FeatureLabAction*>(&entry)) {
      // The text is discarded: the call shows whether the status binding throws, and it is made
      // even when the command is not run.
      if (action->status != nullptr) (void)action->status(c);
      if (invokeActions) {
        if (action->invoke != nullptr) action->invoke(c);
        result.outcome = "pass";
      } else {
        result.outcome = "skipped";
        result.detail = kSelfTestNotInvoked;
      }
      return result;
    }
    if (const auto* readout = dynamic_cast<const VEXA_FeatureLabReadout*>(&entry)) {
      // A binding without a function stands for a read that returned none.
      if (readout->read == nullptr) {
        result.outcome = "mismatch";
      } else {
        (void)readout->read(c);
        result.outcome = "pass";
      }
      return result;
    }
    // Asked before the first save or write, so a skipped entry is not written at all.
    if (entry.selfTestSkipReason != nullptr) {
      std::string reason = entry.selfTestSkipReason(c);
      if (!reason.empty()) {
        result.outcome = "skipped";
        result.detail = std::move(reason);
        return result;
      }
    }
    const bool sideState = entry.saveSideState != nullptr && entry.restoreSideState != nullptr;
    VEXA_FeatureLabSideState saved;
    if (sideState) entry.saveSideState(c, saved);
    bool known = false;
    result.detail = SelfTestWriteReadBack(entry, c, sliderTolerance, known);
    if (!known) {
      result.outcome = "error";
      result.detail = "unknown entry kind";
      return result;
    }
    // Comes after the value's own restore, because that last write goes through the setter too and
    // may disturb the side state again.
    if (sideState) entry.restoreSideState(c, saved);
    // An exempt entry passes but keeps its detail, so the disagreement can still be read in the
    // report.
    result.outcome = result.detail.empty() || LatencyExempt(entry.id) ? "pass" : "mismatch";
  } catch (...) {
    // What was already written stays written.
    result.outcome = "error";
    result.detail = SelfTestErrorText(std::current_exception());
  }
  return result;
}

VEXA_FeatureLabSelfTest::EntryResult VEXA_FeatureLabSelfTest::Judge(const VEXA_FeatureLabEntry& entry,
                                                                   const VEXA_FeatureLabContext& c) const {
  // A vehicle lost in mid-run ends up here too: the remaining entries are then counted as
  // unavailable.
  if (!entry.IsAvailable(&c)) return {entry.id, SelfTestKindName(entry), "unavailable", entry.availabilityReason};
  return Exercise(entry, c);
}

VEXA_FeatureLab& VEXA_FeatureLabSelfTest::HostForRun() {
  if (VEXA_FeatureLab* host = VEXA_FeatureLab::Instance()) return *host;
  return *platform::GameObject::Create(OwnHostName)->AddComponent<VEXA_FeatureLab>();
}

platform::Coroutine VEXA_FeatureLabSelfTest::Run() {
  platform::Ref<VEXA_FeatureLab> host(&HostForRun());
  const double deadline = platform::Time::realtimeSinceStartupAsDouble() + kSelfTestVehicleWaitSeconds;
  // Host and vehicle are both tested again each frame, since either can vanish. A timeout does not
  // cancel the run: if there is still no vehicle after the settle steps, a report without results
  // is written under NoVehicleName.
  while (!(host && host->HasVehicle()) && platform::Time::realtimeSinceStartupAsDouble() < deadline) {
    co_await platform::NextFrame{};
    // A host destroyed during the wait is replaced as at the start.
    if (!host) host = platform::Ref<VEXA_FeatureLab>(&HostForRun());
  }
  for (int i = 0; i < kSelfTestSettleSteps; ++i) co_await platform::WaitForFixedUpdate{};

  Report report;
  // Looked up only now, because the host or the vehicle may have gone during the settle steps.
  const VEXA_CarController* vehicle = host && host->HasVehicle() ? host->Context()->V() : nullptr;
  report.vehicle = vehicle != nullptr ? vehicle->gameObject().name() : NoVehicleName;
  report.timestamp = platform::DateTime::Now().ToString("yyyy-MM-dd_HH-mm-ss");
  if (vehicle != nullptr) {
    // The list belongs to the host, so after a wait the host must be checked before this reference
    // is used again.
    const VEXA_FeatureLabEntries& entries = host->Entries();
    report.results.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const VEXA_FeatureLabEntry& entry = *entries[i];
      EntryResult result = Judge(entry, *host->Context());
      if (result.outcome == "pass") {
        ++report.passed;
      } else if (result.outcome == "mismatch") {
        ++report.mismatched;
      } else if (result.outcome == "skipped") {
        ++report.skipped;
      } else if (result.outcome == "unavailable") {
        ++report.unavailable;
      } else {
        ++report.errors;
      }
      report.results.push_back(std::move(result));
      // Waits after a full batch, but not after the last entry: 12 entries pause after the 5th and
      // the 10th, 10 entries only after the 5th.
      if (i % kSelfTestBatch == kSelfTestBatch - 1 && i + 1 < entries.size()) {
        co_await platform::WaitForFixedUpdate{};
        // The host and its catalog went away between batches: the report
        // holds what was exercised.
        if (!host) break;
      }
    }
  }
  // Counts results, not catalog entries, so the five counters add up to it even when the loop
  // broke off early.
  report.total = static_cast<int>(report.results.size());
  // Written before running_ is cleared, so a caller that sees IsRunning turn false finds
  // LastReportPath already updated if the write succeeded.
  WriteReport(report);
  *running_ = false;
}

void VEXA_FeatureLabSelfTest::WriteReport(const Report& report) {
  const std::filesystem::path folder = platform::Application::persistentDataPath() / ReportFolderName;
  std::string name = "selftest_" + report.vehicle + "_" + report.timestamp + ".json";
  std::replace(name.begin(), name.end(), ' ', '_');
  // The vehicle's name comes from outside text: the file stays directly in the folder.
  const std::filesystem::path path = platform::Files::PathInFolder(folder, name);
  platform::FileStatus status = platform::Files::CreateDirectory(folder);
  if (status.ok()) status = platform::Files::WriteAllText(path, platform::ToJsonText(report, true));
  if (!status.ok()) {
    platform::Debug::LogError(std::string(ClassName) + ": the report could not be written to " + path.string() +
                                  ": " + status.message,
                              this);
    return;
  }
  *lastReportPath_ = path.string();
  platform::Debug::Log(std::string(ClassName) + ": " + report.vehicle + " \u2014 total " +
                           std::to_string(report.total) + ", pass " + std::to_string(report.passed) + ", mismatch " +
                           std::to_string(report.mismatched) + ", skipped " + std::to_string(report.skipped) +
                           ", unavailable " + std::to_string(report.unavailable) + ", errors " +
                           std::to_string(report.errors) + " \u2192 " + path.string(),
                       this);
}

}  // namespace QuorvaneGames
