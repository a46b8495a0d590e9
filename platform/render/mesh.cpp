/*
 * Holds a mesh's vertex arrays, index list, sub-meshes and blend shapes and keeps them fitting
 * together as each is replaced. Vertices go in first: the other per-vertex arrays, the indices and
 * the blend shape offsets are checked against their count, and SetVertices drops what no longer
 * fits. Sub-meshes are ranges of one shared index list, and IndicesChanged follows each change to
 * it, rebuilding the triangles-only view that normals and tangents are computed from. Changes to
 * the arrays raise version_. Access to vertex and index data passes CheckReadable, which refuses
 * once UploadMeshData has closed the mesh.
 */
#include "vexa/platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {
// The getters return references, so a refused one needs an empty vector that outlives the call.
const std::vector<Vector3> kNoVectors;
const std::vector<Vector4> kNoTangents;
const std::vector<Vector2> kNoUVs;
const std::vector<Color> kNoColors;
const std::vector<int> kNoIndices;
const std::vector<BoneWeight> kNoBoneWeights;
const std::vector<Matrix4x4> kNoMatrices;
}  // namespace

// Logs and returns false rather than throwing, so each caller has to stop by itself and return
// something empty.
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
  // The new vertices go in before the checks below, which compare indices and arrays with the new
  // count.
  vertices_ = std::move(vertices);
  // Triangles naming vertices that are gone are dropped with them.
  for (int index : triangles_)
    if (index < 0 || index >= vertexCount()) {
      // One stale index empties the whole list: going from 4 vertices to 3 while a triangle uses
      // index 3 removes all triangles. The sub-meshes keep their number but become default
      // descriptors. The loop has to stop here, because clearing the list invalidates the
      // iterators it walks with.
      triangles_.clear();
      for (SubMeshDescriptor& sub : subMeshes_) sub = {};
      IndicesChanged();
      break;
    }
  DropMismatchedArrays();
  ++version_;
}

namespace {
// Copies `values` over `target` when both are as long: true when it did.
template <class T>
bool CopyOver(std::vector<T>& target, std::span<const T> values) {
  // With equal lengths the copy goes into the existing storage, so nothing is allocated and the
  // array cannot lose its match with the vertex count.
  if (values.size() != target.size()) return false;
  std::copy(values.begin(), values.end(), target.begin());
  return true;
}
}  // namespace

// When the count is unchanged, indices and per-vertex arrays still fit and need no check, which
// makes this the cheap path for a mesh rewritten often. Any other length takes the full
// SetVertices path.
void Mesh::WriteVertices(std::span<const Vector3> vertices) {
  if (!CheckReadable("vertices")) return;
  if (CopyOver<Vector3>(vertices_, vertices))
    ++version_;
  else
    SetVertices(std::vector<Vector3>(vertices.begin(), vertices.end()));
}

// An empty array means the attribute is absent and always fits. A blend shape is dropped whole
// when one of its frames has the wrong length; testing deltaVertices is enough, because
// AddBlendShapeFrame accepts normal and tangent offsets only at that same length or empty.
void Mesh::DropMismatchedArrays() {
  const std::size_t n = vertices_.size();
  if (!normals_.empty() && normals_.size() != n) normals_.clear();
  if (!tangents_.empty() && tangents_.size() != n) tangents_.clear();
  if (!uv_.empty() && uv_.size() != n) uv_.clear();
  if (!colors_.empty() && colors_.size() != n) colors_.clear();
  if (!boneWeights_.empty() && boneWeights_.size() != n) boneWeights_.clear();
  std::erase_if(blendShapes_, [n](const BlendShape& s) {
    return std::any_of(s.frames.begin(), s.frames.end(), [n](const BlendShapeFrame& f) { return f.deltaVertices.size() != n; });
  });
}

template <class T>
bool Mesh::CheckVertexArray(const std::vector<T>& values, const char* operation) const {
  // Empty passes, so giving a setter an empty vector removes that attribute.
  if (values.empty() || values.size() == vertices_.size()) return true;
  Debug::LogError(std::string("Mesh.") + operation + ": the count must match the vertex count on mesh '" + name() +
                      "'",
                  this);
  return false;
}

const std::vector<int>& Mesh::triangles() const {
  if (!CheckReadable("triangles")) return kNoIndices;
  // If all sub-meshes are triangles the shared list itself is returned and no second copy is kept;
  // otherwise triangleList_ has the triangle ranges joined together.
  return allTriangles_ ? triangles_ : triangleList_;
}

int Mesh::triangleCount() const {
  return static_cast<int>((allTriangles_ ? triangles_.size() : triangleList_.size()) / 3);
}

namespace {
int IndicesPerPrimitive(MeshTopology topology) {
  switch (topology) {
    case MeshTopology::Lines:
      return 2;
    case MeshTopology::Points:
      return 1;
    case MeshTopology::Triangles:
      break;
  }
  return 3;
}
}  // namespace

// Has to run after each change to triangles_ or to the sub-meshes. With one sub-mesh of 6 triangle
// indices and one of 4 line indices, triangles_ holds 10 entries and triangleList_ 6, so
// triangleCount() gives 2 rather than 3.
void Mesh::IndicesChanged() {
  allTriangles_ = std::all_of(subMeshes_.begin(), subMeshes_.end(),
                              [](const SubMeshDescriptor& sub) { return sub.topology == MeshTopology::Triangles; });
  triangleList_.clear();
  if (allTriangles_) return;
  for (const SubMeshDescriptor& sub : subMeshes_)
    if (sub.topology == MeshTopology::Triangles)
      triangleList_.insert(triangleList_.end(), triangles_.begin() + sub.indexStart,
                           triangles_.begin() + sub.indexStart + sub.indexCount);
}

// Looks at the whole list before the caller changes anything, so a refused call leaves the mesh as
// it was.
bool Mesh::CheckIndices(const std::vector<int>& indices, int perPrimitive, const char* operation) const {
  if (indices.size() % static_cast<std::size_t>(perPrimitive) != 0) {
    Debug::LogError(std::string("Mesh.") + operation + ": the index count must be a multiple of " +
                        std::to_string(perPrimitive) + " on mesh '" + name() + "'",
                    this);
    return false;
  }
  for (int index : indices)
    if (index < 0 || index >= vertexCount()) {
      Debug::LogError(std::string("Mesh.") + operation + ": an index is out of the vertex range on mesh '" + name() +
                          "'",
                      this);
      return false;
    }
  return true;
}

bool Mesh::SetTriangles(std::vector<int> triangles) {
  if (!CheckReadable("triangles") || !CheckIndices(triangles, 3, "SetTriangles")) return false;
  triangles_ = std::move(triangles);
  // All earlier sub-meshes give way to a single one over the whole list. The size is read from the
  // member, since the argument has been moved from.
  subMeshes_.assign(1, SubMeshDescriptor{0, static_cast<int>(triangles_.size())});
  IndicesChanged();
  ++version_;
  return true;
}

bool Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
  return SetIndices(std::move(triangles), MeshTopology::Triangles, subMesh);
}

// Replaces one sub-mesh's range inside the shared list and shifts the later ranges. With ranges of
// 6, 3 and 9 indices starting at 0, 6 and 9, giving the middle one 12 indices makes the change +9,
// and the last range then starts at 18.
bool Mesh::SetIndices(std::vector<int> indices, MeshTopology topology, int subMesh) {
  const char* operation = topology == MeshTopology::Triangles ? "SetTriangles" : "SetIndices";
  if (!CheckReadable("triangles") || !CheckIndices(indices, IndicesPerPrimitive(topology), operation)) return false;
  if (subMesh < 0 || subMesh >= subMeshCount()) {
    Debug::LogError(std::string("Mesh.") + operation + ": there is no sub-mesh " + std::to_string(subMesh) +
                        " on mesh '" + name() + "'",
                    this);
    return false;
  }
  SubMeshDescriptor& sub = subMeshes_[static_cast<std::size_t>(subMesh)];
  // The old range is taken out first and the new one put in at the same start, so the indices of
  // earlier sub-meshes do not move.
  const auto first = triangles_.begin() + sub.indexStart;
  triangles_.erase(first, first + sub.indexCount);
  triangles_.insert(triangles_.begin() + sub.indexStart, indices.begin(), indices.end());
  // Must be taken before indexCount is overwritten on the next line.
  const int change = static_cast<int>(indices.size()) - sub.indexCount;
  sub.indexCount = static_cast<int>(indices.size());
  sub.topology = topology;
  // Only later starts are adjusted, which relies on the ranges lying in the list in sub-mesh
  // order.
  for (std::size_t i = static_cast<std::size_t>(subMesh) + 1; i < subMeshes_.size(); ++i)
    subMeshes_[i].indexStart += change;
  IndicesChanged();
  ++version_;
  return true;
}

void Mesh::SetSubMeshCount(int count) {
  if (!CheckReadable("triangles")) return;
  // A count below 1 becomes 1, so the mesh keeps at least one sub-mesh.
  const std::size_t n = static_cast<std::size_t>(std::max(count, 1));
  if (n < subMeshes_.size()) {
    // Cuts the list where the first dropped sub-mesh begins, which must be read before the
    // descriptors are resized. With starts 0, 6 and 9, a count of 2 keeps the first 9 indices.
    triangles_.resize(static_cast<std::size_t>(subMeshes_[n].indexStart));
    subMeshes_.resize(n);
  } else {
    // New sub-meshes are empty ranges at the end of the list, ready for SetIndices to fill.
    subMeshes_.resize(n, SubMeshDescriptor{static_cast<int>(triangles_.size()), 0});
  }
  IndicesChanged();
  ++version_;
}

// Works on an unreadable mesh too, as it gives out only the range and not the indices. An unknown
// sub-mesh is logged and yields a default descriptor.
SubMeshDescriptor Mesh::GetSubMesh(int subMesh) const {
  if (subMesh >= 0 && subMesh < subMeshCount()) return subMeshes_[static_cast<std::size_t>(subMesh)];
  Debug::LogError("Mesh.GetSubMesh: there is no sub-mesh " + std::to_string(subMesh) + " on mesh '" + name() + "'",
                  this);
  return {};
}

std::span<const int> Mesh::GetTriangles(int subMesh) const {
  if (!CheckReadable("triangles")) return {};
  const SubMeshDescriptor sub = GetSubMesh(subMesh);
  // The span looks straight into triangles_, so it must not be used after the indices change. The
  // topology is not tested: a sub-mesh of lines gives its line indices.
  return std::span<const int>(triangles_).subspan(static_cast<std::size_t>(sub.indexStart),
                                                  static_cast<std::size_t>(sub.indexCount));
}

const std::vector<Vector3>& Mesh::normals() const { return CheckReadable("normals") ? normals_ : kNoVectors; }

void Mesh::SetNormals(std::vector<Vector3> normals) {
  if (!CheckReadable("normals") || !CheckVertexArray(normals, "SetNormals")) return;
  normals_ = std::move(normals);
  ++version_;
}

void Mesh::WriteNormals(std::span<const Vector3> normals) {
  if (!CheckReadable("normals")) return;
  // A different length falls through to SetNormals, which accepts the first normals of a mesh that
  // had none and refuses a count that does not match the vertices.
  if (CopyOver<Vector3>(normals_, normals))
    ++version_;
  else
    SetNormals(std::vector<Vector3>(normals.begin(), normals.end()));
}

const std::vector<Vector4>& Mesh::tangents() const { return CheckReadable("tangents") ? tangents_ : kNoTangents; }

void Mesh::SetTangents(std::vector<Vector4> tangents) {
  if (!CheckReadable("tangents") || !CheckVertexArray(tangents, "SetTangents")) return;
  tangents_ = std::move(tangents);
  ++version_;
}

void Mesh::WriteTangents(std::span<const Vector4> tangents) {
  if (!CheckReadable("tangents")) return;
  if (CopyOver<Vector4>(tangents_, tangents))
    ++version_;
  else
    SetTangents(std::vector<Vector4>(tangents.begin(), tangents.end()));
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

const std::vector<BoneWeight>& Mesh::boneWeights() const {
  return CheckReadable("boneWeights") ? boneWeights_ : kNoBoneWeights;
}

void Mesh::SetBoneWeights(std::vector<BoneWeight> weights) {
  if (!CheckReadable("boneWeights") || !CheckVertexArray(weights, "SetBoneWeights")) return;
  boneWeights_ = std::move(weights);
  ++version_;
}

const std::vector<Matrix4x4>& Mesh::bindposes() const { return CheckReadable("bindposes") ? bindposes_ : kNoMatrices; }

// Bind poses are not per vertex, so neither CheckVertexArray nor DropMismatchedArrays looks at
// them.
void Mesh::SetBindposes(std::vector<Matrix4x4> bindposes) {
  if (!CheckReadable("bindposes")) return;
  bindposes_ = std::move(bindposes);
  ++version_;
}

// The blend shape queries answer a bad index quietly with an empty or zero result. The returned
// view points into the stored name and lasts only as long as the shape does.
std::string_view Mesh::GetBlendShapeName(int shape) const {
  if (shape < 0 || shape >= blendShapeCount()) return {};
  return blendShapes_[static_cast<std::size_t>(shape)].name;
}

int Mesh::GetBlendShapeIndex(std::string_view name) const {
  for (std::size_t i = 0; i < blendShapes_.size(); ++i)
    if (blendShapes_[i].name == name) return static_cast<int>(i);
  return -1;
}

int Mesh::GetBlendShapeFrameCount(int shape) const {
  if (shape < 0 || shape >= blendShapeCount()) return 0;
  return static_cast<int>(blendShapes_[static_cast<std::size_t>(shape)].frames.size());
}

float Mesh::GetBlendShapeFrameWeight(int shape, int frame) const {
  // This also covers a bad shape index: such a shape has 0 frames, so no frame number is in range.
  if (frame < 0 || frame >= GetBlendShapeFrameCount(shape)) return 0.0f;
  return blendShapes_[static_cast<std::size_t>(shape)].frames[static_cast<std::size_t>(frame)].weight;
}

// Both outputs are sized to the vertex count and zeroed before the indices are checked, so a bad
// index or a frame without normals reads as no offset rather than as old contents.
void Mesh::GetBlendShapeFrameVertices(int shape, int frame, std::vector<Vector3>& deltaVertices,
                                      std::vector<Vector3>& deltaNormals) const {
  deltaVertices.assign(vertices_.size(), Vector3::zero());
  deltaNormals.assign(vertices_.size(), Vector3::zero());
  if (frame < 0 || frame >= GetBlendShapeFrameCount(shape)) return;
  const BlendShapeFrame& f = blendShapes_[static_cast<std::size_t>(shape)].frames[static_cast<std::size_t>(frame)];
  // The copy fits because each stored frame has one offset per vertex, which AddBlendShapeFrame
  // checks and DropMismatchedArrays maintains.
  std::copy(f.deltaVertices.begin(), f.deltaVertices.end(), deltaVertices.begin());
  if (!f.deltaNormals.empty()) std::copy(f.deltaNormals.begin(), f.deltaNormals.end(), deltaNormals.begin());
}

void Mesh::GetBlendShapeFrameVertices(int shape, int frame, std::vector<Vector3>& deltaVertices,
                                      std::vector<Vector3>& deltaNormals, std::vector<Vector3>& deltaTangents) const {
  GetBlendShapeFrameVertices(shape, frame, deltaVertices, deltaNormals);
  deltaTangents.assign(vertices_.size(), Vector3::zero());
  if (frame < 0 || frame >= GetBlendShapeFrameCount(shape)) return;
  const BlendShapeFrame& f = blendShapes_[static_cast<std::size_t>(shape)].frames[static_cast<std::size_t>(frame)];
  if (!f.deltaTangents.empty()) std::copy(f.deltaTangents.begin(), f.deltaTangents.end(), deltaTangents.begin());
}

// Appends a frame to the shape of that name, making the shape if it is new. Weights must rise
// strictly within a shape: after a frame at 50, one at 100 is taken and a second one at 50 is
// refused. Normal and tangent offsets may be left empty.
bool Mesh::AddBlendShapeFrame(std::string_view name, float weight, std::vector<Vector3> deltaVertices,
                              std::vector<Vector3> deltaNormals, std::vector<Vector3> deltaTangents) {
  if (!CheckReadable("blend shapes")) return false;
  const auto wrongLength = [this](const std::vector<Vector3>& v) { return !v.empty() && v.size() != vertices_.size(); };
  if (deltaVertices.size() != vertices_.size() || wrongLength(deltaNormals) || wrongLength(deltaTangents)) {
    Debug::LogError("Mesh.AddBlendShapeFrame: the offsets must be one per vertex on mesh '" + this->name() + "'", this);
    return false;
  }
  int shape = GetBlendShapeIndex(name);
  if (shape < 0) {
    blendShapes_.push_back({std::string(name), {}});
    shape = blendShapeCount() - 1;
  }
  BlendShape& s = blendShapes_[static_cast<std::size_t>(shape)];
  // The negated comparison also refuses a NaN weight after the first frame. A shape just added
  // above has no frames and skips this test, so a refusal does not leave an empty shape behind.
  if (!s.frames.empty() && !(weight > s.frames.back().weight)) {
    Debug::LogError("Mesh.AddBlendShapeFrame: frame weights must rise on mesh '" + this->name() + "'", this);
    return false;
  }
  s.frames.push_back({weight, std::move(deltaVertices), std::move(deltaNormals), std::move(deltaTangents)});
  ++version_;
  return true;
}

void Mesh::ClearBlendShapes() {
  if (!CheckReadable("blend shapes")) return;
  blendShapes_.clear();
  ++version_;
}

namespace {
// GetVertexAttributes indexes this array and its own `has` array with the same number, so the two
// must keep the same order. It also fixes the order of attributes within a stream, and with it the
// offsets.
constexpr VertexAttribute kAttributeOrder[] = {VertexAttribute::Position, VertexAttribute::Normal,
                                               VertexAttribute::Tangent, VertexAttribute::Color,
                                               VertexAttribute::TexCoord0};
int NaturalDimension(VertexAttribute a) {
  switch (a) {
    case VertexAttribute::Position:
    case VertexAttribute::Normal:
      return 3;
    case VertexAttribute::Tangent:
    case VertexAttribute::Color:
      return 4;
    case VertexAttribute::TexCoord0:
      return 2;
  }
  return 0;
}
// Bytes one attribute takes in its stream, padded to 4.
int AttributeBytes(const VertexAttributeDescriptor& d) {
  // Three Float16 components take 6 bytes and are padded to 8, while three Float32 components take
  // 12.
  const int bytes = d.dimension * (d.format == VertexAttributeFormat::Float16 ? 2 : 4);
  return (bytes + 3) / 4 * 4;
}
}  // namespace

// Stores only a description of the layout; the arrays are not converted. The whole list is checked
// before it is stored, so a refusal keeps the old layout. An attribute whose array is empty may be
// named, and GetVertexAttributes then leaves it out.
bool Mesh::SetVertexAttributes(std::vector<VertexAttributeDescriptor> layout) {
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const VertexAttributeDescriptor& d = layout[i];
    bool twice = false;
    for (std::size_t j = 0; j < i; ++j) twice = twice || layout[j].attribute == d.attribute;
    if (twice || d.dimension != NaturalDimension(d.attribute) || d.stream < 0 || d.stream > 3) {
      Debug::LogError("Mesh.SetVertexAttributes: an attribute named twice, a wrong dimension or a stream outside "
                      "0..3 on mesh '" + name() + "'",
                      this);
      return false;
    }
  }
  layout_ = std::move(layout);
  ++version_;
  return true;
}

// Builds the list anew from the arrays that have data. Each starts as Float32 in stream 0 and is
// replaced by its entry in layout_ if there is one; the order in which layout_ was given has no
// effect.
std::vector<VertexAttributeDescriptor> Mesh::GetVertexAttributes() const {
  std::vector<VertexAttributeDescriptor> out;
  const bool has[] = {!vertices_.empty(), !normals_.empty(), !tangents_.empty(), !colors_.empty(), !uv_.empty()};
  for (int i = 0; i < 5; ++i) {
    if (!has[i]) continue;
    const VertexAttribute a = kAttributeOrder[i];
    VertexAttributeDescriptor d{a, VertexAttributeFormat::Float32, NaturalDimension(a), 0};
    for (const VertexAttributeDescriptor& o : layout_)
      if (o.attribute == a) d = o;
    out.push_back(d);
  }
  return out;
}

// Float32 positions, normals and UVs in stream 0 give 12 + 12 + 8 = 32. A stream without
// attributes gives 0.
int Mesh::GetVertexBufferStride(int stream) const {
  int stride = 0;
  for (const VertexAttributeDescriptor& d : GetVertexAttributes())
    if (d.stream == stream) stride += AttributeBytes(d);
  return stride;
}

// Adds up the attributes that come earlier in the same stream. With Float32 positions, normals and
// UVs in stream 0 the UVs start at 24; if the normals move to stream 1, the UVs start at 12 and
// the normals at 0. An absent attribute gives -1.
int Mesh::GetVertexAttributeOffset(VertexAttribute attribute) const {
  const std::vector<VertexAttributeDescriptor> attributes = GetVertexAttributes();
  for (const VertexAttributeDescriptor& d : attributes) {
    if (d.attribute != attribute) continue;
    int offset = 0;
    for (const VertexAttributeDescriptor& before : attributes) {
      if (before.attribute == attribute) break;
      if (before.stream == d.stream) offset += AttributeBytes(before);
    }
    return offset;
  }
  return -1;
}

VertexAttributeFormat Mesh::GetVertexAttributeFormat(VertexAttribute attribute) const {
  for (const VertexAttributeDescriptor& d : GetVertexAttributes())
    if (d.attribute == attribute) return d.format;
  // An absent attribute also reads as Float32, so presence has to be told from its dimension of 0
  // or its stream of -1.
  return VertexAttributeFormat::Float32;
}

int Mesh::GetVertexAttributeDimension(VertexAttribute attribute) const {
  for (const VertexAttributeDescriptor& d : GetVertexAttributes())
    if (d.attribute == attribute) return d.dimension;
  return 0;
}

int Mesh::GetVertexAttributeStream(VertexAttribute attribute) const {
  for (const VertexAttributeDescriptor& d : GetVertexAttributes())
    if (d.attribute == attribute) return d.stream;
  return -1;
}

void Mesh::RecalculateBounds() {
  // SetVertices and WriteVertices leave the bounds alone, so they follow new positions only once
  // this is called.
  if (!CheckReadable("vertices")) return;
  if (vertices_.empty()) {
    bounds_ = Bounds();
    return;
  }
  // Starting from a real vertex rather than from zero keeps the origin out of the box when the
  // mesh lies away from it.
  Vector3 lo = vertices_[0];
  Vector3 hi = vertices_[0];
  for (const Vector3& v : vertices_) {
    lo = Vector3::Min(lo, v);
    hi = Vector3::Max(hi, v);
  }
  bounds_.SetMinMax(lo, hi);
}

namespace {
// v divided by its length; zero for a length of 1e-5 or less (as Vector3::normalized).
inline Vector3 UnitOrZero(const Vector3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return length > 0.00001f ? Vector3(v.x / length, v.y / length, v.z / length) : Vector3::zero();
}
}  // namespace

// Adds each triangle's normal to its three corners and then scales the sums to unit length.
// Triangles that share a vertex are shaded smoothly across it, while vertices duplicated along an
// edge keep separate normals and a hard edge. A vertex used by no triangle gets a zero normal.
void Mesh::RecalculateNormals() {
  if (!CheckReadable("normals")) return;
  // The sums are built in normals_ itself, which reuses its storage and replaces any earlier
  // normals.
  std::vector<Vector3>& sums = normals_;
  sums.assign(vertices_.size(), Vector3::zero());
  const std::vector<int>& tris = allTriangles_ ? triangles_ : triangleList_;
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    const int ia = tris[t];
    const int ib = tris[t + 1];
    const int ic = tris[t + 2];
    // The cross product's length is twice the area: larger faces weigh more.
    const Vector3 n = Vector3::Cross(vertices_[static_cast<std::size_t>(ib)] - vertices_[static_cast<std::size_t>(ia)],
                                     vertices_[static_cast<std::size_t>(ic)] - vertices_[static_cast<std::size_t>(ia)]);
    sums[static_cast<std::size_t>(ia)] += n;
    sums[static_cast<std::size_t>(ib)] += n;
    sums[static_cast<std::size_t>(ic)] += n;
  }
  for (Vector3& n : sums) n = UnitOrZero(n);
  ++version_;
}

Mesh* Mesh::CreateCopy(const Mesh& source, std::string name) {
  auto copy = std::make_unique<Mesh>(source);
  copy->SetName(std::move(name));
  // The runtime takes ownership, so the caller must not delete the returned mesh.
  return static_cast<Mesh*>(Runtime::Current().OwnRunTimeObject(std::move(copy)));
}

Mesh* Mesh::CreateEmpty(std::string name) {
  return static_cast<Mesh*>(Runtime::Current().OwnRunTimeObject(std::make_unique<Mesh>(std::move(name))));
}

void Mesh::RecalculateTangents() {
  if (!CheckReadable("tangents")) return;
  const std::size_t n = vertices_.size();
  // Without a normal and a UV for each vertex this returns without a message and leaves the
  // tangents as they were, so RecalculateNormals has to come first on a mesh that has no normals.
  if (normals_.size() != n || uv_.size() != n || n == 0) return;
  std::vector<Vector4>& out = tangents_;
  out.assign(n, Vector4(0, 0, 0, 0));  // xyz: summed u directions
  // The scratch vector is a member so that repeated calls can reuse its storage.
  std::vector<Vector3>& vdirs = tangentScratch_;
  vdirs.assign(n, Vector3::zero());
  const std::vector<int>& tris = allTriangles_ ? triangles_ : triangleList_;
  const Vector3* p = vertices_.data();
  const Vector2* uv = uv_.data();
  Vector4* sums = out.data();
  Vector3* vsums = vdirs.data();
  for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
    const auto ia = static_cast<std::size_t>(tris[t]);
    const auto ib = static_cast<std::size_t>(tris[t + 1]);
    const auto ic = static_cast<std::size_t>(tris[t + 2]);
    const Vector3 e1 = p[ib] - p[ia];
    const Vector3 e2 = p[ic] - p[ia];
    const float s1 = uv[ib].x - uv[ia].x, t1 = uv[ib].y - uv[ia].y;
    const float s2 = uv[ic].x - uv[ia].x, t2 = uv[ic].y - uv[ia].y;
    // Each edge is a mix of the u and v directions, e1 = s1 * u + t1 * v and e2 = s2 * u + t2 * v,
    // and this is the determinant for solving the pair. For corners with UVs (0,0), (1,0) and
    // (0,1) it is 1, and u comes out as e1 and v as e2.
    const float det = s1 * t2 - s2 * t1;
    // Written as a negation so that a NaN determinant is skipped as well as one near zero, which
    // would spoil the sums of all three corners.
    if (!(std::fabs(det) > 1e-20f)) continue;  // no UV area: no direction
    // The u and v directions in space (their length grows with the
    // triangle's size against its UV size, so larger faces weigh more).
    const float k = 1.0f / det;
    const Vector3 sdir = (e1 * t2 - e2 * t1) * k;
    const Vector3 tdir = (e2 * s1 - e1 * s2) * k;
    for (const std::size_t v : {ia, ib, ic}) {
      sums[v].x += sdir.x;
      sums[v].y += sdir.y;
      sums[v].z += sdir.z;
      vsums[v] += tdir;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Vector3& nrm = normals_[i];
    const Vector3 s(sums[i].x, sums[i].y, sums[i].z);
    // Takes away the part of the summed direction that lies along the normal, leaving the tangent
    // perpendicular to it. This works out only for normals of unit length.
    Vector3 tangent = UnitOrZero(s - nrm * Vector3::Dot(nrm, s));
    if (tangent.x == 0.0f && tangent.y == 0.0f && tangent.z == 0.0f) {
      // No UV direction here: any direction across the normal.
      const Vector3 axis = std::fabs(nrm.x) < 0.9f ? Vector3::right() : Vector3::up();
      // The axis is one that is not nearly parallel to the normal: for (1,0,0) it is up, because
      // crossing with right would give zero again.
      tangent = UnitOrZero(Vector3::Cross(nrm, axis));
    }
    // The sign records mirrored UVs: it is -1 where the cross product of normal and tangent points
    // against the summed v direction, and 1 otherwise, also when there is no v direction.
    const float w = Vector3::Dot(Vector3::Cross(nrm, tangent), vsums[i]) < 0.0f ? -1.0f : 1.0f;
    // The result may overwrite the sum because each vertex reads only its own.
    sums[i] = Vector4(tangent.x, tangent.y, tangent.z, w);
  }
  ++version_;
}

void Mesh::Clear() {
  if (!CheckReadable("vertices")) return;
  vertices_.clear();
  normals_.clear();
  tangents_.clear();
  uv_.clear();
  colors_.clear();
  boneWeights_.clear();
  blendShapes_.clear();
  triangles_.clear();
  // One empty sub-mesh remains, so SetIndices for sub-mesh 0 works on a cleared mesh.
  subMeshes_.assign(1, SubMeshDescriptor{});
  IndicesChanged();
  bounds_ = Bounds();
  ++version_;
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
  // The arrays stay for the renderers, which have no other copy to draw.
  if (!markNoLongerReadable || !readable_) return;
  // From here on the vertex and index getters return empty results and the setters for that data
  // refuse, while counts and layout queries still answer.
  readable_ = false;
  ++version_;
}

}  // namespace platform
