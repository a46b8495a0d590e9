#pragma once
// Material: the look of a surface as data, an asset loaded by name
// (resources/<name>.json of type "platform.Material"): the shader it names
// (render/shader.h), a main colour, shader keywords and named colour, float,
// vector and texture properties. A property the material has not set reads
// as the shader's default; one the shader does not know reads 0 (black,
// no texture). Properties are found by name or by id (Shader::PropertyToID).
// "_Color" is the main colour `color`; the lit shaders ("Standard",
// "Transparent") also call it "_BaseColor". "_MainTex" is the first texture
// property.
//
// A material is copied by its copy constructor (new Material(other)): the
// copy has its own values and shares the textures. Textures are borrowed:
// they must outlive the materials that name them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector4.h"
#include "vexa/platform/storage/asset.h"

namespace platform {

class Shader;
class Texture2D;

class Material : public Asset {
  PLATFORM_TYPE(Material, Asset, "platform.Material", 0)

 public:
  struct FloatProperty {
    std::string name;
    float value = 0.0f;
    mutable int id = 0;  // the name's id, filled on first lookup
  };
  struct ColorProperty {
    std::string name;
    Color value;
    mutable int id = 0;
  };
  struct VectorProperty {
    std::string name;
    Vector4 value;
    mutable int id = 0;
  };
  struct TextureProperty {
    std::string name;
    const Texture2D* value = nullptr;
    mutable int id = 0;
  };

  Material() = default;
  // A material of that shader (nullptr keeps "Standard").
  explicit Material(const Shader* shader);
  Material(const Material&) = default;

  // The material of objects made without one (GameObject::CreatePrimitive):
  // "Standard", white. One per runtime, owned by it.
  static Material* Default();

  std::string shader = "Standard";       // shader looked up by name
  Color color = Color::white();          // main colour ("_Color"), linear 0..1
  int renderQueue = -1;                  // draw order; -1 takes the shader's
  std::vector<FloatProperty> floats;     // named values
  std::vector<ColorProperty> colors;     // named colours
  std::vector<VectorProperty> vectors;   // named four-float values
  std::vector<std::string> keywords;     // shader keywords switched on
  std::vector<TextureProperty> textures; // named textures (set in code, not loaded)

  // The shader named by `shader`, or nullptr for a name no shader has.
  const Shader* shaderObject() const;
  void SetShader(const Shader* shader);
  // renderQueue, or the shader's queue when that is -1 (geometry without a shader).
  int GetRenderQueue() const;

  // Set on the material or declared by its shader.
  bool HasProperty(std::string_view name) const;
  bool HasProperty(int id) const;
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  Color GetColor(std::string_view name) const;
  Color GetColor(int id) const;
  Vector4 GetVector(std::string_view name) const;
  Vector4 GetVector(int id) const;
  const Texture2D* GetTexture(std::string_view name) const;
  const Texture2D* GetTexture(int id) const;
  // Adds the property when missing.
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  void SetColor(std::string_view name, Color value);
  void SetColor(int id, Color value);
  void SetVector(std::string_view name, Vector4 value);
  void SetVector(int id, Vector4 value);
  void SetTexture(std::string_view name, const Texture2D* texture);
  void SetTexture(int id, const Texture2D* texture);
  const Texture2D* mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(const Texture2D* texture) { SetTexture("_MainTex", texture); }

  // The material's own values, set or not (no shader default): false when unset.
  bool FindFloat(int id, float& out) const;
  bool FindColor(int id, Color& out) const;
  bool FindVector(int id, Vector4& out) const;
  bool FindTexture(int id, const Texture2D*& out) const;

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;

  // A shader name that no shader has.
  std::string LoadProblem() const override;
};

}  // namespace platform

PLATFORM_FIELDS(platform::Material::FloatProperty, name, value)
PLATFORM_FIELDS(platform::Material::ColorProperty, name, value)
PLATFORM_FIELDS(platform::Material::VectorProperty, name, value)
PLATFORM_FIELDS_DERIVED(platform::Material, platform::Asset, shader, color, renderQueue, floats, colors, vectors,
                        keywords)
