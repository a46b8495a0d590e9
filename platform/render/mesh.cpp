#include "platform/render/mesh.h"

#include "platform/app/debug.h"

namespace platform {

namespace {
const std::vector<Vector3> kNoVectors;
const std::vector<int> kNoIndices;
}  // namespace

bool Mesh::CheckReadable(const char* what) const {
  if (readable_) return true;
  Debug::LogError(std::string("Not allowed to access ") + what + " on mesh '" + name() +
                      "' (it is not readable)",
                  this);
  return false;
}

const std::vector<Vector3>& Mesh::vertices() const { return CheckReadable("vertices") ? vertices_ : kNoVectors; }

void Mesh::SetVertices(std::vector<Vector3> vertices) {
  if (!CheckReadable("vertices")) return;
  vertices_ = std::move(vertices);
  // Triangles naming vertices that are gone are dropped with them.
  for (int index : triangles_)
    if (index < 0 || index >= vertexCount()) {
      triangles_.clear();
      break;
    }
  if (!normals_.empty() && normals_.size() != vertices_.size()) normals_.clear();
  ++version_;
}

const std::vector<int>& Mesh::triangles() const { return CheckReadable("triangles") ? triangles_ : kNoIndices; }

bool Mesh::SetTriangles(std::vector<int> triangles) {
  if (!CheckReadable("triangles")) return false;
  if (triangles.size() % 3 != 0) {
    Debug::LogError("Mesh.SetTriangles: the index count must be a multiple of 3 on mesh '" + name() + "'", this);
    return false;
  }
  for (int index : triangles)
    if (index < 0 || index >= vertexCount()) {
      Debug::LogError("Mesh.SetTriangles: an index is out of the vertex range on mesh '" + name() + "'", this);
      return false;
    }
  triangles_ = std::move(triangles);
  ++version_;
  return true;
}

const std::vector<Vector3>& Mesh::normals() const { return CheckReadable("normals") ? normals_ : kNoVectors; }

void Mesh::SetNormals(std::vector<Vector3> normals) {
  if (!CheckReadable("normals")) return;
  if (!normals.empty() && normals.size() != vertices_.size()) {
    Debug::LogError("Mesh.SetNormals: the normal count must match the vertex count on mesh '" + name() + "'", this);
    return;
  }
  normals_ = std::move(normals);
  ++version_;
}

void Mesh::RecalculateBounds() {
  if (!CheckReadable("vertices")) return;
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  Vector3 lo = vertices_[0];
  Vector3 hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
  if (!CheckReadable("normals")) return;
  std::vector<Vector3> sums(vertices_.size(), Vector3::zero());
  for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const int ia = triangles_[t];
    const int ib = triangles_[t + 1];
    const int ic = triangles_[t + 2];
    // The cross product's length is twice the area: larger faces weigh more.
    const Vector3 n = Vector3::Cross(vertices_[static_cast<std::size_t>(ib)] - vertices_[static_cast<std::size_t>(ia)],
                                     vertices_[static_cast<std::size_t>(ic)] - vertices_[static_cast<std::size_t>(ia)]);
    sums[static_cast<std::size_t>(ia)] += n;
    sums[static_cast<std::size_t>(ib)] += n;
    sums[static_cast<std::size_t>(ic)] += n;
  }
  for (Vector3& n : sums) n = n.normalized();
  normals_ = std::move(sums);
  ++version_;
}

void Mesh::Clear() {
  if (!CheckReadable("vertices")) return;
  vertices_.clear();
  normals_.clear();
  triangles_.clear();
  bounds_ = Bounds();
  ++version_;
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  if (!markNoLongerReadable || !readable_) return;
  vertices_ = {};
  normals_ = {};
  triangles_ = {};
  readable_ = false;
  ++version_;
}

}  // namespace platform
