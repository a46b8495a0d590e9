#pragma once
// VEXA_ParentConst: a small wrapper object carrying a parent constraint. It
// can dissolve itself: Restore hands every child back to the wrapper's own
// parent at its world pose and destroys the wrapper. Scene wiring calls it.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class ParentConstraint;
}

namespace QuorvaneGames {

class VEXA_ParentConst : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_ParentConst, VEXA_GenericComponent, "QuorvaneGames.VEXA_ParentConst", 0)

 public:
  platform::Ref<platform::ParentConstraint> parentConstraint;

  VEXA_ParentConst() = default;
  VEXA_ParentConst(const VEXA_ParentConst&) = default;

  // The constraint on this object: the stored one, else one found, else one added.
  platform::ParentConstraint* ParentConstraint();
  void Restore();
};

}  // namespace QuorvaneGames
