#include "core/assets/VEXA_ChangableWheels.h"

#include "core/detail/asset_cache.h"

namespace QuorvaneGames {

namespace {
platform::Ref<VEXA_ChangableWheels> g_instance;
}  // namespace

VEXA_ChangableWheels* VEXA_ChangableWheels::Instance() { return detail::LoadCachedAsset(g_instance, "VEXA_ChangableWheels"); }

}  // namespace QuorvaneGames
