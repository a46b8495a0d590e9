#include "core/assets/VEXA_DemoContent.h"

#include "core/detail/asset_cache.h"

namespace QuorvaneGames {

namespace {
platform::Ref<VEXA_DemoContent> g_instance;
}  // namespace

VEXA_DemoContent* VEXA_DemoContent::Instance() { return detail::LoadCachedAsset(g_instance, "VEXA_DemoContent"); }

}  // namespace QuorvaneGames
