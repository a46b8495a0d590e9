#pragma once
// VEXA_DeformationSolver: the per-vehicle soft-body deformation of the
// damageable meshes.

#include "core/vehicle/VEXA_Component.h"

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
};

}  // namespace QuorvaneGames
