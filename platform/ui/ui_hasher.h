#pragma once
// FNV-1a over the bytes of what the canvas draws or lays out: the draw-data
// signatures and the layout check's keys.

#include <cstddef>
#include <cstdint>

namespace platform {

struct UiHasher {
  std::uint64_t h = 1469598103934665603ull;
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& value) {
    Bytes(&value, sizeof(T));
  }
};

}  // namespace platform
