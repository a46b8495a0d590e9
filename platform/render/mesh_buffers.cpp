// Mesh: writing from the first elements of caller buffers. Effect meshes that
// are rebuilt often (skid marks, trails) keep fixed-size buffers of their own
// and hand the mesh only the live prefix; these copies reuse the mesh's
// storage, grown to the whole buffer the first time a prefix does not fit, so
// rebuilds up to the buffer's size allocate nothing after that.

#include <string>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/mesh.h"

namespace platform {

namespace {

// The first `count` elements of `buffer` over `target`, reusing its storage.
// The first time a prefix does not fit, the storage grows to the whole
// buffer, so a mesh whose live prefix grows frame by frame (marks being laid)
// allocates once rather than at every growth.
template <class T>
void AssignPrefix(std::vector<T>& target, std::span<const T> buffer, int count) {
  if (target.capacity() < static_cast<std::size_t>(count)) target.reserve(buffer.size());
  target.assign(buffer.begin(), buffer.begin() + count);
}

bool CheckCount(const Mesh& mesh, std::size_t size, int count, const char* operation) {
  if (count >= 0 && static_cast<std::size_t>(count) <= size) return true;
  Debug::LogError(std::string("Mesh.") + operation + ": the count " + std::to_string(count) +
                      " is outside the buffer on mesh '" + mesh.name() + "'",
                  &mesh);
  return false;
}

}  // namespace

void Mesh::SetVertices(std::span<const Vector3> buffer, int count) {
  if (!CheckReadable("vertices") || !CheckCount(*this, buffer.size(), count, "SetVertices")) return;
  AssignPrefix(vertices_, buffer, count);
  // Triangles naming vertices that are gone are dropped with them.
  for (int index : triangles_)
    if (index < 0 || index >= vertexCount()) {
      triangles_.clear();
      for (SubMeshDescriptor& sub : subMeshes_) sub = {};
      IndicesChanged();
      break;
    }
  DropMismatchedArrays();
  RecalculateBounds();
  ++version_;
}

#define VEXA_MESH_SET_PREFIX(Operation, Type, member, what)                                                     \
  void Mesh::Operation(std::span<const Type> buffer, int count) {                                               \
    if (!CheckReadable(what) || !CheckCount(*this, buffer.size(), count, #Operation)) return;                   \
    if (count != 0 && count != vertexCount()) {                                                                 \
      Debug::LogError(std::string("Mesh.") + #Operation + ": the count must match the vertex count on mesh '" + \
                          name() + "'",                                                                         \
                      this);                                                                                    \
      return;                                                                                                   \
    }                                                                                                           \
    AssignPrefix(member, buffer, count);                                                                        \
    ++version_;                                                                                                 \
  }

VEXA_MESH_SET_PREFIX(SetNormals, Vector3, normals_, "normals")
VEXA_MESH_SET_PREFIX(SetTangents, Vector4, tangents_, "tangents")
VEXA_MESH_SET_PREFIX(SetColors, Color, colors_, "colors")

#undef VEXA_MESH_SET_PREFIX

void Mesh::SetUVs(int channel, std::span<const Vector2> buffer, int count) {
  if (channel != 0) {
    Debug::LogError("Mesh.SetUVs: only channel 0 is kept on mesh '" + name() + "'", this);
    return;
  }
  if (!CheckReadable("uv") || !CheckCount(*this, buffer.size(), count, "SetUVs")) return;
  if (count != 0 && count != vertexCount()) {
    Debug::LogError("Mesh.SetUVs: the count must match the vertex count on mesh '" + name() + "'", this);
    return;
  }
  AssignPrefix(uv_, buffer, count);
  ++version_;
}

bool Mesh::SetTriangles(std::span<const int> buffer, int count, int subMesh, bool calculateBounds, int baseVertex) {
  if (!CheckReadable("triangles") || !CheckCount(*this, buffer.size(), count, "SetTriangles")) return false;
  if (count % 3 != 0) {
    Debug::LogError("Mesh.SetTriangles: the index count must be a multiple of 3 on mesh '" + name() + "'", this);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const long long index = static_cast<long long>(buffer[static_cast<std::size_t>(i)]) + baseVertex;
    if (index < 0 || index >= vertexCount()) {
      Debug::LogError("Mesh.SetTriangles: an index is out of the vertex range on mesh '" + name() + "'", this);
      return false;
    }
  }
  if (subMesh < 0 || subMesh >= subMeshCount()) {
    Debug::LogError("Mesh.SetTriangles: there is no sub-mesh " + std::to_string(subMesh) + " on mesh '" + name() +
                        "'",
                    this);
    return false;
  }
  SubMeshDescriptor& sub = subMeshes_[static_cast<std::size_t>(subMesh)];
  // As AssignPrefix: room for the whole buffer in this sub-mesh, once.
  const std::size_t others = triangles_.size() - static_cast<std::size_t>(sub.indexCount);
  if (triangles_.capacity() < others + static_cast<std::size_t>(count)) triangles_.reserve(others + buffer.size());
  const auto first = triangles_.begin() + sub.indexStart;
  triangles_.erase(first, first + sub.indexCount);
  const auto at = triangles_.insert(triangles_.begin() + sub.indexStart, buffer.begin(), buffer.begin() + count);
  if (baseVertex != 0)
    for (auto it = at; it != at + count; ++it) *it += baseVertex;
  const int change = count - sub.indexCount;
  sub.indexCount = count;
  sub.topology = MeshTopology::Triangles;
  for (std::size_t i = static_cast<std::size_t>(subMesh) + 1; i < subMeshes_.size(); ++i)
    subMeshes_[i].indexStart += change;
  IndicesChanged();
  if (calculateBounds) RecalculateBounds();
  ++version_;
  return true;
}

}  // namespace platform
