#pragma once
// Light: a light source as data. The renderer lights surfaces with the
// enabled directional lights and the ambient colour of RenderSettings; point
// and spot lights are kept as data for the components that read them. A
// directional light shines along its object's forward axis (+z).

#include "platform/math/color.h"
#include "platform/scene/component.h"

namespace platform {

enum class LightType {
  Spot,         // a cone from the object's position along its forward axis
  Directional,  // parallel rays along the object's forward axis
  Point,        // all directions from the object's position
};

// Whether the light casts shadows; the renderer draws none yet.
enum class LightShadows {
  None,
  Hard,
  Soft,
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

 private:
  LightType type_ = LightType::Point;
  Color color_ = Color::white();         // linear 0..1
  float intensity_ = 1.0f;               // >= 0, multiplies the colour
  float range_ = 10.0f;                  // m, >= 0 (point and spot)
  float spotAngle_ = 30.0f;              // degrees, full cone, [1, 179] (spot)
  LightShadows shadows_ = LightShadows::None;
};

}  // namespace platform
