/*
 * The tests raise a row's binding update event by hand and look at what the icons component makes
 * of it: the text object or the icon object is active, and the image carries a sprite from one of
 * two icon sets. The fixture builds the page, fills both sets and keeps pointers to the parts, so
 * a test calls Show with a device layout and a control path and then reads the two active flags.
 * The row exists with its text before the icons component is added, because that component is
 * listening to the row from the moment it is added.
 */
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/ui/VEXA_GamepadIcons.h"
#include "vexa/ui/VEXA_UI_RebindInput.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

// A rebinding page: the icons component on its root, one row below it whose
// binding text and "ActionBindingIcon" image share a parent. Both icon sets
// have a picture for every control but `dpadUp`.
class GamepadIconsTest : public platform_test::RuntimeTest {
 protected:
  GamepadIconsTest() : xboxTexture_(4, 4), ps4Texture_(4, 4) {
    GameObject* page = GameObject::Create("Rebind Page");
    GameObject* row = GameObject::Create("Throttle Row");
    row->transform().SetParent(&page->transform());
    GameObject* button = GameObject::Create("Binding Button");
    button->transform().SetParent(&row->transform());
    GameObject* label = GameObject::Create("BindingText");
    label->transform().SetParent(&button->transform());
    GameObject* icon = GameObject::Create("ActionBindingIcon");
    icon->transform().SetParent(&button->transform());
    text_ = label->AddComponent<platform::Text>();
    image_ = icon->AddComponent<platform::Image>();
    row_ = row->AddComponent<VEXA_UI_RebindInput>();
    row_->bindingText = platform::Ref<platform::Text>(text_);

    icons_ = page->AddComponent<VEXA_GamepadIcons>();
    // Each set gets a texture of its own, so the texture on the image tells which set was used. It
    // cannot tell which entry of the set was used, since a set's sprites share one texture.
    Fill(icons_->xbox, &xboxTexture_);
    Fill(icons_->ps4, &ps4Texture_);
  }

  // Goes through the addresses of 18 entries so that the loop writes into the set itself. `dpadUp`
  // is left out and keeps its default sprite, which is what the "dpad/up" case relies on.
  static void Fill(VEXA_GamepadIcons::GamepadIcons& set, const platform::Texture2D* texture) {
    for (platform::Sprite* sprite :
         {&set.buttonSouth, &set.buttonNorth, &set.buttonEast, &set.buttonWest, &set.startButton, &set.selectButton,
          &set.leftTrigger, &set.rightTrigger, &set.leftShoulder, &set.rightShoulder, &set.dpad, &set.dpadDown,
          &set.dpadLeft, &set.dpadRight, &set.leftStick, &set.rightStick, &set.leftStickPress, &set.rightStickPress})
      *sprite = platform::Sprite::Create(texture);
  }

  // Raises the row's event directly, so no device or real binding is needed; "Text" merely fills
  // the display string.
  void Show(const std::string& layout, const std::string& path) {
    row_->updateBindingUIEvent.Invoke(row_, "Text", layout, path);
  }
  bool TextShown() const { return text_->gameObject().activeSelf(); }
  bool IconShown() const { return image_->gameObject().activeSelf(); }

  platform::Texture2D xboxTexture_, ps4Texture_;
  platform::Text* text_ = nullptr;
  platform::Image* image_ = nullptr;
  VEXA_UI_RebindInput* row_ = nullptr;
  VEXA_GamepadIcons* icons_ = nullptr;
};

TEST_F(GamepadIconsTest, TheDeviceLayoutPicksTheSetAndThePathTheIcon) {
  struct Case {
    const char* layout;
    const char* path;
    const platform::Texture2D* icon;  // nothing: the text shows
  };
  const Case cases[] = {
      {"DualSenseGamepadHID", "buttonSouth", &ps4Texture_},
      {"Gamepad", "buttonSouth", &xboxTexture_},
      {"Gamepad", "start", &xboxTexture_},
      {"Joystick", "trigger", nullptr},
      {"Joystick", "buttonSouth", nullptr},
      {"Keyboard", "space", nullptr},
      {"Keyboard", "buttonSouth", nullptr},
      {"Gamepad", "dpad/up", nullptr},  // the set's entry is empty
      {"Gamepad", "dpad/down", &xboxTexture_},
      {"Gamepad", "leftTriggerButton", &xboxTexture_},
      {"Gamepad", "ButtonSouth", nullptr},  // paths are case-sensitive
      {"Gamepad", "leftStick/x", nullptr},
  };
  // The cases share one row and run in order, so each must also undo the one before: after "start"
  // shows the icon, the joystick's "trigger" has to hide it and bring the text back.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.path);
    Show(c.layout, c.path);
    EXPECT_EQ(TextShown(), c.icon == nullptr);
    EXPECT_EQ(IconShown(), c.icon != nullptr);
    if (c.icon != nullptr) {
      EXPECT_EQ(image_->sprite.texture, c.icon);
    }
  }
}

// GetSprite returns a pointer into the set, so comparing addresses pins down the exact entry,
// which the shared texture could not.
TEST_F(GamepadIconsTest, TriggerButtonsShareTheTriggerEntries) {
  icons_->xbox.leftTrigger.x = 1.0f;
  icons_->xbox.rightTrigger.x = 2.0f;
  EXPECT_EQ(icons_->xbox.GetSprite("leftTriggerButton"), &icons_->xbox.leftTrigger);
  EXPECT_EQ(icons_->xbox.GetSprite("leftTrigger"), &icons_->xbox.leftTrigger);
  EXPECT_EQ(icons_->xbox.GetSprite("rightTriggerButton"), &icons_->xbox.rightTrigger);
  EXPECT_EQ(icons_->xbox.GetSprite("start"), &icons_->xbox.startButton);
  EXPECT_EQ(icons_->xbox.GetSprite("select"), &icons_->xbox.selectButton);
  EXPECT_EQ(icons_->xbox.GetSprite(""), nullptr);
}

TEST_F(GamepadIconsTest, AnEmptyLayoutOrPathChangesNothing) {
  // Starts from a shown icon, because a keyboard layout or the path "space" would switch to the
  // text if either incomplete call below were acted on.
  Show("Gamepad", "buttonSouth");
  ASSERT_TRUE(IconShown());
  Show("", "space");
  Show("Keyboard", "");
  EXPECT_TRUE(IconShown());
  EXPECT_FALSE(TextShown());
}

// The counter lives in a function because the listener is a plain function with no fixture to
// reach. It outlasts a test, so it has to be zeroed before use.
int& Refreshes() {
  static int count = 0;
  return count;
}
void CountRefresh(VEXA_UI_RebindInput*, const std::string&, const std::string&, const std::string&) {
  ++Refreshes();
}

TEST_F(GamepadIconsTest, EnablingListensToTheRowsOnceAndRefreshesThem) {
  EXPECT_EQ(row_->updateBindingUIEvent.Count(), 1);  // added enabled: listening already
  Refreshes() = 0;
  row_->updateBindingUIEvent.Subscribe(&CountRefresh);
  // Disabling has to drop the row subscription: with the counter, one left over would make the
  // count 3 after enabling again, not 2.
  icons_->SetEnabled(false);
  icons_->SetEnabled(true);
  EXPECT_EQ(Refreshes(), 1);
  EXPECT_EQ(row_->updateBindingUIEvent.Count(), 2);  // the icons once, the counter once
  row_->updateBindingUIEvent.Unsubscribe(&CountRefresh);
}

TEST_F(GamepadIconsTest, ARowWithoutTheIconImageKeepsItsText) {
  // The image is gone at once and `image_` dangles from here on, so only the text may be checked.
  platform::DestroyImmediate(&image_->gameObject());
  Show("Gamepad", "buttonSouth");
  EXPECT_TRUE(TextShown());
}

}  // namespace
