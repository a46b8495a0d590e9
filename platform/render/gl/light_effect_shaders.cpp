// The GLSL bodies of the vehicle light-effect shaders: the additive headlight
// beam, the additive light-splash decal, the blob shadow and the blurred wheel. They take the
// surface program's inputs and view uniforms (gl_shaders.cpp), so the
// renderer draws them like any other surface.
#include "vexa/platform/render/gl/gl_shaders.h"
#include "vexa/platform/render/shader.h"

namespace platform {

namespace {

constexpr const char* kEffectVertex = R"(
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat3 uNormalMatrix;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
void main() {
  mat4 skin = Skin();
  vec4 world = uModel * (skin * vec4(aPosition, 1.0));
  vWorldPosition = world.xyz;
  vNormal = uNormalMatrix * (mat3(skin) * aNormal);
  vColor = aColor;
  vUV = aUV;
  gl_Position = uViewProjection * world;
#ifdef DEPTH_BIAS
  // Drawn a hair nearer than the ground it hovers over, so it never fights it.
  gl_Position.z -= 0.0002 * gl_Position.w;
#endif
}
)";

// Brightness: tint x intensity x vertex alpha, faded toward the silhouette
// (where the outward normal turns away from the view; _EdgeSoftness 0 is a
// hard shell) and, with SOFTFADE_ON, where the beam meets the scene's depth
// (_InvFade per metre of gap).
constexpr const char* kLightConeFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform vec4 _TintColor;
uniform float _Intensity;
uniform float _EdgeSoftness;
uniform float _InvFade;
uniform vec3 uCameraPosition;
#ifdef SOFTFADE_ON
uniform sampler2D uDepthTexture;
uniform vec4 uDepthParameters;
#endif
out vec4 oColor;
void main() {
  float brightness = vColor.a * _Intensity;
  if (_EdgeSoftness > 0.0) {
    float len = length(vNormal);
    vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0);
    vec3 toCamera = uCameraPosition - vWorldPosition;
    float d = length(toCamera);
    vec3 v = d > 1e-6 ? toCamera / d : vec3(0.0, 0.0, 1.0);
    brightness *= pow(clamp(abs(dot(n, v)), 1e-4, 1.0), _EdgeSoftness * 0.5);
  }
#ifdef SOFTFADE_ON
  vec2 at = gl_FragCoord.xy * uDepthParameters.zw;
  float nearPlane = uDepthParameters.x;
  float farPlane = uDepthParameters.y;
  float scene = texture(uDepthTexture, at).r * 2.0 - 1.0;
  float self = gl_FragCoord.z * 2.0 - 1.0;
  float sceneLinear = 2.0 * nearPlane * farPlane / (farPlane + nearPlane - scene * (farPlane - nearPlane));
  float selfLinear = 2.0 * nearPlane * farPlane / (farPlane + nearPlane - self * (farPlane - nearPlane));
  brightness *= clamp((sceneLinear - selfLinear) * _InvFade, 0.0, 1.0);
#endif
  oColor = vec4(_TintColor.rgb * max(brightness, 0.0), 1.0);
}
)";

constexpr const char* kLightSplashDecalFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform sampler2D Base_Map;
uniform float _Intensity;
uniform float _FadeFactor;
out vec4 oColor;
void main() {
  vec4 base = texture(Base_Map, vUV);
  oColor = vec4(base.rgb * (base.a * vColor.a * max(_Intensity, 0.0) * clamp(_FadeFactor, 0.0, 1.0)), 1.0);
}
)";

constexpr const char* kFakeShadowFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform float _Intensity;
out vec4 oColor;
void main() {
  oColor = vec4(0.0, 0.0, 0.0, clamp(vColor.a * _Intensity, 0.0, 1.0));
}
)";

// The blurred wheel: vertex colour (its streaks) times the tint; the blur
// value fades it in and saturates at 1.
constexpr const char* kWheelBlurFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform vec4 _Color;
uniform float _BlurIntensity;
out vec4 oColor;
void main() {
  vec4 c = _Color * vColor;
  oColor = vec4(c.rgb, c.a * clamp(_BlurIntensity, 0.0, 1.0));
}
)";

}  // namespace

bool LightEffectProgramSources(ShaderProgram program, const char*& vertex, const char*& fragment,
                               const char*& defines) {
  const char* body = nullptr;
  const char* extra = "";
  switch (program) {
    case ShaderProgram::LightCone:
      body = kLightConeFragment;
      break;
    case ShaderProgram::LightSplashDecal:
      body = kLightSplashDecalFragment;
      break;
    case ShaderProgram::FakeShadow:
      body = kFakeShadowFragment;
      extra = "#define DEPTH_BIAS\n";
      break;
    case ShaderProgram::WheelBlur:
      body = kWheelBlurFragment;
      break;
    case ShaderProgram::Surface:
    case ShaderProgram::ThinSurface:
      break;
  }
  if (body == nullptr) return false;
  vertex = kEffectVertex;
  fragment = body;
  defines = extra;
  return true;
}

}  // namespace platform
