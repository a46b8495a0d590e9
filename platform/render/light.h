#pragma once
// Light: a light source as data. The renderer lights lit surfaces with the
// ambient colour of RenderSettings plus the enabled lights: directional ones
// everywhere, point and spot lights within their range (fading to nothing at
// it), spot lights inside their cone. Directional and spot lights with shadows
// on cast them. A directional or spot light shines along its object's forward
// axis (+z).

#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/component.h"

namespace platform {

enum class LightType {
  Spot,         // a cone from the object's position along its forward axis
  Directional,  // parallel rays along the object's forward axis
  Point,        // all directions from the object's position
};

// Whether the light casts shadows: directional and spot lights do (Soft
// filters them more widely than Hard); point lights cast none.
enum class LightShadows {
  None,
  Hard,
  Soft,
};

// How the light is applied: per pixel or per vertex. Kept as data; the
// renderer lights every surface per pixel.
enum class LightRenderMode {
  Auto,
  ForcePixel,
  ForceVertex,
};

class Light : public Behaviour {
  PLATFORM_TYPE(Light, Behaviour, "platform.Light", 0)

 public:
  Light() = default;
  Light(const Light&) = default;

  LightType type() const { return type_; }
  void SetType(LightType type) { type_ = type; }
  Color color() const { return color_; }
  void SetColor(Color color) { color_ = color; }
  float intensity() const { return intensity_; }
  // Negative values are raised to 0.
  void SetIntensity(float value);
  float range() const { return range_; }
  // Negative values are raised to 0.
  void SetRange(float metres);
  float spotAngle() const { return spotAngle_; }
  // Full cone angle, clamped to [1, 179] degrees.
  void SetSpotAngle(float degrees);
  LightShadows shadows() const { return shadows_; }
  void SetShadows(LightShadows shadows) { shadows_ = shadows; }
  // How dark the shadow is, [0, 1] (clamped).
  float shadowStrength() const { return shadowStrength_; }
  void SetShadowStrength(float value);
  // Depth bias against self-shadowing, m (raised to 0).
  float shadowBias() const { return shadowBias_; }
  void SetShadowBias(float metres);
  LightRenderMode renderMode() const { return renderMode_; }
  void SetRenderMode(LightRenderMode mode) { renderMode_ = mode; }
  // With useColorTemperature the colour is tinted by the black-body colour of
  // colorTemperature (ColorOfTemperature); the renderer lights with the
  // product, which FilteredColor gives.
  bool useColorTemperature() const { return useColorTemperature_; }
  void SetUseColorTemperature(bool value) { useColorTemperature_ = value; }
  float colorTemperature() const { return colorTemperature_; }
  // Kelvin, clamped to [kMinColorTemperature, kMaxColorTemperature].
  void SetColorTemperature(float kelvin);
  static constexpr float kMinColorTemperature = 1000.0f;   // K
  static constexpr float kMaxColorTemperature = 40000.0f;  // K
  // The colour the light gives: its colour, times the colour of its
  // temperature when it uses one; alpha stays the colour's own.
  Color FilteredColor() const;
  // The colour of a black body at `kelvin` (clamped as above), each channel
  // 0..1, alpha 1: a fitted approximation that is white at about 6570 K,
  // reddish below and bluish above.
  static Color ColorOfTemperature(float kelvin);

 private:
  LightType type_ = LightType::Point;
  Color color_ = Color::white();         // linear 0..1
  float intensity_ = 1.0f;               // >= 0, multiplies the colour
  float range_ = 10.0f;                  // m, >= 0 (point and spot)
  float spotAngle_ = 30.0f;              // degrees, full cone, [1, 179] (spot)
  LightShadows shadows_ = LightShadows::None;
  float shadowStrength_ = 1.0f;          // [0, 1]
  float shadowBias_ = 0.05f;             // m, >= 0
  LightRenderMode renderMode_ = LightRenderMode::Auto;
  bool useColorTemperature_ = false;
  float colorTemperature_ = 6570.0f;     // K, [1000, 40000]
};

}  // namespace platform
