#pragma once
// One headless run of the demo that saves a screenshot of its last frame,
// with silent sound and a data folder of its own, and what it printed.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "vexa/platform/render/image_file.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"

namespace apps_test {

struct DemoShot {
  int exitCode = -1;
  std::string output;
  platform::DecodedImage image;  // read only when the run ended with 0
};

// Runs `vexa-demo --headless --audio null <arguments>` with the picture and
// the log named `name` in the folder.
inline DemoShot RunDemoScreenshot(const platform_test::TempFolder& folder, const std::string& name,
                                  const std::string& arguments) {
  DemoShot shot;
  const std::filesystem::path png = folder.path() / (name + ".png");
  const std::string log = (folder.path() / (name + ".txt")).string();
  const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 \"") + VEXA_DEMO_PATH +
                              "\" --headless --audio null --data-dir \"" + (folder.path() / name).string() +
                              "\" --screenshot \"" + png.string() + "\" " + arguments + " > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  shot.output = text.str();
  shot.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (shot.exitCode == 0) shot.image = platform_test::LoadPng(png);
  return shot;
}

}  // namespace apps_test
