/*
 * Computes the geometry of the soft ground shadows as vertex, normal, colour and index lists,
 * keeping no state between calls. The body grid takes the alpha of its vertices from the
 * rounded-rectangle function, while the spot disc works out its own smooth falloff ring by ring.
 * Both builders clear the caller's geometry first, so one buffer can be filled again.
 */
#include "vexa/effects/VEXA_FakeShadowMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa/platform/math/mathf.h"

namespace QuorvaneGames {

using platform::Color;
using platform::Mathf;
using platform::Vector3;

float VEXA_FakeShadowMath::RoundedRectAlpha(float x, float z, float width, float length, float softness,
                                            float cornerRadius) {
  const float hw = std::max(width, 0.0f) * 0.5f;
  const float hl = std::max(length, 0.0f) * 0.5f;
  if (hw <= 0.0f || hl <= 0.0f) return 0.0f;
  const float half = std::min(hw, hl);
  // Softness must stay above zero because it divides d below. The lower bound shrinks with a tiny
  // half size, so std::clamp is not given a low limit above its high one.
  const float s = std::clamp(softness, std::min(0.0001f, half), half);
  const float r = std::clamp(cornerRadius, 0.0f, std::max(half - s, 0.0f));
  const float qx = std::fabs(x) - (hw - s) + r;
  const float qz = std::fabs(z) - (hl - s) + r;
  const float ox = std::max(qx, 0.0f);
  const float oz = std::max(qz, 0.0f);
  // Signed distance to a rounded rectangle inset by the softness, negative inside. With width 2,
  // length 4, softness 0.6 and radius 0.3, the point x = 0.7, z = 0 gives qx = 0.6, d = 0.3, t =
  // 0.5 and alpha 0.5.
  const float d = std::min(std::max(qx, qz), 0.0f) + std::sqrt(ox * ox + oz * oz) - r;
  if (d <= 0.0f) return 1.0f;
  const float t = Mathf::Clamp01(d / s);
  return 1.0f - t * t * (3.0f - 2.0f * t);
}

void VEXA_FakeShadowMath::BuildBodyShadow(float width, float length, float softness, float cornerRadius,
                                          int gridSegments, VEXA_MeshGeometry& out) {
  out.Clear();
  const int n = std::clamp(gridSegments, 2, 64);
  const std::size_t vertexCount = static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1);
  out.vertices.reserve(vertexCount);
  out.normals.reserve(vertexCount);
  out.colors.reserve(vertexCount);
  for (int i = 0; i <= n; ++i) {
    const float z = length * (static_cast<float>(i) / static_cast<float>(n) - 0.5f);
    for (int j = 0; j <= n; ++j) {
      const float x = width * (static_cast<float>(j) / static_cast<float>(n) - 0.5f);
      out.vertices.push_back(Vector3(x, 0.0f, z));
      out.normals.push_back(Vector3::up());
      out.colors.push_back(Color(1.0f, 1.0f, 1.0f, RoundedRectAlpha(x, z, width, length, softness, cornerRadius)));
    }
  }
  out.triangles.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 6);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      // Vertices are stored row by row along z, so b lies one row beyond a. Both triangles wind to
      // face +Y, like the normals.
      const int a = i * (n + 1) + j;
      const int b = a + n + 1;
      out.triangles.insert(out.triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  }
}

void VEXA_FakeShadowMath::BuildSpot(int radialSegments, VEXA_MeshGeometry& out) {
  out.Clear();
  const int s = std::clamp(radialSegments, 6, 48);
  out.vertices.reserve(static_cast<std::size_t>(3 * s + 1));
  out.vertices.push_back(Vector3::zero());
  out.normals.push_back(Vector3::up());
  out.colors.push_back(Color(1.0f, 1.0f, 1.0f, 1.0f));
  for (int k = 1; k <= 3; ++k) {
    const float radius = static_cast<float>(k) / 6.0f;
    // The smooth step gives the rings alpha 20/27, 7/27 and 0.
    const float c = static_cast<float>(k) / 3.0f;
    const float alpha = 1.0f - c * c * (3.0f - 2.0f * c);
    for (int m = 0; m < s; ++m) {
      const float a = static_cast<float>(m) * 2.0f * std::numbers::pi_v<float> / static_cast<float>(s);
      out.vertices.push_back(Vector3(radius * std::cos(a), 0.0f, radius * std::sin(a)));
      out.normals.push_back(Vector3::up());
      out.colors.push_back(Color(1.0f, 1.0f, 1.0f, alpha));
    }
  }
  out.triangles.reserve(static_cast<std::size_t>(15 * s));
  for (int m = 0; m < s; ++m) {
    // The last slice wraps to vertex 1, since m + 2 would already be in the second ring.
    if (m < s - 1)
      out.triangles.insert(out.triangles.end(), {0, m + 2, m + 1});
    else
      out.triangles.insert(out.triangles.end(), {0, 1, s});
  }
  for (int ring = 1; ring <= 2; ++ring) {
    const int inner = 1 + (ring - 1) * s;
    for (int m = 0; m < s; ++m) {
      const int A = inner + m;
      const int D = inner + (m + 1) % s;
      const int E = A + s;
      out.triangles.insert(out.triangles.end(), {A, D, E, D, D + s, E});
    }
  }
}

}  // namespace QuorvaneGames
