#pragma once
// What the cosmetic managers share about their authored part lists.

#include <cstddef>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames::upgrade_detail {

// Whether `index` names a present entry of `list`.
template <class List>
bool IsValidPartIndex(const List& list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size() && list[static_cast<std::size_t>(index)];
}

// Shows or hides every present part of `list`.
template <class List>
void ShowParts(const List& list, bool shown) {
  for (const auto& part : list)
    if (part) part->gameObject().SetActive(shown);
}

// A new child `name` of `parent` at its origin, unrotated, carrying a new T.
template <class T>
T* AddPartChild(platform::Transform& parent, const char* name) {
  platform::GameObject* child = platform::GameObject::Create(name, &parent);
  child->transform().SetLocalPositionAndRotation(platform::Vector3(), platform::Quaternion::identity());
  return child->template AddComponent<T>();
}

}  // namespace QuorvaneGames::upgrade_detail
