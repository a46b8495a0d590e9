// Stored damage: the JSON record of a vehicle's damage in the key-value store,
// written only by an explicit save and applied back through the same
// operation as a damage snapshot. The stored text is outside input: anything
// unreadable, of the wrong type or not finite is refused before it reaches
// the vehicle.

#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/json_record.h"
#include "vexa/platform/storage/key_value_store.h"

// The shared arrays of the record are JSON arrays; an absent one is null.
template <class T>
struct platform::JsonCodec<std::shared_ptr<std::vector<T>>> {
  // A null array is written as JSON null, which Read turns back into a null pointer; an empty
  // array is written as an empty JSON array, so "absent" and "empty" stay distinct in the stored
  // text.
  static nlohmann::ordered_json Write(const std::shared_ptr<std::vector<T>>& value) {
    return value != nullptr ? platform::ToJson(*value) : nlohmann::ordered_json();
  }
  // Elements are read into a newly made vector and the pointer is then replaced. Filling the
  // vector already behind the pointer would change the array for any other holder of it.
  static void Read(const nlohmann::json& json, std::shared_ptr<std::vector<T>>& value, platform::JsonReader& reader) {
    if (json.is_null()) {
      value.reset();
      return;
    }
    auto elements = std::make_shared<std::vector<T>>();
    reader.Read(json, *elements);
    value = std::move(elements);
  }
};

PLATFORM_FIELDS(QuorvaneGames::VEXA_Damage::OriginalMeshVerts, meshVerts)
PLATFORM_FIELDS(QuorvaneGames::VEXA_Damage::OriginalWheelPos, wheelPosition, wheelRotation)
PLATFORM_FIELDS(QuorvaneGames::VEXA_Damage::DamageData::PartState, strength, broken)
PLATFORM_FIELDS(QuorvaneGames::VEXA_Damage::DamageData, originalMeshData, damagedMeshData, originalWheelData,
                damagedWheelData, lightData, dataVersion, zoneHealth, partData, wheelDeflated, wheelDetached)

namespace QuorvaneGames {

namespace {

// Part of every stored key: a saveName of "Van" is kept under "Van_DamageData". A different suffix
// would leave records that are already stored out of reach of Load and Delete.
const char* const kKeySuffix = "_DamageData";


// A null array passes because it holds nothing to check; one NaN or infinite coordinate in any
// mesh fails the whole set.
bool FiniteMeshes(const std::shared_ptr<std::vector<VEXA_Damage::OriginalMeshVerts>>& meshes) {
  if (meshes == nullptr) return true;
  for (const VEXA_Damage::OriginalMeshVerts& mesh : *meshes)
    for (const platform::Vector3& v : mesh.meshVerts)
      if (!platform::IsFinite(v)) return false;
  return true;
}

// Position and all four rotation components must be finite. A rotation of four zeros passes, and
// the wheel code then falls back to the original rotation.
bool FiniteWheels(const std::shared_ptr<std::vector<VEXA_Damage::OriginalWheelPos>>& wheels) {
  if (wheels == nullptr) return true;
  for (const VEXA_Damage::OriginalWheelPos& pose : *wheels) {
    const platform::Quaternion q = pose.wheelRotation;
    if (!platform::IsFinite(pose.wheelPosition) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) ||
        !std::isfinite(q.w))
      return false;
  }
  return true;
}

// Checks the numbers that end up in poses, vertices and health values. A single bad one rejects
// the record as a whole, so no part of it is applied.
bool FiniteRecord(const VEXA_Damage::DamageData& data) {
  for (float health : data.zoneHealth)
    if (!std::isfinite(health)) return false;
  for (const VEXA_Damage::DamageData::PartState& part : data.partData)
    if (!std::isfinite(part.strength)) return false;
  return FiniteMeshes(data.originalMeshData) && FiniteMeshes(data.damagedMeshData) &&
         FiniteWheels(data.originalWheelData) && FiniteWheels(data.damagedWheelData);
}

std::string NameOf(VEXA_CarController& car) { return car.gameObject().name(); }

// The store key of a vehicle, or empty (with a warning) when it has no name
// to store under: an empty prefix would make every such vehicle share a key.
std::string KeyFor(const std::string& saveName, const platform::Object* context) {
  if (saveName.empty()) {
    platform::Debug::LogWarning("Stored damage needs a saveName; nothing was saved, loaded or deleted.", context);
    return {};
  }
  return VEXA_Damage::StoreKey(saveName);
}

}  // namespace

std::string VEXA_DamageData::ToJson(const DamageData& data) { return platform::ToJsonText(data, false); }

// The size limit is tested before the parser sees the text, so an oversized value costs no
// parsing. Parsing goes into a local record that is moved to `out` only after every check has
// passed; on false, `out` keeps what it had.
bool VEXA_DamageData::ParseJson(std::string_view text, DamageData& out) {
  if (text.size() > kMaximumStoredBytes) return false;
  DamageData parsed;
  if (!platform::FromJsonText(text, parsed)) return false;
  if (!FiniteRecord(parsed)) return false;
  out = std::move(parsed);
  return true;
}

// Saved vertices belong to their mesh by index alone, so they fit only if the meshes are the same
// in number, order, vertex count and position. The comparison is exact, without tolerance: one
// coordinate that differs in its last bit refuses the record. Missing original data on either side
// also counts as no match.
bool VEXA_DamageData::MatchesOriginalMeshes(const VEXA_Damage& damage, const DamageData& saved) {
  // Holding the shared pointer keeps this array alive for the length of the comparison.
  const std::shared_ptr<std::vector<VEXA_Damage::OriginalMeshVerts>> current = damage.originalMeshData.shared();
  if (current == nullptr || saved.originalMeshData == nullptr) return false;
  if (current->size() != saved.originalMeshData->size()) return false;
  for (std::size_t i = 0; i < current->size(); ++i) {
    const std::vector<platform::Vector3>& a = (*current)[i].meshVerts;
    const std::vector<platform::Vector3>& b = (*saved.originalMeshData)[i].meshVerts;
    if (a.size() != b.size()) return false;
    for (std::size_t v = 0; v < a.size(); ++v)
      if (a[v].x != b[v].x || a[v].y != b[v].y || a[v].z != b[v].z) return false;
  }
  return true;
}

// Writes through the `write` callable and reports failure in `error`, which is empty on success.
// The undo after a failed write goes to the store directly and not through `write`.
bool VEXA_DamageData::TrySaveJson(const std::string& key, const std::string& json, bool web, const StoreWrite& write,
                                  std::string& error) {
  error.clear();
  const std::size_t bytes = json.size();  // std::string holds UTF-8 bytes
  // The limit counts this record alone and is inclusive: a text of exactly kWebStoreLimit bytes
  // still goes to the store. Refusing here happens before any write, so the earlier record stays
  // as it was.
  if (web && bytes > kWebStoreLimit) {
    error = "Damage save failed for '" + key + "' (" + std::to_string(bytes) +
            " UTF-8 bytes). Web key-value store has a shared 1 MB limit. Stored damage is unchanged.";
    return false;
  }
  // The earlier value has to be read before the write, since afterwards it may be gone. `existed`
  // tells a key that held an empty string from a key that was absent.
  const bool existed = platform::Prefs::HasKey(key);
  const std::string old = existed ? platform::Prefs::GetString(key) : std::string();
  const platform::StoreResult result = write(key, json);
  if (result.ok()) return true;
  // WriteFailed is the one error after which the store is compared with its earlier state. A key
  // that existed is written back only if it now reads differently, and a key that is new is
  // deleted. Other errors are passed on with their message and no undo.
  if (result.error == platform::StoreError::WriteFailed) {
    if (existed && platform::Prefs::GetString(key) != old)
      (void)platform::Prefs::SetString(key, old);
    else if (!existed && platform::Prefs::HasKey(key))
      (void)platform::Prefs::DeleteKey(key);
    error = "Damage save failed for '" + key + "' (" + std::to_string(bytes) + " UTF-8 bytes): " + result.message +
            ". Stored damage is unchanged.";
    return false;
  }
  error = "Damage save failed for '" + key + "': " + result.message;
  return false;
}

namespace {

// The vehicle's damage component and its store key for `saveName`; an empty
// key (logged) when there is no car, no damage component or no valid key.
std::string StoreKeyOf(VEXA_CarController* car, const std::string& saveName, VEXA_Damage*& damage) {
  // A null car returns quietly, and `damage` keeps the null its callers gave it. The callers stop
  // on an empty key before they use `damage`, so a non-empty key implies a non-null component.
  if (car == nullptr) return {};
  damage = car->Damage().get();
  if (damage == nullptr) {
    platform::Debug::LogError("Damage component couldn't found on the vehicle named: " + NameOf(*car) + "!", car);
    return {};
  }
  return KeyFor(saveName, damage);
}

}  // namespace

// An exception from filling the record, turning it into text or writing it ends as a logged error
// and does not reach the caller. The verbose message is reached only after a successful write.
void VEXA_DamageData::SaveDamageRaw(VEXA_CarController* car, const std::string& saveName) {
  VEXA_Damage* damage = nullptr;
  const std::string key = StoreKeyOf(car, saveName, damage);
  if (key.empty()) return;
  try {
    // The component's record is brought up to date before it is serialized; without this step the
    // text would hold whatever the record contained earlier.
    damage->damageData.Initialize(*damage);
    const std::string json = ToJson(damage->damageData);
    std::string error;
    const bool web = platform::Application::platform() == platform::RuntimePlatform::WebGLPlayer;
    const StoreWrite write = [](const std::string& k, const std::string& v) { return platform::Prefs::SetString(k, v); };
    if (!TrySaveJson(key, json, web, write, error)) {
      platform::Debug::LogError(error, damage);
      return;
    }
  } catch (const std::exception& e) {
    platform::Debug::LogError("Damage save failed for '" + saveName + "': " + e.what(), damage);
    return;
  }
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings != nullptr && settings->verboseLog)
    platform::Debug::Log("Damage Saved For " + damage->transform().root().gameObject().name(), damage);
}

// The checks run from cheap to costly: key present, text readable, geometry equal. ApplyDamageData
// comes last, so a refusal at any earlier step leaves the vehicle as it is.
void VEXA_DamageData::LoadDamageRaw(VEXA_CarController* car, const std::string& saveName) {
  VEXA_Damage* damage = nullptr;
  const std::string key = StoreKeyOf(car, saveName, damage);
  if (key.empty()) return;
  if (!platform::Prefs::HasKey(key)) {
    platform::Debug::LogWarning("No saved damage data found for key '" + key + "'.", damage);
    return;
  }
  DamageData data;
  // One message covers text that is too long, unreadable or holding numbers that are not finite,
  // because ParseJson reports no reason.
  if (!ParseJson(platform::Prefs::GetString(key), data)) {
    platform::Debug::LogError("Damage data couldn't found on the vehicle named: " + NameOf(*car) + "!", damage);
    return;
  }
  // A component that has not captured its original meshes yet is refused here as well, since there
  // is nothing to compare with.
  if (!MatchesOriginalMeshes(*damage, data)) {
    platform::Debug::LogWarning("Saved damage has different original mesh geometry for vehicle '" + NameOf(*car) +
                                    "'. Skipping load; vehicle left intact.",
                                damage);
    return;
  }
  try {
    (void)ApplyDamageData(car, damage, data);
  } catch (const std::exception& e) {
    platform::Debug::LogError("Damage load failed on vehicle '" + NameOf(*car) + "': " + e.what(), damage);
  }
}

// ---------------------------------------------------------------------------
// The component's own operations

void VEXA_Damage::Save() {
  // Without a car or before initialization this does nothing and logs nothing; Load follows the
  // same rule.
  VEXA_CarController* car = CarController();
  if (car == nullptr || !initialized) return;
  VEXA_DamageData::SaveDamageRaw(car, saveName);
}

void VEXA_Damage::Load() {
  VEXA_CarController* car = CarController();
  if (car == nullptr || !initialized) return;
  VEXA_DamageData::LoadDamageRaw(car, saveName);
}

// An empty name gives an empty key, and the code here takes an empty key as "leave the store
// alone".
std::string VEXA_Damage::StoreKey(const std::string& name) { return name.empty() ? std::string() : name + kKeySuffix; }

// Unlike Save and Load, this needs neither a car nor an initialized component, only a saveName.
// The vehicle's current damage stays; just the stored record goes.
void VEXA_Damage::Delete() {
  const std::string key = KeyFor(saveName, this);
  if (!key.empty()) (void)platform::Prefs::DeleteKey(key);
}

}  // namespace QuorvaneGames
