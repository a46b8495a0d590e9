// The replay panel over a recorded two-car replay: its life (show, hide, the
// driving interface given back, photo mode, disabling), its labels and
// tags, the keys, auto-hide, the impact and cut markers, saving and the
// settings page's entries; and its pure rules (time and length texts, speed
// and slow-motion indices, toast texts, marker merging).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "tests/replay/panel/replay_panel_support.h"
#include "tests/replay/replay_clip_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using replay_test::PanelTest;
using P = VEXA_UI_ReplayPanel;
using Shot = VEXA_ReplayDirector::ReplayShot;
using platform::GameObject;
using platform::Key;
using platform::Vector2;

// The handlers are plain functions, so they collect into globals. A test clears these before it
// subscribes and unsubscribes again, or texts of one test would reach the next.
std::vector<std::string> g_informer;
void OnInformer(const std::string& text) { g_informer.push_back(text); }
int g_dropdownEvents = 0;
void OnDropdown(int) { ++g_dropdownEvents; }

// ---- Pure rules ----

TEST(ReplayPanelRules, TimeAndLengthTexts) {
  // The running time is rounded down before formatting, so 7.9 s still reads 0:07. Negative
  // seconds show as 0:00.
  EXPECT_EQ(P::FormatTime(static_cast<int>(std::floor(7.9f))), "0:07");
  EXPECT_EQ(P::FormatTime(125), "2:05");
  EXPECT_EQ(P::FormatTime(65), "1:05");
  EXPECT_EQ(P::FormatTime(-3), "0:00");
  struct Case {
    float seconds;
    const char* shown;
  };
  // Halves go to the even second: 57.5 and 58.5 both give 58, 60.5 gives 60 and 61.5 gives 62.
  // Plain rounding up would fail on 58.5 and 60.5.
  for (const Case c : {Case{57.5f, "0:58"}, Case{58.5f, "0:58"}, Case{61.5f, "1:02"}, Case{60.5f, "1:00"},
                       Case{59.4f, "0:59"}}) {
    EXPECT_EQ(P::FormatTime(P::RoundedSeconds(c.seconds)), c.shown) << c.seconds;
  }
}

// The speeds are 0.25, 0.5, 1 and 2, and the nearest one wins: 0.375 lies midway between the first
// two, 1.4 is closer to 1 than to 2, and 9 ends at the last. For slow motion index 0 means off,
// whatever the scale, and 0.625 is midway between 0.5 and 0.75.
TEST(ReplayPanelRules, SpeedAndSlowMotionIndices) {
  EXPECT_EQ(P::SpeedIndex(0.25f), 0);
  EXPECT_EQ(P::SpeedIndex(0.375f), 0) << "ties go to the lower index";
  EXPECT_EQ(P::SpeedIndex(1.4f), 2);
  EXPECT_EQ(P::SpeedIndex(9.0f), 3);
  EXPECT_EQ(P::CrashSlowMoIndex(true, 0.625f), 2) << "ties go to the lower index";
  EXPECT_EQ(P::CrashSlowMoIndex(true, 0.3f), 1);
  EXPECT_EQ(P::CrashSlowMoIndex(true, 0.75f), 3);
  EXPECT_EQ(P::CrashSlowMoIndex(false, 0.5f), 0);
}

TEST(ReplayPanelRules, ToastTexts) {
  EXPECT_EQ(P::ToastText(true, "ignored"), "Saved");
  EXPECT_EQ(P::ToastText(false, ""), "Not saved");
  const std::string sixty(60, 'e');
  EXPECT_EQ(P::ToastText(false, sixty), sixty) << "60 characters stay whole";
  const std::string eighty(80, 'x');
  // 57 characters and the three dots make exactly the 60 allowed.
  EXPECT_EQ(P::ToastText(false, eighty), std::string(57, 'x') + "...");
  // Characters, not bytes: a cut never splits one.
  std::string wide;
  for (int i = 0; i < 70; ++i) wide += "\xC3\xA9";  // é
  const std::string cut = P::ToastText(false, wide);
  // The 70 letters take two bytes each. 57 are kept, so the result is 114 bytes plus three dots; a
  // cut by bytes would give 60.
  EXPECT_EQ(cut.size(), 57u * 2u + 3u);
}

TEST(ReplayPanelRules, ImpactsCloserThanTheMergeDistanceShareOneMarker) {
  std::vector<P::MarkerGroup> groups;
  const float times[3] = {10.0f, 10.1f, 12.0f};
  // 800 units for 40 s are 20 units per second, so the first two impacts lie 2 units apart, under
  // the limit of 5, and the third is 38 units further on. A group stores the index of its first
  // impact and how many it holds.
  P::GroupImpacts(times, 3, 40.0f, 800.0f, 5.0f, groups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].first, 0);
  EXPECT_EQ(groups[0].count, 2);
  EXPECT_EQ(groups[1].first, 2);
  EXPECT_EQ(groups[1].count, 1);
  P::GroupImpacts(times, 3, 40.0f, 800.0f, 0.0f, groups);
  EXPECT_EQ(groups.size(), 3u) << "0 never merges";
  const float close[2] = {3.0f, 3.2f};  // 4 units apart on a 600-unit, 30 s track
  P::GroupImpacts(close, 2, 30.0f, 600.0f, 8.0f, groups);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].count, 2);
  // The vector still holds a group from the call before, so this also shows that the call clears
  // its output. A length of 0 has no scale to place markers by.
  P::GroupImpacts(times, 3, 0.0f, 800.0f, 5.0f, groups);
  EXPECT_TRUE(groups.empty()) << "no timeline, no markers";
}

// ---- Panel life ----

TEST_F(PanelTest, WithoutADirectorTheSettingsEntriesAreHiddenAndTheReplayButtonSaysWhy) {
  // Nothing is recorded and no director is made, so the panel has to cope with none at all.
  BuildPanel();
  Frames(1);
  EXPECT_FALSE(settingsButton->gameObject().activeSelf());
  EXPECT_FALSE(dropdown->gameObject().activeSelf());
  EXPECT_FALSE(panel->IsShown());
  g_informer.clear();
  VEXA_Events::OnVEXAUIInformer.Subscribe(&OnInformer);
  panel->StartReplayFromSettings();
  VEXA_Events::OnVEXAUIInformer.Unsubscribe(&OnInformer);
  ASSERT_EQ(g_informer.size(), 1u);
  EXPECT_EQ(g_informer[0], "The replay could not start (NoDirector).");
}

TEST_F(PanelTest, ARefusedStartFromTheSettingsShowsTheDirectorsMessage) {
  BuildPanel();
  // 20 frames of 0.02 s are 0.4 s. The director exists, so the settings entries show, but its
  // start is refused.
  Record(20);  // under a second: too short to play
  Frames(1);
  EXPECT_TRUE(settingsButton->gameObject().activeSelf());
  EXPECT_TRUE(dropdown->gameObject().activeSelf());
  g_informer.clear();
  VEXA_Events::OnVEXAUIInformer.Subscribe(&OnInformer);
  Click(*settingsButton);
  VEXA_Events::OnVEXAUIInformer.Unsubscribe(&OnInformer);
  ASSERT_EQ(g_informer.size(), 1u);
  EXPECT_FALSE(g_informer[0].empty());
  // The informer must carry the director's own text, so the comparison is with LastStartMessage()
  // and not with a fixed string.
  EXPECT_EQ(g_informer[0], d->LastStartMessage());
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
}

// Of the two driving roots hudA is active at the start and hudB is not. The panel has to remember
// both states, because switching every root on at the end would show hudB wrongly.
TEST_F(PanelTest, AReplayShowsThePanelHidesTheDrivingInterfaceAndGivesEachRootItsStateBack) {
  BuildPanel();
  StartReplay();
  EXPECT_TRUE(panel->IsShown());
  EXPECT_TRUE(panel->panelRoot->activeSelf());
  EXPECT_FALSE(hudA->activeSelf());
  EXPECT_FALSE(hudB->activeSelf());
  Frames(3);
  // The game turns a hidden root on meanwhile: it is put back as it was at the start.
  hudB->SetActive(true);
  d->StopReplay();
  EXPECT_FALSE(panel->IsShown());
  EXPECT_TRUE(hudA->activeSelf());
  EXPECT_FALSE(hudB->activeSelf()) << "inactive at the start, inactive again";
  EXPECT_EQ(panel->GetComponent<VEXA_UI_ReplayPanel>(), panel);
  // The overlay fades out before it goes.
  EXPECT_TRUE(panel->panelRoot->activeSelf());
  // 15 frames are 0.3 s, the length of the fade.
  Frames(15);
  EXPECT_FALSE(panel->panelRoot->activeSelf());
}

TEST_F(PanelTest, DisablingThePanelHidesItWithoutAFade) {
  BuildPanel();
  StartReplay();
  Frames(2);
  // No frame runs between this call and the checks, so the panel must be hidden and hudA back
  // before SetEnabled returns.
  panel->SetEnabled(false);
  EXPECT_FALSE(panel->IsShown());
  EXPECT_FALSE(panel->panelRoot->activeSelf());
  EXPECT_TRUE(hudA->activeSelf());
}

TEST_F(PanelTest, TheTagNamesTheShotOnScreenAndTheCrash) {
  // Set before the replay opens, so the mobile layout is there in the first frame and not only
  // after a later layout check.
  VEXA_RuntimeSettings::VEXASettingsInstance()->mobileControllerEnabled = true;
  BuildPanel(true);
  StartReplay();
  Frames(1);
  ASSERT_TRUE(panel->IsMobileLayout());
  EXPECT_EQ(d->SelectedShot(), Shot::Auto);
  EXPECT_EQ(panel->mobile.tagLabel->text, "REPLAY | CHASE") << "the shot on screen, not the selection";
  EXPECT_EQ(panel->mobile.shotPopupLabel->text, "AUTO");
  // Crash slow motion replaces the shot's name in the tag while it lasts, and once it is off the
  // tag names the shot again.
  d->SetCrashSlowMo(true);
  Frames(1);
  EXPECT_EQ(panel->mobile.tagLabel->text, "REPLAY | CRASH");
  d->SetCrashSlowMo(false);
  d->SelectShot(Shot::TV);
  Frames(1);
  EXPECT_EQ(panel->mobile.tagLabel->text, "REPLAY | TV");
  EXPECT_EQ(panel->mobile.shotPopupLabel->text, "TV");
}

TEST_F(PanelTest, PhotoModeHidesTheOverlayAndLeavingItShowsItFullyAtOnce) {
  BuildPanel();
  StartReplay();
  // 0.4 s, longer than the fade, so the overlay is fully visible before photo mode begins.
  Frames(20);
  ASSERT_FLOAT_EQ(Alpha(), 1.0f);
  // The flag is static and outlives the panel, so the test has to set it back itself.
  VEXA_PhotoMode::IsActive = true;
  Frames(1);
  EXPECT_EQ(Alpha(), 0.0f);
  EXPECT_FALSE(panel->canvasGroup->blocksRaycasts);
  VEXA_PhotoMode::IsActive = false;
  Frames(1);
  // One frame after photo mode ends the alpha is already 1; a fade would still be on its way.
  EXPECT_EQ(Alpha(), 1.0f);
  EXPECT_TRUE(panel->canvasGroup->blocksRaycasts);
}

// ---- Labels ----

TEST_F(PanelTest, LabelsShowTimeLengthSpeedAndResumes) {
  BuildPanel();
  StartReplay(400, [](VEXA_ReplayDirector& s) { s.maxResumes = 3; });
  Frames(1);
  const VEXA_UI_ReplayPanel::Controls& c = panel->desktop;
  // The length is rounded to the nearest second, while the time label below is rounded down, so
  // the running time does not show a second before it is reached.
  EXPECT_EQ(c.lengthLabel->text, P::FormatTime(P::RoundedSeconds(d->TimelineLength())));
  d->Seek(7.9f);
  Frames(1);
  // The expected text is built from the director's position and not from 7.9, because a seek may
  // land on a nearby frame.
  EXPECT_EQ(c.timeLabel->text, P::FormatTime(static_cast<int>(std::floor(d->TimelinePosition()))));
  EXPECT_EQ(c.speedLabel->text, "1x");
  EXPECT_EQ(c.resumeLabel->text, "RESUME (3)");
  EXPECT_TRUE(c.resumeButton->gameObject().activeSelf());
  // The speed changes on the director, not through the panel's button, so the label must follow
  // the director's value.
  d->SetPlaybackSpeed(0.5f);
  Frames(1);
  EXPECT_EQ(c.speedLabel->text, "0.5x");
}

TEST_F(PanelTest, UnlimitedResumesReadResumeAndNoResumeHidesTheButton) {
  BuildPanel();
  StartReplay();
  Frames(1);
  // No maximum is set here, so the label carries no count. Switching allowResume off in a running
  // replay hides the button at the next frame.
  EXPECT_EQ(panel->desktop.resumeLabel->text, "RESUME");
  EXPECT_TRUE(panel->desktop.resumeButton->gameObject().activeSelf());
  d->allowResume = false;
  Frames(1);
  EXPECT_FALSE(panel->desktop.resumeButton->gameObject().activeSelf());
}

TEST_F(PanelTest, TheFocusLabelShowsTheCarsNameFittedToTheLabel) {
  BuildPanel();
  StartReplay();
  Frames(1);
  const std::string full = VEXA_DemoVehicles::GetDisplayName(d->FocusVehicle()->gameObject().name());
  platform::Text* label = panel->desktop.focusLabel.get();
  EXPECT_EQ(label->text, full);
  // A narrow label: shortened with "..." until it fits.
  label->GetComponent<platform::RectTransform>()->SetSizeDelta({40.0f, 30.0f});
  d->FocusNext();
  Frames(1);
  const std::string other = VEXA_DemoVehicles::GetDisplayName(d->FocusVehicle()->gameObject().name());
  // A name of three characters or fewer would prove nothing about shortening.
  ASSERT_GT(other.size(), 3u);
  EXPECT_TRUE(label->text.ends_with("...")) << label->text;
  EXPECT_LE(label->preferredWidth(), 40.0f);
}

TEST_F(PanelTest, TheHoodButtonFollowsTheFocusedCarsHoodCamera) {
  BuildPanel();
  StartReplay();
  Frames(1);
  // The panel's answer and the button itself are both held against the director's, so the test
  // stands whether or not the car has a hood camera.
  EXPECT_EQ(panel->HoodButtonShown(), d->IsShotAvailable(Shot::Hood));
  EXPECT_EQ(panel->desktop.shotButtons[5]->gameObject().activeSelf(), d->IsShotAvailable(Shot::Hood));
}

TEST_F(PanelTest, WithNoCarInFocusTheFocusLabelShowsADashAndHoodIsNotOffered) {
  BuildPanel();
  StartReplay();
  Frames(1);
  ASSERT_NE(panel->desktop.focusLabel->text, "-");
  d->StopReplay();
  // The recorded cars are gone when the next replay starts: nothing is in focus.
  platform::DestroyImmediate(&a->gameObject());
  platform::DestroyImmediate(&b->gameObject());
  Frames(1);
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  Frames(1);
  ASSERT_EQ(d->FocusVehicle(), nullptr);
  EXPECT_EQ(panel->desktop.focusLabel->text, "-");
  EXPECT_FALSE(panel->HoodButtonShown());
  EXPECT_FALSE(panel->desktop.shotButtons[5]->gameObject().activeSelf());
}

// A hood camera mount on the car.
GameObject* HoodMount(VEXA_CarController& car) {
  // The mount is a child of the car, since the hood camera is looked for on the focused car. The
  // returned object lets a test switch it on and off.
  GameObject* mount = GameObject::Create("Hood Camera", &car.transform());
  mount->transform().SetLocalPosition({0.0f, 0.9f, 0.5f});
  mount->AddComponent<VEXA_HoodCamera>();
  return mount;
}

TEST_F(PanelTest, TheHoodButtonShowsOnlyWhileTheFocusedCarHasAHoodCamera) {
  BuildPanel();
  Record(400);
  // Only car a gets a mount, so moving the focus between the two cars must switch the button off
  // and on again.
  HoodMount(*a);
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  Frames(1);
  const GameObject& hood = panel->desktop.shotButtons[5]->gameObject();
  ASSERT_EQ(d->FocusVehicle(), a);
  EXPECT_TRUE(panel->HoodButtonShown());
  EXPECT_TRUE(hood.activeSelf());
  // A focus change looks again at once, without waiting for the half-second check.
  d->FocusNext();
  Frames(1);
  ASSERT_EQ(d->FocusVehicle(), b);
  EXPECT_FALSE(panel->HoodButtonShown()) << "b has no hood camera";
  EXPECT_FALSE(hood.activeSelf());
  d->FocusPrevious();
  Frames(1);
  EXPECT_TRUE(hood.activeSelf());
}

// The panel looks for a hood camera on a focus change and otherwise every half second of real
// time. The test first finds the frame of one check by the button vanishing, then measures the
// wait to the next from there.
TEST_F(PanelTest, AHoodCameraSwitchedOffOrOnChangesTheButtonAtTheNextHalfSecondCheckNotBefore) {
  BuildPanel();
  Record(400);
  GameObject* mount = HoodMount(*a);
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  d->SelectShot(Shot::Chase);
  Frames(1);
  const GameObject& hood = panel->desktop.shotButtons[5]->gameObject();
  ASSERT_TRUE(hood.activeSelf());
  const auto framesUntil = [&](bool shown) {
    int frames = 0;
    // The limit of 100 frames, 2 s, lets a button that never changes fail the test instead of
    // hanging it.
    while (hood.activeSelf() != shown && frames < 100) {
      Frames(1);
      ++frames;
    }
    return frames;
  };
  // Off: gone within half a second of real time.
  mount->SetActive(false);
  const float off = platform::Time::unscaledTime();
  const int hideFrames = framesUntil(false);
  const float hidden = platform::Time::unscaledTime();
  EXPECT_FALSE(hood.activeSelf());
  EXPECT_FALSE(panel->HoodButtonShown());
  EXPECT_GE(hideFrames, 1);
  // The check may fall up to one frame late: 0.02 s, and 0.001 for float error.
  EXPECT_LE(hidden - off, 0.5f + 0.021f);
  // That frame was a check. On again at once: the button waits for the next check, 0.5 s after it.
  mount->SetActive(true);
  Frames(10);
  EXPECT_FALSE(hood.activeSelf()) << "0.2 s on, still before the next check";
  framesUntil(true);
  const float shown = platform::Time::unscaledTime();
  EXPECT_TRUE(hood.activeSelf());
  EXPECT_TRUE(panel->HoodButtonShown());
  // Both bounds matter: earlier would mean a search outside the half-second rhythm, later a missed
  // check.
  EXPECT_GE(shown - hidden, 0.5f - 0.001f);
  EXPECT_LE(shown - hidden, 0.5f + 0.021f);
}

TEST_F(PanelTest, AHoodCameraSwitchedOnAfterTheFocusChangeCanBePicked) {
  BuildPanel();
  Record(400);
  GameObject* mount = HoodMount(*a);
  // Off before the replay starts, so the first look at the focused car finds no hood camera.
  mount->SetActive(false);
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  d->SelectShot(Shot::Chase);
  Frames(1);
  ASSERT_EQ(d->FocusVehicle(), a);
  ASSERT_FALSE(panel->HoodButtonShown());
  mount->SetActive(true);
  // 0.8 s, enough for one half-second check to fall within it.
  Frames(40);
  ASSERT_TRUE(panel->HoodButtonShown());
  // The shot the button offers is the one the camera shows, not the chase view.
  d->SelectShot(Shot::Hood);
  Frames(1);
  EXPECT_EQ(d->ActiveShot(), Shot::Hood);
  // The chase view would leave the camera in another mode, so FPS shows that the hood shot really
  // took over.
  EXPECT_EQ(camera->cameraMode, VEXA_Camera::CameraMode::FPS);
}

// ---- Keys ----

class PanelKeysTest : public PanelTest {
 protected:
  // A frame follows the key change so that the panel can read it. This method hides the enum of
  // the same name inside the class, hence platform::Key in the signatures. Key::Space in the tests
  // still finds the enum, because a name before :: is looked up among types and namespaces only.
  void Key(platform::Key key, bool down) {
    if (down) Input().Press((*keys)[key]);
    else Input().Release((*keys)[key]);
    Frames(1);
  }
  // The press and the release get a frame each; both in one frame could go unnoticed.
  void Tap(platform::Key key) {
    Key(key, true);
    Key(key, false);
  }
  // Null until a test has added a keyboard device, and Key and Tap use it unchecked, so that
  // assignment has to come first.
  platform::Keyboard* keys = nullptr;
};

TEST_F(PanelKeysTest, BracketsStepTheSpeedWithinTheTable) {
  BuildPanel();
  StartReplay();
  keys = &Input().AddDevice<platform::Keyboard>();
  d->SetPlaybackSpeed(0.25f);
  Tap(Key::LeftBracket);
  // Already the lowest speed, so the step stays where it is and does not wrap round to 2. The same
  // holds at the top for the right bracket.
  EXPECT_FLOAT_EQ(d->PlaybackSpeed(), 0.25f);
  d->SetPlaybackSpeed(0.5f);
  Tap(Key::RightBracket);
  EXPECT_FLOAT_EQ(d->PlaybackSpeed(), 1.0f);
  d->SetPlaybackSpeed(2.0f);
  Tap(Key::RightBracket);
  EXPECT_FLOAT_EQ(d->PlaybackSpeed(), 2.0f);
  d->SetPlaybackSpeed(1.0f);
  Tap(Key::LeftBracket);
  EXPECT_FLOAT_EQ(d->PlaybackSpeed(), 0.5f);
}

TEST_F(PanelKeysTest, SpaceTogglesPauseAndTheRightArrowSeeksAheadNeverPastTheEnd) {
  BuildPanel();
  StartReplay();
  keys = &Input().AddDevice<platform::Keyboard>();
  Tap(Key::Space);
  EXPECT_TRUE(d->IsPaused());
  Tap(Key::Space);
  EXPECT_FALSE(d->IsPaused());
  // Paused, so that playback adds nothing to the positions compared below.
  d->SetPaused(true);
  d->Seek(1.0f);
  Tap(Key::RightArrow);
  // The arrow jumps 5 s, from 1 to 6. The next jump would reach 11, past the recording of about 8
  // s, and stops at its end. The tolerance is one frame.
  EXPECT_NEAR(d->TimelinePosition(), 6.0f, 0.021f);
  Tap(Key::RightArrow);
  EXPECT_NEAR(d->TimelinePosition(), d->TimelineLength(), 0.021f);
}

// Key and button are two separate holds on one rewind, which ends only when neither is left.
TEST_F(PanelKeysTest, TheLeftArrowRewindsWhileHeldAndTheRewindButtonKeepsItGoing) {
  BuildPanel();
  StartReplay();
  keys = &Input().AddDevice<platform::Keyboard>();
  Key(Key::LeftArrow, true);
  EXPECT_TRUE(d->IsRewinding());
  Key(Key::LeftArrow, false);
  EXPECT_FALSE(d->IsRewinding());
  // The button held as well: the key's release keeps rewinding until the button's.
  Key(Key::LeftArrow, true);
  auto* relay = panel->desktop.rewindButton->GetComponent<VEXA_UI_ReplayScrubHandler>();
  ASSERT_NE(relay, nullptr);
  const platform::Vector2 at = Centre(*panel->desktop.rewindButton);
  events->PointerDown(platform::EventSystem::kMouseLeftId, at);
  EXPECT_TRUE(relay->IsPressed());
  // The key goes up while the pointer still presses the button, so the rewind must carry on.
  Key(Key::LeftArrow, false);
  EXPECT_TRUE(d->IsRewinding());
  events->PointerUp(platform::EventSystem::kMouseLeftId, at);
  EXPECT_FALSE(d->IsRewinding());
}

// A recorded crash: a heavy box hits car a's side 2 s into the recording.
class PanelRewindTest : public PanelKeysTest {
 protected:
  // Spawn protection is set to zero when the car is built, before RecordCrash spawns and records
  // it, so that the hit does count as damage.
  PanelRewindTest() {
    RegisterDirectedCar([](GameObject& root) {
      if (auto* damage = root.GetComponentInChildren<VEXA_Damage>(true)) damage->spawnProtectionDuration = 0.0f;
    });
  }
  void RecordCrash() {
    // 92 frames are 1.84 s. The box needs less than 4 / 15 = 0.27 s to arrive, which puts the hit
    // at about 2 s.
    Record(92);
    GameObject* hammer = GameObject::Create("Hammer");
    hammer->transform().SetPosition(a->transform().position() + platform::Vector3{4.0f, 0.0f, 0.0f});
    hammer->AddComponent<platform::BoxCollider>()->SetSize({1.0f, 1.0f, 1.0f});
    auto* body = hammer->AddComponent<platform::Rigidbody>();
    body->SetMass(1000.0f);
    body->SetUseGravity(false);
    // The box takes over the car's speed along z and so stays beside it while closing in along x.
    body->SetVelocity({-15.0f, 0.0f, a->Rigid()->velocity().z});
    Frames(40);
    platform::DestroyImmediate(hammer);
    // These 2.4 s after the crash leave room to play well past the impact later on.
    Frames(120);
    // Stops at the first event of car a that carries a snapshot. Events without one did no damage
    // and are passed over. Without a match impactFrame stays -1, and the test asserts on that.
    for (std::int32_t i = 0; i < d->Buffer()->EventCount() && impactFrame < 0; ++i) {
      const VEXA_ReplayEvent& e = d->Buffer()->EventAt(i);
      if (e.slot == SlotOf(a) && e.snapshotId >= 0) impactFrame = e.frame;
    }
  }
  float Ratio() const { return a->Damage()->GetOverallDamageRatio(); }
  // Holds the left arrow until the playhead is at or before `frame` or the
  // rewind ends by itself; the key stays down.
  void RewindTo(std::int64_t frame) {
    Key(Key::LeftArrow, true);
    // Three ways out: the target frame is reached, the replay stops rewinding at its start, or
    // 1000 frames have passed without either.
    for (int i = 0; i < 1000 && d->IsRewinding() && Play().frame > frame; ++i) Frames(1);
  }
  std::int64_t impactFrame = -1;
};

// Both ways of ending a rewind must leave the car with the damage of the frame it stops at, and
// playing on must apply the crash again. The two cases run one after the other on the same replay,
// so the second also starts from what the first left behind.
TEST_F(PanelRewindTest, ARewindHeldToTheStartEndsAsOneReleasedEarlier) {
  BuildPanel();
  RecordCrash();
  ASSERT_GE(impactFrame, 0) << "the hit was recorded with a damage snapshot";
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  keys = &Input().AddDevice<platform::Keyboard>();
  const std::int64_t start = Play().WindowStart();
  // At least 20 frames before the impact, so that releasing at start + 10 still lies ahead of it.
  ASSERT_LT(start, impactFrame - 20);
  ASSERT_TRUE(d->IsPaused()) << "the replay opens paused at its end";
  const float crashed = Ratio();
  // The replay opens at its end, so the crashed ratio is read first. This seek gives the undamaged
  // value, and the one further down returns to the end for the rewind.
  d->Seek(0.0f);
  const float before = Ratio();
  ASSERT_GT(crashed, before + 0.001f) << "the end of the window shows the crash, its start not";
  d->Seek(d->TimelineLength());

  struct Case {
    const char* name;
    std::int64_t releaseAt;  // the playhead frame the key is released at
  };
  // start - 1 is a frame the playhead cannot reach, so in the second case only the rewind's own
  // end leaves RewindTo.
  for (const Case c : {Case{"released before the start", start + 10}, Case{"held to the start", start - 1}}) {
    RewindTo(c.releaseAt);
    if (Play().frame > start) {
      Key(Key::LeftArrow, false);
    } else {
      EXPECT_FALSE(d->IsRewinding()) << c.name << ": the start ends the rewind";
      EXPECT_TRUE(d->IsPaused()) << c.name;
      // Checked before the key goes up: the damage must be right as soon as the start is reached,
      // not only after the release.
      EXPECT_NEAR(Ratio(), before, 1e-4f) << c.name << ": the start frame's own damage, with the key still down";
      Key(Key::LeftArrow, false);
      EXPECT_TRUE(d->IsPaused()) << c.name << ": the release changes nothing";
    }
    EXPECT_FALSE(d->IsRewinding()) << c.name;
    EXPECT_NEAR(Ratio(), before, 1e-4f) << c.name << ": the playhead's own damage";
    // The two cases may leave the replay playing or paused. Space is a toggle, so it is pressed
    // only when paused.
    if (d->IsPaused()) Tap(Key::Space);
    EXPECT_LT(Play().frame, impactFrame) << c.name;
    // Counted before playing on, so that a rise can only come from impacts passed after the
    // rewind. A count that the rewind failed to lower would not rise again.
    const int applied = Play().AppliedImpacts(SlotOf(a));
    for (int i = 0; i < 1000 && Play().frame < impactFrame + 20; ++i) Frames(1);
    EXPECT_GT(Play().AppliedImpacts(SlotOf(a)), applied) << c.name << ": the impact is applied again";
    EXPECT_GT(Ratio(), before + 0.001f) << c.name << ": the car is damaged past the impact";
  }
}

TEST_F(PanelKeysTest, EscapeStopsAndEnterResumes) {
  BuildPanel();
  StartReplay();
  keys = &Input().AddDevice<platform::Keyboard>();
  Tap(Key::Enter);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive()) << "resumed live play";
  // Enter uses up a resume. Escape further down also ends the replay but goes back without one, so
  // the count stays at 1.
  EXPECT_EQ(d->ResumesUsed(), 1);
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started);
  Frames(1);
  Tap(Key::Escape);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(d->ResumesUsed(), 1);
  EXPECT_FALSE(panel->IsShown());
}

TEST_F(PanelKeysTest, NoKeyActsWhileATextFieldHasFocusAndAKeyRewindEnds) {
  BuildPanel();
  StartReplay();
  keys = &Input().AddDevice<platform::Keyboard>();
  Key(Key::LeftArrow, true);
  ASSERT_TRUE(d->IsRewinding());
  GameObject* fieldObject = GameObject::Create("Field", &canvas->transform());
  auto* field = fieldObject->AddComponent<platform::TextInputField>();
  // The field is both the selected object and focused, as it would be while someone types in it.
  events->SetSelectedGameObject(fieldObject);
  field->SetFocused(true);
  Frames(1);
  // The left arrow is still down here. Losing the keys to the text field must end the hold by
  // itself, without waiting for the release.
  EXPECT_FALSE(d->IsRewinding()) << "the held rewind ends";
  Tap(Key::Space);
  EXPECT_FALSE(d->IsPaused());
  Tap(Key::Escape);
  EXPECT_TRUE(VEXA_ReplayDirector::IsActive());
}

// ---- Auto-hide ----

TEST_F(PanelTest, WithoutInputTheOverlayFadesAfterTheIdleTimeAndInputBringsItBack) {
  BuildPanel();
  StartReplay(400, [](VEXA_ReplayDirector& s) { s.autoHideSeconds = 2.0f; });
  platform::Mouse& mouse = Input().AddDevice<platform::Mouse>();
  const float start = platform::Time::unscaledTime();
  float fadeStart = -1.0f, hidden = -1.0f;
  for (int i = 0; i < 200 && hidden < 0.0f; ++i) {
    Frames(1);
    const float t = platform::Time::unscaledTime() - start;
    // The first half second is left out, so the overlay's fade-in at the opening is not taken for
    // the start of the fade-out.
    if (fadeStart < 0.0f && t > 0.5f && Alpha() < 1.0f) fadeStart = t;
    if (Alpha() == 0.0f) hidden = t;
  }
  // Within about two frames. Full transparency follows 0.3 s later, the length of the fade.
  EXPECT_NEAR(fadeStart, 2.0f, 0.045f);
  EXPECT_NEAR(hidden, 2.3f, 0.045f);
  // A mouse move brings it back.
  Input().QueueDelta(mouse.delta(), {3.0f, 0.0f});
  // This frame takes in the queued mouse move, and the 20 after it outlast the fade back in.
  Frames(1);
  Frames(20);
  EXPECT_EQ(Alpha(), 1.0f);
}

TEST_F(PanelTest, WhilePausedScrubbingOrWithAutoHideZeroItNeverFades) {
  BuildPanel();
  StartReplay(400, [](VEXA_ReplayDirector& s) { s.autoHideSeconds = 2.0f; });
  d->SetPaused(true);
  // 150 frames are 3 s, well over the 2 s of idle time, in each of the three cases.
  Frames(150);
  EXPECT_EQ(Alpha(), 1.0f) << "paused";
  d->SetPaused(false);
  panel->BeginScrub();
  Frames(150);
  EXPECT_EQ(Alpha(), 1.0f) << "scrubbing";
  panel->EndScrub();
  d->autoHideSeconds = 0.0f;
  Frames(150);
  EXPECT_EQ(Alpha(), 1.0f) << "autoHideSeconds 0";
}

TEST_F(PanelTest, InTheMobileLayoutTheFirstTouchOnAFadedOverlayOnlyRevealsIt) {
  VEXA_RuntimeSettings::VEXASettingsInstance()->mobileControllerEnabled = true;
  BuildPanel(true);
  StartReplay(400, [](VEXA_ReplayDirector& s) { s.autoHideSeconds = 1.0f; });
  // 1.6 s, against 1 s of idle time and 0.3 s of fade.
  Frames(80);
  ASSERT_LT(panel->Visibility(), P::HIDDEN_ALPHA);
  ASSERT_TRUE(panel->revealBlocker->gameObject().activeSelf());
  // A touch on the pause button: the blocker takes it, the replay keeps playing.
  const platform::Vector2 at = Centre(*panel->mobile.playPauseButton);
  events->PointerDown(0, at);
  events->PointerUp(0, at);
  EXPECT_FALSE(d->IsPaused());
  // The touch sets full visibility at once, with no frame in between. The blocker goes away in the
  // same call, which leaves the buttons free for the second touch.
  EXPECT_EQ(panel->Visibility(), 1.0f);
  EXPECT_FALSE(panel->revealBlocker->gameObject().activeSelf());
  Frames(1);
  events->PointerDown(0, at);
  events->PointerUp(0, at);
  EXPECT_TRUE(d->IsPaused()) << "now the button takes the touch";
}


TEST_F(PanelTest, AKeyAClickAScrollOrATouchBringsTheFadedOverlayBack) {
  BuildPanel();
  StartReplay(400, [](VEXA_ReplayDirector& s) { s.autoHideSeconds = 1.0f; });
  platform::Keyboard& keys = Input().AddDevice<platform::Keyboard>();
  platform::Mouse& mouse = Input().AddDevice<platform::Mouse>();
  platform::Touchscreen& touch = Input().AddDevice<platform::Touchscreen>();
  struct Case {
    const char* name;
    // The start and the end of an input are separate calls, because a key or finger left down
    // would run on into the next case.
    std::function<void(bool)> input;  // true: start it, false: end it
  };
  const Case cases[] = {
      {"a key", [&](bool on) { on ? Input().Press(keys[Key::A]) : Input().Release(keys[Key::A]); }},
      {"a click", [&](bool on) { on ? Input().Press(mouse.leftButton()) : Input().Release(mouse.leftButton()); }},
      {"a scroll", [&](bool on) { Input().QueueValue(mouse.scroll(), on ? Vector2(0.0f, 120.0f) : Vector2::zero()); }},
      {"a touch", [&](bool on) { Input().QueueTouch(touch, 0, on, {20.0f, 700.0f}); }},
  };
  for (const Case& c : cases) {
    // Back to 1 s for every case: four rounds of 91 frames take about 7.3 s and would bring the
    // playhead close to the end of the 8 s recording.
    d->Seek(1.0f);
    // 1.4 s, just past the idle time of 1 s and the fade of 0.3 s.
    Frames(70);
    ASSERT_EQ(Alpha(), 0.0f) << c.name;
    c.input(true);
    Frames(1);
    c.input(false);
    Frames(20);
    EXPECT_EQ(Alpha(), 1.0f) << c.name;
  }
}

TEST_F(PanelTest, ARewindHoldOrAnOpenShotPopupKeepsTheOverlayVisible) {
  VEXA_RuntimeSettings::VEXASettingsInstance()->mobileControllerEnabled = true;
  BuildPanel(true);
  StartReplay(400, [](VEXA_ReplayDirector& s) { s.autoHideSeconds = 1.0f; });
  panel->BeginRewindHold();
  Frames(80);
  EXPECT_EQ(Alpha(), 1.0f) << "rewinding by hold";
  panel->EndRewindHold();
  // The held rewind has moved the playhead back, so the popup part starts from a known place.
  d->Seek(2.0f);
  // A paused replay never fades the overlay, so without this the popup would prove nothing.
  d->SetPaused(false);
  panel->ToggleShotPopup();
  ASSERT_TRUE(panel->IsShotPopupOpen());
  Frames(80);
  EXPECT_EQ(Alpha(), 1.0f) << "shot popup open";
  // The fourth entry of the popup is the orbit shot.
  Click(*panel->mobile.shotButtons[3]);
  EXPECT_FALSE(panel->IsShotPopupOpen()) << "a chosen shot closes the popup";
  EXPECT_EQ(d->SelectedShot(), Shot::Orbit);
}

TEST_F(PanelTest, TheLayoutFollowsTheTouchSwitchWithinHalfASecond) {
  BuildPanel(true);
  StartReplay();
  // The desktop layout must be in use first, so that the switch happens in a running replay and
  // not at its start.
  Frames(1);
  ASSERT_FALSE(panel->IsMobileLayout());
  EXPECT_TRUE(panel->desktopRoot->activeSelf());
  VEXA_RuntimeSettings::VEXASettingsInstance()->mobileControllerEnabled = true;
  int frames = 0;
  while (!panel->IsMobileLayout() && frames < 100) {
    Frames(1);
    ++frames;
  }
  // 0.5 s are 25 frames, and one more allows for rounding.
  EXPECT_LE(frames, 26) << "at most 0.5 s of frames of 0.02 s";
  EXPECT_FALSE(panel->desktopRoot->activeSelf());
  EXPECT_TRUE(panel->mobileRoot->activeSelf());
}

// ---- Markers ----

TEST_F(PanelTest, ImpactMarkersMergeSeekOnAClickAndArePooled) {
  // With a merge distance of 5, the two impacts 4 units apart share a marker and the others stay
  // alone.
  BuildPanel(false, 5.0f);
  Record(400);
  // 8 s of timeline on an 800-unit track: 0.04 s apart is 4 units.
  const float first = 2.0f;
  AddImpact(a, first);
  AddImpact(a, first + 0.04f);
  AddImpact(b, 6.0f);
  // Added last although it comes first on the timeline, so list order and time order differ.
  AddImpact(a, 0.5f);
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started);
  Frames(1);
  ASSERT_EQ(d->ImpactCount(), 4);
  ASSERT_EQ(panel->ActiveImpactMarkerCount(), 3);
  const float length = d->TimelineLength();
  std::vector<float> times;
  for (int i = 0; i < d->ImpactCount(); ++i) times.push_back(d->ImpactTime(i));
  // Sorted, the times are about 0.5, 2.0, 2.04 and 6.0, so times[1] is the first impact of the
  // merged pair.
  std::sort(times.begin(), times.end());  // the markers go by time, whatever the order the impacts were listed in
  GameObject* merged = nullptr;
  for (int i = 0; i < 3; ++i) {
    GameObject* m = panel->ActiveImpactMarker(i);
    ASSERT_NE(m, nullptr);
    const platform::Text* label = m->GetComponentInChildren<platform::Text>(true);
    // Only a marker that stands for several impacts shows its count.
    if (label->gameObject().activeSelf()) {
      EXPECT_EQ(label->text, "2");
      merged = m;
    }
  }
  ASSERT_NE(merged, nullptr);
  // The anchor is the share of the timeline at the group's first impact, not at the middle of the
  // group.
  EXPECT_NEAR(merged->GetComponent<platform::RectTransform>()->anchorMin().x, times[1] / length, 1e-4f);
  // A click on the merged marker seeks 1.5 s before its first impact; on the early one, to 0.
  d->SetPaused(true);
  Click(*merged->GetComponent<platform::Button>());
  // 2.0 - 1.5 puts the playhead at 0.5 s. The early impact at 0.5 s would give -1 and is held at
  // 0.
  EXPECT_NEAR(d->TimelinePosition(), times[1] - 1.5f, 0.021f);
  GameObject* early = panel->ActiveImpactMarker(0);
  Click(*early->GetComponent<platform::Button>());
  EXPECT_NEAR(d->TimelinePosition(), 0.0f, 0.021f);
  // Again, merging nothing: one more clone; then merging all: the surplus is inactive.
  GameObject* firstClone = panel->ActiveImpactMarker(0);
  d->StopReplay();
  // Markers are laid out when a replay starts, so a changed merge distance needs a stop and a new
  // start.
  panel->desktop.markerMergeDistance = 0.0f;
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started);
  EXPECT_EQ(panel->ActiveImpactMarkerCount(), 4);
  EXPECT_EQ(panel->ActiveImpactMarker(0), firstClone) << "clones are reused";
  d->StopReplay();
  // More than the whole 800-unit track, so all four impacts fall into one group.
  panel->desktop.markerMergeDistance = 1000.0f;
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started);
  EXPECT_EQ(panel->ActiveImpactMarkerCount(), 1);
  std::vector<platform::Button*> buttons;
  // The search includes inactive objects, so surplus clones are counted too.
  panel->desktop.timeline->gameObject().GetComponentsInChildren(buttons, true);
  EXPECT_EQ(buttons.size(), 5u) << "the template and four clones, no more";
}

TEST_F(PanelTest, CutMarkersSitWhereAClipsCarsJoinOneMarkerPerFrameAndArePooled) {
  BuildPanel();
  Ground();
  VEXA_CarController* cars[3] = {};
  for (int v = 0; v < 3; ++v) {
    cars[v] = vehicle_test::SpawnTestVehicle("DirectedCar", {static_cast<float>(v) * 4.0f, 1.0f, 0.0f});
    cars[v]->gameObject().SetName("Car " + std::to_string(v));
  }
  Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(cars[0]);
  MakeCamera();
  camera->SetTarget(cars[0]);
  d = Director();
  Frames(1);
  // 300 frames of three cars: the player from the first frame, the others joining later.
  const auto clipJoining = [](int second, int third) {
    VEXA_ReplayClip clip = replay_test::MakeClip(300, 3, 0);
    // Without events the clip has no impacts, and only the joining cars can put markers on the
    // track.
    clip.events.clear();
    const int first[3] = {0, second, third};
    for (int v = 0; v < 3; ++v) {
      clip.vehicleFirstFrame[static_cast<std::size_t>(v)] = first[v];
      // Frames are stored one after another with three cars in each, so car v in frame f is at f *
      // 3 + v. Cleared flags mark the car as absent until it joins.
      for (int f = 0; f < first[v]; ++f) clip.vehicleFrames[static_cast<std::size_t>(f * 3 + v)].flags = 0;
    }
    return clip;
  };
  const auto anchor = [](const GameObject* marker) {
    const auto* rect = marker->GetComponent<platform::RectTransform>();
    // Equal anchors and no offset mean that the anchor alone places the marker, so it stays right
    // at any track width. EXPECT is used because an ASSERT cannot stand in a lambda that returns a
    // value.
    EXPECT_FLOAT_EQ(rect->anchorMin().x, rect->anchorMax().x);
    EXPECT_EQ(rect->anchoredPosition().x, 0.0f);
    return rect->anchorMin().x;
  };

  ASSERT_EQ(d->PlayClip(clipJoining(100, 250)), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  Frames(1);
  // 300 frames span 299 steps of 0.02 s, or 5.98 s, so the anchors below are divided by 299.
  ASSERT_NEAR(d->TimelineLength(), 299 * 0.02f, 1e-4f);
  // The player is there from frame 0 and makes no cut. The other two join at frames 100 and 250,
  // at 2 s and 5 s.
  ASSERT_EQ(d->CutCount(), 2);
  EXPECT_NEAR(d->CutTime(0), 2.0f, 1e-4f);
  EXPECT_NEAR(d->CutTime(1), 5.0f, 1e-4f);
  ASSERT_EQ(panel->ActiveCutMarkerCount(), 2);
  GameObject* first = panel->ActiveCutMarker(0);
  GameObject* second = panel->ActiveCutMarker(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NEAR(anchor(first), 100.0f / 299.0f, 1e-5f);
  EXPECT_NEAR(anchor(second), 250.0f / 299.0f, 1e-5f);
  EXPECT_EQ(first->transform().parent(), panel->desktop.cutMarkerTemplate->transform().parent());

  // Two cars joining on one frame share a marker; the clone left over is put away, not destroyed.
  d->StopReplay();
  ASSERT_EQ(d->PlayClip(clipJoining(150, 150)), VEXA_ReplayStartResult::Started) << d->LastStartMessage();
  Frames(1);
  ASSERT_EQ(d->CutCount(), 1);
  ASSERT_EQ(panel->ActiveCutMarkerCount(), 1);
  EXPECT_EQ(panel->ActiveCutMarker(0), first) << "clones are reused";
  EXPECT_NEAR(anchor(first), 150.0f / 299.0f, 1e-5f);
  EXPECT_FALSE(second->activeSelf());
  // An index past the active markers gives null, even though the put-away clone still exists.
  EXPECT_EQ(panel->ActiveCutMarker(1), nullptr);
  d->StopReplay();
}

TEST_F(PanelTest, ADragFromAMarkerScrubsTheTimelineAndDoesNotSeekOnRelease) {
  BuildPanel();
  Record(400);
  AddImpact(a, 4.0f);
  ASSERT_EQ(d->StartReplay(), VEXA_ReplayStartResult::Started);
  d->SetPaused(true);
  d->Seek(1.0f);
  Frames(1);
  GameObject* marker = panel->ActiveImpactMarker(0);
  ASSERT_NE(marker, nullptr);
  const platform::Vector2 at = Centre(*marker->GetComponent<platform::Button>());
  const int id = platform::EventSystem::kMouseLeftId;
  events->PointerDown(id, at);
  // Moving 40 units turns the press on the marker into a drag, which is handed on to the timeline
  // as a scrub.
  events->PointerMove(id, at + platform::Vector2(40.0f, 0.0f));
  EXPECT_TRUE(panel->IsScrubbing());
  events->PointerMove(id, at + platform::Vector2(80.0f, 0.0f));
  const float scrubbed = d->TimelinePosition();
  const float expected = panel->desktop.timeline->value() * d->TimelineLength();
  EXPECT_NEAR(scrubbed, expected, 0.021f);
  events->PointerUp(id, at + platform::Vector2(80.0f, 0.0f));
  EXPECT_FALSE(panel->IsScrubbing());
  // A click on this marker would go to 4.0 - 1.5 = 2.5 s, so the position must stay where the
  // scrub left it.
  EXPECT_NEAR(d->TimelinePosition(), scrubbed, 0.021f) << "no seek to the impact";
  EXPECT_TRUE(d->IsPaused()) << "paused before the scrub, paused after";
}

// ---- Saving ----

TEST_F(PanelTest, ASaveShowsItsResultInTheTagForTwoSecondsOfRealTime) {
  BuildPanel();
  StartReplay(400, [](VEXA_ReplayDirector& s) { s.autoHideSeconds = 2.0f; });
  // 1.6 s without input, shortly before the 2 s of idle time run out, so the overlay would fade
  // soon if the save did not count as activity.
  Frames(80);
  panel->SaveReplay();
  Frames(1);
  EXPECT_EQ(Tag(), "Saved");
  // With the frame before, 96 frames or 1.92 s have passed and the result still shows. Ten more
  // make 2.12 s, and the tag names the shot again.
  Frames(95);
  EXPECT_EQ(Tag(), "Saved");
  EXPECT_EQ(Alpha(), 1.0f) << "the save kept the overlay visible";
  Frames(10);
  EXPECT_EQ(Tag(), P::SHOT_TAGS[static_cast<int>(d->ActiveShot())]);
}

TEST_F(PanelTest, AFailedSaveShowsTheErrorAndLogsIt) {
  BuildPanel();
  StartReplay();
  // The data folder is a file: the clip folder cannot be made.
  const std::filesystem::path blocked = std::filesystem::temp_directory_path() / "vexa-panel-save-blocked";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // path is used as a folder.
  std::ofstream(blocked) << "x";
  platform::Application::SetPersistentDataPath(blocked);
  platform_test::LogCapture log;
  panel->SaveReplay();
  Frames(1);
  std::string path, error;
  // A second save straight through the director fails in the same way and gives the error text
  // that the tag and the log must show.
  EXPECT_FALSE(d->SaveClip("again", path, error));
  EXPECT_EQ(Tag(), P::ToastText(false, error));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, std::string(P::SaveFailedWarning) + error));
  std::filesystem::remove(blocked);
}

TEST_F(PanelTest, SavingWithoutAReplayDoesNothing) {
  BuildPanel();
  // Recorded but not started: there is something to save, yet no replay is open, and the panel
  // stays silent, without a warning or a tag.
  Record(100);
  platform_test::LogCapture log;
  panel->SaveReplay();
  Frames(1);
  EXPECT_EQ(log.Count(platform::LogKind::Warning), 0u);
  EXPECT_EQ(Tag(), "");
}

// ---- Settings entries ----

TEST_F(PanelTest, TheSlowMotionDropdownShowsAndSetsTheDirectorsCrashSlowMotion) {
  BuildPanel();
  Record(20, [](VEXA_ReplayDirector& s) { s.crashSlowMoScale = 0.625f; });
  g_dropdownEvents = 0;
  // Subscribed before the panel's first frame, so even the first value it writes into the dropdown
  // would be counted.
  dropdown->onValueChanged.Subscribe(&OnDropdown);
  Frames(1);
  ASSERT_EQ(dropdown->options.size(), 4u);
  EXPECT_EQ(dropdown->options[0].text, "Crash Slow-Mo: Off");
  // 0.625 is midway between 0.5 and 0.75 and takes the lower entry, 2.
  EXPECT_EQ(dropdown->value(), 2);
  d->crashSlowMoScale = 0.3f;
  Frames(1);
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_EQ(g_dropdownEvents, 0) << "set without its event";
  dropdown->onValueChanged.Unsubscribe(&OnDropdown);
  // From here on the value is set as a user would set it, and the director must follow at once.
  // Entry 3 stands for 0.75.
  dropdown->SetValue(3);
  EXPECT_TRUE(d->slowMoOnCrashes);
  EXPECT_FLOAT_EQ(d->crashSlowMoScale, 0.75f);
  dropdown->SetValue(0);
  EXPECT_FALSE(d->slowMoOnCrashes);
  // Off clears only the switch. The scale keeps its last value, and the dropdown still shows 0
  // because the switch decides first.
  EXPECT_FLOAT_EQ(d->crashSlowMoScale, 0.75f);
  Frames(1);
  EXPECT_EQ(dropdown->value(), 0);
}

// ---- Writes only on change ----

TEST_F(PanelTest, APausedUntouchedFrameWritesNothingAndAllocatesNothing) {
  BuildPanel();
  StartReplay();
  d->SetPaused(true);
  // These frames let the opening fade and the first label writes finish before counting begins.
  Frames(30);
  const long long writes = panel->WriteCount();
  platform::AllocationScope scope;
  // Update is called directly, so the scope counts the panel's own allocations and not those of a
  // whole engine frame.
  for (int i = 0; i < 40; ++i) panel->Update();  // 40 panel frames, past a re-evaluation
  EXPECT_EQ(scope.count(), 0u);
  Frames(30);
  // The count was taken before both loops, so neither the direct updates nor the 30 full frames
  // may write to the interface.
  EXPECT_EQ(panel->WriteCount(), writes);
}

}  // namespace
