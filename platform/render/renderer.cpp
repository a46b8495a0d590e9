#include "platform/render/renderer.h"

#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/scene/game_object.h"

namespace platform {

void Renderer::SetSharedMaterial(Material* material) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(material);
  else
    sharedMaterials.front() = material;
}

Bounds Renderer::LocalToWorld(const Bounds& local) const {
  const Matrix4x4 m = transform().localToWorldMatrix();
  const Vector3 c = local.center();
  const Vector3 e = local.extents();
  Vector3 lo = m.MultiplyPoint3x4(c - e);
  Vector3 hi = lo;
  for (int i = 1; i < 8; ++i) {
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

}  // namespace platform
