#pragma once
// The input of the fuzz targets over one stored setting: the first byte
// chooses the kind of value (0 an int, 1 a float, 2 a text); the int and the
// float take the bits of the next four bytes, the text the rest of the input.
// Store writes it under a key of the key-value store; Unchanged tells whether
// the key still holds exactly that value.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vexa/platform/storage/key_value_store.h"

namespace fuzzing {

struct StoredValueInput {
  int kind = 0;
  int asInt = 0;
  float asFloat = 0.0f;
  std::string text;

  static StoredValueInput Read(const std::uint8_t* data, std::size_t size) {
    StoredValueInput input;
    input.kind = size > 0 ? data[0] % 3 : 0;
    std::uint32_t bits = 0;
    if (size > 1) std::memcpy(&bits, data + 1, std::min<std::size_t>(4, size - 1));
    std::memcpy(&input.asInt, &bits, 4);
    std::memcpy(&input.asFloat, &bits, 4);
    if (size > 1) input.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    return input;
  }

  // False only when the store refused the value; it refuses nothing but a
  // float that is no number.
  bool Store(std::string_view key) const {
    switch (kind) {
      case 0: return platform::Prefs::SetInt(key, asInt).ok();
      case 1: return platform::Prefs::SetFloat(key, asFloat).ok() || !std::isfinite(asFloat);
      default: return platform::Prefs::SetString(key, text).ok();
    }
  }
  // The value was stored (a float that is no number is not).
  bool Stored() const { return kind != 1 || std::isfinite(asFloat); }

  bool Unchanged(std::string_view key) const {
    switch (kind) {
      case 0: return platform::Prefs::GetInt(key, asInt == 0 ? 1 : 0) == asInt;
      case 1: {
        const float read = platform::Prefs::GetFloat(key, 0.0f);
        return std::memcmp(&read, &asFloat, 4) == 0;
      }
      default: return platform::Prefs::GetString(key) == text;
    }
  }
};

}  // namespace fuzzing
