#pragma once
// Material: the look of a surface as data, an asset loaded by name
// (resources/<name>.json of type "platform.Material"): the shader it names,
// a main colour, and named float and colour properties.

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/color.h"
#include "platform/storage/asset.h"

namespace platform {

class Material : public Asset {
  PLATFORM_TYPE(Material, Asset, "platform.Material", 0)

 public:
  struct FloatProperty {
    std::string name;
    float value = 0.0f;
  };
  struct ColorProperty {
    std::string name;
    Color value;
  };

  Material() = default;
  Material(const Material&) = default;

  std::string shader = "Standard";       // shader looked up by name
  Color color = Color::white();          // main colour, linear 0..1
  int renderQueue = -1;                  // draw order; -1 takes the shader's
  std::vector<FloatProperty> floats;     // named values
  std::vector<ColorProperty> colors;     // named colours

  bool HasProperty(std::string_view name) const;
  // 0 (black) for a property the material does not have.
  float GetFloat(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  // Adds the property when missing.
  void SetFloat(std::string_view name, float value);
  void SetColor(std::string_view name, Color value);
};

}  // namespace platform

PLATFORM_FIELDS(platform::Material::FloatProperty, name, value)
PLATFORM_FIELDS(platform::Material::ColorProperty, name, value)
PLATFORM_FIELDS_DERIVED(platform::Material, platform::Asset, shader, color, renderQueue, floats, colors)
