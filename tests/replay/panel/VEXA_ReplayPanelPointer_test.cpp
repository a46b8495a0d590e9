// The replay panel's pointer input: drags, pinches and the wheel on the free
// screen area by shot, the tracked fingers of the drag surface, the press
// relays ending once when disabled, and the panel's buttons clicked through
// the event system.
#include <gtest/gtest.h>

#include "tests/replay/panel/replay_panel_support.h"

namespace {

using namespace QuorvaneGames;
using replay_test::PanelTest;
using platform::Vector2;
using Shot = VEXA_ReplayDirector::ReplayShot;

constexpr int kMouse = platform::EventSystem::kMouseLeftId;
constexpr Vector2 kFree{640.0f, 500.0f};  // the free screen area: only the drag surface there

// Subscribe is given a plain function here, so the count lives in a global and must be reset
// before use.
int g_ups = 0;
void CountUp() { ++g_ups; }

// A test calls Start first, since surface is null until then. The replay is left paused, and tests
// that need it playing unpause it themselves.
class PanelPointerTest : public PanelTest {
 protected:
  void Start() {
    BuildPanel();
    StartReplay();
    d->SetPaused(true);
    Frames(1);
    surface = panel->dragSurface->GetComponent<VEXA_UI_ReplayDragSurface>();
    ASSERT_NE(surface, nullptr);
  }
  VEXA_UI_ReplayDragSurface* surface = nullptr;
};

TEST_F(PanelPointerTest, AMouseDragTurnsTheOrbitAndTheWheelZoomsIt) {
  Start();
  d->SelectShot(Shot::Orbit);
  ASSERT_EQ(d->ActiveShot(), Shot::Orbit);
  const float yaw = Cam().orbitYaw;
  events->PointerDown(kMouse, kFree);
  // 100 pixels at 0.3 degrees each give the 30 degrees expected below.
  events->PointerMove(kMouse, kFree + Vector2(100.0f, 0.0f));
  events->PointerUp(kMouse, kFree + Vector2(100.0f, 0.0f));
  EXPECT_NEAR(Cam().orbitYaw - yaw, 30.0f, 1e-3f) << "0.3 degrees per pixel";
  EXPECT_FALSE(surface->hasA) << "the mouse never pinches";
  const float distance = Cam().orbitDistance;
  // The button is already up, so this move only brings the pointer back over the free area for the
  // wheel. Ten scroll units then bring the camera 0.1 closer.
  events->PointerMove(kMouse, kFree);
  events->Scroll(kMouse, {0.0f, 10.0f});
  EXPECT_NEAR(Cam().orbitDistance, distance - 0.1f, 1e-4f);
}

TEST_F(PanelPointerTest, TwoFingersClosingMoveTheOrbitOutAndNeverTurnIt) {
  Start();
  d->SelectShot(Shot::Orbit);
  const float yaw = Cam().orbitYaw, pitch = Cam().orbitPitch, distance = Cam().orbitDistance;
  events->PointerDown(0, {440.0f, 500.0f});
  events->PointerDown(1, {840.0f, 500.0f});
  // The gap is measured when the second finger lands: 840 - 440 = 400.
  EXPECT_FLOAT_EQ(surface->pinchDistance, 400.0f);
  events->PointerMove(1, {740.0f, 500.0f});
  // The two moves close the gap from 400 to 200, which puts the camera 0.3 farther out.
  events->PointerMove(1, {640.0f, 500.0f});
  EXPECT_NEAR(Cam().orbitDistance, distance + 0.3f, 1e-4f);
  EXPECT_FLOAT_EQ(Cam().orbitYaw, yaw);
  EXPECT_FLOAT_EQ(Cam().orbitPitch, pitch);
  // Lifting one finger ends the pinch; the other turns the view again.
  events->PointerUp(1, {640.0f, 500.0f});
  // -1 marks that no pinch is running.
  EXPECT_EQ(surface->pinchDistance, -1.0f);
  events->PointerMove(0, {500.0f, 500.0f});
  events->PointerMove(0, {510.0f, 500.0f});
  EXPECT_NE(Cam().orbitYaw, yaw);
}

TEST_F(PanelPointerTest, AThirdFingerIsIgnoredUnlessATrackedOneNoLongerRestsOnTheInterface) {
  Start();
  events->PointerDown(0, {440.0f, 500.0f});
  events->PointerDown(1, {840.0f, 500.0f});
  events->PointerDown(2, {640.0f, 450.0f});
  EXPECT_EQ(surface->pointerA, 0);
  EXPECT_EQ(surface->pointerB, 1);
  EXPECT_TRUE(surface->hasB);
  // Finger 1's release never reached the surface: the event system no longer
  // reports it down, so the next finger takes its place.
  events->PointerUp(2, {640.0f, 450.0f});
  platform::PointerEventData lost;
  lost.pointerId = 9;  // a finger the event system does not know
  lost.position = {840.0f, 500.0f};
  // Only the surface is told of this release, and the event system still holds finger 1 down. That
  // frees the second place for finger 9. The cast is needed because FindPointer gives a const
  // pointer.
  surface->OnPointerUp(*const_cast<platform::PointerEventData*>(events->FindPointer(1)));
  surface->OnPointerDown(lost);
  ASSERT_EQ(surface->pointerB, 9);
  // Finger 9 is unknown to the event system, so its place goes to finger 3, while finger 0 is
  // still down and keeps its own. The pinch distance is measured anew from finger 0, 160 across
  // and 100 down.
  events->PointerDown(3, {600.0f, 400.0f});
  EXPECT_EQ(surface->pointerA, 0);
  EXPECT_EQ(surface->pointerB, 3);
  EXPECT_FLOAT_EQ(surface->pinchDistance, Vector2::Distance({440.0f, 500.0f}, {600.0f, 400.0f}));
}

TEST_F(PanelPointerTest, InTheFreeShotADragSetsALookRateUntilTheFingerLifts) {
  Start();
  d->SelectShot(Shot::Free);
  ASSERT_EQ(d->ActiveShot(), Shot::Free);
  events->PointerDown(kMouse, kFree);
  events->PointerMove(kMouse, kFree + Vector2(25.0f, 0.0f));
  EXPECT_NEAR(Cam().freeLookInput.x, 0.5f, 1e-5f);
  EXPECT_NEAR(Cam().freeLookInput.y, 0.0f, 1e-5f);
  // The rate comes from the last move alone: 25 pixels gave 0.5, and these 5 more give 0.1, not
  // the 0.6 of the whole 30.
  events->PointerMove(kMouse, kFree + Vector2(30.0f, 0.0f));
  EXPECT_NEAR(Cam().freeLookInput.x, 0.1f, 1e-5f) << "until the next drag event";
  events->PointerUp(kMouse, kFree + Vector2(30.0f, 0.0f));
  EXPECT_EQ(Cam().freeLookInput, Vector2::zero());
}

TEST_F(PanelPointerTest, InChaseTheDragGoesToThePlayerCamerasOwnOrbit) {
  Start();
  d->SelectShot(Shot::Chase);
  ASSERT_EQ(d->ActiveShot(), Shot::Chase);
  camera->useOrbitOnlyHolding = true;
  const float orbit = camera->orbitX;
  events->PointerDown(kMouse, kFree);
  events->PointerMove(kMouse, kFree + Vector2(60.0f, 0.0f));
  // The hold flag is set on the driving camera itself, not on the replay camera that Cam()
  // returns, and the release must clear it.
  EXPECT_TRUE(camera->orbitHolding);
  EXPECT_NE(camera->orbitX, orbit);
  events->PointerUp(kMouse, kFree + Vector2(60.0f, 0.0f));
  EXPECT_FALSE(camera->orbitHolding);
}

TEST_F(PanelPointerTest, DisablingThePressedTimelineOrRewindButtonEndsTheHoldOnce) {
  Start();
  // A scrub pauses the replay and gives the earlier state back, which shows only if it was playing
  // before.
  d->SetPaused(false);
  auto* timelineRelay = panel->desktop.timeline->GetComponent<VEXA_UI_ReplayScrubHandler>();
  auto* rewindRelay = panel->desktop.rewindButton->GetComponent<VEXA_UI_ReplayScrubHandler>();
  ASSERT_NE(timelineRelay, nullptr);
  ASSERT_NE(rewindRelay, nullptr);
  timelineRelay->onUp.Subscribe(&CountUp);
  // Both relays feed one counter, so it must read 1 after the timeline and 2 after the rewind
  // button.
  rewindRelay->onUp.Subscribe(&CountUp);
  g_ups = 0;
  const Vector2 track = Centre(*panel->desktop.timeline);
  events->PointerDown(kMouse, track);
  EXPECT_TRUE(panel->IsScrubbing());
  EXPECT_TRUE(d->IsPaused());
  // Deactivating the pressed object ends the hold within this call. The pointer's real release
  // comes later and must not raise onUp again.
  panel->desktop.timeline->gameObject().SetActive(false);
  EXPECT_FALSE(panel->IsScrubbing());
  EXPECT_FALSE(d->IsPaused()) << "playing before the scrub, playing after";
  events->PointerUp(kMouse, track);
  EXPECT_EQ(g_ups, 1);
  const Vector2 rewind = Centre(*panel->desktop.rewindButton);
  events->PointerDown(kMouse, rewind);
  EXPECT_TRUE(d->IsRewinding());
  panel->desktop.rewindButton->gameObject().SetActive(false);
  EXPECT_FALSE(d->IsRewinding());
  events->PointerUp(kMouse, rewind);
  EXPECT_EQ(g_ups, 2);
}

// ---- Through the event system ----

TEST_F(PanelPointerTest, ClicksOnThePanelsButtonsPauseSelectAShotAndCycleTheSpeed) {
  Start();
  d->SetPaused(false);
  Click(*panel->desktop.playPauseButton);
  EXPECT_TRUE(d->IsPaused());
  Click(*panel->desktop.playPauseButton);
  EXPECT_FALSE(d->IsPaused());
  // The button index matches the shot's place in the enum: 1 is TV here, and other panel tests use
  // 3 for Orbit and 5 for Hood.
  Click(*panel->desktop.shotButtons[1]);
  EXPECT_EQ(d->SelectedShot(), Shot::TV);
  // The director changes during the click, but colours and labels are checked only after the panel
  // has had a frame.
  Frames(1);
  EXPECT_EQ(panel->desktop.shotButtons[1]->targetGraphic->color, panel->selectedShotColor);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr) << "a clicked control keeps no focus";
  const float speed = d->PlaybackSpeed();
  Click(*panel->desktop.speedButton);
  EXPECT_NE(d->PlaybackSpeed(), speed);
  Frames(1);
  EXPECT_EQ(panel->desktop.speedLabel->text, VEXA_UI_ReplayPanel::SPEED_LABELS[VEXA_UI_ReplayPanel::SpeedIndex(d->PlaybackSpeed())]);
}

}  // namespace
