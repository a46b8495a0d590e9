/*
 * Turns text, sprites and quads into one flat vertex list plus commands that each pair a texture
 * and clip with a run of those vertices. The drawing calls first run BeginAdding, which empties a
 * list left from an earlier frame, then CommandFor, which continues the last command or opens a
 * new one, then append vertices and raise that command's count. Vertices are added for the last
 * command alone, so its run stays contiguous.
 */
#include "vexa/platform/render/screen_draw_list.h"

#include "vexa/platform/render/font.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace platform {

ScreenDrawList& ScreenDrawList::current() {
  static ScreenDrawList list;
  static const bool registered = [] {
    StaticResets::Register([] { current().Clear(); });
    return true;
  }();
  (void)registered;
  return list;
}

void ScreenDrawList::Clear() {
  vertices_.clear();
  commands_.clear();
  clipped_ = false;
  split_ = false;
}

void ScreenDrawList::BeginAdding() {
  const std::uint64_t frame = Time::frameCount();
  if (frame != frame_) {
    Clear();
    frame_ = frame;
  }
}

void ScreenDrawList::SetClip(const Rect& rect) {
  // Must come first: on a new frame it calls Clear, which would otherwise wipe this clip at the
  // next addition.
  BeginAdding();
  clipped_ = true;
  clip_ = rect;
}

ScreenDrawList::Command& ScreenDrawList::CommandFor(const Texture2D* texture) {
  if (!commands_.empty() && !split_) {
    Command& last = commands_.back();
    // Two unclipped states match whatever old rectangles they still hold.
    const bool sameClip = last.clipped == clipped_ && (!clipped_ || last.clip == clip_);
    if (last.texture == texture && sameClip) return last;
  }
  split_ = false;
  // The run starts at the current end of the vertices with a count of 0, so the caller has to
  // append its own before another command is opened.
  commands_.push_back({texture, static_cast<int>(vertices_.size()), 0, clipped_, clip_});
  return commands_.back();
}

void ScreenDrawList::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c) {
  const Vertex corners[4] = {{x0, y0, u0, v0, c.r, c.g, c.b, c.a},
                             {x1, y0, u1, v0, c.r, c.g, c.b, c.a},
                             {x1, y1, u1, v1, c.r, c.g, c.b, c.a},
                             {x0, y1, u0, v1, c.r, c.g, c.b, c.a}};
  for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back(corners[i]);
  commands_.back().vertexCount += 6;
}

float ScreenDrawList::DrawText(const Font& font, std::string_view utf8, Vector2 baseline, float size, Color color) {
  BeginAdding();
  CommandFor(&font.atlas());
  // Size 24 with a 48 pixel font gives k = 0.5, so an advance of 20 moves the pen by 10.
  const float k = size / font.pixelHeight();
  float pen = baseline.x;
  // The loop has no step of its own: it relies on NextCodePoint to move pos forward.
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Font::Glyph& g = font.GetGlyph(Font::NextCodePoint(utf8, pos));
    // A glyph without area adds no quad but still moves the pen.
    if (g.x1 > g.x0 && g.y1 > g.y0)
      Quad(pen + g.x0 * k, baseline.y + g.y0 * k, pen + g.x1 * k, baseline.y + g.y1 * k, g.u0, g.v0, g.u1, g.v1, color);
    pen += g.advance * k;
  }
  return pen - baseline.x;
}

void ScreenDrawList::DrawQuad(const Texture2D* texture, const Rect& rect, const Rect& uv, Color color) {
  BeginAdding();
  CommandFor(texture);
  Quad(rect.xMin(), rect.yMin(), rect.xMax(), rect.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax(), color);
}

void ScreenDrawList::DrawSprite(const Sprite& sprite, const Rect& rect, Color color) {
  float uv[4];
  sprite.UvRect(uv);
  DrawQuad(sprite.texture, rect, Rect(uv[0], uv[1], uv[2] - uv[0], uv[3] - uv[1]), color);
}

void ScreenDrawList::DrawSprite(const Sprite& sprite, const Vector2 (&corners)[4], Color color) {
  float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (sprite.texture != nullptr && sprite.width > 0.0f && sprite.height > 0.0f) sprite.UvRect(uv);
  DrawQuad(sprite.texture, corners, uv, color);
}

void ScreenDrawList::Append(const ScreenDrawList& other) {
  if (other.commands_.empty()) return;
  BeginAdding();
  // CommandFor reads the clip from the members, so each copied command's clip is put there in turn
  // and the caller's own is restored at the end.
  const bool clipped = clipped_;
  const Rect clip = clip_;
  for (const Command& c : other.commands_) {
    clipped_ = c.clipped;
    clip_ = c.clip;
    // CommandFor gives the run its new offset in this list. The reference stays valid because only
    // vertices_ grows before it is used.
    Command& into = CommandFor(c.texture);
    const auto first = other.vertices_.begin() + c.firstVertex;
    vertices_.insert(vertices_.end(), first, first + c.vertexCount);
    into.vertexCount += c.vertexCount;
  }
  clipped_ = clipped;
  clip_ = clip;
}

void ScreenDrawList::DrawQuad(const Texture2D* texture, const Vector2 (&corners)[4], const float (&uv)[4],
                              Color color) {
  const Vector2 uvs[4] = {{uv[0], uv[1]}, {uv[0], uv[3]}, {uv[2], uv[3]}, {uv[2], uv[1]}};
  DrawQuad(texture, corners, uvs, color);
}

void ScreenDrawList::DrawQuad(const Texture2D* texture, const Vector2 (&corners)[4], const Vector2 (&uvs)[4],
                              Color color) {
  BeginAdding();
  CommandFor(texture);
  const Color c = color;
  Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {corners[i].x, corners[i].y, uvs[i].x, uvs[i].y, c.r, c.g, c.b, c.a};
  for (int i : {0, 1, 2, 0, 2, 3}) vertices_.push_back(v[i]);
  commands_.back().vertexCount += 6;
}

}  // namespace platform
