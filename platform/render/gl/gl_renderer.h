#pragma once
// GlRenderer: draws the loaded scenes with OpenGL 3.3 core into a Window, as
// a runtime service called after LateUpdate. Optional: a runtime without it
// draws nothing and misses nothing else.
//
// Each frame, every enabled camera of an active object, in rising depth,
// clears its viewport as its clear flags say and draws every enabled
// MeshRenderer of an active object on a layer in its culling mask, with the
// shared mesh of the object's MeshFilter, one material per sub-mesh (its main
// colour times the mesh's vertex colours; no material draws light grey). The
// light is RenderSettings' ambient colour plus the enabled directional lights
// (at most kMaxDirectionalLights, in creation order, no shadows); distance fog
// follows RenderSettings. Front faces wind clockwise seen from the front and
// back faces are not drawn; a mirroring transform flips that, as it should.
// Colours go to the image as given (no colour-space conversion).
//
// The frame is drawn into an offscreen image of the window's drawable size,
// kept until the next frame (read it with ReadLastFrame or SaveLastFrame)
// and shown in the window. Screenshot requests of ScreenCapture are fulfilled
// in the frame that takes them: drawn again at superSize times the size when
// that is above 1, then written as PNG.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/storage/files.h"

namespace platform {

class Window;

struct RenderStats {
  int cameras = 0;    // cameras drawn in the last frame
  int renderers = 0;  // mesh renderers drawn, over all cameras
  int triangles = 0;  // triangles submitted, over all cameras
};

class GlRenderer : public RuntimeService {
 public:
  static constexpr int kMaxDirectionalLights = 4;

  // The window must outlive the renderer (add it to the runtime first).
  explicit GlRenderer(Window& window);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Render() override;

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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
