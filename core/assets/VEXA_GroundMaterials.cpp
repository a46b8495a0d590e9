#include "vexa/core/assets/VEXA_GroundMaterials.h"

#include "vexa/core/detail/asset_cache.h"
#include "vexa/effects/VEXA_DefaultSounds.h"

namespace QuorvaneGames {

VEXA_GroundMaterials* VEXA_GroundMaterials::Instance() {
  static platform::Ref<VEXA_GroundMaterials> instance;
  if (VEXA_GroundMaterials* cached = instance.get()) return cached;
  // The surfaces' skid sounds are generated: their builders must be known
  // before the table is read.
  VEXA_DefaultSounds::EnsureRegistered();
  return detail::LoadCachedAsset(instance, "VEXA_GroundMaterials");
}

}  // namespace QuorvaneGames
