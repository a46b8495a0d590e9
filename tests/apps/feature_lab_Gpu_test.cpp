// Headless screenshots of the FeatureLab scene (1280 x 720, the lab's canvas
// scaled from 1920 x 1080 by two thirds): the open panel darkens the left of
// the view with its rail's Assists button highlighted over the red demo car,
// a click on Cat_Engine moves the highlight to Engine, Tab leaves only the
// floating button in the upper right, and a swap at speed puts the blue sport
// car in view with the bar's second button highlighted.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "vexa/platform/render/image_file.h"
#include "tests/apps/demo_screenshot_run.h"
#include "tests/support/temp_folder.h"

namespace {

struct LabShotRgb {
  double r = 0.0, g = 0.0, b = 0.0;
  double Brightness() const { return (r + g + b) / 3.0; }
  // The highlight's orange over the dark panel: red well above blue.
  bool Orange() const { return r > b + 30.0; }
};

// The mean colour of the rectangle [x0, x1) x [y0, y1), rows from the top.
LabShotRgb LabShotMean(const platform::DecodedImage& image, int x0, int y0, int x1, int y1) {
  LabShotRgb mean;
  int n = 0;
  for (int y = y0; y < y1 && y < image.height; ++y)
    for (int x = x0; x < x1 && x < image.width; ++x) {
      const std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 4;
      mean.r += image.rgba[i];
      mean.g += image.rgba[i + 1];
      mean.b += image.rgba[i + 2];
      ++n;
    }
  if (n > 0) {
    mean.r /= n;
    mean.g /= n;
    mean.b /= n;
  }
  return mean;
}

enum class LabShotCar { Red, Blue };

TEST(FeatureLabGpu, ThePanelTheFloatingButtonAndTheBarShowWhatTheRunDid) {
  const struct {
    const char* name;
    const char* arguments;
    bool panelOpen;
    bool assistsLit, engineLit;
    bool secondCarLit;
    LabShotCar car;
  } cases[] = {
      {"open", "--seconds 2", true, true, false, false, LabShotCar::Red},
      {"engine", "--seconds 2 --click Cat_Engine@1", true, false, true, false, LabShotCar::Red},
      {"closed", "--seconds 2 --tap tab@1", false, false, false, false, LabShotCar::Red},
      {"swap", "--seconds 5 --hold w --click Vehicle_1@3", true, true, false, true, LabShotCar::Blue},
  };
  platform_test::TempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const apps_test::DemoShot shot =
        apps_test::RunDemoScreenshot(folder, c.name, std::string("--scene FeatureLab ") + c.arguments);
    if (shot.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << shot.output;
    ASSERT_EQ(shot.exitCode, 0) << shot.output;
    ASSERT_EQ(shot.image.width, 1280);
    ASSERT_EQ(shot.image.height, 720);
    const platform::DecodedImage& image = shot.image;

    // The rail's empty lower part is the panel's dark background, else the ground.
    const LabShotRgb rail = LabShotMean(image, 22, 420, 88, 660);
    EXPECT_EQ(rail.Brightness() < 60.0, c.panelOpen) << rail.Brightness();
    // The floating button darkens the sky in the upper right corner.
    const LabShotRgb features = LabShotMean(image, 1175, 14, 1265, 34);
    EXPECT_EQ(features.Brightness() < 60.0, !c.panelOpen) << features.Brightness();
    if (c.panelOpen) {
      EXPECT_EQ(LabShotMean(image, 22, 88, 88, 112).Orange(), c.assistsLit);
      EXPECT_EQ(LabShotMean(image, 22, 120, 88, 144).Orange(), c.engineLit);
    }
    // The bar along the bottom: the button of the car last spawned is lit.
    EXPECT_EQ(LabShotMean(image, 350, 625, 630, 670).Orange(), !c.secondCarLit);
    EXPECT_EQ(LabShotMean(image, 650, 625, 930, 670).Orange(), c.secondCarLit);
    // The car's boot below its rear window, in the middle of the chase view.
    const LabShotRgb body = LabShotMean(image, 560, 455, 720, 495);
    if (c.car == LabShotCar::Red)
      EXPECT_GT(body.r, body.b + 40.0) << body.r << " " << body.g << " " << body.b;
    else
      EXPECT_GT(body.b, body.r + 40.0) << body.r << " " << body.g << " " << body.b;
  }
}

}  // namespace
