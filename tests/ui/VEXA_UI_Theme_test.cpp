// Themes on a small canvas: three images with pictures from two textures and
// two themes that swap some of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/ui/VEXA_UI_Theme.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Prefs;
using platform::Sprite;
using Applier = VEXA_UI_ThemeApplier;
// Runs the theme applier on a small canvas and checks which picture each image shows, which
// selection is stored and what the dropdown displays. A theme is a list of pairs, original picture
// and replacement, and selection 0 means the originals, so theme n is entry n - 1 of the list. The
// canvas starts inactive, which lets a test prepare the stored value or the authored theme before
// activation makes the applier read them. The store key is shared by the tests and also identifies
// the warnings about it.
constexpr std::string_view kThemeKey = Applier::themePrefKey;

// An 8 by 8 piece of the texture starting at x. Two calls with the same texture and x give
// separate sprites that count as the same picture, so the tests can build their expected sprite
// afresh.
Sprite Region(const platform::Texture2D& texture, float x) {
  Sprite sprite = Sprite::Create(&texture);
  sprite.x = x;
  sprite.width = 8;
  sprite.height = 8;
  return sprite;
}

int g_themeDropdownEvents = 0;
void CountThemeDropdownEvent(int) { ++g_themeDropdownEvents; }

class ThemeTest : public platform_test::RuntimeTest {
 protected:
  ThemeTest() {
    root = GameObject::Create("Canvas");
    root->AddComponent<platform::Canvas>();
    // Inactive before the applier is added, so it doesn't wake until the themes and the dropdown
    // below are in place.
    root->SetActive(false);
    applier = root->AddComponent<Applier>();
    panel = AddImage("Panel", Region(atlas, 0));
    button = AddImage("Button", Region(atlas, 8));
    icon = AddImage("Icon", Region(atlas, 16));
    icon->gameObject().SetActive(false);  // themed while inactive too
    auto first = std::make_shared<VEXA_UI_Theme>();
    first->spritePairs = {{Region(atlas, 0), Region(dark, 0)},
                          {Region(atlas, 8), Region(dark, 8)},
                          {Region(atlas, 16), Region(dark, 16)}};
    auto second = std::make_shared<VEXA_UI_Theme>();
    // Same original twice: the first pair wins; a pair without a picture is skipped.
    second->spritePairs = {{Region(atlas, 0), {}},
                           {Region(atlas, 0), Region(dark, 24)},
                           {Region(atlas, 0), Region(dark, 32)}};
    applier->themes = {first, second};
    GameObject* dropdownObject = GameObject::Create("Themes", &root->transform());
    dropdownObject->AddComponent<platform::RectTransform>();
    dropdown = dropdownObject->AddComponent<platform::Dropdown>();
    dropdown->options = {{"Default", {}}, {"Dark", {}}, {"Alt", {}}};
    g_themeDropdownEvents = 0;
    dropdown->onValueChanged.Subscribe(&CountThemeDropdownEvent);
    applier->themeDropdown = dropdown;
  }

  platform::Image* AddImage(const std::string& name, const Sprite& sprite) {
    GameObject* object = GameObject::Create(name, &root->transform());
    object->AddComponent<platform::RectTransform>();
    auto* image = object->AddComponent<platform::Image>();
    image->sprite = sprite;
    return image;
  }

  static bool Shows(const platform::Image* image, const Sprite& sprite) { return Applier::SamePicture(image->sprite, sprite); }

  // Sprites are made from the address of these textures, so they are members that last through the
  // test, and they exist before the constructor body uses them.
  platform::Texture2D atlas{32, 8}, dark{64, 8};
  GameObject* root = nullptr;
  Applier* applier = nullptr;
  platform::Image *panel = nullptr, *button = nullptr, *icon = nullptr;
  platform::Dropdown* dropdown = nullptr;
};

TEST_F(ThemeTest, SetThemeClampsStoresAndShowsTheSelectionWithoutItsEvent) {
  root->SetActive(true);
  // Two themes plus the default make 0 to 2 the valid range, so 5 becomes 2 and -2 becomes 0. The
  // stored value is the clamped one; reading with -1 as the fallback would reveal a missing write.
  const struct {
    int asked, selected;
  } cases[] = {{5, 2}, {-2, 0}, {1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    applier->SetTheme(c.asked);
    EXPECT_EQ(applier->activeTheme, c.selected);
    EXPECT_EQ(Prefs::GetInt(kThemeKey, -1), c.selected);
    EXPECT_EQ(dropdown->value(), c.selected);
  }
  EXPECT_EQ(g_themeDropdownEvents, 0);
}

TEST_F(ThemeTest, EachApplyFirstRestoresTheDefaultsAndTheFirstPairWins) {
  root->SetActive(true);
  applier->SetTheme(1);
  EXPECT_TRUE(Shows(panel, Region(dark, 0)));
  EXPECT_TRUE(Shows(button, Region(dark, 8)));
  EXPECT_TRUE(Shows(icon, Region(dark, 16)));
  // Pairs are matched against original pictures. Applied on top of theme 1, the panel would show
  // dark 0, match no pair and stay as it was, and the button would keep dark 8.
  applier->SetTheme(2);
  EXPECT_TRUE(Shows(panel, Region(dark, 24)));
  EXPECT_TRUE(Shows(button, Region(atlas, 8)));  // only the first theme changed it
  EXPECT_TRUE(Shows(icon, Region(atlas, 16)));
  applier->SetTheme(0);
  EXPECT_TRUE(Shows(panel, Region(atlas, 0)));
}

TEST_F(ThemeTest, AnImageAddedAfterAnApplyKeepsItsDefaultUntilTheNextApply) {
  root->SetActive(true);
  applier->SetTheme(1);
  platform::Image* late = AddImage("Late", Region(atlas, 8));
  EXPECT_TRUE(Shows(late, Region(atlas, 8)));
  // The new image's picture has to be recorded as its default during this apply, before it is
  // swapped.
  applier->ApplyTheme();
  EXPECT_TRUE(Shows(late, Region(dark, 8)));
}

TEST_F(ThemeTest, TheStoredSelectionIsRestoredWhenEnabled) {
  const struct {
    const char* name;
    int stored;
    int active;
    // A stored 7 is kept as it is, unlike in SetTheme, which clamps; no theme has that number, so
    // the images keep their originals.
    bool themed;
  } cases[] = {{"in the list", 1, 1, true}, {"beyond the list", 7, 7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Prefs::SetInt(kThemeKey, c.stored).ok());
    root->SetActive(true);
    EXPECT_EQ(applier->activeTheme, c.active);
    EXPECT_EQ(Shows(panel, Region(dark, 0)), c.themed);
    root->SetActive(false);
    // Puts the originals back, so the second row doesn't start with the first row's dark pictures.
    applier->SetTheme(0);
  }
}

TEST_F(ThemeTest, AStoredValueOfAnotherKindWarnsOnceAndKeepsTheAuthoredTheme) {
  for (const bool asText : {true, false}) {
    SCOPED_TRACE(asText ? "text" : "float");
    // Stands for the authored choice, so it must be set before activation, when the stored value
    // is looked up.
    applier->activeTheme = 1;
    ASSERT_TRUE((asText ? Prefs::SetString(kThemeKey, "dark") : Prefs::SetFloat(kThemeKey, 1.5f)).ok());
    platform_test::LogCapture log;
    root->SetActive(true);
    EXPECT_EQ(log.Count(platform::LogKind::Warning, kThemeKey), 1u);
    EXPECT_EQ(applier->activeTheme, 1);
    EXPECT_TRUE(Shows(panel, Region(dark, 0)));
    // The stored value is left alone until the player picks.
    EXPECT_TRUE(Prefs::HasKey(kThemeKey));
    // Each read returns its own fallback, first 3 and then 4, so the key still holds a value that
    // isn't an integer and hasn't been replaced by the active theme.
    EXPECT_EQ(Prefs::GetInt(kThemeKey, 3), 3);
    EXPECT_EQ(Prefs::GetInt(kThemeKey, 4), 4);
    root->SetActive(false);
  }
}

TEST_F(ThemeTest, ARefusedStoreWriteWarnsAndTheThemeStillApplies) {
  root->SetActive(true);
  // Writes are refused only around SetTheme, after the applier has woken, so the single warning
  // belongs to that call. The missing key at the end proves that nothing was stored.
  Prefs::current()->SetWriteFailureForTesting(true);
  platform_test::LogCapture log;
  applier->SetTheme(1);
  Prefs::current()->SetWriteFailureForTesting(false);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, kThemeKey), 1u);
  EXPECT_TRUE(Shows(panel, Region(dark, 0)));
  EXPECT_FALSE(Prefs::HasKey(kThemeKey));
}

}  // namespace
