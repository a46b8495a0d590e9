/*
 * Grows an axis-aligned box and answers containment, overlap, distance and ray queries. The box is
 * stored as centre and extents, so most queries first derive the two corners and then compare axis
 * by axis. Encapsulate works on corners too and lets SetMinMax turn them back into centre and
 * extents.
 */
#include "vexa/platform/math/bounds.h"

#include "vexa/platform/math/mathf.h"

namespace platform {

void Bounds::Encapsulate(Vector3 point) { SetMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
  // Two opposite corners are enough, because including both covers everything between them on each
  // axis.
  Encapsulate(other.center_ - other.extents_);
  Encapsulate(other.center_ + other.extents_);
}

void Bounds::Expand(float amount) {
  // Extents are half the size, so adding half the amount grows the full size by the whole amount.
  const float half = amount * 0.5f;
  extents_ += Vector3(half, half, half);
}

void Bounds::Expand(Vector3 amount) { extents_ += amount * 0.5f; }

bool Bounds::Contains(Vector3 p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  const Vector3 otherLo = other.min();
  const Vector3 otherHi = other.max();
  return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y &&
         lo.z <= otherHi.z && hi.z >= otherLo.z;
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return {Mathf::Clamp(p.x, lo.x, hi.x), Mathf::Clamp(p.y, lo.y, hi.y), Mathf::Clamp(p.z, lo.z, hi.z)};
}

float Bounds::SqrDistance(Vector3 p) const { return (ClosestPoint(p) - p).sqrMagnitude(); }

bool Bounds::IntersectRay(const Ray& ray) const {
  float distance = 0.0f;
  return IntersectRay(ray, distance);
}

bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
  // Slabs: the ray is inside the box between the largest entry and the
  // smallest exit over the three axes.
  const Vector3 lo = min();
  const Vector3 hi = max();
  const Vector3 origin = ray.origin();
  const Vector3 direction = ray.direction();
  // Starting at 0 rejects boxes behind the origin, whose exit is negative, and yields 0 for an
  // origin inside.
  float enter = 0.0f;
  float exit = Mathf::Infinity;
  for (int axis = 0; axis < 3; ++axis) {
    const float o = origin[axis];
    const float d = direction[axis];
    if (d == 0.0f) {
      // Parallel to this slab: either always inside it or never.
      if (o < lo[axis] || o > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - o) / d;
    float t1 = (hi[axis] - o) / d;
    // A negative direction meets the high face first. From 5 with direction -1, the slab 0 to 2
    // gives 5 and 3, swapped to enter at 3.
    if (t0 > t1) {
      const float swap = t0;
      t0 = t1;
      t1 = swap;
    }
    enter = Mathf::Max(enter, t0);
    exit = Mathf::Min(exit, t1);
    if (enter > exit) return false;
  }
  // Written only on a hit; after a miss the caller's value is unchanged.
  distance = enter;
  return true;
}

}  // namespace platform
