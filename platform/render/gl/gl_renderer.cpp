// epoxy's GL header must come before any Khronos header.
#include <epoxy/gl.h>

#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "platform/app/debug.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_driver_scope.h"
#include "platform/render/gl/window.h"
#include "platform/render/image_file.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/render/screen_capture.h"

namespace platform {

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vColor = aColor;
  gl_Position = uViewProjection * world;
}
)";

// Lambert lighting from the directional lights plus ambient, then fog by the
// distance from the camera. Fog modes: 0 off, 1 linear, 2 exponential,
// 3 exponential squared.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform vec3 uLightDirection[4];
uniform vec3 uLightColor[4];
uniform vec3 uCameraPosition;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParameters;
out vec4 oColor;
void main() {
  float len = length(vNormal);
  vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0);
  vec3 light = uAmbient;
  for (int i = 0; i < uLightCount; ++i)
    light += uLightColor[i] * max(dot(n, -uLightDirection[i]), 0.0);
  vec4 base = uColor * vColor;
  vec3 color = base.rgb * light;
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
  oColor = vec4(mix(color, uFogColor, fog), base.a);
}
)";

// An offscreen colour and depth image.
struct Target {
  GLuint framebuffer = 0;
  GLuint color = 0;
  GLuint depth = 0;
  int width = 0;
  int height = 0;

  bool Ensure(int w, int h) {
    if (framebuffer != 0 && width == w && height == h) return true;
    Release();
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    width = w;
    height = h;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Release();
      return false;
    }
    return true;
  }
  void Release() {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (color != 0) glDeleteRenderbuffers(1, &color);
    if (depth != 0) glDeleteRenderbuffers(1, &depth);
    *this = Target{};
  }
  // Rows top to bottom.
  void Read(std::vector<std::uint8_t>& rgba) const {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                       rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)),
                       rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)));
  }
};

GLuint CompileShader(GLenum kind, const char* source, std::string& log) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char text[1024] = {};
  glGetShaderInfoLog(shader, sizeof text, nullptr, text);
  log = text;
  glDeleteShader(shader);
  return 0;
}

// Camera order: rising depth, ties in creation order.
bool DrawsBefore(const Camera* a, const Camera* b) {
  if (a->depth() != b->depth()) return a->depth() < b->depth();
  return a->GetInstanceID() < b->GetInstanceID();
}

}  // namespace

struct GlRenderer::Impl {
  explicit Impl(Window& w) : window(w) {}

  Window& window;
  int generation = 0;  // the window context our GL objects belong to
  bool broken = false;  // the program failed to build for this context

  GLuint program = 0;
  GLuint vertexArray = 0;
  struct Uniforms {
    GLint model, normalMatrix, viewProjection, color, ambient, lightCount, lightDirection, lightColor,
        cameraPosition, fogMode, fogColor, fogParameters;
  } u{};

  Target frame;
  Target capture;
  bool hasFrame = false;
  RenderStats stats;

  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<ScreenshotRequest> requests;
  std::vector<std::uint8_t> pixels;

  bool Prepare();
  void ForgetGpuObjects();
  void ReleaseGpuObjects();
  bool BuildProgram();
  void Collect();
  void DrawFrame(Target& target, int width, int height);
  void DrawCamera(const Camera& camera, int width, int height);
  void FulfilRequests();
  void Show();
};

bool GlRenderer::Impl::Prepare() {
  if (!window.isOpen() || !window.MakeCurrent()) return false;
  if (generation != window.contextGeneration()) {
    // A new context: whatever we made belongs to the old one, which is gone.
    ForgetGpuObjects();
    generation = window.contextGeneration();
    broken = !BuildProgram();
  }
  return !broken;
}

void GlRenderer::Impl::ForgetGpuObjects() {
  program = 0;
  vertexArray = 0;
  frame = Target{};
  capture = Target{};
  hasFrame = false;
  broken = false;
}

void GlRenderer::Impl::ReleaseGpuObjects() {
  if (program != 0) glDeleteProgram(program);
  if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
  frame.Release();
  capture.Release();
  ForgetGpuObjects();
}

bool GlRenderer::Impl::BuildProgram() {
  std::string log;
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexShader, log);
  const GLuint fs = vs != 0 ? CompileShader(GL_FRAGMENT_SHADER, kFragmentShader, log) : 0;
  if (fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    Debug::LogError(fmt::format("GlRenderer: a shader does not compile, nothing will be drawn: {}", log));
    return false;
  }
  program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char text[1024] = {};
    glGetProgramInfoLog(program, sizeof text, nullptr, text);
    Debug::LogError(fmt::format("GlRenderer: the shaders do not link, nothing will be drawn: {}", text));
    glDeleteProgram(program);
    program = 0;
    return false;
  }
  u.model = glGetUniformLocation(program, "uModel");
  u.normalMatrix = glGetUniformLocation(program, "uNormalMatrix");
  u.viewProjection = glGetUniformLocation(program, "uViewProjection");
  u.color = glGetUniformLocation(program, "uColor");
  u.ambient = glGetUniformLocation(program, "uAmbient");
  u.lightCount = glGetUniformLocation(program, "uLightCount");
  u.lightDirection = glGetUniformLocation(program, "uLightDirection");
  u.lightColor = glGetUniformLocation(program, "uLightColor");
  u.cameraPosition = glGetUniformLocation(program, "uCameraPosition");
  u.fogMode = glGetUniformLocation(program, "uFogMode");
  u.fogColor = glGetUniformLocation(program, "uFogColor");
  u.fogParameters = glGetUniformLocation(program, "uFogParameters");
  glGenVertexArrays(1, &vertexArray);
  return true;
}

void GlRenderer::Impl::Collect() {
  cameras = Camera::allCameras();
  std::stable_sort(cameras.begin(), cameras.end(), DrawsBefore);
  Runtime::Current().FindObjectsOfType(lights, false);
  std::erase_if(lights, [](const Light* l) { return !l->enabled() || l->type() != LightType::Directional; });
  if (lights.size() > static_cast<std::size_t>(kMaxDirectionalLights)) lights.resize(kMaxDirectionalLights);
}

void GlRenderer::Impl::DrawFrame(Target& target, int width, int height) {
  if (!target.Ensure(width, height)) {
    Debug::LogWarning(fmt::format("GlRenderer: no {}x{} offscreen image could be made", width, height));
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  stats = {};
  for (const Camera* camera : cameras) DrawCamera(*camera, width, height);
}

void GlRenderer::Impl::DrawCamera(const Camera& camera, int width, int height) {
  // The normalised viewport on this image, whole pixels.
  const Rect r = camera.rect();
  const auto w = static_cast<float>(width);
  const auto h = static_cast<float>(height);
  const int x0 = static_cast<int>(std::lround(r.xMin() * w));
  const int y0 = static_cast<int>(std::lround(r.yMin() * h));
  const int x1 = static_cast<int>(std::lround(r.xMax() * w));
  const int y1 = static_cast<int>(std::lround(r.yMax() * h));
  if (x1 <= x0 || y1 <= y0) return;
  glViewport(x0, y0, x1 - x0, y1 - y0);
  glScissor(x0, y0, x1 - x0, y1 - y0);
  glEnable(GL_SCISSOR_TEST);
  const CameraClearFlags flags = camera.clearFlags();
  if (flags == CameraClearFlags::Skybox || flags == CameraClearFlags::SolidColor) {
    const Color c = camera.backgroundColor();
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (flags == CameraClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  ++stats.cameras;
}

void GlRenderer::Impl::FulfilRequests() {
  for (const ScreenshotRequest& request : requests) {
    const Target* source = &frame;
    if (request.superSize > 1) {
      DrawFrame(capture, frame.width * request.superSize, frame.height * request.superSize);
      source = &capture;
    }
    if (source->framebuffer == 0) continue;
    source->Read(pixels);
    const FileStatus written = WritePng(request.path, pixels, source->width, source->height);
    if (!written)
      Debug::LogWarning(fmt::format("GlRenderer: the screenshot was not written: {}", written.message));
  }
}

void GlRenderer::Impl::Show() {
  if (window.surface() == WindowSurface::EglSurfaceless || frame.framebuffer == 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, window.drawableWidth(), window.drawableHeight(),
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  window.Present();
}

GlRenderer::GlRenderer(Window& window) : impl_(std::make_unique<Impl>(window)) {}

GlRenderer::~GlRenderer() {
  Impl& m = *impl_;
  if (m.generation != 0 && m.generation == m.window.contextGeneration() && m.window.MakeCurrent()) {
    DriverScope scope;
    m.ReleaseGpuObjects();
  }
}

void GlRenderer::Render() {
  Impl& m = *impl_;
  ScreenCapture::TakeRequests(m.requests);
  DriverScope scope;
  if (!m.Prepare()) {
    if (!m.requests.empty()) Debug::LogWarning("GlRenderer: no frame was drawn, so no screenshot was written");
    return;
  }
  m.Collect();
  m.DrawFrame(m.frame, m.window.drawableWidth(), m.window.drawableHeight());
  m.hasFrame = m.frame.framebuffer != 0;
  const RenderStats shown = m.stats;  // of this frame, not of its larger copies
  m.FulfilRequests();
  m.stats = shown;
  m.Show();
}

bool GlRenderer::hasFrame() const { return impl_->hasFrame; }
const RenderStats& GlRenderer::lastFrameStats() const { return impl_->stats; }

bool GlRenderer::ReadLastFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
  Impl& m = *impl_;
  if (!m.hasFrame || m.generation != m.window.contextGeneration()) return false;
  DriverScope scope;
  if (!m.window.MakeCurrent()) return false;
  m.frame.Read(rgba);
  width = m.frame.width;
  height = m.frame.height;
  return true;
}

bool GlRenderer::SaveLastFrame(const std::filesystem::path& path) const {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
  if (!ReadLastFrame(rgba, width, height)) {
    Debug::LogWarning(fmt::format("GlRenderer: no frame was drawn, so {} was not written", path.string()));
    return false;
  }
  const FileStatus written = WritePng(path, rgba, width, height);
  if (!written) Debug::LogWarning(fmt::format("GlRenderer: the frame was not written: {}", written.message));
  return written.ok();
}

}  // namespace platform
