// The photo-mode panel: the interface it hides and gives back, the touch
// input it relays, the field-of-view slider and the capture pause.
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/ui/photo_player_fixture.h"
#include "vexa/ui/VEXA_UI_PhotoMode.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

// Value changes of the slider that reach a listener.
struct PhotoFovCalls {
  int count = 0;
  void On(float) { ++count; }
};

// The panel sits on the canvas, beside the roots it hides, so hiding them does not switch off the
// object it runs on. The overlay starts inactive and holds the joysticks, the labels and the
// slider.
class PhotoPanelTest : public platform_test::RuntimeTest {
 protected:
  PhotoPanelTest() {
    // The player comes first: photo mode needs an active vehicle to start, and the tests reach its
    // camera through the scene manager returned here.
    scene_ = photo_player_fixture::AddPhotoPlayer();
    photo_ = VEXA_PhotoMode::Instance();

    GameObject* canvas = GameObject::Create("HUD");
    hud_ = GameObject::Create("Dashboard", &canvas->transform());
    settings_ = GameObject::Create("Settings", &canvas->transform());
    settings_->SetActive(false);
    overlay_ = GameObject::Create("Overlay", &canvas->transform());
    overlay_->SetActive(false);
    joysticks_ = GameObject::Create("Joysticks", &overlay_->transform());
    panel_ = canvas->AddComponent<VEXA_UI_PhotoMode>();
    // One root starts active and one inactive, so giving back the old states differs from simply
    // activating both. The null entry makes each toggle in these tests walk over an empty slot.
    panel_->hideWhilePhotoMode = {hud_, settings_, nullptr};
    panel_->photoModeOverlay = overlay_;
    panel_->mobileJoysticksRoot = joysticks_;
    panel_->leftJoystick = GameObject::Create("Left", &joysticks_->transform())->AddComponent<VEXA_UI_Joystick>();
    panel_->rightJoystick = GameObject::Create("Right", &joysticks_->transform())->AddComponent<VEXA_UI_Joystick>();
    panel_->modeLabel = GameObject::Create("Mode", &overlay_->transform())->AddComponent<platform::Text>();
    panel_->fovLabel = GameObject::Create("FOV Label", &overlay_->transform())->AddComponent<platform::Text>();
    slider_ = GameObject::Create("FOV", &overlay_->transform())->AddComponent<platform::Slider>();
    // The counter listens beside the panel's own handler, so it sees each change event that the
    // panel would react to.
    slider_->onValueChanged.Subscribe(&fovCalls_, &PhotoFovCalls::On);
    slider_->onValueChanged.Subscribe(panel_, &VEXA_UI_PhotoMode::OnFOVChanged);
    panel_->fovSlider = slider_;
    rt().Frame();
  }
  // Several tests end while still in photo mode, where the time scale is 0, so it is left here
  // before the next test.
  ~PhotoPanelTest() override {
    if (photo_->InPhotoMode()) photo_->ExitPhotoMode();
  }

  void MobileController(bool on) { VEXA_RuntimeSettings::VEXASettingsInstance()->mobileControllerEnabled = on; }

  VEXA_SceneManager* scene_ = nullptr;
  VEXA_PhotoMode* photo_ = nullptr;
  GameObject* hud_ = nullptr;
  GameObject* settings_ = nullptr;
  GameObject* overlay_ = nullptr;
  GameObject* joysticks_ = nullptr;
  VEXA_UI_PhotoMode* panel_ = nullptr;
  platform::Slider* slider_ = nullptr;
  PhotoFovCalls fovCalls_;
};

TEST_F(PhotoPanelTest, EnteringHidesTheRootsAndLeavingGivesBackTheirStates) {
  panel_->TogglePhotoMode();
  ASSERT_TRUE(photo_->InPhotoMode());
  EXPECT_FALSE(hud_->activeSelf());
  EXPECT_FALSE(settings_->activeSelf());
  EXPECT_TRUE(overlay_->activeSelf());
  panel_->TogglePhotoMode();
  EXPECT_FALSE(photo_->InPhotoMode());
  EXPECT_TRUE(hud_->activeSelf());
  EXPECT_FALSE(settings_->activeSelf());  // hidden before, hidden after
  EXPECT_FALSE(overlay_->activeSelf());
}

TEST_F(PhotoPanelTest, LeavingByAnotherPathRestoresTheRootsInTheNextFrame) {
  panel_->TogglePhotoMode();
  // The panel is not told of this exit. It finds out when its next frame runs, which is why the
  // dashboard is still hidden on the line below.
  photo_->ExitPhotoMode();
  EXPECT_FALSE(hud_->activeSelf());
  rt().Frame();
  EXPECT_TRUE(hud_->activeSelf());
  EXPECT_FALSE(overlay_->activeSelf());
  EXPECT_FALSE(panel_->feedingTouch);
}

TEST_F(PhotoPanelTest, WhenPhotoModeRefusesToStartNothingChanges) {
  // Without an active vehicle photo mode refuses to start. The panel must look at the result
  // before it hides anything, or the player would lose the dashboard with no photo mode to leave.
  scene_->activePlayerVehicle = nullptr;
  platform_test::LogCapture log;
  panel_->TogglePhotoMode();
  EXPECT_FALSE(photo_->InPhotoMode());
  EXPECT_TRUE(hud_->activeSelf());
  EXPECT_FALSE(overlay_->activeSelf());
  EXPECT_FALSE(panel_->feedingTouch);
  EXPECT_EQ(panel_->modeLabel->text, "");
}

TEST_F(PhotoPanelTest, TouchInputReachesThePhotoCameraOnlyWithTheMobileController) {
  struct Case {
    bool mobile, up, down;
    float elevation;
  };
  // The elevation is up minus down: both held give 1 - 1 = 0, down alone gives 0 - 1 = -1. The
  // first case holds up without the mobile controller and must still give 0.
  const Case cases[] = {
      {false, true, false, 0.0f}, {true, true, true, 0.0f}, {true, true, false, 1.0f}, {true, false, true, -1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mobile << c.up << c.down);
    // Set before entering, because the joysticks' visibility is checked right after the toggle,
    // with no frame between.
    MobileController(c.mobile);
    panel_->TogglePhotoMode();
    ASSERT_TRUE(photo_->InPhotoMode());
    EXPECT_EQ(joysticks_->activeSelf(), c.mobile);
    // The four components all differ, so a swapped stick or axis would show: the left x must
    // arrive as 0.5 and the right y as 1.
    panel_->leftJoystick->inputVector = {0.5f, -0.25f};
    panel_->rightJoystick->inputVector = {-1.0f, 1.0f};
    if (c.up) panel_->StartElevateUp();
    if (c.down) panel_->StartElevateDown();
    rt().Frame();
    EXPECT_EQ(photo_->touchElevation, c.elevation);
    EXPECT_EQ(photo_->touchLeftStick.x, c.mobile ? 0.5f : 0.0f);
    EXPECT_EQ(photo_->touchRightStick.y, c.mobile ? 1.0f : 0.0f);
    // Both holds end here, so no case depends on what leaving photo mode does with a button still
    // held.
    panel_->StopElevateUp();
    panel_->StopElevateDown();
    panel_->TogglePhotoMode();
    EXPECT_FALSE(joysticks_->activeSelf());
  }
}

TEST_F(PhotoPanelTest, TheSliderTakesRangeAndValueFromPhotoModeWithoutAChangeEvent) {
  photo_->minFOV = 30.0f;
  photo_->maxFOV = 70.0f;
  // 47.5 lies inside 30 to 70, so the slider must show it unclamped. It is also a tie for the
  // rounding of the label.
  scene_->activePlayerCamera->actualCamera->SetFieldOfView(47.5f);
  panel_->TogglePhotoMode();
  // Filling in the range and the value must stay silent: an event would also run OnFOVChanged and
  // write the value back to photo mode.
  EXPECT_EQ(fovCalls_.count, 0);
  EXPECT_EQ(slider_->minValue, 30.0f);
  EXPECT_EQ(slider_->maxValue, 70.0f);
  EXPECT_FALSE(slider_->wholeNumbers);
  EXPECT_EQ(slider_->value(), 47.5f);
  EXPECT_EQ(panel_->fovLabel->text, "48");  // halves go to the even neighbour
  // The second tie: rounding halves up would print 47 here, so 46 together with the 48 above pins
  // the rule. Photo mode itself keeps the unrounded 46.5.
  slider_->SetValue(46.5f);
  EXPECT_EQ(photo_->fieldOfView, 46.5f);
  EXPECT_EQ(panel_->fovLabel->text, "46");

  // Entered again: the limits and the value are read again.
  panel_->TogglePhotoMode();
  // Both values used so far, 47.5 and 46.5, lie above the new limit, so the slider has to end at
  // 40.
  photo_->maxFOV = 40.0f;
  // The SetValue above raised an event of its own, so the count starts again before the second
  // entry.
  fovCalls_.count = 0;
  panel_->TogglePhotoMode();
  EXPECT_EQ(fovCalls_.count, 0);
  EXPECT_EQ(slider_->maxValue, 40.0f);
  EXPECT_EQ(slider_->value(), 40.0f);
}

TEST_F(PhotoPanelTest, TheModeLabelNamesTheCameraMode) {
  panel_->TogglePhotoMode();
  EXPECT_EQ(panel_->modeLabel->text, "Camera: Orbit");
  panel_->SetFreeCamMode();
  EXPECT_EQ(panel_->modeLabel->text, "Camera: Free Cam");
  // Cycling goes on from the mode set last: after the free camera comes auto-orbit.
  panel_->CycleCameraMode();
  EXPECT_EQ(panel_->modeLabel->text, "Camera: Auto-Orbit");
  panel_->SetOrbitMode();
  EXPECT_EQ(panel_->modeLabel->text, "Camera: Orbit");
}

TEST_F(PhotoPanelTest, ACaptureHidesItsObjectForTheFrameAndAQuarterSecondOfRealTime) {
  GameObject* controls = GameObject::Create("Controls", &overlay_->transform());
  panel_->hideWhileCapturing = controls;
  panel_->TogglePhotoMode();
  // Scaled time stands still here, so a wait measured in it would never end and the controls would
  // stay hidden.
  ASSERT_EQ(platform::Time::timeScale(), 0.0f);
  platform_test::LogCapture log;
  panel_->Capture();
  EXPECT_FALSE(controls->activeSelf());
  EXPECT_FALSE(log.Contains("VEXA_PhotoMode"));  // one frame later
  rt().Frame();
  EXPECT_TRUE(log.Contains("VEXA_PhotoMode"));
  EXPECT_FALSE(controls->activeSelf());
  // 0.2 s falls short of the quarter second and 0.2 + 0.1 = 0.3 s is past it, so the two checks
  // enclose the moment the controls return.
  rt().RunFor(0.2);
  EXPECT_FALSE(controls->activeSelf());
  rt().RunFor(0.1);
  EXPECT_TRUE(controls->activeSelf());
}

}  // namespace
