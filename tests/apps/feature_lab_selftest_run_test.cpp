// The feature lab's self-test run from the demo as a user runs it:
// `vexa-demo --headless --scene FeatureLab --probe VEXA_FeatureLabSelfTest.RunAll`
// writes its report under the given data folder, prints the summary line
// naming it, and the report holds no error and no mismatch beyond those
// expected on the demo car.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/temp_folder.h"

namespace {

// Entries whose read-back is expected to differ on the demo car, each with
// its reason. The demo car carries hood and wheel cameras and every module
// the lab writes, so none is expected.
const std::map<std::string, std::string> kFeatureLabExpectedMismatches = {};

TEST(FeatureLabSelfTestRun, TheDemoRunWritesAReportWithoutErrorsOrUnexpectedMismatches) {
  platform_test::TempFolder folder;
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("\"") + VEXA_DEMO_PATH +
                              "\" --headless --audio null --scene FeatureLab --probe VEXA_FeatureLabSelfTest.RunAll "
                              "--data-dir \"" +
                              folder.path().string() + "\" > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string output = text.str();
  ASSERT_TRUE(WIFEXITED(status)) << output;

  const std::filesystem::path reports = folder.path() / "VEXA_FeatureLab";
  std::filesystem::path report;
  for (const auto& file : std::filesystem::directory_iterator(reports)) report = file.path();
  ASSERT_FALSE(report.empty()) << output;
  EXPECT_NE(output.find("VEXA_FeatureLabSelfTest: "), std::string::npos) << output;
  EXPECT_NE(output.find(" \u2192 " + report.string()), std::string::npos) << output;

  std::stringstream reportText;
  reportText << std::ifstream(report).rdbuf();
  const nlohmann::json json = nlohmann::json::parse(reportText.str(), nullptr, false);
  ASSERT_TRUE(json.is_object()) << report;
  ASSERT_GT(json["total"].get<int>(), 0);
  bool unexpected = false;
  for (const auto& result : json["results"]) {
    const std::string id = result["id"].get<std::string>();
    const std::string outcome = result["outcome"].get<std::string>();
    EXPECT_NE(outcome, "error") << id << ": " << result["detail"];
    if (outcome == "mismatch" && !kFeatureLabExpectedMismatches.contains(id)) {
      unexpected = true;
      ADD_FAILURE() << id << " mismatched: " << result["detail"];
    }
  }
  // The exit code follows the report: 0 without errors and mismatches.
  if (!unexpected && kFeatureLabExpectedMismatches.empty()) {
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  }
}

}  // namespace
