/*
 * Finds the wheel solver on first use and keeps it in the module cache, which the setter
 * overwrites directly.
 */
#include "core/VEXA_CarController.h"

#include "core/detail/module_types.h"
#include "core/detail/type_lookup.h"

namespace QuorvaneGames {

platform::Ref<VEXA_WheelSolver> VEXA_CarController::WheelSolver() {
  platform::Component* solver = CachedModule(Slot::WheelSolver);
  if (solver == nullptr) {
    solver = detail::FindOnObject(gameObject(), detail::kWheelSolverType);
    if (solver == nullptr) solver = ResolveModule(detail::kWheelSolverType);
    // A failed search stores null, which reads as not cached, so the next call searches again.
    SetModule(Slot::WheelSolver, solver);
  }
  return detail::RefTo<VEXA_WheelSolver>(solver);
}

void VEXA_CarController::SetWheelSolver(platform::Ref<VEXA_WheelSolver> value) {
  SetModule(Slot::WheelSolver, detail::ComponentOf(value));
}

}  // namespace QuorvaneGames
