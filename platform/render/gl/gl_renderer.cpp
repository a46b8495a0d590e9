// epoxy's GL header must come before any Khronos header.
#include <epoxy/gl.h>

#include "vexa/platform/render/gl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/decal_projector.h"
#include "vexa/platform/render/gl/gl_device.h"
#include "vexa/platform/render/gl/gl_driver_scope.h"
#include "vexa/platform/render/gl/gl_shaders.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/render/image_file.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/lod_group.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/screen_capture.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/render/world_ui_draw_list.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

// Inside Impl an unqualified kMaxLightsPerObject or kMaxSpotShadows finds GlRenderer's own member
// first, and the arrays and uniform counts there are sized by it. The checks stop the build if the
// namespace constants of the same names take another value.
static_assert(GlRenderer::kMaxLightsPerObject == platform::kMaxLightsPerObject);
static_assert(GlRenderer::kMaxSpotShadows == platform::kMaxSpotShadows);
static_assert(SkinnedMeshRenderer::kMaxBones == kMaxSkinBones);

namespace {

// The primitive a sub-mesh's indices draw.
GLenum PrimitiveOf(MeshTopology topology) {
  // Triangles leaves the switch and shares the final return, so a value without a case of its own
  // also draws as triangles.
  switch (topology) {
    case MeshTopology::Lines:
      return GL_LINES;
    case MeshTopology::Points:
      return GL_POINTS;
    case MeshTopology::Triangles:
      break;
  }
  return GL_TRIANGLES;
}

// An offscreen colour and depth image.
struct Target {
  // Zero means no object. Release skips the parts that are zero, and Ensure looks at the
  // framebuffer alone to tell whether the set exists.
  GLuint framebuffer = 0;
  GLuint color = 0;
  GLuint depth = 0;
  int width = 0;
  int height = 0;

  // Makes the image w by h and says whether it is usable. A matching size returns at once with the
  // old pixels and bindings untouched; another size frees the three objects and builds new ones,
  // so the old pixels are lost and the new framebuffer stays bound.
  bool Ensure(int w, int h) {
    if (framebuffer != 0 && width == w && height == h) return true;
    Release();
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &color);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    // The same depth format as DepthTexture uses. DrawView copies depth from here with
    // glBlitFramebuffer, which refuses a depth copy between different formats, so the two have to
    // change together.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    width = w;
    height = h;
    // A failed build is released at once, which leaves framebuffer at 0. DrawTakenRequests,
    // FulfilRequests, CaptureNow and Show read that zero as "there is no image".
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Release();
      return false;
    }
    return true;
  }
  // Needs the context that made the objects to be current. It ends as a fresh Target, so a second
  // call deletes nothing; ForgetGpuObjects assigns the fresh Target alone when that context is
  // gone.
  void Release() {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (color != 0) glDeleteRenderbuffers(1, &color);
    if (depth != 0) glDeleteRenderbuffers(1, &depth);
    *this = Target{};
  }
  // Rows top to bottom.
  void Read(std::vector<std::uint8_t>& rgba) const {
    // Four bytes a pixel without padding: 640 by 480 gives rows of 2560 bytes and 1228800 bytes in
    // all. The pack alignment of 1 below makes GL write rows the same way.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    rgba.resize(row * static_cast<std::size_t>(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // glReadPixels delivers the bottom row first, so rows trade places about the middle. With a
    // height of 5, y takes 0 and 1: rows 0 and 4 swap, then 1 and 3, and row 2 stays.
    for (int y = 0; y < height / 2; ++y)
      std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)),
                       rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y + 1)),
                       rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height - 1 - y)));
  }
};

// A depth texture with its framebuffer: shadow maps (one layer each) and
// the copy of a camera's opaque depth.
struct DepthTexture {
  GLuint framebuffer = 0;
  GLuint texture = 0;
  int width = 0;
  int height = 0;
  int layers = 0;  // 0: a plain 2D texture

  // A layerCount of 0 makes a plain 2D texture, a larger one a texture array. `compare` is not
  // part of the match in the first line, so one DepthTexture has to be asked for with the same
  // value each time: the shadow maps pass true, the depth copy false.
  bool Ensure(int w, int h, int layerCount, bool compare) {
    if (texture != 0 && width == w && height == h && layers == layerCount) return true;
    Release();
    const GLenum target = layerCount > 0 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    if (layerCount > 0)
      glTexImage3D(target, 0, GL_DEPTH_COMPONENT24, w, h, layerCount, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    else
      glTexImage2D(target, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // A comparing texture may blend the outcomes of neighbouring comparisons, which softens shadow
    // edges. The depth copy has to return the stored values as they are, since a blend of near and
    // far depth is the depth of nothing in the scene.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, compare ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (compare) {
      // With comparison on, a lookup answers whether the reference depth is less than or equal to
      // the stored one, instead of returning the stored depth. The shader has to read such a
      // texture through a shadow sampler.
      glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
      glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Layer 0 serves the completeness check below. Before drawing, DrawShadows attaches the layer
    // that belongs to the spot light at hand.
    if (layerCount > 0)
      glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, texture, 0, 0);
    else
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
    // There is no colour attachment to draw to or read from. Both settings are stored in the
    // framebuffer object, so making them once here is enough.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    width = w;
    height = h;
    layers = layerCount;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Release();
      return false;
    }
    return true;
  }
  void Release() {
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    if (texture != 0) glDeleteTextures(1, &texture);
    *this = DepthTexture{};
  }
};

void ToFloats(const Matrix4x4& m, float* out) {
  // The uniform calls pass GL_FALSE for transpose, so these sixteen values have to run column by
  // column in the matrix's own index order.
  for (int i = 0; i < 16; ++i) out[i] = m[i];
}

// The upper 3x3 of the inverse transpose, column by column: it carries
// normals through a transform with non-uniform scale.
void NormalMatrix(const Matrix4x4& model, float (&out)[9]) {
  const Matrix4x4 inv = model.inverse();
  // Reading inv with row and column exchanged gives the transpose. Under a scale of (2, 1, 1) the
  // normal (1, 1, 0) becomes (0.5, 1, 0), which is still at right angles to the stretched surface
  // direction (2, -1, 0). The result is not of unit length.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = inv(c, r);
}

float Determinant3x3(const Matrix4x4& m) {
  // The draw code uses the sign alone: below zero the transform mirrors and the winding of its
  // faces turns over. Scale (-1, 1, 1) gives -1, while (-1, -1, 1) gives 1, being a half turn that
  // mirrors nothing.
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// From clip space (-1..1) to texture space (0..1) in x, y and depth.
Matrix4x4 ClipToTexture() {
  // The scale applies first, then the shift: -1 becomes -0.5 and then 0, 0 becomes 0.5, and 1
  // becomes 1. Multiplied onto a light's view-projection matrix it yields the place to look up in
  // the map, with the depth to compare in z.
  return Matrix4x4::Translate({0.5f, 0.5f, 0.5f}) * Matrix4x4::Scale({0.5f, 0.5f, 0.5f});
}

// The view matrix of something at `position` looking along its rotation's
// forward axis, in OpenGL's right-handed eye space.
Matrix4x4 ViewFrom(Vector3 position, Quaternion rotation) {
  // Read from right to left: move `position` to the origin, undo the rotation, then flip z,
  // because OpenGL's eye looks along -z. A point 5 m ahead ends at z = -5; the depth range fitted
  // in DrawShadows relies on that sign.
  return Matrix4x4::Scale({1.0f, 1.0f, -1.0f}) * Matrix4x4::Rotate(Quaternion::Inverse(rotation)) *
         Matrix4x4::Translate(-position);
}

constexpr Color kNoMaterialColor{0.8f, 0.8f, 0.8f, 1.0f};

// Camera order: rising depth, ties in creation order.
bool DrawsBefore(const Camera* a, const Camera* b) {
  // Equal depths fall back to the instance id, so the order of two such cameras does not depend on
  // how std::sort happens to move them.
  if (a->depth() != b->depth()) return a->depth() < b->depth();
  return a->GetInstanceID() < b->GetInstanceID();
}

// What one camera (or any other view) draws.
struct View {
  Matrix4x4 viewProjection;
  Vector3 position;                         // world, m
  Quaternion rotation;                      // the camera's
  int x = 0, y = 0, width = 0, height = 0;  // viewport, pixels of the target
  float nearPlane = 0.3f, farPlane = 1000.0f;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color background;
  std::int32_t cullingMask = -1;
  bool depthTexture = false;  // the camera asks for the depth texture
};

// A light as the shaders take it.
struct FrameLight {
  const Light* light = nullptr;
  float position[4] = {};  // xyz: position, or the direction of a directional light; w: type (0, 1, 2)
  float color[4] = {};     // rgb: colour times intensity; a: range
  float spot[4] = {};      // xyz: direction; w: cosine of the half cone angle
  // Slot -1 means no shadow, 0 the directional map, and n from 1 up is layer n - 1 of the spot
  // shadow array.
  float shadow[4] = {-1, 0, 0, 0};  // slot, strength, normal offset (m), tap spacing (texels)
  Vector3 at;              // world position (point and spot)
  float range = 0;
  bool directional = false;
};

// One sub-mesh of one renderer, to draw.
struct DrawItem {
  // Null for decal quads, which come from a projector; DrawItemState and SetMaterialUniforms test
  // for that. A null `mesh` marks geometry that StreamWorldGeometry builds for the view. The
  // pointers are borrowed for the one view being drawn.
  const Renderer* renderer;
  const Mesh* mesh;
  const Material* material;
  const Shader* shader;
  int subMesh;
  int queue;
  float distance;  // m from the camera to the renderer's box centre
  bool blended;
};

// Queues come first. Inside an opaque queue, items are grouped by shader to save program switches,
// then go near to far so that the depth test rejects hidden pixels early. Blended items have to go
// far to near, since each mixes with what is already behind it.
bool ItemBefore(const DrawItem& a, const DrawItem& b) {
  if (a.queue != b.queue) return a.queue < b.queue;
  // Both items agree on `blended` by now: DrawView derives it from the queue, and the queues are
  // equal here. Without that the two branches could contradict each other and break the strict
  // order std::sort needs.
  if (a.blended) {
    if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
    if (a.distance != b.distance) return a.distance > b.distance;  // back to front
  } else {
    // The shaders' indices are compared, not their addresses, so the order does not hinge on where
    // the shaders lie in memory.
    if (a.shader != b.shader) return a.shader->index() < b.shader->index();
    if (a.distance != b.distance) return a.distance < b.distance;  // front to back
  }
  if (a.renderer != b.renderer) return a.renderer->GetInstanceID() < b.renderer->GetInstanceID();
  return a.subMesh < b.subMesh;
}

// The box's point nearest to p.
float DistanceToBox(const Bounds& box, Vector3 p) {
  // Clamping p to the box gives the nearest point; a p inside clamps to itself, so its distance is
  // 0. For a box from 0 to 2 on each axis and p at (5, 1, 1), the nearest point is (2, 1, 1), 3 m
  // away.
  const Vector3 c = Vector3::Min(Vector3::Max(p, box.min()), box.max());
  return (c - p).magnitude();
}

}  // namespace

struct GlRenderer::Impl {
  explicit Impl(Window& w) : window(w), device(w) {}

  Window& window;
  GlDevice device;
  ShaderCache shaders;
  // Zero until Prepare first takes on a context, and the destructor frees nothing in that state.
  // GL names held here mean something only in the context of this number, so Prepare drops them
  // when the window's number differs.
  int generation = 0;  // the window context our GL objects belong to

  Target frame;
  Target capture;
  DepthTexture depthCopy;
  DepthTexture directionalShadow;
  DepthTexture spotShadows;
  GLuint overlayArray = 0;
  GLuint overlayBuffer = 0;
  std::size_t overlayCapacity = 0;
  bool hasFrame = false;
  // DrawFrame starts these afresh, enlarged copies included, so DrawTakenRequests and CaptureNow
  // save the shown frame's numbers and put them back.
  RenderStats stats;

  // These lists are members so that their memory is reused from frame to frame. Collect refills
  // them with borrowed pointers, which serve the DrawFrame calls that follow it.
  std::vector<Camera*> cameras;
  std::vector<Light*> lights;
  std::vector<Renderer*> renderers;
  std::vector<LODGroup*> lodGroups;
  std::vector<const Renderer*> hidden;  // by LOD groups, sorted
  std::vector<FrameLight> frameLights;
  std::vector<DrawItem> items;
  std::vector<Matrix4x4> skin;
  std::vector<float> boneFloats;
  std::vector<Vector3> shapedVertices;
  std::vector<Vector3> shapedNormals;
  std::vector<ScreenshotRequest> requests;
  std::vector<std::uint8_t> pixels;
  std::unique_ptr<Mesh> spriteQuad;
  GLuint worldArray = 0;   // camera-facing geometry, streamed per draw
  GLuint worldBuffer = 0;
  std::size_t worldCapacity = 0;
  std::vector<float> worldVertices;
  std::vector<std::uint32_t> billboardOrder;  // draw order of one renderer's billboards, reused
  std::vector<LensFlareComponent*> flares;
  std::vector<LensFlare*> legacyFlares;
  std::vector<DecalProjector*> decalProjectors;
  std::vector<ScreenDrawList::Vertex> flareVertices;
  std::unique_ptr<Texture2D> flareDisc;
  // Runs at the end of each DrawFrame that got its image, so it is called again, with a larger
  // size and scale, for enlarged captures.
  PanelPass panelPass;

  Matrix4x4 directionalShadowMatrix = Matrix4x4::identity();
  Matrix4x4 spotShadowMatrix[kMaxSpotShadows];
  int spotShadowCount = 0;
  bool hasDirectionalShadow = false;

  // Per-renderer light choice, kept across its sub-meshes.
  const void* lightsFor = nullptr;
  // The world box of the draw in progress that has no renderer (a decal quad).
  Bounds ownerlessBox;
  // Indices into frameLights: directional lights first, then point and spot lights by rising
  // distance. They are stale once CollectLights rebuilds that list.
  int chosen[kMaxLightsPerObject] = {};
  int chosenCount = 0;

  bool Prepare();
  void ForgetGpuObjects();
  void ReleaseGpuObjects();
  void Collect();
  void CollectLights();
  // The binary search needs `hidden` in address order, which Collect sets up after filling it.
  bool Hidden(const Renderer* r) const { return std::binary_search(hidden.begin(), hidden.end(), r); }
  const Mesh* MeshOf(const Renderer& r) const;
  void DrawFrame(Target& target, int width, int height, int overlayScale);
  void DrawShadows();
  void DrawCasters(const Matrix4x4& viewProjection);
  void DrawCamera(const Camera& camera, Target& target);
  void DrawView(const View& view, Target& target);
  void ChooseLights(const Renderer& renderer) { ChooseLightsFor(&renderer, renderer.bounds()); }
  // The lights reaching `box`, chosen once per `owner`.
  void ChooseLightsFor(const void* owner, const Bounds& box);
  // Enabled decal projectors as alpha-blended quads (the renderer projects no decals).
  void DrawDecalQuads(const View& view, const Target& target);
  void SetViewUniforms(const SurfaceProgram& p, const View& view, const Target& target);
  void SetMaterialUniforms(const SurfaceProgram& p, const DrawItem& item);
  // Blending, depth writes, the transform, lights and material values of one draw.
  void DrawItemState(const SurfaceProgram& p, const DrawItem& item, const Matrix4x4& model);
  bool Skin(const Renderer& renderer, GpuMesh& gpu, GLint bonesLocation);
  void DrawOverlay(const Target& target, int scale);
  // The world-space canvases' quads in the view: blended, unlit, tested
  // against the scene's depth without writing it.
  void DrawWorldUi(const View& view, const Target& target);
  void DrawFlares(const View& view, const Target& target);
  // Uploads screen-space vertices to the overlay's buffer, its program bound.
  const OverlayProgram* PrepareOverlay(std::span<const ScreenDrawList::Vertex> vertices, const Target& target, int scale);
  // Expands a world-space renderer's billboards and strip to face the view
  // and draws them; false when there is nothing to draw.
  int StreamWorldGeometry(const WorldSpaceRenderer& renderer, const View& view);
  void FulfilRequests();
  void Show();
};

// Stands in front of the GL work: on true, the context is current and the device is published for
// compute programs. On failure the device is withdrawn if it is the one published, so that nobody
// reaches buffers through a context that cannot be used; another renderer's device is left alone.
bool GlRenderer::Impl::Prepare() {
  if (!window.isOpen() || !window.MakeCurrent()) {
    if (GlDevice::Current() == &device) GlDevice::SetCurrent(nullptr);
    return false;
  }
  if (generation != window.contextGeneration()) {
    // A new context: whatever we made belongs to the old one, which is gone.
    ForgetGpuObjects();
    generation = window.contextGeneration();
    // epoxy reports a version as ten times the major number plus the minor: 4.3, where compute
    // shaders joined the core, reads 43, while a 3.3 context reads 33 and leaves support off. The
    // query needs a current context, so it comes after MakeCurrent.
    device.SetSupportsCompute(epoxy_gl_version() >= 43);
  }
  GlDevice::SetCurrent(&device);
  return true;
}

// Makes no GL call for the names it holds itself. They belong to a context that is gone, and the
// new context may give out the same numbers, so deleting them could destroy unrelated new objects.
// The last frame's image went with the old context, hence hasFrame.
void GlRenderer::Impl::ForgetGpuObjects() {
  frame = Target{};
  capture = Target{};
  depthCopy = DepthTexture{};
  directionalShadow = DepthTexture{};
  spotShadows = DepthTexture{};
  overlayArray = overlayBuffer = 0;
  overlayCapacity = 0;
  worldArray = worldBuffer = 0;
  worldCapacity = 0;
  device.Forget();
  shaders.Forget();
  hasFrame = false;
}

// The owning context has to be current. The closing ForgetGpuObjects matters because
// glDeleteVertexArrays and glDeleteBuffers leave our variables as they were, and a leftover
// non-zero name would stop PrepareOverlay or StreamWorldGeometry from making a new one.
void GlRenderer::Impl::ReleaseGpuObjects() {
  frame.Release();
  capture.Release();
  depthCopy.Release();
  directionalShadow.Release();
  spotShadows.Release();
  if (overlayArray != 0) glDeleteVertexArrays(1, &overlayArray);
  if (overlayBuffer != 0) glDeleteBuffers(1, &overlayBuffer);
  if (worldArray != 0) glDeleteVertexArrays(1, &worldArray);
  if (worldBuffer != 0) glDeleteBuffers(1, &worldBuffer);
  device.Release();
  shaders.Release();
  ForgetGpuObjects();
}

// Takes stock of the scene once for all the images made from it: the frame itself and any enlarged
// screenshots reuse the same lists. It has to run before DrawFrame, which looks up no objects
// itself.
void GlRenderer::Impl::Collect() {
  const std::vector<Camera*>& all = Camera::allCameras();
  cameras.assign(all.begin(), all.end());
  std::sort(cameras.begin(), cameras.end(), DrawsBefore);
  Runtime& rt = Runtime::Current();
  rt.FindObjectsOfType(renderers, false);
  std::erase_if(renderers, [](const Renderer* r) {
    const RendererKind k = r->kind();
    // Later code casts a renderer by its kind, so kinds without a drawing path are dropped here.
    return !r->enabled() || (k != RendererKind::Mesh && k != RendererKind::SkinnedMesh && k != RendererKind::Sprite &&
                             k != RendererKind::Trail && k != RendererKind::Particle);
  });
  rt.FindObjectsOfType(lodGroups, false);
  hidden.clear();
  for (const LODGroup* group : lodGroups)
    for (const LOD& lod : group->GetLODs())
      for (const Ref<Renderer>& r : lod.renderers)
        if (r.get() != nullptr && group->Hides(r.get())) hidden.push_back(r.get());
  // Sorted for the binary search in Hidden. A renderer listed in several levels may appear more
  // than once, which does not disturb the search.
  std::sort(hidden.begin(), hidden.end());
  rt.FindObjectsOfType(flares, false);
  rt.FindObjectsOfType(legacyFlares, false);
  rt.FindObjectsOfType(decalProjectors, false);
  // Projectors without a material go here, so DrawDecalQuads can dereference the material without
  // a test.
  std::erase_if(decalProjectors, [](const DecalProjector* d) { return !d->isActiveAndEnabled() || d->material == nullptr; });
  CollectLights();
}

// Turns the scene's lights into shader values and deals out the shadow slots in the order the
// lights are found. With directional, directional, spot, spot, all asking for shadows and room for
// two spots, the slots are 0, -1, 1, 2. A light that gets no slot still shines, without a shadow.
void GlRenderer::Impl::CollectLights() {
  Runtime::Current().FindObjectsOfType(lights, false);
  frameLights.clear();
  const ShadowQuality quality = QualitySettings::shadows();
  bool directionalShadowTaken = false;
  spotShadowCount = 0;
  for (const Light* l : lights) {
    // A light that gives nothing is left out altogether, so it takes neither a shadow slot nor one
    // of an object's few light places.
    if (!l->enabled() || l->intensity() <= 0.0f) continue;
    FrameLight f;
    f.light = l;
    const Vector3 forward = l->transform().forward();
    const Color c = l->FilteredColor() * l->intensity();
    f.color[0] = c.r;
    f.color[1] = c.g;
    f.color[2] = c.b;
    f.color[3] = l->range();
    f.range = l->range();
    f.at = l->transform().position();
    f.directional = l->type() == LightType::Directional;
    // A directional light has no useful place, so its direction travels in the position field, and
    // w = 0 tells the shader to read it that way.
    if (f.directional) {
      f.position[0] = forward.x;
      f.position[1] = forward.y;
      f.position[2] = forward.z;
      f.position[3] = 0.0f;
    } else {
      f.position[0] = f.at.x;
      f.position[1] = f.at.y;
      f.position[2] = f.at.z;
      // Whatever is neither directional nor a point light counts as a spot light. The cone values
      // below are filled in for both types; w says which one it is.
      f.position[3] = l->type() == LightType::Point ? 1.0f : 2.0f;
      f.spot[0] = forward.x;
      f.spot[1] = forward.y;
      f.spot[2] = forward.z;
      // The light gives the full cone angle in degrees: 60 is halved to 30 and becomes a cosine of
      // about 0.866. A direction can then be tested against the cone with a dot product.
      f.spot[3] = std::cos(l->spotAngle() * 0.5f * 3.14159265f / 180.0f);
    }
    const bool wantsShadow = l->shadows() != LightShadows::None && quality != ShadowQuality::Disable;
    int slot = -1;
    if (wantsShadow && f.directional && !directionalShadowTaken) {
      slot = 0;
      directionalShadowTaken = true;
    } else if (wantsShadow && l->type() == LightType::Spot && spotShadowCount < kMaxSpotShadows) {
      // The count is read before it grows, so the first spot light gets slot 1 and the count ends
      // as the number of slots given out.
      slot = 1 + spotShadowCount++;
    }
    if (slot >= 0) {
      f.shadow[0] = static_cast<float>(slot);
      f.shadow[1] = l->shadowStrength();
      f.shadow[2] = l->shadowBias();
      // Under ShadowQuality::All soft shadows space their taps 1.5 texels apart and hard ones 1.
      // Under the other enabled settings the spacing is 0, so the light's own soft or hard choice
      // makes no difference.
      f.shadow[3] = quality == ShadowQuality::All ? (l->shadows() == LightShadows::Soft ? 1.5f : 1.0f) : 0.0f;
    }
    frameLights.push_back(f);
  }
}

// Null means there is nothing to draw by the mesh route: no mesh filter, a sprite without a
// texture, or a trail or particle renderer, which DrawView handles on its own path. DrawCasters
// and DrawView both rely on this.
const Mesh* GlRenderer::Impl::MeshOf(const Renderer& r) const {
  switch (r.kind()) {
    case RendererKind::Mesh: {
      const MeshFilter* filter = r.GetComponent<MeshFilter>();
      return filter != nullptr ? filter->sharedMesh() : nullptr;
    }
    case RendererKind::SkinnedMesh:
      return static_cast<const SkinnedMeshRenderer&>(r).sharedMesh();
    case RendererKind::Sprite:
      return static_cast<const SpriteRenderer&>(r).sprite.texture != nullptr ? spriteQuad.get() : nullptr;
    default:
      return nullptr;
  }
}

// Sprites draw a unit quad moved onto their rectangle.
Matrix4x4 ModelMatrix(const Renderer& r) {
  Matrix4x4 model = r.transform().localToWorldMatrix();
  if (r.kind() == RendererKind::Sprite) {
    const auto& s = static_cast<const SpriteRenderer&>(r);
    float x0, y0, x1, y1;
    s.LocalRect(x0, y0, x1, y1);
    // Swapping the edges makes the scale negative. A rectangle from 0 to 2 in x is then placed at
    // 2 with scale -2, so the quad's x = 0 lands on 2 and x = 1 on 0. The determinant turns
    // negative with one flip, and the draw code reverses the front face, so the sprite is not
    // culled.
    if (s.flipX) std::swap(x0, x1);
    if (s.flipY) std::swap(y0, y1);
    model = model * Matrix4x4::Translate({x0, y0, 0.0f}) * Matrix4x4::Scale({x1 - x0, y1 - y0, 1.0f});
  }
  return model;
}

// Draws one complete image into `target`: shadow maps, cameras in order, the screen overlay, then
// the panel pass. Collect has to have run, with the context current. If no image can be made, the
// target's framebuffer is 0 afterwards and the stats keep their earlier values.
void GlRenderer::Impl::DrawFrame(Target& target, int width, int height, int overlayScale) {
  if (!target.Ensure(width, height)) {
    Debug::LogWarning(fmt::format("GlRenderer: no {}x{} offscreen image could be made", width, height));
    return;
  }
  stats = {};
  // The shadow maps follow the shadow distance in force for the camera they
  // are fitted to: when that camera draws first they are drawn after its
  // pre-cull callback, which may change the distance; otherwise before any.
  const Camera* shadowCamera = Camera::main();
  // DrawShadows picks its camera by the same rule, the main camera or else the first one drawn.
  // The two have to stay alike, or the maps could be fitted before the right camera's callback has
  // run.
  if (shadowCamera == nullptr && !cameras.empty()) shadowCamera = cameras.front();
  const bool shadowsAfterFirstPreCull = !cameras.empty() && cameras.front() == shadowCamera;
  if (!shadowsAfterFirstPreCull) DrawShadows();
  // DrawShadows leaves a shadow map's framebuffer bound, so the target is bound after it, both
  // here and in the loop below.
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  // glClear obeys the scissor rectangle and the depth mask. With either left over from earlier
  // drawing, part of the image or its depth would survive the clear.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  for (std::size_t i = 0; i < cameras.size(); ++i) {
    const Camera& camera = *cameras[i];
    // The callback comes before DrawCamera asks for the viewport and matrices, so what it changes
    // on the camera counts in this same frame.
    Camera::RaisePreCull(camera);
    if (i == 0 && shadowsAfterFirstPreCull) {
      DrawShadows();
      glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    }
    DrawCamera(camera, target);
    Camera::RaisePostRender(camera);
  }
  // Comes after the last camera, so the overlay lies over all of their views and no later camera
  // clear can wipe it out.
  DrawOverlay(target, overlayScale);
  // The pass is outside code and may bind framebuffers of its own, so the target is bound both
  // before and after it.
  if (panelPass) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    panelPass(width, height, overlayScale);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  }
}

// Sends the renderer's bone matrices to the program in use, so glUseProgram has to come first:
// glUniform calls write to the bound program. False means nothing was sent, and the caller should
// draw without skinning.
bool GlRenderer::Impl::Skin(const Renderer& renderer, GpuMesh& gpu, GLint bonesLocation) {
  if (renderer.kind() != RendererKind::SkinnedMesh || !gpu.hasSkin) return false;
  const auto& skinned = static_cast<const SkinnedMeshRenderer&>(renderer);
  if (!skinned.SkinningMatrices(skin)) return false;
  boneFloats.resize(skin.size() * 16);
  for (std::size_t i = 0; i < skin.size(); ++i) ToFloats(skin[i], &boneFloats[i * 16]);
  glUniformMatrix4fv(bonesLocation, static_cast<GLsizei>(skin.size()), GL_FALSE, boneFloats.data());
  return true;
}

// Draws one depth map for each light that holds a slot and records the matrix that leads from the
// world into it. hasDirectionalShadow starts false and turns true only once its texture exists, so
// DrawItemState switches that light's shadow off when the map could not be made.
void GlRenderer::Impl::DrawShadows() {
  hasDirectionalShadow = false;
  int spotIndex = 0;
  for (const FrameLight& f : frameLights) {
    const int slot = static_cast<int>(f.shadow[0]);
    if (slot < 0) continue;
    const Light& l = *f.light;
    Matrix4x4 viewProjection;
    if (slot == 0) {
      // One map fitted around the view of the main camera out to the shadow
      // distance, deep enough toward the light to hold every caster.
      const Camera* camera = Camera::main();
      if (camera == nullptr && !cameras.empty()) camera = cameras.front();
      if (camera == nullptr) continue;
      // The shadow distance shortens the camera's view, but never below twice the near distance,
      // which keeps the projection from collapsing. With near 0.3 and far 1000, a shadow distance
      // of 50 gives 50, and one of 0 gives 0.6.
      const float farPlane = std::min(camera->Far(), std::max(QualitySettings::shadowDistance(), camera->Near() * 2.0f));
      const float aspect = camera->aspect();
      const Matrix4x4 projection =
          camera->orthographic()
              ? Matrix4x4::Ortho(-camera->orthographicSize() * aspect, camera->orthographicSize() * aspect,
                                 -camera->orthographicSize(), camera->orthographicSize(), camera->Near(), farPlane)
              : Matrix4x4::Perspective(camera->fieldOfView(), aspect, camera->Near(), farPlane);
      // The inverse leads from clip space back to the world, so the corners of the clip cube
      // become the corners of the shortened camera view.
      const Matrix4x4 toWorld = (projection * camera->worldToCameraMatrix()).inverse();
      // Parallel light has a direction but no position that matters, so it is viewed from the
      // world origin; the box fitted below decides which region the map covers.
      const Matrix4x4 lightView = ViewFrom(Vector3::zero(), l.transform().rotation());
      Vector3 lo(1e30f, 1e30f, 1e30f);
      Vector3 hi(-1e30f, -1e30f, -1e30f);
      for (int i = 0; i < 8; ++i) {
        // The bits of i choose the side on each axis: i = 5 has bits 1 and 4 set and gives (1, -1,
        // 1). The eight values reach all eight corners.
        const Vector4 clip((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f, 1.0f);
        const Vector4 w = toWorld * clip;
        // Undoing a perspective projection leaves w other than 1, so the division is needed to get
        // a real position. The light's view only turns, moves and flips, so it needs no such step.
        const Vector3 p = lightView.MultiplyPoint3x4(Vector3(w.x / w.w, w.y / w.w, w.z / w.w));
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
      }
      for (const Renderer* r : renderers) {
        if (r->shadowCastingMode == ShadowCastingMode::Off) continue;
        const Bounds b = r->bounds();
        for (int i = 0; i < 8; ++i) {
          const Vector3 e = b.extents();
          const Vector3 corner = b.center() + Vector3((i & 1) ? e.x : -e.x, (i & 2) ? e.y : -e.y, (i & 4) ? e.z : -e.z);
          // Only the side toward the light grows. A caster between the light and the visible
          // region throws its shadow into it, while one beside the box cannot, as the light is
          // parallel. Leaving x and y alone keeps the map's texels for what the camera sees.
          hi.z = std::max(hi.z, lightView.MultiplyPoint3x4(corner).z);
        }
      }
      const float margin = 1.0f;
      // Eye space has -z ahead, so the near and far distances are the negated z values with the
      // margin added: lo.z = -40 and hi.z = 10 give -11 and 41. A negative near distance is fine
      // for an orthographic projection.
      viewProjection = Matrix4x4::Ortho(lo.x, hi.x, lo.y, hi.y, -hi.z - margin, -lo.z + margin) * lightView;
      if (!directionalShadow.Ensure(kDirectionalShadowSize, kDirectionalShadowSize, 0, true)) continue;
      glBindFramebuffer(GL_FRAMEBUFFER, directionalShadow.framebuffer);
      glViewport(0, 0, kDirectionalShadowSize, kDirectionalShadowSize);
      directionalShadowMatrix = ClipToTexture() * viewProjection;
      hasDirectionalShadow = true;
    } else {
      // A lower limit on the range keeps near below far: a range of 0 becomes 0.1 with near at
      // 0.05, while a range of 20 puts near at 0.1. A larger near distance for long ranges saves
      // depth precision.
      const float range = std::max(l.range(), 0.1f);
      viewProjection = Matrix4x4::Perspective(l.spotAngle(), 1.0f, std::max(0.05f, range * 0.005f), range) *
                       ViewFrom(l.transform().position(), l.transform().rotation());
      if (!spotShadows.Ensure(kSpotShadowSize, kSpotShadowSize, kMaxSpotShadows, true)) continue;
      glBindFramebuffer(GL_FRAMEBUFFER, spotShadows.framebuffer);
      // Slot 1 draws into layer 0, slot 2 into layer 1. One framebuffer serves all the layers, so
      // the right one has to be attached before the clear below.
      glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, spotShadows.texture, 0, slot - 1);
      glViewport(0, 0, kSpotShadowSize, kSpotShadowSize);
      spotShadowMatrix[slot - 1] = ClipToTexture() * viewProjection;
      ++spotIndex;
    }
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawCasters(viewProjection);
    ++stats.shadowMaps;
  }
  (void)spotIndex;
}

// Draws depth as seen by one light into the framebuffer already bound. ShadowsOnly renderers pass
// here although DrawView skips them. Camera culling masks play no part, because all cameras share
// the maps. Sprites are left out by name, and trails and particles because MeshOf gives null for
// them.
void GlRenderer::Impl::DrawCasters(const Matrix4x4& viewProjection) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the light, more on steep slopes. Without it a lit surface
  // would partly shadow itself, because the map holds one rounded depth for a whole texel.
  glPolygonOffset(2.0f, 4.0f);
  float matrix[16];
  // The skinned program is asked for when the first skinned caster turns up, so scenes without one
  // do not need it.
  const CasterProgram* programs[2] = {shaders.Caster(false), nullptr};
  for (const Renderer* renderer : renderers) {
    if (renderer->shadowCastingMode == ShadowCastingMode::Off || renderer->kind() == RendererKind::Sprite ||
        Hidden(renderer))
      continue;
    const Mesh* mesh = MeshOf(*renderer);
    GpuMesh* gpu = mesh != nullptr ? device.MeshOnGpu(*mesh) : nullptr;
    if (gpu == nullptr) continue;
    const bool skinnable = renderer->kind() == RendererKind::SkinnedMesh && gpu->hasSkin;
    if (skinnable && programs[1] == nullptr) programs[1] = shaders.Caster(true);
    const CasterProgram* p = programs[skinnable ? 1 : 0];
    if (p == nullptr) continue;
    glUseProgram(p->program);
    const bool skinned = skinnable && Skin(*renderer, *gpu, p->bones);
    // Without usable bone matrices the plain program takes over and the caster is drawn unposed.
    // Staying with the skinned one would pose it by whatever matrices an earlier draw left in the
    // program.
    if (skinnable && !skinned) {
      p = programs[0];
      if (p == nullptr) continue;
      glUseProgram(p->program);
    }
    ToFloats(viewProjection, matrix);
    glUniformMatrix4fv(p->viewProjection, 1, GL_FALSE, matrix);
    const Matrix4x4 model = ModelMatrix(*renderer);
    ToFloats(model, matrix);
    glUniformMatrix4fv(p->model, 1, GL_FALSE, matrix);
    // Open surfaces such as a single plane have no back faces to close them, so a two-sided caster
    // is drawn without culling and blocks light from either side.
    if (renderer->shadowCastingMode == ShadowCastingMode::TwoSided) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(GL_BACK);
      glFrontFace(Determinant3x3(model) < 0.0f ? GL_CCW : GL_CW);
    }
    glBindVertexArray(gpu->vertexArray);
    for (const SubMeshDescriptor& sub : gpu->subMeshes) {
      // Only triangles cast shadows.
      if (sub.indexCount <= 0 || sub.topology != MeshTopology::Triangles) continue;
      // indexStart counts indices, but glDrawElements wants an offset in bytes into the bound
      // index buffer: index 36 becomes byte 144.
      glDrawElements(GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.indexStart) * sizeof(int)));
      stats.triangles += sub.indexCount / 3;
      ++stats.drawCalls;
    }
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
  glUseProgram(0);
}

void GlRenderer::Impl::DrawCamera(const Camera& camera, Target& target) {
  // The normalised viewport on this image, whole pixels.
  const Rect r = camera.rect();
  const auto w = static_cast<float>(target.width);
  const auto h = static_cast<float>(target.height);
  // The edges are rounded, not the width, so neighbouring viewports meet without a gap or an
  // overlap. On a target 101 pixels wide, a left half ends at 51 and the right half starts at 51,
  // giving widths of 51 and 50.
  const int x0 = static_cast<int>(std::lround(r.xMin() * w));
  const int y0 = static_cast<int>(std::lround(r.yMin() * h));
  const int x1 = static_cast<int>(std::lround(r.xMax() * w));
  const int y1 = static_cast<int>(std::lround(r.yMax() * h));
  // A viewport that rounds to nothing draws nothing and is not counted as a camera.
  if (x1 <= x0 || y1 <= y0) return;
  View view;
  view.viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  view.position = camera.transform().position();
  view.rotation = camera.transform().rotation();
  view.x = x0;
  view.y = y0;
  view.width = x1 - x0;
  view.height = y1 - y0;
  view.nearPlane = camera.Near();
  view.farPlane = camera.Far();
  view.clearFlags = camera.clearFlags();
  view.background = camera.backgroundColor();
  view.cullingMask = camera.cullingMask();
  view.depthTexture = camera.rendersDepthTexture();
  DrawView(view, target);
  // Flares come after the view's transparent items and world-space canvases, so they add their
  // light on top of them.
  DrawFlares(view, target);
  ++stats.cameras;
}

void GlRenderer::Impl::ChooseLightsFor(const void* owner, const Bounds& box) {
  // Only the owner is compared, not the box. Whoever reuses an owner with another box has to set
  // lightsFor to nullptr first, as DrawDecalQuads does.
  if (lightsFor == owner) return;
  lightsFor = owner;
  chosenCount = 0;
  // Directional lights take the first places and are held back by the array size alone; the pixel
  // light count limits just the point and spot lights added after them.
  for (std::size_t i = 0; i < frameLights.size() && chosenCount < kMaxLightsPerObject; ++i)
    if (frameLights[i].directional) chosen[chosenCount++] = static_cast<int>(i);
  // Point and spot lights reaching the box, nearest first.
  const int limit = std::min(kMaxLightsPerObject, chosenCount + QualitySettings::pixelLightCount());
  // Runs in step with `chosen`. The places below firstLocal belong to directional lights and are
  // never read.
  float distances[kMaxLightsPerObject] = {};
  const int firstLocal = chosenCount;
  for (std::size_t i = 0; i < frameLights.size(); ++i) {
    const FrameLight& f = frameLights[i];
    // Reach is measured to the nearest point of the box, but the ranking below uses its centre. A
    // light can thus touch one end of a long box although the centre lies outside its range.
    if (f.directional || DistanceToBox(box, f.at) > f.range) continue;
    const float d = (f.at - box.center()).magnitude();
    // An insertion sort that keeps the nearest lights. With three places holding distances 2, 5
    // and 9, a new light at 4 walks past 9 and 5, takes the second place, moves 5 to the third and
    // drops 9. A light at 10 would find no place and be skipped.
    int at = chosenCount;
    while (at > firstLocal && distances[at - 1] > d) --at;
    if (at >= limit) continue;
    const int last = std::min(chosenCount, limit - 1);
    for (int k = last; k > at; --k) {
      chosen[k] = chosen[k - 1];
      distances[k] = distances[k - 1];
    }
    chosen[at] = static_cast<int>(i);
    distances[at] = d;
    chosenCount = std::min(chosenCount + 1, limit);
  }
}

// Sends what depends on the view and frame rather than on the item. Uniforms are stored in each
// program, so this has to run after every switch of program in the drawing loop, with the new one
// bound.
void GlRenderer::Impl::SetViewUniforms(const SurfaceProgram& p, const View& view, const Target& target) {
  float matrix[16];
  ToFloats(view.viewProjection, matrix);
  glUniformMatrix4fv(p.u.viewProjection, 1, GL_FALSE, matrix);
  glUniform3f(p.u.cameraPosition, view.position.x, view.position.y, view.position.z);
  const RenderSettingsState& settings = RenderSettings::current();
  glUniform3f(p.u.ambient, settings.ambientLight.r, settings.ambientLight.g, settings.ambientLight.b);
  // 0 stands for no fog, 1 for linear, 2 for exponential, and 3 for any other mode.
  int fogMode = 0;
  if (settings.fog)
    fogMode = settings.fogMode == FogMode::Linear ? 1 : settings.fogMode == FogMode::Exponential ? 2 : 3;
  glUniform1i(p.u.fogMode, fogMode);
  glUniform3f(p.u.fogColor, settings.fogColor.r, settings.fogColor.g, settings.fogColor.b);
  glUniform3f(p.u.fogParameters, std::max(settings.fogDensity, 0.0f), settings.fogStartDistance,
              settings.fogEndDistance);
  ToFloats(directionalShadowMatrix, matrix);
  glUniformMatrix4fv(p.u.directionalShadowMatrix, 1, GL_FALSE, matrix);
  float spots[16 * kMaxSpotShadows];
  for (int i = 0; i < kMaxSpotShadows; ++i) ToFloats(spotShadowMatrix[i], &spots[i * 16]);
  glUniformMatrix4fv(p.u.spotShadowMatrix, kMaxSpotShadows, GL_FALSE, spots);
  glUniform2f(p.u.shadowTexel, 1.0f / static_cast<float>(kDirectionalShadowSize),
              1.0f / static_cast<float>(kDirectionalShadowSize));
  // The last two values are one texel of the whole target, not of the camera's viewport, because
  // the depth copy has the target's size. For a target 1920 wide the third is 1/1920, even when
  // the camera covers half of it.
  glUniform4f(p.u.depthParameters, view.nearPlane, view.farPlane, 1.0f / static_cast<float>(target.width),
              1.0f / static_cast<float>(target.height));
}

// A value is looked for in the renderer's property block first, then in the material, and last in
// the shader's default. p.properties and the shader's declared properties are walked with one
// index, so both have to list the same properties in the same order.
void GlRenderer::Impl::SetMaterialUniforms(const SurfaceProgram& p, const DrawItem& item) {
  // Stands in for items without a renderer, so the loop can search a block without asking whether
  // there is one.
  static const MaterialPropertyBlock noBlock;
  const MaterialPropertyBlock& block = item.renderer != nullptr ? item.renderer->propertyBlock() : noBlock;
  const RendererKind kind = item.renderer != nullptr ? item.renderer->kind() : RendererKind::Mesh;
  const Material* m = item.material;
  const ShaderInfo& info = item.shader->info();
  for (int i = 0; i < p.propertyCount; ++i) {
    const SurfaceProgram::Property& prop = p.properties[i];
    const ShaderProperty& declared = info.properties[static_cast<std::size_t>(i)];
    const MaterialPropertyBlock::Entry* e = block.Find(prop.id);
    if (declared.type == ShaderPropertyType::Texture) {
      const Texture2D* texture = nullptr;
      if (e != nullptr && e->kind == MaterialPropertyBlock::Kind::Texture)
        texture = e->texture;
      else if (m != nullptr)
        m->FindTexture(prop.id, texture);
      // A sprite's own texture is the last resort for the main texture unit; one set in the
      // property block or the material wins over it.
      if (kind == RendererKind::Sprite && prop.unit == kMaterialTextureUnit && texture == nullptr)
        texture = static_cast<const SpriteRenderer*>(item.renderer)->sprite.texture;
      glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + prop.unit));
      glBindTexture(GL_TEXTURE_2D, device.TextureOnGpu(texture));
      continue;
    }
    // GL gives location -1 to a uniform that the linked program does not use. Textures were dealt
    // with above, as they go by unit and not by location.
    if (prop.location < 0) continue;
    float v[4] = {declared.defaultValue[0], declared.defaultValue[1], declared.defaultValue[2],
                  declared.defaultValue[3]};
    // A texture entry stored under the id of a non-texture property is passed over, and the
    // material is asked instead.
    if (e != nullptr && e->kind != MaterialPropertyBlock::Kind::Texture) {
      v[0] = e->value.x;
      v[1] = e->value.y;
      v[2] = e->value.z;
      v[3] = e->value.w;
    } else if (m != nullptr) {
      Color c;
      Vector4 vec;
      // The material is asked for the declared type only, and a colour or vector it does not hold
      // leaves the shader's default in place.
      if (declared.type == ShaderPropertyType::Color && m->FindColor(prop.id, c)) {
        v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
      } else if (declared.type == ShaderPropertyType::Vector && m->FindVector(prop.id, vec)) {
        v[0] = vec.x, v[1] = vec.y, v[2] = vec.z, v[3] = vec.w;
      } else if (declared.type == ShaderPropertyType::Float) {
        m->FindFloat(prop.id, v[0]);
      }
    } else if (declared.type == ShaderPropertyType::Color && i == 0 &&
               (kind == RendererKind::Mesh || kind == RendererKind::SkinnedMesh)) {
      // Meshes without a material are light grey; sprites and billboards keep their own colours.
      v[0] = kNoMaterialColor.r, v[1] = kNoMaterialColor.g, v[2] = kNoMaterialColor.b, v[3] = kNoMaterialColor.a;
    }
    if (kind == RendererKind::Sprite) {
      const auto* sprite = static_cast<const SpriteRenderer*>(item.renderer);
      if (i == 0 && declared.type == ShaderPropertyType::Color) {
        // The sprite's colour tints whatever the block, material or default supplied, alpha
        // included, instead of replacing it.
        v[0] *= sprite->color.r, v[1] *= sprite->color.g, v[2] *= sprite->color.b, v[3] *= sprite->color.a;
      } else if (declared.type == ShaderPropertyType::Vector && std::string_view(declared.name) == "_MainTex_ST") {
        float uv[4];
        sprite->sprite.UvRect(uv);
        // Turns a rectangle of texture coordinates into scale and offset. A rectangle from (0.25,
        // 0.5) to (0.5, 1) gives scale (0.25, 0.5) and offset (0.25, 0.5), so the quad's
        // coordinates from 0 to 1 cover just that part. This overrides the material's value.
        v[0] = uv[2] - uv[0], v[1] = uv[3] - uv[1], v[2] = uv[0], v[3] = uv[1];
      }
    }
    if (declared.type == ShaderPropertyType::Float)
      glUniform1f(prop.location, v[0]);
    else
      glUniform4fv(prop.location, 1, v);
  }
}

// The program has to be in use with its view uniforms set. This call prepares but does not draw;
// the caller binds the vertices and draws, and may override some state in between, as
// DrawDecalQuads does with blending and depth writes.
void GlRenderer::Impl::DrawItemState(const SurfaceProgram& program, const DrawItem& item, const Matrix4x4& model) {
  const SurfaceProgram* p = &program;
  float matrix[16];
  const ShaderInfo& info = item.shader->info();
  // Blending follows the shader, whereas the sort order follows the queue. An opaque shader placed
  // in a transparent queue is sorted back to front and still drawn without blending.
  if (info.blend == ShaderBlend::Opaque) {
    glDisable(GL_BLEND);
  } else {
    glEnable(GL_BLEND);
    // Alpha blending uses separate factors for the alpha channel so that an opaque image stays
    // opaque. Drawing alpha 0.5 over 1 gives 0.5 + 1 * 0.5 = 1, while the colour factors would
    // give 0.25 + 0.5 = 0.75.
    if (info.blend == ShaderBlend::Additive)
      glBlendFunc(GL_ONE, GL_ONE);
    else
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ++stats.transparent;
  }
  glDepthMask(info.depthWrite ? GL_TRUE : GL_FALSE);

  ToFloats(model, matrix);
  glUniformMatrix4fv(p->u.model, 1, GL_FALSE, matrix);
  float normal[9];
  NormalMatrix(model, normal);
  glUniformMatrix3fv(p->u.normalMatrix, 1, GL_FALSE, normal);
  // A mirroring transform turns clockwise faces anticlockwise.
  glFrontFace(Determinant3x3(model) < 0.0f ? GL_CCW : GL_CW);
  if (info.lit) {
    if (item.renderer != nullptr)
      ChooseLights(*item.renderer);
    else
      ChooseLightsFor(item.material, ownerlessBox);
    // Four floats per light, packed without gaps in the order of `chosen`, which is how
    // glUniform4fv reads an array.
    float positions[4 * kMaxLightsPerObject], colors[4 * kMaxLightsPerObject], spots[4 * kMaxLightsPerObject],
        shadows[4 * kMaxLightsPerObject];
    for (int k = 0; k < chosenCount; ++k) {
      const FrameLight& f = frameLights[static_cast<std::size_t>(chosen[k])];
      std::copy(f.position, f.position + 4, positions + 4 * k);
      std::copy(f.color, f.color + 4, colors + 4 * k);
      std::copy(f.spot, f.spot + 4, spots + 4 * k);
      std::copy(f.shadow, f.shadow + 4, shadows + 4 * k);
      // A map that was not drawn this frame shadows nothing.
      const int slot = static_cast<int>(f.shadow[0]);
      if ((slot == 0 && !hasDirectionalShadow) || slot > spotShadowCount) shadows[4 * k] = -1.0f;
    }
    // Sent even when it is zero, because the program keeps the count of its previous draw. Array
    // entries beyond the count may still hold old lights, and the count is what rules them out.
    glUniform1i(p->u.lightCount, chosenCount);
    if (chosenCount > 0) {
      glUniform4fv(p->u.lightPosition, chosenCount, positions);
      glUniform4fv(p->u.lightColor, chosenCount, colors);
      glUniform4fv(p->u.lightSpot, chosenCount, spots);
      glUniform4fv(p->u.lightShadow, chosenCount, shadows);
    }
    // Decal quads have no renderer to ask and so receive no shadows.
    glUniform1i(p->u.receiveShadows, item.renderer != nullptr && item.renderer->receiveShadows ? 1 : 0);
  }
  SetMaterialUniforms(*p, item);
}

// Lists what the view sees, sorts it, then draws opaque items, blended items, decals and
// world-space canvases in that order. At the end it switches blending and the scissor off and
// depth writes on, the state the next camera or the overlay starts from.
void GlRenderer::Impl::DrawView(const View& view, Target& target) {
  glViewport(view.x, view.y, view.width, view.height);
  // The viewport does not limit glClear, but the scissor does. Without it a camera with a small
  // viewport would wipe the whole image.
  glScissor(view.x, view.y, view.width, view.height);
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  // Skybox clears to the background colour just as SolidColor does. Depth keeps the colours
  // earlier cameras drew and starts over in front of them; any other value clears nothing.
  if (view.clearFlags == CameraClearFlags::Skybox || view.clearFlags == CameraClearFlags::SolidColor) {
    glClearColor(view.background.r, view.background.g, view.background.b, view.background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (view.clearFlags == CameraClearFlags::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }

  // What to draw, in order.
  static const Shader* const standard = Shader::Find("Standard");
  static const Shader* const sprite = Shader::Find("Sprite");
  items.clear();
  for (const Renderer* renderer : renderers) {
    const GameObject& object = renderer->gameObject();
    // A mask of -1 has all bits set and passes at once. Otherwise bit n stands for layer n: layer
    // 5 is tested with 32.
    if (view.cullingMask != -1 && (view.cullingMask & (std::int32_t{1} << object.layer())) == 0) continue;
    if (renderer->shadowCastingMode == ShadowCastingMode::ShadowsOnly || Hidden(renderer)) continue;
    if (renderer->kind() == RendererKind::Trail || renderer->kind() == RendererKind::Particle) {
      // World-space geometry in the first material: billboards and a strip,
      // or a particle renderer's mesh once per particle pose.
      const auto* world = static_cast<const WorldSpaceRenderer*>(renderer);
      const auto* particles = renderer->kind() == RendererKind::Particle
                                  ? static_cast<const ParticleSystemRenderer*>(renderer)
                                  : nullptr;
      const Mesh* mesh = nullptr;
      // Particles in mesh mode need a mesh with a sub-mesh and at least one pose. The rest need a
      // billboard, or a strip of two points, as one point spans no segment. Dropping them here
      // keeps empty draws out of the list.
      if (particles != nullptr && particles->renderMode == ParticleSystemRenderMode::Mesh) {
        mesh = particles->mesh();
        if (mesh == nullptr || particles->meshPoses.empty() || mesh->drawData().subMeshes.empty()) continue;
      } else if (world->billboards.empty() && world->strip.size() < 2) {
        continue;
      }
      const Material* material = renderer->drawnMaterial(0);
      const Shader* shader = material != nullptr ? material->shaderObject() : nullptr;
      // Without a shader from the material, particle meshes take the standard shader and streamed
      // billboards and strips the sprite one.
      if (shader == nullptr) shader = mesh != nullptr ? standard : sprite;
      const int queue = material != nullptr ? material->GetRenderQueue() : shader->renderQueue();
      items.push_back({renderer, mesh, material, shader, 0, queue,
                       (renderer->bounds().center() - view.position).magnitude(),
                       queue >= RenderQueue::kTransparentQueueStart});
      ++stats.renderers;
      continue;
    }
    const Mesh* mesh = MeshOf(*renderer);
    if (mesh == nullptr) continue;
    const int subMeshes = static_cast<int>(mesh->drawData().subMeshes.size());
    const std::size_t materialCount = renderer->sharedMaterials.size();
    const float distance = (renderer->bounds().center() - view.position).magnitude();
    const bool isSprite = renderer->kind() == RendererKind::Sprite;
    const std::size_t before = items.size();
    for (int i = 0; i < subMeshes; ++i) {
      // Sub-meshes beyond the material list are not drawn, unless the
      // renderer has no materials at all.
      if (materialCount != 0 && static_cast<std::size_t>(i) >= materialCount) break;
      const Material* material = renderer->drawnMaterial(static_cast<std::size_t>(i));
      const Shader* shader = material != nullptr ? material->shaderObject() : nullptr;
      // The sprite shader is for sprites without a material. A sprite whose material has no shader
      // gets the standard one, like any mesh.
      if (shader == nullptr) shader = isSprite && material == nullptr ? sprite : standard;
      const int queue = material != nullptr ? material->GetRenderQueue() : shader->renderQueue();
      items.push_back({renderer, mesh, material, shader, i, queue, distance,
                       queue >= RenderQueue::kTransparentQueueStart});
    }
    const Mesh::DrawData d = mesh->drawData();
    if (items.size() > before && !d.vertices.empty() && !d.triangles.empty()) ++stats.renderers;
  }
  std::sort(items.begin(), items.end(), ItemBefore);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  // The shadow maps sit on units of their own for the whole view. They are bound after DrawShadows
  // has run for this frame, since a rebuilt map has a new texture name.
  glActiveTexture(GL_TEXTURE0 + kDirectionalShadowUnit);
  glBindTexture(GL_TEXTURE_2D, directionalShadow.texture);
  glActiveTexture(GL_TEXTURE0 + kSpotShadowUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, spotShadows.texture);

  const SurfaceProgram* current = nullptr;
  bool depthCopied = false;
  // `chosen` indexes frameLights, which may have been rebuilt since the last view. Starting from
  // nullptr keeps a renderer from matching its own old choice.
  lightsFor = nullptr;
  for (const DrawItem& item : items) {
    // The list is sorted by queue, so when the first blended item comes up the opaque ones are
    // done. The copy is made once per view, and a view without blended items does not pay for it.
    if (item.blended && !depthCopied) {
      // The transparent queues read the opaque scene's depth.
      depthCopied = true;
      if ((RenderPipeline::depthTextureAvailable() || view.depthTexture) &&
          depthCopy.Ensure(target.width, target.height, 0, false)) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depthCopy.framebuffer);
        // A copy is needed because a shader cannot dependably read the depth buffer it is being
        // tested against. Only this camera's rectangle is refreshed, at the same place in the
        // copy. GL accepts no filter but GL_NEAREST for depth.
        glBlitFramebuffer(view.x, view.y, view.x + view.width, view.y + view.height, view.x, view.y,
                          view.x + view.width, view.y + view.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glActiveTexture(GL_TEXTURE0 + kDepthTextureUnit);
        glBindTexture(GL_TEXTURE_2D, depthCopy.texture);
      }
    }
    if (item.mesh == nullptr) {
      const SurfaceProgram* p = shaders.Surface(
          *item.shader,
          item.shader->KeywordMask(item.material != nullptr ? std::span<const std::string>(item.material->keywords)
                                                             : std::span<const std::string>()),
          false);
      if (p == nullptr) continue;
      // Sorting put equal shaders next to each other among opaque items, so the program and its
      // view uniforms are sent again only when the program changes.
      if (p != current) {
        glUseProgram(p->program);
        SetViewUniforms(*p, view, target);
        current = p;
      }
      // The identity matrix, because StreamWorldGeometry writes positions that are already in
      // world space.
      DrawItemState(*p, item, Matrix4x4::identity());
      // Strips may show either side to the viewer, so culling is off for this draw and back on for
      // the meshes that follow.
      glDisable(GL_CULL_FACE);
      const int vertices = StreamWorldGeometry(static_cast<const WorldSpaceRenderer&>(*item.renderer), view);
      glDrawArrays(GL_TRIANGLES, 0, vertices);
      glEnable(GL_CULL_FACE);
      stats.triangles += vertices / 3;
      ++stats.drawCalls;
      continue;
    }
    GpuMesh* gpu = device.MeshOnGpu(*item.mesh);
    if (gpu == nullptr || static_cast<std::size_t>(item.subMesh) >= gpu->subMeshes.size()) continue;
    const SubMeshDescriptor sub = gpu->subMeshes[static_cast<std::size_t>(item.subMesh)];
    if (sub.indexCount <= 0) continue;
    const std::uint32_t keywords =
        item.shader->KeywordMask(item.material != nullptr ? std::span<const std::string>(item.material->keywords)
                                                           : std::span<const std::string>());
    // Blend shapes: the shaped vertices replace the GPU copy's for this draw,
    // which then reads as stale so the next user uploads the mesh again.
    bool shaped = false;
    if (item.renderer->kind() == RendererKind::SkinnedMesh &&
        static_cast<const SkinnedMeshRenderer*>(item.renderer)->BlendShapedVertices(shapedVertices, shapedNormals)) {
      gpu->UpdatePositions(*item.mesh, shapedVertices, shapedNormals, device.staging);
      shaped = true;
    }
    // The matrices are asked for before the program is chosen, because skinned and plain drawing
    // use different programs. Skin fetches and sends them once the program is in use.
    const bool skinnable = item.renderer->kind() == RendererKind::SkinnedMesh && gpu->hasSkin &&
                           static_cast<const SkinnedMeshRenderer*>(item.renderer)->SkinningMatrices(skin);
    const SurfaceProgram* p = shaders.Surface(*item.shader, keywords, skinnable);
    if (p == nullptr) continue;
    if (p != current) {
      glUseProgram(p->program);
      SetViewUniforms(*p, view, target);
      current = p;
    }
    if (skinnable) Skin(*item.renderer, *gpu, p->u.bones);
    // A particle renderer in mesh mode draws its mesh at every particle pose.
    const Matrix4x4 own = ModelMatrix(*item.renderer);
    // Ordinary renderers draw once with their own matrix. For particles the poses take its place
    // and are not multiplied by it; a renderer with three poses is drawn three times.
    std::span<const Matrix4x4> models(&own, 1);
    if (item.renderer->kind() == RendererKind::Particle)
      models = static_cast<const ParticleSystemRenderer*>(item.renderer)->meshPoses;
    for (const Matrix4x4& model : models) {
      DrawItemState(*p, item, model);
      glBindVertexArray(gpu->vertexArray);
      // When a vertex array has no data for an attribute, the shader reads this constant for every
      // vertex. These values are not part of the vertex array object, so they are set again for
      // each draw that needs them.
      if (!gpu->hasNormals) glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
      if (!gpu->hasColors) glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
      glDrawElements(PrimitiveOf(sub.topology), sub.indexCount, GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.indexStart) * sizeof(int)));
      if (sub.topology == MeshTopology::Triangles) stats.triangles += sub.indexCount / 3;
      ++stats.drawCalls;
    }
    if (shaped) gpu->version = 0;
  }
  // Decals and canvases are drawn after the sorted list, so they lie over blended items whatever
  // the distance.
  DrawDecalQuads(view, target);
  DrawWorldUi(view, target);
  glBindVertexArray(0);
  glUseProgram(0);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_SCISSOR_TEST);
}

// Draws each projector as the sprite quad, laid flat at its pivot, and goes through DrawItemState
// with an item that has no renderer. It runs inside DrawView and relies on the viewport, scissor
// and depth test set there.
void GlRenderer::Impl::DrawDecalQuads(const View& view, const Target& target) {
  if (decalProjectors.empty() || spriteQuad == nullptr) return;
  GpuMesh* gpu = device.MeshOnGpu(*spriteQuad);
  if (gpu == nullptr || gpu->subMeshes.empty() || gpu->subMeshes.front().indexCount <= 0) return;
  static const Shader* const transparent = Shader::Find("Transparent");
  // The unit quad (0..1 in x and y, facing -z) centred on the origin.
  const Matrix4x4 centred = Matrix4x4::Translate({-0.5f, -0.5f, 0.0f});
  for (const DecalProjector* projector : decalProjectors) {
    const GameObject& object = projector->gameObject();
    if (view.cullingMask != -1 && (view.cullingMask & (std::int32_t{1} << object.layer())) == 0) continue;
    const Transform& t = projector->transform();
    // Inheriting takes the scale of the whole hierarchy into the quad. Otherwise the matrix is
    // built with a scale of one, so `size` stays in metres under scaled parents.
    const Matrix4x4 placed = projector->scaleMode == DecalScaleMode::InheritFromHierarchy
                                 ? t.localToWorldMatrix()
                                 : Matrix4x4::TRS(t.position(), t.rotation(), Vector3::one());
    // The quad sits at the pivot and faces back along the projection axis (+z).
    const Matrix4x4 model = placed * Matrix4x4::Translate(projector->pivot) *
                            Matrix4x4::Scale({projector->size.x, projector->size.y, 1.0f}) * centred;
    // The quad's middle (0.5, 0.5, 0) is moved to the origin by `centred` and then to the pivot,
    // so `at` is the pivot in world space. The draw distance is measured from there.
    const Vector3 at = model.MultiplyPoint3x4({0.5f, 0.5f, 0.0f});
    if ((at - view.position).magnitude() > projector->drawDistance) continue;
    const Material* material = projector->material;
    const Shader* shader = material->shaderObject();
    // A material made for another kind of program lacks the uniforms set below, so such a decal
    // uses the Transparent shader with the material's own values.
    if (shader == nullptr || shader->info().program != ShaderProgram::Surface) shader = transparent;
    const SurfaceProgram* p = shaders.Surface(*shader, shader->KeywordMask(material->keywords), false);
    if (p == nullptr) continue;
    glUseProgram(p->program);
    SetViewUniforms(*p, view, target);
    ownerlessBox = Bounds(at, {projector->size.x, projector->size.y, 0.0f});
    // The light choice is stored under the material, which several decals may share. Forgetting it
    // makes each decal choose by its own box.
    lightsFor = nullptr;
    const DrawItem item{nullptr, spriteQuad.get(), material, shader, 0, RenderQueue::kTransparent, 0.0f, true};
    DrawItemState(*p, item, model);
    // Whatever the material's own blending, the quad is blended over the
    // panel behind it and seen from either side.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the quad toward the viewer in depth. A decal lying exactly on a wall
    // would otherwise fail the GL_LESS test or flicker against it.
    glPolygonOffset(-1.0f, -4.0f);
    glBindVertexArray(gpu->vertexArray);
    if (!gpu->hasColors) glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    const SubMeshDescriptor sub = gpu->subMeshes.front();
    glDrawElements(GL_TRIANGLES, sub.indexCount, GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<std::uintptr_t>(sub.indexStart) * sizeof(int)));
    glDisable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_CULL_FACE);
    stats.triangles += sub.indexCount / 3;
    ++stats.drawCalls;
  }
  // The choice stored last belongs to a material and a box that are done with, so it is cleared
  // for whoever chooses lights next.
  lightsFor = nullptr;
}

// Rewrites the shared buffer for one renderer and returns the number of vertices for glDrawArrays.
// The vertex array stays bound for that call, and the draw has to happen before the next
// renderer's data replaces this one's.
int GlRenderer::Impl::StreamWorldGeometry(const WorldSpaceRenderer& renderer, const View& view) {
  // Records as GpuMesh lays them out: position, normal, colour, uv.
  constexpr int kFloats = 12;
  worldVertices.clear();
  // All the vertices get this as their normal, so the geometry is lit as a surface facing the
  // camera, whatever way a strip runs.
  const Vector3 towardViewer = view.rotation * Vector3::back();
  auto vertex = [&](Vector3 p, Color c, float u, float v) {
    worldVertices.insert(worldVertices.end(), {p.x, p.y, p.z, towardViewer.x, towardViewer.y, towardViewer.z, c.r, c.g,
                                               c.b, c.a, u, v});
  };
  const Vector3 right = view.rotation * Vector3::right();
  const Vector3 up = view.rotation * Vector3::up();
  // Back to front within the renderer: blended puffs cover those behind them.
  OrderBillboardsBackToFront(renderer.billboards, view.position, view.rotation * Vector3::forward(), billboardOrder);
  for (const std::uint32_t index : billboardOrder) {
    const Billboard& b = renderer.billboards[index];
    const float angle = b.rotation * 3.14159265f / 180.0f;
    // Half of each side, turned within the view plane. At 90 degrees the billboard's x axis points
    // along the view's up and its y axis along the view's left.
    Vector3 x = (right * std::cos(angle) + up * std::sin(angle)) * (0.5f * b.width);
    Vector3 y = (up * std::cos(angle) - right * std::sin(angle)) * (0.5f * b.height);
    if (b.stretchAxis != Vector3::zero()) {
      // Along the axis, turned about it toward the viewer.
      const Vector3 across = Vector3::Cross(b.stretchAxis, view.position - b.position);
      // Looking straight along the axis, the cross product shrinks to nothing and gives no
      // sideways direction, so the view-facing axes stay. Otherwise y takes the axis at its own
      // length, which therefore scales the height.
      if (across.sqrMagnitude() > 1e-12f) {
        x = across.normalized() * (0.5f * b.width);
        y = b.stretchAxis * (0.5f * b.height);
      }
    }
    const Vector3 bl = b.position - x - y, br = b.position + x - y, tr = b.position + x + y, tl = b.position - x + y;
    // Two triangles of three vertices each, since the draw uses no index buffer. The corners run
    // clockwise as the viewer sees them.
    vertex(bl, b.color, 0, 0), vertex(tl, b.color, 0, 1), vertex(tr, b.color, 1, 1);
    vertex(bl, b.color, 0, 0), vertex(tr, b.color, 1, 1), vertex(br, b.color, 1, 0);
  }
  const std::size_t n = renderer.strip.size();
  // A strip of n points has n - 1 segments and adds 6 * (n - 1) vertices. Fewer than two points
  // add none, so the divisions by n - 1 below never meet zero.
  for (std::size_t i = 0; n >= 2 && i + 1 < n; ++i) {
    // Each point's sideways offset is across both the strip and the view.
    auto side = [&](std::size_t k) {
      // The direction at a point spans both neighbours and is cut short at the ends: of four
      // points, point 0 uses 1 - 0, point 1 uses 2 - 0, and point 3 uses 3 - 2. Two segments
      // meeting at a point compute the same offset, so the strip has no cracks at bends.
      const Vector3 along = renderer.strip[std::min(k + 1, n - 1)].position - renderer.strip[k > 0 ? k - 1 : 0].position;
      const Vector3 toViewer = view.position - renderer.strip[k].position;
      return Vector3::Cross(along, toViewer).normalized() * (0.5f * renderer.strip[k].width);
    };
    const StripPoint& a = renderer.strip[i];
    const StripPoint& b = renderer.strip[i + 1];
    const Vector3 sa = side(i), sb = side(i + 1);
    // The first texture coordinate runs from 0 to 1 by point number, not by length: five points
    // give 0, 0.25, 0.5, 0.75 and 1.
    const float ua = static_cast<float>(i) / static_cast<float>(n - 1);
    const float ub = static_cast<float>(i + 1) / static_cast<float>(n - 1);
    vertex(a.position - sa, a.color, ua, 0), vertex(a.position + sa, a.color, ua, 1), vertex(b.position + sb, b.color, ub, 1);
    vertex(a.position - sa, a.color, ua, 0), vertex(b.position + sb, b.color, ub, 1), vertex(b.position - sb, b.color, ub, 0);
  }
  // Made on first use. The vertex array remembers the buffer's name and the offsets, and the
  // growth below keeps that name, so the attributes need describing only once.
  if (worldArray == 0) {
    glGenVertexArrays(1, &worldArray);
    glGenBuffers(1, &worldBuffer);
    glBindVertexArray(worldArray);
    glBindBuffer(GL_ARRAY_BUFFER, worldBuffer);
    constexpr GLsizei stride = kFloats * sizeof(float);
    auto at = [](int floats) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(floats) * sizeof(float)); };
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, at(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, at(3));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(6));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, at(10));
    for (GLuint i = 0; i < 4; ++i) glEnableVertexAttribArray(i);
  }
  glBindVertexArray(worldArray);
  glBindBuffer(GL_ARRAY_BUFFER, worldBuffer);
  const std::size_t bytes = worldVertices.size() * sizeof(float);
  if (bytes > worldCapacity) {
    // Growing at least twofold keeps new allocations rare. One billboard takes 6 * 12 * 4 = 288
    // bytes; when the buffer holds 576 and three need 864, it grows to 1152.
    worldCapacity = std::max(bytes, worldCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(worldCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), worldVertices.data());
  return static_cast<int>(worldVertices.size() / kFloats);
}

// Common start of DrawOverlay, DrawWorldUi and DrawFlares. On success the program, vertices and
// target are bound, blending is on, and depth test and culling are off; the caller still sets the
// blend factors and textures. Null means no GL state was changed here, and the caller gives up.
// Each call overwrites the vertices of the one before.
const OverlayProgram* GlRenderer::Impl::PrepareOverlay(std::span<const ScreenDrawList::Vertex> vertices,
                                                       const Target& target, int scale) {
  const OverlayProgram* p = shaders.Overlay();
  if (p == nullptr) return nullptr;
  if (overlayArray == 0) {
    glGenVertexArrays(1, &overlayArray);
    glGenBuffers(1, &overlayBuffer);
    glBindVertexArray(overlayArray);
    glBindBuffer(GL_ARRAY_BUFFER, overlayBuffer);
    using V = ScreenDrawList::Vertex;
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, u)));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<const void*>(offsetof(V, r)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
  }
  glBindVertexArray(overlayArray);
  glBindBuffer(GL_ARRAY_BUFFER, overlayBuffer);
  const std::size_t bytes = vertices.size() * sizeof(ScreenDrawList::Vertex);
  if (bytes > overlayCapacity) {
    overlayCapacity = std::max(bytes, overlayCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
  glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.width, target.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glUseProgram(p->program);
  // An enlarged copy keeps the layout of the normal frame: a target 3840 wide at scale 2 reports
  // 1920, so the same coordinates fill twice the pixels.
  glUniform2f(p->screenSize, static_cast<float>(target.width / scale), static_cast<float>(target.height / scale));
  // The program keeps its uniforms between uses, so the screen-space mode is set each time;
  // DrawWorldUi switches it over after this call.
  glUniform1i(p->world, 0);
  return p;
}

void GlRenderer::Impl::DrawFlares(const View& view, const Target& target) {
  flareVertices.clear();
  const Vector3 cameraForward = view.rotation * Vector3::forward();
  const float cx = static_cast<float>(view.x) + 0.5f * static_cast<float>(view.width);
  const float cy = static_cast<float>(view.y) + 0.5f * static_cast<float>(view.height);
  const auto height = static_cast<float>(view.height);
  // One flare: its elements along the line from the source through the centre.
  auto flare = [&](const Behaviour& owner, std::span<const LensFlareElement> elements, float intensity, float scale,
                   bool attenuate) {
    const Light* light = owner.GetComponent<Light>();
    Vector3 at = owner.transform().position();
    float factor = 1.0f;
    // A directional light has no position to project, so a point is taken against its direction,
    // half the far distance from the camera. Moving with the camera, it shows no parallax.
    if (light != nullptr && light->type() == LightType::Directional) {
      // The sun's flare sits far away against its light.
      at = view.position - light->transform().forward() * (0.5f * view.farPlane);
      if (attenuate) factor = std::max(0.0f, Vector3::Dot(cameraForward, -light->transform().forward()));
    } else if (light != nullptr && light->type() == LightType::Spot && attenuate) {
      const Vector3 toCamera = (view.position - at).normalized();
      const float c = Vector3::Dot(light->transform().forward(), toCamera);
      const float cosOuter = std::cos(light->spotAngle() * 0.5f * 3.14159265f / 180.0f);
      // Fades from the cone's edge to its axis. A spot angle of 60 degrees gives cosOuter of about
      // 0.866; a camera on the axis gets 1, one at a cosine of 0.933 gets about 0.5, and one
      // outside gets 0. The lower limit avoids dividing by zero for a cone without width.
      factor = std::clamp((c - cosOuter) / std::max(1.0f - cosOuter, 1e-4f), 0.0f, 1.0f);
    }
    intensity *= factor;
    if (intensity <= 0.0f) return;
    const Vector4 clip = view.viewProjection * Vector4(at.x, at.y, at.z, 1.0f);
    // A point behind the camera has w at or below zero. Dividing by it would show the flare
    // mirrored on the wrong side of the screen.
    if (clip.w <= 0.0f) return;
    const float nx = clip.x / clip.w;
    const float ny = clip.y / clip.w;
    // A source outside the view draws none of its elements, even those that would fall inside.
    if (std::abs(nx) > 1.0f || std::abs(ny) > 1.0f) return;
    const float sx = static_cast<float>(view.x) + (nx * 0.5f + 0.5f) * static_cast<float>(view.width);
    const float sy = static_cast<float>(view.y) + (ny * 0.5f + 0.5f) * static_cast<float>(view.height);
    for (const LensFlareElement& e : elements) {
      // Position 0 is at the source, 1 at the centre of the view, and 2 as far beyond it. With the
      // source at 100 and the centre at 400, these give 100, 400 and 700.
      const float px = sx + (cx - sx) * e.position;
      const float py = sy + (cy - sy) * e.position;
      // The size is a share of the view's height, so flares keep their proportions at any
      // resolution: size 0.1 at scale 1 in a view 1080 high gives a radius of 54 pixels.
      const float r = 0.5f * e.size * scale * height;
      const Color c = e.color * intensity;
      const ScreenDrawList::Vertex corners[4] = {{px - r, py - r, 0, 0, c.r, c.g, c.b, 1},
                                                 {px + r, py - r, 1, 0, c.r, c.g, c.b, 1},
                                                 {px + r, py + r, 1, 1, c.r, c.g, c.b, 1},
                                                 {px - r, py + r, 0, 1, c.r, c.g, c.b, 1}};
      for (int i : {0, 1, 2, 0, 2, 3}) flareVertices.push_back(corners[i]);
    }
  };
  for (const LensFlareComponent* f : flares)
    if (f->enabled() && f->lensFlareData != nullptr)
      flare(*f, f->lensFlareData->elements, f->intensity * f->lensFlareData->intensity, f->scale,
            f->attenuationByLightShape);
  for (const LensFlare* f : legacyFlares) {
    if (!f->enabled() || f->flare == nullptr) continue;
    // A legacy flare is drawn as a single disc tinted with its own colour. Its brightness both
    // multiplies the intensity and scales the disc, and no attenuation by light shape is asked
    // for.
    const LensFlareElement disc{0.0f, 0.1f, f->color};
    flare(*f, std::span<const LensFlareElement>(&disc, 1), f->brightness * f->flare->brightness,
          std::max(f->brightness, 0.0f), false);
  }
  if (flareVertices.empty()) return;
  // Scale 1, because the corners above are already in pixels of the target.
  const OverlayProgram* p = PrepareOverlay(flareVertices, target, 1);
  if (p == nullptr) return;
  // Adds light weighted by the disc's alpha, so overlapping elements get brighter and their order
  // does not matter.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_SCISSOR_TEST);
  glScissor(view.x, view.y, view.width, view.height);
  glUniform1i(p->textured, 1);
  glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
  glBindTexture(GL_TEXTURE_2D, device.TextureOnGpu(flareDisc.get()));
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(flareVertices.size()));
  ++stats.drawCalls;
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

void GlRenderer::Impl::DrawOverlay(const Target& target, int scale) {
  const ScreenDrawList& list = ScreenDrawList::current();
  // The list is stamped with the frame it was filled in. One left over from an earlier frame is
  // not drawn again.
  if (list.isEmpty() || list.frame() != Time::frameCount()) return;
  const OverlayProgram* p = PrepareOverlay(list.vertices(), target, scale);
  if (p == nullptr) return;
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
  const auto s = static_cast<float>(scale);
  for (const ScreenDrawList::Command& c : list.commands()) {
    if (c.vertexCount <= 0) continue;
    if (c.clipped) {
      // The rectangle is widened to whole pixels, so partly covered ones are kept: an x range from
      // 10.4 to 20.2 at scale 1 becomes 10 to 21, and at scale 2 it becomes 20 to 41.
      const int x0 = static_cast<int>(std::floor(c.clip.xMin() * s));
      const int y0 = static_cast<int>(std::floor(c.clip.yMin() * s));
      const int x1 = static_cast<int>(std::ceil(c.clip.xMax() * s));
      const int y1 = static_cast<int>(std::ceil(c.clip.yMax() * s));
      if (x1 <= x0 || y1 <= y0) continue;
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, y0, x1 - x0, y1 - y0);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glUniform1i(p->textured, c.texture != nullptr ? 1 : 0);
    // A command without a texture gets the white pixel bound and `textured` set to 0, so the
    // previous command's picture cannot show through.
    glBindTexture(GL_TEXTURE_2D, device.TextureOnGpu(c.texture));
    glDrawArrays(GL_TRIANGLES, c.firstVertex, c.vertexCount);
    ++stats.drawCalls;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
}

void GlRenderer::Impl::DrawWorldUi(const View& view, const Target& target) {
  const WorldUiDrawList& world = WorldUiDrawList::current();
  if (world.isEmpty() || world.frame() != Time::frameCount()) return;
  const ScreenDrawList& list = world.list();
  const OverlayProgram* p = PrepareOverlay(list.vertices(), target, 1);
  if (p == nullptr) return;
  // PrepareOverlay set the viewport to the whole target and switched the depth test off. A canvas
  // in the world needs this camera's viewport and the scene's depth, so both are set again here.
  glViewport(view.x, view.y, view.width, view.height);
  glEnable(GL_SCISSOR_TEST);
  glScissor(view.x, view.y, view.width, view.height);
  glEnable(GL_DEPTH_TEST);
  // Less or equal lets a canvas show where it lies at exactly the depth of what was drawn there
  // before.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUniform1i(p->world, 1);
  glActiveTexture(GL_TEXTURE0 + kMainTextureUnit);
  for (const WorldUiDrawList::Batch& batch : world.batches()) {
    if (view.cullingMask != -1 && (view.cullingMask & (std::int32_t{1} << batch.layer)) == 0) continue;
    float matrix[16];
    // Each batch has its own matrix from canvas to world; joined with the view's matrix it takes
    // the vertices straight to clip space.
    ToFloats(view.viewProjection * batch.toWorld, matrix);
    glUniformMatrix4fv(p->toClip, 1, GL_FALSE, matrix);
    for (int i = batch.firstCommand; i < batch.firstCommand + batch.commandCount; ++i) {
      const ScreenDrawList::Command& c = list.commands()[static_cast<std::size_t>(i)];
      if (c.vertexCount <= 0) continue;
      glUniform1i(p->textured, c.texture != nullptr ? 1 : 0);
      glBindTexture(GL_TEXTURE_2D, device.TextureOnGpu(c.texture));
      glDrawArrays(GL_TRIANGLES, c.firstVertex, c.vertexCount);
      ++stats.drawCalls;
    }
  }
  // Puts back what the other users of this program and the mesh drawing expect: screen-space mode,
  // depth writes and the GL_LESS test.
  glUniform1i(p->world, 0);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glDisable(GL_BLEND);
}

// Size 1 reads back the frame just drawn. A larger one draws the scene again into `capture`,
// raising the camera callbacks again: a frame of 1280 by 720 at size 2 becomes 2560 by 1440. One
// failed request does not stop those after it.
void GlRenderer::Impl::FulfilRequests() {
  for (const ScreenshotRequest& request : requests) {
    const Target* source = &frame;
    if (request.superSize > 1) {
      DrawFrame(capture, frame.width * request.superSize, frame.height * request.superSize, request.superSize);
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
  // A surfaceless context has no window image to copy into, and a frame that could not be made has
  // nothing to copy.
  if (window.surface() == WindowSurface::EglSurfaceless || frame.framebuffer == 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Copies colour only, stretching to the window if its size differs from the frame's.
  glBlitFramebuffer(0, 0, frame.width, frame.height, 0, 0, window.drawableWidth(), window.drawableHeight(),
                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  window.Present();
}

GlRenderer::GlRenderer(Window& window) : impl_(std::make_unique<Impl>(window)) {
  // The callback holds this object's address, so the destructor takes it back before anything else
  // goes.
  ScreenCapture::SetImmediateCapture(
      [this](const std::filesystem::path& path, int superSize) { return CaptureNow(path, superSize); });
  // The quad sprites are drawn on: facing -z, texture coordinates 0..1.
  auto quad = std::make_unique<Mesh>("Sprite quad");
  quad->SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
  quad->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
  quad->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  // Corners 0, 3, 2 run clockwise seen from -z, the side the normals point to. That is the front
  // face DrawItemState and DrawCasters select for a transform that does not mirror.
  quad->SetTriangles({0, 3, 2, 0, 2, 1});
  quad->RecalculateBounds();
  impl_->spriteQuad = std::move(quad);
  // Lens-flare elements: a white disc fading out toward its rim.
  constexpr int kDisc = 64;
  impl_->flareDisc = std::make_unique<Texture2D>(kDisc, kDisc, true);
  impl_->flareDisc->SetName("Flare disc");
  impl_->flareDisc->SetWrapMode(TextureWrapMode::Clamp);
  for (int y = 0; y < kDisc; ++y)
    for (int x = 0; x < kDisc; ++x) {
      // Measures from the pixel's middle and maps the row to -1..1: x = 0 gives about -0.984 and x
      // = 63 about 0.984, so the disc is centred exactly.
      const float dx = (static_cast<float>(x) + 0.5f) / kDisc * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / kDisc * 2.0f - 1.0f;
      const float k = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      // Squaring makes the fade steeper near the middle and gentle at the rim: halfway out k is
      // 0.5 and alpha 0.25. Beyond the rim k is clamped to 0, so the corners are transparent.
      impl_->flareDisc->SetPixel(x, y, Color(1, 1, 1, k * k));
    }
  impl_->flareDisc->Apply();
  // The context serves compute programs from the start, so components that
  // choose their path before the first frame is drawn see what it supports.
  DriverScope scope;
  // The result is ignored on purpose of no harm: each later draw calls Prepare again and reports
  // failure itself.
  impl_->Prepare();
}

GlRenderer::~GlRenderer() {
  ScreenCapture::SetImmediateCapture({});
  Impl& m = *impl_;
  // Withdrawn before anything is freed, so that no one finds the device while its buffers go. A
  // device published by another renderer stays.
  if (GlDevice::Current() == &m.device) GlDevice::SetCurrent(nullptr);
  // GL objects are deleted only if the window still has the context they were made in. With
  // another generation they went with their context, and their numbers may now name something
  // else.
  if (m.generation != 0 && m.generation == m.window.contextGeneration() && m.window.MakeCurrent()) {
    DriverScope scope;
    m.ReleaseGpuObjects();
  }
}

void GlRenderer::Render() {
  Impl& m = *impl_;
  // Only the frames the host draws: with drawing on request, those taking a screenshot.
  if (!Visibility::FrameDrawn()) return;
  ScreenCapture::TakeRequests(m.requests);
  DrawTakenRequests();
}

void GlRenderer::SetDrawOnlyOnRequest(bool on) {
  Visibility::SetFrameDrawing(on ? FrameDrawing::OnRequest : FrameDrawing::EveryFrame);
}

void GlRenderer::SetPanelPass(PanelPass pass) { impl_->panelPass = std::move(pass); }

void GlRenderer::DrawNow() {
  // Draws whether or not the host draws this frame, so it first brings up to date the work that
  // depends on visibility. This runs before DrawTakenRequests enters the driver scope.
  Visibility::CatchUpBeforeDraw();
  ScreenCapture::TakeRequests(impl_->requests);
  DrawTakenRequests();
}

// One full frame: prepare, collect, draw, write screenshots, show, tidy up. Render and DrawNow
// fill `requests` just before calling it. If there is no usable context nothing is drawn, and a
// warning is given only when a screenshot was waiting.
void GlRenderer::DrawTakenRequests() {
  Impl& m = *impl_;
  DriverScope scope;
  if (!m.Prepare()) {
    if (!m.requests.empty()) Debug::LogWarning("GlRenderer: no frame was drawn, so no screenshot was written");
    return;
  }
  // Counts before anything is drawn, so GPU copies used for this frame are dated with its number
  // when DropUnused looks at their age at the end.
  ++m.device.frameNumber;
  m.Collect();
  m.DrawFrame(m.frame, m.window.drawableWidth(), m.window.drawableHeight(), 1);
  // Turns false again if this frame's image could not be made, so ReadLastFrame does not offer an
  // older one.
  m.hasFrame = m.frame.framebuffer != 0;
  const RenderStats shown = m.stats;  // of this frame, not of its larger copies
  m.FulfilRequests();
  m.stats = shown;
  m.Show();
  // Comes last, after the enlarged copies, so that what they used still counts as in use.
  m.device.DropUnused();
}

// Draws an extra image outside the normal frame and writes it at once. It goes to `capture`, so
// the last shown frame and its stats stay readable, and it neither advances the frame number nor
// presents anything.
FileStatus GlRenderer::CaptureNow(const std::filesystem::path& path, int superSize) {
  Impl& m = *impl_;
  Visibility::CatchUpBeforeDraw();  // toolkit work: outside the driver's scope
  DriverScope scope;
  if (!m.Prepare()) return FileStatus::Failure(FileError::Io, "the renderer has no drawing context");
  m.Collect();
  const RenderStats shown = m.stats;
  m.DrawFrame(m.capture, m.window.drawableWidth() * superSize, m.window.drawableHeight() * superSize, superSize);
  m.stats = shown;
  // DrawFrame returns nothing, so a framebuffer of 0 is how a failure to make the image shows
  // here.
  if (m.capture.framebuffer == 0) return FileStatus::Failure(FileError::Io, "the frame could not be drawn");
  m.capture.Read(m.pixels);
  return WritePng(path, m.pixels, m.capture.width, m.capture.height);
}

bool GlRenderer::hasFrame() const { return impl_->hasFrame; }
const RenderStats& GlRenderer::lastFrameStats() const { return impl_->stats; }

bool GlRenderer::ReadLastFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
  Impl& m = *impl_;
  // The generation is checked too, because the window may have got a new context since the last
  // Prepare; the frame's names would then belong to the old one.
  if (!m.hasFrame || m.generation != m.window.contextGeneration()) return false;
  DriverScope scope;
  if (!m.window.MakeCurrent()) return false;
  m.frame.Read(rgba);
  width = m.frame.width;
  height = m.frame.height;
  return true;
}

// Runs the mesh through the vertex shader and reads the resulting positions back with transform
// feedback, so blend shapes and skinning are those of the GPU. `out` is written only on success,
// one entry per mesh vertex in the mesh's order.
bool GlRenderer::ReadPosedVertices(const SkinnedMeshRenderer& renderer, std::vector<Vector3>& out) {
  Impl& m = *impl_;
  DriverScope scope;
  if (!m.Prepare()) return false;
  const Mesh* mesh = renderer.sharedMesh();
  GpuMesh* gpu = mesh != nullptr ? m.device.MeshOnGpu(*mesh) : nullptr;
  if (gpu == nullptr) return false;
  const bool skinned = gpu->hasSkin && renderer.SkinningMatrices(m.skin);
  const CasterProgram* p = m.shaders.Caster(skinned, true);
  if (p == nullptr) return false;
  if (renderer.BlendShapedVertices(m.shapedVertices, m.shapedNormals)) {
    gpu->UpdatePositions(*mesh, m.shapedVertices, m.shapedNormals, m.device.staging);
    // The GPU copy now holds shaped positions. Version 0 marks it stale, so the next draw uploads
    // the plain mesh again.
    gpu->version = 0;
  }
  glUseProgram(p->program);
  if (skinned) m.Skin(renderer, *gpu, p->bones);
  // With both matrices as identity the shader adds no placement or projection, and the captured
  // positions are those blend shapes and skinning give.
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  glUniformMatrix4fv(p->model, 1, GL_FALSE, identity);
  glUniformMatrix4fv(p->viewProjection, 1, GL_FALSE, identity);
  GLuint feedback = 0;
  glGenBuffers(1, &feedback);
  // Three floats per vertex: 1000 vertices need 12000 bytes.
  const auto bytes = static_cast<GLsizeiptr>(gpu->vertexCount) * static_cast<GLsizeiptr>(3 * sizeof(float));
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, feedback);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, bytes, nullptr, GL_STATIC_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, feedback);
  // Nothing is to reach the image, so drawing stops after the vertex stage and whatever
  // framebuffer is bound stays untouched.
  glEnable(GL_RASTERIZER_DISCARD);
  glBindVertexArray(gpu->vertexArray);
  glBeginTransformFeedback(GL_POINTS);
  // Points without indices give exactly one output per vertex in buffer order. Drawing the
  // triangles would record shared vertices again for each use.
  glDrawArrays(GL_POINTS, 0, gpu->vertexCount);
  glEndTransformFeedback();
  glBindVertexArray(0);
  glDisable(GL_RASTERIZER_DISCARD);
  std::vector<float> floats(static_cast<std::size_t>(gpu->vertexCount) * 3);
  // Waits until the GPU has finished writing, so this call can stall; it suits occasional queries
  // better than per-frame work.
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, bytes, floats.data());
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glDeleteBuffers(1, &feedback);
  glUseProgram(0);
  out.resize(static_cast<std::size_t>(gpu->vertexCount));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = Vector3(floats[3 * i], floats[3 * i + 1], floats[3 * i + 2]);
  return true;
}

// Reads the frame back and writes it as PNG. A missing frame and a failed write each give a
// warning and return false.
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
