#include "vexa/platform/render/light.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/mathf.h"

namespace platform {

void Light::SetIntensity(float value) { intensity_ = std::max(value, 0.0f); }
void Light::SetRange(float metres) { range_ = std::max(metres, 0.0f); }
void Light::SetShadowStrength(float value) { shadowStrength_ = Mathf::Clamp01(value); }
void Light::SetShadowBias(float metres) { shadowBias_ = std::max(metres, 0.0f); }
void Light::SetSpotAngle(float degrees) { spotAngle_ = Mathf::Clamp(degrees, 1.0f, 179.0f); }
void Light::SetColorTemperature(float kelvin) {
  colorTemperature_ = Mathf::Clamp(kelvin, kMinColorTemperature, kMaxColorTemperature);
}

Color Light::FilteredColor() const {
  if (!useColorTemperature_) return color_;
  const Color t = ColorOfTemperature(colorTemperature_);
  return {color_.r * t.r, color_.g * t.g, color_.b * t.b, color_.a};
}

// A curve fit of the black-body locus in 8-bit sRGB steps, in hundreds of
// kelvin: red is full up to 6600 K and falls above, green rises with a
// logarithm below and falls above, blue is zero up to 1900 K and full from
// 6600 K.
Color Light::ColorOfTemperature(float kelvin) {
  const double t = static_cast<double>(Mathf::Clamp(kelvin, kMinColorTemperature, kMaxColorTemperature)) / 100.0;
  double r = 255.0;
  double g = 0.0;
  double b = 255.0;
  if (t <= 66.0) {
    g = 99.4708025861 * std::log(t) - 161.1195681661;
    b = t <= 19.0 ? 0.0 : 138.5177312231 * std::log(t - 10.0) - 305.0447927307;
  } else {
    r = 329.698727446 * std::pow(t - 60.0, -0.1332047592);
    g = 288.1221695283 * std::pow(t - 60.0, -0.0755148492);
  }
  const auto channel = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 255.0) / 255.0); };
  return {channel(r), channel(g), channel(b), 1.0f};
}

}  // namespace platform
