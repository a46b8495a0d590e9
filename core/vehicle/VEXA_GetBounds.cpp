/*
 * Measures objects by merging the world boxes of their renderers, or by comparing the local boxes
 * of their meshes. GetBoundsCenter and MaxBoundsExtent both build on GetBounds, so they share its
 * filter and its zero box for an object without usable renderers.
 */
#include "vexa/core/vehicle/VEXA_GetBounds.h"

#include <algorithm>
#include <vector>

#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

platform::Bounds VEXA_GetBounds::GetBounds(const platform::Transform& obj) {
  std::vector<platform::Renderer*> renderers;
  obj.gameObject().GetComponentsInChildren(renderers);
  platform::Bounds box;
  bool any = false;
  for (const platform::Renderer* r : renderers) {
    const platform::RendererKind kind = r->kind();
    if (kind == platform::RendererKind::Trail || kind == platform::RendererKind::Particle) continue;
    if (!any) {
      // Copied, not merged, so the default-constructed box never stretches the result.
      box = r->bounds();
      any = true;
    } else {
      box.Encapsulate(r->bounds());
    }
  }
  return any ? box : platform::Bounds(platform::Vector3::zero(), platform::Vector3::zero());
}

platform::Vector3 VEXA_GetBounds::GetBoundsCenter(const platform::Transform& obj) { return GetBounds(obj).center(); }

float VEXA_GetBounds::MaxBoundsExtent(platform::Transform& obj) {
  // The local rotation is put back as it was, bit for bit.
  const platform::Quaternion rotation = obj.localRotation();
  // This sets the world rotation, so the world axes line up with the object's own whatever its
  // parents' rotation. Otherwise the box would change with the object's heading.
  obj.SetRotation(platform::Quaternion::identity());
  const platform::Bounds box = GetBounds(obj);
  obj.SetLocalRotation(rotation);
  const platform::Vector3 e = box.extents();
  // Half-extents of 1, 0.7 and 2.4 give 2.4, for a length of 4.8.
  return std::max({e.x, e.y, e.z});
}

platform::MeshFilter* VEXA_GetBounds::GetBiggestMesh(const platform::Transform& obj) {
  std::vector<platform::MeshFilter*> filters;
  obj.gameObject().GetComponentsInChildren(filters);
  platform::MeshFilter* biggest = nullptr;
  float biggestSize = 0.0f;
  for (platform::MeshFilter* filter : filters) {
    const platform::Mesh* mesh = filter->sharedMesh();
    if (mesh == nullptr) continue;
    // Measured in the mesh's own space, so the scale of the object's transform does not count.
    const float size = mesh->bounds().size().magnitude();
    // On equal sizes the earlier one stays.
    if (biggest == nullptr || size > biggestSize) {
      biggest = filter;
      biggestSize = size;
    }
  }
  return biggest;
}

}  // namespace QuorvaneGames
