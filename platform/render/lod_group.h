#pragma once
// LODGroup: renderers grouped by level of detail. Level 0 is the most
// detailed. The renderer draws the renderers of one level: the forced one, or
// level 0 when none is forced (screen-size switching is not done). A renderer
// of another level is not drawn; one in no level is drawn as usual.

#include <vector>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

class Renderer;

struct LOD {
  float screenRelativeTransitionHeight = 0.0f;  // 0..1 of the screen height below which the next level takes over
  std::vector<Ref<Renderer>> renderers;
};

class LODGroup final : public Component {
  PLATFORM_TYPE(LODGroup, Component, "platform.LODGroup", 0)

 public:
  LODGroup() = default;
  LODGroup(const LODGroup&) = default;

  const std::vector<LOD>& GetLODs() const { return lods_; }
  void SetLODs(std::vector<LOD> lods) { lods_ = std::move(lods); }
  int lodCount() const { return static_cast<int>(lods_.size()); }
  // Forces one level; a negative index releases it (back to level 0).
  void ForceLOD(int index) { forced_ = index; }
  int forcedLOD() const { return forced_; }
  // The level drawn now.
  int currentLOD() const;
  bool enabled = true;  // a disabled group draws every renderer

  // The renderer belongs to a level of this group other than the one drawn.
  bool Hides(const Renderer* renderer) const;

 private:
  std::vector<LOD> lods_;
  int forced_ = -1;
};

}  // namespace platform
