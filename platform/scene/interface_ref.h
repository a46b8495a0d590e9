#pragma once
// InterfaceRef<I>: a weak reference to a component through an interface it
// implements. It reads absent once the component is freed, like Ref<T>, and
// remaps to the copy when its owner is instantiated with the component's tree.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

template <class I>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  // Empty when `component` does not implement I.
  explicit InterfaceRef(Component* component)
      : target_(dynamic_cast<I*>(component) != nullptr ? component : nullptr) {}
  // Any object implementing I that is a component.
  static InterfaceRef Of(I* implementation) { return InterfaceRef(dynamic_cast<Component*>(implementation)); }

  I* get() const { return dynamic_cast<I*>(target_.get()); }
  I* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  Component* component() const { return target_.get(); }

  friend bool operator==(const InterfaceRef& a, const InterfaceRef& b) { return a.target_ == b.target_; }

 private:
  Ref<Component> target_;
};

}  // namespace platform
