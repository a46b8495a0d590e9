#pragma once
// CachedComponent<T>: GetComponent<T>() of one object, kept (an absent result
// too) while that object's structure version stays the same, so a per-frame
// caller reads a pointer instead of searching the components every frame.
// Adding or freeing a component on the object raises its version and the
// next Get searches again.

#include <cstdint>

#include "vexa/platform/scene/game_object.h"

namespace platform {

template <class T>
class CachedComponent {
 public:
  T* Get(const GameObject& object) {
    if (&object != object_ || object.structureVersion() != version_) {
      object_ = &object;
      version_ = object.structureVersion();
      found_ = object.GetComponent<T>();
    }
    return found_;
  }

 private:
  const GameObject* object_ = nullptr;
  std::uint64_t version_ = 0;
  T* found_ = nullptr;
};

}  // namespace platform
