#pragma once
// Rect: a 2D rectangle from its minimum corner (x, y) and its size. Contains
// includes the minimum edges and excludes the maximum ones.

#include "vexa/platform/math/vector2.h"

namespace platform {

class Rect {
 public:
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float width, float height)
      : x_(x), y_(y), width_(width), height_(height) {}
  constexpr Rect(Vector2 position, Vector2 size)
      : x_(position.x), y_(position.y), width_(size.x), height_(size.y) {}

  static constexpr Rect zero() { return {}; }
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  constexpr float x() const { return x_; }
  constexpr void SetX(float x) { x_ = x; }
  constexpr float y() const { return y_; }
  constexpr void SetY(float y) { y_ = y; }
  constexpr float width() const { return width_; }
  constexpr void SetWidth(float width) { width_ = width; }
  constexpr float height() const { return height_; }
  constexpr void SetHeight(float height) { height_ = height; }
  constexpr Vector2 position() const { return {x_, y_}; }
  constexpr void SetPosition(Vector2 p) {
    x_ = p.x;
    y_ = p.y;
  }
  constexpr Vector2 size() const { return {width_, height_}; }
  constexpr void SetSize(Vector2 s) {
    width_ = s.x;
    height_ = s.y;
  }
  constexpr Vector2 center() const { return {x_ + width_ / 2.0f, y_ + height_ / 2.0f}; }
  // Moves the rectangle so its centre is c, keeping the size.
  constexpr void SetCenter(Vector2 c) {
    x_ = c.x - width_ / 2.0f;
    y_ = c.y - height_ / 2.0f;
  }
  constexpr float xMin() const { return x_; }
  constexpr float yMin() const { return y_; }
  constexpr float xMax() const { return x_ + width_; }
  constexpr float yMax() const { return y_ + height_; }
  // Setting one edge keeps the opposite edge where it is.
  constexpr void SetXMin(float v) {
    const float oldMax = xMax();
    x_ = v;
    width_ = oldMax - x_;
  }
  constexpr void SetYMin(float v) {
    const float oldMax = yMax();
    y_ = v;
    height_ = oldMax - y_;
  }
  constexpr void SetXMax(float v) { width_ = v - x_; }
  constexpr void SetYMax(float v) { height_ = v - y_; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }

  constexpr bool Contains(Vector2 p) const {
    return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax();
  }
  // True when the interiors overlap (touching edges do not). With
  // allowInverse, rectangles of negative width or height count by their area.
  bool Overlaps(const Rect& other, bool allowInverse = false) const;

  friend constexpr bool operator==(const Rect&, const Rect&) = default;

 private:
  float x_ = 0.0f;       // left edge
  float y_ = 0.0f;       // bottom edge (y up)
  float width_ = 0.0f;   // along x, normally >= 0
  float height_ = 0.0f;  // along y, normally >= 0
};

}  // namespace platform
