#pragma once
// Shader: one of the renderer's own GLSL programs, found by name. A shader
// says how its surfaces are drawn (lit or unlit, blending, depth writes, its
// default render queue), which properties it reads (each with a type and a
// default) and which keywords switch parts of it on. The GPU programs behind
// them live in render/gl; this header is the data the rest of the code sees.
//
// Each property is a uniform of the same name in the GLSL program ("_Color",
// "_MainTex"); "_MainTex_ST" scales (xy) and offsets (zw) the texture
// coordinates. Property names map to small integer ids (PropertyToID), the same id for the
// same name for the whole process. Global keywords apply to every material on
// top of its own.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Render queues: lower draws first. Queues from kTransparentQueueStart on are
// drawn after the opaque ones, back to front, blended.
namespace RenderQueue {
inline constexpr int kBackground = 1000;
inline constexpr int kGeometry = 2000;
inline constexpr int kAlphaTest = 2450;
inline constexpr int kTransparentQueueStart = 2501;
inline constexpr int kTransparent = 3000;
inline constexpr int kOverlay = 4000;
}  // namespace RenderQueue

enum class ShaderBlend {
  Opaque,      // replaces what is behind
  AlphaBlend,  // source alpha over what is behind
  Additive,    // adds its colour times its alpha
};

enum class ShaderPropertyType {
  Color,    // linear RGBA
  Float,
  Vector,   // four floats
  Texture,  // a 2D texture, sampled with the texture's own wrap and filter
};

struct ShaderProperty {
  const char* name;
  ShaderPropertyType type;
  float defaultValue[4];  // a colour or vector; a float in [0]; textures default to white
};

// The program the GL renderer builds for a shader; each names one GLSL body.
enum class ShaderProgram : std::uint8_t {
  Surface,  // the lit or unlit surface body with its keyword variants
  // The same body lit as a thin medium (smoke, dust): each light reaches it
  // whichever way it faces, as it does a camera-facing particle.
  ThinSurface,
  // Vehicle light effects (gl/light_effect_shaders.cpp).
  LightCone,         // additive beam: vertex alpha, edge and soft fades
  LightSplashDecal,  // additive base map times intensity and fade factor
  FakeShadow,        // darkens by vertex alpha times intensity, depth biased
  WheelBlur,         // vertex colour times tint, opacity times clamp01(_BlurIntensity)
};

struct ShaderInfo {
  const char* name;
  ShaderProgram program;
  bool lit;             // lit by the scene's lights and shadows
  ShaderBlend blend;
  bool depthWrite;      // off for blended shaders
  int renderQueue;      // default queue of its materials
  std::span<const ShaderProperty> properties;
  std::span<const char* const> keywords;  // at most kMaxKeywords
};

class Shader {
 public:
  static constexpr int kMaxKeywords = 16;

  // The shader of that name, or nullptr (the caller decides what to draw).
  static const Shader* Find(std::string_view name);
  // A stripped shader is left out of Find, as a shader that no material and
  // no always-included list keeps is left out of a build. None is stripped
  // when a runtime starts and ends.
  static void SetStripped(std::string_view name, bool stripped);
  // Every shader, in a fixed order.
  static std::span<const Shader> all();

  const std::string_view name() const { return info_->name; }
  const ShaderInfo& info() const { return *info_; }
  int renderQueue() const { return info_->renderQueue; }
  bool isTransparent() const { return info_->renderQueue >= RenderQueue::kTransparentQueueStart; }
  // Its place in all().
  int index() const;

  // The shader's declaration of a property, or nullptr when it reads no such property.
  const ShaderProperty* FindProperty(int propertyId) const;
  const ShaderProperty* FindProperty(std::string_view name) const;
  // Bit i set when keywords[i] is one of the shader's keywords and enabled
  // on the material (`materialKeywords`) or globally.
  std::uint32_t KeywordMask(std::span<const std::string> materialKeywords) const;

  // The id of a property name, made on first use; the same name always gives
  // the same id. Ids start at 1; 0 is never a property.
  static int PropertyToID(std::string_view name);
  // The name of an id, empty for an id never given out.
  static std::string_view PropertyName(int id);

  // Global keywords: on for every material.
  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);
  // Drops every global keyword (a runtime starting or ending).
  static void ResetGlobalKeywords();

  explicit constexpr Shader(const ShaderInfo* info) : info_(info) {}

 private:
  const ShaderInfo* info_;
};

}  // namespace platform
