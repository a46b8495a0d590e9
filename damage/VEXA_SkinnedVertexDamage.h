#pragma once
// VEXA_SkinnedVertexDamage: dents one bone-less skinned mesh through a private
// mesh copy. A plain object owned by the damage component, one per skinned
// renderer; it must be disposed of explicitly.
//
// Declared with the calls the damage component makes; the dents themselves
// are not built yet: Dent moves nothing and reports false.

#include "platform/math/vector3.h"
#include "platform/scene/ref.h"

namespace platform {
class SkinnedMeshRenderer;
}

namespace QuorvaneGames {

class VEXA_SkinnedVertexDamage {
 public:
  explicit VEXA_SkinnedVertexDamage(platform::SkinnedMeshRenderer* target);

  // Dents around a world point: `amount` (m) along the normal at the point,
  // fading to nothing at `radius` (m), no vertex farther than `limit` (m,
  // 0 = no limit) from where it was authored. True when some vertex moved.
  bool Dent(platform::Vector3 point, platform::Vector3 normal, float amount, float radius, float limit,
            bool recalculateNormals);
  // Puts the authored vertices, normals and bounds back.
  void Repair();
  // Gives the renderer its authored mesh back and frees the copies.
  void Dispose();

 private:
  platform::Ref<platform::SkinnedMeshRenderer> target_;
};

}  // namespace QuorvaneGames
