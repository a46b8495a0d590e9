// The StabilityBench scene in the test process, driven through the panel
// host's seam as `vexa-demo --press "Run All Tests"` drives it: the bench
// spawns the demo car as the player vehicle, the full run keeps testRunning
// set from the press through the four tests and the waits between them, and
// the panel then shows the four verdict rows in the order Oversteer,
// Understeer, ABS, TCS with the status "All tests complete".

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/stability_bench_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/ui/imgui/panel.h"
#include "vexa/probes/benches/VEXA_StabilityTest.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_StabilityTest;

class StabilityBenchSceneTest : public platform_test::RuntimeTest {
 protected:
  StabilityBenchSceneTest() : host_(rt().AddService<platform::PanelHost>()) {
    platform::AudioEngine::Current();
    demo_app::RegisterStabilityBenchScene(content_);
    platform::SceneManager::LoadScene(demo_app::kStabilityBenchScene);
    rt().Frame();
  }
  demo_app::DemoContent content_;
  platform::PanelHost& host_;
};

TEST_F(StabilityBenchSceneTest, RunAllTestsEndsWithFourRowsInOrderAndTheCompleteStatus) {
  auto* bench = platform::FindObjectOfType<VEXA_StabilityTest>();
  ASSERT_NE(bench, nullptr);
  ASSERT_TRUE(bench->vehicle);
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), bench->vehicle.get());
  ASSERT_NE(host_.FindLast("VEXA Stability Test"), nullptr);
  EXPECT_TRUE(host_.FindLast("VEXA Stability Test")->style.bold);
  EXPECT_EQ(host_.FindLast("VEXA Stability Test")->style.fontSize, 16);
  ASSERT_NE(host_.FindLast("No tests run yet. Select a test from the left panel."), nullptr);

  host_.PressNext("Run All Tests");
  rt().Frame();
  ASSERT_TRUE(bench->testRunning);
  const float start = platform::Time::time();
  bool heldThroughout = true;
  std::vector<std::string> statuses;
  while (bench->testStatus != "All tests complete" && platform::Time::time() - start < 90.0f) {
    heldThroughout = heldThroughout && bench->testRunning;
    if (statuses.empty() || statuses.back() != bench->testStatus) statuses.push_back(bench->testStatus);
    rt().Frame();
  }
  EXPECT_TRUE(heldThroughout);
  EXPECT_FALSE(bench->testRunning);
  ASSERT_EQ(bench->testStatus, "All tests complete");
  // The three 1 s waits sit between the tests' completion texts and the next resets.
  for (const char* status : {"Oversteer: Complete", "Understeer: Complete", "ABS: Complete"})
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), status), statuses.end()) << status;
  rt().Frame();

  // Read back through the panel: the rows in order, each led by its verdict.
  const std::vector<platform::PanelItem>& drawn = host_.lastFrame();
  std::vector<std::string> rows;
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i)
    if (drawn[i].text == "[PASS]" || drawn[i].text == "[FAIL]") rows.push_back(drawn[i + 1].text);
  ASSERT_EQ(rows.size(), 4u);
  const char* order[] = {"Oversteer: ", "Understeer: ", "ABS: ", "TCS: "};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(rows[i].rfind(order[i], 0), 0u) << rows[i];
  ASSERT_EQ(bench->results.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(static_cast<int>(bench->results[i].testType), static_cast<int>(i));
    EXPECT_EQ(rows[i], std::string(order[i]) + bench->results[i].summary);
    EXPECT_NE(host_.FindLast("    " + bench->results[i].detail), nullptr);
  }
  EXPECT_NE(host_.FindLast("All tests complete"), nullptr);
}

}  // namespace
}  // namespace apps_test
