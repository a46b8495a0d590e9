#include "core/assets/VEXA_GroundMaterials.h"

#include "core/detail/asset_cache.h"

namespace QuorvaneGames {

namespace {
platform::Ref<VEXA_GroundMaterials> g_instance;
}  // namespace

VEXA_GroundMaterials* VEXA_GroundMaterials::Instance() { return detail::LoadCachedAsset(g_instance, "VEXA_GroundMaterials"); }

}  // namespace QuorvaneGames
