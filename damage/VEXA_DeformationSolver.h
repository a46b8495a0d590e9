#pragma once
// VEXA_DeformationSolver: the per-vehicle soft-body deformation of the
// damageable meshes.

#include "core/vehicle/VEXA_Component.h"
#include "platform/math/vector3.h"

namespace QuorvaneGames {

class VEXA_DeformationSolver : public VEXA_Component {
  PLATFORM_TYPE(VEXA_DeformationSolver, VEXA_Component, "QuorvaneGames.VEXA_DeformationSolver", 10)

 public:
  VEXA_DeformationSolver() = default;
  VEXA_DeformationSolver(const VEXA_DeformationSolver&) = default;

  // The deformation islands are built and there is at least one.
  bool IslandsBuilt() const { return false; }
  // No islands, or every island frozen or back within its authored shape.
  bool IsFullySettled() const { return true; }
  // The solver writes the damage component's meshes (islands built and a
  // tier that simulates them); the component then leaves them alone.
  bool OwnsMeshes() const { return false; }

  // Passes an impact (world point and normal, impulse scaled by the damage
  // component's deformation multiplier) to the islands.
  void InjectImpact(platform::Vector3 /*worldPoint*/, platform::Vector3 /*worldNormal*/, float /*impulse*/) {}
  // Abandons a repair in flight and puts the pre-repair shape back; true
  // when an island was restored.
  bool RestoreRepairSnapshot() { return false; }
  // Writes every awake island into its mesh and puts all islands to sleep.
  void BakeAndSleepAll() {}
};

}  // namespace QuorvaneGames
