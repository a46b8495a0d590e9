/*
 * Picks the level to draw and tells which renderers belong only to the others.
 */
#include "vexa/platform/render/lod_group.h"

#include <algorithm>

#include "vexa/platform/render/renderer.h"

namespace platform {

int LODGroup::currentLOD() const {
  if (lods_.empty()) return -1;
  // With 3 levels, a forced index of 5 gives level 2.
  return std::clamp(forced_ < 0 ? 0 : forced_, 0, lodCount() - 1);
}

bool LODGroup::Hides(const Renderer* renderer) const {
  if (!enabled || lods_.empty()) return false;
  const int shown = currentLOD();
  bool inShown = false;
  bool inOther = false;
  for (int i = 0; i < lodCount(); ++i)
    for (const Ref<Renderer>& r : lods_[static_cast<std::size_t>(i)].renderers)
      if (r.get() == renderer) (i == shown ? inShown : inOther) = true;
  // A renderer shared with the shown level stays visible.
  return inOther && !inShown;
}

}  // namespace platform
