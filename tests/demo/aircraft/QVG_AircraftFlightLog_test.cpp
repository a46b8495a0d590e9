// The aircraft's flight log: when it is written, what it holds, its name,
// and what a file error or an interrupted write leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/demo/aircraft/QVG_AircraftAutopilot.h"
#include "vexa/demo/aircraft/QVG_AircraftBuilder.h"
#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/json_record.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames::Aircraft;
using Phase = QVG_AircraftAutopilot::FlightPhase;
namespace fs = std::filesystem;

// Lets a built aircraft fly under its autopilot and compares the number of writes, the samples in
// memory and the file on disk. The constructor sets equal step and frame times and lays a floor,
// Aircraft builds a silent plane with recording on or off, and StepUntil runs frames up to a phase
// or a sample count. Log lines are captured for the whole test, because failed writes show up as
// warnings. The write fault and the data path are process-wide settings, so a test that changes
// one also has to put it back.
class AircraftFlightLogTest : public platform_test::RuntimeTest {
 protected:
  AircraftFlightLogTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    // With the frame time equal to the physics step, each frame runs one step and 50 frames make a
    // second, which StepUntil relies on.
    platform::Time::SetCaptureDeltaTime(0.02f);
    auto* floor = platform::GameObject::Create("Ground")->AddComponent<platform::BoxCollider>();
    floor->SetSize({6000.0f, 1.0f, 6000.0f});
    // The box is 1 m thick and centred half a metre down, which puts its top face at height 0.
    floor->SetCenter({0.0f, -0.5f, 0.0f});
  }
  // Runs after a failed assertion too, so a fault left set cannot reach the next test.
  ~AircraftFlightLogTest() override { platform::Files::SetWriteFaultForTesting(platform::WriteFault::None); }

  static QVG_AircraftAutopilot* Aircraft(bool record = true) {
    QVG_AircraftPlacement placement;
    placement.withSound = false;
    QVG_AircraftAutopilot* autopilot = QVG_BuildAircraft(placement);
    autopilot->recordTelemetry = record;
    return autopilot;
  }
  // Steps until `until` holds or `seconds` pass.
  template <class F>
  void StepUntil(float seconds, F until) {
    // The condition is tested before each frame, so one that already holds runs none. Running out
    // of time is not reported; the caller has to check the state it waited for.
    for (int i = 0; i < static_cast<int>(seconds * 50.0f) && !until(); ++i) rt().RunFrames(1);
  }
  static nlohmann::ordered_json ReadLog(const std::string& path) {
    const auto text = platform::Files::ReadAllText(path);
    EXPECT_TRUE(text.ok()) << text.message();
    // Exceptions are turned off, so malformed text gives a discarded value instead of a throw. The
    // ordered type keeps the keys as they stand in the file, which the key order checks need.
    return nlohmann::ordered_json::parse(text.value, nullptr, false);
  }
  platform_test::LogCapture log_;
};

TEST_F(AircraftFlightLogTest, WrittenAtPhaseChangesEveryTenthSampleAndOnDisable) {
  QVG_AircraftAutopilot* autopilot = Aircraft();
  const fs::path path = autopilot->ReportPath();
  EXPECT_EQ(path.parent_path(), platform::Application::persistentDataPath());
  const std::string name = path.filename().string();
  ASSERT_EQ(name.size(), std::string("AircraftFlight-yyyyMMdd-HHmmss.json").size()) << name;
  EXPECT_EQ(name.rfind("AircraftFlight-", 0), 0u);
  // The prefix takes 15 characters and the date 8, so index 23 is the hyphen between date and
  // time.
  EXPECT_EQ(name[23], '-');

  // The first sample in the first step, then one a second: the tenth (at 9 s)
  // writes the log, as does the change to Takeoff at 5 s.
  rt().RunFrames(1);
  ASSERT_EQ(autopilot->Samples().size(), 1u);
  EXPECT_NEAR(autopilot->Samples()[0].time, 0.02f, 1e-6f);
  EXPECT_EQ(autopilot->ReportWrites(), 0);
  EXPECT_FALSE(platform::Files::FileExists(path));
  StepUntil(5.0f, [&] { return autopilot->Phase() == Phase::Takeoff; });
  EXPECT_EQ(autopilot->ReportWrites(), 1);
  EXPECT_TRUE(platform::Files::FileExists(path));
  StepUntil(5.0f, [&] { return autopilot->Samples().size() == 10; });
  EXPECT_EQ(autopilot->ReportWrites(), 2);
  const std::vector<QVG_FlightSample>& samples = autopilot->Samples();
  // An interval may come out one step of 0.02 s long or short, hence the tolerance just above
  // that.
  for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_NEAR(samples[i].time - samples[i - 1].time, 1.0f, 0.021f);

  const nlohmann::ordered_json log = ReadLog(path.string());
  std::vector<std::string> keys;
  for (const auto& [key, value] : log.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"phase", "landings", "departures", "turnarounds", "takeoffDistance",
                                            "touchdownVerticalSpeed", "touchdownAirspeed", "stopDistance",
                                            "maxHeight", "samples"}));
  EXPECT_EQ(log["phase"], "Takeoff");
  ASSERT_EQ(log["samples"].size(), 10u);
  std::vector<std::string> sampleKeys;
  for (const auto& [key, value] : log["samples"][0].items()) sampleKeys.push_back(key);
  EXPECT_EQ(sampleKeys, (std::vector<std::string>{"time", "speed", "height", "verticalSpeed", "alpha", "lift",
                                                  "progress", "crossTrack", "throttle", "pitch", "bank", "phase",
                                                  "grounded"}));
  EXPECT_EQ(log["samples"][0]["phase"], "Waiting");
  EXPECT_EQ(log["samples"][3]["grounded"], true);
  // Compared exactly: the time has to survive the trip through text without losing a bit of the
  // float.
  EXPECT_EQ(log["samples"][9]["time"].get<float>(), samples[9].time);

  // Disabling writes once more although no phase has changed and no further tenth sample is due.
  autopilot->SetEnabled(false);
  EXPECT_EQ(autopilot->ReportWrites(), 3);
}

TEST_F(AircraftFlightLogTest, NoSamplesWhileParkedAndNoFileWhenNotRecording) {
  QVG_AircraftAutopilot* autopilot = Aircraft(false);
  // Keeps the aircraft in Parked; with repeated flights it would go on to taxi back.
  autopilot->repeatFlights = false;
  StepUntil(400.0f, [&] { return autopilot->Phase() == Phase::Parked; });
  ASSERT_EQ(autopilot->Phase(), Phase::Parked);
  const std::size_t parked = autopilot->Samples().size();
  // The condition never holds, so the full 1000 frames run. At one sample a second, sampling while
  // parked would add about 20.
  StepUntil(20.0f, [] { return false; });
  EXPECT_EQ(autopilot->Samples().size(), parked);
  autopilot->SetEnabled(false);
  EXPECT_EQ(autopilot->ReportWrites(), 0);
  EXPECT_FALSE(platform::Files::FileExists(autopilot->ReportPath()));
  // Searches the whole data folder, so a log written under some other name would be caught too.
  const auto files = platform::Files::ListFiles(platform::Application::persistentDataPath(), ".json");
  EXPECT_TRUE(files.value.empty());
}

TEST_F(AircraftFlightLogTest, AFolderThatCannotBeWrittenWarnsAndTheFlightGoesOn) {
  // The data folder's parent is a file: the folder can be neither made nor written.
  const fs::path blocker = platform::Application::persistentDataPath() / "blocker";
  ASSERT_TRUE(platform::Files::CreateDirectory(blocker.parent_path()).ok());
  ASSERT_TRUE(platform::Files::WriteAllText(blocker, "in the way").ok());
  // Set before the aircraft is built, so that the autopilot chooses its report path under the
  // blocked folder.
  platform::Application::SetPersistentDataPath(blocker / "data");
  QVG_AircraftAutopilot* autopilot = Aircraft();
  StepUntil(60.0f, [&] { return autopilot->Phase() == Phase::Climb; });
  platform::Application::SetPersistentDataPath({});
  EXPECT_EQ(autopilot->Phase(), Phase::Climb);
  // The counter includes attempts that failed, since no write can succeed here.
  EXPECT_GE(autopilot->ReportWrites(), 2);
  EXPECT_TRUE(log_.Contains(platform::LogKind::Warning, "Aircraft telemetry could not be saved: "));
}

TEST_F(AircraftFlightLogTest, AnInterruptedWriteLeavesThePreviousLogWhole) {
  QVG_AircraftAutopilot* autopilot = Aircraft();
  StepUntil(10.0f, [&] { return autopilot->Phase() == Phase::Takeoff; });
  // The first write, made at the change to Takeoff, is the content that has to survive.
  const auto before = platform::Files::ReadAllText(autopilot->ReportPath());
  ASSERT_TRUE(before.ok());
  // New content reaches the log's own name only by the rename, so stopping just before it leaves
  // the old file in place.
  platform::Files::SetWriteFaultForTesting(platform::WriteFault::StopBeforeRename);
  StepUntil(10.0f, [&] { return autopilot->Samples().size() == 10; });
  EXPECT_EQ(autopilot->ReportWrites(), 2);
  EXPECT_TRUE(log_.Contains(platform::LogKind::Warning, "Aircraft telemetry could not be saved: "));
  platform::Files::SetWriteFaultForTesting(platform::WriteFault::None);
  const auto after = platform::Files::ReadAllText(autopilot->ReportPath());
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after.value, before.value);
  nlohmann::json parsed;
  EXPECT_TRUE(platform::ParseJson(after.value, parsed));
  EXPECT_EQ(parsed["phase"], "Takeoff");
}

TEST_F(AircraftFlightLogTest, TwoAutopilotsWakingInTheSameSecondWriteTwoFiles) {
  QVG_AircraftAutopilot* first = Aircraft();
  QVG_AircraftAutopilot* second = Aircraft();
  QVG_AircraftAutopilot* third = Aircraft();
  const fs::path a = first->ReportPath(), b = second->ReportPath(), c = third->ReportPath();
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_NE(a, c);
  // The first 30 characters are the prefix, date, hyphen and time (15 + 8 + 1 + 6). The numbered
  // suffix is expected only if both names carry the same second; if the clock ticked between the
  // two builds, the names differ anyway.
  if (a.stem().string().substr(0, 30) == b.stem().string().substr(0, 30)) {
    EXPECT_EQ(b.stem().string(), a.stem().string() + " (2)");
  }
  // Disabling is what makes each autopilot write here, as no frame has run.
  first->SetEnabled(false);
  second->SetEnabled(false);
  third->SetEnabled(false);
  for (const fs::path& p : {a, b, c}) EXPECT_TRUE(platform::Files::FileExists(p)) << p;

  // Once its autopilot is gone, the first name is still taken by its file;
  // a copy of an aircraft chooses a name of its own, and destroying the copy
  // frees only that one.
  platform::DestroyImmediate(&first->gameObject());
  QVG_AircraftAutopilot* later = Aircraft();
  for (const fs::path& p : {a, b, c}) EXPECT_NE(fs::path(later->ReportPath()), p);
  platform::GameObject* copy = platform::Instantiate(later->gameObject());
  const std::string copied = copy->GetComponent<QVG_AircraftAutopilot>()->ReportPath();
  EXPECT_NE(copied, later->ReportPath());
  platform::DestroyImmediate(copy);
  // Had destroying the copy released the name of its source, this new aircraft could take it.
  EXPECT_NE(Aircraft()->ReportPath(), later->ReportPath());
}

}  // namespace
