// The replay probe's eviction floor experiment: its check over both wall
// impacts, passing on a car whose own snapshot is below the forced budget
// through the parked copies that push the floor over it, with the
// director's own snapshot budget given back, one impact wall at a time and
// no copy left; a probe disabled during the second wall drive still gives
// the budget back, removes the copies and reports; how many copies a car
// needs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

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
constexpr int kEvictionTestSlots = 12;

class ReplayProbeEvictionFloorTest : public replay_probe_test::ReplayProbeTest {
 protected:
  // A scene director with a snapshot budget of its own, recording; its
  // slots hold enough copies of the test car (0.11 MB a snapshot) to push
  // the floor over 1 MB.
  VEXA_ReplayDirector* SceneDirector() {
    platform::GameObject* holder = platform::GameObject::Create("Scene Director");
    holder->SetActive(false);
    auto* d = holder->AddComponent<VEXA_ReplayDirector>();
    d->damageSnapshotBudgetMB = kEvictionTestBudgetMB;
    d->maxVehicles = kEvictionTestSlots;
    holder->SetActive(true);
    rt().RunFrames(5);
    return d;
  }
  static int ObjectsNamed(std::string_view prefix) {
    int count = 0;
    platform::Runtime::Current().ForEachSceneObject([&count, prefix](platform::GameObject& go) {
      if (!go.IsDestroyRequested() && go.name().starts_with(prefix)) ++count;
    });
    return count;
  }
  static int ImpactWalls() { return ObjectsNamed(VEXA_ReplayProbe::ImpactWallName); }
  static int FloorCopies() { return ObjectsNamed(VEXA_ReplayProbe::EvictionFloorCopyName); }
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
  // right after it, the kept snapshots set the latch, and the replay opens
  // on the damage from just before the second impact.
  EXPECT_TRUE(check.pass) << check.detail;
  for (const char* piece : {"car=", " MB (budget forced to 1 MB, exceeds it) | impact 1: damaged=True snapshotId=",
                            " aliveRightAfter=True floorWarned=", " | impact 2: damaged=True snapshotId=",
                            " aliveAfter=True floorWarned=", " | replay result=Started restoredZonesAtStart=[",
                            " vs pre-impact-2=[", " restoredCorrectly=True | snapshotCount="})
    EXPECT_NE(check.detail.find(piece), std::string::npos) << piece << " in " << check.detail;
  EXPECT_TRUE(check.detail.ends_with(" MB")) << check.detail;
  EXPECT_TRUE(log.Contains("parked copies of it hold")) << "the test car's snapshot is below 1 MB";
  EXPECT_TRUE(probe->evictionFloorCopies.empty());
  EXPECT_EQ(d->damageSnapshotBudgetMB, kEvictionTestBudgetMB);
  EXPECT_EQ(mostWalls, 1);
  rt().Frame();
  EXPECT_EQ(ImpactWalls(), 0);
  EXPECT_EQ(FloorCopies(), 0);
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
  EXPECT_GT(FloorCopies(), 0);
  probe->SetEnabled(false);
  EXPECT_EQ(d->damageSnapshotBudgetMB, kEvictionTestBudgetMB);
  EXPECT_TRUE(probe->Finished());
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_TRUE(probe->results.empty());
  rt().Frame();
  EXPECT_EQ(ImpactWalls(), 0);
  EXPECT_EQ(FloorCopies(), 0);
  EXPECT_EQ(mostWalls, 1);
}

TEST(ReplayProbeEvictionFloorCopies, EnoughCopiesThatTheKeptSnapshotsExceedTheBudget) {
  constexpr std::int64_t kMB = 1048576;
  struct Case {
    const char* name;
    std::int64_t own;
    int freeSlots, copies;
  };
  const Case cases[] = {
      {"a snapshot over the budget needs none", kMB + 1, 7, 0},
      {"a snapshot of exactly the budget needs one more", kMB, 7, 1},
      {"an eighth of the budget: eight snapshots are not over it", kMB / 8, 15, 8},
      {"just over an eighth: eight are", kMB / 8 + 1, 15, 7},
      {"capped by the free slots", kMB / 100, 7, 7},
      {"an unknown snapshot size needs none", -1, 7, 0},
      {"no free slot", kMB / 2, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VEXA_ReplayProbe::EvictionFloorCopiesNeeded(c.own, kMB, c.freeSlots), c.copies) << c.name;
}

}  // namespace
