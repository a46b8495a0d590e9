#pragma once
// Input-action assets: named action maps of named actions with their
// bindings, loaded by name like every asset (Resources::Load<
// InputActionAsset>("Input/VEXA_InputActions"), which the registry asset
// "VEXA_InputActions" names), and their binding overrides as
// JSON.
//
// File format (resources/<name>.json):
//
//   {"type": "platform.InputActionAsset", "fields": {"maps": [
//     {"name": "Vehicle", "id": "<guid>", "actions": [
//       {"name": "Throttle", "id": "<guid>", "type": "Value", "expectedControlType": "Axis",
//        "bindings": [
//          {"id": "<guid>", "path": "<Keyboard>/w", "groups": "Keyboard"},
//          {"id": "<guid>", "path": "<Gamepad>/rightTrigger", "processors": "clamp(min=0,max=1)"}]},
//       {"name": "Steering", "id": "<guid>", "type": "Value", "expectedControlType": "Axis",
//        "bindings": [
//          {"id": "<guid>", "name": "A/D", "path": "1DAxis", "parts": [
//            {"id": "<guid>", "name": "negative", "path": "<Keyboard>/a"},
//            {"id": "<guid>", "name": "positive", "path": "<Keyboard>/d"}]}]}]}]}}
//
// Map:     name (unique in the asset), id, actions.
// Action:  name (unique in its map), id, type ("Value", "Button" or
//          "PassThrough"; default "Value"), expectedControlType ("Axis",
//          "Button", "Vector2", ...; default any), bindings.
// Binding: id, path, and optionally name, interactions, processors, groups;
//          a binding with "parts" is a composite whose path names its kind
//          ("1DAxis", "2DVector(mode=2)"), each part a binding whose name is
//          the part's name.
// Ids are GUIDs in text form and must be fixed in the file: stored
// overrides find their bindings by id. A missing or repeated id is reported
// and replaced by a new one.
//
// Binding overrides as JSON:
//
//   {"bindings": [{"action": "Vehicle/Throttle", "id": "<binding guid>", "path": "<Keyboard>/t"}]}
//
// one entry per binding that has an override, with the overridden fields
// among "path", "interactions" and "processors" (a "path" of "" disables the
// binding); "action" is written for readers and ignored when loading.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/app/guid.h"
#include "vexa/platform/input/input_action.h"
#include "vexa/platform/storage/asset.h"

namespace platform {

class InputActionAsset;

class InputActionMap {
 public:
  explicit InputActionMap(std::string name = {});
  // Copies the actions' authored part; the copy belongs to no asset until one adopts it.
  InputActionMap(const InputActionMap& other);
  InputActionMap& operator=(const InputActionMap&) = delete;
  ~InputActionMap();

  const std::string& name() const { return name_; }
  const Guid& id() const { return id_; }
  void SetId(const Guid& id) { id_ = id; }
  InputActionAsset* asset() const { return asset_; }

  const std::vector<std::unique_ptr<InputAction>>& actions() const { return actions_; }
  // The action of exactly this name, or nullptr.
  InputAction* FindAction(std::string_view name) const;
  InputAction& AddAction(std::string name, InputActionType type = InputActionType::Value, std::string binding = {},
                         std::string expectedControlType = {});

  // Enables or disables every action of the map; enabled while any action is.
  void Enable();
  void Disable();
  bool enabled() const;

 private:
  friend class InputActionAsset;
  friend struct JsonCodec<InputActionMapList>;
  std::string name_;
  Guid id_;
  InputActionAsset* asset_ = nullptr;
  std::vector<std::unique_ptr<InputAction>> actions_;
};

// The maps of an asset: the asset's one authored field.
class InputActionMapList {
 public:
  InputActionMapList() = default;
  InputActionMapList(const InputActionMapList& other);
  InputActionMapList& operator=(const InputActionMapList&) = delete;

  const std::vector<std::unique_ptr<InputActionMap>>& items() const { return items_; }

 private:
  friend class InputActionAsset;
  friend struct JsonCodec<InputActionMapList>;
  InputActionAsset* owner_ = nullptr;
  std::vector<std::unique_ptr<InputActionMap>> items_;
};

template <>
struct JsonCodec<InputActionMapList> {
  static nlohmann::ordered_json Write(const InputActionMapList& maps);
  static void Read(const nlohmann::json& json, InputActionMapList& maps, JsonReader& reader);
};

// Outcome of an override import: ok, or why not (nothing changed then).
struct InputOverridesResult {
  bool ok = true;
  std::string message;
  int applied = 0;  // entries applied
  int skipped = 0;  // entries whose id names no binding of the asset
  explicit operator bool() const { return ok; }
};

class InputActionAsset : public Asset {
  PLATFORM_TYPE(InputActionAsset, Asset, "platform.InputActionAsset", 0)

 public:
  InputActionAsset();
  // Copies the maps' authored part, overrides included; the copy is disabled.
  InputActionAsset(const InputActionAsset& other);
  InputActionAsset& operator=(const InputActionAsset&) = delete;
  ~InputActionAsset() override;

  InputActionMapList maps;  // authored: the maps, read and written in the file format above

  const std::vector<std::unique_ptr<InputActionMap>>& actionMaps() const { return maps.items_; }
  // The map of exactly this name, or nullptr.
  InputActionMap* FindActionMap(std::string_view name) const;
  // "Map/Action", or an action name looked up in every map in order.
  InputAction* FindAction(std::string_view name) const;
  InputAction* FindAction(const Guid& actionId) const;
  // The action holding the binding with this id (and the binding's index), or nullptr.
  InputAction* FindBinding(const Guid& bindingId, int& bindingIndex) const;
  InputActionMap& AddActionMap(std::string name);

  void Enable();
  void Disable();
  bool enabled() const;  // any action enabled

  std::string SaveBindingOverridesAsJson() const;
  // Applies the overrides of `json`, first removing all existing ones when
  // `removeExisting`. Malformed text changes nothing; entries whose id names
  // no binding here are skipped and counted.
  InputOverridesResult LoadBindingOverridesFromJson(std::string_view json, bool removeExisting = true);
  void RemoveAllBindingOverrides();
  // Test aid: the next override import of this asset stops with an error
  // after it has removed the existing overrides (when asked to) and applied
  // `entries` entries, the way an import interrupted part-way would leave it.
  // Later imports run normally. A copy of the asset does not inherit it.
  void FailNextOverrideImportAfter(int entries) { failImportAfter_ = entries; }

  // The "fields" object of the file format, and reading one (an asset made in code).
  std::string ToJsonText(bool pretty = true) const;
  JsonResult LoadFromJsonText(std::string_view fieldsJson);

 private:
  friend struct JsonCodec<InputActionMapList>;
  // Re-resolves every enabled action after a bulk edit of bindings and sends one notice.
  void BindingsChanged();

  int failImportAfter_ = -1;  // see FailNextOverrideImportAfter; -1: no failure armed
};

}  // namespace platform

PLATFORM_FIELDS_DERIVED(platform::InputActionAsset, platform::Asset, maps)
