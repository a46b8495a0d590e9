#pragma once
// Mesh: a plain data asset of vertex positions, per-vertex normals and a
// triangle index list (three indices per triangle, clockwise seen from the
// front, so a triangle's front normal is Cross(b - a, c - a)), with its local
// bounds. Physics cooks collision shapes from it; rendering reads it too.
// Optional per-vertex tangents, texture coordinates and colours ride along
// (each empty, or one per vertex). The triangle list is split into sub-meshes,
// consecutive ranges drawn with one material each. A sub-mesh's indices are
// triangles (three per primitive) unless set as lines (two) or points (one);
// triangles() is the indices of every triangle sub-mesh, in sub-mesh order.
// A mesh is readable until UploadMeshData(true): from then on its arrays read
// empty (logged) and refuse writes, and only renderers still draw them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"
#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/type_info.h"

namespace platform {

// How a sub-mesh's indices form primitives.
enum class MeshTopology {
  Triangles,  // three indices per triangle
  Lines,      // two indices per line segment
  Points,     // one index per point
};

// One sub-mesh: a range of the mesh's index list.
struct SubMeshDescriptor {
  int indexStart = 0;  // first index in the index list (drawData().triangles), >= 0
  int indexCount = 0;  // indices, a multiple of the topology's indices per primitive
  MeshTopology topology = MeshTopology::Triangles;
};

// Up to four bones moving one vertex; weights sum to 1 (unused slots 0).
struct BoneWeight {
  int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;  // into the bind poses
  float weight0 = 0, weight1 = 0, weight2 = 0, weight3 = 0;
};

// One frame of a blend shape: offsets added to the vertices (and normals) at
// the frame's weight.
struct BlendShapeFrame {
  float weight = 100.0f;              // the shape weight at which the offsets apply in full
  std::vector<Vector3> deltaVertices;  // one per vertex, m
  std::vector<Vector3> deltaNormals;   // one per vertex, or empty
  std::vector<Vector3> deltaTangents;  // one per vertex, or empty (tangent xyz offsets)
};

struct BlendShape {
  std::string name;
  std::vector<BlendShapeFrame> frames;  // rising weights
};

// The per-vertex values the GPU vertex buffer holds, interleaved in this
// order, each present only when the mesh has it (the position always).
enum class VertexAttribute {
  Position,   // float32 x 3
  Normal,     // float32 x 3
  Tangent,    // float32 x 4
  Color,      // float32 x 4
  TexCoord0,  // float32 x 2
};

// How one attribute is stored in the GPU vertex buffer. The mesh's own
// arrays stay 32-bit floats whatever the layout says; the GPU copy is
// converted on upload.
enum class VertexAttributeFormat {
  Float32,  // 4 bytes per component
  Float16,  // 2 bytes per component (half floats)
};

// One attribute of the GPU vertex layout: its format, its component count
// (position and normal 3, tangent and colour 4, texture coordinate 2) and
// the vertex stream (0..3) it is interleaved in.
struct VertexAttributeDescriptor {
  VertexAttribute attribute = VertexAttribute::Position;
  VertexAttributeFormat format = VertexAttributeFormat::Float32;
  int dimension = 3;
  int stream = 0;
};

class GraphicsBuffer;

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
  // The same, copying into the mesh's own array: a list as long as the last
  // one is written without allocating (for meshes rewritten often).
  void WriteVertices(std::span<const Vector3> vertices);
  int vertexCount() const { return static_cast<int>(vertices_.size()); }

  // Three vertex indices per triangle, of the triangle sub-meshes only. A
  // list whose length is not a multiple of three or that names a missing
  // vertex is refused (logged) and the old list is kept. Setting the whole
  // list leaves one triangle sub-mesh.
  const std::vector<int>& triangles() const;
  bool SetTriangles(std::vector<int> triangles);
  int triangleCount() const;

  // Sub-meshes (at least one). Growing the count adds empty ones; shrinking
  // it drops the triangles of those removed.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int count);
  // An index outside [0, subMeshCount) is refused (logged): an empty range.
  SubMeshDescriptor GetSubMesh(int subMesh) const;
  // One sub-mesh's indices (whatever its topology).
  std::span<const int> GetTriangles(int subMesh) const;
  std::span<const int> GetIndices(int subMesh) const { return GetTriangles(subMesh); }
  // Replaces one sub-mesh's indices as triangles (checked as SetTriangles).
  bool SetTriangles(std::vector<int> triangles, int subMesh);
  // Replaces one sub-mesh's indices with the given topology: refused (logged)
  // when the count is not a multiple of the indices per primitive or an
  // index names a missing vertex.
  bool SetIndices(std::vector<int> indices, MeshTopology topology, int subMesh);
  // Triangles for an index outside [0, subMeshCount) (logged).
  MeshTopology GetTopology(int subMesh) const { return GetSubMesh(subMesh).topology; }

  // Unit normals, one per vertex (empty until set or recalculated).
  const std::vector<Vector3>& normals() const;
  void SetNormals(std::vector<Vector3> normals);
  // The same, copying into the mesh's own array (no allocation when the
  // mesh already had as many normals).
  void WriteNormals(std::span<const Vector3> normals);
  // Tangents (xyz, w = +1 or -1 for the bitangent's side), texture
  // coordinates and colours (linear 0..1): each empty or one per vertex;
  // a list of another length is refused (logged).
  const std::vector<Vector4>& tangents() const;
  void SetTangents(std::vector<Vector4> tangents);
  // The same, copying into the mesh's own array (no allocation when the
  // mesh already had as many tangents).
  void WriteTangents(std::span<const Vector4> tangents);
  const std::vector<Vector2>& uv() const;
  void SetUV(std::vector<Vector2> uv);
  const std::vector<Color>& colors() const;
  void SetColors(std::vector<Color> colors);

  // Skinning: a bone weight per vertex (or none) and the bind poses, one per
  // bone: the matrix from the mesh's space into the bone's at rest.
  const std::vector<BoneWeight>& boneWeights() const;
  void SetBoneWeights(std::vector<BoneWeight> weights);
  const std::vector<Matrix4x4>& bindposes() const;
  void SetBindposes(std::vector<Matrix4x4> bindposes);

  // Blend shapes: named sets of per-vertex offsets, each with one or more frames.
  int blendShapeCount() const { return static_cast<int>(blendShapes_.size()); }
  // "" and -1 for a missing shape.
  std::string_view GetBlendShapeName(int shape) const;
  int GetBlendShapeIndex(std::string_view name) const;
  int GetBlendShapeFrameCount(int shape) const;
  float GetBlendShapeFrameWeight(int shape, int frame) const;
  // Copies one frame's offsets into the arrays (resized to the vertex count;
  // zeros for a missing frame or normals the frame does not have).
  void GetBlendShapeFrameVertices(int shape, int frame, std::vector<Vector3>& deltaVertices,
                                  std::vector<Vector3>& deltaNormals) const;
  // Adds a frame to the named shape (made when missing). Refused (logged) when
  // the offsets are not one per vertex or the weight does not rise.
  bool AddBlendShapeFrame(std::string_view name, float weight, std::vector<Vector3> deltaVertices,
                          std::vector<Vector3> deltaNormals = {}, std::vector<Vector3> deltaTangents = {});
  // The same as GetBlendShapeFrameVertices, with the tangent offsets too.
  void GetBlendShapeFrameVertices(int shape, int frame, std::vector<Vector3>& deltaVertices,
                                  std::vector<Vector3>& deltaNormals, std::vector<Vector3>& deltaTangents) const;
  void ClearBlendShapes();
  const std::vector<BlendShape>& blendShapes() const { return blendShapes_; }

  // The GPU vertex buffer's layout. By default every attribute the mesh has
  // is a 32-bit float interleaved in stream 0 in the VertexAttribute order.
  // SetVertexAttributes sets the format and stream per attribute (attributes
  // not named keep the default); refused (logged) for an attribute named
  // twice, a dimension other than the attribute's own or a stream outside
  // 0..3. Each attribute takes a multiple of 4 bytes (half floats padded).
  bool SetVertexAttributes(std::vector<VertexAttributeDescriptor> layout);
  // The attributes the mesh has, in buffer order, as the GPU copy lays them out.
  std::vector<VertexAttributeDescriptor> GetVertexAttributes() const;
  // Bytes per vertex of a stream (0 for a stream nothing lives in), and the
  // byte offset of an attribute inside its stream's vertex (-1 when the
  // mesh has none); its format, dimension (0 when absent) and stream (-1).
  int GetVertexBufferStride(int stream = 0) const;
  int GetVertexAttributeOffset(VertexAttribute attribute) const;
  VertexAttributeFormat GetVertexAttributeFormat(VertexAttribute attribute) const;
  int GetVertexAttributeDimension(VertexAttribute attribute) const;
  int GetVertexAttributeStream(VertexAttribute attribute) const;
  bool HasVertexAttribute(VertexAttribute attribute) const { return GetVertexAttributeOffset(attribute) >= 0; }
  // Usage flags of the GPU vertex buffer (GraphicsBuffer::Target bits): the
  // Raw bit lets compute programs address it as bytes; such a GPU copy is
  // kept while the mesh lives, so what they wrote stays drawn.
  unsigned vertexBufferTarget() const { return vertexBufferTarget_; }
  void SetVertexBufferTarget(unsigned flags) { vertexBufferTarget_ = flags; }
  // Raw access to the GPU copy of the vertex buffer (stream 0), for compute
  // programs: made on first use, with the renderer's context current. An
  // invalid buffer where there is no GPU context.
  GraphicsBuffer GetVertexBuffer(int stream = 0) const;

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
    std::span<const Vector4> tangents;
    std::span<const Vector2> uv;
    std::span<const BoneWeight> boneWeights;
    std::span<const Matrix4x4> bindposes;
  };
  DrawData drawData() const {
    return {vertices_, normals_, colors_, triangles_, subMeshes_, tangents_, uv_, boneWeights_, bindposes_};
  }

  // Local bounds of the vertices, m.
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
  void RecalculateBounds();
  // Area-weighted average of the front normals of the triangles around each
  // vertex; a vertex no triangle uses gets (0, 0, 0). Reuses the normal
  // array's storage.
  void RecalculateNormals();
  // Tangents from the first texture coordinates and the normals: per vertex
  // the summed u direction of its triangles made orthogonal to the normal,
  // w = -1 where the v direction runs against normal × tangent.
  // Nothing without normals or texture coordinates. Reuses its storage.
  void RecalculateTangents();

  // Empties every array (and the bounds), leaving one empty sub-mesh.
  void Clear();

  // A full copy of `source` (arrays, sub-meshes, blend shapes, bounds) as a
  // new mesh named `name`, kept by the current runtime until destroyed.
  static Mesh* CreateCopy(const Mesh& source, std::string name);
  // A new empty mesh kept by the current runtime until destroyed.
  static Mesh* CreateEmpty(std::string name);
  // ---- Writing from the first elements of caller buffers ----
  // Each copies the first `count` elements into the mesh's own storage, so a
  // rewrite of the same or a smaller size (also after Clear) allocates
  // nothing. A count below 0 or beyond the buffer is refused (logged).
  // Positions recompute the bounds and drop the per-vertex arrays and
  // triangles that no longer fit, as SetVertices does; the other per-vertex
  // arrays are refused (logged) unless count is the vertex count. Triangles
  // replace one sub-mesh's indices (base vertex added), checked as
  // SetTriangles; with calculateBounds the bounds are recomputed.
  void SetVertices(std::span<const Vector3> buffer, int count);
  void SetNormals(std::span<const Vector3> buffer, int count);
  void SetTangents(std::span<const Vector4> buffer, int count);
  void SetColors(std::span<const Color> buffer, int count);
  // Only channel 0 is kept; other channels are refused (logged).
  void SetUVs(int channel, std::span<const Vector2> buffer, int count);
  bool SetTriangles(std::span<const int> buffer, int count, int subMesh, bool calculateBounds = true,
                    int baseVertex = 0);

  // A mesh that is not readable cannot be read or written any more: its
  // arrays read empty (with a logged error). Renderers still draw it.
  bool isReadable() const { return readable_; }
  void UploadMeshData(bool markNoLongerReadable);

  // Bumped by every write, so a cooked copy can tell it is stale.
  std::uint64_t version() const { return version_; }

 private:
  bool CheckReadable(const char* what) const;
  bool CheckIndices(const std::vector<int>& indices, int perPrimitive, const char* operation) const;
  // Rebuilds triangleList_ after the index list or a topology changed.
  void IndicesChanged();
  template <class T>
  bool CheckVertexArray(const std::vector<T>& values, const char* operation) const;
  // Empties the per-vertex arrays whose length no longer matches the vertices.
  void DropMismatchedArrays();
  std::vector<Vector3> vertices_;
  std::vector<Vector3> normals_;
  std::vector<Vector4> tangents_;
  std::vector<Vector2> uv_;
  std::vector<Color> colors_;
  std::vector<int> triangles_;      // the index list of every sub-mesh
  std::vector<int> triangleList_;   // triangle sub-meshes only, when some are not triangles
  bool allTriangles_ = true;        // every sub-mesh is triangles: triangles() is triangles_
  std::vector<SubMeshDescriptor> subMeshes_{SubMeshDescriptor{}};
  std::vector<BoneWeight> boneWeights_;
  std::vector<Matrix4x4> bindposes_;
  std::vector<BlendShape> blendShapes_;
  Bounds bounds_;
  std::uint64_t version_ = 0;
  bool readable_ = true;
  bool dynamic_ = false;
  std::vector<VertexAttributeDescriptor> layout_;  // per-attribute overrides of the default layout
  unsigned vertexBufferTarget_ = 4;               // GraphicsBuffer::Target::Vertex
  std::vector<Vector3> tangentScratch_;           // RecalculateTangents' v directions
};

}  // namespace platform
