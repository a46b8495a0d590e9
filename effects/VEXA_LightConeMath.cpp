/*
 * Computes meshes, fades and the budget cutoff from plain numbers and keeps nothing between calls.
 * Both mesh builders clear the caller's record, clamp their inputs, write the vertices row by row
 * and then index them, so an index follows from a row and a column.
 */
#include "vexa/effects/VEXA_LightConeMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "vexa/platform/math/mathf.h"

namespace QuorvaneGames {

using platform::Color;
using platform::Mathf;
using platform::Vector3;

void VEXA_LightConeMath::BuildCone(float length, float startRadius, float endRadius, int radialSegments,
                                   int lengthSegments, float falloffPower, VEXA_MeshGeometry& out) {
  out.Clear();
  const float L = std::max(length, 0.0f);
  const float r0 = std::max(startRadius, 0.0f);
  const float dr = std::max(endRadius, 0.0f) - r0;
  // A power of 0 would make pow(0, 0) = 1 and leave the last ring opaque; the floor keeps its
  // alpha at 0.
  const float p = std::max(falloffPower, 0.01f);
  const int n = std::max(radialSegments, MinRadialSegments);
  const int m = std::max(lengthSegments, 1);
  const float lengthForNormal = L > 0.0f ? L : 1.0f;
  const std::size_t vertexCount = static_cast<std::size_t>(n) * static_cast<std::size_t>(m + 1);
  out.vertices.reserve(vertexCount);
  out.normals.reserve(vertexCount);
  out.colors.reserve(vertexCount);
  for (int k = 0; k <= m; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(m);
    const float radius = r0 + dr * t;
    const float alpha = std::pow(1.0f - t, p);
    for (int j = 0; j < n; ++j) {
      const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(n);
      const float c = std::cos(a);
      const float s = std::sin(a);
      out.vertices.push_back(Vector3(radius * c, radius * s, L * t));
      // Perpendicular to the slanted side: the radius changes by dr over the length L, and (L,
      // -dr) is at right angles to (dr, L). With L = 4 and dr = 3 the unit normal is (0.8c, 0.8s,
      // -0.6).
      const Vector3 normal(lengthForNormal * c, lengthForNormal * s, -dr);
      const float size = normal.magnitude();
      out.normals.push_back(size > 1e-5f ? normal / size : Vector3::zero());
      out.colors.push_back(Color(1.0f, 1.0f, 1.0f, alpha));
    }
  }
  out.triangles.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(m) * 6);
  for (int k = 0; k < m; ++k) {
    for (int j = 0; j < n; ++j) {
      // Wraps round to the ring's first vertex, so there is no duplicate seam vertex. With n = 3
      // and m = 1 the last quad (j = 2) gives the triangles 2, 0, 5 and 0, 3, 5.
      const int j2 = (j + 1) % n;
      out.triangles.insert(out.triangles.end(), {k * n + j, k * n + j2, (k + 1) * n + j});
      out.triangles.insert(out.triangles.end(), {k * n + j2, (k + 1) * n + j2, (k + 1) * n + j});
    }
  }
}

void VEXA_LightConeMath::BuildPool(float width, float length, int gridSegments, float falloffPower,
                                   VEXA_MeshGeometry& out) {
  out.Clear();
  // Two segments are the least that put a vertex at the centre; one would leave only the corners,
  // all with alpha 0.
  const int n = std::max(gridSegments, 2);
  const float w = std::max(width, 0.0f);
  const float l = std::max(length, 0.0f);
  const float p = std::max(falloffPower, 0.01f);
  const std::size_t vertexCount = static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1);
  out.vertices.reserve(vertexCount);
  out.normals.reserve(vertexCount);
  out.colors.reserve(vertexCount);
  for (int r = 0; r <= n; ++r) {
    for (int c = 0; c <= n; ++c) {
      const float u = static_cast<float>(c) / static_cast<float>(n) - 0.5f;
      const float v = static_cast<float>(r) / static_cast<float>(n) - 0.5f;
      out.vertices.push_back(Vector3(w * u, 0.0f, l * v));
      out.normals.push_back(Vector3::up());
      const float radial = std::sqrt((2.0f * u) * (2.0f * u) + (2.0f * v) * (2.0f * v));
      out.colors.push_back(Color(1.0f, 1.0f, 1.0f, std::pow(Mathf::Clamp01(1.0f - radial), p)));
    }
  }
  out.triangles.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 6);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      const int a = r * (n + 1) + c;
      out.triangles.insert(out.triangles.end(), {a, a + n + 1, a + 1});
      out.triangles.insert(out.triangles.end(), {a + 1, a + n + 1, a + n + 2});
    }
  }
}

float VEXA_LightConeMath::DistanceFade01(float distance, float fadeStart, float cullDistance) {
  if (distance >= cullDistance) return 0.0f;
  // The second test also keeps the division below from a zero or negative span. For start 40 and
  // cull 60, distance 50 gives 0.5.
  if (distance <= fadeStart || fadeStart >= cullDistance) return 1.0f;
  return Mathf::Clamp01(1.0f - (distance - fadeStart) / (cullDistance - fadeStart));
}

float VEXA_LightConeMath::FrontFade01(float forwardDotToCamera, float frontFade) {
  // With frontFade 0.2 and a dot of 0.5 this is 1 - 0.8 x 0.5 = 0.6; a negative dot clamps to 0
  // and gives 1.
  return 1.0f + (Mathf::Clamp01(frontFade) - 1.0f) * Mathf::Clamp01(forwardDotToCamera);
}

float VEXA_LightConeMath::CutoffDistance(float* distances, int length, int count, int cap) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (distances == nullptr || count <= 0) return kInf;
  if (cap < 1) return -kInf;
  const int n = std::min(count, length);
  if (cap >= n) return kInf;
  // A selection sort stopped after cap places: {30, 10, 20} with cap 2 becomes {10, 20, 30} and
  // returns 20.
  for (int i = 0; i < cap; ++i) {
    int smallest = i;
    for (int j = i + 1; j < n; ++j)
      if (distances[j] < distances[smallest]) smallest = j;
    std::swap(distances[i], distances[smallest]);
  }
  return distances[cap - 1];
}

}  // namespace QuorvaneGames
