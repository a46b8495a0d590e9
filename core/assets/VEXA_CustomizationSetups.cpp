/*
 * Serves the customization template asset; the static reference inside Instance persists between
 * calls and is shared by all callers.
 */
#include "vexa/core/assets/VEXA_CustomizationSetups.h"

#include "vexa/core/detail/asset_cache.h"

namespace QuorvaneGames {

VEXA_CustomizationSetups* VEXA_CustomizationSetups::Instance() {
  static platform::Ref<VEXA_CustomizationSetups> instance;
  return detail::LoadCachedAsset(instance, "VEXA_CustomizationSetups");
}

}  // namespace QuorvaneGames
