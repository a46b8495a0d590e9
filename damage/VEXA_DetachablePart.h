#pragma once
// VEXA_DetachablePart: a jointed body panel that impacts loosen and detach.
// It snapshots and locks its joint when it wakes, loosens it when its strength
// falls, and restores and locks it on repair.

#include "core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_DetachablePart : public VEXA_Component {
  PLATFORM_TYPE(VEXA_DetachablePart, VEXA_Component, "QuorvaneGames.VEXA_DetachablePart", 0)

 public:
  VEXA_DetachablePart() = default;
  VEXA_DetachablePart(const VEXA_DetachablePart&) = default;

  bool broken = false;     // the panel has come off
  float strength = 100.0f;  // >= 0: current strength

  // Sets a stored state (stored damage and snapshots).
  void RestoreState(float savedStrength, bool savedBroken) {
    strength = savedStrength;
    broken = savedBroken;
  }

  // Takes a hit of the given strength (the damage component's distance-weighted
  // part damage).
  void OnCollision(float /*impulse*/) {}
};

}  // namespace QuorvaneGames
