// Fuzz target for the stored input rebindings: any text is stored under the
// current key, then under the legacy key alone, and loaded into a small
// action asset that starts with one override; a third load of the current
// key has the asset's import interrupted part-way. Nothing may crash, throw
// or trap, and after each load the asset's overrides are exactly those before
// it or, for a text that passed validation (and an import that was not
// interrupted), exactly those the text itself gives. A save over a stored
// text that validation refuses keeps that text under the refused key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/drivers/input/VEXA_RebindSaveLoad.h"
#include "fuzz/fuzz_temp_folder.h"
#include "fuzz/rebind_store_asset.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/key_value_store.h"

namespace {

using QuorvaneGames::VEXA_RebindSaveLoad;
using platform::Prefs;

using rebind_store_fixture::kAssetFields;
constexpr std::string_view kStart =
    R"({"bindings": [{"id": "33333333-3333-4333-8333-333333333333", "path": "<Keyboard>/space"}]})";
constexpr std::string_view kNoOverrides = R"({"bindings":[]})";

struct World {
  fuzzing::TempFolder data;
  std::unique_ptr<platform::Runtime> runtime;
  platform::InputActionAsset asset;

  World() {
    platform::RuntimeOptions options;
    options.dataFolder = data.path();
    options.freshDataFolder = false;
    runtime = std::make_unique<platform::Runtime>(options);
    if (!asset.LoadFromJsonText(kAssetFields)) std::abort();
    QuorvaneGames::VEXA_InputActions* holder = QuorvaneGames::VEXA_InputActions::Instance();
    if (holder == nullptr) std::abort();
    holder->inputActions = &asset;
  }
};

// The overrides `text` gives the asset on its own.
std::string OverridesOf(const platform::InputActionAsset& asset, std::string_view text) {
  platform::InputActionAsset copy(asset);
  if (!copy.LoadBindingOverridesFromJson(text.empty() ? kNoOverrides : text, true)) return "<import refused>";
  return copy.SaveBindingOverridesAsJson();
}

void LoadAndCheck(World& world, std::string_view input, bool legacy, bool interrupt) {
  if (!world.asset.LoadBindingOverridesFromJson(kStart, true)) std::abort();
  const std::string before = world.asset.SaveBindingOverridesAsJson();
  const std::string_view key = legacy ? VEXA_RebindSaveLoad::LegacyRebindsKey : VEXA_RebindSaveLoad::RebindsKey;
  (void)Prefs::DeleteKey(VEXA_RebindSaveLoad::RebindsKey);
  (void)Prefs::DeleteKey(VEXA_RebindSaveLoad::LegacyRebindsKey);
  if (!Prefs::SetString(key, input).ok()) return;
  const std::string text = Prefs::GetString(key);  // what the store kept is what a load reads
  if (interrupt) world.asset.FailNextOverrideImportAfter(1);

  VEXA_RebindSaveLoad::Load();
  world.asset.FailNextOverrideImportAfter(-1);

  const std::string after = world.asset.SaveBindingOverridesAsJson();
  if (after == before) return;
  if (!VEXA_RebindSaveLoad::ValidOverrides(&world.asset, text, !legacy)) std::abort();
  if (after != OverridesOf(world.asset, text)) std::abort();
  // An interrupted import is rolled back; only a text without entries, which
  // the import finishes before the interruption point, may change anything.
  if (interrupt && after != kNoOverrides) std::abort();
}

// A save over the stored text keeps it under the refused key unless it was
// valid (or the very text saved).
void SaveAndCheck(World& world, std::string_view input) {
  (void)Prefs::DeleteKey(VEXA_RebindSaveLoad::RefusedRebindsKey);
  if (!Prefs::SetString(VEXA_RebindSaveLoad::RebindsKey, input).ok()) return;
  const std::string text = Prefs::GetString(VEXA_RebindSaveLoad::RebindsKey);
  const bool refused = !VEXA_RebindSaveLoad::ValidOverrides(&world.asset, text, true) &&
                       text != world.asset.SaveBindingOverridesAsJson();
  const VEXA_RebindSaveLoad::SaveResult saved = VEXA_RebindSaveLoad::Save();
  if (saved.keptRefused != refused) std::abort();
  if (refused && Prefs::GetString(VEXA_RebindSaveLoad::RefusedRebindsKey) != text) std::abort();
  if (saved.saved && Prefs::GetString(VEXA_RebindSaveLoad::RebindsKey) != world.asset.SaveBindingOverridesAsJson())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LoadAndCheck(world, text, false, false);
  LoadAndCheck(world, text, true, false);
  LoadAndCheck(world, text, false, true);
  SaveAndCheck(world, text);
  return 0;
}
