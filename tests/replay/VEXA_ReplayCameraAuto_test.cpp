// The Auto shot of the replay camera director: the hold lengths, the cut
// cycle with its blocked-cut retries and skips, the trackside view's
// lost-sightline cut, crash slow motion around recorded impacts (start,
// time scale, chaining, simultaneous impacts, ending, re-arming), the cut
// between the impact camera and its stand-in, and an allocation-free tick.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/platform/app/allocation.h"
#include "tests/replay/replay_camera_support.h"

namespace QuorvaneGames {
struct ReplayCameraAutoTestAccess {
  // Marks every planned trackside segment of the slot as without a spot.
  static void DropSegments(VEXA_ReplayCameraDirector& c, int slot) {
    for (int i = 0; i < c.planMaxSegments_; ++i)
      c.segmentValid_[static_cast<std::size_t>(slot * c.planMaxSegments_ + i)] = 0;
  }
};
}  // namespace QuorvaneGames

namespace {

using namespace QuorvaneGames;
using platform::Time;
using platform::Vector3;
using R = VEXA_ReplayStartResult;

class AutoCutTest : public replay_test::CameraDirectionTest {
 protected:
  // The camera spot of the focused car's trackside segment at the playhead.
  bool TvSpot(Vector3& spot) {
    for (int i = 0; i < Cam().DebugTvPlannedSegments(); ++i) {
      bool valid = false;
      std::int64_t start = 0, end = 0, anchor = 0;
      float score = 0.0f;
      int clear = 0, samples = 0;
      Cam().DebugTvSegment(i, valid, spot, start, end, anchor, score, clear, samples);
      if (valid && start <= Play().Frame() && Play().Frame() <= end) return true;
    }
    return false;
  }
  // Ticks until the shot on screen changes; the real seconds it took (the
  // limit when it did not change).
  float SecondsToNextCut(float dt, float limit) {
    const Shot from = Cam().ActiveShot();
    float t = 0.0f;
    while (t < limit && Cam().ActiveShot() == from) {
      Cam().Tick(dt);
      t += dt;
    }
    return t;
  }
};

// ---- Holds and the cut cycle ----

TEST_F(AutoCutTest, HoldsFollowTheSequenceAndTheCycleNeverEntersAnUnavailableShot) {
  Record(300, [](VEXA_ReplayDirector& s) {
    s.autoCutMinSeconds = 2.0f;
    s.autoCutMaxSeconds = 4.0f;
  });
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const float expected[] = {2.0f, 3.838f, 3.676f, 3.514f};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(Cam().AutoCutSeconds(i), expected[i], 1e-4f) << i;

  // The cycle Chase, TV, Orbit, (Cinematic: no cinematic camera), Chase.
  ASSERT_EQ(Cam().ActiveShot(), Shot::Chase);
  ASSERT_TRUE(Cam().IsShotAvailable(Shot::TV));
  ASSERT_FALSE(Cam().IsShotAvailable(Shot::Cinematic));
  EXPECT_FLOAT_EQ(Cam().DebugAutoHoldSeconds(), 2.0f);
  d->SetPaused(true);
  Tick(100, 0.1f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase) << "while paused the hold does not advance";
  EXPECT_FLOAT_EQ(Cam().autoHoldElapsed, 0.0f);
  d->SetPaused(false);
  const Shot cycle[] = {Shot::TV, Shot::Orbit, Shot::Chase};
  for (int cut = 1; cut <= 3; ++cut) {
    const float held = SecondsToNextCut(0.01f, 10.0f);
    EXPECT_NEAR(held, expected[cut - 1], 0.011f) << "cut " << cut;
    EXPECT_EQ(Cam().ActiveShot(), cycle[cut - 1]) << "cut " << cut;
    EXPECT_EQ(Cam().DebugAutoCutIndex(), cut);
    EXPECT_NEAR(Cam().DebugAutoHoldSeconds(), expected[cut], 1e-4f) << "cut " << cut;
  }

  // A maximum below the minimum: every hold is the minimum.
  d->autoCutMinSeconds = 3.0f;
  d->autoCutMaxSeconds = 1.0f;
  for (const int i : {0, 1, 2, 7, 1000000}) EXPECT_FLOAT_EQ(Cam().AutoCutSeconds(i), 3.0f) << i;
  // Below the authored range of 0.5 s (set at run time): held to it.
  d->autoCutMinSeconds = 0.0f;
  d->autoCutMaxSeconds = -1.0f;
  EXPECT_FLOAT_EQ(Cam().AutoCutSeconds(1), 0.5f);
}

TEST_F(AutoCutTest, ABlockedCutIsRetriedEveryQuarterSecondAndSkippedAfterAMaximumHold) {
  Record(300, [](VEXA_ReplayDirector& s) {
    s.autoCutMinSeconds = 2.0f;
    s.autoCutMaxSeconds = 4.0f;
  });
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  d->SetPaused(false);
  Vector3 spot;
  ASSERT_TRUE(TvSpot(spot));
  Wall(LookPoint(*a), spot);
  ASSERT_TRUE(Cam().Blocked(LookPoint(*a), spot, &a->transform()));
  ASSERT_FALSE(Cam().ShotClearFor(Shot::TV));
  ASSERT_TRUE(Cam().ShotClearFor(Shot::Chase));

  // Ticks of 1/16 s: the hold ends at 2 s, the cut to TV stays blocked.
  Tick(32, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  EXPECT_FLOAT_EQ(Cam().autoNextAttempt, 2.25f) << "tried again a quarter second later";
  Tick(16, 0.0625f);
  EXPECT_FLOAT_EQ(Cam().autoNextAttempt, 3.25f);
  Tick(44, 0.0625f);  // 5.75 s: an overrun of 3.75 s, less than the 4 s maximum hold
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  EXPECT_EQ(Cam().DebugAutoCutIndex(), 0);
  Tick(4, 0.0625f);  // 6 s: overrun by the maximum hold, the cut skips TV
  EXPECT_EQ(Cam().ActiveShot(), Shot::Orbit);
  EXPECT_EQ(Cam().DebugAutoCutIndex(), 1);
  EXPECT_NEAR(Cam().DebugAutoHoldSeconds(), 3.838f, 1e-4f);
}

// ---- The trackside view's lost sightline ----

TEST_F(AutoCutTest, ATrackSideViewBlockedForAQuarterSecondCutsToTheNextClearShot) {
  Record(300, [](VEXA_ReplayDirector& s) {
    s.autoCutMinSeconds = 2.0f;
    s.autoCutMaxSeconds = 4.0f;
  });
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  d->SetPaused(false);
  Tick(32, 0.0625f);
  ASSERT_EQ(Cam().ActiveShot(), Shot::TV);
  ASSERT_EQ(Cam().DebugAutoCutIndex(), 1);
  Vector3 spot;
  ASSERT_TRUE(TvSpot(spot));

  // Paused: the blocked time does not grow and nothing cuts.
  platform::GameObject* wall = Wall(LookPoint(*a), spot);
  d->SetPaused(true);
  Tick(20, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::TV);
  EXPECT_FLOAT_EQ(Cam().tvLostSeconds, 0.0f);

  // Playing: blocked for less than a quarter second, the view stays.
  d->SetPaused(false);
  Tick(3, 0.0625f);
  EXPECT_FLOAT_EQ(Cam().tvLostSeconds, 0.1875f);
  Remove(wall);
  Tick(1, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::TV);
  EXPECT_FLOAT_EQ(Cam().tvLostSeconds, 0.0f) << "a clear tick starts the count again";

  // Blocked for a quarter second: the next clear shot, and the hold advances.
  Wall(LookPoint(*a), spot);
  Tick(3, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::TV);
  Tick(1, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Orbit);
  EXPECT_EQ(Cam().DebugAutoCutIndex(), 2);
  EXPECT_NEAR(Cam().DebugAutoHoldSeconds(), Cam().AutoCutSeconds(2), 1e-6f);
  EXPECT_FLOAT_EQ(Cam().tvLostSeconds, 0.0f);
}

// ---- Crash slow motion ----

TEST_F(AutoCutTest, CrashSlowMotionStartsOnlyInForwardPlayAtNormalSpeedOrFaster) {
  Record(400);
  AddImpact(b, 4.0f);
  struct Case {
    const char* name;
    float speed;
    bool rewinding;
    bool slowMoOnCrashes;
    float scale;
    float lead;
    bool starts;
    float timeScale;
  };
  const Case cases[] = {
      {"1.6 s ahead", 1.0f, false, true, 0.5f, 1.6f, false, 1.0f},
      {"1.5 s ahead", 1.0f, false, true, 0.5f, 1.5f, true, 0.5f},
      {"speed 2, scale 0.25", 2.0f, false, true, 0.25f, 1.5f, true, 0.5f},
      {"speed 0.5", 0.5f, false, true, 0.5f, 1.0f, false, 0.5f},
      {"rewinding", 1.0f, true, true, 0.5f, 1.0f, false, 1.0f},
      {"switched off", 1.0f, false, false, 0.5f, 1.0f, false, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
    ASSERT_EQ(Play().ImpactCount(), 1);
    const float t = Play().ImpactTime(0);
    ASSERT_NEAR(t, 4.0f, 0.021f);
    d->slowMoOnCrashes = c.slowMoOnCrashes;
    d->crashSlowMoScale = c.scale;
    d->SetPlaybackSpeed(c.speed);
    d->SetPaused(false);
    d->SetRewinding(c.rewinding);
    ASSERT_EQ(Cam().FocusCar(), a);
    d->Seek(t - c.lead);
    Tick(1, 0.02f);
    EXPECT_EQ(Cam().IsCrashSlowMo(), c.starts);
    if (!c.rewinding) {
      EXPECT_FLOAT_EQ(Time::timeScale(), c.timeScale);
    }
    if (c.starts) {
      EXPECT_EQ(Cam().FocusCar(), b) << "the focus moves to the impact's car";
      EXPECT_EQ(Cam().ActiveShot(), Shot::Impact) << "the impact camera sees the car: Impact at once";
      EXPECT_EQ(Cam().SelectedShot(), Shot::Auto);
      // Until 1 s after the impact.
      d->Seek(t + 0.98f);
      Tick(1, 0.02f);
      EXPECT_TRUE(Cam().IsCrashSlowMo());
      d->Seek(t + 1.02f);
      Tick(1, 0.02f);
      EXPECT_FALSE(Cam().IsCrashSlowMo());
      EXPECT_FLOAT_EQ(Time::timeScale(), c.speed);
      EXPECT_EQ(Cam().FocusCar(), a) << "the focus from before it comes back";
      EXPECT_EQ(Cam().ActiveShot(), Shot::Chase) << "and the shot";
    } else {
      EXPECT_EQ(Cam().FocusCar(), a);
      EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
    }
    d->StopReplay();
  }
}

TEST_F(AutoCutTest, AChainedImpactStretchesTheSlowMotionWithoutChangingTheFocus) {
  Record(400);
  AddImpact(b, 3.0f);
  AddImpact(a, 3.8f);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  ASSERT_EQ(Play().ImpactCount(), 2);
  const float t1 = Play().ImpactTime(0);
  const float t2 = Play().ImpactTime(1);
  ASSERT_NEAR(t2 - t1, 0.8f, 1e-4f);
  d->Seek(t1 - 1.5f);
  Tick(1, 0.02f);
  ASSERT_TRUE(Cam().IsCrashSlowMo());
  EXPECT_EQ(Cam().FocusCar(), b);
  for (const float after : {0.5f, 1.2f, 1.7f}) {
    d->Seek(t1 + after);
    Tick(1, 0.02f);
    EXPECT_TRUE(Cam().IsCrashSlowMo()) << after;
    EXPECT_EQ(Cam().FocusCar(), b) << after;
  }
  EXPECT_NEAR(Cam().slowMoEnd, t2 + 1.0f, 1e-5f);
  d->Seek(t2 + 1.02f);
  Tick(1, 0.02f);
  EXPECT_FALSE(Cam().IsCrashSlowMo());
  EXPECT_EQ(Cam().FocusCar(), a);
}

TEST_F(AutoCutTest, OfSimultaneousImpactsTheOneOnAnotherCarThanTheFocusedOneIsTaken) {
  Record(400);
  // At 2 s the first in list order is on the focused car, at 5 s the second.
  AddImpact(a, 2.0f);
  AddImpact(b, 2.0f);
  AddImpact(b, 5.0f);
  AddImpact(a, 5.0f);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  ASSERT_EQ(Play().ImpactCount(), 4);
  for (const int first : {0, 2}) {
    SCOPED_TRACE(first);
    ASSERT_NEAR(Play().ImpactTime(first), Play().ImpactTime(first + 1), 1e-4f);
    ASSERT_EQ(Cam().FocusCar(), a);
    d->Seek(Play().ImpactTime(first) - 1.0f);
    Tick(1, 0.02f);
    ASSERT_TRUE(Cam().IsCrashSlowMo());
    EXPECT_EQ(Cam().FocusCar(), b);
    d->Seek(Play().ImpactTime(first) + 1.1f);
    Tick(1, 0.02f);
    ASSERT_FALSE(Cam().IsCrashSlowMo());
  }
}

TEST_F(AutoCutTest, RewindingSelectingAShotAndSeekingBackEndOrReArmTheSlowMotion) {
  Record(400);
  AddImpact(b, 4.0f);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const float t = Play().ImpactTime(0);
  d->SetPaused(false);

  // Rewinding ends it and brings back the focus and shot from before it.
  Cam().EnterShot(Shot::Orbit);
  d->Seek(t - 1.5f);
  Tick(1, 0.02f);
  ASSERT_TRUE(Cam().IsCrashSlowMo());
  ASSERT_EQ(Cam().FocusCar(), b);
  d->SetRewinding(true);
  Tick(1, 0.02f);
  EXPECT_FALSE(Cam().IsCrashSlowMo());
  EXPECT_FALSE(d->IsCrashSlowMoActive());
  EXPECT_EQ(Cam().FocusCar(), a);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Orbit);
  d->SetRewinding(false);

  // Selecting a shot ends it without bringing the focus back.
  d->Seek(t - 1.7f);
  Tick(1, 0.02f);  // re-armed: more than 1.5 s before the impact
  d->Seek(t - 1.5f);
  Tick(1, 0.02f);
  ASSERT_TRUE(Cam().IsCrashSlowMo());
  d->SelectShot(Shot::Top);
  EXPECT_FALSE(Cam().IsCrashSlowMo());
  EXPECT_EQ(Cam().FocusCar(), b);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Top);

  // Seeking back: less than 1.5 s before the impact does not re-arm it.
  d->SelectShot(Shot::Auto);
  d->FocusNext();
  ASSERT_EQ(Cam().FocusCar(), a);
  d->Seek(t - 1.4f);
  Tick(1, 0.02f);
  EXPECT_FALSE(Cam().IsCrashSlowMo()) << "this impact already triggered";
  d->Seek(t - 1.6f);
  Tick(1, 0.02f);
  EXPECT_FALSE(Cam().IsCrashSlowMo()) << "re-armed, but still 1.6 s ahead";
  d->Seek(t - 1.5f);
  Tick(1, 0.02f);
  EXPECT_TRUE(Cam().IsCrashSlowMo()) << "it triggers again";
}

TEST_F(AutoCutTest, TheImpactCameraHandsOverToTheStandInWhileItCannotSeeTheCar) {
  Record(400);
  AddImpact(b, 4.0f);
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  const float t = Play().ImpactTime(0);
  d->Seek(t - 1.5f);
  Tick(1, 0.0625f);
  ASSERT_TRUE(Cam().IsCrashSlowMo());
  ASSERT_EQ(Cam().ActiveShot(), Shot::Impact);
  ASSERT_TRUE(Cam().ImpactSeesCar());

  // Lost for a quarter second: the stand-in, the shot from before (Chase).
  CD& c = Cam();
  const Vector3 spot =
      VEXA_ShotScoring::CandidatePosition(c.impactAnchor, c.impactAzimuth, c.impactElevation, c.impactDistance);
  platform::GameObject* wall = Wall(LookPoint(*b), spot, 1.5f);
  ASSERT_FALSE(Cam().ImpactSeesCar());
  Tick(3, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Impact);
  Tick(1, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  // Retried every quarter second: still hidden at the first retry.
  Tick(4, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  // Seen again: back at the next retry, not before.
  Remove(wall);
  Tick(3, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Chase);
  Tick(1, 0.0625f);
  EXPECT_EQ(Cam().ActiveShot(), Shot::Impact);
  EXPECT_TRUE(Cam().IsCrashSlowMo());

  // The stand-in: the shot from before when it is available (TV only with
  // a trackside segment at the playhead), else Orbit.
  struct Case {
    Shot before;
    Shot standIn;
  };
  for (const Case& k : {Case{Shot::Chase, Shot::Chase}, Case{Shot::Orbit, Shot::Orbit}, Case{Shot::TV, Shot::TV},
                        Case{Shot::Top, Shot::Top}, Case{Shot::Impact, Shot::Orbit}, Case{Shot::Hood, Shot::Orbit},
                        Case{Shot::Cinematic, Shot::Orbit}}) {
    c.slowMoPreviousShot = k.before;
    EXPECT_EQ(c.SlowMoStandIn(), k.standIn) << CD::ShotName(k.before);
  }
  c.slowMoPreviousShot = Shot::TV;
  ReplayCameraAutoTestAccess::DropSegments(c, SlotOf(b));
  EXPECT_EQ(c.SlowMoStandIn(), Shot::Orbit) << "TV without a segment at the playhead";
}

// ---- Allocation ----

TEST_F(AutoCutTest, TheAutoTickAllocatesNothingThroughCutsAndASlowMotion) {
  Record(400, [](VEXA_ReplayDirector& s) {
    s.autoCutMinSeconds = 0.5f;
    s.autoCutMaxSeconds = 1.0f;
  });
  AddImpact(b, 4.0f);
  // The player camera's own auto-focus starts a coroutine at each retarget;
  // it belongs to the camera, not to the direction measured here.
  camera->TPSAutoFocus = false;
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  d->SetPaused(false);
  d->Seek(0.0f);
  // Once-only growth: the rig object is made on first use, and the camera
  // has hung under it once.
  d->SelectShot(Shot::TV);
  d->SelectShot(Shot::Auto);
  Tick(2, 0.1f);
  const float t = Play().ImpactTime(0);
  // Only the ticks are measured; seeking rebuilds the world and may allocate.
  auto tickBytes = [&](int count) {
    platform::AllocationScope scope;
    Tick(count, 0.1f);
    return scope.bytes();
  };
  EXPECT_EQ(tickBytes(40), 0u) << "several cuts through the cycle";
  d->Seek(t - 1.5f);
  EXPECT_EQ(tickBytes(10), 0u) << "the slow motion with the impact camera";
  d->Seek(t + 1.2f);
  EXPECT_EQ(tickBytes(10), 0u) << "its end and further cuts";
  EXPECT_GT(Cam().DebugAutoCutIndex(), 3);
}

}  // namespace
