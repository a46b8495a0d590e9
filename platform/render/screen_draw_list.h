#pragma once
// ScreenDrawList: what is drawn over the 3D view in screen space, in the
// order it was added: text and textured quads (sprites), each clipped to the
// clip rectangle in force when it was added. Pixels count from the lower left
// corner of the screen, y up. The list belongs to the frame it was filled in:
// the first addition of a new frame starts it empty, and the renderer draws
// it after every camera. This is what the canvas interface draws with.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector2.h"

namespace platform {

class Font;
class Texture2D;
struct Sprite;

class ScreenDrawList {
 public:
  struct Vertex {
    float x, y;  // pixels
    float u, v;
    float r, g, b, a;
  };
  struct Command {
    const Texture2D* texture;  // nullptr: plain colour
    int firstVertex;
    int vertexCount;  // six per quad
    bool clipped;
    Rect clip;        // pixels
  };

  static ScreenDrawList& current();

  // A line of UTF-8 text whose baseline starts at `baseline` (pixels), glyphs
  // `size` pixels high. Returns the advance width.
  float DrawText(const Font& font, std::string_view utf8, Vector2 baseline, float size, Color color);
  // A quad covering `rect` with the texture's `uv` rectangle (x, y, width,
  // height in 0..1), tinted; a null texture draws plain colour.
  void DrawQuad(const Texture2D* texture, const Rect& rect, const Rect& uv, Color color);
  void DrawSprite(const Sprite& sprite, const Rect& rect, Color color);
  // A quad of any shape (a turned rectangle): its corners in pixels, lower
  // left, upper left, upper right, lower right, taking the sprite's region
  // (the whole texture of a sprite without one; plain colour without texture).
  void DrawSprite(const Sprite& sprite, const Vector2 (&corners)[4], Color color);
  // A quad of any shape with its own texture coordinates (u0, v0, u1, v1 at
  // the lower left and upper right corners).
  void DrawQuad(const Texture2D* texture, const Vector2 (&corners)[4], const float (&uv)[4], Color color);
  // Four points with a texture coordinate each, drawn as the triangles
  // (0, 1, 2) and (0, 2, 3): any quad, or a fan of two triangles around point 0.
  void DrawQuad(const Texture2D* texture, const Vector2 (&corners)[4], const Vector2 (&uvs)[4], Color color);
  // Adds every command and vertex of another list, in its order (a canvas's
  // kept draw data).
  void Append(const ScreenDrawList& other);

  // Later additions are cut to `rect` until ClearClip.
  void SetClip(const Rect& rect);
  void ClearClip() { clipped_ = false; }
  // The next addition starts a command of its own instead of joining the
  // last one (a run of commands kept apart from what came before).
  void EndCommand() { split_ = true; }

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<Command>& commands() const { return commands_; }
  bool isEmpty() const { return commands_.empty(); }
  // The frame (Time::frameCount) the list was filled in.
  std::uint64_t frame() const { return frame_; }
  // Empties the list, keeping its storage.
  void Clear();

 private:
  void BeginAdding();
  Command& CommandFor(const Texture2D* texture);
  void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c);
  std::vector<Vertex> vertices_;
  std::vector<Command> commands_;
  bool clipped_ = false;
  bool split_ = false;
  Rect clip_;
  std::uint64_t frame_ = 0;
};

}  // namespace platform
