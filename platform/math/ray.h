#pragma once
// Ray: an origin and a unit direction. The direction is normalised when set;
// a zero direction stays zero.

#include "vexa/platform/math/vector3.h"

namespace platform {

class Ray {
 public:
  constexpr Ray() = default;
  Ray(Vector3 origin, Vector3 direction) : origin_(origin), direction_(direction.normalized()) {}

  Vector3 origin() const { return origin_; }  // world position, m
  void SetOrigin(Vector3 origin) { origin_ = origin; }
  Vector3 direction() const { return direction_; }  // unit vector
  void SetDirection(Vector3 direction) { direction_ = direction.normalized(); }

  // The point `distance` along the ray.
  Vector3 GetPoint(float distance) const { return origin_ + direction_ * distance; }

 private:
  Vector3 origin_;
  Vector3 direction_;
};

}  // namespace platform
