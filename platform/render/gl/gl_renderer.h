#pragma once
// GlRenderer: draws the loaded scenes with OpenGL 3.3 core into a Window, as
// a runtime service called after LateUpdate. Optional: a runtime without it
// draws nothing and misses nothing else.
//
// Each frame:
//   - shadow maps: the first enabled directional light with shadows on gets
//     one map fitted to the main camera's view out to the quality settings'
//     shadow distance; up to kMaxSpotShadows spot lights with shadows get a
//     map each. Renderers whose shadow casting is off cast none; filtered
//     with 3x3 percentage-closer taps (Soft: wider apart than Hard).
//   - every enabled camera of an active object, in rising depth, clears its
//     viewport as its clear flags say and draws every enabled renderer (mesh,
//     skinned mesh, sprite) of an active object on a layer in its culling
//     mask, not hidden by its LOD group: one draw per sub-mesh with the
//     material of that index and the shader it names (render/shader.h; a
//     material naming no shader, or no material, draws "Standard" in light
//     grey), the renderer's property block over the material's values.
//     Opaque render queues first, front to back; then RenderQueue's
//     transparent queues back to front (by the distance of the renderer's box
//     centre from the camera), blended, without depth writes, reading a copy
//     of the opaque depth (soft edges).
//   - lit shaders take RenderSettings' ambient colour plus at most
//     kMaxLightsPerObject lights per renderer: the enabled directional lights
//     in creation order, then the point and spot lights whose range reaches
//     the renderer's box, nearest first, at most QualitySettings'
//     pixelLightCount of them. Distance fog follows RenderSettings.
//   - the screen draw list (text and quads) on top, in order, clipped.
//   - the panel pass (immediate-mode panels) on top of everything, when set.
// Front faces wind clockwise seen from the front and back faces are not
// drawn; a mirroring transform flips that, as it should. Colours go to the
// image as given (no colour-space conversion).
//
// The frame is drawn into an offscreen image of the window's drawable size,
// kept until the next frame (read it with ReadLastFrame or SaveLastFrame)
// and shown in the window. Screenshot requests of ScreenCapture are fulfilled
// in the frame that takes them: drawn again at superSize times the size when
// that is above 1, then written as PNG. Once a scene's meshes and textures
// are on the GPU, a frame allocates nothing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/files.h"

namespace platform {

class Window;
class SkinnedMeshRenderer;
struct Vector3;

struct RenderStats {
  int cameras = 0;      // cameras drawn in the last frame
  int renderers = 0;    // renderers drawn, over all cameras
  int triangles = 0;    // triangles submitted, over all cameras and shadow maps
  int drawCalls = 0;    // draw calls, over all cameras, shadow maps and the overlay
  int shadowMaps = 0;   // shadow maps drawn
  int transparent = 0;  // blended draws, over all cameras
};

class GlRenderer : public RuntimeService {
 public:
  static constexpr int kMaxLightsPerObject = 8;
  static constexpr int kMaxSpotShadows = 4;
  static constexpr int kDirectionalShadowSize = 2048;  // pixels a side
  static constexpr int kSpotShadowSize = 1024;         // pixels a side

  // The window must outlive the renderer (add it to the runtime first).
  explicit GlRenderer(Window& window);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Render() override;
  // Render draws the frames Visibility::FrameDrawn says are drawn. With this
  // on (Visibility's FrameDrawing::OnRequest), only a frame that has a
  // screenshot request (ScreenCapture): a headless run skips the frames
  // nobody sees, and DrawNow draws the one that is saved. Off by default.
  void SetDrawOnlyOnRequest(bool on);
  // Draws the scenes as they are now (and any pending screenshot requests),
  // outside the runtime's frame, after the skipped picture-only work that a
  // camera now shows has caught up (Visibility::CatchUpBeforeDraw).
  void DrawNow();

  // Drawn last in every frame (and screenshot) with the image's framebuffer
  // bound: pass(width, height, scale) for an image of width x height pixels
  // at `scale` times the window's size. An empty pass removes it.
  using PanelPass = std::function<void(int width, int height, int scale)>;
  void SetPanelPass(PanelPass pass);

  // True once a frame was drawn since the window's context was made.
  bool hasFrame() const;
  const RenderStats& lastFrameStats() const;
  // The last frame as RGBA bytes, rows top to bottom. False before any frame.
  bool ReadLastFrame(std::vector<std::uint8_t>& rgba, int& width, int& height) const;
  // The last frame as a PNG; false (logged warning) before any frame or when
  // the file cannot be written.
  bool SaveLastFrame(const std::filesystem::path& path) const;
  // Draws the current view now at superSize times the window's size and
  // writes it as a PNG (see ScreenCapture::CaptureNow).
  FileStatus CaptureNow(const std::filesystem::path& path, int superSize);
  // The renderer's vertices as the GPU poses them (the same skinning program
  // the frame draws with), in the renderer's local space, read back by
  // transform feedback: for checks against SkinnedMeshRenderer::BakeMesh.
  // False without a context or a skinned mesh to pose.
  bool ReadPosedVertices(const SkinnedMeshRenderer& renderer, std::vector<Vector3>& out);

 private:
  void DrawTakenRequests();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
