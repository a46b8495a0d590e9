/*
 * Converts colours between float RGB, HSV and bytes, and blends them with the factor clamped to
 * [0, 1]. The HSV conversions treat hue as six equal sectors of a circle scaled to [0, 1].
 */
#include "vexa/platform/math/color.h"

#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace platform {
namespace {

std::uint8_t ToByte(float channel) {
  return static_cast<std::uint8_t>(Mathf::Round(Mathf::Clamp01(channel) * 255.0f));
}

}  // namespace

Color Color::Lerp(Color from, Color to, float t) { return LerpUnclamped(from, to, Mathf::Clamp01(t)); }

void Color::RGBToHSV(Color rgb, float& hue, float& saturation, float& value) {
  const float high = rgb.maxColorComponent();
  const float low = Mathf::Min(rgb.r, Mathf::Min(rgb.g, rgb.b));
  const float range = high - low;
  value = high;
  // Greys and black have no hue, and the divisions below would divide by zero.
  if (range <= 0.0f || high <= 0.0f) {
    hue = 0.0f;
    saturation = 0.0f;
    return;
  }
  saturation = range / high;
  float h;
  if (rgb.r >= high) {
    // Red sits at sector 0, green at 2 and blue at 4. Magenta (1, 0, 1) gives -1, then -1/6, and
    // wraps to 5/6.
    h = (rgb.g - rgb.b) / range;
  } else if (rgb.g >= high) {
    h = 2.0f + (rgb.b - rgb.r) / range;
  } else {
    h = 4.0f + (rgb.r - rgb.g) / range;
  }
  h /= 6.0f;
  if (h < 0.0f) h += 1.0f;
  hue = h;
}

Color Color::HSVToRGB(float hue, float saturation, float value) {
  if (saturation <= 0.0f) return {value, value, value, 1.0f};
  const float h = Mathf::Repeat(hue, 1.0f) * 6.0f;
  const float sector = std::floor(h);
  const float f = h - sector;
  const float p = value * (1.0f - saturation);
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  // Rounding in Repeat can yield exactly 1 and so sector 6; the modulo sends it back to red.
  switch (static_cast<int>(sector) % 6) {
    case 0: return {value, t, p, 1.0f};
    case 1: return {q, value, p, 1.0f};
    case 2: return {p, value, t, 1.0f};
    case 3: return {p, q, value, 1.0f};
    case 4: return {t, p, value, 1.0f};
    default: return {value, p, q, 1.0f};
  }
}

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

Color32 Color32::Lerp(Color32 from, Color32 to, float t) {
  t = Mathf::Clamp01(t);
  auto mix = [t](std::uint8_t x, std::uint8_t y) {
    // The bytes promote to int, so y - x may be negative. The cast truncates: 0 to 255 at 0.5
    // gives 127.
    return static_cast<std::uint8_t>(static_cast<float>(x) + static_cast<float>(y - x) * t);
  };
  return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
}

}  // namespace platform
