// The behaviour bench's Race suite as a user runs it: `vexa-demo --scene
// BehaviorBench --press "Run Race Suite"`. The suite ends complete, the
// panel lists the five Race records under their heading, and the report it
// names in its log line holds the five manoeuvres in order with the metrics
// each one writes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/temp_folder.h"

namespace apps_test {
namespace {

TEST(BehaviorBenchRun, TheRaceSuiteRunsItsFiveManoeuvresAndWritesItsReport) {
  platform_test::TempFolder folder;
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + VEXA_DEMO_PATH +
                              "\" --headless --audio null --scene BehaviorBench --press \"Run Race Suite\" "
                              "--seconds 150 --data-dir \"" +
                              (folder.path() / "data").string() + "\" > \"" + log + "\" 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string output = text.str();

  EXPECT_NE(output.find("vexa-demo: panel: Race suite complete\n"), std::string::npos) << output;
  EXPECT_NE(output.find("vexa-demo: panel: Race suite\n"), std::string::npos) << output;
  std::smatch passed;
  EXPECT_TRUE(std::regex_search(output, passed, std::regex("vexa-demo: panel: [0-5] / 5 passed\n"))) << output;
  std::smatch exported;
  ASSERT_TRUE(std::regex_search(
      output, exported,
      std::regex(R"(\[VEXA_BehaviorTest\] Exported Race report \(5 tests\) to: ([^\n]*VEXA_BehaviorTests/)"
                 R"(vexa_behavior_race_[0-9]{8}_[0-9]{6}\.json)\n)")))
      << output;
  const std::filesystem::path report = exported[1].str();
  std::ifstream in(report);
  ASSERT_TRUE(in) << report;
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(in);
  EXPECT_EQ(json["suite"], "Race");
  EXPECT_EQ(json["summary"]["total"], 5);
  // The bench starts on registry index 2: the third of the demo's cars.
  EXPECT_EQ(json["vehiclePrefab"], "MidEngineCoupe01");
  const std::vector<std::string> names{"Accel_0_100", "Brake_100_0", "Skidpad", "Slalom", "ThrottleOnCorner"};
  const std::vector<std::vector<std::string>> metricKeys{
      {"timeTo100_s", "peakSlip_peakUnits", "slipMeasurementValid", "sustainedSlipCount", "reached100"},
      {"startSpeed_kmh", "stopDist_m", "maxConsecutiveLockFrames", "maxLockDuration_s", "lockThreshold"},
      {"peakLatG", "sustainedDuration_s", "yawMatchPct", "totalSamples"},
      {"peakYawRate_degps", "endLocalVx_mps"},
      {"preYawAvg_degps", "postYawAvg_degps", "deltaYaw_degps"}};
  ASSERT_EQ(json["tests"].size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const nlohmann::ordered_json& test = json["tests"][i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(test["name"], names[i]);
    EXPECT_EQ(test["suite"], "Race");
    std::vector<std::string> keys;
    for (auto it = test["metrics"].begin(); it != test["metrics"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, metricKeys[i]);
    std::cout << "[ verdict  ] " << test["name"].get<std::string>() << ": "
              << (test["passed"].get<bool>() ? "PASS " : "FAIL ") << test["summary"].get<std::string>() << "\n";
  }
}

}  // namespace
}  // namespace apps_test
