#pragma once
// VEXA_WheelSolver: the per-vehicle binding to the shared wheel solver, added
// to a vehicle
// at start when missing.

#include "core/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_WheelSolver : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelSolver, VEXA_Component, "QuorvaneGames.VEXA_WheelSolver", 1)

 public:
  VEXA_WheelSolver() = default;
  VEXA_WheelSolver(const VEXA_WheelSolver&) = default;
};

}  // namespace QuorvaneGames
