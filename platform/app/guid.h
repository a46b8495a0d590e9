#pragma once
// Globally unique identifiers: 128 random bits (version 4), parsed from and
// formatted to their text forms. The bytes are kept in text order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Guid {
 public:
  enum class Format {
    Digits,      // "N": 32 lower-case hex digits
    Hyphens,     // "D": 8-4-4-4-12 digits with hyphens
    Braces,      // "B": the hyphenated form in { }
    Parentheses  // "P": the hyphenated form in ( )
  };

  Guid() = default;  // the all-zero GUID
  explicit Guid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  static Guid NewGuid();
  // Any of the four forms, hex digits in either case, white space around the
  // text allowed; nothing for anything else.
  static std::optional<Guid> Parse(std::string_view text);

  std::string ToString(Format format = Format::Hyphens) const;
  bool isEmpty() const;  // all zero
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  friend bool operator==(const Guid&, const Guid&) = default;
  friend auto operator<=>(const Guid&, const Guid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace platform

template <>
struct std::hash<platform::Guid> {
  std::size_t operator()(const platform::Guid& g) const noexcept;
};
