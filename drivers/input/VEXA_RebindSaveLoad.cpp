/*
 * Moves the player's binding overrides between the action asset and the key-value store. Load
 * chooses the current or the legacy key, validates the text, imports it and puts the earlier
 * overrides back if the import fails. Save exports the asset, but first sets aside a differing
 * stored text that validation refuses. Parse checks only the shape of the text, and ValidOverrides
 * adds the checks that need the asset.
 */
#include "vexa/drivers/input/VEXA_RebindSaveLoad.h"

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/platform/app/guid.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/storage/json_record.h"
#include "vexa/platform/storage/key_value_store.h"

namespace QuorvaneGames {

namespace {

// What the import reads as "no overrides at all".
constexpr std::string_view kNoOverrides = R"({"bindings":[]})";

// A fixed ASCII set, so unlike std::isspace the result does not depend on the locale or on the
// sign of char.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The text starts, after optional white space, with an object whose first
// member is an array named "bindings": `^\s*\{\s*"bindings"\s*:\s*\[`,
// matched by hand so that no input can make the matcher recurse deeply.
bool StartsWithBindingsArray(std::string_view text) {
  std::size_t at = 0;
  auto skipSpace = [&] {
    while (at < text.size() && IsSpace(text[at])) ++at;
  };
  // Advances only on a full match. The position never passes the end of the text, which keeps
  // substr from throwing.
  auto take = [&](std::string_view token) {
    if (text.substr(at, token.size()) != token) return false;
    at += token.size();
    return true;
  };
  skipSpace();
  if (!take("{")) return false;
  skipSpace();
  if (!take("\"bindings\"")) return false;
  skipSpace();
  if (!take(":")) return false;
  skipSpace();
  return take("[");
}

// A string member of an entry: absent when missing or null, false when of
// another type.
bool ReadString(const nlohmann::json& entry, const char* key, std::optional<std::string>& out) {
  const auto field = entry.find(key);
  if (field == entry.end() || field->is_null()) return true;
  if (!field->is_string()) return false;
  out = field->get<std::string>();
  return true;
}

platform::InputActionAsset* Asset() {
  VEXA_InputActions* holder = VEXA_InputActions::Instance();
  return holder != nullptr ? holder->inputActions : nullptr;
}

}  // namespace

std::optional<VEXA_RebindSaveLoad::BindingOverrides> VEXA_RebindSaveLoad::Parse(std::string_view json) {
  // Parsing alone would accept "bindings" in any position; this check refuses a text such as
  // {"version":1,"bindings":[]}.
  if (!StartsWithBindingsArray(json)) return std::nullopt;
  nlohmann::json parsed;
  if (!platform::ParseJson(json, parsed)) return std::nullopt;
  if (!parsed.is_object()) return std::nullopt;
  const auto list = parsed.find("bindings");
  // Checked again on the parsed value, because the prefix shows only how the text begins and a
  // repeated "bindings" key could leave something else here.
  if (list == parsed.end() || !list->is_array()) return std::nullopt;
  BindingOverrides overrides;
  overrides.bindings.reserve(list->size());
  for (const nlohmann::json& entry : *list) {
    if (!entry.is_object()) return std::nullopt;
    BindingOverride& read = overrides.bindings.emplace_back();
    // One unreadable entry discards the whole list, so callers never see a partial result.
    if (!ReadString(entry, "id", read.id) || !ReadString(entry, "path", read.path) ||
        !ReadString(entry, "interactions", read.interactions) || !ReadString(entry, "processors", read.processors))
      return std::nullopt;
  }
  return overrides;
}

bool VEXA_RebindSaveLoad::ValidOverrides(const platform::InputActionAsset* asset, std::string_view json,
                                         bool allowEmpty) {
  if (json.empty()) return allowEmpty;
  const std::optional<BindingOverrides> overrides = Parse(json);
  if (!overrides) return false;
  if (overrides->bindings.empty()) return allowEmpty;
  // Every entry has to pass, and a single bad one refuses the whole text. Without an asset no
  // binding can be found, so a list with entries is refused.
  for (const BindingOverride& entry : overrides->bindings) {
    if (!entry.id) return false;
    const std::optional<platform::Guid> id = platform::Guid::Parse(*entry.id);
    if (!id || id->isEmpty()) return false;
    int index = -1;
    if (asset == nullptr || asset->FindBinding(*id, index) == nullptr) return false;
    if (!entry.path && !entry.interactions && !entry.processors) return false;
    if (entry.processors && !platform::ProcessorNumbersFinite(*entry.processors)) return false;
  }
  return true;
}

void VEXA_RebindSaveLoad::Load() {
  platform::InputActionAsset* asset = Asset();
  if (asset == nullptr) return;
  const bool current = platform::Prefs::HasKey(RebindsKey);
  const std::string text = platform::Prefs::GetString(current ? RebindsKey : LegacyRebindsKey);
  // Passing `current` as allowEmpty makes an empty text mean "no overrides" under the current key,
  // but nothing worth loading under the legacy one.
  if (!ValidOverrides(asset, text, current)) return;

  // Taken before the import, since a failed import may already have changed some bindings.
  const std::string before = asset->SaveBindingOverridesAsJson();
  // An empty stored text means no overrides; the import itself reads only JSON.
  const std::string_view applied = text.empty() ? kNoOverrides : std::string_view(text);
  if (!asset->LoadBindingOverridesFromJson(applied, true)) {
    asset->LoadBindingOverridesFromJson(before, true);
    return;
  }
  // A legacy text moves to the current key only after it was applied, so a refused or failed one
  // is not carried over. The legacy entry itself is left in place.
  if (!current) platform::Prefs::SetString(RebindsKey, text);
}

VEXA_RebindSaveLoad::SaveResult VEXA_RebindSaveLoad::Save() {
  SaveResult result;
  const platform::InputActionAsset* asset = Asset();
  if (asset == nullptr) return result;
  const std::string text = asset->SaveBindingOverridesAsJson();
  if (platform::Prefs::HasKey(RebindsKey)) {
    const std::string stored = platform::Prefs::GetString(RebindsKey);
    // A stored text equal to the new one needs no check, as replacing it loses nothing. If the
    // copy of a refused text fails, the return leaves that text under RebindsKey and both flags
    // false.
    if (stored != text && !ValidOverrides(asset, stored, true)) {
      if (!platform::Prefs::SetString(RefusedRebindsKey, stored).ok()) return result;
      result.keptRefused = true;
    }
  }
  // This write can fail after the copy succeeded, so keptRefused may be true while saved is false.
  result.saved = platform::Prefs::SetString(RebindsKey, text).ok();
  return result;
}

}  // namespace QuorvaneGames
