/*
 * Builds, searches and serialises an asset's tree of maps, actions and bindings, and keeps binding
 * overrides apart from the authored data. JSON passes through plain records first; Read then turns
 * those into owned objects, giving each map and action its back pointer and every map, action and
 * binding an id unique within the file. Write walks the same tree in the other direction.
 * Overrides travel as a separate JSON text and find their bindings by id, so they depend on the
 * ids that Read has set. The functions that edit overrides in bulk finish through BindingsChanged,
 * so that actions and listeners catch up.
 */
#include "vexa/platform/input/input_action_asset.h"

#include <set>
#include <utility>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/input_system.h"

namespace platform {

namespace {

// The file format's records, read by field name.
struct BindingPartRecord {
  // There is no parts list here, so a composite cannot contain another composite.
  std::string id, name, path, interactions, processors, groups;
};
struct BindingRecord {
  std::string id, name, path, interactions, processors, groups;
  std::vector<BindingPartRecord> parts;
};
struct ActionRecord {
  std::string name, id, type = "Value", expectedControlType;
  std::vector<BindingRecord> bindings;
};
struct MapRecord {
  std::string name, id;
  std::vector<ActionRecord> actions;
};

}  // namespace

}  // namespace platform

PLATFORM_FIELDS(platform::BindingPartRecord, id, name, path, interactions, processors, groups)
PLATFORM_FIELDS(platform::BindingRecord, id, name, path, interactions, processors, groups, parts)
PLATFORM_FIELDS(platform::ActionRecord, name, id, type, expectedControlType, bindings)
PLATFORM_FIELDS(platform::MapRecord, name, id, actions)

namespace platform {

namespace {

// Ids of one asset: a missing, malformed or repeated id is reported and replaced.
class IdReader {
 public:
  explicit IdReader(JsonReader& reader) : reader_(reader) {}
  // The first user of an id keeps it. If two bindings both carry id X, the first gets X and the
  // second a fresh one, so the order of calls decides which of them a stored override reaches.
  Guid Take(const std::string& text, const std::string& where) {
    std::optional<Guid> id = Guid::Parse(text);
    if (!id || id->isEmpty()) {
      reader_.Fail(where + ": no valid id (" + LogQuoted(text) +
                   "); a new one is made, so overrides stored for it do not last");
      id = Guid::NewGuid();
    } else if (!seen_.insert(*id).second) {
      reader_.Fail(where + ": the id " + LogQuoted(text) + " is used twice; a new one is made");
      id = Guid::NewGuid();
    }
    // This records a freshly made id as well; for an id the check above has just accepted, the
    // insert does nothing.
    seen_.insert(*id);
    return *id;
  }

 private:
  JsonReader& reader_;
  // Shared by maps, actions and bindings, so an id used by a map and again by a binding also
  // counts as repeated. One reader must therefore serve the whole load.
  std::set<Guid> seen_;
};

// Leaves the id and the composite flags to the caller, which knows whether the record was a part
// and where to report a bad id.
InputBinding ToBinding(const std::string& name, const std::string& path, const std::string& interactions,
                       const std::string& processors, const std::string& groups) {
  InputBinding b;
  b.name = name;
  b.path = path;
  b.interactions = interactions;
  b.processors = processors;
  b.groups = groups;
  return b;
}

// Leaving out an empty value loses nothing, as the matching record string starts out empty when
// the file is read.
void PutIfSet(nlohmann::ordered_json& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}

// Writes the authored fields only, so an override on the binding never ends up in the asset's own
// text. The path is written even when it is empty, unlike the optional fields.
nlohmann::ordered_json WriteBinding(const InputBinding& b) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = b.id.ToString();
  PutIfSet(out, "name", b.name);
  out["path"] = b.path;
  PutIfSet(out, "interactions", b.interactions);
  PutIfSet(out, "processors", b.processors);
  PutIfSet(out, "groups", b.groups);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Maps

InputActionMap::InputActionMap(std::string name) : name_(std::move(name)), id_(Guid::NewGuid()) {}

// The copy keeps the ids of the map, so its identity in files stays the same, while asset_ starts
// out null. Each action is cloned, because a map is the sole owner of its actions.
InputActionMap::InputActionMap(const InputActionMap& other) : name_(other.name_), id_(other.id_) {
  for (const auto& a : other.actions_) {
    actions_.push_back(std::make_unique<InputAction>(*a));
    actions_.back()->map_ = this;
  }
}

InputActionMap::~InputActionMap() = default;

// The comparison is case-sensitive, unlike the matching of control names. The first match wins, so
// names have to be unique for every action to be reachable.
InputAction* InputActionMap::FindAction(std::string_view name) const {
  for (const auto& a : actions_)
    if (a->name() == name) return a.get();
  return nullptr;
}

// The reference stays valid while further actions are added, since the vector holds pointers and
// only those move when it grows. It dies with the map, or when a load replaces the asset's maps.
InputAction& InputActionMap::AddAction(std::string name, InputActionType type, std::string binding,
                                       std::string expectedControlType) {
  actions_.push_back(
      std::make_unique<InputAction>(std::move(name), type, std::move(binding), "", "", std::move(expectedControlType)));
  actions_.back()->map_ = this;
  return *actions_.back();
}

void InputActionMap::Enable() {
  for (const auto& a : actions_) a->Enable();
}

void InputActionMap::Disable() {
  for (const auto& a : actions_) a->Disable();
}

bool InputActionMap::enabled() const {
  for (const auto& a : actions_)
    if (a->enabled()) return true;
  return false;
}

// owner_ is not copied and stays null here; the asset that holds the new list must set it, and the
// asset_ of each map as well.
InputActionMapList::InputActionMapList(const InputActionMapList& other) {
  for (const auto& m : other.items_) items_.push_back(std::make_unique<InputActionMap>(*m));
}

// ---------------------------------------------------------------------------
// The file format

nlohmann::ordered_json JsonCodec<InputActionMapList>::Write(const InputActionMapList& maps) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& map : maps.items()) {
    nlohmann::ordered_json m = nlohmann::ordered_json::object();
    m["name"] = map->name();
    m["id"] = map->id().ToString();
    nlohmann::ordered_json actions = nlohmann::ordered_json::array();
    for (const auto& action : map->actions()) {
      nlohmann::ordered_json a = nlohmann::ordered_json::object();
      a["name"] = action->name();
      a["id"] = action->id().ToString();
      a["type"] = std::string(ActionTypeName(action->type()));
      PutIfSet(a, "expectedControlType", action->expectedControlType());
      nlohmann::ordered_json bindings = nlohmann::ordered_json::array();
      // Bindings lie in one flat list in which a composite is directly followed by its parts. For
      // example, [w, 1DAxis, negative, positive, rightTrigger] is written as three bindings, the
      // second of them holding two parts.
      const auto& all = action->bindings();
      for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].isPartOfComposite) continue;  // written inside their composite
        nlohmann::ordered_json b = WriteBinding(all[i]);
        if (all[i].isComposite) {
          nlohmann::ordered_json parts = nlohmann::ordered_json::array();
          // The run of parts ends at the first binding that is not a part, so the parts of a later
          // composite are not taken in.
          for (std::size_t p = i + 1; p < all.size() && all[p].isPartOfComposite; ++p)
            parts.push_back(WriteBinding(all[p]));
          b["parts"] = std::move(parts);
        }
        bindings.push_back(std::move(b));
      }
      a["bindings"] = std::move(bindings);
      actions.push_back(std::move(a));
    }
    m["actions"] = std::move(actions);
    list.push_back(std::move(m));
  }
  return list;
}

// Replaces the whole list instead of merging into it, so pointers to earlier maps and actions are
// invalid afterwards. Faults in names, ids and types are reported and loading goes on with the
// rest.
void JsonCodec<InputActionMapList>::Read(const nlohmann::json& json, InputActionMapList& maps, JsonReader& reader) {
  std::vector<MapRecord> records;
  reader.Read(json, records);
  // The old actions are switched off while they still exist; the next line destroys them.
  for (const auto& m : maps.items_) m->Disable();
  maps.items_.clear();
  IdReader ids(reader);
  std::set<std::string> mapNames;
  for (const MapRecord& mr : records) {
    // This check comes before any id of the map is taken, so a map that is left out does not use
    // up ids that a later one may carry.
    if (!mapNames.insert(mr.name).second) {
      reader.Fail("the map name " + LogQuoted(mr.name) + " is used twice; the second map is left out");
      continue;
    }
    auto map = std::make_unique<InputActionMap>(mr.name);
    // owner_ is the asset that holds this list, or null for a list outside an asset.
    map->asset_ = maps.owner_;
    map->SetId(ids.Take(mr.id, "map " + LogQuoted(mr.name)));
    std::set<std::string> actionNames;
    for (const ActionRecord& ar : mr.actions) {
      const std::string where = LogQuoted(mr.name + "/" + ar.name);
      if (!actionNames.insert(ar.name).second) {
        reader.Fail("the action name " + where + " is used twice; the second action is left out");
        continue;
      }
      auto type = ParseActionType(ar.type);
      // An unknown type costs only the type: the action stays with its bindings, whereas a
      // repeated name drops the whole action.
      if (!type) {
        reader.Fail(where + ": the action type " + LogQuoted(ar.type) + " is not Value, Button or PassThrough; Value is used");
        type = InputActionType::Value;
      }
      auto action = std::make_unique<InputAction>(ar.name, *type, "", "", "", ar.expectedControlType);
      action->map_ = map.get();
      action->SetId(ids.Take(ar.id, "action " + where));
      for (const BindingRecord& br : ar.bindings) {
        InputBinding b = ToBinding(br.name, br.path, br.interactions, br.processors, br.groups);
        b.id = ids.Take(br.id, "a binding of " + where);
        // Only the presence of parts makes a composite; a path such as "1DAxis" without parts is
        // read as an ordinary binding.
        b.isComposite = !br.parts.empty();
        // The composite goes in before its parts, which gives the adjacent order that Write relies
        // on.
        action->bindings_.push_back(std::move(b));
        for (const BindingPartRecord& pr : br.parts) {
          InputBinding part = ToBinding(pr.name, pr.path, pr.interactions, pr.processors, pr.groups);
          part.id = ids.Take(pr.id, "a binding of " + where);
          part.isPartOfComposite = true;
          action->bindings_.push_back(std::move(part));
        }
      }
      map->actions_.push_back(std::move(action));
    }
    maps.items_.push_back(std::move(map));
  }
}

// ---------------------------------------------------------------------------
// Assets

InputActionAsset::InputActionAsset() { maps.owner_ = this; }

// Copying the list leaves both kinds of back pointer null, so they are set here. Without owner_,
// maps read into this copy later would belong to no asset.
InputActionAsset::InputActionAsset(const InputActionAsset& other) : Asset(other), maps(other.maps) {
  maps.owner_ = this;
  for (const auto& m : maps.items_) m->asset_ = this;
}

InputActionAsset::~InputActionAsset() = default;

InputActionMap* InputActionAsset::FindActionMap(std::string_view name) const {
  for (const auto& m : maps.items_)
    if (m->name() == name) return m.get();
  return nullptr;
}

InputAction* InputActionAsset::FindAction(std::string_view name) const {
  // The first slash splits the name: "Vehicle/Throttle" has it at 7, giving map "Vehicle" and
  // action "Throttle". An unknown map ends the search with nullptr; the other maps are not tried.
  if (const std::size_t slash = name.find('/'); slash != std::string_view::npos) {
    const InputActionMap* map = FindActionMap(name.substr(0, slash));
    return map != nullptr ? map->FindAction(name.substr(slash + 1)) : nullptr;
  }
  for (const auto& m : maps.items_)
    if (InputAction* a = m->FindAction(name)) return a;
  return nullptr;
}

InputAction* InputActionAsset::FindAction(const Guid& actionId) const {
  for (const auto& m : maps.items_)
    for (const auto& a : m->actions())
      if (a->id() == actionId) return a.get();
  return nullptr;
}

// The index counts within the action's flat binding list, parts included, so a single part of a
// composite can be found and overridden. It is -1 when nothing is found.
InputAction* InputActionAsset::FindBinding(const Guid& bindingId, int& bindingIndex) const {
  bindingIndex = -1;
  for (const auto& m : maps.items_)
    for (const auto& a : m->actions())
      if (const int i = a->GetBindingIndex(bindingId); i >= 0) {
        bindingIndex = i;
        return a.get();
      }
  return nullptr;
}

// The name is not checked against existing maps, and FindActionMap returns the first match, so
// callers keep names unique.
InputActionMap& InputActionAsset::AddActionMap(std::string name) {
  maps.items_.push_back(std::make_unique<InputActionMap>(std::move(name)));
  maps.items_.back()->asset_ = this;
  return *maps.items_.back();
}

void InputActionAsset::Enable() {
  for (const auto& m : maps.items_) m->Enable();
}

void InputActionAsset::Disable() {
  for (const auto& m : maps.items_) m->Disable();
}

bool InputActionAsset::enabled() const {
  for (const auto& m : maps.items_)
    if (m->enabled()) return true;
  return false;
}

std::string InputActionAsset::ToJsonText(bool pretty) const {
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  fields["maps"] = JsonCodec<InputActionMapList>::Write(maps);
  return DumpJson(fields, pretty);
}

JsonResult InputActionAsset::LoadFromJsonText(std::string_view fieldsJson) {
  return FromJsonText(fieldsJson, *this);
}

// ---------------------------------------------------------------------------
// Overrides

std::string InputActionAsset::SaveBindingOverridesAsJson() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& m : maps.items_)
    for (const auto& a : m->actions())
      for (const InputBinding& b : a->bindings()) {
        if (!b.hasOverrides()) continue;
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        entry["action"] = a->ToString();
        entry["id"] = b.id.ToString();
        // Tests whether an override is present, not whether it is empty: an empty path is a real
        // override that disables the binding, so dropping it would change the meaning.
        if (b.overridePath) entry["path"] = *b.overridePath;
        if (b.overrideInteractions) entry["interactions"] = *b.overrideInteractions;
        if (b.overrideProcessors) entry["processors"] = *b.overrideProcessors;
        list.push_back(std::move(entry));
      }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["bindings"] = std::move(list);
  return DumpJson(out, false);
}

InputOverridesResult InputActionAsset::LoadBindingOverridesFromJson(std::string_view text, bool removeExisting) {
  InputOverridesResult result;
  // Resets the whole result first, so a failed import reports zero applied and zero skipped
  // entries, whatever was counted before.
  auto fail = [&](std::string why) {
    result = {};
    result.ok = false;
    result.message = std::move(why);
    return result;
  };
  nlohmann::json json;
  if (const JsonResult parsed = ParseJson(text, json); !parsed) return fail("not JSON: " + parsed.message);
  if (!json.is_object()) return fail("expected an object with a \"bindings\" array");
  const auto list = json.find("bindings");
  if (list == json.end() || !list->is_array()) return fail("expected an object with a \"bindings\" array");

  // Everything is checked before anything changes.
  struct Pending {
    // The pointer and index stay good until they are used, because nothing in between adds or
    // removes actions or bindings.
    InputAction* action;
    int index;
    InputBinding values;
  };
  std::vector<Pending> pending;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& entry = (*list)[i];
    const std::string where = "bindings[" + std::to_string(i) + "]";
    if (!entry.is_object()) return fail(where + ": expected an object");
    InputBinding values;
    // One value of the wrong type refuses the whole import, even in "action", whose content is not
    // used. Null counts as absent. After this loop the string conversion in member cannot meet
    // another type.
    for (const char* key : {"action", "id", "path", "interactions", "processors"}) {
      const auto field = entry.find(key);
      if (field == entry.end() || field->is_null()) continue;
      if (!field->is_string()) return fail(where + "." + key + ": expected a string");
    }
    auto member = [&](const char* key) -> std::optional<std::string> {
      const auto field = entry.find(key);
      if (field == entry.end() || field->is_null()) return std::nullopt;
      return field->get<std::string>();
    };
    values.overridePath = member("path");
    values.overrideInteractions = member("interactions");
    values.overrideProcessors = member("processors");
    const std::optional<std::string> idText = member("id");
    const std::optional<Guid> id = idText ? Guid::Parse(*idText) : std::nullopt;
    int index = -1;
    InputAction* action = id ? FindBinding(*id, index) : nullptr;
    // A missing or malformed id ends up here too, and is skipped like an unknown one instead of
    // failing the import.
    if (action == nullptr) {
      ++result.skipped;
      continue;
    }
    pending.push_back({action, index, std::move(values)});
  }

  for (const auto& m : maps.items_)
    for (const auto& a : m->actions())
      for (InputBinding& b : a->bindings_)
        if (removeExisting) {
          b.overridePath.reset();
          b.overrideInteractions.reset();
          b.overrideProcessors.reset();
        }
  // Reading the value also disarms it. With 2 armed and three entries, the check at the top of the
  // third round finds applied equal to 2 and stops; -1 never matches.
  const int failAfter = std::exchange(failImportAfter_, -1);
  auto interrupted = [&] {
    if (result.applied != failAfter) return false;
    // Overrides may have been removed or applied by now, so the actions have to be brought in line
    // even though the import reports an error.
    BindingsChanged();
    fail("the import was interrupted after " + std::to_string(failAfter) + " entries");
    return true;
  };
  for (Pending& p : pending) {
    if (interrupted()) return result;
    InputBinding& b = p.action->bindings_[static_cast<std::size_t>(p.index)];
    // Only fields present in the entry are set. When existing overrides are kept, the others stay
    // as they were, and of two entries for one binding the later wins field by field.
    if (p.values.overridePath) b.overridePath = std::move(p.values.overridePath);
    if (p.values.overrideInteractions) b.overrideInteractions = std::move(p.values.overrideInteractions);
    if (p.values.overrideProcessors) b.overrideProcessors = std::move(p.values.overrideProcessors);
    ++result.applied;
  }
  // Covers a stop armed at exactly the number of entries, which the loop ends too early to notice.
  if (interrupted()) return result;
  if (result.skipped > 0)
    result.message = std::to_string(result.skipped) + " entries name no binding of this asset and were skipped";
  BindingsChanged();
  return result;
}

void InputActionAsset::RemoveAllBindingOverrides() {
  for (const auto& m : maps.items_)
    for (const auto& a : m->actions())
      for (InputBinding& b : a->bindings_) {
        b.overridePath.reset();
        b.overrideInteractions.reset();
        b.overrideProcessors.reset();
      }
  BindingsChanged();
}

// Every action is updated before the notice goes out, so listeners find the new state. The null
// action and map mark a change to the asset as a whole; without a current input system no notice
// is sent.
void InputActionAsset::BindingsChanged() {
  for (const auto& m : maps.items_)
    for (const auto& a : m->actions()) a->BindingsChanged(false);
  if (InputSystem* s = InputSystem::CurrentOrNull()) s->Notify(InputActionChange::BoundControlsChanged, nullptr, nullptr, this);
}

}  // namespace platform
