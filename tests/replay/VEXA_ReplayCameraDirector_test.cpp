// The replay camera director over a recorded fixture (two floating cars over
// a flat ground, one frame per 0.02 s step, a player camera): the plan sizes
// and segment boundaries, a replay without a camera, shot availability and
// refusals, focus stepping, the chase placement while paused, the TV shot
// under the rig with its zoom, giving the camera back, a destroyed camera,
// the ground search, the biased impact look and an allocation-free TV tick.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "tests/replay/replay_camera_support.h"
#include "tests/support/log_capture.h"

namespace QuorvaneGames {
// Lets a test put the path samples at exact positions, so that distances to the path can be
// checked without recording a drive.
struct ReplayCameraDirectorTestAccess {
  static void SetSampleRoots(VEXA_ReplayCameraDirector& c, std::vector<platform::Vector3> roots) {
    c.sampleRoots_ = std::move(roots);
  }
};
}  // namespace QuorvaneGames

namespace {

using namespace QuorvaneGames;
using platform::Time;
using platform::Vector3;
using R = VEXA_ReplayStartResult;
using Shot = VEXA_ReplayDirector::ReplayShot;
using Mode = VEXA_Camera::CameraMode;
using CD = VEXA_ReplayCameraDirector;

class CameraDirectorTest : public replay_test::CameraDirectionTest {
 protected:
  static void Verbose(bool on) { VEXA_RuntimeSettings::VEXASettingsInstance()->verboseLog = on; }
};

// ---- Plan sizes and segments (no scene needed) ----

TEST(ReplayCameraPlanTest, WholeStepsRoundHalvesToEvenAndAreAtLeastOne) {
  // The quotient has to be rounded to float before it is rounded to a whole number. 0.02f lies
  // slightly below 0.02, so in double the division gives about 12.5000003, which would become 13.
  EXPECT_EQ(CD::WholeSteps(0.25f, 0.02f), 12) << "12.5 goes to the even neighbour";
  EXPECT_EQ(CD::WholeSteps(0.25f, 0.015f), 17);
  EXPECT_EQ(CD::WholeSteps(3.0f, 0.015f), 200);
  // 0.05 of a step would round to 0, and a stride or segment of zero frames would never advance.
  EXPECT_EQ(CD::WholeSteps(0.001f, 0.02f), 1);
}

TEST(ReplayCameraPlanTest, SizesFollowTheStepAndTheWindow) {
  struct Case {
    float step;
    std::int64_t frames;
    int sampleFrames, minFrames, maxSegments, maxSamples;
  };
  // The sample and minimum frames are 0.25 s and 3 s in whole steps. The segment limit follows
  // from the shortest length with two to spare: 2000 / 200 + 2 = 12 and 3000 / 150 + 2 = 22.
  for (const Case& c : {Case{0.015f, 2000, 17, 200, 12, 42}, Case{0.02f, 3000, 12, 150, 22, 44}}) {
    const CD::PlanSizes s = CD::ComputePlanSizes(c.step, c.frames);
    EXPECT_EQ(s.sampleFrames, c.sampleFrames) << c.step;
    EXPECT_EQ(s.minSegmentFrames, c.minFrames) << c.step;
    EXPECT_EQ(s.maxSegments, c.maxSegments) << c.step;
    EXPECT_EQ(s.maxSamples, c.maxSamples) << c.step;
  }
}

TEST(ReplayCameraPlanTest, SegmentsLastThreeToSevenSecondsAndTheShortTailJoinsTheLast) {
  // Walks the window as a chain in which each segment starts one frame after the last one ended.
  // The limit of 12 ends the loop even if the window end is never reached.
  auto starts = [](std::int64_t s, std::int64_t windowEnd) {
    std::vector<std::int64_t> out;
    for (int i = 0; s <= windowEnd && i < 12; ++i) {
      out.push_back(s);
      const std::int64_t e = CD::SegmentEndFrame(i, s, windowEnd, 0.015f, 200);
      if (e == windowEnd) out.push_back(-e);  // the last one ends at the window end
      s = e + 1;
    }
    return out;
  };
  // The first four segments last 200, 445, 423 and 402 frames, or 3 to 6.7 s. The fifth runs from
  // 1470 to 1999, which is 530 frames or 7.95 s: what was left after its own length was under the
  // 200 frame minimum, so it was added on.
  EXPECT_EQ(starts(0, 1999), (std::vector<std::int64_t>{0, 200, 645, 1068, 1470, -1999}));
  const std::vector<std::int64_t> late = starts(600, 1999);
  ASSERT_FALSE(late.empty());
  EXPECT_EQ(late.front(), 600) << "a slot first recorded later starts its first segment there";
}

TEST(ReplayCameraPlanTest, TvZoomKeepsFourAndAHalfMetresInFrame) {
  // The angle is 2 * atan(2.25 / distance), so at 5 m it is 2 * atan(0.45), about 48.46 degrees.
  // The next two distances would give about 97 and 5 degrees and are held to the limits of 60 and
  // 12.
  EXPECT_NEAR(CD::TvFieldOfView(5.0f), 48.46f, 0.05f);
  EXPECT_FLOAT_EQ(CD::TvFieldOfView(2.0f), 60.0f);
  EXPECT_FLOAT_EQ(CD::TvFieldOfView(50.0f), 12.0f);
  // A distance of zero has no usable quotient and must give the widest view.
  EXPECT_FLOAT_EQ(CD::TvFieldOfView(0.0f), 60.0f);
}

// ---- Without a camera ----

TEST_F(CameraDirectorTest, WithoutAPlayerCameraTheReplayPlaysUndirected) {
  // The recording is made in the first pass and reused in the second. The log capture is new in
  // each pass, so the message from the verbose pass cannot be mistaken for one from the quiet
  // pass.
  for (const bool verbose : {true, false}) {
    if (d == nullptr) Record(150, {}, false);
    Verbose(verbose);
    platform_test::LogCapture log;
    ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
    EXPECT_EQ(Cam().FocusSlot(), -1);
    EXPECT_FALSE(Cam().Running());
    for (int s = 0; s <= 8; ++s) {
      EXPECT_FALSE(Cam().IsShotAvailable(static_cast<Shot>(s)));
      EXPECT_EQ(Cam().UnavailableReason(static_cast<Shot>(s)), "there is no active VEXA_Camera.");
    }
    Cam().SelectShot(Shot::Chase);
    EXPECT_EQ(Cam().SelectedShot(), Shot::Auto);
    d->SetPaused(false);
    // The playhead is put at the start of the window so that the comparison below shows real
    // movement, wherever the replay opened.
    d->Seek(0.0f);
    Steps(5);
    EXPECT_GT(d->Playback()->Frame(), d->Playback()->WindowStart()) << "the replay still plays";
    EXPECT_EQ(log.Contains(platform::LogKind::Log,
                           "VEXA_ReplayCameraDirector: no active VEXA_Camera in the scene, so the replay plays "
                           "without camera direction."),
              verbose);
    d->StopReplay();
  }
}

// ---- Shots ----

TEST_F(CameraDirectorTest, BeginFocusesThePlayerShowsChaseAndRefusalsChangeNothing) {
  Record(250);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  ASSERT_TRUE(Cam().Running());
  EXPECT_EQ(Cam().FocusCar(), a);
  EXPECT_EQ(Cam().SelectedShot(), Shot::Auto);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  EXPECT_EQ(camera->TargetVehicle(), a);

  struct Refusal {
    Shot shot;
    const char* reason;
  };
  // The fixture leaves out what each of these shots needs. Every refusal has to leave both the
  // selected shot and the one on screen alone; they are separate values, here Auto and Chase.
  for (const Refusal& r : {Refusal{Shot::Hood, "the focused vehicle has no Hood Camera."},
                           Refusal{Shot::Impact, "the replay window has no impact."},
                           Refusal{Shot::Cinematic, "the scene has no active VEXA_CinematicCamera."}}) {
    platform_test::LogCapture log;
    EXPECT_FALSE(Cam().IsShotAvailable(r.shot));
    EXPECT_EQ(Cam().UnavailableReason(r.shot), r.reason);
    d->SelectShot(r.shot);
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning, std::string("VEXA_ReplayDirector: SelectShot(") +
                                                             CD::ShotName(r.shot) + ") ignored - " + r.reason));
    EXPECT_EQ(Cam().SelectedShot(), Shot::Auto);
    EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
    EXPECT_EQ(camera->cameraMode, Mode::TPS) << "the screen stays as it was";
  }
  for (const Shot s : {Shot::Auto, Shot::Chase, Shot::Orbit, Shot::Free, Shot::Top})
    EXPECT_TRUE(Cam().IsShotAvailable(s)) << CD::ShotName(s);
}

TEST_F(CameraDirectorTest, ChaseWhilePausedPlacesTheCameraBehindTheCarAtOnce) {
  Record(250);
  camera->TPSDistance = 8.0f;
  camera->TPSHeight = 2.0f;
  ASSERT_EQ(d->StartReplay(), R::Started);
  ASSERT_LE(Time::timeScale(), 0.0f) << "a replay opens paused";
  // Going to TV first takes the camera away from the car, so the return to Chase has to place it.
  // No tick runs afterwards and time stands still, so a smoothed approach would never arrive.
  d->SelectShot(Shot::TV);
  d->SelectShot(Shot::Chase);
  const platform::Transform& car = a->transform();
  Vector3 back = car.forward();
  // The heading is flattened and then normalized again, so that a pitched car still gets the full
  // 8 m of horizontal distance.
  back.y = 0.0f;
  const Vector3 expected = car.position() - back.normalized() * 8.0f + Vector3::up() * 2.0f;
  EXPECT_LT((camera->transform().position() - expected).magnitude(), 1e-2f);
  const Vector3 view = camera->transform().forward();
  const Vector3 toLook = (car.position() + Vector3::up() * 0.8f - expected).normalized();
  // A dot product of 0.9999 allows about 0.8 degrees between the view and the look point.
  EXPECT_GT(Vector3::Dot(view, toLook), 0.9999f) << "looking at the look point";
}

TEST_F(CameraDirectorTest, FocusStepsOverThePresentSlots) {
  Record(250);
  ASSERT_EQ(d->StartReplay(), R::Started);
  // The slot numbers are not assumed. With two cars it is enough that stepping leaves the first
  // slot and comes back to it.
  const int first = Cam().FocusSlot();
  ASSERT_GE(first, 0);
  d->FocusNext();
  const int second = Cam().FocusSlot();
  EXPECT_NE(second, first);
  EXPECT_TRUE(Cam().FocusCar() == a || Cam().FocusCar() == b);
  EXPECT_EQ(camera->TargetVehicle(), Cam().FocusCar());
  d->FocusNext();
  EXPECT_EQ(Cam().FocusSlot(), first) << "two present slots: next wraps back";
  d->FocusPrevious();
  EXPECT_EQ(Cam().FocusSlot(), second);
}

TEST_F(CameraDirectorTest, TvShotHangsTheCameraUnderTheRigAndZoomsOnTheCar) {
  Record(250);
  ASSERT_EQ(d->StartReplay(), R::Started);
  // 250 frames of 0.02 s are 5 s, and a split would need two parts of at least 3 s.
  EXPECT_EQ(Cam().DebugTvPlannedSegments(), 1) << "a 5 s window is one segment";
  ASSERT_EQ(Cam().DebugTvSegmentCount(), 1) << "a flat open ground gives a spot";
  EXPECT_GT(Cam().DebugTvCandidatesEvaluated, 0);
  EXPECT_GE(Cam().DebugTvPlanMilliseconds, 0.0);
  bool valid = false;
  Vector3 spot;
  std::int64_t start = 0, end = 0, anchor = 0;
  float score = 0.0f;
  int clear = 0, samples = 0;
  ASSERT_TRUE(Cam().DebugTvSegment(0, valid, spot, start, end, anchor, score, clear, samples));
  EXPECT_TRUE(valid);
  EXPECT_EQ(start, d->Playback()->WindowStart());
  EXPECT_EQ(end, d->Playback()->WindowEnd());
  EXPECT_GT(samples, 0);
  EXPECT_EQ(clear, samples) << "nothing stands between the spot and the path";
  // These start with values the call must not leave behind: for an index past the plan it returns
  // false but still writes -1 and false to the outputs.
  bool otherValid = true;
  Vector3 otherSpot;
  std::int64_t otherStart = 0;
  EXPECT_FALSE(Cam().DebugTvSegment(1, otherValid, otherSpot, otherStart, end, anchor, score, clear, samples));
  EXPECT_EQ(otherStart, -1);
  EXPECT_FALSE(otherValid);

  d->SelectShot(Shot::TV);
  EXPECT_EQ(Cam().SelectedShot(), Shot::TV);
  EXPECT_EQ(Cam().ActiveShot(), Shot::TV);
  EXPECT_EQ(camera->cameraMode, Mode::REPLAY);
  ASSERT_NE(d->ExistingCameraRig(), nullptr);
  EXPECT_EQ(d->ExistingCameraRig()->gameObject().name(), "VEXA_ReplayCameraRig");
  EXPECT_EQ(camera->transform().parent(), d->ExistingCameraRig());
  // The rig is what stands at the planned spot; the camera gets there by being its child.
  EXPECT_LT((d->ExistingCameraRig()->position() - spot).magnitude(), 1e-4f);
  // The zoom is measured to the look point 0.8 m above the car, not to the car's origin. It must
  // have reached both the target value and the real camera by now, with no tick in between to ease
  // towards it.
  const float distance = (spot - (a->transform().position() + Vector3::up() * 0.8f)).magnitude();
  EXPECT_NEAR(camera->targetFieldOfView, CD::TvFieldOfView(distance), 1e-3f);
  ASSERT_NE(camera->actualCamera.get(), nullptr);
  EXPECT_NEAR(camera->actualCamera->fieldOfView(), CD::TvFieldOfView(distance), 1e-3f);

  // A directed TV tick allocates nothing.
  platform::AllocationScope scope;
  // The director is ticked directly, so nothing else in the scene is counted, and selecting the
  // shot above has already created the rig before the measuring starts.
  for (int i = 0; i < 10; ++i) Cam().Tick(0.016f);
  EXPECT_EQ(scope.bytes(), 0u);
}

// ---- Giving the camera back ----

TEST_F(CameraDirectorTest, EndGivesBackTheSavedModeTargetAndParent) {
  platform::GameObject* holder = platform::GameObject::Create("Camera Holder");
  // Recording without a camera leaves room to give it a target and a parent of its own before the
  // replay starts, because the state at that moment is what has to come back.
  Record(250, {}, false);
  MakeCamera();
  camera->SetTarget(a);
  camera->transform().SetParent(&holder->transform(), true);
  ASSERT_EQ(d->StartReplay(), R::Started);
  d->SelectShot(Shot::TV);
  // Confirms that the replay really took the camera from its holder; otherwise finding it there at
  // the end would prove nothing.
  ASSERT_EQ(camera->transform().parent(), d->ExistingCameraRig());
  d->StopReplay();
  EXPECT_FALSE(Cam().Running());
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  EXPECT_EQ(camera->TargetVehicle(), a);
  EXPECT_EQ(camera->transform().parent(), &holder->transform());
}

TEST_F(CameraDirectorTest, AHoodViewSavedForACarNowReplacedByOneWithoutAHoodEndsInChase) {
  Record(250);
  camera->cameraMode = Mode::FPS;
  ASSERT_EQ(d->StartReplay(), R::Started);
  // The player's car changes while the replay runs. The end has to aim the camera at the new car
  // rather than the saved one, and since that car has no hood camera, the saved FPS mode cannot be
  // restored and TPS takes its place.
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(b);
  d->StopReplay();
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
  EXPECT_EQ(camera->TargetVehicle(), b);
}

TEST_F(CameraDirectorTest, ADestroyedCameraStopsTheDirectionAtTheNextTick) {
  Record(250);
  ASSERT_EQ(d->StartReplay(), R::Started);
  // The camera is gone at once, so the next tick already meets a dead reference. Stopping the
  // replay afterwards must also work with no camera left to hand back.
  platform::DestroyImmediate(&camera->gameObject());
  Cam().Tick(0.016f);
  EXPECT_FALSE(Cam().Running());
  d->StopReplay();
  EXPECT_EQ(Cam().FocusSlot(), -1);
}

// ---- Geometry ----

TEST_F(CameraDirectorTest, TheGroundSearchSeesThroughLooseBodies) {
  Record(1, {}, false);
  Box({20.0f, 0.5f, 20.0f}, 50.0f, false);
  Steps(1);
  // A start value far from the ground shows that the search wrote its result.
  float y = 99.0f;
  ASSERT_TRUE(Cam().FindGround({20.0f, 5.0f, 20.0f}, 0.0f, y));
  EXPECT_NEAR(y, 0.0f, 1e-3f) << "the ground below the box, not its top";
  EXPECT_FALSE(Cam().FindGround({20.0f, 0.0f, 20.0f}, 100.0f, y)) << "out of the ray's reach";
}

TEST_F(CameraDirectorTest, TheBiasedImpactLookStaysWithinNineDegreesOfTheAnchor) {
  Record(1, {}, false);
  CD& c = Cam();
  c.impactAnchor = Vector3::zero();
  const Vector3 x(0.0f, 0.0f, -10.0f);
  // Seen from 10 m away, the car 10 m to the side puts the midpoint at (5, 0, 0), atan(5 / 10) off
  // the anchor. The direction is turned back to 9 degrees, but the distance to the midpoint, about
  // 11.18 m, is kept.
  const Vector3 far = c.BiasedImpactLook(x, {10.0f, 0.0f, 0.0f});  // midpoint 26.6 degrees off
  EXPECT_NEAR(Vector3::Angle(c.impactAnchor - x, far - x), 9.0f, 1e-2f);
  EXPECT_NEAR((far - x).magnitude(), Vector3(5.0f, 0.0f, 10.0f).magnitude(), 1e-3f);
  // The midpoint (0.5, 0, 0) is within the limit and must be returned unchanged.
  const Vector3 near = c.BiasedImpactLook(x, {1.0f, 0.0f, 0.0f});  // midpoint 2.9 degrees off
  EXPECT_LT((near - Vector3(0.5f, 0.0f, 0.0f)).magnitude(), 1e-5f);
  // From the anchor itself there is no direction to measure an angle from, so the anchor is
  // returned instead of a point computed from a zero vector.
  EXPECT_LT(c.BiasedImpactLook(Vector3::zero(), {1.0f, 0.0f, 0.0f}).magnitude(), 1e-6f) << "at the anchor";
}

}  // namespace

namespace {

TEST_F(CameraDirectorTest, ACandidateCloserThanThreeMetresToThePathIsRejected) {
  Record(1, {}, false);
  ReplayCameraDirectorTestAccess::SetSampleRoots(Cam(), {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 10.0f}});
  // The straight distance to the second sample is about 5.8 m because of the height, so this spot
  // is refused only if the height is left out.
  EXPECT_FALSE(Cam().ClearOfPath({2.9f, 5.0f, 10.0f}, 2)) << "2.9 m sideways, whatever the height";
  // Exactly 3 m is accepted; the limit refuses only what is closer.
  EXPECT_TRUE(Cam().ClearOfPath({3.0f, 0.0f, 10.0f}, 2));
  // With a count of 1 the second sample is ignored, and the first is more than 10 m away. The list
  // may thus be longer than the number of samples in use.
  EXPECT_TRUE(Cam().ClearOfPath({2.9f, 0.0f, 10.0f}, 1)) << "only the samples taken count";
  // The spot lies right on the first sample, which shows that a count of 0 reads none of them.
  EXPECT_TRUE(Cam().ClearOfPath({0.0f, 0.0f, 0.0f}, 0)) << "no samples";
}

}  // namespace
