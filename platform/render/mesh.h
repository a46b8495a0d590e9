#pragma once
// Mesh: a plain data asset of vertex positions, per-vertex normals and a
// triangle index list (three indices per triangle, clockwise seen from the
// front, so a triangle's front normal is Cross(b - a, c - a)), with its local
// bounds. Physics cooks collision shapes from it; rendering reads it too.
// A mesh is readable until UploadMeshData(true) gives up its CPU copy.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/math/bounds.h"
#include "platform/math/vector3.h"
#include "platform/scene/object.h"
#include "platform/scene/type_info.h"

namespace platform {

class Mesh : public Object {
  PLATFORM_TYPE(Mesh, Object, "platform.Mesh", 0)

 public:
  Mesh() = default;
  explicit Mesh(std::string name) : Object(std::move(name)) {}
  Mesh(const Mesh&) = default;
  Mesh& operator=(const Mesh&) = default;
  ~Mesh() override = default;

  // Vertex positions in the mesh's local frame, m. Setting them leaves the
  // bounds as they were (call RecalculateBounds).
  const std::vector<Vector3>& vertices() const;
  void SetVertices(std::vector<Vector3> vertices);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Three vertex indices per triangle. A list whose length is not a multiple
  // of three or that names a missing vertex is refused (logged) and the old
  // list is kept.
  const std::vector<int>& triangles() const;
  bool SetTriangles(std::vector<int> triangles);
  int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }

  // Unit normals, one per vertex (empty until set or recalculated).
  const std::vector<Vector3>& normals() const;
  void SetNormals(std::vector<Vector3> normals);

  // Local bounds of the vertices, m.
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  void RecalculateBounds();
  // Area-weighted average of the front normals of the triangles around each
  // vertex; a vertex no triangle uses gets (0, 0, 0).
  void RecalculateNormals();

  // Empties vertices, normals and triangles (and the bounds).
  void Clear();

  // A mesh that is not readable keeps no CPU data: its arrays read empty
  // (with a logged error) and it cannot be written any more.
  bool isReadable() const { return readable_; }
  void UploadMeshData(bool markNoLongerReadable);

  // Bumped by every write, so a cooked copy can tell it is stale.
  std::uint64_t version() const { return version_; }

 private:
  bool CheckReadable(const char* what) const;
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<int> triangles_;
  Bounds bounds_;
  std::uint64_t version_ = 0;
  bool readable_ = true;
};

}  // namespace platform
