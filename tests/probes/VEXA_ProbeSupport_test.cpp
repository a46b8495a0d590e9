// The steps every harness shares: the check line (an em dash between
// spaces, also with an empty detail), the report file under the class's
// folder with its time-stamped name and the DONE line, a second report of
// the same name replacing the first, "save once, give back once", the wait
// on unscaled seconds at a time scale of 0, and the section rule (a section
// that throws is logged with the harness as context, reported to it, and the
// run goes on with the next section).

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace probe_support_test {

struct Row {
  std::string name;
  bool pass = false;
};
struct Sheet {
  bool allPass = true;
  std::vector<Row> rows;
};

}  // namespace probe_support_test

PLATFORM_FIELDS(probe_support_test::Row, name, pass)
PLATFORM_FIELDS(probe_support_test::Sheet, allPass, rows)

namespace {

using namespace QuorvaneGames;
using ProbeSupportTest = platform_test::RuntimeTest;

TEST(ProbeSupport, CheckLinesNameTheClassTheVerdictAndTheDetailAfterAnEmDash) {
  struct Case {
    bool pass;
    const char* detail;
    const char* line;
  };
  const Case cases[] = {
      {true, "speed 12 km/h", "VEXA_AudioProbe: PASS audio-blend \u2014 speed 12 km/h"},
      {false, "0.5 > 0.1", "VEXA_AudioProbe: FAIL audio-blend \u2014 0.5 > 0.1"},
      {true, "", "VEXA_AudioProbe: PASS audio-blend \u2014 "},
  };
  for (const Case& c : cases) EXPECT_EQ(ProbeCheckLine("VEXA_AudioProbe", c.pass, "audio-blend", c.detail), c.line);
}

TEST_F(ProbeSupportTest, AReportIsWrittenWholeUnderTheClassFolderAndTheDoneLineNamesIt) {
  platform_test::LogCapture log;
  const std::string fileName = ProbeReportFileName();
  ASSERT_EQ(fileName.size(), std::string("report_").size() + 15 + std::string(".json").size());
  EXPECT_TRUE(fileName.starts_with("report_2"));
  EXPECT_EQ(fileName.substr(15, 1), "_");
  EXPECT_TRUE(ProbeReportFileName("fleet").ends_with("_fleet.json"));

  probe_support_test::Sheet sheet;
  sheet.allPass = false;
  sheet.rows = {{"a", true}, {"b", false}};
  const auto path = WriteProbeReport("VEXA_DamageProbe", fileName, sheet);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, platform::Application::persistentDataPath() / "VEXA_DamageProbe" / fileName);
  const auto text = platform::Files::ReadAllText(*path);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value, platform::ToJsonText(sheet, true));
  EXPECT_LT(text.value.find("\"allPass\""), text.value.find("\"rows\""));  // fields in declaration order

  // A second report of the same second replaces the first.
  sheet.rows.clear();
  ASSERT_TRUE(WriteProbeReport("VEXA_DamageProbe", fileName, sheet).has_value());
  const auto files = platform::Files::ListFiles(path->parent_path());
  ASSERT_EQ(files.value.size(), 1u);
  EXPECT_EQ(platform::Files::ReadAllText(*path).value, platform::ToJsonText(sheet, true));

  LogProbeDone("VEXA_DamageProbe", false, *path);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_DamageProbe: DONE allPass=False -> " + path->string()));
}

TEST_F(ProbeSupportTest, AReportThatCannotBeWrittenIsAnErrorAndNoPath) {
  platform_test::LogCapture log;
  // A file where the class folder should be.
  const auto blocker = platform::Application::persistentDataPath() / "VEXA_CrashCamProbe";
  ASSERT_TRUE(platform::Files::WriteAllText(blocker, "not a folder"));
  EXPECT_FALSE(WriteProbeReportText("VEXA_CrashCamProbe", "report_x.json", "{}").has_value());
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "VEXA_CrashCamProbe: could not write the report "));
}

TEST(ProbeSupport, AValueIsSavedOnceAndGivenBackOnce) {
  bool timeScaleMutated = false;
  float savedTimeScale = -1.0f;
  EXPECT_TRUE(SaveOnce(timeScaleMutated, savedTimeScale, 0.5f));
  EXPECT_FALSE(SaveOnce(timeScaleMutated, savedTimeScale, 0.2f));  // the value from before the first change stays
  EXPECT_EQ(savedTimeScale, 0.5f);
  EXPECT_TRUE(GiveBackOnce(timeScaleMutated));
  EXPECT_FALSE(GiveBackOnce(timeScaleMutated));
}

// Runs routines on a behaviour the test owns.
class SectionHost : public platform::Behaviour {
  PLATFORM_TYPE(SectionHost, platform::Behaviour, "Tests.ProbeSectionHost", 0)
};

platform::Coroutine ProbeSupportThrowingSection() {
  co_await platform::NextFrame{};
  throw std::runtime_error("boom");
}

platform::Coroutine ProbeSupportCountingSection(int& ran) {
  co_await platform::NextFrame{};
  ++ran;
}

platform::Coroutine ProbeSupportRun(platform::Ref<const platform::Object> host, std::vector<std::string>& threw,
                                    int& ran) {
  auto record = [&threw](const std::string& detail) { threw.push_back(detail); };
  co_await RunProbeSection(ProbeSupportThrowingSection(), "crash-section", host, record);
  co_await RunProbeSection(ProbeSupportCountingSection(ran), "repair-section", host, record);
}

TEST_F(ProbeSupportTest, ASectionThatThrowsIsLoggedReportedAndTheRunGoesOn) {
  platform_test::LogCapture log;
  auto* host = platform::GameObject::Create("host")->AddComponent<SectionHost>();
  std::vector<std::string> threw;
  int ran = 0;
  // A driver watching the log can tell this exception from one that ends a run.
  std::vector<bool> inSection;
  platform::Debug::Subscribe(&inSection, [&inSection](const platform::LogLine& line) {
    if (line.kind == platform::LogKind::Exception) inSection.push_back(LoggingSectionException());
  });
  host->StartCoroutine(ProbeSupportRun(host, threw, ran));
  rt().RunFrames(4);
  platform::Debug::Unsubscribe(&inSection);
  EXPECT_EQ(inSection, std::vector<bool>{true});
  EXPECT_FALSE(LoggingSectionException());
  ASSERT_EQ(threw.size(), 1u);
  EXPECT_EQ(threw[0], "crash-section threw std::runtime_error: boom");
  EXPECT_EQ(ran, 1);
  ASSERT_EQ(log.Count(platform::LogKind::Exception), 1u);
  for (const platform::LogLine& line : log.lines())
    if (line.kind == platform::LogKind::Exception) {
      EXPECT_EQ(line.context.get(), host);
    }
}

platform::Coroutine ProbeSupportWaitThenMark(float seconds, bool& done) {
  co_await WaitUnscaledSeconds(seconds);
  done = true;
}

TEST_F(ProbeSupportTest, TheUnscaledWaitRunsOnAtATimeScaleOfZero) {
  platform::Time::SetTimeScale(0.0f);
  auto* host = platform::GameObject::Create("host")->AddComponent<SectionHost>();
  bool done = false;
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  host->StartCoroutine(ProbeSupportWaitThenMark(0.5f, done));
  while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < 2.0) rt().Frame();
  EXPECT_TRUE(done);
  const double waited = platform::Time::realtimeSinceStartupAsDouble() - start;
  EXPECT_GE(waited, 0.5);
  EXPECT_LT(waited, 0.6);
  EXPECT_EQ(platform::Time::time(), 0.0f);
}

}  // namespace
