#pragma once
// Plane: the points p with Dot(normal, p) + distance = 0; the normal is a
// unit vector and points to the positive side.

#include "vexa/platform/math/ray.h"
#include "vexa/platform/math/vector3.h"

namespace platform {

class Plane {
 public:
  constexpr Plane() = default;
  // Through point, facing along normal (normalised here).
  Plane(Vector3 normal, Vector3 point);
  Plane(Vector3 normal, float distance);
  // Through three points; the normal is Cross(b - a, c - a) normalised.
  Plane(Vector3 a, Vector3 b, Vector3 c);

  Vector3 normal() const { return normal_; }  // unit vector
  void SetNormal(Vector3 normal) { normal_ = normal.normalized(); }
  float distance() const { return distance_; }  // from the origin along -normal, m
  void SetDistance(float distance) { distance_ = distance; }

  void SetNormalAndPosition(Vector3 normal, Vector3 point);
  void Set3Points(Vector3 a, Vector3 b, Vector3 c);
  void Flip();
  Plane flipped() const;
  void Translate(Vector3 translation) { distance_ += Vector3::Dot(normal_, translation); }

  // Signed distance: positive on the side the normal points to.
  float GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(normal_, point) + distance_; }
  bool GetSide(Vector3 point) const { return GetDistanceToPoint(point) > 0.0f; }
  bool SameSide(Vector3 a, Vector3 b) const;
  Vector3 ClosestPointOnPlane(Vector3 point) const;
  // Distance along the ray to the plane. False when the ray is parallel
  // (enter 0) or the plane is behind the origin (enter negative).
  bool Raycast(const Ray& ray, float& enter) const;

 private:
  Vector3 normal_;
  float distance_ = 0.0f;
};

}  // namespace platform
