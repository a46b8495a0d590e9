#pragma once
// Base64 text of bytes: the standard alphabet (A-Z a-z 0-9 + /), "=" padding
// to a multiple of four characters, no line breaks. Decoding checks the whole
// text and refuses anything else with a reason.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Base64Decoded {
  bool ok = false;
  std::vector<std::uint8_t> bytes;  // empty when refused
  std::string error;                // why it was refused; empty when ok

  explicit operator bool() const { return ok; }
};

class Base64 {
 public:
  static std::string Encode(std::span<const std::uint8_t> bytes);
  static std::string Encode(std::string_view bytes);
  // Refuses a length that is not a multiple of four, a character outside the
  // alphabet, "=" anywhere but the last one or two places, and padding bits
  // that are not zero (so every accepted text is the encoding of its bytes).
  static Base64Decoded Decode(std::string_view text);
};

}  // namespace platform
