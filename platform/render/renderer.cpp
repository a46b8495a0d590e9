/*
 * Keeps per-slot copies of shared materials, works out world boxes, sorts billboards and poses
 * skinned meshes on the CPU. A slot's own copy is recorded beside the shared material it came from
 * and counts while the two still match, so the public shared list may be edited directly and the
 * queries notice. Local boxes reach world space through LocalToWorld, while world-space geometry
 * keeps a stored box that must be refitted after a change. BakeMesh applies blend shapes, then
 * skinning, then the optional scale, and the order matters because bones move the already shaped
 * vertices.
 */
#include "vexa/platform/render/renderer.h"

#include <algorithm>

#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/resources.h"

namespace platform {

// Replaces slot 0 and leaves the other slots. An existing copy of slot 0 is not touched here: its
// recorded source no longer matches a different material, which is enough to stop it being drawn.
void Renderer::SetSharedMaterial(Material* material) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(material);
  else
    sharedMaterials.front() = material;
}

// The caller must pass a slot below sharedMaterials.size(); it is not checked here.
Material* Renderer::OwnCopy(std::size_t slot) {
  std::vector<Material*>& own = *ownMaterials_;
  std::vector<const Material*>& sources = *ownSources_;
  if (own.size() < sharedMaterials.size()) {
    own.resize(sharedMaterials.size(), nullptr);
    sources.resize(sharedMaterials.size(), nullptr);
  }
  const Material* shared = sharedMaterials[slot];
  if (shared == nullptr) return nullptr;
  // A slot copied from A and then given B has source A, so B is copied now. If A is put back
  // before a copy is asked for, the old copy matches again and keeps its changed values.
  if (own[slot] == nullptr || sources[slot] != shared) {
    own[slot] = InstantiateAsset(*shared);
    // A failed copy records no source, and its null entry makes the next call try again.
    sources[slot] = own[slot] != nullptr ? shared : nullptr;
    if (slot == 0) {
      *firstOwn_ = own[0];
      *firstSource_ = sources[0];
    }
  }
  return own[slot];
}

const std::vector<Material*>& Renderer::materials() {
  for (std::size_t i = 0; i < sharedMaterials.size(); ++i) OwnCopy(i);
  // OwnCopy only grows the lists, so a shortened shared list is followed here to keep one entry
  // per slot.
  ownMaterials_->resize(sharedMaterials.size());
  ownSources_->resize(sharedMaterials.size());
  return *ownMaterials_;
}

Material* Renderer::material() { return sharedMaterials.empty() ? nullptr : OwnCopy(0); }

// Makes no copies, so it can be asked for each draw; a copy whose source differs from the shared
// material is passed over.
const Material* Renderer::drawnMaterial(std::size_t slot) const {
  if (slot >= sharedMaterials.size()) return nullptr;
  const Material* shared = sharedMaterials[slot];
  if (slot == 0) return shared != nullptr && *firstSource_ == shared && *firstOwn_ != nullptr ? *firstOwn_ : shared;
  // The shared list may have grown since copies were last made, so the slot can lie past the end
  // of the copy lists.
  if (shared != nullptr && slot < ownMaterials_->size() && (*ownSources_)[slot] == shared &&
      (*ownMaterials_)[slot] != nullptr)
    return (*ownMaterials_)[slot];
  return shared;
}

// Empty slots need no copy and count as held, so an empty list gives true.
bool Renderer::holdsOwnCopies() const {
  if (sharedMaterials.size() == 1) {
    const Material* shared = sharedMaterials.front();
    return shared == nullptr || (*firstOwn_ != nullptr && *firstSource_ == shared);
  }
  const std::vector<Material*>& own = *ownMaterials_;
  const std::vector<const Material*>& sources = *ownSources_;
  for (std::size_t i = 0; i < sharedMaterials.size(); ++i)
    if (sharedMaterials[i] != nullptr && (i >= own.size() || own[i] == nullptr || sources[i] != sharedMaterials[i]))
      return false;
  return true;
}

Bounds Renderer::LocalToWorld(const Bounds& local) const {
  const Matrix4x4 m = transform().localToWorldMatrix();
  const Vector3 c = local.center();
  const Vector3 e = local.extents();
  // The corner c - e is number 0 and seeds both limits, which is why the loop starts at 1.
  Vector3 lo = m.MultiplyPoint3x4(c - e);
  Vector3 hi = lo;
  for (int i = 1; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick the side on x, y and z: i = 5 gives (+x, -y, +z).
    const Vector3 corner(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
    const Vector3 p = m.MultiplyPoint3x4(corner);
    lo = Vector3::Min(lo, p);
    hi = Vector3::Max(hi, p);
  }
  Bounds world;
  world.SetMinMax(lo, hi);
  return world;
}

Bounds MeshRenderer::bounds() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Mesh* mesh = filter != nullptr ? filter->sharedMesh() : nullptr;
  return mesh != nullptr ? LocalToWorld(mesh->bounds()) : Bounds(transform().position(), Vector3::zero());
}

Bounds WorldSpaceRenderer::bounds() const {
  return hasGeometry_ ? worldBounds_ : Bounds(transform().position(), Vector3::zero());
}

void WorldSpaceRenderer::SetWorldBounds(const Bounds& box) {
  worldBounds_ = box;
  hasGeometry_ = true;
}

// Sorts indices and leaves the billboards in place. Depth is the distance along forward, not the
// straight distance from the eye, so a quad far to the side does not count as farther.
void OrderBillboardsBackToFront(std::span<const Billboard> billboards, Vector3 eye, Vector3 forward,
                                std::vector<std::uint32_t>& order) {
  order.resize(billboards.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  auto depth = [&](std::uint32_t i) { return Vector3::Dot(billboards[i].position - eye, forward); };
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const float da = depth(a), db = depth(b);
    // std::sort does not keep equal elements in order, so the index breaks ties and the result
    // stays the same from frame to frame.
    return da > db || (da == db && a < b);
  });
}

void WorldSpaceRenderer::FitBoundsToGeometry() {
  bool any = false;
  Vector3 lo, hi;
  auto add = [&](Vector3 p, float reach) {
    const Vector3 r(reach, reach, reach);
    // The first point sets the limits outright; otherwise the origin would be pulled into the box.
    lo = any ? Vector3::Min(lo, p - r) : p - r;
    hi = any ? Vector3::Max(hi, p + r) : p + r;
    any = true;
  };
  // The reach is half the diagonal of a square on the longer side, with the root of two rounded
  // up, so it holds at any rotation. A 2 by 1 quad reaches 1.4143 m, though its own half diagonal
  // is about 1.118 m.
  for (const Billboard& b : billboards) add(b.position, 0.5f * std::max(b.width, b.height) * 1.4143f);
  if (strip.size() >= 2)
    for (const StripPoint& p : strip) add(p.position, 0.5f * p.width);
  if (!any) {
    ClearWorldBounds();
    return;
  }
  Bounds box;
  box.SetMinMax(lo, hi);
  SetWorldBounds(box);
}

Mesh* ParticleSystemRenderer::mesh() const { return mesh_.get(); }

void ParticleSystemRenderer::SetMesh(Mesh* mesh) { mesh_ = mesh; }

Mesh* SkinnedMeshRenderer::sharedMesh() const { return sharedMesh_.get(); }

void SkinnedMeshRenderer::SetSharedMesh(Mesh* mesh) {
  sharedMesh_ = mesh;
  // A box that already has a size is kept, whether it was set by hand or came from an earlier
  // mesh.
  if (mesh != nullptr && localBounds.size() == Vector3::zero()) localBounds = mesh->bounds();
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= blendShapeWeights_.size()) return 0.0f;
  return blendShapeWeights_[static_cast<std::size_t>(index)];
}

// Without a mesh, or with an index outside its blend shapes, the call is ignored, so the mesh must
// be set before the weights.
void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  const Mesh* mesh = sharedMesh();
  if (index < 0 || mesh == nullptr || index >= mesh->blendShapeCount()) return;
  if (static_cast<std::size_t>(index) >= blendShapeWeights_.size())
    blendShapeWeights_.resize(static_cast<std::size_t>(mesh->blendShapeCount()), 0.0f);
  blendShapeWeights_[static_cast<std::size_t>(index)] = weight;
}

// On false the arrays are left untouched and the caller must use the mesh's own.
bool SkinnedMeshRenderer::BlendShapedVertices(std::vector<Vector3>& vertices, std::vector<Vector3>& normals) const {
  const Mesh* mesh = sharedMesh();
  if (mesh == nullptr) return false;
  const std::vector<BlendShape>& shapes = mesh->blendShapes();
  const bool any = std::any_of(blendShapeWeights_.begin(), blendShapeWeights_.end(), [](float w) { return w != 0.0f; });
  if (!any) return false;
  const Mesh::DrawData d = mesh->drawData();
  vertices.assign(d.vertices.begin(), d.vertices.end());
  normals.assign(d.normals.begin(), d.normals.end());
  // Both counts bound the loop because the weights are kept when the mesh is replaced and may
  // differ in number from its shapes.
  for (std::size_t s = 0; s < shapes.size() && s < blendShapeWeights_.size(); ++s) {
    const float w = blendShapeWeights_[s];
    const std::vector<BlendShapeFrame>& frames = shapes[s].frames;
    if (w == 0.0f || frames.empty()) continue;
    // Between two frames the offsets blend linearly; below the first frame
    // they scale from zero; beyond the last they extrapolate.
    std::size_t hi = 0;
    while (hi + 1 < frames.size() && frames[hi].weight < w) ++hi;
    // Each frame's offsets must be as many as the mesh's vertices, and its normal offsets, if
    // present, as many as the normals.
    auto add = [&](const BlendShapeFrame& f, float k) {
      for (std::size_t i = 0; i < vertices.size(); ++i) vertices[i] += f.deltaVertices[i] * k;
      if (!f.deltaNormals.empty() && !normals.empty())
        for (std::size_t i = 0; i < normals.size(); ++i) normals[i] += f.deltaNormals[i] * k;
    };
    if (hi == 0) {
      // With a first frame at 50, a weight of 25 adds half its offsets. A first frame at weight 0
      // is added whole, which avoids dividing by zero.
      add(frames[0], frames[0].weight != 0.0f ? w / frames[0].weight : 1.0f);
    } else {
      const BlendShapeFrame& a = frames[hi - 1];
      const BlendShapeFrame& b = frames[hi];
      // Frames must ascend in weight. Between frames at 50 and 100, a weight of 75 gives t = 0.5;
      // 120 gives t = 1.4, so a counts -0.4 and b 1.4.
      const float t = (w - a.weight) / (b.weight - a.weight);
      add(a, 1.0f - t);
      add(b, t);
    }
  }
  for (Vector3& n : normals) n = n.normalized();
  return true;
}

bool SkinnedMeshRenderer::SkinningMatrices(std::vector<Matrix4x4>& out) const {
  const Mesh* mesh = sharedMesh();
  if (mesh == nullptr || bones.empty()) return false;
  const Mesh::DrawData d = mesh->drawData();
  if (d.boneWeights.empty() || d.bindposes.empty() || d.bindposes.size() > static_cast<std::size_t>(kMaxBones))
    return false;
  // The renderer's transform is applied again when the result is drawn, so it is taken out here.
  const Matrix4x4 worldToLocal = transform().worldToLocalMatrix();
  out.resize(d.bindposes.size());
  for (std::size_t i = 0; i < d.bindposes.size(); ++i) {
    const Transform* bone = i < bones.size() ? bones[i].get() : nullptr;
    // A missing bone keeps its vertices where the bind pose put them.
    out[i] = bone != nullptr ? worldToLocal * bone->localToWorldMatrix() * d.bindposes[i] : Matrix4x4::identity();
  }
  return true;
}

void SkinnedMeshRenderer::BakeMesh(Mesh& out, bool useScale) const {
  const Mesh* mesh = sharedMesh();
  if (mesh == nullptr) {
    out.Clear();
    return;
  }
  const Mesh::DrawData d = mesh->drawData();
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  if (!BlendShapedVertices(vertices, normals)) {
    vertices.assign(d.vertices.begin(), d.vertices.end());
    normals.assign(d.normals.begin(), d.normals.end());
  }
  std::vector<Matrix4x4> skin;
  if (SkinningMatrices(skin)) {
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      const BoneWeight& b = d.boneWeights[i];
      const int index[4] = {b.boneIndex0, b.boneIndex1, b.boneIndex2, b.boneIndex3};
      const float weight[4] = {b.weight0, b.weight1, b.weight2, b.weight3};
      Vector3 p = Vector3::zero();
      Vector3 n = Vector3::zero();
      for (int k = 0; k < 4; ++k) {
        // Weights are not rescaled after a skip, so they are expected to sum to 1 over the valid
        // bones.
        if (weight[k] == 0.0f || index[k] < 0 || static_cast<std::size_t>(index[k]) >= skin.size()) continue;
        const Matrix4x4& m = skin[static_cast<std::size_t>(index[k])];
        p += m.MultiplyPoint3x4(vertices[i]) * weight[k];
        if (!normals.empty()) n += m.MultiplyVector(normals[i]) * weight[k];
      }
      vertices[i] = p;
      if (!normals.empty()) normals[i] = n.normalized();
    }
  }
  if (useScale) {
    const Vector3 s = transform().lossyScale();
    for (Vector3& v : vertices) v = Vector3::Scale(v, s);
  }
  out.Clear();
  out.SetVertices(std::move(vertices));
  out.SetNormals(std::move(normals));
  out.SetUV({d.uv.begin(), d.uv.end()});
  out.SetColors({d.colors.begin(), d.colors.end()});
  out.SetTangents({d.tangents.begin(), d.tangents.end()});
  out.SetSubMeshCount(static_cast<int>(d.subMeshes.size()));
  for (std::size_t i = 0; i < d.subMeshes.size(); ++i) {
    const SubMeshDescriptor& sub = d.subMeshes[i];
    // Each sub-mesh is a range of the shared index array: start 6 and count 3 copy entries 6 to 8.
    out.SetIndices(std::vector<int>(d.triangles.begin() + sub.indexStart,
                                    d.triangles.begin() + sub.indexStart + sub.indexCount),
                   sub.topology, static_cast<int>(i));
  }
  out.RecalculateBounds();
}

void SpriteRenderer::LocalRect(float& x0, float& y0, float& x1, float& y1) const {
  // A size of zero or less falls back to 100 pixels per unit, so the divisions hold. At 100, a 200
  // by 100 sprite with pivot (0.5, 0) spans x from -1 to 1 and y from 0 to 1.
  const float ppu = sprite.pixelsPerUnit > 0.0f ? sprite.pixelsPerUnit : 100.0f;
  const float w = sprite.width / ppu;
  const float h = sprite.height / ppu;
  x0 = -sprite.pivot.x * w;
  y0 = -sprite.pivot.y * h;
  x1 = x0 + w;
  y1 = y0 + h;
}

Bounds SpriteRenderer::bounds() const {
  float x0, y0, x1, y1;
  LocalRect(x0, y0, x1, y1);
  Bounds local;
  local.SetMinMax({x0, y0, 0.0f}, {x1, y1, 0.0f});
  return LocalToWorld(local);
}

}  // namespace platform
