#pragma once
// VEXA_LightConeMath: the stateless side of the fake headlight beams: the
// beam and ground-pool meshes, the camera distance and front fades, and the
// budget's cutoff ranking. The blob shadow uses the distance fade and the
// geometry record too.

#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

// Vertex arrays of one generated mesh, filled into caller-kept storage.
struct VEXA_MeshGeometry {
  std::vector<platform::Vector3> vertices;
  std::vector<platform::Vector3> normals;
  std::vector<platform::Color> colors;
  std::vector<int> triangles;
  void Clear() {
    vertices.clear();
    normals.clear();
    colors.clear();
    triangles.clear();
  }
};

class VEXA_LightConeMath {
 public:
  static constexpr int MinRadialSegments = 3;

  // A cone along +Z from the lamp: rings of `radialSegments` vertices from the
  // start radius at z = 0 to the end radius at z = length, alpha (1 - t)^power
  // along it, outward normals.
  static void BuildCone(float length, float startRadius, float endRadius, int radialSegments, int lengthSegments,
                        float falloffPower, VEXA_MeshGeometry& out);
  // A flat grid in the local X-Z plane, X across, Z along, centred; alpha
  // falls elliptically from 1 at the centre to 0 at the edges.
  static void BuildPool(float width, float length, int gridSegments, float falloffPower, VEXA_MeshGeometry& out);

  // 1 up to `fadeStart`, falling linearly to 0 at `cullDistance` and beyond;
  // 1 up to the cull distance when the start is at or beyond it.
  static float DistanceFade01(float distance, float fadeStart, float cullDistance);
  // 1 beside or behind the lamp, `frontFade` looking straight into it.
  static float FrontFade01(float forwardDotToCamera, float frontFade);
  // The cap-th smallest of the first `count` distances (partly sorted in
  // place), +inf when there are no more than `cap` of them or none, -inf for
  // a cap below 1.
  static float CutoffDistance(float* distances, int length, int count, int cap);
};

}  // namespace QuorvaneGames
