#pragma once
// Text forms of numbers, booleans and vectors as the toolkit prints them, in
// the invariant culture ("." decimal point, "," group separator).
//
// General form: the shortest digits that read back to the same value, fixed
// notation while the decimal exponent is at least -4 and below 15 (or below
// the digit count, when longer), else "d.dddE+XX" with an upper-case E, a
// sign and at least two exponent digits: 240 -> "240", 0.1f -> "0.1",
// 1e-5f -> "1E-05", 1e15 -> "1E+15". NaN -> "NaN", infinities "Infinity" and
// "-Infinity"; -0 keeps its sign.
//
// Format(value, pattern) takes a standard pattern (a letter and an optional
// precision, either case; the case of E/e sets the exponent letter):
//   "" "G" "R"  general form (as above);
//   "G<n>"      n significant digits, exponent form when the exponent is
//               below -4 or at least n ("G3": 1234.5 -> "1.23E+03");
//   "F<n>"      n decimals, default 2 ("F2": 3.14159 -> "3.14");
//   "N<n>"      as F with thousands separators ("N0": 12345.6 -> "12,346");
//   "E<n>"      d.ddd with n decimals (default 6) and a signed exponent of at
//               least three digits ("E3": 1234.5 -> "1.235E+003");
//   "D<n>"      integers only: at least n digits, zero padded;
// or a custom pattern of "0" (digit, always shown), "#" (digit when
// significant), "." (decimal point), "," between digit places (thousands
// separators) or right before the point or the end (divide by 1000), "%"
// (times 100); text in quotes or after "\" and other characters outside the
// digit run are copied: "0", "0.0", "0.##", "0.00", "#,0", "0.######",
// "0.0 'km/h'". Up to three sections split by ";" format positive, negative
// (no sign added) and zero values.
//
// Digits come from the value's shortest round-trip form and are rounded half
// away from zero at the asked place (1.005f with "F2" -> "1.01"). A result
// whose digits all round to zero has no minus sign. An unknown standard
// letter gives the general form.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"

namespace platform {

std::string FormatFloat(float value);
std::string FormatDouble(double value);
std::string Format(float value, std::string_view pattern);
std::string Format(double value, std::string_view pattern);
// Integers by magnitude and sign, so every 64-bit value formats exactly.
std::string FormatInteger(std::uint64_t magnitude, bool negative, std::string_view pattern);
template <std::integral T>
  requires(!std::same_as<T, bool>)
std::string Format(T value, std::string_view pattern) {
  if constexpr (std::is_signed_v<T>) {
    const bool negative = value < 0;
    // Negate in unsigned arithmetic so the most negative value works too.
    const auto magnitude = static_cast<std::uint64_t>(value);
    return FormatInteger(negative ? 0u - magnitude : magnitude, negative, pattern);
  } else {
    return FormatInteger(static_cast<std::uint64_t>(value), false, pattern);
  }
}
std::string FormatBool(bool value);  // "True" or "False"

// Vectors as "(x, y, z)" with each part in the given pattern.
std::string FormatVector(Vector2 v, std::string_view pattern = "F2");
std::string FormatVector(Vector3 v, std::string_view pattern = "F2");
std::string FormatVector(Vector4 v, std::string_view pattern = "F2");
// "(x, y, z, w)" with five decimals.
std::string FormatQuaternion(Quaternion q, std::string_view pattern = "F5");
// "RGBA(r, g, b, a)" with three decimals.
std::string FormatColor(Color c, std::string_view pattern = "F3");

// The default text form of a value, for building messages.
inline std::string ToText(float value) { return FormatFloat(value); }
inline std::string ToText(double value) { return FormatDouble(value); }
inline std::string ToText(bool value) { return FormatBool(value); }
template <std::integral T>
  requires(!std::same_as<T, bool>)
std::string ToText(T value) {
  return std::to_string(value);
}
inline std::string ToText(Vector2 v) { return FormatVector(v); }
inline std::string ToText(Vector3 v) { return FormatVector(v); }
inline std::string ToText(Vector4 v) { return FormatVector(v); }
inline std::string ToText(Quaternion q) { return FormatQuaternion(q); }
inline std::string ToText(Color c) { return FormatColor(c); }

// Equal text when ASCII letters compare without regard to case (other bytes
// compare as they are).
inline bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// UTF-16 measures of UTF-8 text, for formats that count characters the way
// UTF-16 does (a character above U+FFFF counts two units). Both refuse text
// that is not well-formed UTF-8: a cut or stray sequence byte, an overlong
// form, a surrogate code point or a value above U+10FFFF.
//
// The length of the text in UTF-16 code units; none when it is not UTF-8.
std::optional<std::size_t> Utf16Length(std::string_view utf8);
// The leading part of the text that is `units` UTF-16 code units long; none
// when the text holds fewer units, when the cut would fall between the two
// units of one character, or when that part is not UTF-8.
std::optional<std::string_view> Utf16Prefix(std::string_view utf8, std::size_t units);

}  // namespace platform
