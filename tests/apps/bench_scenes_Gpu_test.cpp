// Each bench's control column on a headless screenshot of its scene
// (StabilityBench, ESPBench, BehaviorBench), compared with a run that keeps
// the bench disabled: the column's box and its orange title are drawn over
// the scene, at the top left, and nothing of them without the bench.

#include <gtest/gtest.h>

#include <string>

#include "vexa/platform/render/image_file.h"
#include "tests/apps/demo_screenshot_run.h"
#include "tests/support/temp_folder.h"

namespace {

using BenchShot = apps_test::DemoShot;

BenchShot RunBenchScene(const platform_test::TempFolder& folder, const std::string& scene, const char* seconds,
                        const std::string& name, const std::string& extra) {
  return apps_test::RunDemoScreenshot(folder, name, "--scene " + scene + " --seconds " + seconds + " " + extra);
}

// Pixels near the title's orange (1, 0.58, 0) in the title band of the control area.
int OrangeTitlePixels(const platform::DecodedImage& image) {
  int count = 0;
  for (int y = 12; y < 50 && y < image.height; ++y)
    for (int x = 12; x < 278 && x < image.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)) * 4;
      const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
      if (r > 200 && g > 100 && g < 180 && b < 60) ++count;
    }
  return count;
}

// Mean brightness of the control area below its title.
double MeanBrightness(const platform::DecodedImage& image) {
  double sum = 0.0;
  int n = 0;
  for (int y = 300; y < 600 && y < image.height; ++y)
    for (int x = 20; x < 270 && x < image.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)) * 4;
      sum += image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2];
      ++n;
    }
  return n > 0 ? sum / (3.0 * n) : 0.0;
}

TEST(BenchScenesGpu, EachBenchsColumnIsDrawnOverItsSceneAndNothingOfItWithoutTheBench) {
  struct Case {
    const char* scene;
    const char* bench;
    const char* seconds;
  };
  const Case cases[] = {{"StabilityBench", "VEXA_StabilityTest", "0.5"},
                        {"ESPBench", "VEXA_ESPDetailedTest", "2"},
                        {"BehaviorBench", "VEXA_BehaviorTest", "2"}};
  platform_test::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    const BenchShot with = RunBenchScene(folder, c.scene, c.seconds, std::string(c.scene) + "_bench", "");
    const BenchShot without = RunBenchScene(folder, c.scene, c.seconds, std::string(c.scene) + "_nobench",
                                            std::string("--disable ") + c.bench);
    if (with.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << with.output;
    ASSERT_EQ(with.exitCode, 0) << with.output;
    ASSERT_EQ(without.exitCode, 0) << without.output;
    ASSERT_EQ(with.image.width, without.image.width);
    EXPECT_GT(OrangeTitlePixels(with.image), 40);
    EXPECT_EQ(OrangeTitlePixels(without.image), 0);
    // The box darkens the sky and ground behind the control column (its text
    // fields and toggles are lighter than the box, hence the margin).
    EXPECT_LT(MeanBrightness(with.image), MeanBrightness(without.image) * 0.75)
        << MeanBrightness(with.image) << " vs " << MeanBrightness(without.image);
  }
}

}  // namespace
