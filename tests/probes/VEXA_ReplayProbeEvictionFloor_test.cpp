// The replay probe's eviction floor experiment: its check over both wall
// impacts, with the director's own snapshot budget given back and one
// impact wall at a time; a probe disabled during the second wall drive
// still gives the budget back and reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;

constexpr float kEvictionTestBudgetMB = 24.0f;

class ReplayProbeEvictionFloorTest : public replay_probe_test::ReplayProbeTest {
 protected:
  // A scene director with a snapshot budget of its own, recording.
  VEXA_ReplayDirector* SceneDirector() {
    auto* d = platform::GameObject::Create("Scene Director")->AddComponent<VEXA_ReplayDirector>();
    d->damageSnapshotBudgetMB = kEvictionTestBudgetMB;
    rt().RunFrames(5);
    return d;
  }
  static int ImpactWalls() {
    int walls = 0;
    platform::Runtime::Current().ForEachSceneObject([&walls](platform::GameObject& go) {
      if (go.name() == VEXA_ReplayProbe::ImpactWallName) ++walls;
    });
    return walls;
  }
  // One frame; notes the most impact walls seen at once.
  void FrameCountingWalls() {
    rt().Frame();
    mostWalls = std::max(mostWalls, ImpactWalls());
  }
  int mostWalls = 0;
};

TEST_F(ReplayProbeEvictionFloorTest, TheCheckReportsBothImpactsAndGivesTheBudgetBack) {
  VEXA_ReplayDirector* d = SceneDirector();
  VEXA_CarController* vehicle = Player();
  platform_test::LogCapture log;
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunEvictionFloorExperiment();
  for (int frame = 0; frame < 20000 && !probe->Finished(); ++frame) FrameCountingWalls();
  ASSERT_TRUE(probe->Finished());
  EXPECT_TRUE(log.Contains("VEXA_ReplayProbe: eviction-floor experiment on '" + vehicle->gameObject().name() + "'"));
  ASSERT_EQ(probe->results.size(), 1u);
  const VEXA_ReplayProbe::CheckResult& check = probe->results[0];
  EXPECT_EQ(check.name, "eviction-floor-holds");
  // Each impact left a snapshot of the car that the capture still holds
  // right after it; the latch and the replayed damage base follow the floor.
  for (const char* piece : {"car=", " MB (budget forced to 1 MB, exceeds it) | impact 1: damaged=True snapshotId=",
                            " aliveRightAfter=True floorWarned=", " | impact 2: damaged=True snapshotId=",
                            " aliveAfter=True floorWarned=", " | replay result=Started restoredZonesAtStart=[",
                            " vs pre-impact-2=[", " | snapshotCount="})
    EXPECT_NE(check.detail.find(piece), std::string::npos) << piece << " in " << check.detail;
  EXPECT_TRUE(check.detail.ends_with(" MB")) << check.detail;
  EXPECT_EQ(d->damageSnapshotBudgetMB, kEvictionTestBudgetMB);
  EXPECT_EQ(mostWalls, 1);
  rt().Frame();
  EXPECT_EQ(ImpactWalls(), 0);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
}

TEST_F(ReplayProbeEvictionFloorTest, DisabledDuringTheSecondWallDriveItGivesTheBudgetBackAndReports) {
  VEXA_ReplayDirector* d = SceneDirector();
  Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunEvictionFloorExperiment();
  // The second drive builds a wall of its own in place of the first.
  const platform::GameObject* firstWall = nullptr;
  for (int frame = 0; frame < 20000; ++frame) {
    FrameCountingWalls();
    const platform::GameObject* wall = probe->impactWall.get();
    if (firstWall == nullptr) firstWall = wall;
    if (wall != nullptr && wall != firstWall) break;
  }
  ASSERT_NE(probe->impactWall.get(), firstWall);
  EXPECT_EQ(d->damageSnapshotBudgetMB, 1.0f);
  probe->SetEnabled(false);
  EXPECT_EQ(d->damageSnapshotBudgetMB, kEvictionTestBudgetMB);
  EXPECT_TRUE(probe->Finished());
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_TRUE(probe->results.empty());
  rt().Frame();
  EXPECT_EQ(ImpactWalls(), 0);
  EXPECT_EQ(mostWalls, 1);
}

}  // namespace
