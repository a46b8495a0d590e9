// The replay camera director's trackside and impact shots and its focus rules
// over small recorded scenes: the TV, Impact and Cinematic refusals (no
// trackside spot, every ring spot occluded, no usable cinematic rig), focus
// stepping, wrapping and absent slots, the fallback to chase on a car without
// the shot's camera, a camera put back under its parent, a full trackside
// plan at a 0.015 s step, the side columns of a car standing still, ties
// between candidates, spots kept off the car's own path, TV cutting between
// planned segments as the playhead moves, and the impact framing: the stored
// ring spot, the rear of a normal-less impact, the look hand-off with its
// smoothing and an orbit held by a hidden step.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CinematicCamera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "tests/replay/replay_camera_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::Quaternion;
using platform::Time;
using platform::Vector3;
using R = VEXA_ReplayStartResult;
using Shot = VEXA_ReplayDirector::ReplayShot;
using Mode = VEXA_Camera::CameraMode;
using CD = VEXA_ReplayCameraDirector;

// Fixture for small scenes built by hand. A test places its cars and obstacles, calls Start,
// records with Steps, opens the replay with StartReplay and then reads the director's choices
// through Cam(). What should be in the recording, impacts included, has to exist before
// StartReplay. The default physics step is 0.02 s, so 50 frames make a second.
class CameraShotsTest : public replay_test::CameraReplayTest {
 protected:
  // A floating car moving at `velocity` (stationary by default).
  static VEXA_CarController* Car(Vector3 at, Vector3 velocity = Vector3::zero(),
                                 Quaternion rotation = Quaternion::identity()) {
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("DirectedCar", at, rotation);
    car->Rigid()->SetVelocity(velocity);
    return car;
  }

  // The player car, a camera following it and the director, recording.
  void Start(VEXA_CarController* player, bool withCamera = true) {
    // The player is set before the director is fetched, because recording slots are ranked by
    // distance from the player.
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(player);
    if (withCamera) {
      if (camera == nullptr) MakeCamera();
      camera->SetTarget(player);
    }
    d = Director();
  }

  // A static slab (no rigid body) with its centre and size.
  static platform::GameObject* Slab(Vector3 centre, Vector3 size) {
    // Without a rigid body the slab belongs to the scenery. That matters to the trackside tests,
    // where a body does not count as ground.
    platform::GameObject* g = platform::GameObject::Create("Slab");
    g->transform().SetPosition(centre);
    g->AddComponent<platform::BoxCollider>()->SetSize(size);
    return g;
  }

  CD& Cam() { return *d->CameraDirector(); }
  VEXA_ReplayPlayback& Play() { return *d->Playback(); }
  int SlotOf(const VEXA_CarController* car) { return d->Capture()->SlotOf(car); }
  // Seeks to a buffer frame.
  void SeekFrame(std::int64_t frame) {
    // Seek takes seconds from the start of the window, not a buffer frame: 50 frames past the
    // start at a 0.02 s step are 1 s. The assertion below catches a rounding that lands on a
    // neighbouring frame.
    d->Seek(static_cast<float>(frame - Play().WindowStart()) * d->Buffer()->StepSeconds);
    ASSERT_EQ(Play().frame, frame);
  }
  // One planned trackside segment as the director reports it. Start and end are buffer frames and
  // both are inclusive; the anchor is a frame between them. Clear counts the samples that see the
  // car, so it equals samples for a spot with a full view.
  struct Segment {
    bool valid = false;
    Vector3 position;
    std::int64_t start = -1, end = -1, anchor = -1;
    float score = 0.0f;
    int clear = 0, samples = 0;
  };
  Segment Seg(int index) {
    Segment s;
    Cam().DebugTvSegment(index, s.valid, s.position, s.start, s.end, s.anchor, s.score, s.clear, s.samples);
    return s;
  }
  // Adds a listed impact of the slot at the frame (vehicle-space point and normal).
  void Impact(int slot, std::int64_t frame, Vector3 localPoint, Vector3 localNormal) {
    VEXA_ReplayEvent e;
    e.frame = frame;
    e.slot = slot;
    e.localPoint = localPoint;
    e.localNormal = localNormal;
    // Twice the timeline's threshold, so the impact is strong enough to be listed.
    e.localImpulse = {0.0f, 0.0f, 2.0f * VEXA_ReplayPlayback::TIMELINE_IMPULSE};
    d->Buffer()->AddEvent(e);
  }
  // The point a camera aims at, 0.8 m above the car's root: a car at y = 1 is looked at y = 1.8.
  static Vector3 Look(const VEXA_CarController* car) { return car->transform().position() + Vector3::up() * 0.8f; }

  VEXA_ReplayDirector* d = nullptr;
};

// ---- Refusals ----

TEST_F(CameraShotsTest, WithoutAnyGroundTvIsRefusedAndChangesNothing) {
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 4.0f});  // floating, no ground anywhere
  Start(a);
  Steps(200);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  // Planned counts the segments the recording was split into, while DebugTvSegmentCount counts
  // those that found a spot. The shot is offered only if the second is above zero.
  EXPECT_EQ(Cam().DebugTvPlannedSegments(), 1);
  EXPECT_EQ(Cam().DebugTvSegmentCount(), 0);
  EXPECT_EQ(Cam().DebugTvNoGroundColumns, 10) << "every column of the one segment";
  // Heights are tried only on a column that has ground, so with no ground nothing gets as far as
  // being scored.
  EXPECT_EQ(Cam().DebugTvCandidatesEvaluated, 0);
  EXPECT_FALSE(Cam().IsShotAvailable(Shot::TV));
  EXPECT_EQ(Cam().UnavailableReason(Shot::TV), "no trackside position sees the focused vehicle's recorded path.");
  // Top rather than Chase, so that a refusal which wrongly fell back to the chase view would be
  // noticed.
  d->SelectShot(Shot::Top);
  platform_test::LogCapture log;
  d->SelectShot(Shot::TV);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA_ReplayDirector: SelectShot(TV) ignored - no trackside position sees the focused "
                           "vehicle's recorded path."));
  EXPECT_EQ(Cam().SelectedShot(), Shot::Top);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Top);
  EXPECT_EQ(camera->cameraMode, Mode::TOP);
}

TEST_F(CameraShotsTest, AnImpactInsideAClosedShellIsRefusedAndThePreviousSelectionStays) {
  Ground();
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f});
  // A shell just around the car: walls 1.5 m to the sides, 2.8 m ahead and
  // behind, a roof at 2 m. Every ring spot is outside it, in a wall or in the car.
  Slab({1.55f, 1.05f, 0.0f}, {0.1f, 2.1f, 5.7f});
  // Half the 0.1 m thickness inwards from 1.55 puts the inner face at 1.5 m.
  Slab({-1.55f, 1.05f, 0.0f}, {0.1f, 2.1f, 5.7f});
  Slab({0.0f, 1.05f, 2.85f}, {3.2f, 2.1f, 0.1f});
  Slab({0.0f, 1.05f, -2.85f}, {3.2f, 2.1f, 0.1f});
  // The roof's underside is at 2 m, and its 3.2 by 5.8 m reach the outer faces of the walls, which
  // stand on the ground, so there is no gap to look through.
  Slab({0.0f, 2.05f, 0.0f}, {3.2f, 0.1f, 5.8f});
  Start(a);
  Steps(150);
  // The anchor lies 0.5 m out along the normal, at z = 2.6, still inside the front wall at 2.8.
  // The frame is 20 before the newest, so it falls within the replay window.
  Impact(SlotOf(a), d->Buffer()->NewestFrame() - 20, {0.0f, 0.0f, 2.1f}, {0.0f, 0.0f, 1.0f});
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  ASSERT_EQ(Play().ImpactCount(), 1);
  // Availability asks only for an impact in the window. The search for a camera spot runs when the
  // shot is selected, which is why an available shot can still be refused.
  ASSERT_TRUE(Cam().IsShotAvailable(Shot::Impact)) << "available: the window has an impact";
  d->SelectShot(Shot::Chase);
  platform_test::LogCapture log;
  d->SelectShot(Shot::Impact);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA_ReplayDirector: SelectShot(Impact) ignored - no unoccluded camera position exists "
                           "around the impact."));
  EXPECT_EQ(Cam().SelectedShot(), Shot::Chase);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
}

TEST_F(CameraShotsTest, CinematicNeedsAnActiveEnabledCinematicCameraWithAPivot) {
  Ground();
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f});
  platform::GameObject* holder = platform::GameObject::Create("VEXA_CinematicCamera");
  auto* cinematic = holder->AddComponent<VEXA_CinematicCamera>();
  Start(a);
  Steps(100);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  // The component comes with a pivot of its own. The reference is kept because the last case
  // clears it and its callback does not put it back.
  const platform::Ref<platform::GameObject> pivot = cinematic->pivot;
  ASSERT_NE(pivot.get(), nullptr);
  ASSERT_TRUE(Cam().IsShotAvailable(Shot::Cinematic));
  d->SelectShot(Shot::Cinematic);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Cinematic);
  EXPECT_EQ(camera->cameraMode, Mode::CINEMATIC);
  // Each refusal below must leave this selection standing.
  d->SelectShot(Shot::Chase);

  struct Case {
    const char* what;
    void (*apply)(VEXA_CinematicCamera&, bool off);
  };
  // Each case takes away one condition and leaves the others intact, so each one alone has to
  // block the shot. The lambdas capture nothing, which lets them convert to plain function
  // pointers.
  for (const Case& k : {Case{"disabled", [](VEXA_CinematicCamera& c, bool off) { c.SetEnabled(!off); }},
                        Case{"inactive", [](VEXA_CinematicCamera& c, bool off) { c.gameObject().SetActive(!off); }},
                        Case{"without a pivot", [](VEXA_CinematicCamera& c, bool off) {
                               if (off) c.pivot = platform::Ref<platform::GameObject>();
                             }}}) {
    k.apply(*cinematic, true);
    // A fresh capture for each pass, so the same warning from an earlier case cannot satisfy this
    // one.
    platform_test::LogCapture log;
    EXPECT_FALSE(Cam().IsShotAvailable(Shot::Cinematic)) << k.what;
    d->SelectShot(Shot::Cinematic);
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                             "VEXA_ReplayDirector: SelectShot(Cinematic) ignored - the scene has no active "
                             "VEXA_CinematicCamera."))
        << k.what;
    EXPECT_EQ(Cam().ActiveShot(), Shot::Chase) << k.what;
    EXPECT_EQ(camera->cameraMode, Mode::TPS) << k.what;
    k.apply(*cinematic, false);
    // Restored after every case; it matters after the last one and changes nothing after the
    // others.
    cinematic->pivot = pivot;
    EXPECT_TRUE(Cam().IsShotAvailable(Shot::Cinematic)) << k.what;
  }
}

// ---- Focus ----

TEST_F(CameraShotsTest, FocusStepsOverPresentSlotsWrapsAndStaysWithOnlyOne) {
  Ground();
  std::vector<VEXA_CarController*> cars;
  // Spaced 10 m apart along x, the cars have distinct distances from the player, which makes the
  // slot order certain.
  for (int i = 0; i < 5; ++i) cars.push_back(Car({10.0f * static_cast<float>(i), 1.0f, 0.0f}));
  Start(cars[0]);
  Steps(100);
  // Slots are ranked by distance from the player: car i records in slot i.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(SlotOf(cars[static_cast<std::size_t>(i)]), i);
  // Removed while still recording. The other cars keep their slots, which leaves holes at 0 and 2
  // for the stepping to skip.
  platform::DestroyImmediate(&cars[0]->gameObject());
  platform::DestroyImmediate(&cars[2]->gameObject());
  // The replay opens at the newest moment, so a few frames without the two cars have to be
  // recorded first.
  Steps(3);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  ASSERT_EQ(Cam().FocusSlot(), 1) << "the first slot with a vehicle";
  // From 1 the step passes the empty slot 2 and lands on 3.
  d->FocusNext();
  EXPECT_EQ(Cam().FocusSlot(), 3);
  EXPECT_EQ(camera->TargetVehicle(), cars[3]);
  d->FocusNext();
  EXPECT_EQ(Cam().FocusSlot(), 4);
  d->FocusNext();
  EXPECT_EQ(Cam().FocusSlot(), 1) << "wraps over the empty slots";
  d->FocusPrevious();
  EXPECT_EQ(Cam().FocusSlot(), 4) << "backwards from 1 wraps to 4";
  // Two steps back from 4: first to 3, then over the empty 2 to 1.
  d->FocusPrevious();
  d->FocusPrevious();
  EXPECT_EQ(Cam().FocusSlot(), 1);

  // This time the cars vanish during the replay, so presence has to be judged at the time of the
  // step and not from a list made at the start.
  platform::DestroyImmediate(&cars[3]->gameObject());
  platform::DestroyImmediate(&cars[4]->gameObject());
  d->FocusNext();
  EXPECT_EQ(Cam().FocusSlot(), 1) << "only the focused slot is present";
  d->FocusPrevious();
  EXPECT_EQ(Cam().FocusSlot(), 1);
  EXPECT_EQ(camera->TargetVehicle(), cars[1]);
}

TEST_F(CameraShotsTest, AFocusAbsentAtThePlayheadMovesToTheDefaultSlotElseTheFirstPresent) {
  Ground();
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f});
  VEXA_CarController* b = Car({10.0f, 1.0f, 0.0f});
  Start(a);
  Steps(100);
  VEXA_CarController* c = Car({20.0f, 1.0f, 0.0f});  // recorded from frame 100 on
  // The player is named again before Refresh, which takes the newly spawned car into the
  // recording.
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(a);
  d->Refresh();
  Steps(100);
  const int sa = SlotOf(a), sb = SlotOf(b), sc = SlotOf(c);
  ASSERT_GE(sc, 0);
  // The late car must have the higher slot, or the first present slot could not be told from it.
  ASSERT_LT(sa, sc);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const std::int64_t cFirst = d->Capture()->SlotFirstFrame(sc);
  // Leaves enough frames before the late car's first one to seek to a moment where it is absent.
  ASSERT_GT(cFirst, Play().WindowStart() + 50);

  struct Case {
    int defaultSlot;
    int expected;
    const char* what;
  };
  // In the first case the default slot is present and wins. In the second the default is the
  // absent car itself, so the lowest present slot is taken.
  for (const Case& k : {Case{sb, sb, "the playback's default slot"}, Case{sc, sa, "the first present slot"}}) {
    // Back to the end, where the late car exists, because the previous pass left the playhead
    // before its first frame.
    SeekFrame(Play().WindowEnd());
    Cam().SetFocus(sc);
    ASSERT_EQ(Cam().FocusSlot(), sc);
    Play().FocusSlot = k.defaultSlot;
    SeekFrame(cFirst - 20);
    ASSERT_FALSE(Play().IsSlotPresent(sc, Play().frame));
    // Run directly, so that the director looks at the focus at the new playhead without a
    // simulation step in between.
    Cam().Tick(0.02f);
    EXPECT_EQ(Cam().FocusSlot(), k.expected) << k.what;
    EXPECT_EQ(camera->TargetVehicle(), Play().SlotVehicle(k.expected)) << k.what;
  }
}

TEST_F(CameraShotsTest, FocusingACarWithoutTheShotsCameraFallsBackToChase) {
  Ground();
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f});
  VEXA_CarController* b = Car({10.0f, 1.0f, 0.0f});
  // Only the first car gets a hood camera, so moving the focus to the second takes the shot's
  // camera away.
  platform::GameObject* mount = platform::GameObject::Create("Hood Camera", &a->transform());
  mount->transform().SetLocalPosition({0.0f, 0.9f, 0.5f});
  mount->AddComponent<VEXA_HoodCamera>();
  Start(a);
  Steps(100);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  ASSERT_TRUE(Cam().IsShotAvailable(Shot::Hood));
  d->SelectShot(Shot::Hood);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Hood);
  EXPECT_EQ(camera->cameraMode, Mode::FPS);
  Cam().SetFocus(SlotOf(b));
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  EXPECT_EQ(camera->TargetVehicle(), b);
  EXPECT_FALSE(Cam().IsShotAvailable(Shot::Hood));

  // Set on the camera itself, past the director, whose active shot is still Chase. Changing the
  // focus must also put right a mode that the new car cannot serve.
  camera->cameraMode = Mode::WHEEL;  // neither car has a wheel camera
  Cam().SetFocus(SlotOf(a));
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  EXPECT_EQ(camera->TargetVehicle(), a);
}

// ---- Giving the camera back ----

TEST_F(CameraShotsTest, AChaseCameraThatLostItsParentGoesBackUnderTheSavedParent) {
  Ground();
  platform::GameObject* holder = platform::GameObject::Create("Camera Holder");
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f});
  Start(a);
  Steps(100);
  // Parented after the recording and before StartReplay, so this is the parent the replay finds,
  // detaches the camera from and has to remember.
  camera->transform().SetParent(&holder->transform(), true);
  ASSERT_EQ(camera->cameraMode, Mode::TPS);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  EXPECT_EQ(camera->transform().parent(), nullptr) << "the chase view stands on its own";
  Steps(2);
  d->StopReplay();
  EXPECT_EQ(camera->transform().parent(), &holder->transform());
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  EXPECT_EQ(camera->TargetVehicle(), a);
}

// ---- Trackside plan ----

TEST_F(CameraShotsTest, AFullPlanAtAFifteenMillisecondStepIsMadeOncePerSlotOnItsFirstFocus) {
  // The settings have to be written before Start, which brings up the director whose buffer is
  // then checked for the 0.015 s step.
  WriteSettings(R"("verboseLog": false, "fixedTimeStep": 0.015)");
  Time::SetCaptureDeltaTime(0.015f);  // one physics step a frame
  // At 4 m/s over the 30 s window the first car covers 120 m and the second 84 m the other way in
  // its 21 s, so both stay above the ground with their side columns.
  Ground(600.0f);
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 4.0f});
  Start(a);
  ASSERT_FLOAT_EQ(d->Buffer()->StepSeconds, 0.015f);
  Steps(600);
  // Spawned 600 frames late, so its recording begins inside the window: 600 + 1400 = 2000 frames.
  VEXA_CarController* b = Car({-30.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -4.0f});
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(a);
  d->Refresh();
  Steps(1400);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const std::int64_t ws = Play().WindowStart();
  ASSERT_EQ(Play().WindowEnd() - ws + 1, 2000);
  ASSERT_EQ(d->Capture()->SlotFirstFrame(SlotOf(a)), ws);
  // The plan works in whole frames: 17 frames are 0.255 s between samples, and 200 frames are a
  // shortest segment of 3 s.
  EXPECT_EQ(Cam().PlanSampleFrames(), 17);
  EXPECT_EQ(Cam().PlanMinSegmentFrames(), 200);
  EXPECT_EQ(Cam().PlanMaxSegments(), 12);
  EXPECT_EQ(Cam().PlanMaxSamples(), 42);

  ASSERT_EQ(Cam().FocusCar(), a);
  ASSERT_EQ(Cam().DebugTvPlannedSegments(), 5);
  // Offsets from the window start. The segments are 200, 445, 423, 402 and 530 frames long and
  // together fill the 2000.
  const std::int64_t starts[] = {0, 200, 645, 1068, 1470};
  for (int i = 0; i < 5; ++i) {
    const Segment s = Seg(i);
    EXPECT_EQ(s.start, ws + starts[i]) << i;
    // Each segment ends on the frame before the next one starts, and the last at the window's end,
    // so each frame belongs to exactly one: the first covers 0..199.
    EXPECT_EQ(s.end, i < 4 ? ws + starts[i + 1] - 1 : Play().WindowEnd()) << i;
    EXPECT_TRUE(s.valid) << i;
    EXPECT_GE(s.anchor, s.start);
    EXPECT_LE(s.anchor, s.end);
    EXPECT_LE(s.samples, 42);
    EXPECT_GT(s.samples, 0);
  }
  EXPECT_EQ(Cam().DebugTvSegmentCount(), 5);
  EXPECT_GT(Cam().DebugTvCandidatesEvaluated, 0);

  // The second car's plan starts at its first recorded frame; a slot planned
  // once keeps its plan (the diagnostics of the last plan stay untouched).
  const std::int64_t bFirst = d->Capture()->SlotFirstFrame(SlotOf(b));
  ASSERT_EQ(bFirst, ws + 600);
  // A count can never be -7, so the value disappears only if a plan is made and writes its
  // diagnostics.
  Cam().SetDebugTvCandidatesEvaluated(-7);
  d->FocusNext();
  ASSERT_EQ(Cam().FocusCar(), b);
  EXPECT_NE(Cam().DebugTvCandidatesEvaluated, -7) << "planned on its first focus";
  EXPECT_EQ(Seg(0).start, bFirst);
  // Same lengths as the first car's plan as far as they go; 1400 - 1068 leaves 332 frames for the
  // last segment.
  EXPECT_EQ(Cam().DebugTvPlannedSegments(), 4) << "1400 frames: 200, 445, 423, and the rest";
  Cam().SetDebugTvCandidatesEvaluated(-7);
  // Once to the first car and once back to the second, so both slots are focused again after
  // having been planned.
  d->FocusNext();
  d->FocusNext();
  EXPECT_EQ(Cam().FocusCar(), b);
  EXPECT_EQ(Cam().DebugTvCandidatesEvaluated, -7) << "neither slot is planned again";
  EXPECT_EQ(Seg(0).start, bFirst);
}

TEST_F(CameraShotsTest, ACarStandingStillGetsItsColumnsFromItsHeadingAndTiesKeepTheEarlierColumn) {
  Ground();
  // Facing +x, not moving: the side columns run along z. On open flat ground
  // the -9 m and +9 m columns score the same and the earlier (-9 m) wins.
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f}, Vector3::zero(), Quaternion::Euler(0.0f, 90.0f, 0.0f));
  // With no movement there is no direction of travel to set columns beside, so the car's heading
  // has to supply it.
  Start(a);
  Steps(150);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const Segment s = Seg(0);
  ASSERT_TRUE(s.valid);
  const Vector3 p = a->transform().position();
  // For a car facing +x, up cross forward is -z, so the -9 m column lies at z = +9.
  const Vector3 right = Vector3::Cross(Vector3::up(), a->transform().forward());
  const Vector3 expected = p + right * -9.0f;
  EXPECT_NEAR(s.position.x, expected.x, 1e-3f);
  EXPECT_NEAR(s.position.z, expected.z, 1e-3f) << "the -9 m column, 9 m along +z";
  // The look point is at 1.8 m. From 9 m to the side the distance is 9.005 m at a height of 1.5,
  // 9.03 at 2.5 and 9.27 at 4, so the highest spot comes closest to 10 m.
  EXPECT_NEAR(s.position.y, 4.0f, 2e-2f) << "4 m above the ground comes nearest the 10 m ideal";
  EXPECT_EQ(s.clear, s.samples);
  // A car standing still has a path of a single point, and no column comes within the 3 m kept
  // around it.
  EXPECT_EQ(Cam().DebugTvRejectedPath, 0);
}

TEST_F(CameraShotsTest, EqualScoresKeepTheLowerHeight) {
  Ground();
  // The look point stands 2 m above the ground, so the 1.5 m and 2.5 m
  // heights of a column lie equally far from it; floating bodies take the
  // 4 m spots of the two 9 m columns (bodies are no ground, but a camera
  // cannot stand in one). The four equal best candidates leave the -9 m
  // column at 1.5 m.
  VEXA_CarController* a = Car({0.0f, 1.2f, 0.0f}, Vector3::zero(), Quaternion::Euler(0.0f, 90.0f, 0.0f));
  const Vector3 right = Vector3::Cross(Vector3::up(), a->transform().forward());
  // With the 4 m spots taken, 1.5 m and 2.5 m remain. Both are 0.5 m from the look point's height,
  // so both lie sqrt(81.25) = 9.014 m away.
  for (const float side : {-9.0f, 9.0f}) Box(Vector3(0.0f, 4.0f, 0.0f) + right * side, 50.0f, false);
  Start(a);
  Steps(150);
  // Starts away from the expected 0, so a lookup that never writes its result cannot pass the
  // check below.
  float ground = 1.0f;
  ASSERT_TRUE(Cam().FindGround(right * -9.0f, 1.2f, ground));
  ASSERT_EQ(ground, 0.0f) << "the tie needs the ground exactly at 0";
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const Segment s = Seg(0);
  ASSERT_TRUE(s.valid);
  // Compared exactly on purpose. If the recorded height were off by a rounding step, one height
  // would win on score and the tie rule would go untested.
  ASSERT_EQ(d->Buffer()->Vehicle(s.anchor, SlotOf(a)).position.y + 0.8f, 2.0f) << "the two heights tie exactly";
  // Confirms that the floating bodies really removed the 4 m spots; otherwise those would have won
  // as in the test before.
  EXPECT_GT(Cam().DebugTvRejectedInside, 0);
  EXPECT_NEAR(s.position.z, (right * -9.0f).z, 1e-3f);
  EXPECT_NEAR(s.position.y, 1.5f, 1e-4f);
}

TEST_F(CameraShotsTest, ColumnsOnTheCarsOwnPathAreRejectedAndCounted) {
  Ground();
  // North for 2.5 s, then east along z = 10: the east leg runs through the
  // +6 m and +9 m side columns of the anchor at the corner.
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 4.0f});
  Start(a);
  // 124 steps of 0.02 s at 4 m/s reach z = 9.92, and the 126 steps after the turn reach x = 10.08.
  // The east leg therefore passes both 6 m and 9 m, and the corner falls in the middle of the 250
  // frames.
  Steps(124);
  a->Rigid()->SetVelocity({4.0f, 0.0f, 0.0f});
  Steps(126);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const Segment s = Seg(0);
  ASSERT_TRUE(s.valid);
  // At least six, since other columns may also come too close to some sample of the path.
  EXPECT_GE(Cam().DebugTvRejectedPath, 6) << "two columns, three heights each";
  for (int i = 0; i < s.samples; ++i) {
    const std::int64_t f = s.start + static_cast<std::int64_t>(i) * Cam().PlanSampleFrames();
    const Vector3 root = d->Buffer()->Vehicle(f, SlotOf(a)).position;
    const float dx = s.position.x - root.x, dz = s.position.z - root.z;
    // Squared and measured on the ground plane only: 3 m gives 9, and the camera's height does not
    // count towards it.
    EXPECT_GE(dx * dx + dz * dz, 9.0f) << "the chosen spot keeps 3 m from sample " << i;
  }
}

TEST_F(CameraShotsTest, TvCutsToChaseBetweenValidSegmentsAndBackAsThePlayheadMoves) {
  Ground();
  // A roof over z 10..40 hides the middle segment's anchor from every column.
  Slab({0.0f, 5.1f, 25.0f}, {34.0f, 0.2f, 30.0f});
  // 750 steps are 15 s, or 60 m at 4 m/s, so the car drives in from the open, passes under the
  // whole roof and comes out again at z = 40.
  VEXA_CarController* a = Car({0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 4.0f});
  Start(a);
  Steps(750);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  ASSERT_EQ(Cam().DebugTvPlannedSegments(), 3);
  const Segment s0 = Seg(0), s1 = Seg(1), s2 = Seg(2);
  // The steps below mean something only with this pattern: a middle segment without a spot between
  // two that have one.
  ASSERT_TRUE(s0.valid);
  ASSERT_FALSE(s1.valid);
  ASSERT_TRUE(s2.valid);
  EXPECT_GT(Cam().DebugTvRejectedAnchor, 0);

  struct Step {
    std::int64_t frame;
    Shot active;
    Mode mode;
  };
  SeekFrame(s1.start + 10);
  // Accepted although the playhead is in the segment without a spot, because the shot as a whole
  // is available. The selection stays TV while the active shot falls back to Chase.
  d->SelectShot(Shot::TV);
  EXPECT_EQ(Cam().SelectedShot(), Shot::TV);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase) << "between valid segments";
  // The frames alternate between segments with and without a spot and jump both forwards and
  // backwards, so every pass is a cut. The last one lands on the very first frame of the middle
  // segment, which must already count as belonging to it.
  for (const Step& k : {Step{s2.start + 5, Shot::TV, Mode::REPLAY}, Step{s1.end - 5, Shot::Chase, Mode::TPS},
                        Step{s0.end - 5, Shot::TV, Mode::REPLAY}, Step{s1.start, Shot::Chase, Mode::TPS}}) {
    SeekFrame(k.frame);
    // One step lets the director react to the new playhead; the seek alone is not what is tested.
    Steps(1);
    EXPECT_EQ(Cam().SelectedShot(), Shot::TV) << k.frame;
    EXPECT_EQ(Cam().ActiveShot(), k.active) << k.frame;
    EXPECT_EQ(camera->cameraMode, k.mode) << k.frame;
    if (k.active == Shot::TV) {
      const Segment& seg = k.frame >= s2.start ? s2 : s0;
      EXPECT_LT((d->ExistingCameraRig()->position() - seg.position).magnitude(), 1e-4f) << k.frame;
    }
  }
}

// ---- Impact framing ----

class ImpactShotTest : public CameraShotsTest {
 protected:
  // Car a stands at the origin facing +z, car b 20 m away; an impact of a at
  // 3 s into a 5 s window.
  void Record(Vector3 localPoint, Vector3 localNormal) {
    Ground();
    a = Car({0.0f, 1.0f, 0.0f});
    b = Car({20.0f, 1.0f, 0.0f});
    // The replay thus opens focused on the car that was not hit, and a focus on the other car can
    // only come from the impact shot.
    Start(b);
    Steps(250);
    // 150 of the 250 frames at 0.02 s put the impact at 3 s.
    impactFrame = d->Buffer()->OldestFrame() + 150;
    Impact(SlotOf(a), impactFrame, localPoint, localNormal);
    ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
    ASSERT_EQ(Cam().FocusCar(), b);
  }
  platform::Transform& Rig() { return *d->CameraRig(); }
  VEXA_CarController* a = nullptr;
  VEXA_CarController* b = nullptr;
  std::int64_t impactFrame = 0;
};

TEST_F(ImpactShotTest, TheStoredRingAnglesGiveTheChosenSpotBackAndTheImpactCarIsFocused) {
  Record({0.0f, 0.0f, 2.1f}, {0.0f, 0.0f, 1.0f});
  // Two seconds before the impact, so the shot has to find an impact that is still ahead of the
  // playhead.
  SeekFrame(impactFrame - 100);
  d->SelectShot(Shot::Impact);
  ASSERT_EQ(Cam().SelectedShot(), Shot::Impact);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Impact);
  EXPECT_EQ(Cam().FocusCar(), a) << "the impact's car takes the focus";
  EXPECT_EQ(camera->cameraMode, Mode::REPLAY);
  EXPECT_EQ(camera->transform().parent(), &Rig());
  // The car's root is at y = 1 and the point 2.1 m ahead of it; 0.5 m further along the normal
  // gives z = 2.6.
  EXPECT_LT((Cam().impactAnchor - Vector3(0.0f, 1.0f, 2.6f)).magnitude(), 1e-3f) << "0.5 m out along the normal";
  EXPECT_LT((Cam().impactCentre - Vector3(0.0f, 1.8f, 0.0f)).magnitude(), 1e-3f);
  EXPECT_NEAR(Cam().impactTimeSeconds, 3.0f, 1e-4f);
  // Rebuilds the spot from the stored angles and distance. The orbit moves on from these values,
  // so if they did not give back the chosen spot the camera would jump on its first update.
  const Vector3 spot = VEXA_ShotScoring::CandidatePosition(Cam().impactAnchor, Cam().impactAzimuth,
                                                           Cam().impactElevation, Cam().impactDistance);
  EXPECT_LT((Rig().position() - spot).magnitude(), 1e-3f);
  EXPECT_GT(spot.z, Cam().impactAnchor.z) << "in front of the damaged face";
  EXPECT_NEAR(camera->targetFieldOfView, 30.0f, 1e-4f);
  EXPECT_TRUE(Cam().ImpactSeesCar());
}

TEST_F(ImpactShotTest, AnImpactWithoutANormalFramesTheCarsRear) {
  Record({0.0f, 0.0f, -2.1f}, Vector3::zero());
  d->SelectShot(Shot::Impact);
  ASSERT_EQ(Cam().ActiveShot(), Shot::Impact);
  // With no normal to follow, the anchor is pushed out backwards from the car: -2.1 - 0.5 = -2.6.
  EXPECT_LT((Cam().impactAnchor - Vector3(0.0f, 1.0f, -2.6f)).magnitude(), 1e-3f);
  EXPECT_LT(Rig().position().z, Cam().impactAnchor.z) << "behind the car, looking at its rear";
}

TEST_F(ImpactShotTest, TheLookFollowsTheCarUntilTheHandoffThenStaysNearTheAnchorSmoothed) {
  Record({0.0f, 0.0f, 2.1f}, {0.0f, 0.0f, 1.0f});
  // The share of the remaining way covered by one update of 0.1 s at a rate of 8 per second: 1 -
  // exp(-0.8), about 0.55.
  const float smooth = 1.0f - std::exp(-8.0f * 0.1f);
  SeekFrame(impactFrame - 50);  // 1 s before the impact
  d->SelectShot(Shot::Impact);
  ASSERT_EQ(Cam().ActiveShot(), Shot::Impact);
  const Vector3 car = Look(a);
  // The first look is set outright, not eased in from wherever the camera looked before.
  EXPECT_LT((Cam().impactLook - car).magnitude(), 1e-4f) << "the initial look is the car";

  // The look is moved to the anchor by hand, so that a single update has a known way to go back
  // towards the car.
  Cam().impactLook = Cam().impactAnchor;
  Cam().UpdateImpact(Rig(), a, 0.1f);
  EXPECT_LT((Cam().impactLook - (Cam().impactAnchor + (car - Cam().impactAnchor) * smooth)).magnitude(), 1e-4f);

  // 13 frames are 0.26 s and 12 are 0.24 s, so the two seeks stand on either side of the hand-off.
  SeekFrame(impactFrame - 13);  // 0.26 s before: still on the car
  Cam().impactLook = Cam().impactAnchor;
  Cam().UpdateImpact(Rig(), a, 0.1f);
  EXPECT_LT((Cam().impactLook - (Cam().impactAnchor + (car - Cam().impactAnchor) * smooth)).magnitude(), 1e-4f);

  SeekFrame(impactFrame - 12);  // 0.24 s before: the hand-off
  // Starts from the car this time, since the target now lies towards the anchor and the move has
  // to be visible.
  Cam().impactLook = car;
  Cam().UpdateImpact(Rig(), a, 0.1f);
  const Vector3 k = Rig().position();
  // The target depends on where the rig stands, so it is worked out from the position after the
  // update.
  const Vector3 biased = Cam().BiasedImpactLook(k, car);
  EXPECT_LT((Cam().impactLook - (car + (biased - car) * smooth)).magnitude(), 1e-4f);
  // Four more seconds of updates leave practically nothing of the smoothing, so the limit is
  // checked on the settled look. The rig keeps orbiting meanwhile, which is why its position is
  // read again.
  for (int i = 0; i < 40; ++i) Cam().UpdateImpact(Rig(), a, 0.1f);
  const Vector3 x = Rig().position();
  // Seen from the rig, the look may stray at most 9 degrees from the anchor, which keeps the
  // damage in the picture.
  EXPECT_LE(Vector3::Angle(Cam().impactAnchor - x, Cam().impactLook - x), 9.0f + 1e-2f);
  EXPECT_GT(Vector3::Dot(Rig().forward(), (Cam().impactLook - x).normalized()), 0.9999f) << "the rig looks at it";
}

TEST_F(ImpactShotTest, AnOrbitStepIntoAHiddenSpotWaitsAndMovesOnOnceClear) {
  Record({0.0f, 0.0f, 2.1f}, {0.0f, 0.0f, 1.0f});
  d->SelectShot(Shot::Impact);
  ASSERT_EQ(Cam().ActiveShot(), Shot::Impact);
  const float start = Cam().impactAzimuth;
  const Vector3 here = Rig().position();
  // One update of 0.1 s at 7 degrees a second turns the azimuth by 0.7.
  const Vector3 next = VEXA_ShotScoring::CandidatePosition(Cam().impactAnchor, start + 0.7f, Cam().impactElevation,
                                                           Cam().impactDistance);
  // The post's centre is 0.15 m beyond the next spot and its near side 0.1 m or less away. The
  // spot is thus not inside the post but too close to it, while the present position is farther
  // off and stays clear.
  platform::GameObject* post = Slab(next + (next - here).normalized() * 0.15f, {0.1f, 0.1f, 0.1f});
  platform::Physics::SyncTransforms();
  // Several updates, to show that the camera keeps waiting and does not creep forward or skip past
  // the post.
  for (int i = 0; i < 3; ++i) {
    Cam().UpdateImpact(Rig(), a, 0.1f);
    EXPECT_FLOAT_EQ(Cam().impactAzimuth, start) << "the next spot is taken";
    EXPECT_LT((Rig().position() - here).magnitude(), 1e-4f);
  }
  platform::DestroyImmediate(post);
  Cam().UpdateImpact(Rig(), a, 0.1f);
  // A single step after the wait and not the four that have gone by: the held time is not made up.
  // The remainder keeps the expected azimuth below 360 when the start is close to it.
  EXPECT_NEAR(Cam().impactAzimuth, std::fmod(start + 0.7f, 360.0f), 1e-3f) << "7 degrees a second";
  EXPECT_LT((Rig().position() - next).magnitude(), 1e-3f);
}

}  // namespace
