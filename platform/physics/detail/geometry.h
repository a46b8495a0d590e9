#pragma once
// Exact shape tests for the queries, in the tested shape's own frame: boxes
// centred on the origin and axis-aligned, spheres at the origin, capsules as a
// segment on one axis through the origin, convex hulls and triangles as given.
// Rays and sweeps take a unit direction and a maximum distance; they report
// the first contact from outside only (a start inside or overlapping is the
// caller's case). Every function is pure and safe to call from any thread.

#include <vector>

#include "vexa/platform/math/vector3.h"

namespace platform::detail {

// A convex hull with its faces split into triangles whose front side faces
// outwards (front normal = Cross(b - a, c - a)).
struct HullGeometry {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;         // 3 indices per triangle
  std::vector<Vector3> planeNormals;  // unit, outward, one per face
  std::vector<float> planeOffsets;    // inside: Dot(n, x) <= offset
  std::vector<Vector3> edgeDirections;  // one per hull edge, for separating-axis tests
};

// A first contact: distance along the direction, the surface normal and the
// contact point on the surface, and the triangle when one was hit.
struct LocalHit {
  float t = 0.0f;
  Vector3 normal;
  Vector3 point;
  int triangle = -1;
};

// An oriented box in another shape's frame: centre, unit axes and half sizes.
struct OrientedBox {
  Vector3 center;
  Vector3 axis[3];
  Vector3 halfExtents;
};

namespace geom {

// Closest points.
Vector3 ClosestPointOnBox(const Vector3& p, const Vector3& halfExtents);
Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b);
Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
bool PointInHull(const Vector3& p, const HullGeometry& hull);
// The surface point nearest to p when p is outside; p itself when inside.
Vector3 ClosestPointOnHull(const Vector3& p, const HullGeometry& hull);

// Rays (unit direction d, up to maxT), from outside.
bool RaySphere(const Vector3& o, const Vector3& d, float maxT, const Vector3& c, float r, LocalHit& hit);
bool RayBox(const Vector3& o, const Vector3& d, float maxT, const Vector3& halfExtents, LocalHit& hit);
bool RayCapsule(const Vector3& o, const Vector3& d, float maxT, const Vector3& a, const Vector3& b, float r,
                LocalHit& hit);
// Front faces only.
bool RayTriangle(const Vector3& o, const Vector3& d, float maxT, const Vector3& a, const Vector3& b,
                 const Vector3& c, LocalHit& hit);
// Four triangles (a[k], b[k], c[k]) against one ray at once: bit k of the
// answer is set when RayTriangle(o, d, maxT, a[k], b[k], c[k], ...) would
// miss, found with the very arithmetic it uses (a set bit is never wrong; a
// miss stays a miss for any smaller maxT). A caller runs the single test on
// the clear lanes only, and its answers keep their bits.
unsigned RayTriangleMisses4(const Vector3& o, const Vector3& d, float maxT, const Vector3* a, const Vector3* b,
                            const Vector3* c);
bool RayHull(const Vector3& o, const Vector3& d, float maxT, const HullGeometry& hull, LocalHit& hit);

// Sphere sweeps (radius r > 0), from a start that does not overlap the shape.
bool SweepSphereSphere(const Vector3& o, const Vector3& d, float maxT, float r, float sphereRadius, LocalHit& hit);
bool SweepSphereBox(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3& halfExtents,
                    LocalHit& hit);
bool SweepSphereCapsule(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3& a, const Vector3& b,
                        float capsuleRadius, LocalHit& hit);
// frontOnly: a sphere starting behind the triangle misses it, and so does one
// that would reach it from behind.
bool SweepSphereTriangle(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3& a,
                         const Vector3& b, const Vector3& c, bool frontOnly, LocalHit& hit);
// Four triangles (a[k], b[k], c[k]) against one sweep at once: bit k of the
// answer is set when SweepSphereTriangle(o, d, maxT, r, a[k], b[k], c[k],
// frontOnly, ...) would miss, found with the very arithmetic it uses, so a set
// bit is never wrong; a clear bit means it may touch (degenerate triangles and
// edges always read so). It also misses for any smaller maxT. A caller runs
// the single test on the clear lanes only, and its answers keep their bits.
unsigned SweepSphereTriangleMisses4(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3* a,
                                    const Vector3* b, const Vector3* c, bool frontOnly);
bool SweepSphereHull(const Vector3& o, const Vector3& d, float maxT, float r, const HullGeometry& hull,
                     LocalHit& hit);

// Overlaps (touching counts).
bool SphereOverlapsBox(const Vector3& c, float r, const Vector3& halfExtents);
bool SphereOverlapsTriangle(const Vector3& c, float r, const Vector3& a, const Vector3& b, const Vector3& c2);
bool SphereOverlapsHull(const Vector3& c, float r, const HullGeometry& hull);
// The box centred at the origin with half sizes `halfExtents` against `box`.
bool BoxOverlapsBox(const Vector3& halfExtents, const OrientedBox& box);
// The oriented box against a triangle given in the same frame.
bool BoxOverlapsTriangle(const OrientedBox& box, const Vector3& a, const Vector3& b, const Vector3& c);
bool BoxOverlapsHull(const OrientedBox& box, const HullGeometry& hull);
// The box centred at the origin against a capsule (segment a-b, radius r).
bool BoxOverlapsCapsule(const Vector3& halfExtents, const Vector3& a, const Vector3& b, float r);

// Builds the query form of a convex hull from its vertices and the face
// polygons (each a loop of vertex indices); windings are fixed to face out.
HullGeometry MakeHull(std::vector<Vector3> vertices, const std::vector<std::vector<int>>& faces);

}  // namespace geom

}  // namespace platform::detail
