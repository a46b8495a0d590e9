// The demo run headless as a user starts it: command lines it must refuse
// before running, settings it must bound, every scene starting and driving
// without complaint, and a long drive at full throttle that must end inside
// the drive area.

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/render/image_file.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_file.h"

namespace apps_test {
namespace {

struct DemoRun {
  int exitCode = -1;
  std::string output;
};

// Runs the demo with the arguments (already quoted as needed), its output
// captured in the folder.
DemoRun RunDemo(const platform_test::TempFolder& folder, const std::string& arguments) {
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("\"") + VEXA_DEMO_PATH + "\" --headless --data-dir \"" +
                              folder.path().string() + "\" " + arguments + " > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  DemoRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream output;
  output << std::ifstream(log).rdbuf();
  run.output = output.str();
  return run;
}

// Paths that cannot serve the run are refused before it starts, with exit 2.
TEST(DemoArguments, UnusablePathsAreRefusedBeforeTheRun) {
  platform_test::TempFolder folder;
  const auto file = folder.path() / "plain.txt";
  std::ofstream(file) << "x";
  const auto newFolder = folder.path() / "new";
  const struct {
    const char* name;
    std::string arguments;
    const char* reason;
  } rows[] = {
      {"missing resources folder", "--resources-dir \"" + (folder.path() / "nowhere").string() + "\"",
       "is not a folder"},
      {"resources folder that is a file", "--resources-dir \"" + file.string() + "\"", "is not a folder"},
      {"screenshot naming a new folder", "--screenshot \"" + newFolder.string() + "/\"", "names a folder"},
      {"screenshot naming a folder", "--screenshot \"" + folder.path().string() + "\"", "names a folder"},
      {"screenshot below a file", "--screenshot \"" + (file / "shot.png").string() + "\"", "cannot be written"},
      {"unknown touch controls", "--touch pedals", "--touch wants buttons, tilt, wheel or joystick"},
      {"empty data folder", "--data-dir \"\"", "--data-dir needs a folder path"},
      {"empty resources folder", "--resources-dir \"\"", "--resources-dir needs a folder path"},
      {"data folder that is a file", "--data-dir \"" + file.string() + "\"", "is a file, not a folder"},
      {"data folder below a file", "--data-dir \"" + (file / "data").string() + "\"", "cannot be written"},
      {"no workers", "--workers 0", "--workers wants a whole number from 1 to 256"},
      {"too many workers", "--workers 257", "--workers wants a whole number from 1 to 256"},
      {"workers not a number", "--workers 2x", "--workers wants a whole number from 1 to 256"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const DemoRun run = RunDemo(folder, "--seconds 1 " + row.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(row.reason), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("frames"), std::string::npos) << "the run started: " << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists(newFolder));
}

// Names the demo does not know are refused as it reads its command line:
// exit 2 before any startup line (the sound and the scene lines among them),
// with close matches where there are some.
TEST(DemoArguments, UnknownNamesAreRefusedBeforeAnyStartupLine) {
  platform_test::TempFolder folder;
  const struct {
    const char* arguments;
    const char* reason;
  } rows[] = {
      {"--disable NoSuchType", "holds no component of type 'NoSuchType'"},
      {"--disable VEXA_Lite", "close matches: VEXA_Light, VEXA_Lights"},
      {"--disable VEXA_Light --disable vexa_light", "holds no component of type 'vexa_light'; close matches: VEXA_Light"},
      {"--hold nosuchkey", "the keyboard has no key 'nosuchkey' (--help lists the key names)"},
      {"--hold w --hold upp", "the keyboard has no key 'upp'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.arguments);
    const DemoRun run = RunDemo(folder, std::string("--scene Drive --seconds 1 ") + row.arguments);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find(row.reason), std::string::npos) << run.output;
    for (const char* startup : {"audio to", "vexa-demo: scene '", "ALSA", "Scene 'Drive'"})
      EXPECT_EQ(run.output.find(startup), std::string::npos) << "a startup line: " << run.output;
  }
}

// The short key names people type hold the keys they stand for: up is the
// up arrow, the throttle, so the car drives off.
TEST(DemoArguments, HoldUpHoldsTheUpArrowAndTheCarDrivesOff) {
  platform_test::TempFolder folder;
  const DemoRun run = RunDemo(folder, "--scene Drive --seconds 2 --audio null --hold up");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  const std::size_t at = run.output.find("player vehicle at (");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "player vehicle at (%f, %f, %f)", &x, &y, &z), 3) << run.output;
  EXPECT_GT(std::hypot(x, z), 3.0f) << run.output;
}

// A screenshot into folders that do not exist yet: they are made, and the
// line that names the picture says so.
TEST(DemoScreenshotGpu, AMissingFolderIsCreatedAndTheLogLineSaysSo) {
  platform_test::TempFolder folder;
  const auto shot = folder.path() / "new" / "deeper" / "shot.png";
  const DemoRun run = RunDemo(folder, "--scene Drive --seconds 0.1 --audio null --screenshot \"" + shot.string() + "\"");
  if (run.output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << run.output;
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(shot));
  EXPECT_NE(run.output.find("screenshot saved to " + shot.string() + " (its folder " + shot.parent_path().string() +
                            " was created)"),
            std::string::npos)
      << run.output;
}

// Settings that once hung the demo (a frame time of 0 us, a fixed step that
// never ran or ran backwards): each run ends on time with a warning.
TEST(DemoSettings, UnusableClockSettingsEndTheRunOnTimeWithAWarning) {
  const struct {
    const char* fields;
    const char* warning;
    const char* frames;
  } rows[] = {
      {R"("overrideFPS": true, "maxFPS": 3000000)", "Warning: FrameRate: a target of 3000000", "1000 frames"},
      {R"("overrideFPS": true, "maxFPS": 2147483647)", "Warning: FrameRate: a target of 2147483647", "1000 frames"},
      {R"("fixedTimeStep": "Infinity")", "Warning: Time: fixed step Infinity is refused", "60 frames, 50 fixed steps"},
      {R"("fixedTimeStep": 1e30)", "Warning: VEXA_SceneManager: the settings' fixedTimeStep", "60 frames, 16 fixed steps"},
      {R"("fixedTimeStep": 1e10)", "Warning: VEXA_SceneManager: the settings' fixedTimeStep", "60 frames, 16 fixed steps"},
      {R"("fixedTimeStep": "NaN")", "Warning: Time: fixed step NaN is refused", "60 frames, 50 fixed steps"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.fields);
    platform_test::TempFolder folder;
    const auto resources = folder.path() / "resources";
    std::filesystem::copy(VEXA_SOURCE_RESOURCES_DIR, resources, std::filesystem::copy_options::recursive);
    std::ofstream(resources / "VEXA_Settings.json", std::ios::trunc)
        << R"({"type": "QuorvaneGames.VEXA_Settings", "fields": {)" << row.fields << "}}";
    const DemoRun run = RunDemo(folder, "--scene Drive --seconds 1 --resources-dir \"" + resources.string() + "\"");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::size_t first = run.output.find(row.warning);
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(row.warning, first + 1), std::string::npos) << "logged twice: " << run.output;
    EXPECT_NE(run.output.find(row.frames), std::string::npos) << run.output;
  }
}

// Every scene the demo lists, run for two seconds with the throttle held:
// nothing the user did asks for an error or a warning, so none is logged.
TEST(DemoScenes, EveryScenePlaysWithoutErrorsOrWarnings) {
  platform_test::TempFolder folder;
  const DemoRun list = RunDemo(folder, "--list-scenes");
  ASSERT_EQ(list.exitCode, 0) << list.output;
  std::vector<std::string> scenes;
  std::istringstream lines(list.output);
  for (std::string line; std::getline(lines, line);) {
    int index = 0;
    char name[64] = {};
    if (std::sscanf(line.c_str(), "%d %63s (", &index, name) == 2) scenes.emplace_back(name);
  }
  ASSERT_GE(scenes.size(), 5u) << list.output;
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    const DemoRun run = RunDemo(folder, "--scene " + scene + " --seconds 2 --hold w --audio null");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("120 frames"), std::string::npos) << run.output;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);) {
      EXPECT_NE(line.rfind("Error", 0), 0u) << line;
      EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
    }
  }
}

// A sound file that once crashed the demo (an identification page, then a
// page of 0xff lacing values with the comment header cut short), put in the
// resources in place of a generated sound: the run ends normally and one
// line names the file. The run's job worker count is the one asked for.
TEST(DemoResources, ADamagedSoundFileIsRefusedByNameAndTheRunGoesOn) {
  platform_test::TempFolder folder;
  const auto resources = folder.path() / "resources";
  std::filesystem::copy(VEXA_SOURCE_RESOURCES_DIR, resources, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(std::filesystem::path(VEXA_FUZZ_CORPUS_DIR) / "audio_clip" / "cut_comment_header.ogg",
                             resources / "VEXA_LimiterStutter.ogg");
  const DemoRun run =
      RunDemo(folder, "--scene Drive --seconds 1 --audio null --workers 3 --resources-dir \"" + resources.string() + "\"");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  std::size_t lines = 0;
  for (std::size_t at = run.output.find("VEXA_LimiterStutter.ogg"); at != std::string::npos;
       at = run.output.find("VEXA_LimiterStutter.ogg", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << run.output;
  EXPECT_NE(run.output.find("3 job workers"), std::string::npos) << run.output;
}

// Ten minutes with the throttle held: the banks at the edge keep the car on
// the ground (it once left the ground after about 25 s and fell forever).
TEST(DemoDrive, FullThrottleForTenMinutesStaysInsideTheDriveArea) {
#if defined(__SANITIZE_THREAD__)
  // Ten minutes of one car on the main thread check the drive area's edge,
  // not threads; under ThreadSanitizer the run alone would take a quarter hour.
  GTEST_SKIP() << "the ten-minute drive runs in the other builds";
#endif
  platform_test::TempFolder folder;
  // The tyres' visual deformation, the heads-up canvas and the skid marks
  // change nothing the car's path depends on and are most of a sanitizer
  // build's frame, so they are off for the long run.
  const DemoRun run = RunDemo(
      folder, "--scene Drive --seconds 600 --hold w --disable VEXA_TireDeformation --disable Canvas --disable VEXA_Skidmarks");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::size_t at = run.output.find("player vehicle at (");
  ASSERT_NE(at, std::string::npos) << run.output;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "player vehicle at (%f, %f, %f)", &x, &y, &z), 3) << run.output;
  EXPECT_LT(std::abs(x), 200.0f) << run.output;
  EXPECT_LT(std::abs(z), 200.0f) << run.output;
  EXPECT_GT(y, -1.0f) << run.output;
  EXPECT_LT(y, 10.0f) << run.output;
}

// Pixels of a PNG that glow red like a lit tail lamp: bright red, little
// green or blue.
int RedGlowPixels(const std::filesystem::path& png) {
  const platform::DecodedImage image = platform_test::LoadPng(png);
  int count = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4)
    if (image.rgba[i] > 180 && image.rgba[i + 1] < 80 && image.rgba[i + 2] < 80) ++count;
  return count;
}

// At night the chase camera looks at the player car's rear: its tail lamps
// glow, and with every lamp disabled they do not.
TEST(DemoNightGpu, ThePlayerCarsTailLampsGlowUnlessLampsAreDisabled) {
  platform_test::TempFolder folder;
  const auto lit = folder.path() / "lit.png";
  const auto dark = folder.path() / "dark.png";
  // The parked police car's light bar stays dark in both runs: it is red too.
  const DemoRun on = RunDemo(folder, "--scene Night --seconds 2 --audio null --disable VEXA_PoliceLights --screenshot \"" +
                                         lit.string() + "\"");
  ASSERT_EQ(on.exitCode, 0) << on.output;
  const DemoRun off = RunDemo(folder, "--scene Night --seconds 2 --audio null --disable VEXA_Light --disable VEXA_PoliceLights --screenshot \"" +
                                          dark.string() + "\"");
  ASSERT_EQ(off.exitCode, 0) << off.output;
  // The lamps of the player car and the AI car (14 each) and of the parked
  // trailer (2), and the police car's light bar.
  EXPECT_NE(off.output.find("--disable kept 31 components disabled"), std::string::npos) << off.output;
  const int glowing = RedGlowPixels(lit);
  EXPECT_GT(glowing, 1000);
  EXPECT_LT(RedGlowPixels(dark) * 20, glowing);
}

// What the particles add to a slide's picture, against the same run without
// them: how many pixels they brighten, how bright those pixels are, and the
// share of neighbouring pairs among them whose added light jumps (as it does
// across a square tile's edge; a soft puff adds light that fades gradually).
struct SmokeLook {
  int pixels = 0;
  double brightness = 0.0;
  double steepShare = 0.0;
};

SmokeLook LookOfSlideSmoke(const platform_test::TempFolder& folder, const std::string& scene) {
  const auto with = folder.path() / (scene + "-smoke.png");
  const auto without = folder.path() / (scene + "-clear.png");
  const std::string slide = "--scene " + scene + " --start slide --seconds 1.5 --audio null";
  const DemoRun on = RunDemo(folder, slide + " --screenshot \"" + with.string() + "\"");
  EXPECT_EQ(on.exitCode, 0) << on.output;
  const DemoRun off = RunDemo(folder, slide + " --disable VEXA_Particles --screenshot \"" + without.string() + "\"");
  EXPECT_EQ(off.exitCode, 0) << off.output;
  const platform::DecodedImage a = platform_test::LoadPng(with), b = platform_test::LoadPng(without);
  SmokeLook look;
  if (!a.ok() || !b.ok() || a.rgba.size() != b.rgba.size()) return look;
  const std::size_t w = static_cast<std::size_t>(a.width), n = a.rgba.size() / 4;
  auto brightness = [](const platform::DecodedImage& image, std::size_t k) {
    return (image.rgba[4 * k] + image.rgba[4 * k + 1] + image.rgba[4 * k + 2]) / 3.0;
  };
  std::vector<double> added(n);
  for (std::size_t k = 0; k < n; ++k) added[k] = brightness(a, k) - brightness(b, k);
  int steep = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (added[k] <= 4.0) continue;
    ++look.pixels;
    look.brightness += brightness(a, k);
    for (const std::size_t next : {k + 1, k + w})
      if (next < n && added[next] > 4.0 && std::abs(added[next] - added[k]) > 24.0) ++steep;
  }
  if (look.pixels > 0) {
    look.brightness /= look.pixels;
    look.steepShare = static_cast<double>(steep) / look.pixels;
  }
  return look;
}

// The tyre smoke of a slide takes the scene's light: by day it is bright, at
// night it stays dark (no glowing), and at night, over the dark road, it is
// soft puffs without a tile's edges.
TEST(DemoNightGpu, SlideSmokeIsSoftAndDarkAtNight) {
  platform_test::TempFolder folder;
  const SmokeLook day = LookOfSlideSmoke(folder, "Drive");
  const SmokeLook night = LookOfSlideSmoke(folder, "Night");
  EXPECT_GT(day.pixels, 20000);
  EXPECT_GT(night.pixels, 20000);
  EXPECT_LT(night.brightness, day.brightness * 0.4) << "night " << night.brightness << ", day " << day.brightness;
  EXPECT_LT(night.steepShare, 0.002);
}

// The demo car's engine written to a WAV file while the throttle is held:
// every second of the recording is well above silence.
TEST(DemoAudio, HeldThrottleWritesTheEngineSoundToAWavFile) {
  platform_test::TempFolder folder;
  const std::string wav = (folder.path() / "engine.wav").string();
  const DemoRun run = RunDemo(folder, "--scene Drive --seconds 3 --hold w --audio \"wav:" + wav + "\"");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const platform_test::WavSamples sound = platform_test::LoadWav(wav);
  ASSERT_EQ(sound.sampleRate, 48000);
  ASSERT_EQ(sound.channels, 2);
  const std::size_t second = 48000 * 2;
  const std::vector<float>& samples = sound.samples;
  ASSERT_GE(samples.size(), 3 * second);
  for (std::size_t s = 0; s + second <= samples.size(); s += second) {
    double energy = 0.0;
    for (std::size_t i = s; i < s + second; ++i)
      energy += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
    EXPECT_GT(std::sqrt(energy / static_cast<double>(second)), 0.02) << "second " << s / second;
  }
}

// A car thrown sideways with the handbrake held is clearly heard over the
// same car standing with the handbrake held: its tyres skid on the road. The
// level is A-weighted, as the ear hears it, over the slide's first seconds;
// the skid must not clip the mix either.
TEST(DemoAudio, AHandbrakeSlideSoundsWellAboveTheStandingCar) {
  struct Run {
    const char* start;
    double levelDb = 0.0;
    float peak = 0.0f;
  };
  Run runs[] = {{"slide"}, {"road"}};
  for (Run& r : runs) {
    platform_test::TempFolder folder;
    const std::string wav = (folder.path() / "skid.wav").string();
    const DemoRun run =
        RunDemo(folder, std::string("--scene Drive --seconds 3 --hold space --start ") + r.start + " --audio \"wav:" + wav + "\"");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const platform_test::WavSamples sound = platform_test::LoadWav(wav);
    ASSERT_EQ(sound.sampleRate, 48000);
    ASSERT_GE(sound.Frames(), 2u * 48000u);
    r.levelDb = platform_test::AWeightedLevelDb(sound, 48000 / 4, 2 * 48000);
    for (float v : sound.samples) r.peak = std::max(r.peak, std::fabs(v));
  }
  EXPECT_GE(runs[0].levelDb, runs[1].levelDb + 6.0) << "slide " << runs[0].levelDb << " dB(A), standing "
                                                    << runs[1].levelDb << " dB(A)";
  EXPECT_LT(runs[0].peak, 1.0f);
}

// ---------------------------------------------------------------------------
// Light effects: the headlight pool at night and the blob shadow by day.

// Mean brightness (0..255, the mean of the three channels) of a PNG's
// rectangle given as shares of its width and height (top left origin).
double RegionBrightness(const std::filesystem::path& png, double x0, double x1, double y0, double y1) {
  const platform::DecodedImage image = platform_test::LoadPng(png);
  if (!image.ok()) return 0.0;
  double sum = 0.0;
  int count = 0;
  for (int y = static_cast<int>(y0 * image.height); y < static_cast<int>(y1 * image.height); ++y)
    for (int x = static_cast<int>(x0 * image.width); x < static_cast<int>(x1 * image.width); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                             static_cast<std::size_t>(x)) * 4;
      sum += (image.rgba[i] + image.rgba[i + 1] + image.rgba[i + 2]) / 3.0;
      ++count;
    }
  return count > 0 ? sum / count : 0.0;
}

// At night the light pool brightens the road ahead of the player car, seen
// beside its body by the chase camera; without the light cones it does not.
TEST(DemoNightGpu, TheHeadlightPoolBrightensTheRoadAheadUnlessLightConesAreDisabled) {
  platform_test::TempFolder folder;
  const auto lit = folder.path() / "beams.png";
  const auto plain = folder.path() / "plain.png";
  const DemoRun on = RunDemo(folder, "--scene Night --seconds 3 --audio null --screenshot \"" + lit.string() + "\"");
  ASSERT_EQ(on.exitCode, 0) << on.output;
  const DemoRun off = RunDemo(folder, "--scene Night --seconds 3 --audio null --disable VEXA_LightCones --screenshot \"" +
                                          plain.string() + "\"");
  ASSERT_EQ(off.exitCode, 0) << off.output;
  for (const double x0 : {0.25, 0.625}) {  // left and right of the car's body
    const double with = RegionBrightness(lit, x0, x0 + 0.125, 0.46, 0.66);
    const double without = RegionBrightness(plain, x0, x0 + 0.125, 0.46, 0.66);
    EXPECT_GT(with, without * 1.4) << x0;
    EXPECT_GT(with - without, 6.0) << x0;
  }
}

// By day the blob shadow darkens the ground under the player car.
TEST(DemoDriveGpu, TheBlobShadowDarkensTheGroundUnderTheCar) {
  platform_test::TempFolder folder;
  const auto shaded = folder.path() / "shadow.png";
  const auto bare = folder.path() / "bare.png";
  const DemoRun on = RunDemo(folder, "--scene Drive --seconds 3 --audio null --screenshot \"" + shaded.string() + "\"");
  ASSERT_EQ(on.exitCode, 0) << on.output;
  const DemoRun off =
      RunDemo(folder, "--scene Drive --seconds 3 --audio null --disable VEXA_FakeShadow --screenshot \"" + bare.string() + "\"");
  ASSERT_EQ(off.exitCode, 0) << off.output;
  const double with = RegionBrightness(shaded, 0.34, 0.66, 0.92, 0.99);
  const double without = RegionBrightness(bare, 0.34, 0.66, 0.92, 0.99);
  EXPECT_LT(with, without * 0.7);
}

// A full-throttle run shifts up through the gears; each gear change plays a
// one-shot from the vehicle sound's pool, and the run says how many it played.
TEST(DemoAudio, AFullThrottleRunPlaysAPooledOneShotPerGearChange) {
  platform_test::TempFolder folder;
  const DemoRun run = RunDemo(folder, "--scene Drive --seconds 15 --hold w --audio null");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::size_t at = run.output.find("vehicle audio of 'VEXA_DemoCar(Clone)': ");
  ASSERT_NE(at, std::string::npos) << run.output;
  int pooled = -1;
  int changes = -1;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "vehicle audio of 'VEXA_DemoCar(Clone)': %d pooled one-shots, %d gear changes",
                        &pooled, &changes),
            2)
      << run.output;
  EXPECT_GE(changes, 1) << run.output;
  EXPECT_GE(pooled, changes) << run.output;
}

// Pixels that differ by more than a little between two screenshots of one size.
int DifferentPixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  const platform::DecodedImage x = platform_test::LoadPng(a);
  const platform::DecodedImage y = platform_test::LoadPng(b);
  EXPECT_TRUE(x.ok() && y.ok());
  EXPECT_EQ(x.rgba.size(), y.rgba.size());
  int count = 0;
  for (std::size_t i = 0; i + 3 < std::min(x.rgba.size(), y.rgba.size()); i += 4) {
    int d = 0;
    for (std::size_t c = 0; c < 3; ++c) d += std::abs(int(x.rgba[i + c]) - int(y.rgba[i + c]));
    if (d > 12) ++count;
  }
  return count;
}

// The car stands with its engine running: its exhaust tips smoke behind it,
// which the chase camera sees; with the exhausts disabled there is no smoke.
TEST(DemoDriveGpu, TheStandingCarSmokesFromItsExhaustTips) {
  platform_test::TempFolder folder;
  const auto smoky = folder.path() / "smoke.png";
  const auto clear = folder.path() / "clear.png";
  const DemoRun on = RunDemo(folder, "--scene Drive --seconds 3 --audio null --screenshot \"" + smoky.string() + "\"");
  ASSERT_EQ(on.exitCode, 0) << on.output;
  const DemoRun off =
      RunDemo(folder, "--scene Drive --seconds 3 --audio null --disable VEXA_Exhaust --screenshot \"" + clear.string() + "\"");
  ASSERT_EQ(off.exitCode, 0) << off.output;
  EXPECT_NE(off.output.find("--disable kept"), std::string::npos) << off.output;
  EXPECT_GT(DifferentPixels(smoky, clear), 200);
}

}  // namespace
}  // namespace apps_test
