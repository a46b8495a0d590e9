/*
 * Swaps the pictures of the images below the applier for those of the selected theme. Enabling it
 * loads the stored selection and applies it, while SetTheme clamps, stores and applies a new one.
 * Both paths end in ApplyTheme, which restores the recorded default sprites before matching pairs,
 * so switching themes never depends on the look shown before.
 */
#include "vexa/ui/VEXA_UI_Theme.h"

#include <algorithm>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/ui/VEXA_UI_Internal.h"

namespace QuorvaneGames {

bool VEXA_UI_ThemeApplier::SamePicture(const platform::Sprite& a, const platform::Sprite& b) {
  return a.texture == b.texture && a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void VEXA_UI_ThemeApplier::OnEnable() {
  LoadStoredTheme();
  ApplyTheme();
}

void VEXA_UI_ThemeApplier::LoadStoredTheme() {
  int stored = 0;
  // When the read yields nothing, activeTheme keeps its authored value.
  if (!ui_detail::ReadStoredInt(themePrefKey, stored, "Interface theme", "the authored theme")) return;
  // Kept as stored: one outside the list shows the default look until the
  // player picks again.
  activeTheme = std::max(0, stored);
}

void VEXA_UI_ThemeApplier::SetTheme(int themeIndex) {
  activeTheme = std::clamp(themeIndex, 0, static_cast<int>(themes.size()));
  const platform::StoreResult stored = platform::Prefs::SetInt(themePrefKey, activeTheme);
  // A failed store only logs; the selection still takes effect below.
  if (!stored.ok())
    platform::Debug::LogWarning("Interface theme: the theme could not be stored under '" + std::string(themePrefKey) +
                                "': " + stored.message);
  ApplyTheme();
}

void VEXA_UI_ThemeApplier::ApplyTheme() {
  // Pairs are matched by default picture, so this must come first. With A to B in theme 1 and A to
  // C in theme 2, an image showing B goes back to A and can then match C.
  for (const auto& [image, sprite] : defaultSprites_)
    if (platform::Image* shown = image.get()) shown->sprite = sprite;

  const VEXA_UI_Theme* theme = nullptr;
  if (activeTheme >= 1 && activeTheme <= static_cast<int>(themes.size()))
    theme = themes[static_cast<std::size_t>(activeTheme - 1)].get();

  if (theme != nullptr && !theme->spritePairs.empty()) {
    std::vector<platform::Image*> images;
    gameObject().GetComponentsInChildren(images, true);
    for (platform::Image* image : images) {
      if (image->sprite.texture == nullptr) continue;
      // The first usable pair for the picture wins.
      const VEXA_UI_Theme::SpritePair* match = nullptr;
      for (const VEXA_UI_Theme::SpritePair& pair : theme->spritePairs) {
        if (pair.original.texture == nullptr || pair.themed.texture == nullptr) continue;
        if (SamePicture(pair.original, image->sprite)) {
          match = &pair;
          break;
        }
      }
      if (match == nullptr) continue;
      const bool recorded = std::any_of(defaultSprites_.begin(), defaultSprites_.end(),
                                        [image](const auto& entry) { return entry.first.get() == image; });
      // Record the sprite before overwriting it, and only once: a second entry would compete with
      // the first on restore.
      if (!recorded) defaultSprites_.emplace_back(image, image->sprite);
      image->sprite = match->themed;
    }
  }

  // The change event is wired to SetTheme, which would store the selection and call this method
  // again.
  if (platform::Dropdown* dropdown = themeDropdown.get()) dropdown->SetValueWithoutNotify(activeTheme);
}

}  // namespace QuorvaneGames
