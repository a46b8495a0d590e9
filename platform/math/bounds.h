#pragma once
// Bounds: an axis-aligned box kept as its centre and half size (extents).
// Min and max are inclusive: points on the faces are inside.

#include "vexa/platform/math/ray.h"
#include "vexa/platform/math/vector3.h"

namespace platform {

class Bounds {
 public:
  constexpr Bounds() = default;
  // A box around center with the full size given.
  constexpr Bounds(Vector3 center, Vector3 size) : center_(center), extents_(size * 0.5f) {}

  constexpr Vector3 center() const { return center_; }  // m
  constexpr void SetCenter(Vector3 center) { center_ = center; }
  constexpr Vector3 extents() const { return extents_; }  // half the size, m
  constexpr void SetExtents(Vector3 extents) { extents_ = extents; }
  constexpr Vector3 size() const { return extents_ * 2.0f; }  // m
  constexpr void SetSize(Vector3 size) { extents_ = size * 0.5f; }
  constexpr Vector3 min() const { return center_ - extents_; }
  constexpr void SetMin(Vector3 min) { SetMinMax(min, max()); }
  constexpr Vector3 max() const { return center_ + extents_; }
  constexpr void SetMax(Vector3 max) { SetMinMax(min(), max); }
  constexpr void SetMinMax(Vector3 min, Vector3 max) {
    extents_ = (max - min) * 0.5f;
    center_ = min + extents_;
  }

  // Grows the box to include a point or another box.
  void Encapsulate(Vector3 point);
  void Encapsulate(const Bounds& other);
  // Grows the size by amount on every axis (half of it on each side).
  void Expand(float amount);
  void Expand(Vector3 amount);

  bool Contains(Vector3 point) const;
  // True when the boxes overlap or touch.
  bool Intersects(const Bounds& other) const;
  // The point of the box nearest to point (point itself when inside).
  Vector3 ClosestPoint(Vector3 point) const;
  // Squared distance from point to the box; 0 inside.
  float SqrDistance(Vector3 point) const;
  // True when the ray meets the box; distance is along the ray to the entry
  // point, 0 when the ray starts inside.
  bool IntersectRay(const Ray& ray) const;
  bool IntersectRay(const Ray& ray, float& distance) const;

  // Exact comparison of centre and extents within Vector3 tolerance.
  friend bool operator==(const Bounds& a, const Bounds& b) {
    return a.center_ == b.center_ && a.extents_ == b.extents_;
  }
  friend bool operator!=(const Bounds& a, const Bounds& b) { return !(a == b); }

 private:
  Vector3 center_;
  Vector3 extents_;
};

}  // namespace platform
