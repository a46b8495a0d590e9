#include "core/assets/VEXA_InputActions.h"

#include "core/detail/asset_cache.h"

namespace QuorvaneGames {

namespace {
platform::Ref<VEXA_InputActions> g_instance;
}  // namespace

VEXA_InputActions* VEXA_InputActions::Instance() { return detail::LoadCachedAsset(g_instance, "VEXA_InputActions"); }

}  // namespace QuorvaneGames
