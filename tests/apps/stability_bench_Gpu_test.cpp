// The stability bench's panel on a headless screenshot of the StabilityBench
// scene, compared with a run that keeps the bench disabled: the control
// area's box and its orange "VEXA Stability Test" title are drawn over the
// scene, at the top left, and nothing of them without the bench.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vexa/platform/render/image_file.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"

namespace {

struct BenchShot {
  int exitCode = -1;
  std::string output;
  platform::DecodedImage image;
};

BenchShot RunBenchScene(const platform_test::TempFolder& folder, const std::string& name, const std::string& extra) {
  BenchShot shot;
  const std::filesystem::path png = folder.path() / (name + ".png");
  const std::string log = (folder.path() / (name + ".txt")).string();
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + VEXA_DEMO_PATH +
                              "\" --headless --audio null --scene StabilityBench --seconds 0.5 --data-dir \"" +
                              (folder.path() / name).string() + "\" --screenshot \"" + png.string() + "\" " + extra +
                              " > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  shot.output = text.str();
  shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (shot.exitCode == 0) shot.image = platform_test::LoadPng(png);
  return shot;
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

TEST(StabilityBenchGpu, ThePanelIsDrawnOverTheSceneAndNothingOfItWithoutTheBench) {
  platform_test::TempFolder folder;
  const BenchShot with = RunBenchScene(folder, "bench", "");
  const BenchShot without = RunBenchScene(folder, "nobench", "--disable VEXA_StabilityTest");
  if (with.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << with.output;
  ASSERT_EQ(with.exitCode, 0) << with.output;
  ASSERT_EQ(without.exitCode, 0) << without.output;
  ASSERT_EQ(with.image.width, without.image.width);
  EXPECT_GT(OrangeTitlePixels(with.image), 40);
  EXPECT_EQ(OrangeTitlePixels(without.image), 0);
  // The box darkens the sky and ground behind the control area.
  EXPECT_LT(MeanBrightness(with.image), MeanBrightness(without.image) * 0.6)
      << MeanBrightness(with.image) << " vs " << MeanBrightness(without.image);
}

}  // namespace
