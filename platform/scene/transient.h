#pragma once
// Transient<T>: a member holding run-time state (caches, subscriptions, native
// buffers, locks, running routines). Copying it gives a fresh T, so copying a
// component (Instantiate) carries only its authored state.

#include <utility>

namespace platform {

template <class T>
class Transient {
 public:
  Transient() = default;
  template <class... A>
  explicit Transient(std::in_place_t, A&&... args) : value_(std::forward<A>(args)...) {}
  Transient(const Transient&) : value_() {}
  Transient& operator=(const Transient&) {
    value_ = T();
    return *this;
  }
  Transient(Transient&&) = default;
  Transient& operator=(Transient&&) = default;

  T& get() { return value_; }
  const T& get() const { return value_; }
  T& operator*() { return value_; }
  const T& operator*() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
};

}  // namespace platform
