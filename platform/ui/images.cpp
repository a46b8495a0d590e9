// Image and RawImage: what they add to a canvas's draw list and its key.
#include <algorithm>
#include <cmath>

#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/ui_hasher.h"

namespace platform {

namespace {

// Maps points of a graphic's local rectangle into its draw list's plane: a
// screen-space canvas places them as its transform does, a world-space one
// in the drawing canvas's own space.
struct ImagePlane {
  const Transform* transform = nullptr;
  Rect rect;
  bool world = false;
  Matrix4x4 toPlane;

  ImagePlane(const Graphic& graphic, const RectTransform& r) : transform(&graphic.transform()), rect(r.rect()) {
    world = graphic.onWorldSpaceCanvas();
    if (world) toPlane = graphic.drawMatrix();
  }
  Vector2 Local(float x, float y) const {
    const Vector3 p = world ? toPlane.MultiplyPoint3x4(Vector3(x, y, 0.0f)) : transform->TransformPoint(Vector3(x, y, 0.0f));
    return {p.x, p.y};
  }
  // A point by its fractions (0..1) of the rectangle's width and height.
  Vector2 At(float s, float t) const {
    return Local(rect.xMin() + rect.width() * s, rect.yMin() + rect.height() * t);
  }
};

Color ImageColor(const Graphic& graphic, float groupAlpha) {
  Color c = graphic.drawnColor();
  c.a *= groupAlpha;
  return c;
}

// Horizontal and vertical fills: the filled part keeps the origin's edge and
// moves the opposite one in, with its texture coordinates.
void DrawLinearFill(ScreenDrawList& list, const Texture2D* texture, Vector2 (&corners)[4], float (&uv)[4],
                    Image::FillMethod method, int origin, float f, Color color) {
  // Corners 0..3: lower left, upper left, upper right, lower right.
  auto lerp = [](Vector2 a, Vector2 b, float t) { return a + (b - a) * t; };
  const Vector2 ll = corners[0], ul = corners[1], ur = corners[2], lr = corners[3];
  if (method == Image::FillMethod::Horizontal) {
    if (origin == 0) {
      corners[2] = lerp(ul, ur, f);
      corners[3] = lerp(ll, lr, f);
      uv[2] = uv[0] + (uv[2] - uv[0]) * f;
    } else {
      corners[0] = lerp(lr, ll, f);
      corners[1] = lerp(ur, ul, f);
      uv[0] = uv[2] - (uv[2] - uv[0]) * f;
    }
  } else if (origin == 0) {
    corners[1] = lerp(ll, ul, f);
    corners[2] = lerp(lr, ur, f);
    uv[3] = uv[1] + (uv[3] - uv[1]) * f;
  } else {
    corners[0] = lerp(ul, ll, f);
    corners[3] = lerp(ur, lr, f);
    uv[1] = uv[3] - (uv[3] - uv[1]) * f;
  }
  list.DrawQuad(texture, corners, uv, color);
}

// The radial fill: a fan around the rectangle's centre through the points of
// its edge the sweep passes, in fractions of the rectangle (the sweep's
// angles are those of the unit square the rectangle maps from).
void DrawRadialFill(ScreenDrawList& list, const Texture2D* texture, const ImagePlane& plane, const float (&uv)[4],
                    int origin, bool clockwise, float f, Color color) {
  constexpr float kPi = 3.14159265358979f;
  // Where the sweep starts, as an angle counter-clockwise from +x (y up).
  static constexpr float kStartDegrees[4] = {-90.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
  const float start = kStartDegrees[std::clamp(origin, 0, 3)];
  const float turn = clockwise ? -1.0f : 1.0f;
  const float sweep = f * 360.0f;
  // The point of the square's edge at `degrees` of the sweep.
  auto edgePoint = [&](float degrees) {
    const float a = (start + turn * degrees) * kPi / 180.0f;
    const float dx = std::cos(a), dy = std::sin(a);
    const float k = 0.5f / std::max(std::abs(dx), std::abs(dy));
    return Vector2(std::clamp(0.5f + dx * k, 0.0f, 1.0f), std::clamp(0.5f + dy * k, 0.0f, 1.0f));
  };
  // The square's corners lie 45, 135, 225 and 315 degrees from an edge's
  // midpoint; they are taken exactly rather than through the angle.
  auto cornerPoint = [&](int i) {
    const Vector2 p = edgePoint(45.0f + 90.0f * static_cast<float>(i));
    return Vector2(p.x < 0.5f ? 0.0f : 1.0f, p.y < 0.5f ? 0.0f : 1.0f);
  };
  Vector2 fractions[6];
  int count = 0;
  fractions[count++] = edgePoint(0.0f);
  for (int i = 0; i < 4 && 45.0f + 90.0f * static_cast<float>(i) < sweep; ++i) fractions[count++] = cornerPoint(i);
  fractions[count++] = f >= 1.0f ? fractions[0] : edgePoint(sweep);
  auto uvAt = [&uv](Vector2 s) { return Vector2(uv[0] + (uv[2] - uv[0]) * s.x, uv[1] + (uv[3] - uv[1]) * s.y); };
  const Vector2 centre = plane.At(0.5f, 0.5f);
  const Vector2 centreUv = uvAt({0.5f, 0.5f});
  // Two triangles of the fan per quad: (centre, p, p + 1) and (centre, p + 1, p + 2).
  for (int i = 0; i + 1 < count; i += 2) {
    const Vector2 a = fractions[i], b = fractions[i + 1], c = i + 2 < count ? fractions[i + 2] : fractions[i + 1];
    const Vector2 corners[4] = {centre, plane.At(a.x, a.y), plane.At(b.x, b.y), plane.At(c.x, c.y)};
    const Vector2 uvs[4] = {centreUv, uvAt(a), uvAt(b), uvAt(c)};
    list.DrawQuad(texture, corners, uvs, color);
  }
}

// Nine pieces: the border's columns and rows of the sprite's region over the
// rectangle, corners at the border's size (shrunk in proportion when the
// rectangle is smaller than two borders). Pieces of no area are left out.
void DrawSliced(ScreenDrawList& list, const Sprite& sprite, const ImagePlane& plane, Color color) {
  const float left = std::max(sprite.border.x, 0.0f), bottom = std::max(sprite.border.y, 0.0f);
  const float right = std::max(sprite.border.z, 0.0f), top = std::max(sprite.border.w, 0.0f);
  const Rect r = plane.rect;
  const float sx = left + right > r.width() ? r.width() / (left + right) : 1.0f;
  const float sy = bottom + top > r.height() ? r.height() / (bottom + top) : 1.0f;
  const float xs[4] = {r.xMin(), r.xMin() + left * sx, r.xMax() - right * sx, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + bottom * sy, r.yMax() - top * sy, r.yMax()};
  const float w = static_cast<float>(sprite.texture->width()), h = static_cast<float>(sprite.texture->height());
  const float us[4] = {sprite.x / w, (sprite.x + left) / w, (sprite.x + sprite.width - right) / w,
                       (sprite.x + sprite.width) / w};
  const float vs[4] = {sprite.y / h, (sprite.y + bottom) / h, (sprite.y + sprite.height - top) / h,
                       (sprite.y + sprite.height) / h};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      if (!(xs[column + 1] > xs[column]) || !(ys[row + 1] > ys[row])) continue;
      const Vector2 corners[4] = {plane.Local(xs[column], ys[row]), plane.Local(xs[column], ys[row + 1]),
                                  plane.Local(xs[column + 1], ys[row + 1]), plane.Local(xs[column + 1], ys[row])};
      const float uv[4] = {us[column], vs[row], us[column + 1], vs[row + 1]};
      list.DrawQuad(sprite.texture, corners, uv, color);
    }
}

bool HasBorder(const Sprite& sprite) {
  return sprite.border.x > 0.0f || sprite.border.y > 0.0f || sprite.border.z > 0.0f || sprite.border.w > 0.0f;
}

}  // namespace

void Image::AddDrawnInputs(UiHasher& h) const {
  Graphic::AddDrawnInputs(h);
  h.Add(sprite.texture);
  const float region[10] = {sprite.x,        sprite.y,        sprite.width,    sprite.height,
                            fillAmount,      static_cast<float>(fillOrigin), sprite.border.x, sprite.border.y,
                            sprite.border.z, sprite.border.w};
  h.Add(region);
  h.Add(type);
  h.Add(fillMethod);
  h.Add(fillClockwise);
}

void Image::Draw(ScreenDrawList& list, float groupAlpha) const {
  const RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const ImagePlane plane(*this, *rect);
  const Color drawn = ImageColor(*this, groupAlpha);
  const bool region = sprite.texture != nullptr && sprite.width > 0.0f && sprite.height > 0.0f;
  if (type == Type::Sliced && region && HasBorder(sprite)) {
    DrawSliced(list, sprite, plane, drawn);
    return;
  }
  Vector2 corners[4] = {plane.At(0, 0), plane.At(0, 1), plane.At(1, 1), plane.At(1, 0)};
  float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (region) sprite.UvRect(uv);
  if (type != Type::Filled) {
    list.DrawQuad(sprite.texture, corners, uv, drawn);
    return;
  }
  const float f = std::clamp(fillAmount, 0.0f, 1.0f);
  if (!(f > 0.0f)) return;
  if (fillMethod == FillMethod::Radial360) {
    DrawRadialFill(list, sprite.texture, plane, uv, fillOrigin, fillClockwise, f, drawn);
    return;
  }
  DrawLinearFill(list, sprite.texture, corners, uv, fillMethod, fillOrigin, f, drawn);
}

void RawImage::AddDrawnInputs(UiHasher& h) const {
  Graphic::AddDrawnInputs(h);
  h.Add(texture);
  h.Add(uvRect);
}

void RawImage::Draw(ScreenDrawList& list, float groupAlpha) const {
  const RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  const ImagePlane plane(*this, *rect);
  const Vector2 corners[4] = {plane.At(0, 0), plane.At(0, 1), plane.At(1, 1), plane.At(1, 0)};
  const float uv[4] = {uvRect.xMin(), uvRect.yMin(), uvRect.xMax(), uvRect.yMax()};
  list.DrawQuad(texture, corners, uv, ImageColor(*this, groupAlpha));
}

}  // namespace platform
