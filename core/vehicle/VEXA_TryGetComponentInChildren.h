#pragma once
// VEXA_TryGetComponentInChildren: the component T of the first direct child
// (in child order) that carries one. The object itself and deeper levels are
// not searched.

#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

class VEXA_TryGetComponentInChildren {
 public:
  template <class T>
  static T* Get(const platform::Transform& transform) {
    return transform.gameObject().GetComponentInDirectChildren<T>();
  }
};

}  // namespace QuorvaneGames
