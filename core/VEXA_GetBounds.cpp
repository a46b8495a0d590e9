/*
 * Measures the box around an object's renderers, leaving out trails and particles, and derives its
 * centre and largest extent from it.
 */
#include "core/VEXA_GetBounds.h"

#include <algorithm>
#include <vector>

#include "platform/render/renderer.h"
#include "platform/scene/game_object.h"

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
      // The first box is copied, not merged: merging into the default box could pull in space no
      // renderer covers.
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
  // The object is turned to no rotation while measuring, so the result does not depend on its
  // heading; the transform therefore changes briefly during the call.
  obj.SetRotation(platform::Quaternion::identity());
  const platform::Bounds box = GetBounds(obj);
  obj.SetLocalRotation(rotation);
  const platform::Vector3 e = box.extents();
  return std::max({e.x, e.y, e.z});
}

}  // namespace QuorvaneGames
