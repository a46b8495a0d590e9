// The behaviour bench's Race run on a headless screenshot: after "Run Race
// Suite" the results area shows its rows in the pass colour and none in the
// fail colour (the demo car passes all five on the Race preset); before any
// run it holds no pass-coloured text.

#include <gtest/gtest.h>

#include <string>

#include "vexa/platform/render/image_file.h"
#include "tests/apps/demo_screenshot_run.h"
#include "tests/support/temp_folder.h"

namespace {

struct BehaviorShotColours {
  int pass = 0, fail = 0;
};

// The pass green (0, 1, 0) and fail red (1, 0.3, 0.3) text pixels in the
// results area, 310 pixels from the left and 240 from the top to 10 from the
// right and bottom edges.
BehaviorShotColours BehaviorResultColours(const platform::DecodedImage& image) {
  BehaviorShotColours colours;
  for (int y = 240; y < image.height - 10; ++y)
    for (int x = 310; x < image.width - 10; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)) * 4;
      const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
      if (g > 180 && r < 90 && b < 90) ++colours.pass;
      if (r > 200 && g > 50 && g < 120 && b > 50 && b < 120) ++colours.fail;
    }
  return colours;
}

TEST(BehaviorBenchGpu, TheRaceRunShowsItsFivePassingRows) {
  platform_test::TempFolder folder;
  const apps_test::DemoShot run =
      apps_test::RunDemoScreenshot(folder, "race", "--scene BehaviorBench --press \"Run Race Suite\" --seconds 150");
  if (run.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  ASSERT_NE(run.output.find("vexa-demo: panel: 5 / 5 passed\n"), std::string::npos) << run.output;
  const apps_test::DemoShot idle = apps_test::RunDemoScreenshot(folder, "idle", "--scene BehaviorBench --seconds 2");
  ASSERT_EQ(idle.exitCode, 0) << idle.output;
  const BehaviorShotColours after = BehaviorResultColours(run.image);
  const BehaviorShotColours before = BehaviorResultColours(idle.image);
  // "5 / 5 passed" and five "[PASS]" labels, and not one "[FAIL]".
  EXPECT_GT(after.pass, 300) << after.pass;
  EXPECT_LT(after.fail, 10) << after.fail;
  EXPECT_LT(before.pass, 10) << before.pass;
}

}  // namespace
