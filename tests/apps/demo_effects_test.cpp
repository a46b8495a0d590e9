// The demo car's particles on headless screenshots of the Drive scene: tire
// smoke while it slides sideways, sparks while it scrapes along the wall;
// the same runs with the particle module disabled show neither.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "vexa/platform/render/image_file.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the demo's Drive scene headless and returns its exit code.
int RunDemo(const platform_test::TempFolder& folder, const std::string& arguments, std::string& output) {
  const std::string log = (folder.path() / "run.txt").string();
  // These runs check pixels, not leaks: in sanitizer builds the leak checker's
  // thread scan can crash at exit on the GL driver's thread-local blocks in
  // some process layouts (seen for the slide without particles), which would
  // fail a run whose picture is fine. The demo's own CTest runs check leaks.
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + VEXA_DEMO_PATH +
                              "\" --headless --scene Drive --audio null --data-dir \"" +
                              folder.path().string() + "\" " + arguments + " > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  output = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels that pass `test` on (r, g, b).
template <class Test>
int Pixels(const std::filesystem::path& png, Test test) {
  const platform::DecodedImage image = platform_test::LoadPng(png);
  int count = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    if (test(image.rgba[i], image.rgba[i + 1], image.rgba[i + 2])) ++count;
  return count;
}

// Pixels that pass `test` in `with` but not at the same place in `without`:
// what the particles added, whatever else of that colour both pictures show
// (the heads-up display's orange needle, a gold crate).
template <class Test>
int AddedPixels(const std::filesystem::path& with, const std::filesystem::path& without, Test test) {
  const platform::DecodedImage a = platform_test::LoadPng(with), b = platform_test::LoadPng(without);
  EXPECT_EQ(a.rgba.size(), b.rgba.size());
  int count = 0;
  for (std::size_t i = 0; i + 3 < std::min(a.rgba.size(), b.rgba.size()); i += 4)
    if (test(a.rgba[i], a.rgba[i + 1], a.rgba[i + 2]) && !test(b.rgba[i], b.rgba[i + 1], b.rgba[i + 2])) ++count;
  return count;
}

bool Smoke(int r, int g, int b) { return r > 200 && g > 200 && b > 200 && std::abs(r - b) < 20; }
bool Spark(int r, int g, int b) { return r > 230 && g > 110 && g < 235 && b < 130; }

struct Case {
  const char* name;
  const char* arguments;
  bool (*pixel)(int, int, int);
  int atLeast;
};

TEST(DemoParticlesGpu, SlidingSmokesAndScrapingSparks) {
  // Sparks are small streaks: a few pixels each, where smoke puffs cover thousands.
  for (const Case& c : {Case{"slide", "--start slide --seconds 1.5", &Smoke, 5000},
                        Case{"scrape", "--start scrape --hold w --seconds 1.2", &Spark, 80}}) {
    SCOPED_TRACE(c.name);
    platform_test::TempFolder folder;
    const auto with = folder.path() / "with.png";
    const auto without = folder.path() / "without.png";
    std::string output;
    ASSERT_EQ(RunDemo(folder, std::string(c.arguments) + " --screenshot \"" + with.string() + "\"", output), 0) << output;
    ASSERT_EQ(RunDemo(folder,
                  std::string(c.arguments) + " --disable VEXA_Particles --screenshot \"" + without.string() + "\"",
                  output),
              0)
        << output;
    const int shown = Pixels(with, c.pixel);
    EXPECT_GT(AddedPixels(with, without, c.pixel), c.atLeast);
    EXPECT_LT(Pixels(without, c.pixel), shown);
  }
}

// A sliding car leaves black skid marks on the road (smoke switched off so
// it hides nothing); with the marks disabled the road stays clean.
TEST(DemoParticlesGpu, SlidingLeavesSkidMarks) {
  platform_test::TempFolder folder;
  const auto with = folder.path() / "marks.png";
  const auto without = folder.path() / "clean.png";
  const std::string slide = "--start slide --seconds 2.5 --disable VEXA_Particles";
  std::string output;
  ASSERT_EQ(RunDemo(folder, slide + " --screenshot \"" + with.string() + "\"", output), 0) << output;
  ASSERT_EQ(RunDemo(folder, slide + " --disable VEXA_Skidmarks --screenshot \"" + without.string() + "\"", output), 0)
      << output;
  const auto black = [](int r, int g, int b) { return r < 25 && g < 25 && b < 25; };
  EXPECT_GT(Pixels(with, black), Pixels(without, black) + 2000);
}

}  // namespace
