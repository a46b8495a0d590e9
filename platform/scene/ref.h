#pragma once
// Ref<T>: a weak reference to an object by table id and generation. It reads
// absent once the target is freed (after Destroy's end of frame, or at once
// after DestroyImmediate). Equality and hashing go by identity and keep working
// after the target died. Copying a Ref while a tree is instantiated points the
// copy at the copied target when the target is inside that tree. Main thread only.

#include <cstddef>
#include <functional>
#include <type_traits>

#include "vexa/platform/scene/object.h"

namespace platform {

namespace detail {
inline ObjectId RemapForCopy(ObjectId id) {
  const CloneMap* map = CloneMap::Current();
  return map != nullptr ? map->Map(id) : id;
}
}  // namespace detail

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target != nullptr ? static_cast<const Object*>(target)->objectId() : ObjectId{}) {}
  Ref(T& target) : id_(static_cast<const Object&>(target).objectId()) {}

  Ref(const Ref& other) : id_(detail::RemapForCopy(other.id_)) {}
  Ref& operator=(const Ref& other) {
    id_ = detail::RemapForCopy(other.id_);
    return *this;
  }
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& other) : id_(detail::RemapForCopy(other.id())) {}

  // Builds a Ref from an id; the caller vouches the id names a T.
  static Ref FromId(ObjectId id) {
    Ref r;
    r.id_ = id;
    return r;
  }

  T* get() const { return static_cast<T*>(ObjectTable::Get().Find(id_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool IsPresent() const { return get() != nullptr; }

  // Downcast: the target as U when it is one, else an empty Ref.
  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }

  ObjectId id() const { return id_; }
  // True when this Ref was never set (as opposed to set and now absent).
  bool IsUnset() const { return id_.index == 0; }
  void Reset() { id_ = {}; }

  template <class U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    return a.id_ == b.id();
  }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  ObjectId id_;
};

}  // namespace platform

template <class T>
struct std::hash<platform::Ref<T>> {
  std::size_t operator()(const platform::Ref<T>& r) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t(r.id().index) << 32) | r.id().generation);
  }
};
