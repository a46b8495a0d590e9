#include "wheels/VEXA_WheelSolver.h"

#include "core/VEXA_CarController.h"

namespace QuorvaneGames {

void VEXA_WheelSolver::ResetWheels(VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return;
  if (VEXA_WheelSolver* solver = vehicle->WheelSolver().get()) solver->ResetAllWheels();
}

void VEXA_WheelSolver::ResetAllWheels() {}

}  // namespace QuorvaneGames
