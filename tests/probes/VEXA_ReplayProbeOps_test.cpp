// The replay probe's camera judgement and the operations its panel, Task-12
// and late sections share: the trackside plan judged on hand-made plans, the
// playhead's coverage, the expected camera modes, the log counters, press
// and release on a scrub handler, the world-state compare, the skid-mark
// count, and the debris gate on the shared test vehicle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Skidmarks.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPointerInput.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/replay_director_access.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_Camera;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeTest;

// A plan of the test's own: segments, a window, the focus car's recorded
// position (the same at every frame) and the buffer's frames.
class OpsTestPlan final : public VEXA_ReplayProbe::TvPlanView {
 public:
  // When false, both segment counts read 0 and Segment refuses each index, even while the list
  // below still holds segments.
  bool camera = true;
  std::vector<VEXA_ReplayProbe::TvSegment> segments;
  // Window and buffer both default to 0..100, so a segment ending at frame 120 runs past both
  // unless a test widens them.
  std::int64_t windowStart = 0, windowEnd = 100, playhead = 0, bufferFrom = 0, bufferTo = 100;
  Vector3 focusPosition;

  bool HasCameraDirector() const override { return camera; }
  int PlannedSegments() const override { return camera ? static_cast<int>(segments.size()) : 0; }
  int SegmentsWithPosition() const override {
    int n = 0;
    for (const auto& s : segments) n += s.valid ? 1 : 0;
    return camera ? n : 0;
  }
  // Returns false and leaves s untouched when there is no camera or the index lies outside the
  // list, so a caller has to look at the result before reading s.
  bool Segment(int index, VEXA_ReplayProbe::TvSegment& s) const override {
    if (!camera || index < 0 || index >= static_cast<int>(segments.size())) return false;
    s = segments[static_cast<std::size_t>(index)];
    return true;
  }
  VEXA_ReplayProbe::TvPlanCounters Counters() const override { return {}; }
  int FocusSlot() const override { return 0; }
  // With no live transform to follow, the focus car's place in these tests comes from
  // RecordedPosition alone.
  const platform::Transform* FocusSubject() const override { return nullptr; }
  std::int64_t WindowStart() const override { return windowStart; }
  std::int64_t WindowEnd() const override { return windowEnd; }
  std::int64_t Playhead() const override { return playhead; }
  // Both ends count as buffered: with the defaults, frames 0 and 100 are in and 101 is out.
  bool InBuffer(std::int64_t frame) const override { return frame >= bufferFrom && frame <= bufferTo; }
  Vector3 RecordedPosition(std::int64_t) const override { return focusPosition; }
};

// Builds a segment with a fixed score and fixed sightline counts, so a test varies just the
// frames, the position and whether the segment has a valid position.
VEXA_ReplayProbe::TvSegment OpsSegment(std::int64_t start, std::int64_t end, Vector3 position, bool valid = true) {
  VEXA_ReplayProbe::TvSegment s;
  s.valid = valid;
  s.position = position;
  s.startFrame = start;
  s.endFrame = end;
  // Integer midpoint, rounded down for an odd sum of these non-negative frames: 10..40 gives 25,
  // which the clear plan expects in its text, and 0..9 gives 4.
  s.anchorFrame = (start + end) / 2;
  s.score = 1.0f;
  // Three clear out of four samples per segment; the twelve-segment case relies on this for its
  // total of 36/48.
  s.clearSightlines = 3;
  s.samples = 4;
  return s;
}

class ReplayProbeOpsTest : public ReplayProbeTest {
 protected:
  // A box of `size` centred at `centre`, in the physics world at once.
  static void Wall(Vector3 centre, Vector3 size) {
    // The plan test looks the wall up by this name to remove it, so the two strings must stay the
    // same.
    GameObject* wall = GameObject::Create("OpsTestWall");
    wall->transform().SetPosition(centre);
    wall->AddComponent<platform::BoxCollider>()->SetSize(size);
    // The plan test judges the wall without running a frame first, so the new collider's position
    // has to be pushed into physics here.
    platform::Physics::SyncTransforms();
  }
};

// One probe judges a fresh plan per case. A case sets the expected verdict and the pieces of text
// that must or must not appear in the detail, so a failure can be told apart by its cause and not
// just by a false result.
TEST_F(ReplayProbeOpsTest, TheTvPlanFailsOnEachFaultAndCountsEverySegment) {
  VEXA_ReplayProbe* probe = AddProbe();
  // The focus car stands at the origin, 20 m from the cameras at z = -20;
  // the target is 0.8 m above it.
  struct Case {
    const char* name;
    std::vector<VEXA_ReplayProbe::TvSegment> segments;
    Vector3 wallCentre, wallSize;  // no wall when the size is zero
    // False hides the segments even though the case supplies one, which is how the last case gets
    // segmentsPlanned=0 and still counts as unsound.
    bool camera;
    bool sound;
    std::vector<std::string> detailHas, detailLacks;
  };
  std::vector<VEXA_ReplayProbe::TvSegment> twelve;
  // Segments of eight frames laid end to end: the first is 0..7, index 7 is 56..63 and the last is
  // 88..95, so all stay inside the 0..100 window. The detail text describes indexes 0 to 7 and
  // leaves out [8], while the totals still cover all twelve.
  for (int i = 0; i < 12; ++i) twelve.push_back(OpsSegment(i * 8, i * 8 + 7, {0.0f, 3.0f, -20.0f}));
  // The wall beside the camera spans x 0.2 to 1.0, so its face is 0.2 m from the camera at x = 0:
  // near enough to count as inside geometry, yet clear of the sightline, which runs along x = 0.
  // The blocking wall stands at z = -10 and spans y -1.5 to 4.5; the line from camera height 3
  // down to the target at 0.8 crosses it at about y = 1.9, while the camera itself is nearly 10 m
  // away from it.
  const Case cases[] = {
      {"a clear plan", {OpsSegment(10, 40, {0.0f, 3.0f, -20.0f})}, {}, {}, true, true,
       {"segmentsPlanned=1 withPosition=1", "outOfWindow=0", "insideGeometry=0", "midFrameSightlineBlocked=0",
        " [0] 10..40 anchor 25 pos (0.0, 3.0, -20.0) dist "},
       {}},
      {"ends after the window", {OpsSegment(60, 120, {0.0f, 3.0f, -20.0f})}, {}, {}, true, false,
       {"outOfWindow=1", "distance n/a m"}, {}},
      {"inside a wall beside the sightlines", {OpsSegment(10, 40, {0.0f, 3.0f, -20.0f})},
       {0.6f, 3.0f, -20.0f}, {0.8f, 4.0f, 4.0f}, true, false,
       {"insideGeometry=1", "midFrameSightlineBlocked=0"}, {}},
      {"a wall between camera and target", {OpsSegment(10, 40, {0.0f, 3.0f, -20.0f})},
       {0.0f, 1.5f, -10.0f}, {6.0f, 6.0f, 0.4f}, true, false,
       {"midFrameSightlineBlocked=1", "insideGeometry=0"}, {}},
      {"twelve segments", twelve, {}, {}, true, true,
       {"segmentsPlanned=12 withPosition=12", " [7] 56..63", "clearSightlines 36/48"}, {" [8] "}},
      {"no camera director", {OpsSegment(10, 40, {0.0f, 3.0f, -20.0f})}, {}, {}, false, false,
       {"segmentsPlanned=0", "planMs=n/a midFrameSightlineBlocked"}, {"columnsWithoutGround"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wallSize.x > 0.0f) Wall(c.wallCentre, c.wallSize);
    OpsTestPlan plan;
    plan.camera = c.camera;
    plan.segments = c.segments;
    std::string detail;
    EXPECT_EQ(probe->EvaluateTvPlan(plan, detail), c.sound) << detail;
    for (const std::string& part : c.detailHas) EXPECT_NE(detail.find(part), std::string::npos) << part << " in " << detail;
    for (const std::string& part : c.detailLacks) EXPECT_EQ(detail.find(part), std::string::npos) << part << " in " << detail;
    // A wall left behind would spoil the cases after it. It is destroyed at once and physics is
    // synced again; cases without a wall find nothing here.
    if (GameObject* wall = GameObject::Find("OpsTestWall")) {
      platform::DestroyImmediate(wall);
      platform::Physics::SyncTransforms();
    }
  }
}

TEST_F(ReplayProbeOpsTest, ThePlayheadIsCoveredOnlyByAPositionedSegment) {
  OpsTestPlan plan;
  // The second segment covers frames 10..19 but has no valid position, so being within its frames
  // is not enough.
  plan.segments = {OpsSegment(0, 9, {}), OpsSegment(10, 19, {}, false)};
  struct Case {
    std::int64_t playhead;
    bool covered;
  };
  // Frame 5 lies in the positioned segment, 15 in the one without a position, and 25 past both.
  for (const Case c : {Case{5, true}, Case{15, false}, Case{25, false}}) {
    plan.playhead = c.playhead;
    EXPECT_EQ(VEXA_ReplayProbe::TvCoversPlayhead(plan), c.covered) << c.playhead;
  }
}

TEST_F(ReplayProbeOpsTest, EachShotExpectsItsCameraMode) {
  using Mode = VEXA_Camera::CameraMode;
  struct Case {
    int shot;
    Mode mode;
  };
  // Shots 2, 5, 7 and 8 have a mode of their own; the other numbers tried, -1 among them, fall
  // back to REPLAY.
  const Case cases[] = {{2, Mode::TPS},    {5, Mode::FPS},    {7, Mode::TOP},    {8, Mode::CINEMATIC},
                        {3, Mode::REPLAY}, {4, Mode::REPLAY}, {6, Mode::REPLAY}, {0, Mode::REPLAY},
                        {1, Mode::REPLAY}, {9, Mode::REPLAY}, {-1, Mode::REPLAY}};
  for (const Case& c : cases) EXPECT_EQ(VEXA_ReplayProbe::ExpectedCameraMode(c.shot), c.mode) << c.shot;
}

TEST_F(ReplayProbeOpsTest, LogCountersCountErrorsAndWarningsAndKeepTheirFirstLine) {
  VEXA_ReplayProbe* probe = AddProbe();
  const auto line = [](platform::LogKind kind, std::string text) {
    platform::LogLine l;
    l.kind = kind;
    l.text = std::move(text);
    return l;
  };
  // The teardown counter: errors, assertions and exceptions only, the first text whole.
  const std::string longError(300, 'e');
  // Five lines go in and three count. The plain line and the warning come first, so they would
  // show up as the first text if the counter took them.
  for (const platform::LogLine& l :
       {line(platform::LogKind::Log, "plain"), line(platform::LogKind::Warning, "warned"),
        line(platform::LogKind::Error, longError), line(platform::LogKind::Assert, "assert"),
        line(platform::LogKind::Exception, "thrown")})
    probe->OnTeardownLog(l);
  EXPECT_EQ(probe->teardownErrors, 3);
  EXPECT_EQ(probe->teardownFirstError, longError);

  // The panel and Task-12 counters: a first warning of 250 characters is cut
  // to 160 and 200; an injected failure counts nowhere in the Task-12 one.
  const std::string longWarning(250, 'w');
  // The same four lines go to both counters. The panel one counts the marked error and the later
  // one, giving 2; the Task-12 one skips the marked error, giving 1, and so its first noted line
  // is the warning.
  for (const platform::LogLine& l :
       {line(platform::LogKind::Log, "plain"),
        line(platform::LogKind::Error, std::string("x ") + VEXA_ReplayProbe::T12_INJECTED_MARKER),
        line(platform::LogKind::Warning, longWarning), line(platform::LogKind::Error, "later error")}) {
    probe->OnUILog(l);
    probe->OnT12Log(l);
  }
  EXPECT_EQ(probe->uiLoggedErrors, 2);
  EXPECT_EQ(probe->uiLoggedWarnings, 1);
  EXPECT_EQ(probe->t12Errors, 1);
  EXPECT_EQ(probe->t12Warnings, 1);
  // The cut applies to the message, not to the "Warning: " prefix, which comes on top of the 200
  // characters.
  EXPECT_EQ(probe->t12FirstLog, "Warning: " + longWarning.substr(0, 200));
  // The panel counter has already noted the marked error as its first line. Emptying the text
  // makes it take the next line, so the 160-character cut can be seen.
  probe->uiFirstLog.clear();
  probe->OnUILog(line(platform::LogKind::Warning, longWarning));
  EXPECT_EQ(probe->uiFirstLog, "Warning: " + longWarning.substr(0, 160));

  // Hooking twice subscribes once; unhooking and RestoreAll remove the handlers.
  const std::size_t before = platform::Debug::subscriberCount();
  probe->HookT12Log();
  probe->HookT12Log();
  EXPECT_EQ(platform::Debug::subscriberCount(), before + 1);
  probe->UnhookT12Log();
  EXPECT_EQ(platform::Debug::subscriberCount(), before);
  probe->HookT12Log();
  // The panel handler is subscribed by hand under the probe's own key, with its flag set to match,
  // so RestoreAll has two handlers to remove: before + 2 must drop back to before.
  platform::Debug::Subscribe(probe->UILogKey(), [probe](const platform::LogLine& l) { probe->OnUILog(l); });
  probe->uiLogHooked = true;
  EXPECT_EQ(platform::Debug::subscriberCount(), before + 2);
  probe->RestoreAll();
  EXPECT_EQ(platform::Debug::subscriberCount(), before);
}

// Global counters, because the handlers are plain functions that carry no state; a test has to
// zero them before use.
int opsTestDowns = 0, opsTestUps = 0;
void OpsTestDown() { ++opsTestDowns; }
void OpsTestUp() { ++opsTestUps; }

TEST_F(ReplayProbeOpsTest, PressAndReleaseReachOnlyAScrubHandler) {
  GameObject* handlerObject = GameObject::Create("Scrub");
  auto* handler = handlerObject->AddComponent<QuorvaneGames::VEXA_UI_ReplayScrubHandler>();
  opsTestDowns = 0;
  opsTestUps = 0;
  handler->onDown.Subscribe(&OpsTestDown);
  handler->onUp.Subscribe(&OpsTestUp);
  GameObject* other = GameObject::Create("Other");
  // An object without a scrub handler and a null object must both be ignored: after all five calls
  // each counter stands at 1, from the handler's object alone.
  VEXA_ReplayProbe::Press(other);
  VEXA_ReplayProbe::Release(other);
  VEXA_ReplayProbe::Press(nullptr);
  VEXA_ReplayProbe::Press(handlerObject);
  VEXA_ReplayProbe::Release(handlerObject);
  EXPECT_EQ(opsTestDowns, 1);
  EXPECT_EQ(opsTestUps, 1);
  const platform::PointerEventData pointer = VEXA_ReplayProbe::MakePointer(nullptr, 3, {40.0f, 50.0f});
  EXPECT_EQ(pointer.pointerId, 3);
  EXPECT_EQ(pointer.position.x, 40.0f);
  EXPECT_EQ(pointer.position.y, 50.0f);
}

TEST_F(ReplayProbeOpsTest, WorldStatesCompareFieldByFieldAndAbsentPartsReadZero) {
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = Player();
  // The four null arguments stand for the absent parts, whose positions must read zero and whose
  // flags must read false.
  const VEXA_ReplayProbe::T12WorldState read = probe->ReadWorld(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(read.otherPosition.x, 0.0f);
  EXPECT_EQ(read.otherPosition.y, 0.0f);
  EXPECT_EQ(read.propPosition.z, 0.0f);
  EXPECT_FALSE(read.otherKinematic);
  EXPECT_FALSE(read.pairIgnored);
  std::string diff;
  EXPECT_TRUE(VEXA_ReplayProbe::SameWorld(read, probe->ReadWorld(nullptr, nullptr, nullptr, nullptr), diff)) << diff;

  VEXA_ReplayProbe::T12WorldState nudged = read;
  // A shift of 0.05 mm is within the compare's tolerance and must leave the difference text empty.
  nudged.carPosition.x += 0.00005f;
  EXPECT_TRUE(VEXA_ReplayProbe::SameWorld(read, nudged, diff));
  EXPECT_EQ(diff, "");
  // Two fields differ at once and both must be named, so the compare may not stop at the first
  // mismatch. The time scales are set on both sides to fix the text "1->0", while the lock is
  // flipped from whatever was read.
  VEXA_ReplayProbe::T12WorldState x = read, y = read;
  x.timeScale = 1.0f;
  y.timeScale = 0.0f;
  y.carLocked = !x.carLocked;
  EXPECT_FALSE(VEXA_ReplayProbe::SameWorld(x, y, diff));
  EXPECT_NE(diff.find(" timeScale 1->0"), std::string::npos) << diff;
  EXPECT_NE(diff.find(" car.inputLock "), std::string::npos) << diff;
}

// A skid-mark type that keeps no mark counter.
struct OpsTestMarksWithoutCounter {
  int marks = 0;
};

TEST_F(ReplayProbeOpsTest, SkidMarksAreCountedOverEveryMeshAndFlagsCompareByLength) {
  const auto marks = [this](const char* name, int count, bool active) {
    GameObject* object = GameObject::Create(name);
    // Kept inactive while it is put together, so the mesh is already assigned when the object is
    // switched on with its skid-mark component.
    object->SetActive(false);
    // The runtime owns the mesh; the raw pointer here is just borrowed.
    auto* shared = static_cast<platform::Mesh*>(rt().OwnRunTimeObject(std::make_unique<platform::Mesh>("Skid")));
    object->AddComponent<platform::MeshFilter>()->SetSharedMesh(shared);
    auto* m = object->AddComponent<QuorvaneGames::VEXA_Skidmarks>();
    object->SetActive(true);
    for (int i = 0; i < count; ++i)
      m->AddSkidMark({static_cast<float>(i) * 5.0f + 1.0f, 0.0f, 1.0f}, Vector3::up(), 0.5f, 0.3f, -1);
    // Marks are laid while the object is active and it is switched off afterwards. MarksB ends
    // inactive, so the total of 10 + 5 = 15 shows that inactive objects are counted too.
    object->SetActive(active);
  };
  marks("MarksA", 10, true);
  marks("MarksB", 5, false);
  EXPECT_EQ(VEXA_ReplayProbe::CountSkidmarks(), 15);
  EXPECT_EQ(VEXA_ReplayProbe::CountSkidmarksOf<OpsTestMarksWithoutCounter>(), -1);

  EXPECT_EQ(VEXA_ReplayProbe::Flags({true, false, true}), "101");
  // The two lists agree on their first two flags and differ in length, which alone must make them
  // unequal; a null list also differs from a real one.
  const std::vector<bool> three{true, false, true}, two{true, false};
  EXPECT_FALSE(VEXA_ReplayProbe::SameFlags(&three, &two));
  EXPECT_FALSE(VEXA_ReplayProbe::SameFlags(&three, nullptr));
  EXPECT_TRUE(VEXA_ReplayProbe::SameFlags(&three, &three));
}

TEST_F(ReplayProbeOpsTest, TheDebrisGatePassesOnTheTestCarAndLeavesItWhole) {
  VEXA_ReplayProbe* probe = AddProbe();
  // Wheels that can come off.
  QuorvaneGames::VEXA_CarController* vehicle = Player([](GameObject& root) {
    if (auto* damage = root.GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true))
      damage->wheelDamageMode = QuorvaneGames::VEXA_Damage::WheelDamageMode::Mechanical;
  });
  probe->car = vehicle;
  ASSERT_NE(FramesUntilDone(*probe, probe->RunWheelDebrisPrunedGate()), -1);
  ASSERT_EQ(probe->results.size(), 1u);
  const VEXA_ReplayProbe::CheckResult& r = probe->results[0];
  EXPECT_EQ(r.name, "replay-wheel-debris-pruned");
  EXPECT_TRUE(r.pass) << r.detail;
  // rfind from position 0 tests that the detail starts with this text. It stops at "total=",
  // leaving that number open.
  EXPECT_EQ(r.detail.rfind("debris count before=0 afterFirstDetach=1 afterDestroy+repair+detach: total=", 0), 0u)
      << r.detail;
  EXPECT_NE(r.detail.find(" null=0 (want null=0)"), std::string::npos) << r.detail;
  rt().Frame();
  const auto& wheel = vehicle->AllWheelColliders().front();
  std::size_t liveClones = 0;
  // The list may still hold entries whose object is gone, so live ones are counted instead of
  // checking the list's size.
  for (const auto& entry : wheel->detachedDebris) liveClones += entry ? 1 : 0;
  EXPECT_EQ(liveClones, 0u);
  EXPECT_TRUE(wheel->gameObject().activeSelf());
}

TEST_F(ReplayProbeOpsTest, TheDebrisGateRefusesWithoutDamageOrDuringAReplay) {
  vehicle_test::TestVehicleOptions plain;
  plain.damage = false;
  vehicle_test::RegisterTestVehicle("OpsNoDamage", plain);
  struct Case {
    const char* what;
    bool damage;
    bool replayActive;
  };
  // The first car lacks damage; the second has it but meets an active replay. Both refusals must
  // record one failed result with the same text.
  for (const Case& c : {Case{"no damage component", false, false}, Case{"a replay still active", true, true}}) {
    SCOPED_TRACE(c.what);
    VEXA_ReplayProbe* probe = AddProbe();
    probe->car = c.damage ? Player() : vehicle_test::SpawnTestVehicle("OpsNoDamage", {0.0f, 0.6f, 0.0f});
    QuorvaneGames::ReplayDirectorTestAccess::SetActive(c.replayActive);
    const int frames = FramesUntilDone(*probe, probe->RunWheelDebrisPrunedGate());
    // Cleared before the assertions below, since a failing ASSERT leaves the test at once and
    // would otherwise leave the replay marked active for later tests.
    QuorvaneGames::ReplayDirectorTestAccess::SetActive(false);
    ASSERT_NE(frames, -1);
    ASSERT_EQ(probe->results.size(), 1u);
    EXPECT_FALSE(probe->results[0].pass);
    EXPECT_EQ(probe->results[0].detail, "no car / damage / wheels, or a replay is still active");
  }
}

}  // namespace
