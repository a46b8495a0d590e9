#pragma once
// VEXA_FakeShadowMath: the blob shadow's meshes and its rounded-rectangle
// fade. Both meshes lie in the local X-Z plane (y = 0, normals +Y, white
// vertices with the opacity in alpha).

#include "vexa/effects/VEXA_LightConeMath.h"

namespace QuorvaneGames {

class VEXA_FakeShadowMath {
 public:
  // 1 inside the solid rounded rectangle (half of the soft edge inside the
  // outline), falling with a smooth step to 0 at the width x length edge.
  static float RoundedRectAlpha(float x, float z, float width, float length, float softness, float cornerRadius);
  // The body shadow: a grid of gridSegments (2 to 64) cells each way.
  static void BuildBodyShadow(float width, float length, float softness, float cornerRadius, int gridSegments,
                              VEXA_MeshGeometry& out);
  // A soft disc of outer diameter 1: a centre and three rings of
  // radialSegments (6 to 48) vertices.
  static void BuildSpot(int radialSegments, VEXA_MeshGeometry& out);
};

}  // namespace QuorvaneGames
