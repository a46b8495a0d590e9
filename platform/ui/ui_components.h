#pragma once
// Component lookups for the canvas's layout and drawing, which look at
// every component of every object they visit: a check of the component's
// type description (a walk up its few base types) instead of a cast. Only
// for the interface's own component kinds, which derive from one base each.

#include <cstddef>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/game_object.h"

namespace platform::ui_components {

// The component as a T, or nullptr.
template <class T>
T* As(Component* component) {
  return component != nullptr && component->GetType().IsA(T::StaticType()) ? static_cast<T*>(component) : nullptr;
}

template <class T>
const T* As(const Component* component) {
  return component != nullptr && component->GetType().IsA(T::StaticType()) ? static_cast<const T*>(component)
                                                                            : nullptr;
}

// The first T on the object, as GameObject::GetComponent finds it.
template <class T>
T* On(const GameObject& object) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (T* t = As<T>(object.GetComponentAtIndex(i))) return t;
  return nullptr;
}

}  // namespace platform::ui_components
