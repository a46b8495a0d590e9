// The ESPBench scene in the test process, driven through the panel host's
// seam as `vexa-demo --press "Run All Detailed Tests"` drives it: the full
// run keeps testRunning set from the press to "All detailed ESP tests
// complete", runs the eight tests in their order, shows eight rows, and ends
// with the five stability settings it found, the demo car passing all eight;
// "STOP Test" in the middle of a run gives "Stopped", the settings back and
// no override afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/vexa-demo/bench_scenes.h"
#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/stability_bench_scene.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/probes/benches/VEXA_ESPDetailedTest.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_ESPDetailedTest;
using QuorvaneGames::VEXA_Stability;

// The five settings the bench snapshots.
struct EspBenchSettings {
  VEXA_Stability::ESPMode mode;
  float factor, intensity, deadband, deactivation;
  bool operator==(const EspBenchSettings&) const = default;
};
EspBenchSettings EspBenchSettingsOf(const VEXA_Stability& s) {
  return {s.espMode, s.preserveSpeedFactor, s.ESPIntensity, s.espDeadband, s.espDeactivationDeadband};
}

class EspBenchSceneTest : public platform_test::RuntimeTest {
 protected:
  EspBenchSceneTest() : host_(rt().AddService<platform::PanelHost>()) {
    platform::AudioEngine::Current();
    demo_app::RegisterEspAndBehaviorBenchScenes(content_);
    platform::SceneManager::LoadScene(demo_app::kEspBenchScene);
    rt().Frame();
    bench_ = platform::FindObjectOfType<VEXA_ESPDetailedTest>();
  }
  bool Overridden() const { return bench_->vehicle->Inputs()->overridePlayerInputs; }
  demo_app::DemoContent content_;
  platform::PanelHost& host_;
  VEXA_ESPDetailedTest* bench_ = nullptr;
};

TEST_F(EspBenchSceneTest, RunAllDetailedTestsRunsTheEightInOrderAndGivesTheSettingsBack) {
  ASSERT_NE(bench_, nullptr);
  ASSERT_TRUE(bench_->vehicle);
  VEXA_Stability& stability = *bench_->vehicle->Stability();
  stability.espMode = VEXA_Stability::ESPMode::Sport;  // the run changes this and must give it back
  const EspBenchSettings before = EspBenchSettingsOf(stability);

  host_.PressNext("Run All Detailed Tests");
  rt().Frame();
  ASSERT_TRUE(bench_->testRunning);
  const float start = platform::Time::time();
  bool heldThroughout = true;
  while (bench_->testStatus != "All detailed ESP tests complete" && platform::Time::time() - start < 400.0f) {
    heldThroughout = heldThroughout && bench_->testRunning;
    rt().Frame();
  }
  EXPECT_TRUE(heldThroughout);
  ASSERT_EQ(bench_->testStatus, "All detailed ESP tests complete");
  EXPECT_FALSE(bench_->testRunning);
  EXPECT_TRUE(EspBenchSettingsOf(stability) == before);
  EXPECT_FALSE(Overridden());
  rt().Frame();

  // Read back through the panel: eight rows in DetailedTestType order.
  const std::vector<platform::PanelItem>& drawn = host_.lastFrame();
  std::vector<std::string> rows;
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i)
    if (drawn[i].text == "[PASS]" || drawn[i].text == "[FAIL]") rows.push_back(drawn[i + 1].text);
  ASSERT_EQ(rows.size(), VEXA_ESPDetailedTest::TestCount);
  ASSERT_EQ(bench_->results.size(), VEXA_ESPDetailedTest::TestCount);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto type = static_cast<VEXA_ESPDetailedTest::DetailedTestType>(i);
    EXPECT_EQ(bench_->results[i].type, type);
    EXPECT_EQ(rows[i], std::string(VEXA_ESPDetailedTest::TestName(type)) + ": " + bench_->results[i].summary);
    // The verdicts the demo car gets, for the record: it is tuned to pass all eight.
    std::printf("ESP bench verdict: [%s] %s\n", bench_->results[i].passed ? "PASS" : "FAIL", rows[i].c_str());
    EXPECT_TRUE(bench_->results[i].passed) << rows[i];
  }
}

TEST_F(EspBenchSceneTest, StopDuringTheRunGivesStoppedTheSettingsAndNoOverride) {
  ASSERT_NE(bench_, nullptr);
  VEXA_Stability& stability = *bench_->vehicle->Stability();
  stability.preserveSpeedFactor = 0.8f;
  const EspBenchSettings before = EspBenchSettingsOf(stability);
  host_.PressNext("Run All Detailed Tests");
  rt().Frame();
  // Into the first test's corners, where the override is held and the factor is 0.
  while (bench_->testStatus != "Hysteresis: Cycle corners" && platform::Time::time() < 60.0f) rt().Frame();
  ASSERT_EQ(bench_->testStatus, "Hysteresis: Cycle corners");
  ASSERT_TRUE(Overridden());
  ASSERT_NE(host_.FindLast("STOP Test"), nullptr);
  host_.PressNext("STOP Test");
  rt().Frame();
  EXPECT_EQ(bench_->testStatus, "Stopped");
  EXPECT_FALSE(bench_->testRunning);
  EXPECT_TRUE(EspBenchSettingsOf(stability) == before);
  for (int i = 0; i < 100; ++i) {
    rt().Frame();
    ASSERT_FALSE(Overridden()) << i;
  }
  EXPECT_EQ(bench_->testStatus, "Stopped");
  EXPECT_TRUE(bench_->results.empty());
}

}  // namespace
}  // namespace apps_test
