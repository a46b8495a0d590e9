// The night city's train lights as a user sees them: the same run of
// CityNight from area 03 with and without the locomotive's fake headlight
// beams and ground pool; with them the picture ahead of the locomotive is
// clearly brighter.

#include <gtest/gtest.h>

#include <future>
#include <string>

#include "tests/apps/demo_screenshot_run.h"

namespace apps_test {
namespace {

// Mean brightness (0..255) over a part of the picture given in fractions of
// its width and height, rows from the top.
double TrainLightsBrightness(const platform::DecodedImage& image, double x0, double y0, double x1, double y1) {
  double sum = 0.0;
  int count = 0;
  for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y)
    for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width); ++x) {
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
      sum += (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2]) / 3.0;
      ++count;
    }
  return count > 0 ? sum / count : 0.0;
}

TEST(CityLightsGpu, AtNightTheTrainsBeamsBrightenThePictureAheadOfTheLocomotive) {
  platform_test::TempFolder folder;
  const std::string run = "--scene CityNight --area 3 --seconds 20";
  auto lit = std::async(std::launch::async, [&] { return RunDemoScreenshot(folder, "lit", run); });
  const DemoShot dark = RunDemoScreenshot(folder, "dark", run + " --disable LindmoorTrainLights");
  const DemoShot shot = lit.get();
  ASSERT_EQ(shot.exitCode, 0) << shot.output;
  ASSERT_EQ(dark.exitCode, 0) << dark.output;
  if (shot.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << "no GPU context";
  ASSERT_GT(shot.image.width, 0);
  ASSERT_EQ(shot.image.width, dark.image.width);
  // Far down the avenue, at the crossing the locomotive is coming to at
  // 20 s: its beams and its pool on the road ahead of it (about twice as
  // bright as without them).
  const double with = TrainLightsBrightness(shot.image, 0.44, 0.24, 0.57, 0.28);
  const double without = TrainLightsBrightness(dark.image, 0.44, 0.24, 0.57, 0.28);
  EXPECT_GT(with, without * 1.5) << "with " << with << ", without " << without;
}

}  // namespace
}  // namespace apps_test
