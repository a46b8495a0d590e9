#pragma once
// The GLSL programs of the renderer: the surface program in its variants
// (one per shader, keyword set and skinning), the depth-only shadow caster
// and the screen-space overlay. Internal to platform/render/gl.

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace platform {

class Shader;
enum class ShaderProgram : std::uint8_t;

// The vertex and fragment bodies (and extra defines) of the light-effect
// programs; false for a program that is not one of them.
bool LightEffectProgramSources(ShaderProgram program, const char*& vertex, const char*& fragment,
                               const char*& defines);

inline constexpr int kMaxLightsPerObject = 8;
inline constexpr int kMaxSpotShadows = 4;
inline constexpr int kMaxSkinBones = 64;

// Texture units.
inline constexpr int kMainTextureUnit = 0;  // the overlay's texture
inline constexpr int kDirectionalShadowUnit = 1;
inline constexpr int kSpotShadowUnit = 2;
inline constexpr int kDepthTextureUnit = 3;
inline constexpr int kMaterialTextureUnit = 4;  // and up, one per texture property

struct SurfaceProgram {
  static constexpr int kMaxProperties = 16;
  struct Property {
    int id = 0;          // Shader::PropertyToID of its name
    GLint location = -1;  // the uniform of that name
    int unit = -1;        // texture unit, textures only
  };
  GLuint program = 0;
  struct {
    GLint model, normalMatrix, viewProjection, bones, ambient, lightCount, lightPosition, lightColor, lightSpot,
        lightShadow, receiveShadows, directionalShadowMatrix, spotShadowMatrix, shadowTexel, cameraPosition, fogMode,
        fogColor, fogParameters, depthParameters;
  } u{};
  Property properties[kMaxProperties];  // in the shader's declaration order
  int propertyCount = 0;
};

struct CasterProgram {
  GLuint program = 0;
  GLint model = -1, viewProjection = -1, bones = -1;
};

// Screen-space quads in pixels; with `world` set, points of a plane placed
// by `toClip` (interface quads in the 3D view).
struct OverlayProgram {
  GLuint program = 0;
  GLint screenSize = -1, textured = -1, world = -1, toClip = -1;
};

// Builds programs on first use, keyed by what they differ in; logs a program
// that does not build once and answers 0 for it from then on.
class ShaderCache {
 public:
  const SurfaceProgram* Surface(const Shader& shader, std::uint32_t keywordMask, bool skinned);
  // With capture, the posed vertices are written out by transform feedback.
  const CasterProgram* Caster(bool skinned, bool capture = false);
  const OverlayProgram* Overlay();
  void Release();  // with the context current
  void Forget();   // the context is gone

 private:
  std::unordered_map<std::uint64_t, SurfaceProgram> surfaces_;
  CasterProgram casters_[4];
  bool castersTried_[4] = {false, false, false, false};
  OverlayProgram overlay_;
  bool overlayTried_ = false;
};

// Compiles and links a vertex + fragment (or a compute) program; 0 and the
// driver's message in `log` on failure.
GLuint BuildProgram(const std::string& vertex, const std::string& fragment, std::string& log,
                    const char* feedback = nullptr);
GLuint BuildComputeProgram(const std::string& source, std::string& log);

}  // namespace platform
