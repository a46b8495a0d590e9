// The demo car shows its stored loadout: a run whose data folder holds a
// loadout under "VEXA_DemoCar" (blue paint, spoiler 1, a decal at the back
// and on the left side, wheel set 1) against the same run without one, both
// seen from the roadside. That camera sees the car's front and right side,
// so the stripe it shows is the right one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vexa/platform/render/image_file.h"
#include "vexa/platform/storage/key_value_store.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"

namespace {

// Runs the demo's Drive scene headless into `shot`; the exit code and the output.
int RunCustomizedDemo(const std::filesystem::path& data, const std::filesystem::path& shot, std::string& output) {
  const std::filesystem::path log = data.parent_path() / (data.filename().string() + ".txt");
  // Pixels are checked here, not leaks (see demo_effects_test.cpp).
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + VEXA_DEMO_PATH +
                              "\" --headless --scene Drive --audio null --data-dir \"" + data.string() +
                              "\" --camera roadside --seconds 2 --screenshot \"" + shot.string() + "\" > \"" +
                              log.string() + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  output = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What differs between the two pictures, pixel by pixel.
struct CustomizedPixels {
  int blueBody = 0;  // blue where the stock run shows the red body
  int stripe = 0;    // the yellow stripe over the red body's place
  int spoiler = 0;   // blue above the body's line (y < 42 % of the height) where there was no body
  int redRims = 0;   // the large set's red spokes, where the stock run shows no red
};

CustomizedPixels CountCustomizedPixels(const platform::DecodedImage& stock, const platform::DecodedImage& custom) {
  CustomizedPixels counted;
  const std::size_t spoilerRows = static_cast<std::size_t>(stock.height) * 42 / 100;
  for (std::size_t i = 0; i + 3 < stock.rgba.size(); i += 4) {
    const int sr = stock.rgba[i], sg = stock.rgba[i + 1], sb = stock.rgba[i + 2];
    const int cr = custom.rgba[i], cg = custom.rgba[i + 1], cb = custom.rgba[i + 2];
    const bool stockRed = sr > sg + 40 && sr > sb + 40;
    const bool stockSky = sb > sr + 40 && sb > 150;
    const bool customBlue = cb > cr + 50 && cb > cg + 40 && cb < 160;
    if (stockRed && customBlue) ++counted.blueBody;
    if (stockRed && cg > 45 && cb < 35 && std::abs(cr - cg) < 25) ++counted.stripe;
    if (customBlue && !stockRed && !stockSky && i / 4 / static_cast<std::size_t>(stock.width) < spoilerRows)
      ++counted.spoiler;
    if (!stockRed && cr > cg + 40 && cr > cb + 40) ++counted.redRims;
  }
  return counted;
}

TEST(DemoCustomizationGpu, AStoredLoadoutShowsItsPaintSpoilerDecalAndRims) {
  platform_test::TempFolder folder;
  const std::filesystem::path stockData = folder.path() / "stock", customData = folder.path() / "custom";
  {
    QuorvaneGames::VEXA_CustomizationLoadout loadout;
    loadout.paint = platform::Color(0.1f, 0.25f, 0.95f, 1.0f);
    loadout.spoiler = 1;
    loadout.decalIndexBack = 0;
    loadout.decalIndexRight = 0;
    loadout.wheel = 1;
    platform::KeyValueStore store;
    ASSERT_TRUE(store.Open(customData / "prefs.sqlite"));
    ASSERT_TRUE(store.SetString("VEXA_DemoCar", QuorvaneGames::WriteLoadoutText(loadout)));
  }
  std::string stockOutput, customOutput;
  ASSERT_EQ(RunCustomizedDemo(stockData, folder.path() / "stock.png", stockOutput), 0) << stockOutput;
  ASSERT_EQ(RunCustomizedDemo(customData, folder.path() / "custom.png", customOutput), 0) << customOutput;
  EXPECT_EQ(customOutput.find("VEXA: the saved"), std::string::npos) << customOutput;
  const platform::DecodedImage stock = platform_test::LoadPng(folder.path() / "stock.png");
  const platform::DecodedImage custom = platform_test::LoadPng(folder.path() / "custom.png");
  ASSERT_EQ(stock.rgba.size(), custom.rgba.size());

  const CustomizedPixels counted = CountCustomizedPixels(stock, custom);
  // Measured: 7212 body, 761 stripe, 106 spoiler and 454 rim pixels: the
  // spokes on the right wheels' outer faces, in their arches.
  EXPECT_GT(counted.blueBody, 2500);
  EXPECT_GT(counted.stripe, 300);
  EXPECT_GT(counted.spoiler, 30);
  EXPECT_GT(counted.redRims, 80);
  // The same comparison of the stock picture with itself finds nothing.
  const CustomizedPixels none = CountCustomizedPixels(stock, stock);
  EXPECT_EQ(none.blueBody + none.stripe + none.spoiler + none.redRims, 0);
}

}  // namespace
