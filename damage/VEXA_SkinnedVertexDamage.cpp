#include "damage/VEXA_SkinnedVertexDamage.h"

#include "platform/render/renderer.h"

namespace QuorvaneGames {

VEXA_SkinnedVertexDamage::VEXA_SkinnedVertexDamage(platform::SkinnedMeshRenderer* target) : target_(target) {}

bool VEXA_SkinnedVertexDamage::Dent(platform::Vector3 /*point*/, platform::Vector3 /*normal*/, float /*amount*/,
                                    float /*radius*/, float /*limit*/, bool /*recalculateNormals*/) {
  return false;
}

void VEXA_SkinnedVertexDamage::Repair() {}

void VEXA_SkinnedVertexDamage::Dispose() { target_ = platform::Ref<platform::SkinnedMeshRenderer>(); }

}  // namespace QuorvaneGames
