#pragma once
// The searches a vehicle uses to find its modules below an object. Inactive
// objects and disabled components count; the first match in sibling order wins.

#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames::detail {

// Two levels below the object: every direct child first, then every
// grandchild (children in order, then their children in order). The object
// itself is not searched.
template <class T>
T* FindTwoLevelsBelow(const platform::GameObject& object) {
  if (T* found = object.GetComponentInDirectChildren<T>()) return found;
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (T* found = object.child(i)->GetComponentInDirectChildren<T>()) return found;
  return nullptr;
}

// True when the object's own type is exactly T (not a type derived from it).
template <class T>
bool IsExactly(const platform::Object& object) {
  return &object.GetType() == &T::StaticType();
}

}  // namespace QuorvaneGames::detail
