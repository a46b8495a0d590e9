// The Airfield scene on a headless screenshot taken during the climb: the
// following camera shows the aircraft against the sky.
#include <gtest/gtest.h>

#include <string>

#include "tests/apps/demo_screenshot_run.h"
#include "tests/support/temp_folder.h"

namespace apps_test {
namespace {

// The sky's light blue, as the camera clears to it.
bool AirfieldSkyPixel(const platform::DecodedImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
  const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
  return b > 200 && b > r + 50 && g > r + 20;
}

TEST(AirfieldSceneGpu, TheClimbIsSeenAgainstTheSky) {
  platform_test::TempFolder folder;
  const DemoShot shot = RunDemoScreenshot(folder, "climb", "--scene Airfield --seconds 26");
  ASSERT_EQ(shot.exitCode, 0) << shot.output;
  ASSERT_NE(shot.output.find("Aircraft: Climb at"), std::string::npos) << shot.output;
  ASSERT_EQ(shot.output.find("Aircraft: Circuit at"), std::string::npos) << shot.output;
  const platform::DecodedImage& image = shot.image;
  ASSERT_TRUE(image.ok()) << image.error;
  // Around the picture's centre, above the horizon: the aircraft, and sky all round it.
  const int cx = image.width / 2, cy = image.height / 2;
  const int top = cy - image.height / 7, bottom = cy + image.height / 12;
  const int left = cx - image.width / 6, right = cx + image.width / 6;
  int aircraft = 0, sky = 0, around = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) {
      const bool isSky = AirfieldSkyPixel(image, x, y);
      const bool rim = y < top + 8 || y > bottom - 8 || x < left + 8 || x > right - 8;
      if (rim) {
        ++around;
        sky += isSky ? 1 : 0;
      } else if (!isSky) {
        ++aircraft;
      }
    }
  EXPECT_GT(aircraft, 300) << "the aircraft near the picture's centre";
  EXPECT_GT(sky, around * 95 / 100) << "sky all round it";
}

}  // namespace
}  // namespace apps_test
