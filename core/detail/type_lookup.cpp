/*
 * Finds components by comparing type names along the run-time type descriptions. The searches
 * build on each other: FindOnObject tests one object through IsOfType, FindInDirectChildren
 * applies it to each child, and FindTwoLevelsBelow repeats that one level down. A match on a base
 * name therefore also returns components of derived types.
 */
#include "core/detail/type_lookup.h"

namespace QuorvaneGames::detail {

bool IsOfType(const platform::Object& object, std::string_view fullName) {
  for (const platform::TypeInfo* t = &object.GetType(); t != nullptr; t = t->base)
    if (t->fullName == fullName) return true;
  return false;
}

bool IsExactlyType(const platform::Object& object, std::string_view fullName) {
  return object.GetType().fullName == fullName;
}

platform::Component* FindOnObject(const platform::GameObject& object, std::string_view fullName) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (platform::Component* c = object.GetComponentAtIndex(i); IsOfType(*c, fullName)) return c;
  return nullptr;
}

platform::Component* FindInDirectChildren(const platform::GameObject& object, std::string_view fullName) {
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (platform::Component* c = FindOnObject(*object.child(i), fullName)) return c;
  return nullptr;
}

// Depth beats sibling order: a match on the second child is returned before one on a child of the
// first.
platform::Component* FindTwoLevelsBelow(const platform::GameObject& object, std::string_view fullName) {
  if (platform::Component* c = FindInDirectChildren(object, fullName)) return c;
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (platform::Component* c = FindInDirectChildren(*object.child(i), fullName)) return c;
  return nullptr;
}

// Appends to `out` without clearing it, so entries the caller already had stay in front.
void FindAllBelow(const platform::GameObject& object, std::string_view fullName,
                  std::vector<platform::Component*>& out) {
  for (std::size_t i = 0; i < object.componentCount(); ++i)
    if (platform::Component* c = object.GetComponentAtIndex(i); IsOfType(*c, fullName)) out.push_back(c);
  for (std::size_t i = 0; i < object.childCount(); ++i) FindAllBelow(*object.child(i), fullName, out);
}

}  // namespace QuorvaneGames::detail
