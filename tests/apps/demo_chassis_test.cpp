// The Chassis scene on headless screenshots: the shell key hides the body
// shell and shows the running gear where the body was; steering turns the
// front uprights and moves the rack; no rig logs a failure.
#include <gtest/gtest.h>

#include <sys/wait.h>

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

// Runs the Chassis scene headless with `arguments`, a screenshot to `png`; the exit code.
int RunChassis(const platform_test::TempFolder& folder, const std::string& arguments,
               const std::filesystem::path& png, std::string& output) {
  const std::string log = (folder.path() / "run.txt").string();
  const std::string command = std::string("\"") + VEXA_DEMO_PATH + "\" --headless --audio null --scene Chassis --seconds 1 --data-dir \"" +
                              folder.path().string() + "\" " + arguments + " --screenshot \"" + png.string() +
                              "\" > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  output = text.str();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels of the shell's blue paint (dark red channel, blue well above green).
int ShellPixels(const platform::DecodedImage& image) {
  int count = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
    if (r < 60 && b > 90 && b > g + 25) ++count;
  }
  return count;
}

// Pixels that differ clearly between two shots of one size.
int Differing(const platform::DecodedImage& a, const platform::DecodedImage& b) {
  EXPECT_EQ(a.rgba.size(), b.rgba.size());
  int count = 0;
  for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
    int d = 0;
    for (std::size_t c = 0; c < 3; ++c) d += std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c]));
    if (d > 40) ++count;
  }
  return count;
}

void ExpectNoRigFailure(const std::string& output) {
  for (const char* lead : {"Mechanical chassis rig: ", "Mechanical visual rig: ", "Rear leaf visual: "})
    EXPECT_EQ(output.find(lead), std::string::npos) << output;
}

TEST(DemoChassisGpu, TheShellKeyShowsTheRunningGearAndSteeringTurnsTheUprights) {
  platform_test::TempFolder folder;
  const auto shell = folder.path() / "shell.png";
  const auto open = folder.path() / "open.png";
  const auto steered = folder.path() / "steered.png";
  std::string output;
  ASSERT_EQ(RunChassis(folder, "", shell, output), 0) << output;
  if (output.find("no OpenGL 3.3 context could be made") != std::string::npos) GTEST_SKIP() << "no OpenGL";
  ExpectNoRigFailure(output);
  ASSERT_EQ(RunChassis(folder, "--hold x", open, output), 0) << output;
  ExpectNoRigFailure(output);
  ASSERT_EQ(RunChassis(folder, "--hold x --hold a", steered, output), 0) << output;
  ExpectNoRigFailure(output);

  const platform::DecodedImage withShell = platform_test::LoadPng(shell);
  const platform::DecodedImage withoutShell = platform_test::LoadPng(open);
  const platform::DecodedImage steering = platform_test::LoadPng(steered);
  // The shell covers a large part of the view; hidden, little of its blue is left.
  const int covered = ShellPixels(withShell);
  EXPECT_GT(covered, 40000);
  EXPECT_LT(ShellPixels(withoutShell) * 4, covered);
  EXPECT_GT(Differing(withShell, withoutShell), 40000);
  // Steering moves the uprights, wheels and rack of the uncovered running gear.
  EXPECT_GT(Differing(withoutShell, steering), 500);
}

}  // namespace
