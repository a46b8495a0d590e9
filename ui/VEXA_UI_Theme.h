#pragma once
// VEXA_UI_Theme: a look for the interface, as a list of picture swaps: each
// pair names a default sprite and the sprite shown in its place. Themes are
// built in code (their sprites borrow textures the builder keeps alive).
//
// VEXA_UI_ThemeApplier sits on a canvas root and gives every image below it
// the themed picture of its default one. Selection 0 is the default look,
// selection k the k-th theme. The selection is kept in the key-value store
// under themePrefKey and restored when the applier is enabled. Every image
// it ever changed is remembered with its default sprite, so each apply first
// restores those and selection 0 brings every changed image back.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Dropdown;
class Image;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UI_Theme {
 public:
  struct SpritePair {
    platform::Sprite original;  // no texture: the pair is ignored
    platform::Sprite themed;
  };

  std::string themeName = "New Theme";  // for people reading the list; never read by code
  std::vector<SpritePair> spritePairs;
};

class VEXA_UI_ThemeApplier : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_UI_ThemeApplier, platform::Behaviour, "QuorvaneGames.VEXA_UI_ThemeApplier", 0)

 public:
  static constexpr std::string_view themePrefKey = "VEXA_ModernUITheme";

  VEXA_UI_ThemeApplier() = default;
  VEXA_UI_ThemeApplier(const VEXA_UI_ThemeApplier& other)
      : platform::Behaviour(other), themes(other.themes), activeTheme(other.activeTheme), themeDropdown(other.themeDropdown) {}

  std::vector<std::shared_ptr<const VEXA_UI_Theme>> themes;  // selection k >= 1 is themes[k - 1]
  int activeTheme = 0;
  // Option 0 the default look, option k the k-th theme; its change event is
  // wired to SetTheme.
  platform::Ref<platform::Dropdown> themeDropdown;

  // Clamps the selection to 0..number of themes, stores it and applies it.
  void SetTheme(int themeIndex);
  // Restores every image it changed, then swaps the pictures of the active
  // theme (none for selection 0 or one outside the list) and shows the
  // selection in the dropdown without its event.
  void ApplyTheme();

  // Whether two sprites are the same picture: one texture, one region.
  static bool SamePicture(const platform::Sprite& a, const platform::Sprite& b);

 protected:
  void OnEnable() override;

 private:
  void LoadStoredTheme();

  // Every image it has changed, with its default sprite; never cleared.
  std::vector<std::pair<platform::Ref<platform::Image>, platform::Sprite>> defaultSprites_;
};

}  // namespace QuorvaneGames
