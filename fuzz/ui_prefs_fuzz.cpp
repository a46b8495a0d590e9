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
// Input: the first byte chooses the kind (0 an int, 1 a float, 2 a text);
// the int and the float take the bits of the next four bytes, the text the
// rest of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_temp_folder.h"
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

struct UiPrefsHarness {
  UiPrefsHarness() {
    platform::RuntimeOptions options;
    options.dataFolder = folder.path();
    options.freshDataFolder = false;
    runtime = std::make_unique<platform::Runtime>(options);
  }
  fuzzing::TempFolder folder;
  std::unique_ptr<platform::Runtime> runtime;
  // The default picture and one theme's picture of it, from two textures.
  platform::Texture2D defaultLook{8, 8}, themedLook{8, 8};
};

GameObject* UiPrefsRoot(GameObject& parent, const char* name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>();
  return object;
}

void UiPrefsCheck(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static UiPrefsHarness harness;
  const std::string_view key = Dash::gaugeStylePrefKey;
  const int kind = size > 0 ? data[0] % 3 : 0;
  std::uint32_t bits = 0;
  if (size > 1) std::memcpy(&bits, data + 1, std::min<std::size_t>(4, size - 1));
  int asInt = 0;
  float asFloat = 0.0f;
  std::memcpy(&asInt, &bits, 4);
  std::memcpy(&asFloat, &bits, 4);
  const std::string text = size > 1 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : std::string();
  const std::string_view themeKey = Applier::themePrefKey;
  for (const std::string_view stored : {key, themeKey}) {
    switch (kind) {
      case 0: UiPrefsCheck(Prefs::SetInt(stored, asInt).ok()); break;
      case 1:
        // The store refuses a float that is no number; there is nothing stored to read then.
        if (!Prefs::SetFloat(stored, asFloat).ok()) {
          UiPrefsCheck(!std::isfinite(asFloat));
          return 0;
        }
        break;
      default: UiPrefsCheck(Prefs::SetString(stored, text).ok()); break;
    }
  }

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
  UiPrefsCheck(style >= 0 && style <= 4);
  UiPrefsCheck(warnings <= 1);
  int shown = 0;
  for (std::size_t i = 0; i < dash->gaugeStyleRoots.size(); ++i)
    if (dash->gaugeStyleRoots[i]->activeSelf()) {
      ++shown;
      UiPrefsCheck(static_cast<int>(i) == style);
    }
  UiPrefsCheck(dash->telemetryRoot->activeSelf() == (style == 4));
  UiPrefsCheck(shown == (style == 4 ? 0 : 1));
  const int theme = applier->activeTheme;
  UiPrefsCheck(theme >= 0);
  UiPrefsCheck(themeWarnings <= 1);
  UiPrefsCheck(dropdown->value() >= 0 && dropdown->value() < static_cast<int>(dropdown->options.size()));
  UiPrefsCheck(Applier::SamePicture(image->sprite, themed) == (theme == 1));
  // Enabling never rewrites what was stored.
  for (const std::string_view stored : {key, themeKey}) {
    switch (kind) {
      case 0: UiPrefsCheck(Prefs::GetInt(stored, asInt == 0 ? 1 : 0) == asInt); break;
      case 1: {
        const float read = Prefs::GetFloat(stored, 0.0f);
        UiPrefsCheck(std::memcmp(&read, &asFloat, 4) == 0);
        break;
      }
      default: UiPrefsCheck(Prefs::GetString(stored) == text); break;
    }
  }
  harness.runtime->DestroyImmediate(canvas);
  return 0;
}
