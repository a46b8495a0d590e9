#include "platform/render/mesh.h"

#include <algorithm>
#include <string>

#include "platform/app/debug.h"

namespace platform {

namespace {
const std::vector<Vector3> kNoVectors;
const std::vector<Vector4> kNoTangents;
const std::vector<Vector2> kNoUVs;
const std::vector<Color> kNoColors;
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
      for (SubMeshDescriptor& sub : subMeshes_) sub = {};
      break;
    }
  DropMismatchedArrays();
  ++version_;
}

void Mesh::DropMismatchedArrays() {
  const std::size_t n = vertices_.size();
  if (!normals_.empty() && normals_.size() != n) normals_.clear();
  if (!tangents_.empty() && tangents_.size() != n) tangents_.clear();
  if (!uv_.empty() && uv_.size() != n) uv_.clear();
  if (!colors_.empty() && colors_.size() != n) colors_.clear();
}

template <class T>
bool Mesh::CheckVertexArray(const std::vector<T>& values, const char* operation) const {
  if (values.empty() || values.size() == vertices_.size()) return true;
  Debug::LogError(std::string("Mesh.") + operation + ": the count must match the vertex count on mesh '" + name() +
                      "'",
                  this);
  return false;
}

const std::vector<int>& Mesh::triangles() const { return CheckReadable("triangles") ? triangles_ : kNoIndices; }

bool Mesh::CheckTriangles(const std::vector<int>& triangles, const char* operation) const {
  if (triangles.size() % 3 != 0) {
    Debug::LogError(std::string("Mesh.") + operation + ": the index count must be a multiple of 3 on mesh '" + name() +
                        "'",
                    this);
    return false;
  }
  for (int index : triangles)
    if (index < 0 || index >= vertexCount()) {
      Debug::LogError(std::string("Mesh.") + operation + ": an index is out of the vertex range on mesh '" + name() +
                          "'",
                      this);
      return false;
    }
  return true;
}

bool Mesh::SetTriangles(std::vector<int> triangles) {
  if (!CheckReadable("triangles") || !CheckTriangles(triangles, "SetTriangles")) return false;
  triangles_ = std::move(triangles);
  subMeshes_.assign(1, SubMeshDescriptor{0, static_cast<int>(triangles_.size())});
  ++version_;
  return true;
}

bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  if (!CheckReadable("triangles") || !CheckTriangles(triangles, "SetTriangles")) return false;
  if (subMesh < 0 || subMesh >= subMeshCount()) {
    Debug::LogError("Mesh.SetTriangles: there is no sub-mesh " + std::to_string(subMesh) + " on mesh '" + name() + "'",
                    this);
    return false;
  }
  SubMeshDescriptor& sub = subMeshes_[static_cast<std::size_t>(subMesh)];
  const auto first = triangles_.begin() + sub.indexStart;
  triangles_.erase(first, first + sub.indexCount);
  triangles_.insert(triangles_.begin() + sub.indexStart, triangles.begin(), triangles.end());
  const int change = static_cast<int>(triangles.size()) - sub.indexCount;
  sub.indexCount = static_cast<int>(triangles.size());
  for (std::size_t i = static_cast<std::size_t>(subMesh) + 1; i < subMeshes_.size(); ++i)
    subMeshes_[i].indexStart += change;
  ++version_;
  return true;
}

void Mesh::SetSubMeshCount(int count) {
  if (!CheckReadable("triangles")) return;
  const std::size_t n = static_cast<std::size_t>(std::max(count, 1));
  if (n < subMeshes_.size()) {
    triangles_.resize(static_cast<std::size_t>(subMeshes_[n].indexStart));
    subMeshes_.resize(n);
  } else {
    subMeshes_.resize(n, SubMeshDescriptor{static_cast<int>(triangles_.size()), 0});
  }
  ++version_;
}

SubMeshDescriptor Mesh::GetSubMesh(int subMesh) const {
  if (subMesh >= 0 && subMesh < subMeshCount()) return subMeshes_[static_cast<std::size_t>(subMesh)];
  Debug::LogError("Mesh.GetSubMesh: there is no sub-mesh " + std::to_string(subMesh) + " on mesh '" + name() + "'",
                  this);
  return {};
}

std::span<const int> Mesh::GetTriangles(int subMesh) const {
  if (!CheckReadable("triangles")) return {};
  const SubMeshDescriptor sub = GetSubMesh(subMesh);
  return std::span<const int>(triangles_).subspan(static_cast<std::size_t>(sub.indexStart),
                                                  static_cast<std::size_t>(sub.indexCount));
}

const std::vector<Vector3>& Mesh::normals() const { return CheckReadable("normals") ? normals_ : kNoVectors; }

void Mesh::SetNormals(std::vector<Vector3> normals) {
  if (!CheckReadable("normals") || !CheckVertexArray(normals, "SetNormals")) return;
  normals_ = std::move(normals);
  ++version_;
}

const std::vector<Vector4>& Mesh::tangents() const { return CheckReadable("tangents") ? tangents_ : kNoTangents; }

void Mesh::SetTangents(std::vector<Vector4> tangents) {
  if (!CheckReadable("tangents") || !CheckVertexArray(tangents, "SetTangents")) return;
  tangents_ = std::move(tangents);
  ++version_;
}

const std::vector<Vector2>& Mesh::uv() const { return CheckReadable("uv") ? uv_ : kNoUVs; }

void Mesh::SetUV(std::vector<Vector2> uv) {
  if (!CheckReadable("uv") || !CheckVertexArray(uv, "SetUV")) return;
  uv_ = std::move(uv);
  ++version_;
}

const std::vector<Color>& Mesh::colors() const { return CheckReadable("colors") ? colors_ : kNoColors; }

void Mesh::SetColors(std::vector<Color> colors) {
  if (!CheckReadable("colors") || !CheckVertexArray(colors, "SetColors")) return;
  colors_ = std::move(colors);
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
  tangents_.clear();
  uv_.clear();
  colors_.clear();
  triangles_.clear();
  subMeshes_.assign(1, SubMeshDescriptor{});
  bounds_ = Bounds();
  ++version_;
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  // The arrays stay for the renderers, which have no other copy to draw.
  if (!markNoLongerReadable || !readable_) return;
  readable_ = false;
  ++version_;
}

}  // namespace platform
