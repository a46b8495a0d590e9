// VEXA_Damage: repair. Wheels, panels and lamps come back in the frame of the
// repair check; body meshes come back directly, by the solver's snap, or by
// the solver springing them back over time while the check's poll waits for
// the islands to rest (or for the real-time backstop).

#include <algorithm>
#include <vector>

#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/damage/VEXA_SkinnedVertexDamage.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

void VEXA_Damage::CheckRepairRaw() { CheckRepair(); }

void VEXA_Damage::CheckRepair() {
  VEXA_CarController* car = CarController();
  if (car == nullptr || !initialized || repaired || !repairNow) return;
  repairNow = false;
  repaired = true;
  const bool began = BeginSolverRepair();
  const bool solverOwns = SolverOwnsMeshes();

  if (!solverOwns) {
    for (std::size_t i = 0; i < meshFilters.size() && i < damagedMeshData.size() && i < originalMeshData.size(); ++i) {
      platform::MeshFilter* filter = meshFilters[i].get();
      platform::Mesh* mesh = filter != nullptr ? filter->mesh() : nullptr;
      if (mesh == nullptr) continue;
      damagedMeshData[i].meshVerts = originalMeshData[i].meshVerts;
      mesh->WriteVertices(damagedMeshData[i].meshVerts);
      if (recalculateNormals) RecalculateMeshNormals(*mesh, static_cast<int>(i));
      if (recalculateBounds) mesh->RecalculateBounds();
      if (i < meshDirty.size()) meshDirty[i] = false;
    }
  }

  const std::vector<platform::Ref<VEXA_WheelCollider>>& all = car->AllWheelColliders();
  for (std::size_t i = 0; i < all.size(); ++i) {
    VEXA_WheelCollider* wheel = all[i].get();
    if (wheel == nullptr) continue;
    if (i < damagedWheelData.size() && i < originalWheelData.size()) {
      damagedWheelData[i].wheelPosition = originalWheelData[i].wheelPosition;
      damagedWheelData[i].wheelRotation = GetOriginalWheelRotation(static_cast<int>(i));
    }
    ApplyWheelPose(static_cast<int>(i));
    wheel->OnRepair();
    wheel->Inflate();
  }

  for (const platform::Ref<VEXA_DetachablePart>& part : parts)
    if (part) part->OnRepair();

  // Lamp damage walks this component's lamps, the lamp set holds its own
  // list: every lamp of either list is repaired, once.
  std::vector<VEXA_Light*> lamps;
  auto addLamp = [&lamps](const platform::Ref<VEXA_Light>& lamp) {
    if (lamp && std::find(lamps.begin(), lamps.end(), lamp.get()) == lamps.end()) lamps.push_back(lamp.get());
  };
  for (const platform::Ref<VEXA_Light>& lamp : lights) addLamp(lamp);
  if (const VEXA_Lights* set = car->Lights().get())
    for (const platform::Ref<VEXA_Light>& lamp : set->lights) addLamp(lamp);
  for (VEXA_Light* lamp : lamps) lamp->OnRepair();

  if (began) {
    repaired = false;
    return;
  }
  lastRepairSeconds = 0.0f;
  FinishRepair(solverOwns ? RepairRoute::InstantSnap : RepairRoute::LegacySameFrame);
}

bool VEXA_Damage::BeginSolverRepair() {
  if (!SolverOwnsMeshes()) return false;
  VEXA_DeformationSolver* solver = CarController()->DeformationSolver().get();
  if (solver->instantRepair) {
    solver->SnapToAuthored();
    return false;
  }
  solver->BeginRepair();
  repairElapsed = 0.0f;
  repairPending = true;
  repairStamp = damageStamp;
  return true;
}

void VEXA_Damage::PollSolverRepair() {
  if (!repairPending) return;
  if (!SolverOwnsMeshes()) {
    // The solver gave the meshes up mid-way (disabled, demoted, released):
    // ask again, so the next frame's check restores the meshes directly.
    repairPending = false;
    repairNow = true;
    repaired = false;
    return;
  }
  VEXA_DeformationSolver* solver = CarController()->DeformationSolver().get();
  if (damageStamp != repairStamp) {
    solver->RestoreRepairSnapshot();
    repairPending = false;
    lastRepairRoute = RepairRoute::Preempted;
    return;
  }
  repairElapsed += platform::Time::unscaledDeltaTime();
  RepairRoute route = RepairRoute::None;
  if (!solver->HasLiveIslands())
    route = solver->IsFullySettled() ? RepairRoute::SettledClean : RepairRoute::SettledShortSnap;
  else if (repairElapsed >= solver->repairSettleTimeout)
    route = RepairRoute::BackstopSnap;
  if (route == RepairRoute::None) return;
  solver->SnapToAuthored();
  lastRepairSeconds = repairElapsed;
  repairPending = false;
  FinishRepair(route);
}

void VEXA_Damage::FinishRepair(RepairRoute route) {
  lastRepairRoute = route;
  for (std::unique_ptr<VEXA_SkinnedVertexDamage>& dent : *skinnedVertexDamage)
    if (dent != nullptr) dent->Repair();
  repairNow = false;
  repaired = true;
  std::fill(zoneHealth.begin(), zoneHealth.end(), 100.0f);
  VEXA_CarController* car = CarController();
  detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXARepaired(car); });
}

}  // namespace QuorvaneGames
