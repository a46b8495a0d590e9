// The demo's rebinding page and photo overlay driven through the event
// system, as a player clicks them: pointer down and up at the centre of an
// object, then key presses on a simulated keyboard.
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/demo/VEXA_DemoPhotoPanel.h"
#include "vexa/demo/VEXA_DemoRebindPage.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"
#include "tests/ui/photo_player_fixture.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_PhotoMode.h"
#include "vexa/ui/VEXA_UI_RebindInput.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

// Builds the HUD first, because the rebinding page and the photo overlay are both built from the
// dashboard it returns. One frame then runs before a test looks for objects or clicks them.
class DemoRebindPhotoTest : public platform_test::RuntimeTest {
 protected:
  DemoRebindPhotoTest() {
    platform::Screen::SetSize(1280, 720);
    scene_ = photo_player_fixture::AddPhotoPlayer();
    events_ = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    GameObject* root = GameObject::Create("VEXA UI Canvas");
    root->AddComponent<platform::Canvas>();
    ui_ = VEXA_DemoHud::Build(*root, nullptr);
    // The overlay gets the dashboard's parent. Photo mode switches the dashboard object off, and
    // anything placed beneath it would disappear too.
    GameObject& hud = ui_->dashboard->transform().parent()->gameObject();
    reset_ = VEXA_DemoRebindPage::Build(*ui_);
    panel_ = VEXA_DemoPhotoPanel::Build(hud, *ui_);
    rt().Frame();
  }
  // Cleanup lives here because a failed ASSERT leaves the test body early. Photo mode is ended if
  // still on, and the reset button's handler puts the default key bindings back, so a rebound key
  // does not reach the next test.
  ~DemoRebindPhotoTest() override {
    if (VEXA_PhotoMode* photo = VEXA_PhotoMode::Existing(); photo != nullptr && photo->InPhotoMode()) photo->ExitPhotoMode();
    if (reset_ != nullptr) reset_->OnClick();
  }

  // Returns the first match, or null if there is none. The parent filter accepts direct children
  // only and picks out one object where a name may recur, such as the Binding of a particular row.
  static GameObject* Find(const std::string& name, const GameObject* parent = nullptr) {
    for (platform::RectTransform* rect : platform::FindObjectsOfType<platform::RectTransform>())
      if (rect->gameObject().name() == name &&
          (parent == nullptr || rect->gameObject().parent() == parent))
        return &rect->gameObject();
    return nullptr;
  }
  // A click at the object's centre, taken by whatever lies on top there.
  void Click(const GameObject* object) {
    // ASSERT_NE returns from Click alone: the failure is recorded, but the calling test carries on
    // with its next line.
    ASSERT_NE(object, nullptr);
    platform::Vector3 c[4];
    object->GetComponent<platform::RectTransform>()->GetWorldCorners(c);
    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre.
    const platform::Vector2 at((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
    events_->PointerDown(platform::EventSystem::kMousePointerId, at);
    events_->PointerUp(platform::EventSystem::kMousePointerId, at);
  }

  VEXA_SceneManager* scene_ = nullptr;
  platform::EventSystem* events_ = nullptr;
  VEXA_UI_ModernDashboard* ui_ = nullptr;
  VEXA_UI_RebindInputReset* reset_ = nullptr;
  VEXA_UI_PhotoMode* panel_ = nullptr;
};

TEST_F(DemoRebindPhotoTest, TheRebindingPageHasARowPerKeyWithItsActionAndBinding) {
  ASSERT_NE(reset_, nullptr);
  ASSERT_EQ(reset_->rebindInputs.size(), std::size(VEXA_DemoRebindPage::kRows));
  std::string shown;
  // Joining the rows into one string checks their order, labels and keys together, and a failure
  // prints the whole page. Steering is listed twice, once for the letter keys and once for the
  // arrows.
  for (const auto& row : reset_->rebindInputs) shown += row->actionLabel->text + "=" + row->bindingText->text + ";";
  EXPECT_EQ(shown,
            "Throttle=W;Brake=S;Steering=A/D;Steering=Left Arrow/Right Arrow;Handbrake=Space;NOS=F;Replay=F10;");
}

TEST_F(DemoRebindPhotoTest, AClickOnARowWaitsForAKeyThatThenBecomesTheBinding) {
  Click(Find("Options"));
  Click(Find("Category Controls"));
  rt().Frame();  // the sheet lays out the Controls card
  Click(Find("Rebind Inputs"));
  ASSERT_TRUE(ui_->rebindInputs->activeSelf());
  EXPECT_FALSE(ui_->settings->activeSelf());
  GameObject* row = Find("Rebind Throttle");
  // The name is looked up inside the throttle row, so that the click starts the rebind for that
  // row and no other.
  Click(Find("Binding", row));
  GameObject* overlay = Find("Rebind Overlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->activeSelf());
  EXPECT_EQ(Find("Prompt", overlay)->GetComponent<platform::Text>()->text, "Waiting for Axis input...");

  auto& keys = platform::InputSystem::Current().AddDevice<platform::Keyboard>();
  // The press is only queued up for the next frame's processing here; the overlay is expected to
  // close, and the key to be taken, once that frame has run.
  platform::InputSystem::Current().Press(keys[platform::Key::T]);
  rt().Frame();
  EXPECT_FALSE(overlay->activeSelf());
  const VEXA_UI_RebindInput* throttle = row->GetComponent<VEXA_UI_RebindInput>();
  EXPECT_EQ(throttle->bindingText->text, "T");
  // Checks the action itself as well as the label, since a row could show T while the input still
  // answered to W.
  EXPECT_EQ(throttle->actionReference.action()->bindings()[0].effectivePath(), "<Keyboard>/t");

  Click(Find("Reset Bindings"));
  EXPECT_EQ(throttle->bindingText->text, "W");
  Click(Find("Close Rebinding"));
  EXPECT_FALSE(ui_->rebindInputs->activeSelf());
}

// The settings page is open when photo mode starts. Entering must hide it together with the
// dashboard, and leaving must bring both back, so the state from before has to be remembered in
// between.
TEST_F(DemoRebindPhotoTest, AClickOnThePhotoModeShortcutEntersPhotoModeWithTheOverlay) {
  Click(Find("Options"));
  Click(Find("Photo Mode"));
  // Fatal on failure, because the remaining checks mean nothing outside photo mode.
  ASSERT_TRUE(VEXA_PhotoMode::Instance()->InPhotoMode());
  EXPECT_TRUE(Find("Photo Mode Overlay")->activeSelf());
  EXPECT_FALSE(ui_->dashboard->activeSelf());
  EXPECT_FALSE(ui_->settings->activeSelf());
  EXPECT_FALSE(panel_->mobileJoysticksRoot->activeSelf());  // the mobile controller is off

  Click(Find("Exit Photo Mode"));
  EXPECT_FALSE(VEXA_PhotoMode::Instance()->InPhotoMode());
  EXPECT_TRUE(ui_->dashboard->activeSelf());
  EXPECT_TRUE(ui_->settings->activeSelf());  // open before, open again
}

}  // namespace
