// The behaviour bench's suites as a user runs them: `vexa-demo --scene
// BehaviorBench --press "Run Race Suite"` (or "Run Drift Suite"). The suite
// switches to the shipped preset of its name, ends complete, the panel lists
// the five records under their heading, and the report it names in its log
// line holds the five manoeuvres in order with the metrics each one writes.
// The demo car on the shipped presets meets the bars of all five manoeuvres
// of each suite.

#include <gtest/gtest.h>

#include <cctype>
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

// Runs one suite from its panel button and reads back the report its log
// line names; empty when the run or the report is missing.
nlohmann::ordered_json BehaviorBenchRunSuite(const std::string& suite) {
  platform_test::TempFolder folder;
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + VEXA_DEMO_PATH +
                              "\" --headless --audio null --scene BehaviorBench --press \"Run " + suite +
                              " Suite\" --seconds 150 --data-dir \"" + (folder.path() / "data").string() + "\" > \"" +
                              log + "\" 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string output = text.str();

  EXPECT_NE(output.find("vexa-demo: panel: " + suite + " suite complete\n"), std::string::npos) << output;
  EXPECT_NE(output.find("vexa-demo: panel: " + suite + " suite\n"), std::string::npos) << output;
  std::smatch passed;
  EXPECT_TRUE(std::regex_search(output, passed, std::regex("vexa-demo: panel: [0-5] / 5 passed\n"))) << output;
  std::string lower = suite;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::smatch exported;
  const bool named = std::regex_search(
      output, exported,
      std::regex(R"(\[VEXA_BehaviorTest\] Exported )" + suite + R"( report \(5 tests\) to: ([^\n]*VEXA_BehaviorTests/)"
                 R"(vexa_behavior_)" + lower + R"(_[0-9]{8}_[0-9]{6}\.json)\n)"));
  EXPECT_TRUE(named) << output;
  if (!named) return {};
  std::ifstream in(exported[1].str());
  EXPECT_TRUE(in) << exported[1].str();
  if (!in) return {};
  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(in);
  EXPECT_EQ(json["suite"], suite);
  EXPECT_EQ(json["summary"]["total"], 5);
  // The scene's bench starts on the registry's first car.
  EXPECT_EQ(json["vehiclePrefab"], "Sedan01");
  EXPECT_EQ(json["behavior"]["name"], suite);  // the shipped preset of the suite's name
  for (const nlohmann::ordered_json& test : json["tests"])
    std::cout << "[ verdict  ] " << test["name"].get<std::string>() << ": "
              << (test["passed"].get<bool>() ? "PASS " : "FAIL ") << test["summary"].get<std::string>() << "\n";
  return json;
}

TEST(BehaviorBenchRun, TheRaceSuiteRunsItsFiveManoeuvresAndWritesItsReport) {
  const nlohmann::ordered_json json = BehaviorBenchRunSuite("Race");
  ASSERT_FALSE(json.is_null());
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
    EXPECT_TRUE(test["passed"].get<bool>()) << test["summary"];
  }
}

TEST(BehaviorBenchRun, OnTheDriftPresetTheCarHoldsRecoversModulatesAndTransitionsItsDrift) {
  const nlohmann::ordered_json json = BehaviorBenchRunSuite("Drift");
  ASSERT_FALSE(json.is_null());
  const std::vector<std::string> names{"DriftInitiate", "DriftSustain", "CounterSteerRecovery", "ThrottleModulation",
                                       "TransitionSDrift"};
  ASSERT_EQ(json["tests"].size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const nlohmann::ordered_json& test = json["tests"][i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(test["name"], names[i]);
    EXPECT_EQ(test["suite"], "Drift");
    EXPECT_TRUE(test["passed"].get<bool>()) << test["summary"];
  }
}

}  // namespace
}  // namespace apps_test
