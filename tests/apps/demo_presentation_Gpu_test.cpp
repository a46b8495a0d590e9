// The demo car's presentation modules and the parked police car on headless
// screenshots, each compared with a run that keeps the component disabled:
// the blurred wheels of a car under full throttle seen from the roadside,
// the police light bar red and then blue at two moments of its flash cycle
// and dark without the lights, and the dashboard needles turned away from
// their rest pose in the hood view.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "vexa/platform/render/image_file.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"

namespace {

// One demo run: its arguments and the screenshot it saves.
struct DemoRun {
  DemoRun(std::string a) : arguments(std::move(a)) {}  // NOLINT: built from its arguments
  std::string arguments;
  std::filesystem::path shot;
  int exitCode = -1;
  std::string output;
};

// Runs the demo's Drive scene headless for each entry at once (they are independent
// processes) and waits for all.
void RunAll(const platform_test::TempFolder& folder, std::vector<DemoRun>& runs) {
  std::vector<std::future<void>> pending;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    DemoRun& run = runs[i];
    run.shot = folder.path() / ("shot" + std::to_string(i) + ".png");
    pending.push_back(std::async(std::launch::async, [&run, &folder, i] {
      const std::string log = (folder.path() / ("run" + std::to_string(i) + ".txt")).string();
      const std::filesystem::path data = folder.path() / ("data" + std::to_string(i));
      // Pixels are checked here, not leaks (see demo_effects_test.cpp).
      const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + VEXA_DEMO_PATH +
                                  "\" --headless --scene Drive --audio null --data-dir \"" + data.string() + "\" " + run.arguments +
                                  " --screenshot \"" + run.shot.string() + "\" > \"" + log + "\" 2>&1";
      const int status = std::system(command.c_str());
      std::stringstream text;
      text << std::ifstream(log).rdbuf();
      run.output = text.str();
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }));
  }
  for (auto& p : pending) p.get();
}

// A pixel rectangle, rows counted from the top of the picture.
struct Region {
  int x0, y0, x1, y1;  // inclusive-exclusive
};

// Calls visit(x, y, r, g, b) for every pixel of the region.
template <class Visit>
void ForRegion(const platform::DecodedImage& image, Region region, Visit visit) {
  const int w = image.width, h = image.height;
  for (int y = std::max(region.y0, 0); y < std::min(region.y1, h); ++y)
    for (int x = std::max(region.x0, 0); x < std::min(region.x1, w); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4;
      visit(x, y, image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]);
    }
}

TEST(DemoPresentationGpu, SpinningWheelsShowTheirBlurredDiscs) {
  platform_test::TempFolder folder;
  // Full throttle for 3 s: the car passes the roadside camera with its wheels spinning.
  const std::string drive = "--seconds 3 --hold w --camera roadside";
  std::vector<DemoRun> runs = {{drive}, {drive + " --disable VEXA_WheelBlur"}};
  RunAll(folder, runs);
  for (const DemoRun& run : runs) ASSERT_EQ(run.exitCode, 0) << run.output;
  const platform::DecodedImage with = platform_test::LoadPng(runs[0].shot), without = platform_test::LoadPng(runs[1].shot);
  ASSERT_EQ(with.rgba.size(), without.rgba.size());
  // The physics is the same in both runs, so only the blurred discs differ:
  // over the wheels, below the body.
  int differing = 0, inWheelBand = 0;
  ForRegion(with, {0, 0, with.width, with.height},
            [&](int x, int y, int r, int g, int b) {
              const std::size_t i =
                  (static_cast<std::size_t>(y) * static_cast<std::size_t>(with.width) + static_cast<std::size_t>(x)) * 4;
              const int d = std::abs(r - without.rgba[i]) + std::abs(g - without.rgba[i + 1]) +
                            std::abs(b - without.rgba[i + 2]);
              if (d <= 12) return;
              ++differing;
              if (y > with.height / 2 && y < with.height * 2 / 3) ++inWheelBand;
            });
  EXPECT_GT(differing, 1000);
  EXPECT_GT(inWheelBand * 10, differing * 9) << inWheelBand << " of " << differing << " in the wheels' band";
}

TEST(DemoPresentationGpu, ThePoliceBarFlashesRedThenBlueAndIsDarkWithoutItsLights) {
  platform_test::TempFolder folder;
  // The bar is switched on as the scene starts: +0.05 s is the first red
  // flash of a cycle, +0.55 s the first blue one.
  std::vector<DemoRun> runs = {{"--seconds 3.05"}, {"--seconds 3.55"}, {"--seconds 3.05 --disable VEXA_PoliceLights"}};
  RunAll(folder, runs);
  for (const DemoRun& run : runs) ASSERT_EQ(run.exitCode, 0) << run.output;
  for (const DemoRun& run : runs) EXPECT_NE(run.output.find("Demo: the police car 'VEXA_DemoPoliceCar(Clone)' is parked"),
                                        std::string::npos);
  // The bar on the police car's roof, left of the road ahead.
  const Region bar{130, 188, 270, 218};
  struct Count {
    int red = 0, blue = 0;
  };
  auto count = [&](const DemoRun& run) {
    Count c;
    ForRegion(platform_test::LoadPng(run.shot), bar, [&](int, int, int r, int g, int b) {
      if (r > 150 && g < 90 && b < 90) ++c.red;
      if (b > 150 && r < 90 && g < 120) ++c.blue;
    });
    return c;
  };
  const Count red = count(runs[0]), blue = count(runs[1]), dark = count(runs[2]);
  EXPECT_GT(red.red, 60);
  EXPECT_GT(red.red, red.blue * 3) << "red-dominant";
  EXPECT_GT(blue.blue, 60);
  EXPECT_GT(blue.blue, blue.red * 3) << "blue-dominant";
  EXPECT_LT(dark.red * 10, red.red) << "dark without the lights";
  EXPECT_LT(dark.blue * 10, blue.blue);
}

TEST(DemoPresentationGpu, TheHoodViewsNeedlesTurnAwayFromTheirRest) {
  platform_test::TempFolder folder;
  const std::string drive = "--seconds 1.5 --camera hood --hold w";
  std::vector<DemoRun> runs = {{drive}, {drive + " --disable VEXA_Visual_Dashboard"}};
  RunAll(folder, runs);
  for (const DemoRun& run : runs) ASSERT_EQ(run.exitCode, 0) << run.output;
  // Orange needle pixels on the gauges below the heads-up display.
  const platform::DecodedImage moving = platform_test::LoadPng(runs[0].shot), resting = platform_test::LoadPng(runs[1].shot);
  const int w = moving.width, h = moving.height;
  const Region gauges{0, h / 2, w, h};
  std::vector<bool> rest(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), false);
  int restCount = 0, moved = 0, overlap = 0;
  auto needle = [](int r, int g, int b) { return r > 200 && g > 50 && g < 150 && b < 60; };
  ForRegion(resting, gauges, [&](int x, int y, int r, int g, int b) {
    if (!needle(r, g, b)) return;
    rest[static_cast<std::size_t>(y * w + x)] = true;
    ++restCount;
  });
  ForRegion(moving, gauges, [&](int x, int y, int r, int g, int b) {
    if (!needle(r, g, b)) return;
    ++moved;
    if (rest[static_cast<std::size_t>(y * w + x)]) ++overlap;
  });
  EXPECT_GT(restCount, 200);
  EXPECT_GT(moved, 200);
  EXPECT_LT(overlap * 2, moved) << overlap << " of " << moved << " needle pixels where the needles rest";
}

}  // namespace
