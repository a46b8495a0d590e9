// The demo city as a user starts it, on headless screenshots of a run with
// the throttle held from area 01: by day the car stands on a textured road
// between buildings with windows under the sky; at night the road ahead is
// lit in pools under the street lamps, dark between them, and the windows
// glow; and a run from area 05 with the throttle held breaks the bench in
// the lane, scatters both litter piles and knocks the hydrant over, and its
// last frame shows the water rising and the scattered litter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <string>
#include <vector>

#include "tests/apps/demo_screenshot_run.h"

namespace apps_test {
namespace {

// Mean colour and the spread of the brightness over a part of the picture
// given in fractions of its width and height, rows from the top.
struct CityPatch {
  double r = 0, g = 0, b = 0, spread = 0;
};

CityPatch CityMeasure(const platform::DecodedImage& image, double x0, double y0, double x1, double y1) {
  CityPatch p;
  std::vector<double> brightness;
  for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y)
    for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
      p.r += image.rgba[i];
      p.g += image.rgba[i + 1];
      p.b += image.rgba[i + 2];
      brightness.push_back((image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2]) / 3.0);
    }
  const double n = static_cast<double>(std::max<std::size_t>(brightness.size(), 1));
  p.r /= n;
  p.g /= n;
  p.b /= n;
  double mean = 0;
  for (double v : brightness) mean += v / n;
  for (double v : brightness) p.spread += (v - mean) * (v - mean) / n;
  p.spread = std::sqrt(p.spread);
  return p;
}

TEST(CitySceneGpu, ByDayTheCarDrivesOnATexturedRoadBetweenBuildingsUnderTheSky) {
  platform_test::TempFolder folder;
  const DemoShot shot = RunDemoScreenshot(folder, "city", "--scene City --seconds 3 --hold w");
  ASSERT_EQ(shot.exitCode, 0) << shot.output;
  if (shot.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << "no GPU context";
  EXPECT_NE(shot.output.find("Scene 'City': the island city Lindmoor by day"), std::string::npos) << shot.output;
  const platform::DecodedImage& image = shot.image;
  ASSERT_GT(image.width, 0);
  const CityPatch sky = CityMeasure(image, 0.6, 0.0, 1.0, 0.06);
  EXPECT_GT(sky.b, 170.0);
  EXPECT_GT(sky.b, sky.r + 40.0) << "blue above";
  // The road beside the car: grey asphalt with grain and worn markings, not a flat colour.
  const CityPatch road = CityMeasure(image, 0.05, 0.75, 0.3, 0.95);
  EXPECT_LT(std::fabs(road.r - road.b), 15.0) << "grey";
  EXPECT_GT(road.spread, 10.0) << "textured";
  // Facades on both sides: light walls broken by dark windows.
  for (double left : {0.0, 0.75}) {
    const CityPatch facade = CityMeasure(image, left, 0.08, left + 0.25, 0.25);
    EXPECT_GT(facade.spread, 15.0) << "windows in the walls at " << left;
    EXPECT_GT((facade.r + facade.g + facade.b) / 3.0, 60.0) << left;
  }
}

TEST(CitySceneGpu, AtNightTheRoadIsLitInPoolsUnderTheLampsAndTheWindowsGlow) {
  platform_test::TempFolder folder;
  const DemoShot shot = RunDemoScreenshot(folder, "night", "--scene CityNight --seconds 3 --hold w");
  ASSERT_EQ(shot.exitCode, 0) << shot.output;
  if (shot.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << "no GPU context";
  EXPECT_NE(shot.output.find("Scene 'CityNight': the island city Lindmoor at night"), std::string::npos) << shot.output;
  const platform::DecodedImage& image = shot.image;
  ASSERT_GT(image.width, 0);
  // The road ahead of the car, row by row from the far pools to the near
  // ones: the brightest row (under a lamp) is at least twice as bright as
  // the darkest one between two pools.
  std::vector<double> rows;
  for (int y = static_cast<int>(0.31 * image.height); y < static_cast<int>(0.355 * image.height); ++y) {
    const double top = static_cast<double>(y) / image.height;
    const CityPatch row = CityMeasure(image, 0.46, top, 0.54, top + 1.0 / image.height);
    rows.push_back((row.r + row.g + row.b) / 3.0);
  }
  const auto brightest = std::max_element(rows.begin(), rows.end());
  ASSERT_NE(brightest, rows.end());
  EXPECT_GT(*brightest, 40.0) << "a pool of lamp light on the road";
  const double darkestAfter = *std::min_element(brightest, rows.end());
  EXPECT_GE(*brightest, 2.0 * darkestAfter) << "dark between the lamps";
  // Lit windows: warm glowing pixels over the buildings.
  int warm = 0;
  for (int y = static_cast<int>(0.05 * image.height); y < static_cast<int>(0.3 * image.height); ++y)
    for (int x = 0; x < image.width; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
      const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
      if (r > 100 && r > b + 50 && g < r) ++warm;
    }
  EXPECT_GT(warm, 2000) << "lit windows";
}

// Pixels of the picture, the dashboard and the buttons left out, for which
// `counts(r, g, b, x, y)` (x and y in fractions, rows from the top) holds.
template <class F>
int CityCountPixels(const platform::DecodedImage& image, F counts) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const double fx = static_cast<double>(x) / image.width, fy = static_cast<double>(y) / image.height;
      if ((fx > 0.56 && fy > 0.74) || fy < 0.06) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
      if (counts(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], fx, fy)) ++n;
    }
  return n;
}

TEST(CitySceneGpu, DrivingAlongAreaFiveBreaksTheBenchAndThePictureShowsTheWaterAndTheScatteredLitter) {
  platform_test::TempFolder folder;
  const DemoShot shot = RunDemoScreenshot(folder, "area5", "--scene City --area 5 --hold w --seconds 4.5");
  ASSERT_EQ(shot.exitCode, 0) << shot.output;
  if (shot.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << "no GPU context";
  for (const char* line : {"the demo car starts at area 05 (Street furniture)", "Street furniture: 'Bench' broke at",
                           "Street furniture: 'Litter pile' scattered at", "Street furniture: 'Hydrant' sprays water."})
    EXPECT_NE(shot.output.find(line), std::string::npos) << line << "\n" << shot.output;
  const platform::DecodedImage& image = shot.image;
  ASSERT_GT(image.width, 0);
  // The water: bluish white over the car, brighter than the sky behind it.
  const int water = CityCountPixels(image, [](int r, int g, int b, double x, double y) {
    return x > 0.3 && x < 0.7 && y < 0.6 && r > 170 && g > 200 && b > 215 && b > r + 8;
  });
  EXPECT_GT(water, 2000) << "the hydrant's water";
  // The paper of the pile at the lane's edge, thrown up beside the car just
  // before the picture: warm white below the horizon on the right half (the
  // same run without that pile gives about 550 such pixels, with it 3,500).
  const int paper = CityCountPixels(image, [](int r, int g, int b, double x, double y) {
    return x > 0.5 && y > 0.3 && r > 195 && g > 190 && b > 165 && r - b >= 12;
  });
  EXPECT_GT(paper, 2000) << "the scattered litter";
}

}  // namespace
}  // namespace apps_test
