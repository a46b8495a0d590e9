/*
 * Finds or adds the wrapper's constraint and caches it, and dissolves the wrapper by moving its
 * children up one level.
 */
#include "vexa/effects/VEXA_ParentConst.h"

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/parent_constraint.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

platform::ParentConstraint* VEXA_ParentConst::ParentConstraint() {
  if (platform::ParentConstraint* stored = parentConstraint.get()) return stored;
  platform::ParentConstraint* found = GetComponent<platform::ParentConstraint>();
  if (found == nullptr) found = gameObject().AddComponent<platform::ParentConstraint>();
  parentConstraint = found;
  return found;
}

void VEXA_ParentConst::Restore() {
  platform::Transform& wrapper = transform();
  // The parent is read before the wrapper is destroyed. Child 0 is taken each time because every
  // move shortens the child list.
  platform::Transform* parent = wrapper.parent();
  while (wrapper.childCount() > 0) wrapper.GetChild(0)->SetParent(parent, true);
  platform::Destroy(&gameObject());
}

}  // namespace QuorvaneGames
