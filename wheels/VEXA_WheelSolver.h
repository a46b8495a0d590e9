#pragma once
// VEXA_WheelSolver: the per-vehicle binding to the shared wheel solver, added
// to a vehicle at start when missing.

#include "core/VEXA_Component.h"
#include "core/detail/module_contracts.h"

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_WheelSolver : public VEXA_Component, public detail::WheelSolverContract {
  PLATFORM_TYPE(VEXA_WheelSolver, VEXA_Component, "QuorvaneGames.VEXA_WheelSolver", 1)

 public:
  VEXA_WheelSolver() = default;
  VEXA_WheelSolver(const VEXA_WheelSolver&) = default;

  // ResetAllWheels on the vehicle's wheel solver when both exist.
  static void ResetWheels(VEXA_CarController* vehicle);
  // Puts every bound wheel's solver state back to rest.
  void ResetAllWheels() override;
};

}  // namespace QuorvaneGames
