#pragma once
// Finding components by their type's full name. The vehicle root and its
// modules address module types of the folders above this one, which core
// cannot include; those types are found by name ("QuorvaneGames.VEXA_Damage")
// through the run-time type descriptions and handed out as Ref<T>, which needs
// no complete type until the caller dereferences it.

#include <string_view>

#include "platform/scene/game_object.h"
#include "platform/scene/ref.h"

namespace QuorvaneGames::detail {

// True when the object's type is the named type or derives from it.
bool IsOfType(const platform::Object& object, std::string_view fullName);
// True when the object's own type is exactly the named type.
bool IsExactlyType(const platform::Object& object, std::string_view fullName);

// The first component of the named type on the object itself.
platform::Component* FindOnObject(const platform::GameObject& object, std::string_view fullName);
// On the first direct child (in child order) that carries one.
platform::Component* FindInDirectChildren(const platform::GameObject& object, std::string_view fullName);
// Two levels below the object: every direct child first, then every
// grandchild (children in order, then their children in order). The object
// itself is not searched; inactive objects and disabled components count.
platform::Component* FindTwoLevelsBelow(const platform::GameObject& object, std::string_view fullName);
// Every component of the named type on the object and below it, inactive
// ones included, depth first with parents before children.
void FindAllBelow(const platform::GameObject& object, std::string_view fullName,
                  std::vector<platform::Component*>& out);

// The component a Ref names, as a component, without needing T complete.
template <class T>
platform::Component* ComponentOf(const platform::Ref<T>& ref) {
  return dynamic_cast<platform::Component*>(platform::ObjectTable::Get().Find(ref.id()));
}

// A Ref<T> to a component already known to be a T (found by T's name).
template <class T>
platform::Ref<T> RefTo(const platform::Component* component) {
  return platform::Ref<T>::FromId(component != nullptr ? component->objectId() : platform::ObjectId{});
}

}  // namespace QuorvaneGames::detail
