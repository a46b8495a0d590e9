/*
 * Answers closest-point, ray, sphere-sweep and overlap queries on boxes, capsules, triangles and
 * convex hulls, and builds the hulls they use. A sphere sweep is turned into a ray against the
 * shape grown by the radius, with edges becoming capsules, and the contact point is then recovered
 * on the original shape. Ray and sweep directions must have unit length, since the quadratics
 * leave out the squared length of d. A start inside a solid is reported as no hit, so callers need
 * the overlap tests for that. The four-at-a-time tests merely rule triangles out; the single tests
 * produce the hit. No state is kept between calls.
 */
#include "vexa/platform/physics/detail/geometry.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::detail::geom {

namespace {

// Compared with squared lengths, so an edge counts as zero at about 1e-6. Against a squared cross
// product it bounds twice the triangle's area in the same way.
constexpr float kTiny = 1e-12f;

float Dot(const Vector3& a, const Vector3& b) { return Vector3::Dot(a, b); }
Vector3 Cross(const Vector3& a, const Vector3& b) { return Vector3::Cross(a, b); }

// Unit vector of v, or `fallback` when v is (nearly) zero.
Vector3 UnitOr(const Vector3& v, const Vector3& fallback) {
  const float l2 = v.sqrMagnitude();
  if (l2 <= kTiny) return fallback;
  return v / std::sqrt(l2);
}

float Component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

Vector3 AxisVector(int axis, float value) {
  return axis == 0 ? Vector3(value, 0.0f, 0.0f) : (axis == 1 ? Vector3(0.0f, value, 0.0f) : Vector3(0.0f, 0.0f, value));
}

// Slab test of a ray against the box [-e, e]: entry distance and the axis and
// side it entered through. A start inside gives entry 0 and axis -1.
bool Slabs(const Vector3& o, const Vector3& d, float maxT, const Vector3& e, float& enter, int& enterAxis,
           float& enterSign) {
  // Starting at 0 means just faces ahead of the start can set the axis. For o = (-3, 0, 0), d =
  // (1, 0, 0), e = (1, 1, 1), the x slab gives t0 = 2 and t1 = 4, so entry is 2 through axis 0
  // with sign -1.
  enter = 0.0f;
  float exit = maxT;
  enterAxis = -1;
  enterSign = 0.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float oa = Component(o, axis);
    const float da = Component(d, axis);
    const float ea = Component(e, axis);
    // A ray parallel to the slab either lies outside it for good or is not limited by it; dividing
    // by da would give infinities or NaN.
    if (std::fabs(da) < 1e-20f) {
      if (oa < -ea || oa > ea) return false;
      continue;
    }
    const float inv = 1.0f / da;
    float t0 = (-ea - oa) * inv;
    float t1 = (ea - oa) * inv;
    float sign = -1.0f;  // entering through the -e face
    // For a negative direction the +e face is met first, so the distances are swapped and the
    // normal's sign turns positive.
    if (t0 > t1) {
      std::swap(t0, t1);
      sign = 1.0f;
    }
    if (t0 > enter) {
      enter = t0;
      enterAxis = axis;
      enterSign = sign;
    }
    if (t1 < exit) exit = t1;
    // Also rejects a box behind the start: its exit is negative while enter is at least 0.
    if (enter > exit) return false;
  }
  return true;
}

bool Inside(const Vector3& p, const Vector3& e) {
  return std::fabs(p.x) <= e.x && std::fabs(p.y) <= e.y && std::fabs(p.z) <= e.z;
}

// Barycentric inside test of a point on the triangle's plane, against the
// triangle's own (unflipped) normal n.
bool OnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& n) {
  // The point must lie on the inner side of the three edges, in the winding that n came from; a
  // flipped normal would reject inside points. Points on an edge count as inside.
  return Dot(Cross(b - a, p - a), n) >= 0.0f && Dot(Cross(c - b, p - b), n) >= 0.0f &&
         Dot(Cross(a - c, p - c), n) >= 0.0f;
}

// Interval of the triangle on an axis against a box radius (separating axis).
bool SeparatedOnAxis(const Vector3& axis, const Vector3& v0, const Vector3& v1, const Vector3& v2, float radius) {
  // The box is centred on the origin and covers [-radius, radius]. The axis need not be unit
  // length, because triangle and radius scale alike, and a zero axis gives 0 against 0 and so does
  // not separate.
  const float p0 = Dot(v0, axis);
  const float p1 = Dot(v1, axis);
  const float p2 = Dot(v2, axis);
  const float lo = std::min({p0, p1, p2});
  const float hi = std::max({p0, p1, p2});
  return lo > radius || hi < -radius;
}

// Half the length of the box's shadow on the axis, scaled by the axis length. Half extents (1, 2,
// 3) along the world axes give 3 on (1, 1, 0).
float BoxRadius(const OrientedBox& box, const Vector3& axis) {
  return box.halfExtents.x * std::fabs(Dot(box.axis[0], axis)) + box.halfExtents.y * std::fabs(Dot(box.axis[1], axis)) +
         box.halfExtents.z * std::fabs(Dot(box.axis[2], axis));
}

}  // namespace

// ---------------------------------------------------------------------------
// Closest points

Vector3 ClosestPointOnBox(const Vector3& p, const Vector3& e) {
  return {std::clamp(p.x, -e.x, e.x), std::clamp(p.y, -e.y, e.y), std::clamp(p.z, -e.z, e.z)};
}

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  const float l2 = ab.sqrMagnitude();
  if (l2 <= kTiny) return a;
  // The clamp turns points beyond an end into that end. For a = (0, 0, 0), b = (4, 0, 0), p = (5,
  // 1, 0), the ratio is 20 / 16 = 1.25, held to 1, which gives b.
  const float t = std::clamp(Dot(p - a, ab) / l2, 0.0f, 1.0f);
  return a + ab * t;
}

Vector3 ClosestPointOnTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
  const Vector3 ab = b - a;
  const Vector3 ac = c - a;
  // Without area the region weights below would all be near zero and their ratios meaningless.
  if (Cross(ab, ac).sqrMagnitude() <= kTiny) {
    // Degenerate: the nearest of its edges.
    const Vector3 q0 = ClosestPointOnSegment(p, a, b);
    const Vector3 q1 = ClosestPointOnSegment(p, b, c);
    const Vector3 q2 = ClosestPointOnSegment(p, c, a);
    const float d0 = (q0 - p).sqrMagnitude();
    const float d1 = (q1 - p).sqrMagnitude();
    const float d2 = (q2 - p).sqrMagnitude();
    return d0 <= d1 && d0 <= d2 ? q0 : (d1 <= d2 ? q1 : q2);
  }
  // Voronoi regions of the vertices, edges and face.
  const Vector3 ap = p - a;
  const float d1 = Dot(ab, ap);
  const float d2 = Dot(ac, ap);
  // Vertex regions are tested before the edges next to them, as the edge tests alone do not tell
  // where an edge ends.
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const Vector3 bp = p - b;
  const float d3 = Dot(ab, bp);
  const float d4 = Dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  // vc, vb and va are unnormalised barycentric weights for c, b and a. A weight at or below zero
  // puts the point on or beyond the opposite edge, and the two sign tests beside it check that it
  // projects between that edge's ends.
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
    const float denom = d1 - d3;
    return denom > 0.0f ? a + ab * (d1 / denom) : a;
  }
  const Vector3 cp = p - c;
  const float d5 = Dot(ab, cp);
  const float d6 = Dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
    const float denom = d2 - d6;
    return denom > 0.0f ? a + ac * (d2 / denom) : a;
  }
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
    const float denom = (d4 - d3) + (d5 - d6);
    return denom > 0.0f ? b + (c - b) * ((d4 - d3) / denom) : b;
  }
  // Weights over their sum give the face point. For a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0), p
  // = (1, 1, 5): va = 128, vb = 64, vc = 64, so v = w = 0.25 and the result is (1, 1, 0).
  const float sum = va + vb + vc;
  if (sum <= 0.0f) return a;
  const float v = vb / sum;
  const float w = vc / sum;
  return a + ab * v + ac * w;
}

// Inside means behind or on each outward plane. A hull without planes holds no point; without the
// final check it would hold them all.
bool PointInHull(const Vector3& p, const HullGeometry& hull) {
  for (std::size_t i = 0; i < hull.planeNormals.size(); ++i)
    if (Dot(hull.planeNormals[i], p) > hull.planeOffsets[i]) return false;
  return !hull.planeNormals.empty();
}

Vector3 ClosestPointOnHull(const Vector3& p, const HullGeometry& hull) {
  if (PointInHull(p, hull)) return p;
  Vector3 best = p;
  // A negative value marks that no triangle has been measured yet, as squared distances cannot be
  // negative.
  float bestD = -1.0f;
  for (std::size_t t = 0; t + 2 < hull.triangles.size(); t += 3) {
    const Vector3 q = ClosestPointOnTriangle(p, hull.vertices[static_cast<std::size_t>(hull.triangles[t])],
                                             hull.vertices[static_cast<std::size_t>(hull.triangles[t + 1])],
                                             hull.vertices[static_cast<std::size_t>(hull.triangles[t + 2])]);
    const float d = (q - p).sqrMagnitude();
    if (bestD < 0.0f || d < bestD) {
      bestD = d;
      best = q;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------
// Rays

bool RaySphere(const Vector3& o, const Vector3& d, float maxT, const Vector3& c, float r, LocalHit& hit) {
  // Solves t² + 2bt + cc = 0 for a unit d. With o = (-5, 0, 0), d = (1, 0, 0), c at the origin and
  // r = 1: cc = 24, b = -5, disc = 1, so t = 5 - 1 = 4.
  const Vector3 m = o - c;
  const float cc = Dot(m, m) - r * r;
  if (cc <= 0.0f) return false;  // starts inside
  const float b = Dot(m, d);
  if (b > 0.0f) return false;  // pointing away
  const float disc = b * b - cc;
  if (disc < 0.0f) return false;
  // Takes the nearer root, the entry point. The max removes a slightly negative value that
  // rounding can give for a start almost on the surface.
  const float t = std::max(0.0f, -b - std::sqrt(disc));
  if (t > maxT) return false;
  hit.t = t;
  hit.point = o + d * t;
  hit.normal = UnitOr(hit.point - c, -d);
  hit.triangle = -1;
  return true;
}

bool RayBox(const Vector3& o, const Vector3& d, float maxT, const Vector3& e, LocalHit& hit) {
  // An inside or touching start is turned away first, and the axis check after Slabs makes sure a
  // face was really entered, as AxisVector would read -1 as z.
  if (Inside(o, e)) return false;
  float enter = 0.0f;
  float sign = 0.0f;
  int axis = -1;
  if (!Slabs(o, d, maxT, e, enter, axis, sign) || axis < 0) return false;
  hit.t = enter;
  hit.point = o + d * enter;
  hit.normal = AxisVector(axis, sign);
  hit.triangle = -1;
  return true;
}

bool RayCapsule(const Vector3& o, const Vector3& d, float maxT, const Vector3& a, const Vector3& b, float r,
                LocalHit& hit) {
  const Vector3 ab = b - a;
  const float l2 = ab.sqrMagnitude();
  // Measured against the whole capsule, so the cylinder and cap tests below can rely on a start
  // outside them.
  if ((ClosestPointOnSegment(o, a, b) - o).sqrMagnitude() <= r * r) return false;
  if (l2 <= kTiny) return RaySphere(o, d, maxT, a, r, hit);
  bool found = false;
  float best = maxT;
  // The side of the cylinder around the segment.
  const Vector3 ao = o - a;
  // Removing the parts along the segment leaves a ray against a circle in the plane across it.
  // When qa is near zero the ray runs along the segment and just the caps can be met.
  const Vector3 dPerp = d - ab * (Dot(d, ab) / l2);
  const Vector3 mPerp = ao - ab * (Dot(ao, ab) / l2);
  const float qa = Dot(dPerp, dPerp);
  if (qa > kTiny) {
    const float qb = Dot(mPerp, dPerp);
    const float qc = Dot(mPerp, mPerp) - r * r;
    const float disc = qb * qb - qa * qc;
    // The start must be outside the endless cylinder and moving toward its line. A start within it
    // but past an end is left to the caps.
    if (disc >= 0.0f && qc > 0.0f && qb < 0.0f) {
      const float t = (-qb - std::sqrt(disc)) / qa;
      if (t >= 0.0f && t <= best) {
        const float s = Dot(ao + d * t, ab) / l2;
        // s is the place along the segment, 0 at a and 1 at b; a hit outside that range is on the
        // endless cylinder but not on this capsule.
        if (s >= 0.0f && s <= 1.0f) {
          best = t;
          found = true;
          const Vector3 p = o + d * t;
          hit.t = t;
          hit.point = p;
          hit.normal = UnitOr(p - (a + ab * s), -d);
          hit.triangle = -1;
        }
      }
    }
  }
  // The end caps.
  LocalHit cap;
  // The full end spheres are tested, not half ones. Their inner halves lie within the cylinder, so
  // a ray reaching those has met the side earlier and the smaller t wins.
  if (RaySphere(o, d, best, a, r, cap) && (!found || cap.t < best)) {
    best = cap.t;
    hit = cap;
    found = true;
  }
  if (RaySphere(o, d, best, b, r, cap) && (!found || cap.t < best)) {
    hit = cap;
    found = true;
  }
  return found;
}

bool RayTriangle(const Vector3& o, const Vector3& d, float maxT, const Vector3& a, const Vector3& b,
                 const Vector3& c, LocalHit& hit) {
  // Left at its raw length, because n's length cancels in dist / denom. For a = (0, 0, 0), b = (4,
  // 0, 0), c = (0, 4, 0), o = (1, 1, 5), d = (0, 0, -1): n = (0, 0, 16), denom = -16, dist = -80,
  // t = 5.
  const Vector3 n = Cross(b - a, c - a);
  const float denom = Dot(n, d);
  if (denom >= 0.0f) return false;  // parallel, or from behind
  const float dist = Dot(n, a - o);  // n·(a - o) < 0 for a front start
  if (dist > 0.0f) return false;     // starts behind the plane
  const float t = dist / denom;
  if (t > maxT) return false;
  const Vector3 p = o + d * t;
  if (!OnTriangle(p, a, b, c, n)) return false;
  // hit.triangle is left untouched here, so the caller that knows the index has to fill it in;
  // RayHull sets -1.
  hit.t = t;
  hit.point = p;
  hit.normal = UnitOr(n, -d);
  return true;
}

bool RayHull(const Vector3& o, const Vector3& d, float maxT, const HullGeometry& hull, LocalHit& hit) {
  if (PointInHull(o, hull)) return false;
  bool found = false;
  float best = maxT;
  LocalHit h;
  for (std::size_t t = 0; t + 2 < hull.triangles.size(); t += 3) {
    // Passing best as the range drops farther triangles early. An equal distance is still
    // accepted, so on a shared edge the later triangle gives the normal.
    if (RayTriangle(o, d, best, hull.vertices[static_cast<std::size_t>(hull.triangles[t])],
                    hull.vertices[static_cast<std::size_t>(hull.triangles[t + 1])],
                    hull.vertices[static_cast<std::size_t>(hull.triangles[t + 2])], h)) {
      best = h.t;
      hit = h;
      hit.triangle = -1;
      found = true;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Sphere sweeps

bool SweepSphereSphere(const Vector3& o, const Vector3& d, float maxT, float r, float sphereRadius, LocalHit& hit) {
  LocalHit h;
  // The target sphere sits at the origin, and its radius grows by that of the moving one. With r =
  // 1, sphereRadius = 2 and a start 10 away heading for the centre, t = 7 and the contact point is
  // 2 from the origin.
  if (!RaySphere(o, d, maxT, Vector3::zero(), r + sphereRadius, h)) return false;
  hit.t = h.t;
  hit.normal = h.normal;
  hit.point = h.normal * sphereRadius;
  hit.triangle = -1;
  return true;
}

bool SweepSphereCapsule(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3& a, const Vector3& b,
                        float capsuleRadius, LocalHit& hit) {
  LocalHit h;
  if (!RayCapsule(o, d, maxT, a, b, r + capsuleRadius, h)) return false;
  const Vector3 center = o + d * h.t;
  // At t the moving centre is on the grown capsule. Stepping back from the nearest segment point
  // by capsuleRadius alone puts the contact on the real surface.
  const Vector3 q = ClosestPointOnSegment(center, a, b);
  hit.t = h.t;
  hit.normal = UnitOr(center - q, h.normal);
  hit.point = q + hit.normal * capsuleRadius;
  hit.triangle = -1;
  return true;
}

bool SweepSphereBox(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3& e, LocalHit& hit) {
  // Growing the box by r is exact over the faces, but leaves square edges and corners where the
  // swept shape is round, so entries there need the capsule tests below.
  const Vector3 grown = e + Vector3(r, r, r);
  float enter = 0.0f;
  float sign = 0.0f;
  int axis = -1;
  if (!Slabs(o, d, maxT, grown, enter, axis, sign)) return false;
  const Vector3 p = o + d * enter;
  // Which faces of the box the entry point lies beyond decides the region:
  // a face (the slab entry is exact), an edge (a capsule) or a corner (the
  // three edge capsules meeting there).
  int outside = 0;
  // The side of each axis on which the entry point lies beyond the original box, 0 when within it.
  float s[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 3; ++i) {
    const float pi = Component(p, i);
    const float ei = Component(e, i);
    if (pi > ei) {
      s[i] = 1.0f;
      ++outside;
    } else if (pi < -ei) {
      s[i] = -1.0f;
      ++outside;
    }
  }
  LocalHit h;
  bool found = false;
  if (outside <= 1) {
    if (axis < 0) return false;  // starts inside the grown box in a face region: overlapping
    h.t = enter;
    found = true;
  } else {
    float best = maxT;
    for (int k = 0; k < 3; ++k) {
      // Edges along axis k through the corner or edge region found.
      const int i = (k + 1) % 3;
      const int j = (k + 2) % 3;
      // With two sides set, just the edge along the remaining axis is tested; with three, the
      // edges along x, y and z. For e = (1, 2, 3) and s = (1, 0, 1), k = 1 is taken and the edge
      // runs from (1, -2, 3) to (1, 2, 3).
      if (outside == 2 && s[k] != 0.0f) continue;
      if (s[i] == 0.0f || s[j] == 0.0f) continue;
      Vector3 lo = AxisVector(i, s[i] * Component(e, i)) + AxisVector(j, s[j] * Component(e, j));
      Vector3 a = lo + AxisVector(k, -Component(e, k));
      Vector3 b = lo + AxisVector(k, Component(e, k));
      LocalHit c;
      if (RayCapsule(o, d, best, a, b, r, c) && (!found || c.t < best)) {
        best = c.t;
        h = c;
        found = true;
      }
    }
  }
  if (!found) return false;
  const Vector3 center = o + d * h.t;
  const Vector3 q = ClosestPointOnBox(center, e);
  hit.t = h.t;
  hit.point = q;
  // The normal comes from the nearest box point, so it slants over edges and corners. The fallback
  // serves when the centre lies on the box itself, as with a zero radius.
  hit.normal = UnitOr(center - q, axis >= 0 ? AxisVector(axis, sign) : -d);
  hit.triangle = -1;
  return true;
}

bool SweepSphereTriangle(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3& a,
                         const Vector3& b, const Vector3& c, bool frontOnly, LocalHit& hit) {
  // raw keeps the winding for OnTriangle, while n may be flipped below to face the sphere's start.
  // A triangle without area gets a zero n and is handled by its edges alone.
  const Vector3 raw = Cross(b - a, c - a);
  const float len2 = raw.sqrMagnitude();
  Vector3 n = len2 > kTiny ? raw / std::sqrt(len2) : Vector3::zero();
  float dist = Dot(o - a, n);
  if (dist < 0.0f) {
    if (frontOnly) return false;
    n = -n;
    dist = -dist;
  }
  bool found = false;
  float best = maxT;
  const float approach = Dot(d, n);
  // The face can be met first only if the sphere begins clear of the plane and moves toward it.
  // With dist = 5 and r = 1, a head-on sweep (approach = -1) arrives at t = 4, one at approach =
  // -0.5 at t = 8.
  if (len2 > kTiny && approach < 0.0f && dist >= r) {
    const float t = (dist - r) / -approach;
    if (t <= best) {
      const Vector3 p = o + d * t - n * r;
      if (OnTriangle(p, a, b, c, raw)) {
        hit.t = t;
        hit.normal = n;
        hit.point = p;
        return true;  // touching the face first: nothing else of it is nearer
      }
    }
  }
  const Vector3 v[3] = {a, b, c};
  // Past the face test the sphere can first touch only an edge or a corner; capsules around the
  // three edges cover both, as their round ends sit on the corners. best shrinks with each hit
  // kept, so the nearest remains.
  for (int i = 0; i < 3; ++i) {
    LocalHit h;
    if (!RayCapsule(o, d, best, v[i], v[(i + 1) % 3], r, h)) continue;
    const Vector3 center = o + d * h.t;
    const Vector3 q = ClosestPointOnSegment(center, v[i], v[(i + 1) % 3]);
    // Skipped for a triangle without area, whose zero normal has no front side.
    if (frontOnly && len2 > kTiny && Dot(center - q, n) < 0.0f) continue;  // reached from behind
    best = h.t;
    hit.t = h.t;
    hit.point = q;
    hit.normal = UnitOr(center - q, n);
    found = true;
  }
  return found;
}

#if defined(__SSE2__)

namespace {

// Four lanes of 3-vectors, one triangle per lane. Each operation is the one
// Vector3 makes, in its order (products summed left to right), so every lane
// rounds exactly as the single test does.
struct Sweep4Vec {
  __m128 x, y, z;
};

Sweep4Vec Sweep4Splat(const Vector3& v) { return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)}; }
Sweep4Vec Sweep4Add(const Sweep4Vec& a, const Sweep4Vec& b) {
  return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
Sweep4Vec Sweep4Sub(const Sweep4Vec& a, const Sweep4Vec& b) {
  return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
Sweep4Vec Sweep4Scale(const Sweep4Vec& a, __m128 s) { return {_mm_mul_ps(a.x, s), _mm_mul_ps(a.y, s), _mm_mul_ps(a.z, s)}; }
__m128 Sweep4Dot(const Sweep4Vec& a, const Sweep4Vec& b) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a.x, b.x), _mm_mul_ps(a.y, b.y)), _mm_mul_ps(a.z, b.z));
}
Sweep4Vec Sweep4Cross(const Sweep4Vec& a, const Sweep4Vec& b) {
  return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)), _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
          _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}
// Takes a where the mask is set and b elsewhere. The mask must be all ones or all zeros in a lane,
// as the compares give it, or the bits of both values mix.
__m128 Sweep4Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// Flips the sign bit, which is what unary minus does; subtracting from zero would turn +0 into +0
// rather than -0.
__m128 Sweep4Negate(__m128 a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
// The corners v[0..3], one a lane.
Sweep4Vec Sweep4Load(const Vector3* v) {
  return {_mm_setr_ps(v[0].x, v[1].x, v[2].x, v[3].x), _mm_setr_ps(v[0].y, v[1].y, v[2].y, v[3].y),
          _mm_setr_ps(v[0].z, v[1].z, v[2].z, v[3].z)};
}
// OnTriangle per lane, against the unflipped normal raw.
__m128 Sweep4OnTriangle(const Sweep4Vec& p, const Sweep4Vec& a, const Sweep4Vec& b, const Sweep4Vec& c,
                        const Sweep4Vec& raw) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 onA = _mm_cmpge_ps(Sweep4Dot(Sweep4Cross(Sweep4Sub(b, a), Sweep4Sub(p, a)), raw), zero);
  const __m128 onB = _mm_cmpge_ps(Sweep4Dot(Sweep4Cross(Sweep4Sub(c, b), Sweep4Sub(p, b)), raw), zero);
  const __m128 onC = _mm_cmpge_ps(Sweep4Dot(Sweep4Cross(Sweep4Sub(a, c), Sweep4Sub(p, c)), raw), zero);
  return _mm_and_ps(onA, _mm_and_ps(onB, onC));
}

// RaySphere's answer (hit or not) per lane, for a sphere of squared radius rr at c.
__m128 Sweep4RaySphere(const Sweep4Vec& o, const Sweep4Vec& d, __m128 maxT, const Sweep4Vec& c, __m128 rr) {
  const __m128 zero = _mm_setzero_ps();
  const Sweep4Vec m = Sweep4Sub(o, c);
  const __m128 cc = _mm_sub_ps(Sweep4Dot(m, m), rr);
  const __m128 b = Sweep4Dot(m, d);
  const __m128 disc = _mm_sub_ps(_mm_mul_ps(b, b), cc);
  const __m128 real = _mm_cmpge_ps(disc, zero);
  // The early returns of RaySphere become one mask, since the four lanes cannot leave separately.
  __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(cc, zero), _mm_cmple_ps(b, zero)), real);
  // Lanes with a negative discriminant take the root of 0 instead, so no NaN arises; ok already
  // excludes them.
  const __m128 root = _mm_sqrt_ps(Sweep4Select(real, disc, zero));
  const __m128 t = _mm_max_ps(_mm_sub_ps(Sweep4Negate(b), root), zero);
  return _mm_and_ps(ok, _mm_cmple_ps(t, maxT));
}

// Lanes where RayCapsule(o, d, maxT, a, b, r) may answer a hit: it does, or
// the edge is degenerate.
__m128 Sweep4EdgeMayTouch(const Sweep4Vec& o, const Sweep4Vec& d, __m128 maxT, __m128 rr, const Sweep4Vec& a,
                          const Sweep4Vec& b) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 tiny = _mm_set1_ps(kTiny);
  const Sweep4Vec ab = Sweep4Sub(b, a);
  const __m128 l2 = Sweep4Dot(ab, ab);
  const __m128 degenerate = _mm_cmple_ps(l2, tiny);
  // Edges without length divide by 1 to avoid 0 / 0. Their values mean nothing, but the degenerate
  // mask overrides them at the end.
  const __m128 l2s = Sweep4Select(degenerate, one, l2);
  // The start inside the capsule misses (ClosestPointOnSegment's clamp).
  const Sweep4Vec ao = Sweep4Sub(o, a);
  const __m128 along = _mm_div_ps(Sweep4Dot(ao, ab), l2s);
  const __m128 clamped =
      Sweep4Select(_mm_cmplt_ps(along, zero), zero, Sweep4Select(_mm_cmplt_ps(one, along), one, along));
  const Sweep4Vec q = Sweep4Sub(Sweep4Add(a, Sweep4Scale(ab, clamped)), o);
  const __m128 inside = _mm_cmple_ps(Sweep4Dot(q, q), rr);
  // The side of the cylinder.
  const Sweep4Vec dPerp = Sweep4Sub(d, Sweep4Scale(ab, _mm_div_ps(Sweep4Dot(d, ab), l2s)));
  const Sweep4Vec mPerp = Sweep4Sub(ao, Sweep4Scale(ab, _mm_div_ps(Sweep4Dot(ao, ab), l2s)));
  const __m128 qa = Sweep4Dot(dPerp, dPerp);
  const __m128 across = _mm_cmpgt_ps(qa, tiny);
  const __m128 qb = Sweep4Dot(mPerp, dPerp);
  const __m128 qc = _mm_sub_ps(Sweep4Dot(mPerp, mPerp), rr);
  const __m128 disc = _mm_sub_ps(_mm_mul_ps(qb, qb), _mm_mul_ps(qa, qc));
  const __m128 real = _mm_cmpge_ps(disc, zero);
  __m128 side = _mm_and_ps(_mm_and_ps(across, real), _mm_and_ps(_mm_cmpgt_ps(qc, zero), _mm_cmplt_ps(qb, zero)));
  const __m128 root = _mm_sqrt_ps(Sweep4Select(real, disc, zero));
  // Lanes running along the edge would divide by a qa near zero, so they use 1 and are masked out
  // through across.
  const __m128 t = _mm_div_ps(_mm_sub_ps(Sweep4Negate(qb), root), Sweep4Select(across, qa, one));
  side = _mm_and_ps(side, _mm_and_ps(_mm_cmpge_ps(t, zero), _mm_cmple_ps(t, maxT)));
  const __m128 s = _mm_div_ps(Sweep4Dot(Sweep4Add(ao, Sweep4Scale(d, t)), ab), l2s);
  side = _mm_and_ps(side, _mm_and_ps(_mm_cmpge_ps(s, zero), _mm_cmple_ps(s, one)));
  // The end caps.
  const __m128 caps = _mm_or_ps(Sweep4RaySphere(o, d, maxT, a, rr), Sweep4RaySphere(o, d, maxT, b, rr));
  // A start inside cancels side and caps, as RayCapsule would. A degenerate edge stays a maybe
  // even then, leaving the decision to the single test.
  return _mm_or_ps(degenerate, _mm_andnot_ps(inside, _mm_or_ps(side, caps)));
}

}  // namespace

// Bit k set means triangle k is certainly not hit and can be skipped; a clear bit means
// SweepSphereTriangle still has to be asked. a, b and c must each point to four corners, since
// four are loaded whatever the caller needs.
unsigned SweepSphereTriangleMisses4(const Vector3& origin, const Vector3& direction, float maxT, float r,
                                    const Vector3* a, const Vector3* b, const Vector3* c, bool frontOnly) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 radius = _mm_set1_ps(r);
  const __m128 rr = _mm_set1_ps(r * r);
  const __m128 reach = _mm_set1_ps(maxT);
  const Sweep4Vec o = Sweep4Splat(origin);
  const Sweep4Vec d = Sweep4Splat(direction);
  const Sweep4Vec va = Sweep4Load(a);
  const Sweep4Vec vb = Sweep4Load(b);
  const Sweep4Vec vc = Sweep4Load(c);
  // The face, as SweepSphereTriangle meets it first.
  const Sweep4Vec raw = Sweep4Cross(Sweep4Sub(vb, va), Sweep4Sub(vc, va));
  const __m128 len2 = Sweep4Dot(raw, raw);
  const __m128 flat = _mm_cmple_ps(len2, _mm_set1_ps(kTiny));
  // Triangles without area divide by 1 here and are passed on as maybes below, so their normal
  // does not matter.
  const __m128 len = Sweep4Select(flat, one, _mm_sqrt_ps(len2));
  Sweep4Vec n = {_mm_div_ps(raw.x, len), _mm_div_ps(raw.y, len), _mm_div_ps(raw.z, len)};
  __m128 dist = Sweep4Dot(Sweep4Sub(o, va), n);
  const __m128 behind = _mm_cmplt_ps(dist, zero);
  __m128 rejected = zero;
  // Mirrors the single test: either lanes behind the triangle drop out, or their normal and
  // distance are flipped to the start's side.
  if (frontOnly) {
    rejected = behind;
  } else {
    n = {Sweep4Select(behind, Sweep4Negate(n.x), n.x), Sweep4Select(behind, Sweep4Negate(n.y), n.y),
         Sweep4Select(behind, Sweep4Negate(n.z), n.z)};
    dist = Sweep4Select(behind, Sweep4Negate(dist), dist);
  }
  const __m128 approach = Sweep4Dot(d, n);
  __m128 face = _mm_and_ps(_mm_cmplt_ps(approach, zero), _mm_cmpge_ps(dist, radius));
  // Lanes failing the face conditions divide by 1, as their approach may be zero.
  const __m128 t = _mm_div_ps(_mm_sub_ps(dist, radius), Sweep4Select(face, Sweep4Negate(approach), one));
  face = _mm_and_ps(face, _mm_cmple_ps(t, reach));
  // Lanes off the face take t = 0, so no far value reaches the products.
  const Sweep4Vec p = Sweep4Sub(Sweep4Add(o, Sweep4Scale(d, _mm_and_ps(face, t))), Sweep4Scale(n, radius));
  face = _mm_and_ps(face, Sweep4OnTriangle(p, va, vb, vc, raw));
  // Then its edges, each a capsule.
  const __m128 edges = _mm_or_ps(Sweep4EdgeMayTouch(o, d, reach, rr, va, vb),
                                 _mm_or_ps(Sweep4EdgeMayTouch(o, d, reach, rr, vb, vc),
                                           Sweep4EdgeMayTouch(o, d, reach, rr, vc, va)));
  // The edge test leaves out the single test's check for edges reached from behind, so a frontOnly
  // sweep may be passed on and then miss. That costs time but loses no hit; the reverse error
  // would.
  const __m128 may = _mm_or_ps(flat, _mm_andnot_ps(rejected, _mm_or_ps(face, edges)));
  // movemask puts lane k's sign bit in bit k. If lanes 0 and 2 may hit, it gives 0101, and
  // inverting within four bits gives 1010: triangles 1 and 3 are skipped.
  return static_cast<unsigned>(~_mm_movemask_ps(may)) & 0xFu;
}

unsigned RayTriangleMisses4(const Vector3& origin, const Vector3& direction, float maxT, const Vector3* a,
                            const Vector3* b, const Vector3* c) {
  const __m128 zero = _mm_setzero_ps();
  const Sweep4Vec o = Sweep4Splat(origin);
  const Sweep4Vec d = Sweep4Splat(direction);
  const Sweep4Vec va = Sweep4Load(a);
  const Sweep4Vec vb = Sweep4Load(b);
  const Sweep4Vec vc = Sweep4Load(c);
  // The normal stays unscaled as in RayTriangle, so the lanes compare the same rounded values and
  // agree with it at the borders.
  const Sweep4Vec n = Sweep4Cross(Sweep4Sub(vb, va), Sweep4Sub(vc, va));
  const __m128 denom = Sweep4Dot(n, d);
  const __m128 dist = Sweep4Dot(n, Sweep4Sub(va, o));
  // RayTriangle's tests as it writes them, negated with the unordered
  // compares, so a NaN lane goes on exactly as it would there.
  const __m128 front = _mm_and_ps(_mm_cmpnge_ps(denom, zero), _mm_cmpngt_ps(dist, zero));
  // Lanes turned away divide by -1 instead, so no 0 / 0 is formed.
  const __m128 t = _mm_div_ps(dist, Sweep4Select(front, denom, _mm_set1_ps(-1.0f)));
  const __m128 reached = _mm_and_ps(front, _mm_cmpngt_ps(t, _mm_set1_ps(maxT)));
  // Lanes out of reach take t = 0, so no far value reaches the products.
  const Sweep4Vec p = Sweep4Add(o, Sweep4Scale(d, _mm_and_ps(reached, t)));
  const __m128 may = _mm_and_ps(reached, Sweep4OnTriangle(p, va, vb, vc, n));
  return static_cast<unsigned>(~_mm_movemask_ps(may)) & 0xFu;
}

#else

// Without SSE2 each lane gets the full single test, so a clear bit is a real hit here. Callers
// must still treat it as a maybe, which is what the SSE2 version promises.
unsigned SweepSphereTriangleMisses4(const Vector3& o, const Vector3& d, float maxT, float r, const Vector3* a,
                                    const Vector3* b, const Vector3* c, bool frontOnly) {
  unsigned misses = 0;
  for (int k = 0; k < 4; ++k) {
    LocalHit h;
    if (!SweepSphereTriangle(o, d, maxT, r, a[k], b[k], c[k], frontOnly, h)) misses |= 1u << k;
  }
  return misses;
}

unsigned RayTriangleMisses4(const Vector3& o, const Vector3& d, float maxT, const Vector3* a, const Vector3* b,
                            const Vector3* c) {
  unsigned misses = 0;
  for (int k = 0; k < 4; ++k) {
    LocalHit h;
    if (!RayTriangle(o, d, maxT, a[k], b[k], c[k], h)) misses |= 1u << k;
  }
  return misses;
}

#endif

bool SweepSphereHull(const Vector3& o, const Vector3& d, float maxT, float r, const HullGeometry& hull,
                     LocalHit& hit) {
  bool found = false;
  float best = maxT;
  LocalHit h;
  // Triangles count from the front only, which relies on MakeHull's outward winding. A start
  // inside the hull is behind each face and so gives no hit. On equal distances the first triangle
  // found is kept.
  for (std::size_t t = 0; t + 2 < hull.triangles.size(); t += 3) {
    if (SweepSphereTriangle(o, d, best, r, hull.vertices[static_cast<std::size_t>(hull.triangles[t])],
                            hull.vertices[static_cast<std::size_t>(hull.triangles[t + 1])],
                            hull.vertices[static_cast<std::size_t>(hull.triangles[t + 2])], true, h) &&
        (!found || h.t < best)) {
      best = h.t;
      hit = h;
      hit.triangle = -1;
      found = true;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// Overlaps

bool SphereOverlapsBox(const Vector3& c, float r, const Vector3& e) {
  // A centre inside the box is its own closest point, at distance 0, so a sphere wholly inside
  // overlaps. Exact touching counts too.
  return (ClosestPointOnBox(c, e) - c).sqrMagnitude() <= r * r;
}

bool SphereOverlapsTriangle(const Vector3& c, float r, const Vector3& a, const Vector3& b, const Vector3& c2) {
  return (ClosestPointOnTriangle(c, a, b, c2) - c).sqrMagnitude() <= r * r;
}

bool SphereOverlapsHull(const Vector3& c, float r, const HullGeometry& hull) {
  return (ClosestPointOnHull(c, hull) - c).sqrMagnitude() <= r * r;
}

bool BoxOverlapsBox(const Vector3& e, const OrientedBox& box) {
  // Separating axes: the 3 + 3 face normals and the 9 edge cross products.
  const Vector3 unit[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  auto separated = [&](const Vector3& axis) {
    // Nearly parallel edges give a cross product close to zero, whose direction is mostly rounding
    // noise. Skipping it is sound, as the face normals cover that case.
    if (axis.sqrMagnitude() <= 1e-10f) return false;
    const float ra = e.x * std::fabs(axis.x) + e.y * std::fabs(axis.y) + e.z * std::fabs(axis.z);
    const float rb = BoxRadius(box, axis);
    // Strictly greater, so touching boxes overlap. Two aligned boxes with half extents of 1 and
    // centres 3 apart on x give 3 > 1 + 1 and are separate; at 2 apart they overlap.
    return std::fabs(Dot(box.center, axis)) > ra + rb;
  };
  for (const Vector3& u : unit)
    if (separated(u)) return false;
  for (const Vector3& u : box.axis)
    if (separated(u)) return false;
  for (const Vector3& u : unit)
    for (const Vector3& w : box.axis)
      if (separated(Cross(u, w))) return false;
  return true;
}

bool BoxOverlapsTriangle(const OrientedBox& box, const Vector3& a, const Vector3& b, const Vector3& c) {
  // In the box's frame: the box is [-e, e].
  auto local = [&](const Vector3& p) {
    const Vector3 q = p - box.center;
    return Vector3(Dot(q, box.axis[0]), Dot(q, box.axis[1]), Dot(q, box.axis[2]));
  };
  // Moving the triangle into the box's frame makes the box axes the coordinate axes, so the face
  // tests below need just the components.
  const Vector3 v0 = local(a);
  const Vector3 v1 = local(b);
  const Vector3 v2 = local(c);
  const Vector3& e = box.halfExtents;
  // Box faces.
  for (int i = 0; i < 3; ++i) {
    const float ei = Component(e, i);
    const float lo = std::min({Component(v0, i), Component(v1, i), Component(v2, i)});
    const float hi = std::max({Component(v0, i), Component(v1, i), Component(v2, i)});
    if (lo > ei || hi < -ei) return false;
  }
  // Triangle plane.
  const Vector3 f[3] = {v1 - v0, v2 - v1, v0 - v2};
  const Vector3 n = Cross(f[0], f[1]);
  const float rn = e.x * std::fabs(n.x) + e.y * std::fabs(n.y) + e.z * std::fabs(n.z);
  // The triangle projects to the single value n·v0 on its own normal, so the plane misses the box
  // when that lies beyond the box's radius there.
  if (std::fabs(Dot(n, v0)) > rn) return false;
  // Edge cross products.
  const Vector3 unit[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
  for (const Vector3& u : unit)
    for (const Vector3& edge : f) {
      const Vector3 axis = Cross(u, edge);
      const float r = e.x * std::fabs(axis.x) + e.y * std::fabs(axis.y) + e.z * std::fabs(axis.z);
      if (SeparatedOnAxis(axis, v0, v1, v2, r)) return false;
    }
  return true;
}

bool BoxOverlapsHull(const OrientedBox& box, const HullGeometry& hull) {
  if (hull.vertices.empty()) return false;
  auto separated = [&](const Vector3& axis) {
    if (axis.sqrMagnitude() <= 1e-10f) return false;
    // The hull's interval starts from a real vertex, which is why the empty hull is turned away
    // first.
    float lo = Dot(hull.vertices[0], axis);
    float hi = lo;
    for (const Vector3& v : hull.vertices) {
      const float p = Dot(v, axis);
      lo = std::min(lo, p);
      hi = std::max(hi, p);
    }
    const float c = Dot(box.center, axis);
    const float r = BoxRadius(box, axis);
    return c - r > hi || c + r < lo;
  };
  for (const Vector3& u : box.axis)
    if (separated(u)) return false;
  // The face normals and edge directions come from MakeHull. A face it skipped adds no axis here,
  // which can only make the answer lean toward overlapping.
  for (const Vector3& n : hull.planeNormals)
    if (separated(n)) return false;
  for (const Vector3& u : box.axis)
    for (const Vector3& edge : hull.edgeDirections)
      if (separated(Cross(u, edge))) return false;
  return true;
}

bool BoxOverlapsCapsule(const Vector3& e, const Vector3& a, const Vector3& b, float r) {
  // Treats the capsule as a sphere swept from a to b. The start needs its own test, as the sweep
  // reports no hit for a sphere that already overlaps.
  if (SphereOverlapsBox(a, r, e)) return true;
  const Vector3 ab = b - a;
  const float len = ab.magnitude();
  // A capsule this short is the sphere just tested, and dividing by its length would give no
  // usable direction.
  if (len <= 1e-6f) return false;
  LocalHit h;
  return SweepSphereBox(a, ab / len, len, r, e, h);
}

// ---------------------------------------------------------------------------
// Hull construction

HullGeometry MakeHull(std::vector<Vector3> vertices, const std::vector<std::vector<int>>& faces) {
  HullGeometry hull;
  hull.vertices = std::move(vertices);
  if (hull.vertices.empty()) return hull;
  Vector3 centroid = Vector3::zero();
  for (const Vector3& v : hull.vertices) centroid += v;
  // The mean of the vertices lies within a convex hull, so it tells outward from inward whichever
  // way a face is wound.
  centroid = centroid / static_cast<float>(hull.vertices.size());
  for (const std::vector<int>& face : faces) {
    if (face.size() < 3) continue;
    // Newell's normal of the polygon, pointed away from the centroid.
    Vector3 n = Vector3::zero();
    Vector3 mid = Vector3::zero();
    for (std::size_t i = 0; i < face.size(); ++i) {
      const Vector3& p = hull.vertices[static_cast<std::size_t>(face[i])];
      const Vector3& q = hull.vertices[static_cast<std::size_t>(face[(i + 1) % face.size()])];
      // The crosses of successive corners add up to twice the polygon's area along its normal. The
      // unit square (0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0) gives (0, 0, 2). Using all corners
      // copes with collinear or slightly uneven ones.
      n += Cross(p, q);
      mid += p;
    }
    mid = mid / static_cast<float>(face.size());
    if (n.sqrMagnitude() <= kTiny) continue;
    n = n.normalized();
    const bool flip = Dot(n, mid - centroid) < 0.0f;
    if (flip) n = -n;
    float offset = Dot(n, hull.vertices[static_cast<std::size_t>(face[0])]);
    // Takes the farthest corner, so a face that is not quite flat still has its own corners behind
    // the plane and PointInHull accepts them.
    for (int index : face) offset = std::max(offset, Dot(n, hull.vertices[static_cast<std::size_t>(index)]));
    hull.planeNormals.push_back(n);
    hull.planeOffsets.push_back(offset);
    // A fan from the first corner, which holds for convex faces: five corners give 0-1-2, 0-2-3
    // and 0-3-4.
    for (std::size_t i = 1; i + 1 < face.size(); ++i) {
      int ia = face[0];
      int ib = face[i];
      int ic = face[i + 1];
      const Vector3 tn = Cross(hull.vertices[static_cast<std::size_t>(ib)] - hull.vertices[static_cast<std::size_t>(ia)],
                               hull.vertices[static_cast<std::size_t>(ic)] - hull.vertices[static_cast<std::size_t>(ia)]);
      // Winds the triangle to agree with the outward normal. RayTriangle and front-only sweeps
      // ignore triangles seen from behind, so a wrong winding would open a hole in the hull.
      if (Dot(tn, n) < 0.0f) std::swap(ib, ic);
      hull.triangles.push_back(ia);
      hull.triangles.push_back(ib);
      hull.triangles.push_back(ic);
    }
    for (std::size_t i = 0; i < face.size(); ++i) {
      const Vector3 edge = hull.vertices[static_cast<std::size_t>(face[(i + 1) % face.size()])] -
                           hull.vertices[static_cast<std::size_t>(face[i])];
      if (edge.sqrMagnitude() <= kTiny) continue;
      const Vector3 dir = edge.normalized();
      bool known = false;
      for (const Vector3& other : hull.edgeDirections)
        if (Cross(dir, other).sqrMagnitude() < 1e-8f) {
          known = true;
          break;
        }
      if (!known) hull.edgeDirections.push_back(dir);
    }
  }
  return hull;
}

}  // namespace platform::detail::geom
