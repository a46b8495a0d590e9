#pragma once
// Procedural meshes for test content and the demo: box, plane, cylinder and
// sphere, centred on the origin, with outward normals, texture coordinates
// and local bounds. Triangles wind clockwise seen from outside. The caller
// owns the mesh.

#include <memory>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/mesh.h"

namespace platform {

class ProceduralMesh {
 public:
  // A box of `size` (m), flat faces: 24 vertices, 12 triangles.
  static std::unique_ptr<Mesh> Box(Vector3 size = Vector3::one());
  // The same box with each face cut into `subdivisions` (>= 1) squares along
  // each side: 6 (n + 1)^2 vertices, 12 n^2 triangles; the faces share no
  // vertex, so the edges stay hard.
  static std::unique_ptr<Mesh> Box(Vector3 size, int subdivisions);
  // A flat rectangle in the x-z plane facing +y, size.x by size.y (m), cut
  // into `subdivisions` (>= 1) squares along each side.
  static std::unique_ptr<Mesh> Plane(Vector2 size = {10.0f, 10.0f}, int subdivisions = 10);
  // A cylinder along y, with flat caps; `segments` (>= 3) around.
  static std::unique_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 24);
  // A sphere of `segments` (>= 3) around and `rings` (>= 2) from pole to pole.
  static std::unique_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
};

}  // namespace platform
