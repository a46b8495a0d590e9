// epoxy's GL header must come before any Khronos header.
#include "vexa/platform/render/gl/gl_shaders.h"

#include <algorithm>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/shader.h"

namespace platform {

namespace {

// Attribute locations shared by every mesh program (see GpuMesh::Upload),
// and the skinning both the surface and the shadow caster programs pose
// their vertices with: up to four bones per vertex, weighted.
constexpr const char* kMeshInputs = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aBoneWeights;
layout(location = 5) in ivec4 aBoneIndices;
uniform mat4 uModel;
uniform mat4 uViewProjection;
#ifdef SKINNED
uniform mat4 uBones[MAX_BONES];
mat4 Skin() {
  return aBoneWeights.x * uBones[aBoneIndices.x] + aBoneWeights.y * uBones[aBoneIndices.y] +
         aBoneWeights.z * uBones[aBoneIndices.z] + aBoneWeights.w * uBones[aBoneIndices.w];
}
#else
mat4 Skin() { return mat4(1.0); }
#endif
)";

// Goes after kMeshInputs, which supplies aPosition, Skin() and the matrices, so this text doesn't
// compile alone. The normal is left at whatever length skinning and uNormalMatrix give it; the
// fragment stage normalises it and copes with zero length. _MainTex_ST holds the tiling in xy and
// the offset in zw: with (2, 2, 0.5, 0) the coordinate (0.25, 0.5) becomes (1, 1).
constexpr const char* kSurfaceVertex = R"(
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat3 uNormalMatrix;
uniform vec4 _MainTex_ST;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
void main() {
  mat4 skin = Skin();
  vec4 local = skin * vec4(aPosition, 1.0);
  vec3 normal = mat3(skin) * aNormal;
  vec4 world = uModel * local;
  vWorldPosition = world.xyz;
  vNormal = uNormalMatrix * normal;
  vColor = aColor;
  vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
  gl_Position = uViewProjection * world;
}
)";

// Colour: the material colour times the vertex colour times the main texture.
// Lit variants add the ambient light and up to MAX_LIGHTS lights: type 0
// directional (xyz: the direction it shines), 1 point, 2 spot (xyz: position).
// Point and spot light fades as (1 - (d / range)^2)^2; spot light also fades
// over the outer fifth of its cone. THIN surfaces take each light whichever
// way they face: in full from the front, half from behind. Shadow slot -1:
// none, 0: the directional map, 1..: a layer of the spot maps. Fog modes: 0
// off, 1 linear, 2 exponential, 3 exponential squared.
constexpr const char* kSurfaceFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParameters;
#ifdef LIT
uniform vec3 uAmbient;
uniform vec4 _EmissionColor;
uniform int uLightCount;
uniform vec4 uLightPosition[MAX_LIGHTS];
uniform vec4 uLightColor[MAX_LIGHTS];
uniform vec4 uLightSpot[MAX_LIGHTS];
uniform vec4 uLightShadow[MAX_LIGHTS];
uniform int uReceiveShadows;
uniform sampler2DShadow uDirectionalShadow;
uniform sampler2DArrayShadow uSpotShadow;
uniform mat4 uDirectionalShadowMatrix;
uniform mat4 uSpotShadowMatrix[MAX_SPOT_SHADOWS];
uniform vec2 uShadowTexel;
#endif
#ifdef SOFT_EDGES
uniform sampler2D uDepthTexture;
uniform vec4 uDepthParameters;
uniform float _SoftFade;
#endif
out vec4 oColor;

#ifdef LIT
float ShadowTaps(vec3 p, int slot, float radius) {
  float sum = 0.0;
  float count = 0.0;
  int r = radius > 0.0 ? 1 : 0;
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      vec2 offset = vec2(float(x), float(y)) * uShadowTexel * radius;
      if (slot == 0)
        sum += texture(uDirectionalShadow, vec3(p.xy + offset, p.z));
      else
        sum += texture(uSpotShadow, vec4(p.xy + offset, float(slot - 1), p.z));
      count += 1.0;
    }
  return sum / count;
}

float Shadow(int i, vec3 n) {
  vec4 s = uLightShadow[i];
  int slot = int(s.x);
  if (slot < 0 || uReceiveShadows == 0) return 1.0;
  vec4 world = vec4(vWorldPosition + n * s.z, 1.0);
  vec4 p = slot == 0 ? uDirectionalShadowMatrix * world : uSpotShadowMatrix[slot - 1] * world;
  if (p.w <= 0.0) return 1.0;
  p.xyz /= p.w;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  float lit = ShadowTaps(p.xyz, slot, s.w);
  return mix(1.0, lit, s.y);
}
#endif

void main() {
  vec4 base = _Color * vColor * texture(_MainTex, vUV);
  vec3 color = base.rgb;
#ifdef LIT
  float len = length(vNormal);
  vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0);
  vec3 light = uAmbient;
  for (int i = 0; i < uLightCount; ++i) {
    vec4 lp = uLightPosition[i];
    vec4 lc = uLightColor[i];
    int type = int(lp.w);
    vec3 toLight;
    float attenuation = 1.0;
    if (type == 0) {
      toLight = -lp.xyz;
    } else {
      vec3 d = lp.xyz - vWorldPosition;
      float dist = length(d);
      toLight = dist > 1e-6 ? d / dist : vec3(0.0, 1.0, 0.0);
      float k = clamp(1.0 - (dist * dist) / max(lc.a * lc.a, 1e-6), 0.0, 1.0);
      attenuation = k * k;
      if (type == 2) {
        float cosOuter = uLightSpot[i].w;
        float c = dot(-toLight, uLightSpot[i].xyz);
        attenuation *= smoothstep(cosOuter, cosOuter + (1.0 - cosOuter) * 0.2, c);
      }
    }
#ifdef THIN
    // A thin medium scatters what reaches it: lit from behind half as much.
    float lambert = 0.75 + 0.25 * dot(n, toLight);
#else
    float lambert = max(dot(n, toLight), 0.0);
#endif
    if (lambert > 0.0 && attenuation > 0.0) light += lc.rgb * (lambert * attenuation * Shadow(i, n));
  }
  color *= light;
#ifdef EMISSION
  color += _EmissionColor.rgb;
#endif
#endif
  float alpha = base.a;
#ifdef SOFT_EDGES
  vec2 at = gl_FragCoord.xy * uDepthParameters.zw;
  float nearPlane = uDepthParameters.x;
  float farPlane = uDepthParameters.y;
  float scene = texture(uDepthTexture, at).r * 2.0 - 1.0;
  float self = gl_FragCoord.z * 2.0 - 1.0;
  float sceneLinear = 2.0 * nearPlane * farPlane / (farPlane + nearPlane - scene * (farPlane - nearPlane));
  float selfLinear = 2.0 * nearPlane * farPlane / (farPlane + nearPlane - self * (farPlane - nearPlane));
  alpha *= clamp((sceneLinear - selfLinear) / max(_SoftFade, 1e-4), 0.0, 1.0);
#endif
  float d = distance(vWorldPosition, uCameraPosition);
  float fog = 0.0;
  if (uFogMode == 1) {
    float span = uFogParameters.z - uFogParameters.y;
    fog = span > 0.0 ? clamp((d - uFogParameters.y) / span, 0.0, 1.0) : (d >= uFogParameters.z ? 1.0 : 0.0);
  } else if (uFogMode == 2) {
    fog = 1.0 - exp(-uFogParameters.x * d);
  } else if (uFogMode == 3) {
    float x = uFogParameters.x * d;
    fog = 1.0 - exp(-x * x);
  }
#ifdef ADDITIVE
  // Added light fades into the fog instead of taking its colour.
  oColor = vec4(color * alpha * (1.0 - fog), 1.0);
#else
  oColor = vec4(mix(color, uFogColor, fog), alpha);
#endif
}
)";

// Shares Skin() with the surface program, so a skinned mesh casts the shadow of the pose it is
// drawn in. vPosed is taken before uModel is applied, which keeps it in local space. The fragment
// stage doesn't read it; it matters when Caster links the program with vPosed as its feedback
// varying.
constexpr const char* kCasterVertex = R"(
out vec3 vPosed;  // the posed vertex in the renderer's space, for checks
void main() {
  vec4 local = Skin() * vec4(aPosition, 1.0);
  vPosed = local.xyz;
  gl_Position = uViewProjection * uModel * local;
}
)";

// An empty main is enough for a depth-only pass: the rasteriser writes the fragment's depth
// without any colour output.
constexpr const char* kCasterFragment = R"(
void main() {}
)";

// Pixels from the lower left corner; or, with uWorld, points of a plane
// (z = 0) that uToClip takes to clip space.
constexpr const char* kOverlayVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
uniform int uWorld;
uniform mat4 uToClip;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uWorld != 0 ? uToClip * vec4(aPosition, 0.0, 1.0)
                            : vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With uTextured at 0 the vertex colour is used as it is and the texture doesn't affect the
// result. Otherwise the texture multiplies it, so a white vertex colour shows the texture
// unchanged.
constexpr const char* kOverlayFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uTextured;
out vec4 oColor;
void main() {
  oColor = uTextured != 0 ? vColor * texture(uTexture, vUV) : vColor;
}
)";

// Puts the text in front of a shader body that GLSL needs there: #version has to come before
// anything but comments and white space. The array limits are written from the C++ constants, so
// the uniform arrays in the shaders can't drift from the sizes the C++ side counts with. `defines`
// must be whole lines, each ended by a newline, because the next piece of source is appended
// straight after it.
std::string Header(const std::string& defines) {
  return fmt::format("#version 330 core\n#define MAX_LIGHTS {}\n#define MAX_SPOT_SHADOWS {}\n#define MAX_BONES {}\n{}",
                     kMaxLightsPerObject, kMaxSpotShadows, kMaxSkinBones, defines);
}

// Returns the shader name, which the caller then owns, or 0 with the driver's message in `log`. On
// success `log` is left untouched, and after a failure there is nothing for the caller to delete.
GLuint Compile(GLenum kind, const std::string& source, std::string& log) {
  const GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  // A null length array tells GL that the text ends at its terminating zero. GL copies the text
  // during this call, so `source` needn't outlive it.
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  // Longer messages are cut to fit the buffer; GL still ends them with a zero, so the assignment
  // to `log` reads a proper string.
  char message[2048] = {};
  glGetShaderInfoLog(shader, sizeof message, nullptr, message);
  log = message;
  glDeleteShader(shader);
  return 0;
}

// Takes over the shaders passed in: they are deleted whether or not linking succeeds, so callers
// must not use or delete them afterwards. Returns the program, owned by the caller, or 0 with the
// message in `log`. `feedback` names one vertex output to record by transform feedback, or is null
// for none.
GLuint Link(std::initializer_list<GLuint> shaders, std::string& log, const char* feedback = nullptr) {
  const GLuint program = glCreateProgram();
  for (GLuint s : shaders) glAttachShader(program, s);
  // The list of recorded outputs takes effect at the next link, so it has to be set before
  // glLinkProgram.
  if (feedback != nullptr) glTransformFeedbackVaryings(program, 1, &feedback, GL_INTERLEAVED_ATTRIBS);
  glLinkProgram(program);
  // Deleting an attached shader just marks it; GL frees it once the program it is attached to is
  // deleted. No later clean-up has to remember the shader names.
  for (GLuint s : shaders) glDeleteShader(s);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == GL_TRUE) return program;
  char message[2048] = {};
  glGetProgramInfoLog(program, sizeof message, nullptr, message);
  log = message;
  glDeleteProgram(program);
  return 0;
}

}  // namespace

// Both sources must be complete, #version line included, since nothing is added here. `log` ends
// up with the message of the first stage that failed, as the later steps are then skipped.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment, std::string& log, const char* feedback) {
  const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  if (vs == 0) return 0;
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
  if (fs == 0) {
    // Link would have deleted the vertex shader, but it isn't reached on this path.
    glDeleteShader(vs);
    return 0;
  }
  return Link({vs, fs}, log, feedback);
}

// Works like BuildProgram with a single stage, and `source` again needs its own #version line.
// Compute shaders are core from OpenGL 4.3, so the context must offer them.
GLuint BuildComputeProgram(const std::string& source, std::string& log) {
  const GLuint cs = Compile(GL_COMPUTE_SHADER, source, log);
  return cs != 0 ? Link({cs}, log) : 0;
}

// Returns the program for one combination of shader, keywords and skinning, building it at the
// first request. Null means that it didn't build and the caller has nothing to draw with. The
// pointer leads into the cache and is dead after Release or Forget. Needs a current context; a
// call that builds leaves no program bound, so callers should bind theirs after it.
const SurfaceProgram* ShaderCache::Surface(const Shader& shader, std::uint32_t keywordMask, bool skinned) {
  // Bit 0 is the skinning flag, bits 1 to 32 the keyword mask, and the shader index starts at bit
  // 40, so the parts can't overlap. Index 3 with mask 5 and skinning gives (3 << 40) + 11, as 5 <<
  // 1 is 10 and the flag adds 1.
  const std::uint64_t key = (static_cast<std::uint64_t>(shader.index()) << 40) |
                            (static_cast<std::uint64_t>(keywordMask) << 1) | (skinned ? 1u : 0u);
  auto found = surfaces_.find(key);
  // Failed builds are in the map too, with program 0. They are answered with null here, so a
  // broken shader is neither compiled nor logged again every frame.
  if (found != surfaces_.end()) return found->second.program != 0 ? &found->second : nullptr;

  const ShaderInfo& info = shader.info();
  std::string defines;
  if (info.lit) defines += "#define LIT\n";
  if (info.blend == ShaderBlend::Additive) defines += "#define ADDITIVE\n";
  if (info.program == ShaderProgram::ThinSurface) defines += "#define THIN\n";
  if (skinned) defines += "#define SKINNED\n";
  // Bit i of the mask stands for keyword i in the shader's declared order. A leading underscore is
  // dropped to match the names the sources test: "_EMISSION" becomes EMISSION. In the surface
  // source EMISSION sits inside the LIT block, so it changes nothing for an unlit shader.
  for (std::size_t i = 0; i < info.keywords.size(); ++i)
    if ((keywordMask >> i) & 1u) defines += fmt::format("#define {}\n", info.keywords[i][0] == '_' ? info.keywords[i] + 1 : info.keywords[i]);
  std::string log;
  SurfaceProgram p;
  const char* vertexBody = kSurfaceVertex;
  const char* fragmentBody = kSurfaceFragment;
  const char* effectDefines = "";
  // The surface bodies are the defaults; shaders with an effect program get their own sources
  // here. This must come before the build below, as both the bodies and the extra defines go into
  // it.
  if (LightEffectProgramSources(info.program, vertexBody, fragmentBody, effectDefines)) defines += effectDefines;
  // Both stages get the same defines, so their conditional parts agree. kMeshInputs goes to the
  // vertex stage alone, because it declares vertex attributes.
  p.program = BuildProgram(Header(defines) + kMeshInputs + vertexBody, Header(defines) + fragmentBody, log);
  if (p.program == 0) {
    Debug::LogError(fmt::format("GlRenderer: the program of shader '{}' does not build; its materials are not drawn: {}",
                                shader.name(), log));
  } else {
    const GLuint g = p.program;
    auto at = [g](const char* name) { return glGetUniformLocation(g, name); };
    // The values are matched by position, so this order must follow the members of `u`. A uniform
    // that this variant doesn't use gets location -1, which glUniform calls silently ignore; an
    // unlit variant therefore needs no special case for the light uniforms.
    p.u = {at("uModel"),           at("uNormalMatrix"),     at("uViewProjection"),
           at("uBones"),           at("uAmbient"),          at("uLightCount"),
           at("uLightPosition"),   at("uLightColor"),       at("uLightSpot"),
           at("uLightShadow"),     at("uReceiveShadows"),   at("uDirectionalShadowMatrix"),
           at("uSpotShadowMatrix"), at("uShadowTexel"),     at("uCameraPosition"),
           at("uFogMode"),         at("uFogColor"),         at("uFogParameters"),
           at("uDepthParameters")};
    // glUniform1i writes to the bound program, hence the binding. Sampler units are stored in the
    // program, so setting them once here is enough for its whole life.
    glUseProgram(g);
    // Each shader property is the uniform of its name; textures take units
    // from kMaterialTextureUnit on, in the order the shader declares them.
    int unit = kMaterialTextureUnit;
    // The property slots are a fixed array, so properties past kMaxProperties get none.
    p.propertyCount = static_cast<int>(std::min<std::size_t>(info.properties.size(), SurfaceProgram::kMaxProperties));
    for (int i = 0; i < p.propertyCount; ++i) {
      const ShaderProperty& prop = info.properties[static_cast<std::size_t>(i)];
      p.properties[i].id = Shader::PropertyToID(prop.name);
      p.properties[i].location = at(prop.name);
      // The count goes up for textures alone: a colour, a texture, a number and a texture get -1,
      // the first unit, -1 and the next one. A texture that this variant doesn't sample still
      // takes its unit, which keeps the numbering equal across a shader's variants.
      p.properties[i].unit = prop.type == ShaderPropertyType::Texture ? unit++ : -1;
      if (p.properties[i].unit >= 0) glUniform1i(p.properties[i].location, p.properties[i].unit);
    }
    // Samplers start at unit 0, and GL refuses to draw when samplers of different types share a
    // unit. The shadow samplers differ in type from the plain 2D ones, so they need units of their
    // own.
    glUniform1i(at("uDirectionalShadow"), kDirectionalShadowUnit);
    glUniform1i(at("uSpotShadow"), kSpotShadowUnit);
    glUniform1i(at("uDepthTexture"), kDepthTextureUnit);
    glUseProgram(0);
  }
  // Stored even when the build failed, so that the lookup at the top finds the failure next time.
  auto& entry = surfaces_[key] = p;
  return entry.program != 0 ? &entry : nullptr;
}

// Builds one of four variants at its first request and keeps it. `capture` gives a program that
// records vPosed by transform feedback. Null means the variant didn't build; that is logged once
// and not tried again until Forget.
const CasterProgram* ShaderCache::Caster(bool skinned, bool capture) {
  // Skinning counts 1 and capture 2, giving 0 to 3: a skinned capture program is at 3. casters_
  // and castersTried_ share this index.
  const int index = (skinned ? 1 : 0) + (capture ? 2 : 0);
  CasterProgram& p = casters_[index];
  if (!castersTried_[index]) {
    castersTried_[index] = true;
    const std::string defines = skinned ? "#define SKINNED\n" : "";
    std::string log;
    p.program = BuildProgram(Header(defines) + kMeshInputs + kCasterVertex, Header(defines) + kCasterFragment, log,
                             capture ? "vPosed" : nullptr);
    if (p.program == 0) {
      Debug::LogError(fmt::format("GlRenderer: the shadow caster program does not build; no shadows: {}", log));
    } else {
      p.model = glGetUniformLocation(p.program, "uModel");
      p.viewProjection = glGetUniformLocation(p.program, "uViewProjection");
      p.bones = glGetUniformLocation(p.program, "uBones");
    }
  }
  return p.program != 0 ? &p : nullptr;
}

// Builds the overlay program at the first request; null if that failed, which is logged once. It
// goes without kMeshInputs because its vertices are laid out differently: location 1 is the
// texture coordinate here, but the normal in a mesh.
const OverlayProgram* ShaderCache::Overlay() {
  if (!overlayTried_) {
    overlayTried_ = true;
    std::string log;
    overlay_.program = BuildProgram(Header("") + kOverlayVertex, Header("") + kOverlayFragment, log);
    if (overlay_.program == 0) {
      Debug::LogError(fmt::format("GlRenderer: the screen overlay program does not build; no text: {}", log));
    } else {
      overlay_.screenSize = glGetUniformLocation(overlay_.program, "uScreenSize");
      overlay_.textured = glGetUniformLocation(overlay_.program, "uTextured");
      overlay_.world = glGetUniformLocation(overlay_.program, "uWorld");
      overlay_.toClip = glGetUniformLocation(overlay_.program, "uToClip");
      // The sampler's unit never changes, so it is set once while the program is bound. A first
      // call thus ends with no program bound.
      glUseProgram(overlay_.program);
      glUniform1i(glGetUniformLocation(overlay_.program, "uTexture"), kMainTextureUnit);
      glUseProgram(0);
    }
  }
  return overlay_.program != 0 ? &overlay_ : nullptr;
}

// Deletes the programs and then clears the records, so it needs the context that made them to be
// current. Pointers handed out earlier must not be used afterwards. The cache itself stays usable
// and builds again on demand.
void ShaderCache::Release() {
  for (auto& entry : surfaces_)
    if (entry.second.program != 0) glDeleteProgram(entry.second.program);
  for (CasterProgram& c : casters_)
    if (c.program != 0) glDeleteProgram(c.program);
  if (overlay_.program != 0) glDeleteProgram(overlay_.program);
  Forget();
}

// Makes no GL calls, so it also works when the context is already gone. With a living context use
// Release, since the programs would otherwise stay allocated with nothing left to name them.
void ShaderCache::Forget() {
  surfaces_.clear();
  // Covers the four indices that Caster can compute. Resetting the tried flags matters as much as
  // the programs: a flag left on would make Caster return null without building.
  for (int i = 0; i < 4; ++i) {
    casters_[i] = CasterProgram{};
    castersTried_[i] = false;
  }
  overlay_ = OverlayProgram{};
  overlayTried_ = false;
}

}  // namespace platform
