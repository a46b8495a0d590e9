#include "core/assets/VEXA_PrototypeContent.h"

#include "core/detail/asset_cache.h"

namespace QuorvaneGames {

namespace {
platform::Ref<VEXA_PrototypeContent> g_instance;
}  // namespace

VEXA_PrototypeContent* VEXA_PrototypeContent::Instance() { return detail::LoadCachedAsset(g_instance, "VEXA_PrototypeContent"); }

}  // namespace QuorvaneGames
