// The demo's drive scene run headless as a user would start it, its
// screenshot read back: after five seconds of full throttle the car is in
// front of the camera, in the middle of the picture; at the start the ground
// shows its tiles and the car's shadow; with --touch the touch controls are
// drawn over the scene; in a turn the body leans.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

struct Shot {
  bool skipped = false;
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  Rgb at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 3];
    return Rgb{p[0], p[1], p[2]};
  }
};

// Runs the demo's Drive scene with `arguments` and reads its screenshot.
Shot RunDemo(const std::string& arguments) {
  platform_test::TempFolder folder;
  const std::string shot = (folder.path() / "drive.png").string();
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("\"") + VEXA_DEMO_PATH + "\" --headless --scene Drive " + arguments + " --screenshot \"" +
                              shot + "\" --data-dir \"" + folder.path().string() + "\" > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream output;
  output << std::ifstream(log).rdbuf();
  Shot result;
  if (output.str().find("no OpenGL 3.3 context could be made") != std::string::npos) {
    result.skipped = true;
    return result;
  }
  EXPECT_EQ(status, 0) << output.str();
  int channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &result.width, &result.height, &channels, 3);
  EXPECT_NE(pixels, nullptr);
  if (pixels != nullptr) {
    result.rgb.assign(pixels, pixels + static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height) * 3);
    stbi_image_free(pixels);
  }
  return result;
}

TEST(DemoDriveGpu, FullThrottleScreenshotShowsTheCarInTheMiddle) {
  const Shot shot = RunDemo("--seconds 5 --hold w");
  if (shot.skipped) GTEST_SKIP() << "no OpenGL context here";
  ASSERT_FALSE(shot.rgb.empty());
  const int width = shot.width, height = shot.height;
  const Rgb sky = shot.at(width / 2, 2);
  const Rgb ground = shot.at(2, height - 3);
  // The middle of the picture is neither sky nor bare ground: it is the car.
  int car = 0, total = 0;
  for (int y = height / 2 - 20; y <= height / 2 + 20; y += 4)
    for (int x = width / 2 - 20; x <= width / 2 + 20; x += 4, ++total)
      if (Difference(shot.at(x, y), sky) > 40 && Difference(shot.at(x, y), ground) > 40) ++car;
  EXPECT_GT(car, total * 3 / 4) << car << " of " << total << " pixels";
}

TEST(DemoDriveGpu, TheGroundShowsItsTilesAndTheCarsShadow) {
  const Shot shot = RunDemo("--seconds 0.2");
  if (shot.skipped) GTEST_SKIP() << "no OpenGL context here";
  ASSERT_FALSE(shot.rgb.empty());
  // The ground's pixels in the lower third of the picture (green over red
  // and blue), by their green level in steps of 10.
  std::vector<int> levels(26, 0);
  int green = 0;
  for (int y = shot.height * 2 / 3; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const Rgb p = shot.at(x, y);
      if (p.g > p.r + 3 && p.g > p.b + 3) {
        ++levels[static_cast<std::size_t>(p.g / 10)];
        ++green;
      }
    }
  ASSERT_GT(green, shot.width * shot.height / 10);
  // Two tones of tile, each on a tenth of the ground at least, apart by 20 or more.
  const auto first = std::max_element(levels.begin(), levels.end());
  const int a = static_cast<int>(first - levels.begin());
  int b = -1;
  for (int i = 0; i < static_cast<int>(levels.size()); ++i)
    if (std::abs(i - a) >= 2 && (b < 0 || levels[static_cast<std::size_t>(i)] > levels[static_cast<std::size_t>(b)])) b = i;
  ASSERT_GE(b, 0);
  EXPECT_GT(levels[static_cast<std::size_t>(a)], green / 10);
  EXPECT_GT(levels[static_cast<std::size_t>(b)], green / 10) << "a single tone: no pattern";
  // Ground in shadow: under half the green of the darker lit tone, on a few
  // percent of the ground around the car.
  const int darkTone = std::min(a, b) * 10;
  int shadowed = 0;
  for (int i = 0; i * 10 + 9 < darkTone / 2; ++i) shadowed += levels[static_cast<std::size_t>(i)];
  EXPECT_GT(shadowed, green / 50) << shadowed << " of " << green << " ground pixels in shadow";
}

// The on-screen brake button is a red disc over the ground in the lower
// right; the steering buttons are grey discs in the lower left, and only
// with the buttons kind.
TEST(DemoDriveGpu, TouchControlsAreDrawnOverTheScene) {
  const Shot plain = RunDemo("--seconds 0.2");
  if (plain.skipped) GTEST_SKIP() << "no OpenGL context here";
  const Shot buttons = RunDemo("--seconds 0.2 --touch buttons");
  const Shot wheel = RunDemo("--seconds 0.2 --touch wheel");
  ASSERT_FALSE(plain.rgb.empty());
  ASSERT_FALSE(buttons.rgb.empty());
  ASSERT_FALSE(wheel.rgb.empty());
  ASSERT_EQ(buttons.width, 1280);
  ASSERT_EQ(buttons.height, 720);
  auto reddish = [](Rgb p) { return p.r > p.g + 60 && p.r > p.b + 60; };
  const int brakeX = 1280 - 290, brakeY = 720 - 110;  // the brake's centre, from the top
  EXPECT_FALSE(reddish(plain.at(brakeX, brakeY)));
  EXPECT_TRUE(reddish(buttons.at(brakeX, brakeY)));
  EXPECT_TRUE(reddish(wheel.at(brakeX, brakeY)));
  // Inside the left button, outside the wheel: darker and greyer than the ground.
  const int leftX = 60, leftY = 720 - 90;
  const Rgb ground = plain.at(leftX, leftY);
  const Rgb left = buttons.at(leftX, leftY);
  EXPECT_LT(left.g, ground.g - 20);
  EXPECT_GT(Difference(left, ground), 30);
  EXPECT_LT(Difference(wheel.at(leftX, leftY), ground), 30);  // no buttons with the wheel kind
}

// In a turn the body leans: the car's body region differs from the same run
// with the body tilt switched off (the physics, and so the camera, are the same).
TEST(DemoDriveGpu, TheBodyLeansInATurn) {
  const Shot leaning = RunDemo("--seconds 4 --hold w --hold d");
  if (leaning.skipped) GTEST_SKIP() << "no OpenGL context here";
  const Shot upright = RunDemo("--seconds 4 --hold w --hold d --disable VEXA_BodyTilt");
  ASSERT_FALSE(leaning.rgb.empty());
  ASSERT_EQ(leaning.width, upright.width);
  ASSERT_EQ(leaning.height, upright.height);
  int differing = 0;
  for (int y = leaning.height / 2 - 80; y <= leaning.height / 2 + 80; y += 2)
    for (int x = leaning.width / 2 - 160; x <= leaning.width / 2 + 160; x += 2)
      if (Difference(leaning.at(x, y), upright.at(x, y)) > 30) ++differing;
  EXPECT_GT(differing, 100) << differing << " pixels differ";
}

// The wheel camera looks at the front left tyre standing on the ground: with
// the tire deformation its tread is flattened at the contact, so the pixels
// around the contact differ from a run without it, and the sky does not.
TEST(DemoDriveGpu, TheFrontTyreIsFlattenedAtTheGround) {
  const Shot deformed = RunDemo("--camera wheel --seconds 2 --audio null");
  if (deformed.skipped) GTEST_SKIP() << "no OpenGL context on this machine";
  const Shot plain = RunDemo("--camera wheel --seconds 2 --audio null --disable VEXA_TireDeformation");
  ASSERT_EQ(deformed.width, plain.width);
  ASSERT_EQ(deformed.height, plain.height);
  auto differing = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) count += Difference(deformed.at(x, y), plain.at(x, y)) > 12 ? 1 : 0;
    return count;
  };
  const int w = deformed.width, h = deformed.height;
  // Around the contact: the lower middle-right of the picture (the tyre's foot).
  const int contact = differing(w * 50 / 100, h * 75 / 100, w * 72 / 100, h * 97 / 100);
  EXPECT_GT(contact, 100) << "pixels changed around the tyre's contact";
  EXPECT_EQ(differing(0, 0, w / 4, h / 4), 0) << "the sky is the same";
}

}  // namespace
}  // namespace apps_test
