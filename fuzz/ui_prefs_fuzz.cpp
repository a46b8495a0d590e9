// Fuzz target for the stored interface choices of the heads-up canvas: an
// arbitrary value under the gauge style's key and the same under the theme's,
// then a canvas with a dashboard (all five style roots) and a theme applier
// (two themes, a dropdown of three options) is enabled. Enabling must not
// crash; the applied style lies within 0 to 4 (exactly one style root shown,
// or the compact gauge alone); the theme selection is at least 0, the
// dropdown shows an option of its list and the themed picture shows exactly
// for a selection of a theme in the list; at most one warning names each
// key, and the stored values are left as they were.
//
// Input: one stored value (fuzz/stored_value_input.h), written under both keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_runtime.h"
#include "fuzz/stored_value_input.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_Theme.h"

namespace {

using Dash = QuorvaneGames::VEXA_UI_ModernDashboard;
using Theme = QuorvaneGames::VEXA_UI_Theme;
using Applier = QuorvaneGames::VEXA_UI_ThemeApplier;
using platform::GameObject;
using platform::Prefs;

struct UiPrefsHarness : fuzzing::FuzzRuntime {
  // The default picture and one theme's picture of it, from two textures.
  platform::Texture2D defaultLook{8, 8}, themedLook{8, 8};
};

GameObject* UiPrefsRoot(GameObject& parent, const char* name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>();
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static UiPrefsHarness harness;
  const std::string_view key = Dash::gaugeStylePrefKey;
  const fuzzing::StoredValueInput input = fuzzing::StoredValueInput::Read(data, size);
  const std::string_view themeKey = Applier::themePrefKey;
  for (const std::string_view stored : {key, themeKey}) fuzzing::Check(input.Store(stored));
  if (!input.Stored()) return 0;  // nothing stored to read

  GameObject* canvas = GameObject::Create("VEXA UI Canvas");
  canvas->SetActive(false);
  auto* dash = canvas->AddComponent<Dash>();
  for (const char* name : {"Radial", "Analog", "Digital", "Minimal"}) dash->gaugeStyleRoots.emplace_back(UiPrefsRoot(*canvas, name));
  dash->telemetryRoot = UiPrefsRoot(*canvas, "Compact");
  dash->legacyClusterRoot = UiPrefsRoot(*canvas, "Cluster");
  auto* applier = canvas->AddComponent<Applier>();
  const platform::Sprite original = platform::Sprite::Create(&harness.defaultLook);
  const platform::Sprite themed = platform::Sprite::Create(&harness.themedLook);
  auto first = std::make_shared<Theme>();
  first->spritePairs = {{original, themed}};
  applier->themes = {first, std::make_shared<Theme>()};
  auto* image = UiPrefsRoot(*canvas, "Panel")->AddComponent<platform::Image>();
  image->sprite = original;
  auto* dropdown = UiPrefsRoot(*canvas, "Themes")->AddComponent<platform::Dropdown>();
  dropdown->options = {{"Default", {}}, {"Dark", {}}, {"Plain", {}}};
  applier->themeDropdown = dropdown;

  int warnings = 0, themeWarnings = 0;
  platform::Debug::Subscribe(&harness, [&](const platform::LogLine& line) {
    if (line.kind != platform::LogKind::Warning) return;
    if (line.text.find(key) != std::string::npos) ++warnings;
    if (line.text.find(themeKey) != std::string::npos) ++themeWarnings;
  });
  canvas->SetActive(true);
  platform::Debug::Unsubscribe(&harness);

  const int style = static_cast<int>(dash->gaugeStyle);
  fuzzing::Check(style >= 0 && style <= 4);
  fuzzing::Check(warnings <= 1);
  int shown = 0;
  for (std::size_t i = 0; i < dash->gaugeStyleRoots.size(); ++i)
    if (dash->gaugeStyleRoots[i]->activeSelf()) {
      ++shown;
      fuzzing::Check(static_cast<int>(i) == style);
    }
  fuzzing::Check(dash->telemetryRoot->activeSelf() == (style == 4));
  fuzzing::Check(shown == (style == 4 ? 0 : 1));
  const int theme = applier->activeTheme;
  fuzzing::Check(theme >= 0);
  fuzzing::Check(themeWarnings <= 1);
  fuzzing::Check(dropdown->value() >= 0 && dropdown->value() < static_cast<int>(dropdown->options.size()));
  fuzzing::Check(Applier::SamePicture(image->sprite, themed) == (theme == 1));
  // Enabling never rewrites what was stored.
  for (const std::string_view stored : {key, themeKey}) fuzzing::Check(input.Unchanged(stored));
  harness.runtime->DestroyImmediate(canvas);
  return 0;
}
