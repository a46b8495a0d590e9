#pragma once
// What every full run of the replay probe reports first, read from its
// report: the recording section's three checks, in order and passing, the
// recording check's detail in its fixed form, and the memory metrics after
// them. And a run's check and metric looked up by name on the probe.

#include <cstddef>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vexa/probes/VEXA_ReplayProbe.h"

namespace replay_probe_test {

// The first check of that name the probe recorded; null when none.
inline const QuorvaneGames::VEXA_ReplayProbe::CheckResult* FindCheck(const QuorvaneGames::VEXA_ReplayProbe& probe,
                                                                     const std::string& name) {
  for (const auto& r : probe.results)
    if (r.name == name) return &r;
  return nullptr;
}

// The value of the first metric of that name; "(none)" when none.
inline std::string MetricValue(const QuorvaneGames::VEXA_ReplayProbe& probe, const std::string& name) {
  for (const auto& m : probe.metrics)
    if (m.name == name) return m.value;
  return "(none)";
}

inline void ExpectRecordingSectionFirst(const nlohmann::ordered_json& report) {
  const auto& checks = report["checks"];
  ASSERT_GE(checks.size(), 3u);
  const char* const names[] = {"replay-recording-advances", "replay-record-alloc-free",
                               "replay-player-always-recorded"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(checks[i]["name"], names[i]);
    EXPECT_TRUE(checks[i]["pass"].get<bool>()) << checks[i]["detail"];
  }
  EXPECT_TRUE(std::regex_search(checks[0]["detail"].get<std::string>(),
                                std::regex(R"(^buffer\.Count=\d+ \(need >= 90\) playerSlot=\d+ gameSeconds=)")))
      << checks[0]["detail"];
  ASSERT_FALSE(report["metrics"].empty());
  EXPECT_EQ(report["metrics"][0]["name"], "sizeof.vehicleFrame");
  EXPECT_EQ(report["metrics"][0]["value"], "124 B");
}

}  // namespace replay_probe_test
