// The replay probe's rewind experiment: both rewind logs and the stability
// line in their order, the authored ESP switch given back (also when the
// probe is disabled while ESP is held off), a car without a stability
// module, a refused replay, and a car with more wheels than a log judges.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayProbe;
using QuorvaneGames::VEXA_Stability;

// Photo mode and the authored ESP switch are the two inputs these tests vary. Each test gets a
// player car, starts the experiment on a fresh probe and runs frames, then compares the probe's
// metrics and results with names built by the helpers here. The photo mode flag is static and
// outlives a test, so the destructor clears it; left set, it would make the replay start of a
// later test be refused.
class ReplayProbeRewindExperimentTest : public replay_probe_test::ReplayProbeTest {
 protected:
  ~ReplayProbeRewindExperimentTest() override { QuorvaneGames::VEXA_PhotoMode::IsActive = false; }
  // The car's stability module with ESP switched on (null without one).
  static VEXA_Stability* StabilityWithESPOn(VEXA_CarController* vehicle) {
    VEXA_Stability* stability = vehicle->Stability().get();
    // ESP must be on before the run starts: the second log holds it off, so only an authored value
    // of true lets a test tell a restored switch from one that was left off.
    if (stability != nullptr) stability->ESP = true;
    return stability;
  }
  static std::vector<std::string> MetricNames(const VEXA_ReplayProbe& probe) {
    std::vector<std::string> names;
    for (const auto& m : probe.metrics) names.push_back(m.name);
    return names;
  }
  // Builds the names of one log in recording order, wheels first and the assists line last. For
  // "espOff" and 4 wheels that is rewind.espOff.wheel0 to rewind.espOff.wheel3, then
  // rewind.espOff.assists.
  static std::vector<std::string> LogMetrics(const std::string& label, int wheels) {
    std::vector<std::string> names;
    for (int j = 0; j < wheels; ++j) names.push_back("rewind." + label + ".wheel" + std::to_string(j));
    names.push_back("rewind." + label + ".assists");
    return names;
  }
};

TEST_F(ReplayProbeRewindExperimentTest, BothLogsAndTheStabilityLineInOrderWithESPGivenBack) {
  platform_test::LogCapture log;
  VEXA_CarController* vehicle = Player();
  VEXA_Stability* stability = StabilityWithESPOn(vehicle);
  ASSERT_NE(stability, nullptr);
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunRewindExperiment();
  ASSERT_NE(FramesUntilFinished(*probe), -1);

  EXPECT_TRUE(log.Contains("VEXA_ReplayProbe: rewind experiment on '" + vehicle->gameObject().name() +
                           "' drivetrain="));
  // The streamed text is evaluated only when the expectation fails, so results[0] is not read
  // while the vector is empty.
  EXPECT_TRUE(probe->results.empty()) << probe->results[0].name << ": " << probe->results[0].detail;
  std::vector<std::string> expected = LogMetrics("assistsAsAuthored", 4);
  for (const std::string& name : LogMetrics("espOff", 4)) expected.push_back(name);
  expected.push_back("rewind.stability");
  // Four wheels give 5 + 5 + 1 = 11 names. This is an ASSERT because the checks below pick metrics
  // by name ending and take the last one as the stability line.
  ASSERT_EQ(MetricNames(*probe), expected);
  for (std::size_t k = 0; k < probe->metrics.size(); ++k) {
    const std::string& value = probe->metrics[k].value;
    if (probe->metrics[k].name.ends_with(".assists")) {
      EXPECT_TRUE(value.starts_with("samples=")) << value;
      EXPECT_EQ(value.find("samples=0 "), std::string::npos) << "the rewind sampled nothing: " << value;
    } else if (probe->metrics[k].name.find(".wheel") != std::string::npos) {
      const bool tagged = value.find("(driven) flip=") != std::string::npos ||
                          value.find("(free) flip=") != std::string::npos;
      EXPECT_TRUE(tagged) << value;
      EXPECT_NE(value.find("Nm mean|rpm|="), std::string::npos) << value;
    }
  }
  // ABS and TCS are read from the module, so the text follows whatever the car carries. Only ESP
  // is a fixed True, because this test switched it on.
  EXPECT_EQ(probe->metrics.back().value, "authored ESP=True ABS=" + platform::FormatBool(stability->ABS) +
                                             " TCS=" + platform::FormatBool(stability->TCS) +
                                             "; ESP restored to True");
  EXPECT_TRUE(stability->ESP);
  EXPECT_FALSE(QuorvaneGames::VEXA_ReplayDirector::IsActive());
}

TEST_F(ReplayProbeRewindExperimentTest, DisabledWhileESPIsHeldOffTheAuthoredSwitchComesBack) {
  platform_test::LogCapture log;
  VEXA_Stability* stability = StabilityWithESPOn(Player());
  ASSERT_NE(stability, nullptr);
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunRewindExperiment();
  int frames = 0;
  // The assists line closes the first log, so its appearance in the captured log marks the moment
  // before the ESP-off half. The frame limit keeps a stalled run from looping forever, and the
  // ASSERT after the loop tells that case apart.
  while (!log.Contains("METRIC rewind.assistsAsAuthored.assists") && frames < 20000) {
    rt().Frame();
    ++frames;
  }
  ASSERT_TRUE(log.Contains("METRIC rewind.assistsAsAuthored.assists"));
  rt().RunFrames(5);
  EXPECT_FALSE(stability->ESP);  // held off for the second log
  // No frame runs between this call and the checks, so the switch and the replay must be given
  // back within the disabling itself.
  probe->SetEnabled(false);
  EXPECT_TRUE(stability->ESP);
  EXPECT_FALSE(QuorvaneGames::VEXA_ReplayDirector::IsActive());
}

TEST_F(ReplayProbeRewindExperimentTest, ACarWithoutStabilityAndARefusedReplayStillReport) {
  // No stability module: both logs count no assist step.
  VEXA_CarController* vehicle = Player();
  platform::DestroyImmediate(vehicle->GetComponentInChildren<VEXA_Stability>(true));
  VEXA_ReplayProbe* probe = AddProbe();
  probe->reportLabel = "plain";
  probe->RunRewindExperiment();
  ASSERT_NE(FramesUntilFinished(*probe), -1);
  // Two logs of four wheels and one assists line, plus the stability line: the assists lines sit
  // at 4 and 9, the stability line at 10.
  ASSERT_EQ(probe->metrics.size(), 11u);
  // Cutting at the first space drops the leading sample count, which depends on the run, and
  // leaves the two counters to compare exactly.
  EXPECT_EQ(probe->metrics[4].value.substr(probe->metrics[4].value.find(' ')), " ESPEngaged=0 ABSEngaged=0");
  EXPECT_EQ(probe->metrics[9].value.substr(probe->metrics[9].value.find(' ')), " ESPEngaged=0 ABSEngaged=0");
  EXPECT_EQ(probe->metrics[10].value, "no VEXA_Stability");

  // A refused replay: the start fails with its reason, then the run restores and reports.
  QuorvaneGames::VEXA_PhotoMode::IsActive = true;
  // A second probe keeps the eleven metrics of the first run out of the checks below.
  VEXA_ReplayProbe* refused = AddProbe();
  refused->reportLabel = "refused";
  refused->RunRewindExperiment();
  ASSERT_NE(FramesUntilFinished(*refused), -1);
  ASSERT_EQ(refused->results.size(), 1u);
  EXPECT_EQ(refused->results[0].name, "experiment-start");
  EXPECT_FALSE(refused->results[0].pass);
  EXPECT_EQ(refused->results[0].detail, "result=PhotoModeActive 'Exit photo mode first.'");
  EXPECT_EQ(refused->results[0].whatFails, "StartReplay refused.");
  // Not even the stability line is recorded after a refusal, so the failed start is the only
  // entry.
  EXPECT_TRUE(refused->metrics.empty());
  EXPECT_FALSE(refused->controlHandle);
}

TEST_F(ReplayProbeRewindExperimentTest, ATenWheelCarRecordsItsFirstEightWheelsPerLog) {
  // Six more wheels, copies of the first, beside the car's four.
  VEXA_CarController* vehicle = Player([](platform::GameObject& root) {
    const auto* first = root.GetComponentInChildren<QuorvaneGames::VEXA_WheelCollider>(true);
    // An ASSERT inside the lambda leaves only the lambda, not the test. The wheel count checked
    // after Player() stops the test if the copies were not made.
    ASSERT_NE(first, nullptr);
    platform::Transform* axle = first->transform().parent();
    for (int k = 0; k < 6; ++k) {
      platform::GameObject* copy = platform::Instantiate(first->gameObject(), axle);
      copy->SetName("ExtraWheel" + std::to_string(k));
    }
  });
  ASSERT_EQ(vehicle->AllWheelColliders().size(), 10u);
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunRewindExperiment();
  ASSERT_NE(FramesUntilFinished(*probe), -1);
  EXPECT_TRUE(probe->results.empty()) << probe->results[0].name << ": " << probe->results[0].detail;
  // Each log stops at wheel7, so the run gives 9 + 9 + 1 = 19 names and the car's last two wheels
  // appear in neither log.
  std::vector<std::string> expected = LogMetrics("assistsAsAuthored", 8);
  for (const std::string& name : LogMetrics("espOff", 8)) expected.push_back(name);
  expected.push_back("rewind.stability");
  EXPECT_EQ(MetricNames(*probe), expected);
}

}  // namespace
