#pragma once
// Shared by the interface's sources (not a public header).

#include <climits>
#include <string>
#include <string_view>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"

namespace QuorvaneGames::ui_detail {

// Sets an object's own active flag; nothing for no object.
inline void SetActive(platform::GameObject* object, bool active) {
  if (object != nullptr && object->activeSelf() != active) object->SetActive(active);
}

// Reads a whole number stored under `key` into `value`. False when the key is
// absent, and false with a warning naming the key when it holds a value of
// another kind (`keptWhat` says what is used instead); `value` is then left
// as it was.
inline bool ReadStoredInt(std::string_view key, int& value, std::string_view owner, std::string_view keptWhat) {
  if (!platform::Prefs::HasKey(key)) return false;
  // A stored integer reads the same whatever the default; a value of another
  // kind reads as the default given, so two different defaults tell them apart.
  const int low = platform::Prefs::GetInt(key, INT_MIN);
  const int high = platform::Prefs::GetInt(key, INT_MAX);
  if (low != high) {
    platform::Debug::LogWarning(std::string(owner) + ": the stored '" + std::string(key) +
                                "' is not a whole number; " + std::string(keptWhat) + " is kept");
    return false;
  }
  value = low;
  return true;
}

}  // namespace QuorvaneGames::ui_detail
