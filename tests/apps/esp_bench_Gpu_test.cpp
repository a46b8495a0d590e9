// The ESP bench's live graphs on a headless screenshot: with a test running,
// the graphs' area holds painted lines (the yaw, sideslip and brake colours)
// over the graphs' dark background, and nothing of them without the bench.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vexa/platform/render/image_file.h"
#include "tests/apps/demo_screenshot_run.h"
#include "tests/support/temp_folder.h"

namespace {

// Pixels of the graphs' line colours (red, yellow, cyan, magenta) in the
// graphs' area, 330 to 940 units from the left and 180 to 528 from the top
// of a screen 1080 units high.
int EspGraphLinePixels(const platform::DecodedImage& image) {
  const double scale = std::max(image.height / 1080.0, 0.5);
  int count = 0;
  for (int y = static_cast<int>(180 * scale); y < static_cast<int>(528 * scale) && y < image.height; ++y)
    for (int x = static_cast<int>(330 * scale); x < static_cast<int>(940 * scale) && x < image.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)) * 4;
      const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
      const bool red = r > 200 && g < 120 && b < 120;
      const bool yellow = r > 200 && g > 200 && b < 100;
      const bool cyan = r < 90 && g > 190 && b > 190;
      const bool magenta = r > 200 && g < 90 && b > 200;
      if (red || yellow || cyan || magenta) ++count;
    }
  return count;
}

TEST(EspBenchGpu, TheGraphsShowPaintedLinesWhileATestRuns) {
  platform_test::TempFolder folder;
  const std::string run = "--scene ESPBench --seconds 6 --press \"1. Hysteresis\"";
  const apps_test::DemoShot with = apps_test::RunDemoScreenshot(folder, "esp_graphs", run);
  if (with.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << with.output;
  ASSERT_EQ(with.exitCode, 0) << with.output;
  EXPECT_NE(with.output.find("pressed '1. Hysteresis'"), std::string::npos) << with.output;
  const apps_test::DemoShot without =
      apps_test::RunDemoScreenshot(folder, "esp_nobench", run + " --disable VEXA_ESPDetailedTest");
  ASSERT_EQ(without.exitCode, 0) << without.output;
  const int painted = EspGraphLinePixels(with.image);
  // At least the brake line across the width of one graph.
  EXPECT_GT(painted, static_cast<int>(500 * std::max(with.image.height / 1080.0, 0.5))) << painted;
  EXPECT_LT(EspGraphLinePixels(without.image), painted / 4);
}

}  // namespace
