#pragma once
// VEXA_DamageData: static operations over a vehicle's damage record
// (VEXA_Damage::DamageData): in-memory damage snapshots, which replay uses to
// rewind vehicles to the damage they had at a moment, and the one operation
// that applies a record back to a vehicle (also used by stored damage). A
// snapshot owns deep copies of every array, so neither the component nor
// another snapshot ever shares them; a restore copies the snapshot again, so
// one snapshot can be restored any number of times.

#include <cstdint>
#include <memory>
#include <vector>

#include "damage/VEXA_Damage.h"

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

  // Puts the record onto the vehicle (meshes, wheel poses, lamps, zones,
  // parts, tire and wheel states) and pushes it at once. Refused with a
  // warning, the vehicle unchanged, when its mesh or wheel layout differs.
  static bool ApplyDamageData(VEXA_CarController* carController, VEXA_Damage* damageComponent,
                              const DamageData& damageData);
};

}  // namespace QuorvaneGames
