#pragma once
// VEXA_RebindSaveLoad: the player's input rebindings kept between runs. The
// binding overrides of the action asset VEXA_InputActions holds are stored as
// one JSON text (the input-action system's own export) under "VEXA_Rebinds"
// in the key-value store; older builds used "rebinds", read only while the new
// key is absent. The scene manager loads at wake and saves when disabled
// (when the settings ask for it).
//
// A stored text is validated against the asset before it is applied, so a
// damaged or foreign value never replaces working bindings: it must be an
// object whose first member is the array "bindings", every entry an object
// with a string "id" naming a binding of the asset (not the all-zero GUID) and
// at least one of the strings "path", "interactions" and "processors", and
// processors whose numbers are finite ("scale(factor=NaN)" is not). Any
// other shape, a value of the wrong type anywhere in those fields, or text
// that is not JSON makes the whole value invalid, and nothing is applied. An
// import that fails part-way is rolled back to the overrides in force before
// the load. A refused stored text is never lost: the save that replaces it
// copies it to "VEXA_Rebinds.refused" first. Nothing is logged and nothing is
// thrown.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class InputActionAsset;
}

namespace QuorvaneGames {

class VEXA_RebindSaveLoad {
 public:
  static constexpr std::string_view RebindsKey = "VEXA_Rebinds";
  static constexpr std::string_view LegacyRebindsKey = "rebinds";
  // Where Save keeps the refused text it replaces under RebindsKey.
  static constexpr std::string_view RefusedRebindsKey = "VEXA_Rebinds.refused";

  // One entry of the stored text; a field is absent when the text has none
  // (or null) there.
  struct BindingOverride {
    std::optional<std::string> id;  // the binding's GUID in text form
    std::optional<std::string> path;
    std::optional<std::string> interactions;
    std::optional<std::string> processors;
  };
  struct BindingOverrides {
    std::vector<BindingOverride> bindings;
  };

  struct SaveResult {
    bool saved = false;         // the overrides are stored under RebindsKey
    bool keptRefused = false;   // the refused text stored there was first copied to RefusedRebindsKey
  };

  // Reads, validates and applies the stored value.
  static void Load();
  // Stores the asset's current binding overrides under RebindsKey. A text
  // stored there that Load refuses is first copied to RefusedRebindsKey
  // (the caller says so in the log); when that copy fails nothing is stored.
  static SaveResult Save();

  // Whether `json` may be applied to `asset`. A missing or empty text is valid
  // exactly when `allowEmpty`, and so is an empty "bindings" array.
  static bool ValidOverrides(const platform::InputActionAsset* asset, std::string_view json, bool allowEmpty);

  // The entries of `json`, read strictly; nothing when the text does not
  // start with an object whose first member is the "bindings" array, is not
  // JSON, or has a value of the wrong type in the array or its entries.
  static std::optional<BindingOverrides> Parse(std::string_view json);
};

}  // namespace QuorvaneGames
