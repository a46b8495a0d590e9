#include "core/assets/VEXA_CustomizationSetups.h"

#include "core/detail/asset_cache.h"

namespace QuorvaneGames {

namespace {
platform::Ref<VEXA_CustomizationSetups> g_instance;
}  // namespace

VEXA_CustomizationSetups* VEXA_CustomizationSetups::Instance() { return detail::LoadCachedAsset(g_instance, "VEXA_CustomizationSetups"); }

}  // namespace QuorvaneGames
