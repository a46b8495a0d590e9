#pragma once
// NativeArray<T>: a buffer allocated once for the long term and freed
// explicitly (Dispose), for hot paths that must not allocate per step. Freeing
// twice is safe; a disposed or never-allocated array reads IsCreated() false.
// Move-only; the elements are value-initialised.

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace platform {

template <class T>
class NativeArray {
  static_assert(std::is_trivially_destructible_v<T>, "native buffers hold plain records");

 public:
  NativeArray() = default;
  explicit NativeArray(std::size_t length) { Allocate(length); }
  NativeArray(NativeArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0)) {}
  NativeArray& operator=(NativeArray&& other) noexcept {
    if (this != &other) {
      Dispose();
      data_ = std::exchange(other.data_, nullptr);
      length_ = std::exchange(other.length_, 0);
    }
    return *this;
  }
  NativeArray(const NativeArray&) = delete;
  NativeArray& operator=(const NativeArray&) = delete;
  ~NativeArray() { Dispose(); }

  // Replaces any previous buffer with `length` value-initialised elements.
  void Allocate(std::size_t length) {
    Dispose();
    if (length == 0) return;
    data_ = static_cast<T*>(::operator new(length * sizeof(T), std::align_val_t{alignof(T) < 16 ? 16 : alignof(T)}));
    for (std::size_t i = 0; i < length; ++i) new (data_ + i) T();
    length_ = length;
  }
  void Dispose() {
    if (data_ == nullptr) return;
    ::operator delete(data_, std::align_val_t{alignof(T) < 16 ? 16 : alignof(T)});
    data_ = nullptr;
    length_ = 0;
  }

  bool IsCreated() const { return data_ != nullptr; }
  std::size_t Length() const { return length_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + length_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + length_; }

 private:
  T* data_ = nullptr;
  std::size_t length_ = 0;
};

}  // namespace platform
