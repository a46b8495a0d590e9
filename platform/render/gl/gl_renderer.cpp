// epoxy's GL header must come before any Khronos header.
#include <epoxy/gl.h>

#include "platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/app/debug.h"
#include "platform/render/camera.h"
#include "platform/render/gl/gl_driver_scope.h"
#include "platform/render/gl/window.h"
#include "platform/render/image_file.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer.h"
#include "platform/render/screen_capture.h"
#include "platform/scene/game_object.h"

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

// A mesh's copy on the GPU: positions, normals and colours one block after
// another in one buffer, the triangle list in another, set up in a vertex array.
struct GpuMesh {
  GLuint vertexArray = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  std::uint64_t version = 0;
  std::uint64_t lastUsed = 0;  // frame number
  bool hasNormals = false;
  bool hasColors = false;
  std::vector<SubMeshDescriptor> subMeshes;

  void Upload(const Mesh& mesh) {
    const Mesh::DrawData d = mesh.drawData();
    if (vertexArray == 0) {
      glGenVertexArrays(1, &vertexArray);
      glGenBuffers(1, &vertexBuffer);
      glGenBuffers(1, &indexBuffer);
    }
    hasNormals = !d.normals.empty();
    hasColors = !d.colors.empty();
    const std::size_t positions = d.vertices.size_bytes();
    const std::size_t normals = d.normals.size_bytes();
    const std::size_t colors = d.colors.size_bytes();
    const GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(positions + normals + colors), nullptr, usage);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(positions), d.vertices.data());
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), nullptr);
    glEnableVertexAttribArray(0);
    if (hasNormals) {
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(positions), static_cast<GLsizeiptr>(normals),
                      d.normals.data());
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vector3), reinterpret_cast<const void*>(positions));
      glEnableVertexAttribArray(1);
    } else {
      glDisableVertexAttribArray(1);
    }
    if (hasColors) {
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(positions + normals), static_cast<GLsizeiptr>(colors),
                      d.colors.data());
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Color),
                            reinterpret_cast<const void*>(positions + normals));
      glEnableVertexAttribArray(2);
    } else {
      glDisableVertexAttribArray(2);
    }
    // Indices are checked to name vertices, so they are never negative.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.triangles.size_bytes()), d.triangles.data(), usage);
    glBindVertexArray(0);
    subMeshes.assign(d.subMeshes.begin(), d.subMeshes.end());
    version = mesh.version();
  }
  void Release() {
    if (vertexArray != 0) glDeleteVertexArrays(1, &vertexArray);
    if (vertexBuffer != 0) glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0) glDeleteBuffers(1, &indexBuffer);
    vertexArray = vertexBuffer = indexBuffer = 0;
  }
};

// What one camera (or any other view) draws.
struct View {
  Matrix4x4 viewProjection;
  Vector3 position;        // world, m
  int x = 0, y = 0, width = 0, height = 0;  // viewport, pixels of the target
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color background;
  std::int32_t cullingMask = -1;
};

void ToFloats(const Matrix4x4& m, float (&out)[16]) {
  for (int i = 0; i < 16; ++i) out[i] = m[i];
}

// The upper 3x3 of the inverse transpose, column by column: it carries
// normals through a transform with non-uniform scale.
void NormalMatrix(const Matrix4x4& model, float (&out)[9]) {
  const Matrix4x4 inv = model.inverse();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv(c, r);
}

float Determinant3x3(const Matrix4x4& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

constexpr Color kNoMaterialColor{0.8f, 0.8f, 0.8f, 1.0f};
constexpr std::uint64_t kKeepUnusedMeshesFrames = 120;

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
  std::vector<MeshRenderer*> renderers;
  std::unordered_map<std::uint64_t, GpuMesh> meshes;  // by mesh instance id
  std::uint64_t frameNumber = 0;
  std::vector<ScreenshotRequest> requests;
  std::vector<std::uint8_t> pixels;

  bool Prepare();
  void ForgetGpuObjects();
  void ReleaseGpuObjects();
  bool BuildProgram();
  void Collect();
  void DrawFrame(Target& target, int width, int height);
  void DrawCamera(const Camera& camera, int width, int height);
  void DrawView(const View& view);
  GpuMesh* MeshOnGpu(const Mesh& mesh);
  void DropUnusedMeshes();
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
  frame = Target{};
  capture = Target{};
  meshes.clear();
  hasFrame = false;
  broken = false;
}

void GlRenderer::Impl::ReleaseGpuObjects() {
  if (program != 0) glDeleteProgram(program);
  frame.Release();
  capture.Release();
  for (auto& entry : meshes) entry.second.Release();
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
  return true;
}

void GlRenderer::Impl::Collect() {
  cameras = Camera::allCameras();
  std::stable_sort(cameras.begin(), cameras.end(), DrawsBefore);
  Runtime::Current().FindObjectsOfType(lights, false);
  std::erase_if(lights, [](const Light* l) { return !l->enabled() || l->type() != LightType::Directional; });
  if (lights.size() > static_cast<std::size_t>(kMaxDirectionalLights)) lights.resize(kMaxDirectionalLights);
  Runtime::Current().FindObjectsOfType(renderers, false);
  std::erase_if(renderers, [](const MeshRenderer* r) { return !r->enabled(); });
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
  View view;
  view.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  view.position = camera.transform().position();
  view.x = x0;
  view.y = y0;
  view.width = x1 - x0;
  view.height = y1 - y0;
  view.clearFlags = camera.clearFlags();
  view.background = camera.backgroundColor();
  view.cullingMask = camera.cullingMask();
  DrawView(view);
  ++stats.cameras;
}

void GlRenderer::Impl::DrawView(const View& view) {
  glViewport(view.x, view.y, view.width, view.height);
  glScissor(view.x, view.y, view.width, view.height);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  if (view.clearFlags == CameraClearFlags::Skybox || view.clearFlags == CameraClearFlags::SolidColor) {
    glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (view.clearFlags == CameraClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glUseProgram(program);
  float matrix[16];
  ToFloats(view.viewProjection, matrix);
  glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, matrix);
  glUniform3f(u.cameraPosition, view.position.x, view.position.y, view.position.z);

  const RenderSettingsState& settings = RenderSettings::current();
  glUniform3f(u.ambient, settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b);
  int fogMode = 0;
  if (settings.fog)
    fogMode = settings.fogMode == FogMode::Linear ? 1 : settings.fogMode == FogMode::Exponential ? 2 : 3;
  glUniform1i(u.fogMode, fogMode);
  glUniform3f(u.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
  glUniform3f(u.fogParameters, std::max(settings.fogDensity, 0.0f), settings.fogStartDistance, settings.fogEndDistance);

  float directions[3 * kMaxDirectionalLights] = {};
  float colors[3 * kMaxDirectionalLights] = {};
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const Vector3 d = lights[i]->transform().forward();
    const Color c = lights[i]->color() * lights[i]->intensity();
    directions[3 * i] = d.x;
    directions[3 * i + 1] = d.y;
    directions[3 * i + 2] = d.z;
    colors[3 * i] = c.r;
    colors[3 * i + 1] = c.g;
    colors[3 * i + 2] = c.b;
  }
  glUniform1i(u.lightCount, static_cast<GLint>(lights.size()));
  glUniform3fv(u.lightDirection, kMaxDirectionalLights, directions);
  glUniform3fv(u.lightColor, kMaxDirectionalLights, colors);

  for (const MeshRenderer* renderer : renderers) {
    const GameObject& object = renderer->gameObject();
    if (view.cullingMask != -1 && (view.cullingMask & (std::int32_t{1} << object.layer())) == 0) continue;
    const MeshFilter* filter = object.GetComponent<MeshFilter>();
    const Mesh* mesh = filter != nullptr ? filter->sharedMesh() : nullptr;
    if (mesh == nullptr) continue;
    GpuMesh* gpu = MeshOnGpu(*mesh);
    if (gpu == nullptr) continue;

    const Matrix4x4 model = renderer->transform().localToWorldMatrix();
    ToFloats(model, matrix);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, matrix);
    float normal[9];
    NormalMatrix(model, normal);
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, normal);
    // A mirroring transform turns clockwise faces anticlockwise.
    glFrontFace(Determinant3x3(model) < 0.0f ? GL_CCW : GL_CW);
    glBindVertexArray(gpu->vertexArray);
    if (!gpu->hasNormals) glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
    if (!gpu->hasColors) glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);

    const auto& materials = renderer->sharedMaterials;
    bool drew = false;
    for (std::size_t i = 0; i < gpu->subMeshes.size(); ++i) {
      const SubMeshDescriptor& sub = gpu->subMeshes[i];
      // Sub-meshes beyond the material list are not drawn, unless the
      // renderer has no materials at all.
      if (sub.indexCount <= 0 || (!materials.empty() && i >= materials.size())) continue;
      const Material* material = materials.empty() ? nullptr : materials[i];
      const Color c = material != nullptr ? material->color : kNoMaterialColor;
      glUniform4f(u.color, c.r, c.g, c.b, c.a);
      glDrawElements(GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.indexStart) * sizeof(int)));
      stats.triangles += sub.indexCount / 3;
      drew = true;
    }
    if (drew) ++stats.renderers;
  }
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_SCISSOR_TEST);
}

GpuMesh* GlRenderer::Impl::MeshOnGpu(const Mesh& mesh) {
  const Mesh::DrawData d = mesh.drawData();
  if (d.vertices.empty() || d.triangles.empty()) return nullptr;
  GpuMesh& gpu = meshes[mesh.GetInstanceID()];
  if (gpu.vertexArray == 0 || gpu.version != mesh.version()) gpu.Upload(mesh);
  gpu.lastUsed = frameNumber;
  return &gpu;
}

void GlRenderer::Impl::DropUnusedMeshes() {
  for (auto it = meshes.begin(); it != meshes.end();) {
    if (frameNumber - it->second.lastUsed > kKeepUnusedMeshesFrames) {
      it->second.Release();
      it = meshes.erase(it);
    } else {
      ++it;
    }
  }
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

GlRenderer::GlRenderer(Window& window) : impl_(std::make_unique<Impl>(window)) {
  ScreenCapture::SetImmediateCapture(
      [this](const std::filesystem::path& path, int superSize) { return CaptureNow(path, superSize); });
}

GlRenderer::~GlRenderer() {
  ScreenCapture::SetImmediateCapture({});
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
  ++m.frameNumber;
  m.Collect();
  m.DrawFrame(m.frame, m.window.drawableWidth(), m.window.drawableHeight());
  m.hasFrame = m.frame.framebuffer != 0;
  const RenderStats shown = m.stats;  // of this frame, not of its larger copies
  m.FulfilRequests();
  m.stats = shown;
  m.Show();
  m.DropUnusedMeshes();
}

FileStatus GlRenderer::CaptureNow(const std::filesystem::path& path, int superSize) {
  Impl& m = *impl_;
  DriverScope scope;
  if (!m.Prepare()) return FileStatus::Failure(FileError::Io, "the renderer has no drawing context");
  m.Collect();
  const RenderStats shown = m.stats;
  m.DrawFrame(m.capture, m.window.drawableWidth() * superSize, m.window.drawableHeight() * superSize);
  m.stats = shown;
  if (m.capture.framebuffer == 0) return FileStatus::Failure(FileError::Io, "the frame could not be drawn");
  m.capture.Read(m.pixels);
  return WritePng(path, m.pixels, m.capture.width, m.capture.height);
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
