#include "core/assets/VEXA_GroundMaterials.h"

#include "core/detail/asset_cache.h"
#include "effects/VEXA_DefaultSounds.h"

namespace QuorvaneGames {

namespace {
platform::Ref<VEXA_GroundMaterials> g_instance;
}  // namespace

VEXA_GroundMaterials* VEXA_GroundMaterials::Instance() {
  if (VEXA_GroundMaterials* cached = g_instance.get()) return cached;
  // The surfaces' skid sounds are generated: their builders must be known
  // before the table is read.
  VEXA_DefaultSounds::EnsureRegistered();
  return detail::LoadCachedAsset(g_instance, "VEXA_GroundMaterials");
}

}  // namespace QuorvaneGames
