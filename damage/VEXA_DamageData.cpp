/*
 * Carries a vehicle's damage out of its live component into independent records and back again.
 * CaptureSnapshot fills a record with Initialize, which takes handles to the component's own
 * arrays, and then deep-copies it. RestoreSnapshot copies the snapshot once more and passes that
 * copy to ApplyDamageData. There MatchesLayout must accept the record before the first write;
 * lamps, zones, parts and wheels follow the arrays, and the deformation is run last. Lamps, parts
 * and wheels are matched purely by index, so their order in the component must be the same at
 * capture and restore.
 */
#include "vexa/damage/VEXA_DamageData.h"

#include <exception>
#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/damage/VEXA_SkinnedVertexDamage.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Clones the vector behind the pointer. Null stays null, while an empty array gives a new empty
// one, so a record keeps the difference between absent and empty.
template <class T>
std::shared_ptr<std::vector<T>> CopyArray(const std::shared_ptr<std::vector<T>>& source) {
  return source != nullptr ? std::make_shared<std::vector<T>>(*source) : nullptr;
}

std::string VehicleName(VEXA_CarController& car) { return car.gameObject().name(); }

}  // namespace

// The record fits the vehicle: as many meshes as the component has, each
// mesh present with as many vertices as both of the record's arrays for it,
// and one wheel pose per wheel in both wheel arrays.
bool VEXA_DamageData::MatchesLayout(VEXA_Damage& damage, const DamageData& data, std::size_t wheelCount) {
  if (data.originalMeshData == nullptr || data.damagedMeshData == nullptr) return false;
  const std::size_t meshes = damage.meshFilters.size();
  if (data.originalMeshData->size() != meshes || data.damagedMeshData->size() != meshes) return false;
  // The two size checks above make index i valid in both mesh arrays. One missing filter or mesh
  // refuses the whole record, as there is no vertex count to compare with.
  for (std::size_t i = 0; i < meshes; ++i) {
    platform::MeshFilter* filter = damage.meshFilters[i].get();
    platform::Mesh* mesh = filter != nullptr ? filter->mesh() : nullptr;
    if (mesh == nullptr) return false;
    const std::size_t vertices = static_cast<std::size_t>(mesh->vertexCount());
    // Direct dents read the original array by the mesh's vertex indices, so
    // it must fit as well as the damaged one.
    if ((*data.damagedMeshData)[i].meshVerts.size() != vertices) return false;
    if ((*data.originalMeshData)[i].meshVerts.size() != vertices) return false;
  }
  // The null tests stand before the size calls and short-circuit, so an absent wheel array means a
  // refusal and not a null dereference.
  return data.originalWheelData != nullptr && data.damagedWheelData != nullptr &&
         data.originalWheelData->size() == wheelCount && data.damagedWheelData->size() == wheelCount;
}

// The mesh and wheel arrays are taken as shared handles, so the filled record follows later
// changes to the live arrays until it goes through CopyData. The flags, zone values and part
// states are plain copies.
void VEXA_Damage::DamageData::Initialize(VEXA_Damage& damage) {
  originalMeshData = damage.originalMeshData.shared();
  damagedMeshData = damage.damagedMeshData.shared();
  originalWheelData = damage.originalWheelData.shared();
  damagedWheelData = damage.damagedWheelData.shared();
  lightData.clear();
  // An empty lamp slot is stored as not broken and not skipped, so entry i still belongs to
  // lights[i] when the record is applied.
  for (const platform::Ref<VEXA_Light>& lamp : damage.lights) lightData.push_back(lamp && lamp->broken);
  // ApplyDamageData restores zones, parts and wheel states only for a version above 0.
  dataVersion = 1;
  zoneHealth = damage.zoneHealth;
  partData.clear();
  for (const platform::Ref<VEXA_DetachablePart>& part : damage.parts) {
    // A missing part still adds a default state, for the same index reason as the lamps.
    PartState state;
    if (const VEXA_DetachablePart* p = part.get()) {
      state.strength = p->strength;
      state.broken = p->broken;
    }
    partData.push_back(state);
  }
  wheelDeflated.clear();
  wheelDetached.clear();
  // Without a controller both wheel lists stay empty. ApplyDamageData then finds no tire flags to
  // set and, on a vehicle with wheels, ignores the detach list because its length differs.
  if (VEXA_CarController* car = damage.CarController()) {
    for (const platform::Ref<VEXA_WheelCollider>& wheel : car->AllWheelColliders()) {
      wheelDeflated.push_back(wheel && wheel->deflated);
      // A null wheel counts as neither flat nor detached.
      wheelDetached.push_back(wheel && !wheel->IsLive());
    }
  }
}

VEXA_DamageData::MeshArray VEXA_DamageData::CopyMeshes(const MeshArray& source) { return CopyArray(source); }

// Arrays held by pointer go through the clone helpers; plain assignment would share them. A field
// added to the record is missing from snapshots unless it is copied here too.
VEXA_DamageData::DamageData VEXA_DamageData::CopyData(const DamageData& source) {
  DamageData copy;
  copy.dataVersion = source.dataVersion;
  copy.originalMeshData = CopyMeshes(source.originalMeshData);
  copy.damagedMeshData = CopyMeshes(source.damagedMeshData);
  copy.originalWheelData = CopyArray(source.originalWheelData);
  copy.damagedWheelData = CopyArray(source.damagedWheelData);
  copy.lightData = source.lightData;
  copy.zoneHealth = source.zoneHealth;
  copy.partData = source.partData;
  copy.wheelDeflated = source.wheelDeflated;
  copy.wheelDetached = source.wheelDetached;
  return copy;
}

// Counts vertices only, without container overhead. Meshes of 1000 and 500 vertices give 18000.
std::int64_t VEXA_DamageData::SumMeshVertexBytes(const MeshArray& meshData) {
  if (meshData == nullptr) return 0;
  std::int64_t bytes = 0;
  for (const VEXA_Damage::OriginalMeshVerts& mesh : *meshData) bytes += 12 * static_cast<std::int64_t>(mesh.meshVerts.size());
  return bytes;
}

// One mesh of 1000 vertices, 4 wheels, 2 lamps, 4 zones and 3 parts give 24000 + 224 + 2 + 16 + 24
// + 8 = 24274 bytes.
std::int64_t VEXA_DamageData::EstimateBytes(const DamageData* data) {
  if (data == nullptr) return 0;
  auto count = [](const auto& array) -> std::int64_t {
    return array != nullptr ? static_cast<std::int64_t>(array->size()) : 0;
  };
  return SumMeshVertexBytes(data->originalMeshData) + SumMeshVertexBytes(data->damagedMeshData) +
         28 * (count(data->originalWheelData) + count(data->damagedWheelData)) +
         static_cast<std::int64_t>(data->lightData.size()) + 4 * static_cast<std::int64_t>(data->zoneHealth.size()) +
         8 * static_cast<std::int64_t>(data->partData.size()) +
         static_cast<std::int64_t>(data->wheelDeflated.size()) +
         static_cast<std::int64_t>(data->wheelDetached.size());
}

std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> VEXA_DamageData::CaptureSnapshot(VEXA_CarController* car) {
  VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
  if (damage == nullptr) return nullptr;
  DamageData live;
  live.Initialize(*damage);
  auto snapshot = std::make_unique<VEXA_DamageSnapshot>();
  snapshot->data = CopyData(live);
  // Kept beside the record because DamageData has no such field; RestoreSnapshot needs it to tell
  // an undamaged vehicle from a dented one.
  snapshot->repaired = damage->repaired;
  snapshot->bytes = EstimateBytes(&snapshot->data);
  return snapshot;
}

bool VEXA_DamageData::RestoreSnapshot(VEXA_CarController* car, const VEXA_DamageSnapshot* snapshot, bool quiet) {
  VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
  if (damage == nullptr || snapshot == nullptr) return false;
  try {
    // ApplyDamageData hands the record's arrays to the component. Passing the snapshot's own would
    // let later dents change the snapshot.
    const DamageData copy = CopyData(snapshot->data);
    bool applied = false;
    if (quiet) {
      // The scope object lives only for this block, so suppression also ends when the call throws.
      // ApplyDamageData sees it through DamageVFXSuppression and takes its quiet paths.
      VEXA_Particles::SuppressionScope silence;
      applied = ApplyDamageData(car, damage, copy);
    } else {
      applied = ApplyDamageData(car, damage, copy);
    }
    if (applied && snapshot->repaired) {
      // The record holds no skinned dents: a snapshot of an undamaged vehicle
      // leaves none either.
      for (std::unique_ptr<VEXA_SkinnedVertexDamage>& dent : *damage->skinnedVertexDamage)
        if (dent != nullptr) dent->Repair();
      // Set after the apply, so the snapshot's value stands whatever MarkDamaged and CheckDamage
      // did to the flag.
      damage->repaired = true;
    }
    return applied;
  } catch (const std::exception& e) {
    platform::Debug::LogError("Damage snapshot restore failed on vehicle '" + VehicleName(*car) + "': " + e.what(),
                              damage);
  } catch (...) {
    platform::Debug::LogError("Damage snapshot restore failed on vehicle '" + VehicleName(*car) + "'.", damage);
  }
  return false;
}

bool VEXA_DamageData::ApplyDamageData(VEXA_CarController* car, VEXA_Damage* damage, const DamageData& data) {
  if (car == nullptr || damage == nullptr) return false;
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = car->AllWheelColliders();
  const std::size_t wheelCount = wheels.size();
  if (!MatchesLayout(*damage, data, wheelCount)) {
    platform::Debug::LogWarning("Saved damage data doesn't match the current rig of vehicle '" + VehicleName(*car) +
                                    "' (mesh/wheel layout changed since save). Skipping load; vehicle left intact.",
                                damage);
    return false;
  }
  VEXA_DeformationSolver* solver = car->DeformationSolver().get();
  // Read before the arrays are replaced: the rebind near the end is wanted only if islands existed
  // before the load.
  const bool hadIslands = solver != nullptr && solver->isActiveAndEnabled() && solver->IslandsBuilt();
  damage->AbandonPendingRepair();

  // The arrays are handed over without a clone, so a caller that keeps its record passes a copy,
  // as RestoreSnapshot does.
  damage->originalMeshData = data.originalMeshData;
  damage->originalWheelData = data.originalWheelData;
  damage->damagedMeshData = data.damagedMeshData;
  damage->damagedWheelData = data.damagedWheelData;

  // Lamps are not part of the layout check, so the shorter list sets the limit: 3 saved flags on 5
  // lamps leave the last two as they are.
  for (std::size_t i = 0; i < data.lightData.size() && i < damage->lights.size(); ++i)
    if (VEXA_Light* lamp = damage->lights[i].get()) lamp->broken = data.lightData[i];

  if (data.dataVersion > 0) {
    // Zones are restored as a full set of four or not at all. A stored 130 becomes 100.
    if (data.zoneHealth.size() >= 4 && damage->zoneHealth.size() >= 4)
      for (std::size_t z = 0; z < 4; ++z) damage->zoneHealth[z] = platform::Mathf::Clamp(data.zoneHealth[z], 0.0f, 100.0f);
    for (std::size_t i = 0; i < data.partData.size() && i < damage->parts.size(); ++i)
      if (VEXA_DetachablePart* part = damage->parts[i].get())
        part->RestoreState(data.partData[i].strength, data.partData[i].broken);

    const bool visualOnly = damage->wheelDamageMode == VEXA_Damage::WheelDamageMode::VisualOnly;
    const bool quiet = VEXA_Particles::DamageVFXSuppression > 0;
    // Detach flags count only when there is one per wheel; a list of another length is ignored as
    // a whole, while the tire flags below are applied as far as they reach.
    const bool detachMatches = data.wheelDetached.size() == wheelCount;
    // Wheels the record has attached come back first, so the tire states below are set after
    // OnRepair. In VisualOnly mode each detached wheel comes back, whatever the record says.
    if (detachMatches)
      for (std::size_t i = 0; i < wheelCount; ++i) {
        VEXA_WheelCollider* wheel = wheels[i].get();
        if (wheel != nullptr && !wheel->IsLive() && (visualOnly || !data.wheelDetached[i])) wheel->OnRepair();
      }
    for (std::size_t i = 0; i < data.wheelDeflated.size() && i < wheelCount; ++i) {
      VEXA_WheelCollider* wheel = wheels[i].get();
      if (wheel == nullptr) continue;
      // VisualOnly turns a recorded flat into false, so the tire is inflated.
      const bool flat = !visualOnly && data.wheelDeflated[i];
      if (quiet)
        wheel->SetDeflatedQuietly(flat);  // no push, sound or burst for a re-applied state
      else if (flat)
        wheel->Deflate();
      else
        wheel->Inflate();
    }
    // Detaching comes after the tire states. A wheel that is already off is skipped, so it is not
    // detached a second time.
    if (detachMatches && !visualOnly)
      for (std::size_t i = 0; i < wheelCount; ++i) {
        VEXA_WheelCollider* wheel = wheels[i].get();
        if (wheel == nullptr || !data.wheelDetached[i] || !wheel->IsLive()) continue;
        // The quiet path sets the detached state by hand and bypasses DetachWheel, which keeps
        // debris and events out of a replay.
        if (quiet) {
          wheel->SetIsLive(false);
          wheel->ResetWheelState();
          // Shown as off, as a detach leaves it; a repair shows it again.
          if (platform::Transform* model = wheel->wheelModel.get()) model->gameObject().SetActive(false);
        } else {
          damage->DetachWheel(wheel);
        }
      }
    // Runs once the wheel loops are done, so the particles are reseeded from the final tire
    // states.
    if (quiet)
      if (VEXA_Particles* particles = car->Particles().get()) particles->ReseedWheelDeflation();
  }

  // The flags describe a deformation that is under way and unfinished, with no repair requested.
  // CheckDamage then works on it within this call and does not wait for a later update.
  damage->MarkDamaged();
  damage->repairNow = false;
  damage->deformingNow = true;
  damage->deformed = false;
  damage->CheckDamage();
  if (hadIslands && solver != nullptr) solver->RebindToLoadedState();
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings != nullptr && settings->verboseLog)
    platform::Debug::Log("Damage data loaded on vehicle named: " + VehicleName(*car), damage);
  return true;
}

}  // namespace QuorvaneGames
