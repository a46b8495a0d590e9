// The replay probe's camera showcase end to end on the camera drive: a
// refused start says why and leaves no replay, a started one leaves the
// replay of the drive running, the auto-visibility measurement over it logs
// its one line and adds nothing, and EndCameraShowcase takes the replay,
// the second car, the wall and the clip away.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;

class ReplayProbeShowcaseTest : public replay_probe_test::ReplayProbeTest {
 protected:
  ~ReplayProbeShowcaseTest() override { QuorvaneGames::VEXA_PhotoMode::IsActive = false; }
  // Runs frames while the probe's routine runs (at most `limit`).
  void UntilIdle(const VEXA_ReplayProbe& probe, int limit = 20000) {
    for (int frame = 0; frame < limit && (probe.RunActive() || frame == 0); ++frame) rt().Frame();
  }
  static int ObjectsNamed(std::string_view name) {
    const std::vector<std::string> names = replay_probe_test::LiveSceneObjectNames();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }
};

TEST_F(ReplayProbeShowcaseTest, TheShowcaseReplaysTheCameraDriveUntilItIsEnded) {
  PlayerCamera(Player());
  VEXA_ReplayProbe* probe = AddProbe();
  platform_test::LogCapture log;

  // Refused: the line names the refusal, there is no replay to count impacts in.
  QuorvaneGames::VEXA_PhotoMode::IsActive = true;
  probe->PrepareCameraShowcase();
  UntilIdle(*probe);
  std::vector<std::string> lines = replay_probe_test::LogLinesStartingWith(log, "VEXA_ReplayProbe: SHOWCASE ");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("VEXA_ReplayProbe: SHOWCASE FAILED PhotoModeActive ")) << lines[0];
  EXPECT_NE(lines[0].find(" impacts=0 length="), std::string::npos) << lines[0];
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  QuorvaneGames::VEXA_PhotoMode::IsActive = false;

  // Started: the replay of the drive keeps running after the routine ended.
  probe->PrepareCameraShowcase();
  UntilIdle(*probe);
  lines = replay_probe_test::LogLinesStartingWith(log, "VEXA_ReplayProbe: SHOWCASE ");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].starts_with("VEXA_ReplayProbe: SHOWCASE READY impacts=")) << lines[1];
  EXPECT_EQ(lines[1].find("impacts=0"), std::string::npos) << "the drive hit the wall: " << lines[1];
  EXPECT_NE(lines[1].find(" t0="), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" length="), std::string::npos) << lines[1];
  rt().RunFrames(10);
  EXPECT_TRUE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(ObjectsNamed(VEXA_ReplayProbe::CameraSecondCarName), 1);
  EXPECT_EQ(ObjectsNamed(VEXA_ReplayProbe::CameraWallName), 1);
  ASSERT_EQ(probe->metrics.size(), 1u);
  EXPECT_EQ(probe->metrics[0].name, "camera.drive");

  // Measured over the running replay: one line, no metric, no report.
  probe->MeasureAutoVisibility();
  UntilIdle(*probe);
  lines = replay_probe_test::LogLinesStartingWith(log, "VEXA_ReplayProbe: METRIC camera.autoVisibility = ");
  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines[0];
  EXPECT_TRUE(line.starts_with("VEXA_ReplayProbe: METRIC camera.autoVisibility = timeline ")) << line;
  const std::size_t total = line.find(" | total hidden ");
  ASSERT_NE(total, std::string::npos) << line;
  EXPECT_EQ(line.find("rendered frames 0,"), std::string::npos) << line;
  // Only shots that were on screen are listed: each shown at least once.
  constexpr std::string_view kList = "(hidden/shown):";
  const std::size_t list = line.find(kList);
  ASSERT_NE(list, std::string::npos) << line;
  std::istringstream shots(line.substr(list + kList.size(), total - list - kList.size()));
  int listed = 0;
  for (std::string shot; shots >> shot; ++listed) {
    const std::size_t slash = shot.find('/');
    ASSERT_NE(slash, std::string::npos) << shot;
    EXPECT_GT(std::stoi(shot.substr(slash + 1)), 0) << shot;
  }
  EXPECT_GT(listed, 0) << line;
  EXPECT_EQ(probe->metrics.size(), 1u);
  EXPECT_FALSE(probe->Finished());

  probe->EndCameraShowcase();
  rt().Frame();
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(ObjectsNamed(VEXA_ReplayProbe::CameraSecondCarName), 0);
  EXPECT_EQ(ObjectsNamed(VEXA_ReplayProbe::CameraWallName), 0);
  EXPECT_EQ(probe->cameraClip, nullptr);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
