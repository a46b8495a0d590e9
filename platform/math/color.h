#pragma once
// Color: linear RGBA in floats, usually in [0, 1] (HDR values may exceed 1).
// == and != compare with a tolerance like Vector4. Color32 is the same colour
// in bytes.

#include <cassert>
#include <cstdint>

#include "vexa/platform/math/vector4.h"

namespace platform {

struct Color {
  float r = 0.0f;  // red, [0, 1]
  float g = 0.0f;  // green, [0, 1]
  float b = 0.0f;  // blue, [0, 1]
  float a = 0.0f;  // alpha (opacity), [0, 1]

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr explicit Color(Vector4 v) : r(v.x), g(v.y), b(v.z), a(v.w) {}
  constexpr explicit operator Vector4() const { return {r, g, b, a}; }

  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color yellow() { return {1, 0.9215686f, 0.01568628f, 1}; }
  static constexpr Color cyan() { return {0, 1, 1, 1}; }
  static constexpr Color magenta() { return {1, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color grey() { return gray(); }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  constexpr float& operator[](int index) {
    assert(index >= 0 && index < 4);
    return index == 0 ? r : (index == 1 ? g : (index == 2 ? b : a));
  }
  constexpr float operator[](int index) const {
    assert(index >= 0 && index < 4);
    return index == 0 ? r : (index == 1 ? g : (index == 2 ? b : a));
  }

  // Perceived brightness (0.299 R + 0.587 G + 0.114 B).
  constexpr float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
  constexpr float maxColorComponent() const {
    const float m = r > g ? r : g;
    return m > b ? m : b;
  }

  static Color Lerp(Color from, Color to, float t);
  static constexpr Color LerpUnclamped(Color from, Color to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
  }
  // Hue, saturation and value, each in [0, 1], from an RGB colour.
  static void RGBToHSV(Color rgb, float& hue, float& saturation, float& value);
  // An opaque colour from hue, saturation and value in [0, 1] (hue wraps).
  static Color HSVToRGB(float hue, float saturation, float value);

  friend constexpr Color operator+(Color x, Color y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
  }
  friend constexpr Color operator-(Color x, Color y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
  }
  friend constexpr Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
  }
  friend constexpr Color operator*(Color x, float d) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
  friend constexpr Color operator*(float d, Color x) { return {x.r * d, x.g * d, x.b * d, x.a * d}; }
  friend constexpr Color operator/(Color x, float d) { return {x.r / d, x.g / d, x.b / d, x.a / d}; }
  friend constexpr bool operator==(Color x, Color y) {
    return static_cast<Vector4>(x) == static_cast<Vector4>(y);
  }
  friend constexpr bool operator!=(Color x, Color y) { return !(x == y); }
};

struct Color32 {
  std::uint8_t r = 0;  // red, [0, 255]
  std::uint8_t g = 0;  // green, [0, 255]
  std::uint8_t b = 0;  // blue, [0, 255]
  std::uint8_t a = 0;  // alpha, [0, 255]

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r_, std::uint8_t g_, std::uint8_t b_, std::uint8_t a_)
      : r(r_), g(g_), b(b_), a(a_) {}
  // Each channel clamped to [0, 1] and rounded to the nearest byte.
  Color32(Color c);  // NOLINT(google-explicit-constructor)
  constexpr operator Color() const {  // NOLINT(google-explicit-constructor)
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }
  static Color32 Lerp(Color32 from, Color32 to, float t);
  friend constexpr bool operator==(Color32, Color32) = default;
};

}  // namespace platform
