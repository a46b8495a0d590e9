/*
 * Measures objects by merging the boxes of their renderers or comparing those of their meshes, and
 * moves an object to a named layer. GetBounds takes only enabled renderers on active objects,
 * while the centre and extent queries share a helper that also takes hidden ones. Nothing is
 * cached, so each query walks the hierarchy again.
 */
#include "vexa/demo/traffic/MVT_GetBounds.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// The box over the hierarchy's renderers but trails and particles; false when there is none.
bool MvtCenterBox(const platform::Transform& transform, platform::Bounds& box) {
  std::vector<platform::Renderer*> renderers;
  // Passing true takes in inactive objects too, so hiding a part of a car does not shift its
  // centre.
  transform.gameObject().GetComponentsInChildren(renderers, true);
  bool any = false;
  for (const platform::Renderer* r : renderers) {
    if (r->kind() == platform::RendererKind::Trail || r->kind() == platform::RendererKind::Particle) continue;
    // The first box is copied, not merged: growing an all-zero box would pull in the world origin,
    // turning a span of 10..14 into 0..14.
    if (!any) box = r->bounds();
    else box.Encapsulate(r->bounds());
    any = true;
  }
  return any;
}

}  // namespace

platform::Bounds MVT_GetBounds::GetBounds(const platform::GameObject& gameObject) {
  std::vector<platform::Renderer*> renderers;
  gameObject.GetComponentsInChildren(renderers, false);
  platform::Bounds box;
  bool any = false;
  for (const platform::Renderer* r : renderers) {
    if (!r->enabled()) continue;
    if (!any) box = r->bounds();
    else box.Encapsulate(r->bounds());
    any = true;
  }
  return any ? box : platform::Bounds();
}

platform::Vector3 MVT_GetBounds::GetBoundsCenter(const platform::Transform& transform) {
  platform::Bounds box;
  return MvtCenterBox(transform, box) ? box.center() : platform::Vector3();
}

float MVT_GetBounds::MaxBoundsExtent(const platform::Transform& transform) {
  platform::Bounds box;
  if (!MvtCenterBox(transform, box)) return 0.0f;
  const platform::Vector3 e = box.extents();
  return std::max({e.x, e.y, e.z});
}

platform::MeshFilter* MVT_GetBounds::GetBiggestMesh(const platform::Transform& transform) {
  std::vector<platform::MeshFilter*> filters;
  transform.gameObject().GetComponentsInChildren(filters, true);
  platform::MeshFilter* best = nullptr;
  float bestLength = -1.0f;
  for (platform::MeshFilter* f : filters) {
    const platform::Mesh* mesh = f->sharedMesh();
    const float length = mesh != nullptr ? mesh->bounds().size().magnitude() : 0.0f;
    // The null test accepts the first filter even if it has no mesh and so counts as length 0. The
    // strict comparison keeps the earlier of two equal ones.
    if (best == nullptr || length > bestLength) {
      best = f;
      bestLength = length;
    }
  }
  return best;
}

platform::Bounds MVT_GetBounds::TransformBounds(const platform::Transform& transform,
                                                const platform::Bounds& localBounds) {
  const platform::Vector3 center = transform.TransformPoint(localBounds.center());
  const platform::Vector3 e = localBounds.extents();
  const platform::Vector3 ax = transform.TransformVector(platform::Vector3(e.x, 0.0f, 0.0f));
  const platform::Vector3 ay = transform.TransformVector(platform::Vector3(0.0f, e.y, 0.0f));
  const platform::Vector3 az = transform.TransformVector(platform::Vector3(0.0f, 0.0f, e.z));
  // Adding absolute parts covers all eight corners whatever the rotation. Extents (1, 0.5, 2)
  // turned 45 degrees about y give 0.71 + 1.41 = 2.12 along x and z and 0.5 along y; the box is
  // then built from the doubled, full size.
  const platform::Vector3 extents(std::abs(ax.x) + std::abs(ay.x) + std::abs(az.x),
                                  std::abs(ax.y) + std::abs(ay.y) + std::abs(az.y),
                                  std::abs(ax.z) + std::abs(ay.z) + std::abs(az.z));
  return platform::Bounds(center, extents * 2.0f);
}

void MVT_SetLayer::Start() { StartCoroutine(SetLayerAtEndOfFrame()); }

platform::Coroutine MVT_SetLayer::SetLayerAtEndOfFrame() {
  // Waiting lets this assignment replace a layer set earlier in the same frame.
  co_await platform::WaitForEndOfFrame{};
  // A name no layer has leaves the object where it is.
  if (const int layer = platform::LayerMask::NameToLayer(layerName); layer >= 0) gameObject().SetLayer(layer);
}

}  // namespace QuorvaneGames
