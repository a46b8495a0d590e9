#pragma once
// Whole self-test runs in the feature lab suites: the run to its end, its
// report read back, one entry's result, and the count of the scene's objects
// to compare before and after.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/files.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {

class LabSelfTestRun : public FeatureLabTest {
 protected:
  // Runs a whole self-test and gives back its report.
  nlohmann::json RunSelfTest() {
    auto* test = platform::GameObject::Create("SelfTest")->AddComponent<VEXA_FeatureLabSelfTest>();
    test->RunAll();
    for (int frame = 0; frame < 3000 && test->IsRunning(); ++frame) Steps(1);
    EXPECT_FALSE(test->IsRunning());
    const auto text = platform::Files::ReadAllText(test->LastReportPath());
    EXPECT_TRUE(text.ok());
    return nlohmann::json::parse(text.value, nullptr, false);
  }
  static nlohmann::json Result(const nlohmann::json& report, const std::string& id) {
    for (const auto& result : report["results"])
      if (result["id"] == id) return result;
    ADD_FAILURE() << "no result for " << id;
    return {};
  }
  static std::size_t Objects() { return platform::FindObjectsOfType<platform::Transform>(true).size(); }
};

}  // namespace featurelab_test
