#pragma once
// Mesh: a plain data asset of vertex positions, per-vertex normals and a
// triangle index list (three indices per triangle, clockwise seen from the
// front, so a triangle's front normal is Cross(b - a, c - a)), with its local
// bounds. Physics cooks collision shapes from it; rendering reads it too.
// Optional per-vertex tangents, texture coordinates and colours ride along
// (each empty, or one per vertex). The triangle list is split into sub-meshes,
// consecutive ranges drawn with one material each; triangles() is all of them.
// A mesh is readable until UploadMeshData(true): from then on its arrays read
// empty (logged) and refuse writes, and only renderers still draw them.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/math/bounds.h"
#include "platform/math/color.h"
#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/math/vector4.h"
#include "platform/scene/object.h"
#include "platform/scene/type_info.h"

namespace platform {

// One sub-mesh: a range of the triangle index list.
struct SubMeshDescriptor {
  int indexStart = 0;  // first index in triangles(), >= 0
  int indexCount = 0;  // indices, a multiple of 3
};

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
  // list is kept. Setting the whole list leaves one sub-mesh.
  const std::vector<int>& triangles() const;
  bool SetTriangles(std::vector<int> triangles);
  int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }

  // Sub-meshes (at least one). Growing the count adds empty ones; shrinking
  // it drops the triangles of those removed.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int count);
  // An index outside [0, subMeshCount) is refused (logged): an empty range.
  SubMeshDescriptor GetSubMesh(int subMesh) const;
  std::span<const int> GetTriangles(int subMesh) const;
  // Replaces one sub-mesh's triangles (checked as SetTriangles).
  bool SetTriangles(std::vector<int> triangles, int subMesh);

  // Unit normals, one per vertex (empty until set or recalculated).
  const std::vector<Vector3>& normals() const;
  void SetNormals(std::vector<Vector3> normals);
  // Tangents (xyz, w = +1 or -1 for the bitangent's side), texture
  // coordinates and colours (linear 0..1): each empty or one per vertex;
  // a list of another length is refused (logged).
  const std::vector<Vector4>& tangents() const;
  void SetTangents(std::vector<Vector4> tangents);
  const std::vector<Vector2>& uv() const;
  void SetUV(std::vector<Vector2> uv);
  const std::vector<Color>& colors() const;
  void SetColors(std::vector<Color> colors);

  // A hint that the vertices change often (renderers stream them).
  bool isDynamic() const { return dynamic_; }
  void MarkDynamic() { dynamic_ = true; }

  // What renderers draw, readable or not.
  struct DrawData {
    std::span<const Vector3> vertices;
    std::span<const Vector3> normals;
    std::span<const Color> colors;
    std::span<const int> triangles;
    std::span<const SubMeshDescriptor> subMeshes;
  };
  DrawData drawData() const { return {vertices_, normals_, colors_, triangles_, subMeshes_}; }

  // Local bounds of the vertices, m.
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  void RecalculateBounds();
  // Area-weighted average of the front normals of the triangles around each
  // vertex; a vertex no triangle uses gets (0, 0, 0).
  void RecalculateNormals();

  // Empties every array (and the bounds), leaving one empty sub-mesh.
  void Clear();

  // A mesh that is not readable cannot be read or written any more: its
  // arrays read empty (with a logged error). Renderers still draw it.
  bool isReadable() const { return readable_; }
  void UploadMeshData(bool markNoLongerReadable);

  // Bumped by every write, so a cooked copy can tell it is stale.
  std::uint64_t version() const { return version_; }

 private:
  bool CheckReadable(const char* what) const;
  bool CheckTriangles(const std::vector<int>& triangles, const char* operation) const;
  template <class T>
  bool CheckVertexArray(const std::vector<T>& values, const char* operation) const;
  // Empties the per-vertex arrays whose length no longer matches the vertices.
  void DropMismatchedArrays();
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;
  std::vector<SubMeshDescriptor> subMeshes_{SubMeshDescriptor{}};
  Bounds bounds_;
  std::uint64_t version_ = 0;
  bool readable_ = true;
  bool dynamic_ = false;
};

}  // namespace platform
