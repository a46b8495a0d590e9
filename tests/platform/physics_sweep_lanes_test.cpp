// The four-wide sphere-triangle and ray-triangle tests against the single
// ones: a lane they mark missed is missed by the single test with that reach
// and any shorter one, on edge cases (ties on edges and corners, grazing and
// parallel casts, starts touching, back faces, degenerate triangles and edges,
// exact reaches) and on random triangles; and they mark almost every real miss
// (the ray test, sharing all of the single test's arithmetic, every one), or
// they save nothing.

#include <cstdio>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/physics/detail/geometry.h"

namespace platform_test {
namespace {

using platform::Vector3;
using platform::detail::LocalHit;
namespace geom = platform::detail::geom;

struct Triangle {
  Vector3 a, b, c;
};

struct Sweep {
  Vector3 origin;
  Vector3 direction;  // unit
  float reach;
  float radius;
};

bool SingleTouches(const Sweep& s, float reach, const Triangle& t, bool frontOnly) {
  LocalHit h;
  return geom::SweepSphereTriangle(s.origin, s.direction, reach, s.radius, t.a, t.b, t.c, frontOnly, h);
}

bool RayTouches(const Sweep& s, float reach, const Triangle& t) {
  LocalHit h;
  return geom::RayTriangle(s.origin, s.direction, reach, t.a, t.b, t.c, h);
}

// The corners of the four triangles from `first`, the last repeated past the end.
void Lanes(const std::vector<Triangle>& tris, std::size_t first, Vector3* a, Vector3* b, Vector3* c) {
  for (std::size_t k = 0; k < 4; ++k) {
    const Triangle& t = tris[std::min(first + k, tris.size() - 1)];
    a[k] = t.a, b[k] = t.b, c[k] = t.c;
  }
}

// Checks the wide answer `bits` for the four triangles from `first` against
// the single test `touches(reach, triangle)`: a marked lane misses at the
// reach and at shorter ones. Counts the real misses and those marked.
template <class Touches>
void CheckBits(unsigned bits, const Sweep& s, const std::vector<Triangle>& tris, std::size_t first, Touches touches,
               int& misses, int& marked) {
  for (std::size_t k = 0; k < 4 && first + k < tris.size(); ++k) {
    const Triangle& t = tris[first + k];
    const bool hit = touches(s.reach, t);
    const bool missed = (bits >> k) & 1u;
    if (missed) {
      ASSERT_FALSE(hit) << "lane " << k << " of " << first;
      for (float shorter : {0.5f * s.reach, 0.0f}) ASSERT_FALSE(touches(shorter, t));
    }
    if (!hit) {
      ++misses;
      marked += missed ? 1 : 0;
    }
  }
}

void CheckLanes(const Sweep& s, const std::vector<Triangle>& tris, std::size_t first, bool frontOnly, int& misses,
                int& marked) {
  Vector3 a[4], b[4], c[4];
  Lanes(tris, first, a, b, c);
  const unsigned bits = geom::SweepSphereTriangleMisses4(s.origin, s.direction, s.reach, s.radius, a, b, c, frontOnly);
  CheckBits(bits, s, tris, first, [&](float reach, const Triangle& t) { return SingleTouches(s, reach, t, frontOnly); },
            misses, marked);
}

void CheckRayLanes(const Sweep& s, const std::vector<Triangle>& tris, std::size_t first, int& misses, int& marked) {
  Vector3 a[4], b[4], c[4];
  Lanes(tris, first, a, b, c);
  const unsigned bits = geom::RayTriangleMisses4(s.origin, s.direction, s.reach, a, b, c);
  CheckBits(bits, s, tris, first, [&](float reach, const Triangle& t) { return RayTouches(s, reach, t); }, misses,
            marked);
}

TEST(PhysicsSweepLanes, MarkedMissesAreMissesOfTheSingleTest) {
  const Vector3 down(0, -1, 0);
  const Triangle up{{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}};     // faces +y
  const Triangle other{{1, 0, -1}, {-1, 0, 1}, {1, 0, 1}};    // shares the diagonal
  const Triangle flipped{{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}};  // faces -y
  const std::vector<Triangle> edgeCases = {
      up, other, flipped,
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},            // collinear
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 1}},            // a zero edge
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},            // a point
      {{-1, 0.3f, -1}, {-1, 0.3f, 1}, {1, 0.3f, -1}},  // 0.3 up: the sphere starts touching it
      {{5, 0, 5}, {5, 0, 6}, {6, 0, 5}},            // far to the side
      {{-0.4f, -2, -0.4f}, {-0.4f, 2, 0.4f}, {0.4f, 0, -0.4f}},  // upright across the path
      {{-1e-3f, 0, -1e-3f}, {-1e-3f, 0, 1e-3f}, {1e-3f, 0, -1e-3f}},  // tiny
      {{-500, 0, -500}, {-500, 0, 500}, {500, 0, -500}},            // huge
  };
  const Sweep sweeps[] = {
      {{0, 1, 0}, down, 2.0f, 0.3f},                   // onto the shared diagonal
      {{-1, 1, -1}, down, 2.0f, 0.3f},                 // onto a corner
      {{0, 1, 0}, down, 0.7f, 0.3f},                   // reach ends exactly at the face
      {{0, 1, 0}, down, 0.69999f, 0.3f},               // just short of it
      {{0, 0.2f, 0}, Vector3(1, 0, 0), 3.0f, 0.3f},    // parallel to the plane, touching at the start
      {{-3, 0.25f, 0}, Vector3(1, 0, 0), 6.0f, 0.3f},  // grazing along the plane
      {{0, -1, 0}, Vector3(0, 1, 0), 3.0f, 0.3f},      // from behind
      {{1.29f, 1, 0}, down, 2.0f, 0.3f},               // just past the edge's reach
      {{1.31f, 1, 0}, Vector3(-0.6f, -0.8f, 0), 2.0f, 0.3f},
      {{0, 1, 0}, Vector3(0.6f, -0.8f, 0), 0.0f, 0.3f},  // no reach
  };
  int misses = 0, marked = 0;
  for (bool frontOnly : {true, false})
    for (const Sweep& s : sweeps)
      for (std::size_t first = 0; first < edgeCases.size(); first += 2) {
        SCOPED_TRACE(testing::Message() << "sweep from " << s.origin.x << "," << s.origin.y << " front " << frontOnly);
        CheckLanes(s, edgeCases, first, frontOnly, misses, marked);
      }

  // Random small triangles around random sweeps, as the wheels' probes meet them.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<Triangle> random(4);
  for (int round = 0; round < 4000; ++round) {
    Vector3 dir(unit(rng) * 0.3f, -1.0f, unit(rng) * 0.3f);
    dir = dir / dir.magnitude();
    const Sweep s{{unit(rng), 0.6f + unit(rng) * 0.4f, unit(rng)}, dir, 1.0f + unit(rng) * 0.5f,
                  0.05f + 0.3f * (unit(rng) + 1.0f)};
    for (Triangle& t : random) {
      const Vector3 at(unit(rng) * 1.5f, unit(rng) * 0.2f, unit(rng) * 1.5f);
      t = {at, at + Vector3(unit(rng), unit(rng) * 0.1f, unit(rng)), at + Vector3(unit(rng), unit(rng) * 0.1f, unit(rng))};
    }
    CheckLanes(s, random, 0, round % 2 == 0, misses, marked);
    if (testing::Test::HasFatalFailure()) return;
  }
  std::printf("%d of %d misses marked\n", marked, misses);
  EXPECT_GT(marked, misses * 95 / 100);
}

TEST(PhysicsRayLanes, MarkedMissesAreMissesOfTheSingleTest) {
  const Vector3 down(0, -1, 0);
  const std::vector<Triangle> edgeCases = {
      {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}},        // faces +y
      {{1, 0, -1}, {-1, 0, 1}, {1, 0, 1}},          // shares the diagonal
      {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}},        // faces -y: a back face from above
      {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},            // collinear
      {{0, 0, 0}, {0, 0, 0}, {1, 0, 1}},            // a zero edge
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},            // a point
      {{-1, 1, -1}, {-1, 1, 1}, {1, 1, -1}},        // through the start
      {{5, 0, 5}, {5, 0, 6}, {6, 0, 5}},            // far to the side
      {{-0.4f, -2, -0.4f}, {0.4f, 0, -0.4f}, {-0.4f, 2, 0.4f}},  // upright across the path
      {{-1e-3f, 0, -1e-3f}, {-1e-3f, 0, 1e-3f}, {1e-3f, 0, -1e-3f}},  // tiny
      {{-500, 0, -500}, {-500, 0, 500}, {500, 0, -500}},            // huge
      {{-1, 1e-6f, -1}, {-1, 0, 1}, {1, 0, -1}},    // all but flat to a ray along it: t far past any reach
  };
  const Sweep rays[] = {
      {{0, 1, 0}, down, 2.0f, 0.0f},                   // through the shared diagonal
      {{-1, 1, -1}, down, 2.0f, 0.0f},                 // through a corner
      {{1, 1, 1}, down, 2.0f, 0.0f},                   // through the other corner
      {{0, 1, 0}, down, 1.0f, 0.0f},                   // reach ends exactly at the face
      {{0, 1, 0}, down, 0.99999f, 0.0f},               // just short of it
      {{0, 1, 0}, down, 0.0f, 0.0f},                   // no reach
      {{-3, 0, 0}, Vector3(1, 0, 0), 6.0f, 0.0f},      // in the plane
      {{-3, 0.2f, 0}, Vector3(1, 0, 0), 6.0f, 0.0f},   // parallel above it
      {{0, -1, 0}, Vector3(0, 1, 0), 3.0f, 0.0f},      // from below: front faces are back faces
      {{0.1f, -0.5f, 0.1f}, down, 3.0f, 0.0f},         // starts behind, going away
      {{1.0001f, 1, 0}, down, 2.0f, 0.0f},             // just past an edge
      {{-1.2f, 0.8f, 0}, Vector3(0.6f, -0.8f, 0), 2.0f, 0.0f},
  };
  int misses = 0, marked = 0;
  for (const Sweep& s : rays)
    for (std::size_t first = 0; first < edgeCases.size(); first += 2) {
      SCOPED_TRACE(testing::Message() << "ray from " << s.origin.x << "," << s.origin.y << " reach " << s.reach);
      CheckRayLanes(s, edgeCases, first, misses, marked);
    }
  EXPECT_EQ(marked, misses);

  // Random triangles, either way up, around rays mostly downwards.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<Triangle> random(4);
  misses = marked = 0;
  int hits = 0;
  for (int round = 0; round < 4000; ++round) {
    Vector3 dir = round % 8 == 0 ? Vector3(unit(rng), unit(rng), unit(rng)) : Vector3(unit(rng) * 0.3f, -1.0f, unit(rng) * 0.3f);
    if (dir.sqrMagnitude() < 1e-4f) dir = down;
    dir = dir / dir.magnitude();
    const Sweep s{{unit(rng), 0.6f + unit(rng) * 0.4f, unit(rng)}, dir, 0.8f + unit(rng) * 0.5f, 0.0f};
    for (Triangle& t : random) {
      const Vector3 at(s.origin.x + unit(rng) * 0.6f, unit(rng) * 0.2f, s.origin.z + unit(rng) * 0.6f);
      t = {at, at + Vector3(unit(rng), unit(rng) * 0.3f, unit(rng)), at + Vector3(unit(rng), unit(rng) * 0.3f, unit(rng))};
    }
    const int before = misses;
    CheckRayLanes(s, random, 0, misses, marked);
    if (testing::Test::HasFatalFailure()) return;
    hits += 4 - (misses - before);
  }
  std::printf("%d of %d ray misses marked, %d hits\n", marked, misses, hits);
  EXPECT_EQ(marked, misses);
  EXPECT_GT(hits, 300) << "the random rays reach their triangles often enough to test the hits";
}

}  // namespace
}  // namespace platform_test
