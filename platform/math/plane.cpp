/*
 * Builds and queries a plane held as a unit normal and an offset; the distance, side and ray tests
 * rely on that unit length.
 */
#include "vexa/platform/math/plane.h"

#include "vexa/platform/math/mathf.h"

namespace platform {

Plane::Plane(Vector3 normal, Vector3 point) { SetNormalAndPosition(normal, point); }

// The distance is stored as given, not rescaled with the normal: (0, 2, 0) with -4 is the plane y
// = 4.
Plane::Plane(Vector3 normal, float distance) : normal_(normal.normalized()), distance_(distance) {}

Plane::Plane(Vector3 a, Vector3 b, Vector3 c) { Set3Points(a, b, c); }

void Plane::SetNormalAndPosition(Vector3 normal, Vector3 point) {
  normal_ = normal.normalized();
  // Uses the normalised normal, so it must come second.
  distance_ = -Vector3::Dot(normal_, point);
}

void Plane::Set3Points(Vector3 a, Vector3 b, Vector3 c) {
  // Swapping b and c reverses the normal. Collinear points give a zero cross product and define no
  // plane.
  normal_ = Vector3::Cross(b - a, c - a).normalized();
  distance_ = -Vector3::Dot(normal_, a);
}

void Plane::Flip() {
  normal_ = -normal_;
  distance_ = -distance_;
}

Plane Plane::flipped() const {
  Plane p = *this;
  p.Flip();
  return p;
}

bool Plane::SameSide(Vector3 a, Vector3 b) const {
  const float da = GetDistanceToPoint(a);
  const float db = GetDistanceToPoint(b);
  // Points on the plane count with the negative side, as in GetSide.
  return (da > 0.0f && db > 0.0f) || (da <= 0.0f && db <= 0.0f);
}

Vector3 Plane::ClosestPointOnPlane(Vector3 point) const {
  return point - normal_ * GetDistanceToPoint(point);
}

bool Plane::Raycast(const Ray& ray, float& enter) const {
  const float along = Vector3::Dot(ray.direction(), normal_);
  const float toPlane = -Vector3::Dot(ray.origin(), normal_) - distance_;
  if (Mathf::Approximately(along, 0.0f)) {
    enter = 0.0f;
    return false;
  }
  // From y = 5 straight down onto y = 0: -5 / -1 = 5. An origin on the plane gives 0 and returns
  // false.
  enter = toPlane / along;
  return enter > 0.0f;
}

}  // namespace platform
