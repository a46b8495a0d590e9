// Every demo command the README quotes, run headless as a reader would paste
// it: each ends well and its log stays readable (no line repeated more than
// five times, no sound-library noise, no dent that moved nothing, no crash
// shot ended without a reason, no dent measured far from its impact); and the
// README's fuzz command keeps new corpus entries out of the tracked corpus.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace apps_test {
namespace {

// The README's code spans, each with its line breaks and runs of spaces made one space.
std::vector<std::string> ReadmeCodeSpans() {
  std::stringstream text;
  text << std::ifstream(VEXA_README_PATH).rdbuf();
  const std::string readme = text.str();
  std::vector<std::string> spans;
  for (std::size_t at = readme.find('`'); at != std::string::npos;) {
    const std::size_t end = readme.find('`', at + 1);
    if (end == std::string::npos) break;
    std::string span;
    for (char c : readme.substr(at + 1, end - at - 1)) {
      if (c == '\n') c = ' ';
      if (c == ' ' && (span.empty() || span.back() == ' ')) continue;
      span += c;
    }
    spans.push_back(span);
    at = readme.find('`', end + 1);
  }
  return spans;
}

// The demo's arguments of each headless command the README quotes.
std::vector<std::string> ReadmeDemoCommands() {
  std::vector<std::string> commands;
  for (std::string span : ReadmeCodeSpans()) {
    for (const char* program : {"build/release/vexa-demo ", "vexa-demo "})
      if (span.rfind(program, 0) == 0) span = span.substr(std::string(program).size());
    if (span.rfind("--headless", 0) != 0) continue;
    bool known = false;
    for (const std::string& c : commands) known = known || c == span;
    if (!known) commands.push_back(span);
  }
  return commands;
}

struct CommandRun {
  std::string command;
  int exitCode = -1;
  std::vector<std::string> lines;
};

CommandRun RunInFolder(const std::filesystem::path& folder, const std::string& arguments) {
  std::filesystem::create_directories(folder);
  const std::string log = (folder / "run.txt").string();
  const std::string command = "cd \"" + folder.string() + "\" && \"" + VEXA_DEMO_PATH + "\" --data-dir \"" +
                              (folder / "data").string() + "\" " + arguments + " > \"" + log + "\" 2>&1";
  const int status = std::system(command.c_str());
  CommandRun run;
  run.command = arguments;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

TEST(DemoReadmeGpu, EveryQuotedCommandEndsWellWithAReadableLog) {
  const std::vector<std::string> commands = ReadmeDemoCommands();
  ASSERT_GE(commands.size(), 10u) << "the README quotes its demo commands";
  platform_test::TempFolder folder;
  // Three runs at a time: the machine is shared.
  std::vector<CommandRun> runs;
  for (std::size_t first = 0; first < commands.size(); first += 3) {
    std::vector<std::future<CommandRun>> batch;
    for (std::size_t i = first; i < commands.size() && i < first + 3; ++i)
      batch.push_back(std::async(std::launch::async, RunInFolder, folder.path() / std::to_string(i), commands[i]));
    for (auto& run : batch) runs.push_back(run.get());
  }
  const std::regex farther("none farther than ([0-9.]+) m");
  for (const CommandRun& run : runs) {
    SCOPED_TRACE(run.command);
    std::string output;
    for (const std::string& line : run.lines) output += line + "\n";
    if (output.find("no OpenGL 3.3 context could be made") != std::string::npos) continue;
    EXPECT_EQ(run.exitCode, 0) << output;
    std::map<std::string, int> counts;
    for (const std::string& line : run.lines) {
      // Said once for each car that authors its final drive ratio.
      if (line.rfind("[VEXA] autoCalculateDifferentialRatio on", 0) == 0) continue;
      ++counts[line];
      EXPECT_NE(line.rfind("ALSA lib", 0), 0u) << "the sound library's own messages stay off the terminal";
      EXPECT_EQ(line.find("dented: 0 of"), std::string::npos) << line;
      EXPECT_EQ(line.find("shot ended ()"), std::string::npos) << line;
      std::smatch distance;
      if (std::regex_search(line, distance, farther)) {
        EXPECT_LT(std::stof(distance[1]), 3.0f) << line;
      }
    }
    for (const auto& [line, count] : counts) EXPECT_LE(count, 5) << line;
  }
}

// libFuzzer writes what it finds into the first corpus folder it is given:
// the README's fuzz command names one in the build tree first.
TEST(DemoReadme, TheFuzzCommandWritesNewCorpusEntriesIntoTheBuildTree) {
  int commands = 0;
  for (const std::string& span : ReadmeCodeSpans()) {
    const std::size_t program = span.find("fuzz/vexa_fuzz_");
    if (program == std::string::npos || span.find(' ', program) == std::string::npos) continue;
    ++commands;
    std::istringstream words(span.substr(span.find(' ', program)));
    std::string folder;
    while (words >> folder && folder[0] == '-') {}
    EXPECT_EQ(folder.rfind("build/", 0), 0u) << span;
  }
  EXPECT_GT(commands, 0);
}

}  // namespace
}  // namespace apps_test
