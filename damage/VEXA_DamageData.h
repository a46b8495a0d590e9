#pragma once
// VEXA_DamageData: static operations over a vehicle's damage record
// (VEXA_Damage::DamageData): stored damage (one JSON text in the key-value
// store under `saveName` + "_DamageData", refused when it no longer fits the
// vehicle), in-memory damage snapshots, which replay uses to
// rewind vehicles to the damage they had at a moment, and the one operation
// that applies a record back to a vehicle (also used by stored damage). A
// snapshot owns deep copies of every array, so neither the component nor
// another snapshot ever shares them; a restore copies the snapshot again, so
// one snapshot can be restored any number of times.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/storage/key_value_store.h"

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_DamageData {
 public:
  using DamageData = VEXA_Damage::DamageData;
  using MeshArray = std::shared_ptr<std::vector<VEXA_Damage::OriginalMeshVerts>>;

  struct VEXA_DamageSnapshot {
    DamageData data;            // a record nothing else references
    std::int64_t bytes = 0;     // the size estimate
    bool repaired = false;      // the component's `repaired` when taken
    std::int64_t ApproximateBytes() const { return bytes; }
  };

  // A snapshot of the vehicle's damage; none without a vehicle or damage component.
  static std::unique_ptr<VEXA_DamageSnapshot> CaptureSnapshot(VEXA_CarController* carController);
  // Applies a copy of the snapshot; with `quiet`, part, lamp and wheel bursts,
  // wheel-detach debris and events stay off for its duration. False when
  // anything is absent, the record no longer fits the vehicle or the restore
  // failed (logged).
  static bool RestoreSnapshot(VEXA_CarController* carController, const VEXA_DamageSnapshot* snapshot, bool quiet);

  // A deep copy: every array independent of the source's (absent stays absent).
  static DamageData CopyData(const DamageData& source);
  static MeshArray CopyMeshes(const MeshArray& source);
  // 12 bytes per vertex of both mesh arrays, 28 per wheel pose, 1 per lamp
  // and wheel flag, 4 per zone and 8 per part; 0 for an absent record.
  static std::int64_t EstimateBytes(const DamageData* data);
  static std::int64_t SumMeshVertexBytes(const MeshArray& meshData);

  // The store's string write: (key, value) -> outcome.
  using StoreWrite = std::function<platform::StoreResult(const std::string&, const std::string&)>;

  // Longest stored text read (UTF-8 bytes); a longer one is refused unread.
  static constexpr std::size_t kMaximumStoredBytes = std::size_t{64} * 1024 * 1024;
  // The web store's shared limit (UTF-8 bytes written at most).
  static constexpr std::size_t kWebStoreLimit = 1048575;

  // Stores the vehicle's damage under `saveName` + "_DamageData"; failures
  // are logged and leave the stored value as it was.
  static void SaveDamageRaw(VEXA_CarController* carController, const std::string& saveName);
  // Reads the stored damage back and applies it; refused (logged, vehicle
  // unchanged) when absent, unreadable or no longer fitting the vehicle.
  static void LoadDamageRaw(VEXA_CarController* carController, const std::string& saveName);
  // Older names of the two above.
  static void SaveDamage(VEXA_CarController* carController, const std::string& saveName) {
    SaveDamageRaw(carController, saveName);
  }
  static void LoadDamage(VEXA_CarController* carController, const std::string& saveName) {
    LoadDamageRaw(carController, saveName);
  }
  // The guarded store write: refuses a text over the web limit when `web`;
  // a failed write puts the old value back (or removes a new key). False,
  // with `error` saying why, when nothing was stored.
  static bool TrySaveJson(const std::string& key, const std::string& json, bool web, const StoreWrite& write,
                          std::string& error);
  // The record's undamaged vertices equal the component's, mesh by mesh, exactly.
  static bool MatchesOriginalMeshes(const VEXA_Damage& damage, const DamageData& saved);
  // The record's mesh and wheel layout fits the component and `wheelCount`.
  static bool MatchesLayout(VEXA_Damage& damage, const DamageData& data, std::size_t wheelCount);

  // The stored JSON text of a record.
  static std::string ToJson(const DamageData& data);
  // Reads a stored text into `out`: false (and `out` untouched) for a text
  // over kMaximumStoredBytes, one that is not JSON, a value of the wrong type
  // anywhere, or a number that is not finite.
  static bool ParseJson(std::string_view text, DamageData& out);

  // Puts the record onto the vehicle (meshes, wheel poses, lamps, zones,
  // parts, tire and wheel states) and pushes it at once. Refused with a
  // warning, the vehicle unchanged, when its mesh or wheel layout differs.
  static bool ApplyDamageData(VEXA_CarController* carController, VEXA_Damage* damageComponent,
                              const DamageData& damageData);
};

}  // namespace QuorvaneGames
