// The demo's drive scene run headless as a user would start it: after five
// seconds of full throttle the screenshot shows the car in front of the
// camera, in the middle of the picture.

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "tests/support/temp_folder.h"

namespace apps_test {
namespace {

struct Rgb {
  int r, g, b;
};

int Difference(Rgb a, Rgb b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST(DemoDriveGpu, FullThrottleScreenshotShowsTheCarInTheMiddle) {
  platform_test::TempFolder folder;
  const std::string shot = (folder.path() / "drive.png").string();
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("\"") + VEXA_DEMO_PATH + "\" --headless --seconds 5 --hold w --screenshot \"" +
                              shot + "\" --data-dir \"" + folder.path().string() + "\" > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream output;
  output << std::ifstream(log).rdbuf();
  if (output.str().find("no OpenGL 3.3 context could be made") != std::string::npos)
    GTEST_SKIP() << "no OpenGL context here";
  ASSERT_EQ(status, 0) << output.str();

  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  auto at = [&](int x, int y) {
    const unsigned char* p = pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)) * 3;
    return Rgb{p[0], p[1], p[2]};
  };
  const Rgb sky = at(width / 2, 2);
  const Rgb ground = at(2, height - 3);
  // The middle of the picture is neither sky nor bare ground: it is the car.
  int car = 0, total = 0;
  for (int y = height / 2 - 20; y <= height / 2 + 20; y += 4)
    for (int x = width / 2 - 20; x <= width / 2 + 20; x += 4, ++total)
      if (Difference(at(x, y), sky) > 40 && Difference(at(x, y), ground) > 40) ++car;
  stbi_image_free(pixels);
  EXPECT_GT(car, total * 3 / 4) << car << " of " << total << " pixels";
}

}  // namespace
}  // namespace apps_test
