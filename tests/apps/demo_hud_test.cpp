// The Drive scene's heads-up display in a headless run as a user starts it:
// the screenshot shows the speed and gear readouts over the driving car, the
// log their texts, and scripted clicks reach the buttons through the event
// system; with --telemetry the overlay's labels and its scrolling graph show.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/demo/VEXA_DemoTelemetry.h"
#include "vexa/platform/storage/key_value_store.h"
#include "tests/support/temp_folder.h"
#include "vexa/ui/VEXA_UIFormat.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

namespace apps_test {
namespace {

struct HudRun {
  bool skipped = false;
  std::string log;
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  int at(int x, int y, int channel) const {
    return rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 +
               static_cast<std::size_t>(channel)];
  }
  int Difference(int x0, int y0, int x1, int y1) const {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(at(x0, y0, c) - at(x1, y1, c)));
    return d;
  }
};

// `prepare` may fill the data folder before the run.
HudRun RunHud(const std::string& arguments,
              const std::function<void(const std::filesystem::path&)>& prepare = {}) {
  platform_test::TempFolder folder;
  if (prepare) prepare(folder.path());
  const std::string shot = (folder.path() / "hud.png").string();
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("\"") + VEXA_DEMO_PATH + "\" --headless --audio null " + arguments +
                              " --screenshot \"" + shot + "\" --data-dir \"" + folder.path().string() + "\" > \"" +
                              log + "\" 2>&1";
  const int status = std::system(command.c_str());
  HudRun run;
  std::stringstream output;
  output << std::ifstream(log).rdbuf();
  run.log = output.str();
  if (run.log.find("no OpenGL 3.3 context could be made") != std::string::npos) {
    run.skipped = true;
    return run;
  }
  EXPECT_EQ(status, 0) << run.log;
  int channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &run.width, &run.height, &channels, 3);
  EXPECT_NE(pixels, nullptr);
  if (pixels != nullptr) {
    run.rgb.assign(pixels, pixels + static_cast<std::size_t>(run.width) * static_cast<std::size_t>(run.height) * 3);
    stbi_image_free(pixels);
  }
  return run;
}

// Pixels of a reference rectangle (1920 x 1080, y up) on the screenshot that
// differ by more than 100 from the pixel just inside its lower left corner.
int MarkedPixels(const HudRun& run, const platform::Rect& r) {
  const float k = static_cast<float>(run.width) / QuorvaneGames::VEXA_DemoHud::kReferenceWidth;
  const int x0 = static_cast<int>(r.xMin() * k) + 2, x1 = static_cast<int>(r.xMax() * k) - 2;
  const int yTop = run.height - static_cast<int>(r.yMax() * k) + 2, yBottom = run.height - static_cast<int>(r.yMin() * k) - 2;
  int marked = 0;
  for (int y = yTop; y < yBottom; ++y)
    for (int x = x0; x < x1; ++x) marked += run.Difference(x, y, x0, yBottom - 1) > 100 ? 1 : 0;
  return marked;
}

// The readouts as logged once a second: a forward gear ("D" and its number)
// and the car's speed rounded, in km/h.
void ExpectLoggedReadouts(const HudRun& run) {
  const std::regex line(R"(HUD: speed '(\d+)' KM/H, gear '([^']*)', car at ([0-9.]+) km/h)");
  int lines = 0;
  std::smatch m;
  std::string rest = run.log, gear, speed;
  double carSpeed = 0.0;
  while (std::regex_search(rest, m, line)) {
    ++lines;
    speed = m[1];
    gear = m[2];
    carSpeed = std::stod(m[3]);
    rest = m.suffix();
  }
  ASSERT_GE(lines, 3) << run.log;
  EXPECT_TRUE(gear.size() == 2 && gear[0] == 'D' && gear[1] >= '1' && gear[1] <= '9') << gear;
  EXPECT_GT(carSpeed, 20.0);
  EXPECT_EQ(speed, QuorvaneGames::ui_format::Whole(carSpeed));
}

TEST(DemoHudGpu, TheSpeedAndGearReadoutsShowOverTheDrivingCar) {
  const HudRun run = RunHud("--scene Drive --seconds 4 --hold w");
  if (run.skipped) GTEST_SKIP() << "no OpenGL context here";
  ASSERT_EQ(run.width, 1280);
  EXPECT_GT(MarkedPixels(run, QuorvaneGames::VEXA_DemoHud::kSpeedRect), 80);
  EXPECT_GT(MarkedPixels(run, QuorvaneGames::VEXA_DemoHud::kGearRect), 80);
  ExpectLoggedReadouts(run);
}

// Each stored gauge style is drawn in its root's place, only its root is
// shown, and the log reads the readouts of the cluster that style shows.
TEST(DemoHudGpu, EachStoredGaugeStyleDrawsItsOwnCluster) {
  struct Style {
    int index;
    const char* root;
    platform::Rect rect;
  };
  const Style styles[] = {{0, "Radial Gauge", QuorvaneGames::VEXA_DemoHud::kDialRect},
                          {1, "Analog Gauge", QuorvaneGames::VEXA_DemoHud::kDialRect},
                          {2, "Digital Gauge", QuorvaneGames::VEXA_DemoHud::kDialRect},
                          {3, "Minimal Gauge", QuorvaneGames::VEXA_DemoHud::kDialRect},
                          {4, "Telemetry Gauge", QuorvaneGames::VEXA_DemoHud::kCompactRect}};
  for (const Style& style : styles) {
    SCOPED_TRACE(style.root);
    const HudRun run = RunHud("--scene Drive --seconds 4 --hold w", [&](const std::filesystem::path& folder) {
      platform::KeyValueStore store;
      ASSERT_TRUE(store.Open(folder / "prefs.sqlite").ok());
      ASSERT_TRUE(store.SetInt(QuorvaneGames::VEXA_UI_ModernDashboard::gaugeStylePrefKey, style.index).ok());
    });
    if (run.skipped) GTEST_SKIP() << "no OpenGL context here";
    EXPECT_NE(run.log.find(fmt::format("HUD: gauge style {}, shown: '{}'\n", style.index, style.root)),
              std::string::npos)
        << run.log;
    EXPECT_GT(MarkedPixels(run, style.rect), 80);
    ExpectLoggedReadouts(run);
  }
}

TEST(DemoHudGpu, ScriptedClicksReachTheOptionsAndCameraButtons) {
  const HudRun run = RunHud("--scene Drive --seconds 1.5 --click Options@0.5 --click Camera@1 --click Nowhere@1.2");
  if (run.skipped) GTEST_SKIP() << "no OpenGL context here";
  EXPECT_NE(run.log.find("Click: 'Options' at (505, 693) after 0.50 s, on 'Options'"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("on 'Camera'"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("no active canvas object 'Nowhere'"), std::string::npos) << run.log;
  // The settings page is open over the scene: its title's panel covers the middle.
  ASSERT_FALSE(run.rgb.empty());
  const int mid = run.width / 2;
  EXPECT_LT(run.at(mid, run.height / 2 - 60, 2), 60);  // dark page, not the sky's blue
}

// Pixels of a screenshot rectangle (pixels, y down from the top) whose
// channels all pass `level`: the white of the page's labels.
int BrightPixels(const HudRun& run, int x0, int y0, int x1, int y1, int level = 200) {
  int bright = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      bright += std::min({run.at(x, y, 0), run.at(x, y, 1), run.at(x, y, 2)}) > level ? 1 : 0;
  return bright;
}

// The settings sheet at 1280 x 720 with its Controls card shown: the
// viewport spans x 424..997, y 172..556 (the key rows start at x 437); the
// first key row, "Throttle", sits at y 293..306 before any scrolling.
TEST(DemoHudGpu, TwoWheelNotchesMoveTheSettingsListUpInsideItsMask) {
  const HudRun run = RunHud("--scene Drive --seconds 3 --click Options@1 --click \"Category Controls\"@1.5 "
                            "--scroll \"Settings List\"@2 --scroll \"Settings List\"@2.2");
  if (run.skipped) GTEST_SKIP() << "no OpenGL context here";
  EXPECT_NE(run.log.find("Scroll: 'Settings List' at (711, 356) after 2.20 s"), std::string::npos) << run.log;
  ASSERT_FALSE(run.rgb.empty());
  EXPECT_GT(BrightPixels(run, 437, 240, 497, 252), 20);  // "Throttle" moved up by 80 reference pixels
  EXPECT_EQ(BrightPixels(run, 424, 558, 997, 568, 150), 0);  // no row below the viewport's bottom edge
}

TEST(DemoHudGpu, AClickOnTheSlowMotionDropdownOpensItsList) {
  const HudRun run = RunHud("--scene Drive --seconds 3 --click Options@1 --click \"Category Replay\"@1.5 "
                            "--click \"Crash Slow-Mo\"@2");
  if (run.skipped) GTEST_SKIP() << "no OpenGL context here";
  EXPECT_NE(run.log.find("on 'Crash Slow-Mo'"), std::string::npos) << run.log;
  EXPECT_EQ(run.log.find("no template"), std::string::npos) << run.log;
  ASSERT_FALSE(run.rgb.empty());
  // The open list below the dropdown: four items, the chosen one's orange check mark.
  int check = 0;
  for (int y = 308; y < 336; ++y)
    for (int x = 633; x < 651; ++x) check += run.at(x, y, 0) > 200 && run.at(x, y, 2) < 120 ? 1 : 0;
  EXPECT_GT(check, 10);
  EXPECT_GT(BrightPixels(run, 720, 343, 900, 358), 20);  // the last item's label
}

TEST(DemoHudGpu, TypingIntoTheKeyFilterKeepsOnlyTheThrottleRow) {
  const HudRun run = RunHud("--scene Drive --seconds 3 --click Options@1 --click \"Category Controls\"@1.2 "
                            "--click \"Key Filter\"@1.5 --type thr@2");
  if (run.skipped) GTEST_SKIP() << "no OpenGL context here";
  EXPECT_NE(run.log.find("on 'Key Filter'"), std::string::npos) << run.log;
  ASSERT_FALSE(run.rgb.empty());
  EXPECT_GT(BrightPixels(run, 437, 293, 497, 306), 20);      // Throttle
  EXPECT_EQ(BrightPixels(run, 424, 310, 997, 550, 150), 0);  // no other row
}

// The options button opens the settings sheet: beside its card on a desktop
// window, and on a portrait phone in its compact form, the category buttons
// in rows of three above the card (pixels, y down, of each category label).
TEST(DemoHudGpu, TheSheetFitsALandscapeWindowAndAPortraitPhone) {
  const struct {
    const char* arguments;
    int width, height;
    int audio[4], controls[4], replay[4];  // x0, y0, x1, y1
  } cases[] = {
      {"", 1280, 720, {330, 184, 372, 197}, {325, 296, 380, 309}, {330, 333, 372, 346}},
      {"--size 480x800 --mobile", 480, 800, {72, 111, 120, 125}, {66, 159, 126, 173}, {216, 159, 264, 173}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const HudRun run = RunHud(std::string("--scene Drive --seconds 2 --click Options@1 ") + c.arguments);
    if (run.skipped) GTEST_SKIP() << "no OpenGL context here";
    ASSERT_EQ(run.width, c.width);
    ASSERT_EQ(run.height, c.height);
    EXPECT_NE(run.log.find("on 'Options'"), std::string::npos) << run.log;
    for (const int* box : {c.audio, c.controls, c.replay}) EXPECT_GT(BrightPixels(run, box[0], box[1], box[2], box[3]), 20);
  }
}

TEST(DemoHudGpu, TheTelemetryOverlayShowsItsLabelsAndItsGraphScrolls) {
  using QuorvaneGames::VEXA_DemoTelemetry;
  const HudRun at4 = RunHud("--scene Drive --seconds 4 --hold w --telemetry");
  if (at4.skipped) GTEST_SKIP() << "no OpenGL context here";
  const HudRun at3 = RunHud("--scene Drive --seconds 3 --hold w --telemetry");
  ASSERT_EQ(at4.width, 1280);
  ASSERT_EQ(at3.width, at4.width);
  // The vehicle readouts at the top of the panel and the wheel rows below them.
  const platform::Rect panel = VEXA_DemoTelemetry::kPanelRect;
  EXPECT_GT(MarkedPixels(at4, {panel.x() + 10, panel.y() + 610, 500, 110}), 300);
  EXPECT_GT(MarkedPixels(at4, {panel.x() + 10, panel.y() + 305, 500, 170}), 300);
  // The graph's lines moved on in the second between the two shots.
  const float k = static_cast<float>(at4.width) / VEXA_DemoTelemetry::kReferenceWidth;
  const platform::Rect g = VEXA_DemoTelemetry::kGraphRect;
  int moved = 0;
  for (int y = at4.height - static_cast<int>(g.yMax() * k); y < at4.height - static_cast<int>(g.yMin() * k); ++y)
    for (int x = static_cast<int>(g.xMin() * k); x < static_cast<int>(g.xMax() * k); ++x) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(at4.at(x, y, c) - at3.at(x, y, c)));
      moved += d > 80 ? 1 : 0;
    }
  EXPECT_GT(moved, 150);
}

TEST(DemoHudArguments, AClickNeedsANameAndATime) {
  for (const char* bad : {"Options", "@2", "Options@", "Options@-1", "Options@x"}) {
    const std::string command = fmt::format("\"{}\" --headless --click \"{}\" > /dev/null 2>&1", VEXA_DEMO_PATH, bad);
    EXPECT_NE(std::system(command.c_str()), 0) << bad;
  }
}

}  // namespace
}  // namespace apps_test
