#pragma once
// VEXA_SharedArray<T>: an array held by reference. The damage component and
// its damage record share the component's vertex and wheel arrays, and stored
// damage may replace an array wholesale; whether an array is still the very
// one a flag was set for is told by identity (`Same`). A copied component
// (Instantiate) gets its own copy of the data.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace QuorvaneGames {

template <class T>
class VEXA_SharedArray {
 public:
  using Array = std::vector<T>;

  VEXA_SharedArray() = default;
  // Shares `array` (absent when empty).
  VEXA_SharedArray(std::shared_ptr<Array> array) : array_(std::move(array)) {}  // NOLINT: implicit by design
  VEXA_SharedArray(const VEXA_SharedArray& other) : array_(Copy(other.array_)) {}
  VEXA_SharedArray& operator=(const VEXA_SharedArray& other) {
    if (this != &other) array_ = Copy(other.array_);
    return *this;
  }
  VEXA_SharedArray(VEXA_SharedArray&&) noexcept = default;
  VEXA_SharedArray& operator=(VEXA_SharedArray&&) noexcept = default;
  // Shares `array` from now on.
  VEXA_SharedArray& operator=(std::shared_ptr<Array> array) {
    array_ = std::move(array);
    return *this;
  }

  // A new array of `count` default entries.
  static VEXA_SharedArray Make(std::size_t count = 0) { return VEXA_SharedArray(std::make_shared<Array>(count)); }

  explicit operator bool() const { return array_ != nullptr; }
  // Absent or without entries.
  bool empty() const { return array_ == nullptr || array_->empty(); }
  std::size_t size() const { return array_ != nullptr ? array_->size() : 0; }
  Array& operator*() const { return *array_; }
  Array* operator->() const { return array_.get(); }
  T& operator[](std::size_t i) const { return (*array_)[i]; }
  const std::shared_ptr<Array>& shared() const { return array_; }
  // Both hold the very same array (or both none).
  bool Same(const std::shared_ptr<Array>& other) const { return array_ == other; }

 private:
  static std::shared_ptr<Array> Copy(const std::shared_ptr<Array>& a) {
    return a != nullptr ? std::make_shared<Array>(*a) : nullptr;
  }
  std::shared_ptr<Array> array_;
};

}  // namespace QuorvaneGames
